/*
 * Runs the table dump program as a separate process on small archives and compares its exit code,
 * standard output and standard error with exact strings. The fixture writes one archive and its
 * name list into a temporary directory before each test, and the tests hand both paths over
 * through --qar and --names. Expected dumps are whole strings shared between tests, so a change of
 * output format has to be made in those constants as well. Failing runs are also checked for what
 * had been printed before the failure.
 */
#include "tests/support/archive_writer.hpp"
#include "tests/support/error_text.hpp"
#include "tests/support/process.hpp"
#include "tests/support/table_writer.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorel::testsupport {
namespace {

const std::string kUsage =
    "vorel-tabledump: usage: vorel-tabledump [--qar F] [--names CSV] tables/<name>.bxls...\n";

// One cell with all 16 bits set. kSmallDump expects 65535 for it, so a type 2 cell must print
// unsigned and not as -1.
TableSheetSpec smallSheet() {
    TableSheetSpec small;
    small.types = {2};
    small.rows = {{0xFFFF}};
    return small;
}

// An archive with three tables: one of every cell format plus a sheet without rows, a
// small second table, and one whose column type the reader refuses.
class TableDump : public ::testing::Test {
protected:
    void SetUp() override {
        TableSheetSpec cells;
        //            byte word  float text  plain  opt-8 opt-10 none  text
        cells.types = {3, 1, 4, 5, 7, 8, 10, 0, 6};
        cells.stored = {6};
        cells.rows = {
            {7, 0xFFFFFFFFu, TableCell::real(0.5f), "say \"hi\"", 0xFFFFFFFFu, 0, 0xFFFFFFFFu, 0, ""},
            {255, 5, TableCell::real(-2.0f), "a\tb", 0, 0, 12, 0, "x"},
        };
        // A sheet without rows must still get its header line, which is the last line of
        // kCellsDump.
        TableSheetSpec noRows;
        noRows.types = {1, 5};
        TableSheetSpec bad;
        bad.types = {11};

        ArchiveWriter writer;
        // The order in the list gives the sheet numbers in the dump: cells is sheet 0, noRows is
        // sheet 1.
        writer.add("tables/cells.bxls", writeTable({cells, noRows}));
        writer.add("tables/small.bxls", writeTable({smallSheet()}));
        writer.add("tables/bad.bxls", writeTable({bad}));
        const auto paths = writer.writeTo(dir.path().string());
        qar = paths.first;
        csv = paths.second;
    }

    // Adds no options of its own, so the command line tests control the whole argument list. Tests
    // that just need the fixture's archive wrap their tables in withArchive().
    ProgramResult run(std::vector<std::string> args) const { return runProgram(VOREL_TABLEDUMP, args); }
    std::vector<std::string> withArchive(std::vector<std::string> tables) const {
        std::vector<std::string> args = {"--qar", qar, "--names", csv};
        args.insert(args.end(), tables.begin(), tables.end());
        return args;
    }

    TempDir dir;
    std::string qar;
    std::string csv;
};

// Each row starts with its index, then the cells follow, separated by tabs. The same bits print
// differently by type: 0xFFFFFFFF is -1 in the type 1 column but 4294967295 in types 7 and 10. A
// zero is "-" in type 8 and 0 in type 7. Quotes and tabs inside text are printed as they are,
// without escapes.
const std::string kCellsDump =
    "# tables/cells.bxls sheet 0: 2 rows, types 3 1 4 5 7 8 10 0 6\n"
    "0\t7\t-1\t0.500000\t\"say \"hi\"\"\t4294967295\t-\t4294967295\t-\t\"\"\n"
    "1\t255\t5\t-2.000000\t\"a\tb\"\t0\t-\t12\t-\t\"x\"\n"
    "# tables/cells.bxls sheet 1: 0 rows, types 1 5\n";
const std::string kSmallDump =
    "# tables/small.bxls sheet 0: 1 rows, types 2\n"
    "0\t65535\n";

TEST_F(TableDump, PrintsEveryCellFormat) {
    const ProgramResult result = run(withArchive({"tables/cells.bxls"}));
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, kCellsDump);
}

