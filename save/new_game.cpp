/*
 * Creates the slot of a new game and updates a running slot when a level is entered or a character
 * is unlocked. newGameTables first reduces the level and character tables to plain arrays, and the
 * slot functions then work from those alone. newGameSlot sends each character that starts unlocked
 * through unlockCharacterChain, which follows links and successors with followChain. Bad table
 * data or ids throw, and both unlockCharacterChain and enterLevel raise such errors before they
 * alter the slot.
 */
#include "save/new_game.hpp"

#include "save/slot_layout.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace vorel::save {

namespace {

// Reads fields of a table row by their byte offset within the row, naming the table in errors.
class FieldReader {
public:
    // Keeps a pointer into the table, which must therefore outlive the reader. The row count is a
    // minimum; a longer sheet is accepted.
    FieldReader(const assets::Table& table, std::string name, std::size_t sheet, std::int32_t rows)
        : name_(std::move(name)) {
        if (table.sheets.size() <= sheet) fail(" has no sheet " + std::to_string(sheet));
        sheet_ = &table.sheets[sheet];
        if (sheet_->rows < rows) fail(" sheet " + std::to_string(sheet) + " is too short");
    }

    const assets::TableSheet& sheet() const { return *sheet_; }
    void rename(std::string name) { name_ = std::move(name); }

    // Columns are matched by offset, not position. Several may share an offset, so one with no
    // value in this row is passed over and the search goes on; it throws only when none has a
    // value.
    std::uint32_t field(std::uint64_t row, std::uint64_t offset) const {
        for (std::size_t c = 0; c < sheet_->columns.size(); ++c) {
            const assets::TableColumn& column = sheet_->columns[c];
            if (!column.present || column.offset != offset) continue;
            const assets::TableValue value = assets::tableValue(*sheet_, row, c);
            if (value.present) return value.raw;
        }
        fail(": no stored field at byte +" + std::to_string(offset));
    }

    // A larger value is refused, not cut: 256 throws where a bare cast would give 0.
    std::uint8_t byteField(std::uint64_t row, std::uint64_t offset) const {
        const std::uint32_t value = field(row, offset);
        if (value > 255) fail(": field at byte +" + std::to_string(offset) + " is not a byte");
        return static_cast<std::uint8_t>(value);
    }

private:
    [[noreturn]] void fail(const std::string& what) const { throw std::runtime_error(name_ + what); }

    std::string name_;
    const assets::TableSheet* sheet_ = nullptr;
};

// The two bit sets a chain changes, worked on apart from the slot so that a chain that fails
// half-way changes nothing.
struct CharacterBits {
    // 36 bytes hold 288 bits, enough for 144 characters at two bits each; the 18 bytes below hold
    // 144 at one bit each.
    std::array<std::uint8_t, 36> unlocked{};     // slot offset 20924: two bits per character
    std::array<std::uint8_t, 18> firstUnlock{};  // slot offset 21009: one bit per character

    explicit CharacterBits(const std::uint8_t* slot) {
        std::copy_n(slot + slot::kCharacterBits, unlocked.size(), unlocked.begin());
        std::copy_n(slot + slot::kFirstUnlock, firstUnlock.size(), firstUnlock.begin());
    }
    // Must come after the whole chain has succeeded, since it is the step that changes the slot.
    void writeTo(std::uint8_t* slot) const {
        std::copy(unlocked.begin(), unlocked.end(), slot + slot::kCharacterBits);
        std::copy(firstUnlock.begin(), firstUnlock.end(), slot + slot::kFirstUnlock);
    }

