// vorel-tabledump: prints the data tables of the game archive as text, one sheet header line
// and then one tab-separated line per row.
#include "assets/archive.hpp"
#include "assets/table.hpp"
#include "cli/strict.hpp"

#include <cstdint>
#include <cstdio>
#include <exception>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Prints the named tables in argument order. Each one is parsed, turned into a single string sheet
// by sheet, and written before the next is read, so a failure leaves the earlier tables complete.
// The cell helper decides how a value looks from its type number, and main turns a standard
// exception into a message and exit status 1.
const char* const kUsage = "usage: vorel-tabledump [--qar F] [--names CSV] tables/<name>.bxls...";

struct Options {
    std::string qar = vorel::assets::kDefaultArchivePath;
    std::string names = vorel::assets::kDefaultNameIndexPath;
    std::vector<std::string> tables;
};

Options parseArguments(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--qar") {
            options.qar = strict::nextValue(argc, argv, i);
        } else if (arg == "--names") {
            options.names = strict::nextValue(argc, argv, i);
        } else if (!arg.empty() && arg[0] == '-') {
            strict::reject("unknown option", arg);
        } else {
            options.tables.push_back(arg);
        }
    }
    if (options.tables.empty()) throw std::runtime_error(kUsage);
    return options;
}

std::string cellText(const vorel::assets::TableValue& value) {
    // A missing value prints as a bare dash, which keeps it apart from an empty text, printed as
    // two quotes.
    if (!value.present) return "-";
    switch (value.type) {
    case 5:
    case 6: return "\"" + value.text + "\"";
    case 4: {
        // Sized first: the largest floats print with 39 digits before the point.
        const double real = value.asFloat();
        const int length = std::snprintf(nullptr, 0, "%f", real);
        std::string text(static_cast<std::size_t>(length), '\0');
        // The size passed includes the terminator, which falls on the string's own. The format
        // must match the measuring call above; 0.5 gives 0.500000 in both.
        std::snprintf(text.data(), text.size() + 1, "%f", real);
        return text;
    }
    // Type 1 is read as signed, so raw 4294967295 prints as -1, while the default case prints the
    // raw number unchanged.
    case 1: return std::to_string(static_cast<std::int32_t>(value.raw));
    default: return std::to_string(value.raw);
    }
}

// A table's whole text, built before any of it is written so that a table that fails
// half-way leaves no partial dump behind.
std::string dumpTable(const std::string& path, const vorel::assets::Table& table) {
    std::ostringstream out;
    for (std::size_t s = 0; s < table.sheets.size(); ++s) {
        const vorel::assets::TableSheet& sheet = table.sheets[s];
        out << "# " << path << " sheet " << s << ": " << sheet.rows << " rows, types";
        // Types are printed as the numbers that cellText switches on, converted so that a
        // byte-sized one does not print as a character.
        for (const vorel::assets::TableColumn& column : sheet.columns) out << ' ' << unsigned{column.type};
        out << '\n';
        // Row numbers start again from 0 in each sheet. A sheet without rows gives its header line
        // alone.
        for (std::int64_t r = 0; r < sheet.rows; ++r) {
            out << r;
            for (std::size_t c = 0; c < sheet.columns.size(); ++c) {
                out << '\t' << cellText(vorel::assets::tableValue(sheet, static_cast<std::uint64_t>(r), c));
            }
            out << '\n';
        }
    }
    return out.str();
}

void run(int argc, char** argv) {
    const Options options = parseArguments(argc, argv);
    vorel::assets::VaskArchive archive(options.qar);
    archive.loadNames(options.names);
    for (const std::string& path : options.tables) {
        const vorel::assets::Table table = archive.parseRequired(path, vorel::assets::parseTable);
        std::cout << dumpTable(path, table) << std::flush;
    }
}

}  // namespace

int main(int argc, char** argv) {
    try {
        run(argc, argv);
    } catch (const std::exception& e) {
        // Writes out the tables already finished before the error message appears.
        std::cout.flush();
        std::cerr << "vorel-tabledump: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