TEST_F(TableDump, TablesFollowEachOtherInArgumentOrder) {
    // Options and paths mixed; the later --qar replaces a bad earlier one; names match
    // whatever their letter case.
    const ProgramResult result =
        run({"TABLES/Small.bxls", "--qar", dir.path().string() + "/missing.qar", "--names", csv, "--qar", qar,
             "tables/cells.bxls"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // The header repeats the path as it was typed, not as the archive spells it, so kSmallDump
    // cannot be used for the first table.
    EXPECT_EQ(result.out, "# TABLES/Small.bxls sheet 0: 1 rows, types 2\n0\t65535\n" + kCellsDump);
}

TEST_F(TableDump, FailuresNameTheirCause) {
    const std::string missingQar = dir.path().string() + "/none.qar";
    // A missing and an empty value both quote '' and differ just in the wording. The "default
    // archive" case passes no --qar and holds as long as that relative path cannot be opened from
    // the directory the program runs in.
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {"no arguments", {}, kUsage},
        {"options only", {"--qar", qar, "--names", csv}, kUsage},
        // Arguments are checked before the archive is opened.
        {"options only, missing archive", {"--qar", missingQar}, kUsage},
        {"--qar last", {"tables/cells.bxls", "--qar"}, "vorel-tabledump: missing value: ''\n"},
        {"--names last", {"tables/cells.bxls", "--names"}, "vorel-tabledump: missing value: ''\n"},
        {"--qar empty", {"--qar", "", "tables/cells.bxls"}, "vorel-tabledump: empty value: ''\n"},
        {"--names empty", {"--names", "", "tables/cells.bxls"}, "vorel-tabledump: empty value: ''\n"},
        {"unknown option", {"tables/cells.bxls", "-x"}, "vorel-tabledump: unknown option: '-x'\n"},
        {"option with a glued value", {"--qar=" + qar, "tables/cells.bxls"},
         "vorel-tabledump: unknown option: '--qar=" + qar + "'\n"},
        {"lone dash", {"-"}, "vorel-tabledump: unknown option: '-'\n"},
        {"archive missing", {"--qar", missingQar, "--names", csv, "tables/cells.bxls"},
         "vorel-tabledump: cannot open archive: " + missingQar + "\n"},
        {"default archive", {"tables/cells.bxls"},
         "vorel-tabledump: cannot open archive: artifacts/romfs/romfs/kolv_vale3ds.qar\n"},
        {"table not in archive", {"--qar", qar, "--names", csv, "tables/none.bxls"},
         "vorel-tabledump: not in archive: tables/none.bxls\n"},
        {"empty argument is a table path", {"--qar", qar, "--names", csv, ""}, "vorel-tabledump: not in archive: \n"},
        {"bad table", {"--qar", qar, "--names", csv, "tables/bad.bxls"},
         "vorel-tabledump: " + entryError("tables/bad.bxls", qar, "unknown table column type 11") + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramResult result = run(c.args);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.out, "");
    }
}

// The bad table stands between two good ones: the first is printed in full, and the run stops
// there, so nothing of cells appears.
TEST_F(TableDump, OutputOfEarlierTablesStaysWhenALaterOneFails) {
    const ProgramResult result = run(withArchive({"tables/small.bxls", "tables/bad.bxls", "tables/cells.bxls"}));
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, kSmallDump);
    EXPECT_EQ(result.err,
              "vorel-tabledump: " + entryError("tables/bad.bxls", qar, "unknown table column type 11") + "\n");
}

// The pool is cut to the three bytes of "ok" and its terminator, which leaves "gone" outside it.
// Row 0 is valid, yet neither it nor the header may appear, so a table's cells must all be
// resolved before its first line goes out.
TEST_F(TableDump, TableWithACellOutsideItsPoolPrintsNothingOfIt) {
    TableSheetSpec broken;
    broken.types = {5};
    broken.rows = {{"ok"}, {"gone"}};
    broken.pool = Bytes{'o', 'k', 0};
    ArchiveWriter writer;
    writer.add("tables/small.bxls", writeTable({smallSheet()}));
    writer.add("tables/broken.bxls", writeTable({broken}));
    TempDir other;
    const auto paths = writer.writeTo(other.path().string());
    const ProgramResult result =
        run({"--qar", paths.first, "--names", paths.second, "tables/small.bxls", "tables/broken.bxls"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, kSmallDump);
    EXPECT_EQ(result.err, "vorel-tabledump: table string offset outside the string pool\n");
}

}  // namespace
}  // namespace vorel::testsupport