    // Sets bit b of character c; the first time a character's bit is set (character 9 aside)
    // its first-unlock bit is set too.
    void set(std::uint32_t c, std::uint32_t b) {
        // Character 10 with bit 1 gives n = 21, which is bit 5 of byte 2.
        const std::size_t n = 2 * c + b;
        const bool already = (unlocked[n / 8] >> (n % 8)) & 1;
        // Needs the state from before the bit is set below. Either of the two bits counts, so a
        // newly set second bit marks the character even if the first was set long ago.
        if (!already && c != 9) detail::setBit(firstUnlock.data(), c);
        detail::setBit(unlocked.data(), n);
    }
};

// New has to stay the zero value, because the visits array is zero-initialised and must start with
// every character unvisited.
enum class Visit : std::uint8_t { New, Open, Done };

// Follows one chain. Every character visited is Open until its chain is finished, so meeting
// an Open one again means the table's links run in a circle; meeting a Done one means the rest
// of that chain was already unlocked, and unlocking it again would change nothing.
void followChain(CharacterBits& bits, const NewGameTables& tables, std::uint32_t c,
                 std::array<Visit, slot::kCharacterCount>& visits) {
    // The characters this call walked. They stay Open while linked chains are followed, which lets
    // a nested call notice a link back to one of them.
    std::vector<std::uint32_t> opened;
    while (c < slot::kCharacterCount) {
        if (c >= tables.characters.size()) {
            throw std::runtime_error("character id " + std::to_string(c) + " outside TablesCharacters");
        }
        if (visits[c] == Visit::Open) {
            throw std::runtime_error("character chain leads back to character " + std::to_string(c));
        }
        // Leaves the loop instead of returning, so that the characters opened so far are still
        // marked Done below.
        if (visits[c] == Visit::Done) break;
        visits[c] = Visit::Open;
        opened.push_back(c);
        const std::array<std::uint8_t, 5>& row = tables.characters[c];
        bits.set(c, 0);
        if (row[1] == 1) bits.set(c, 1);
        // The linked character brings its own chain along. The recursion ends because each call
        // either opens a character not yet visited or stops at once.
        if (row[3] != 0) followChain(bits, tables, row[3], visits);
        c = row[4];
        // Zero ends the chain and is not followed as character 0.
        if (c == 0) break;
    }
    // Reached with a valid id after a normal end; only an id too large for the loop condition
    // throws here.
    if (c >= slot::kCharacterCount) {
        throw std::runtime_error("character id " + std::to_string(c) + " outside the character bits");
    }
    for (const std::uint32_t done : opened) visits[done] = Visit::Done;
}

// Source of a six-byte slot record: the four fixed bytes go first and the character last, while
// the byte between them is worked out in newGameSlot.
struct PartyRecord {
    std::uint8_t fixed[4];
    std::uint8_t character;
};

constexpr PartyRecord kPartyRecords[8] = {
    {{0, 0, 0, 0}, 0},      {{9, 9, 10, 1}, 9},     {{18, 0, 20, 15}, 19}, {{27, 0, 30, 20}, 29},
    {{34, 0, 40, 29}, 39}, {{44, 0, 48, 36}, 49}, {{49, 0, 58, 1}, 59},  {{81, 7, 93, 68}, 69},
};

}  // namespace

NewGameTables newGameTables(assets::VaskArchive& archive) {
    const assets::Table characters = archive.parseRequired("tables/tablescharacters.bxls", assets::parseTable);
    const assets::Table levels = archive.parseRequired("tables/tableslevels.bxls", assets::parseTable);
    return newGameTables(levels, characters);
}

NewGameTables newGameTables(const assets::Table& levels, const assets::Table& characters) {
    NewGameTables tables;
    const FieldReader levelRows(levels, "TablesLevels", 0, 9);
    tables.startBytes = {levelRows.byteField(1, 67), levelRows.byteField(1, 68)};
    // Every row is read, not just the nine required, so a missing field in an extra row throws as
    // well.
    for (std::int32_t r = 0; r < levelRows.sheet().rows; ++r) {
        const auto row = static_cast<std::uint64_t>(r);
        std::array<std::uint8_t, 8> bytes{};
        for (std::size_t i = 0; i < 8; ++i) bytes[i] = levelRows.byteField(row, 67 + i);
        tables.levelRows.push_back(bytes);
        // Low byte first: 0x34 at +75 and 0x12 at +76 give 0x1234.
        tables.levelWords.push_back(
            static_cast<std::uint16_t>(levelRows.byteField(row, 75) | levelRows.byteField(row, 76) << 8));
    }

    const FieldReader characterRows(characters, "TablesCharacters", 0, 141);
    for (std::int32_t r = 0; r < characterRows.sheet().rows; ++r) {
        const auto row = static_cast<std::uint64_t>(r);
        // The order matters, since followChain and newGameSlot pick these by index. The second
        // entry is inverted: a zero field at +4 yields 1.
        tables.characters.push_back({
            characterRows.byteField(row, 12),
            static_cast<std::uint8_t>(characterRows.field(row, 4) == 0 ? 1 : 0),
            static_cast<std::uint8_t>(characterRows.field(row, 33) == 1 ? 1 : 0),
            characterRows.byteField(row, 34),
            characterRows.byteField(row, 35),
        });
    }

    // Built under the plain name because the constructor's own errors add the sheet number; the
    // rename below makes later field errors name the sheet too.
    FieldReader abilities(characters, "TablesCharacters", 2, 64);
    abilities.rename("TablesCharacters sheet 2");
    for (std::uint64_t row = 0; row < 64; ++row) tables.lockedAbilities[row] = abilities.field(row, 6) != 0;
    return tables;
}

void unlockCharacterChain(std::uint8_t* slot, const NewGameTables& tables, std::uint32_t character) {
    if (slot == nullptr) return;
    // The visits start afresh on each call, so they catch circles within one unlock and carry
    // nothing over to the next.
    std::array<Visit, slot::kCharacterCount> visits{};
    // Works on a copy: if followChain throws, writeTo is not reached and the slot keeps its old
    // bits.
    CharacterBits bits(slot);
    followChain(bits, tables, character, visits);
    bits.writeTo(slot);
}

