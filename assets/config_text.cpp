/*
 * Reads a text format of nested blocks into a tree and turns camera files into records.
 * ConfigParser walks the text once, its methods sharing a position and a line counter, and
 * parseBody calls itself for nested blocks. Values stay text in the tree and become numbers when
 * ConfigBlock::number or numbers is called. parseCameraFollow builds on both steps, and its
 * lookups throw on a missing or malformed key, so one bad record rejects the whole file.
 */
#include "assets/config_text.hpp"

#include <cstdlib>
#include <locale.h>
#include <stdexcept>

namespace vorel::assets {

namespace {

// The six white-space bytes of the "C" locale; the process locale must not change the grammar.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isBracket(char c) { return c == '{' || c == '}' || c == '(' || c == ')'; }

// Narrower than isBlank: vertical tabs and form feeds at the ends of a value are kept, and a line
// feed cannot occur there.
bool isTrimmed(char c) { return c == ' ' || c == '\t' || c == '\r'; }

class ConfigParser {
public:
    explicit ConfigParser(const std::string& text) : text_(text) {}

    std::vector<ConfigBlock> parseDocument() {
        std::vector<ConfigBlock> blocks;
        for (;;) {
            skipBlanksAndComments();
            if (atEnd()) return blocks;
            // Taken before the name is read, because the "{" may stand on a later line.
            const std::uint32_t startLine = line_;
            std::string name = readName();
            skipBlanksAndComments();
            if (atEnd() || text_[pos_] != '{') fail("expected '{' after block name '" + name + "'");
            blocks.push_back(parseBody(std::move(name), startLine, 1));
        }
    }

private:
    bool atEnd() const { return pos_ >= text_.size(); }

    [[noreturn]] void fail(const std::string& message) const {
        // Reports the line reached so far, which can lie after the faulty item. For a missing "}"
        // it is the end of the text, so that message names the opening line as well.
        throw std::runtime_error("config text line " + std::to_string(line_) + ": " + message);
    }

    // Line feeds are counted here only: names, values and comments stop in front of them.
    void skipBlanksAndComments() {
        while (!atEnd()) {
            const char c = text_[pos_];
            if (isBlank(c)) {
                if (c == '\n') ++line_;
                ++pos_;
            } else if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '/') {
                skipToLineEnd();
            } else {
                return;
            }
        }
    }

    void skipToLineEnd() {
        while (!atEnd() && text_[pos_] != '\n') ++pos_;
    }

    // A name runs to the next blank or bracket, so "//" inside it does not start a comment: "a//b"
    // is one name.
    std::string readName() {
        const std::size_t start = pos_;
        while (!atEnd() && !isBlank(text_[pos_]) && !isBracket(text_[pos_])) ++pos_;
        if (pos_ == start) {
            const char c = atEnd() ? ' ' : text_[pos_];
            fail(std::string("expected a name, found '") + c + "'");
        }
        return text_.substr(start, pos_ - start);
    }

    // The position is on the "(". The value ends at the first ")" outside braces, at the line
    // end or at the end of the text; the rest of its line is skipped.
    std::string readValue() {
        ++pos_;
        const std::size_t start = pos_;
        // A flag and not a depth count: the first "}" ends the protection however many "{" came
        // before. From "(a{b)c}d)" the value is "a{b)c}d".
        bool inBraces = false;
        while (!atEnd()) {
            const char c = text_[pos_];
            if (c == '\n') break;
            if (c == ')' && !inBraces) break;
            if (c == '{') inBraces = true;
            else if (c == '}') inBraces = false;
            ++pos_;
        }
        // The end of the value has to be saved before the position moves on to the line end. What
        // follows the value on its line is dropped, a "}" included, so after "A(1) }" the block is
        // still open.
        std::size_t first = start;
        std::size_t last = pos_;
        skipToLineEnd();
        while (first < last && isTrimmed(text_[first])) ++first;
        while (last > first && isTrimmed(text_[last - 1])) --last;
        return text_.substr(first, last - first);
    }

    // The position is on the block's "{".
    ConfigBlock parseBody(std::string name, std::uint32_t startLine, std::uint32_t depth) {
        // Top-level blocks have depth 1, so 256 levels pass and the 257th fails before the
        // recursion goes any deeper.
        if (depth > kConfigMaxNesting) {
            fail("blocks nested deeper than " + std::to_string(kConfigMaxNesting) + " levels");
        }
        ConfigBlock block;
        block.name = std::move(name);
        block.line = startLine;
        ++pos_;
        for (;;) {
            skipBlanksAndComments();
            if (atEnd()) {
                fail("missing '}' for block '" + block.name + "' opened on line " + std::to_string(startLine));
            }
            if (text_[pos_] == '}') {
                ++pos_;
                return block;
            }
            const std::uint32_t itemLine = line_;
            std::string key = readName();
            skipBlanksAndComments();
            if (atEnd()) fail("expected '(' or '{' after '" + key + "'");
            const char c = text_[pos_];
            if (c == '(') {
                std::string value = readValue();
                block.entries.push_back(ConfigEntry{std::move(key), std::move(value), itemLine});
            } else if (c == '{') {
                block.blocks.push_back(parseBody(std::move(key), itemLine, depth + 1));
            } else {
                fail("expected '(' or '{' after '" + key + "'");
            }
        }
    }