std::vector<std::uint8_t> newGameSlot(const NewGameTables& tables) {
    // Starts from zeros, so whatever is not set below stays 0.
    std::vector<std::uint8_t> bytes(kSlotSize, 0);
    std::uint8_t* slot = bytes.data();
    slot[slot::kCurrentLevel] = 2;
    slot[slot::kPartyGroup] = 1;
    slot[slot::kStartBytes] = tables.startBytes[0];
    slot[slot::kStartBytes + 1] = tables.startBytes[1];

    for (std::uint32_t c = 9; c < slot::kCharacterCount; ++c) {
        if (c >= tables.characters.size()) {
            throw std::runtime_error("character id " + std::to_string(c) + " outside TablesCharacters");
        }
        // A character may already be unlocked through an earlier one's chain; going through it
        // again only sets bits that are set.
        if (tables.characters[c][0] < 2) unlockCharacterChain(slot, tables, c);
    }

    // All 64 abilities are granted first and the locked ones then cleared: ability 10 clears bit 2
    // of byte 1, with the mask 0xFB.
    std::fill_n(slot + slot::kAbilities, 8, 0xFF);
    for (std::size_t j = 0; j < 64; ++j) {
        if (tables.lockedAbilities[j]) slot[slot::kAbilities + j / 8] &= static_cast<std::uint8_t>(~(1u << (j % 8)));
    }
    // The first bit of level 2, at the same 2 × level position enterLevel uses, to agree with the
    // current level set above.
    detail::setBit(slot + slot::kLevelBits, 2 * 2);

    for (std::size_t j = 0; j < 8; ++j) {
        const PartyRecord& party = kPartyRecords[j];
        std::uint8_t* record = slot + slot::kPartyRecords + 6 * j;
        std::copy(std::begin(party.fixed), std::end(party.fixed), record);
        // A record without a character takes its flag from row 110, not row 0, although 0 is what
        // gets stored in its last byte.
        const std::uint32_t owner = party.character == 0 ? 110 : party.character;
        if (tables.characters.size() <= owner) {
            throw std::runtime_error("character id " + std::to_string(owner) + " outside TablesCharacters");
        }
        // Bit 0 is kept, bit 1 is set when the character's +33 flag is 0, and the other bits are
        // cleared.
        record[4] = static_cast<std::uint8_t>(record[4] & 1);
        if (tables.characters[owner][2] == 0) record[4] |= 2;
        record[5] = party.character;
    }

    slot[slot::kStudType] |= 0x20;
    slot[slot::kFlags] |= slot::kInUse;
    return bytes;
}

LevelEntry enterLevel(std::vector<std::uint8_t>& slot, std::uint32_t level, const NewGameTables& tables) {
    // The reads below dereference their results without testing them, so the size must be settled
    // first.
    if (slot.size() != kSlotSize) {
        throw std::runtime_error("the live slot is not " + std::to_string(kSlotSize) + " bytes");
    }
    std::uint8_t* bytes = slot.data();
    const SlotView view{bytes, kSlotSize};
    LevelEntry entry;
    // Level 0 stands for level 2, and the returned entry carries the replaced number.
    entry.level = level == 0 ? 2 : level;
    // Two 32-bit halves, the low one first: 1 and 1 make 4294967297.
    entry.studs = *view.u32(slot::kStuds) | std::uint64_t{*view.u32(slot::kStuds + 4)} << 32;
    entry.superBricks = *view.u32(slot::kSuperBricks);

    // The row is looked up before anything changes, so a failed entry leaves the slot alone.
    const bool locked = (bytes[slot::kFlags] & slot::kLevelRowLock) != 0;
    // A locked slot keeps its row, so the level is not looked up and need not be in the table.
    if (!locked && entry.level >= tables.levelRows.size()) {
        throw std::runtime_error("level " + std::to_string(entry.level) + " outside TablesLevels");
    }
    // Other levels leave the current level and the level bits alone but still copy their row
    // below. Level 8 sets bit 16.
    if (entry.level >= 2 && entry.level <= 8) {
        detail::setBit(bytes + slot::kLevelBits, 2 * entry.level);
        bytes[slot::kCurrentLevel] = static_cast<std::uint8_t>(entry.level);
    }
    if (!locked) {
        const std::array<std::uint8_t, 8>& row = tables.levelRows[entry.level];
        std::copy(row.begin(), row.end(), bytes + slot::kLevelRow);
    }
    return entry;
}

void resetSlotOptions(SaveImage& image, std::uint32_t slot) {
    // Options exist for slots 0 and 1; a higher number is ignored without an error.
    if (slot > 1) return;
    image.setSoundVolume(slot, 10);
    image.setMusicVolume(slot, 8);
    // The per-slot options lie 24 bytes apart, so this is byte 492 for slot 0 and 516 for slot 1.
    image.options()[492 + 24 * slot] = 0;
}

}  // namespace vorel::save