    const std::string& text_;
    std::uint64_t pos_ = 0;
    std::uint32_t line_ = 1;
};

// strtod in the "C" locale, whatever locale the process has set: a camera file written with
// "1.5" must read the same on a machine whose decimal separator is a comma.
double parseNumber(const std::string& text, const std::string& key) {
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const auto notNumber = [&]() {
        return std::runtime_error("config value of '" + key + "' is not a number: " + text);
    };
    if (cLocale == static_cast<locale_t>(nullptr)) throw notNumber();
    const char* begin = text.c_str();
    char* end = nullptr;
    const double value = strtod_l(begin, &end, cLocale);
    // strtod_l leaves `end` at the start when it finds no number, which also catches an empty
    // value. It accepts "inf" and "nan", so a caller that needs a finite number must test for it.
    if (end == begin) throw notNumber();
    // Measured against the string's own length, so an embedded 0 byte counts as trailing junk.
    for (std::size_t i = static_cast<std::size_t>(end - begin); i < text.size(); ++i) {
        if (text[i] != ' ' && text[i] != '\t') throw notNumber();
    }
    return value;
}

template <std::size_t N>
std::array<double, N> fixedNumbers(const ConfigBlock& block, const std::string& key) {
    const std::vector<double> values = block.numbers(key);
    // The count must match exactly: for N = 3, "1,2" fails here, and "1,2,3," fails earlier
    // because its last piece is empty.
    if (values.size() != N) {
        throw std::runtime_error("camera entry '" + key + "' needs " + std::to_string(N) + " numbers");
    }
    std::array<double, N> out{};
    for (std::size_t i = 0; i < N; ++i) out[i] = values[i];
    return out;
}

// Truncation toward zero; a value outside the 32-bit range (or NaN) has no integer to give.
std::int32_t integerNumber(const ConfigBlock& block, const std::string& key) {
    const double value = block.number(key);
    // The bounds leave room for truncation: -2147483648.5 still becomes -2147483648, and
    // 2147483647.9 becomes 2147483647. Writing the test as a negated range makes NaN fail it, as
    // both comparisons with NaN are false.
    if (!(value > -2147483649.0 && value < 2147483648.0)) {
        throw std::runtime_error("config value of '" + key + "' is out of range: " + block.value(key));
    }
    return static_cast<std::int32_t>(value);
}

}  // namespace

const ConfigEntry* ConfigBlock::find(const std::string& key) const {
    for (const ConfigEntry& entry : entries) {
        // The first match wins, so a repeated key hides the later ones. The pointer leads into
        // `entries` and must not be kept once that list changes or is destroyed.
        if (entry.key == key) return &entry;
    }
    return nullptr;
}

const std::string& ConfigBlock::value(const std::string& key) const {
    const ConfigEntry* entry = find(key);
    if (entry == nullptr) throw std::runtime_error("config block '" + name + "' has no entry '" + key + "'");
    return entry->value;
}

double ConfigBlock::number(const std::string& key) const { return parseNumber(value(key), key); }

std::vector<double> ConfigBlock::numbers(const std::string& key) const {
    const std::string& text = value(key);
    std::vector<double> out;
    std::size_t start = 0;
    for (;;) {
        // A value without a comma gives one number. An empty piece, as in "1,,2", is not skipped
        // but throws.
        const std::size_t comma = text.find(',', start);
        if (comma == std::string::npos) {
            out.push_back(parseNumber(text.substr(start), key));
            return out;
        }
        out.push_back(parseNumber(text.substr(start, comma - start), key));
        start = comma + 1;
    }
}

std::vector<ConfigBlock> parseConfigText(const std::string& text) { return ConfigParser(text).parseDocument(); }

std::vector<CameraSetup> parseCameraFollow(const std::string& text) {
    const std::vector<ConfigBlock> document = parseConfigText(text);
    // The tests run left to right, so document[0] is touched only once the count is known to be 1.
    // An empty CameraFollow block is accepted and gives an empty list.
    if (document.size() != 1 || document[0].name != "CameraFollow" || !document[0].entries.empty()) {
        throw std::runtime_error("expected a single CameraFollow block");
    }
    std::vector<CameraSetup> setups;
    setups.reserve(document[0].blocks.size());
    for (const ConfigBlock& block : document[0].blocks) {
        // Keys beyond those read here and blocks nested inside a record are ignored.
        CameraSetup setup;
        setup.block = block.name;
        setup.name = block.value("Name");
        setup.type = integerNumber(block, "Type");
        setup.rotationY = block.number("RotationY");
        setup.rotationX = block.number("RotationX");
        setup.distance = block.number("Distance");
        setup.location = fixedNumbers<3>(block, "Location");
        setup.lookAt = fixedNumbers<3>(block, "Lookat");
        setup.offset = fixedNumbers<3>(block, "Offset");
        setup.fov = block.number("FOV");
        setup.filters = fixedNumbers<2>(block, "Filters");
        setup.blendTime = block.number("BlendTime");
        setup.shakeAmp = block.number("ShakeAmp");
        setup.shakeRate = block.number("ShakeRate");
        setup.shakeRoll = block.number("ShakeRoll");
        setup.offset3d = block.number("3DOffset");
        setups.push_back(std::move(setup));
    }
    return setups;
}

}  // namespace vorel::assets
