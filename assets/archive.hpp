#pragma once

#include <cstdint>
#include <fstream>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vorel::assets {

namespace detail {
[[noreturn]] void readOutOfBounds(const char* what);
}  // namespace detail

// Little-endian field reads shared by every format reader; a read that would pass the end
// of the vector fails instead of wrapping. Inline: the readers call them millions of times.
inline std::uint32_t readU32(const std::vector<std::uint8_t>& bytes, std::uint64_t offset) {
    if (offset > bytes.size() || bytes.size() - offset < 4) detail::readOutOfBounds("u32 read out of bounds");
    const std::uint8_t* p = bytes.data() + offset;
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

inline std::uint16_t readU16(const std::vector<std::uint8_t>& bytes, std::uint64_t offset) {
    if (offset > bytes.size() || bytes.size() - offset < 2) detail::readOutOfBounds("u16 read out of bounds");
    const std::uint8_t* p = bytes.data() + offset;
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

struct VaskEntry {
    std::uint32_t crc = 0;     // name key, as the name index gives it
    std::uint32_t offset = 0;  // absolute file offset of the stored bytes
    std::uint32_t size = 0;    // decoded size in bytes
    std::uint32_t flags = 0;   // bits 0-1 codec, bits 2-4 chunk-size exponent
};

// Where the programs look for the extracted data unless told otherwise.
inline constexpr const char* kDefaultArchivePath = "artifacts/romfs/romfs/kolv_vale3ds.qar";
inline constexpr const char* kDefaultNameIndexPath = "artifacts/romfs/romfs/kolv_vale3ds.csv";

inline constexpr std::uint32_t kVaskMaxEntries = 0x100000;
inline constexpr std::uint32_t kVaskMaxEntrySize = 0x4000000;

// The game data archive. One open file for its whole life; reads seek that file, so one
// reader at a time.
class VaskArchive {
public:
    explicit VaskArchive(const std::string& path);
    VaskArchive(const VaskArchive&) = delete;
    VaskArchive& operator=(const VaskArchive&) = delete;
    ~VaskArchive();

    void loadNames(const std::string& path);
    const VaskEntry* find(const std::string& name) const;
    // The decoded bytes of an entry. A failure names the entry (by name when the index has
    // it) and the archive: "cannot read NAME from PATH: REASON".
    std::vector<std::uint8_t> read(const VaskEntry& entry, std::uint64_t* stored = nullptr);
    // The bytes of a named entry that must be there: "not in archive: " + name when it is not.
    std::vector<std::uint8_t> readRequired(const std::string& name);
    // The bytes of a named entry the caller can do without; none when it is not there.
    std::optional<std::vector<std::uint8_t>> readIfPresent(const std::string& name);
    // What `reader` makes of an entry's bytes. A fault of the parse names the entry and the
    // archive as a failed read does, in front of the parser's text:
    // "cannot read NAME from PATH: TEXT". The named forms find the entry as readRequired and
    // readIfPresent do.
    template <typename Parse>
    auto parse(const VaskEntry& entry, Parse&& reader);
    template <typename Parse>
    auto parseRequired(const std::string& name, Parse&& reader);
    template <typename Parse>
    auto parseIfPresent(const std::string& name, Parse&& reader);
    std::vector<std::uint8_t> readAt(std::uint64_t offset, std::uint64_t length);
    std::vector<std::string> names() const;

    const std::vector<VaskEntry>& entries() const { return entries_; }
    std::uint64_t fileSize() const { return fileSize_; }

private:
    std::vector<std::uint8_t> readEntry(const VaskEntry& entry, std::uint64_t* stored);
    std::string entryLabel(const VaskEntry& entry) const;
    [[noreturn]] void failEntry(const VaskEntry& entry, const char* text) const;

    std::string path_;
    std::ifstream file_;
    std::uint64_t fileSize_ = 0;
    std::vector<VaskEntry> entries_;
    std::map<std::uint32_t, std::size_t> entryByCrc_;
    std::map<std::string, std::uint32_t> crcByName_;
};

template <typename Parse>
auto VaskArchive::parse(const VaskEntry& entry, Parse&& reader) {
    const std::vector<std::uint8_t> bytes = read(entry);
    try {
        return reader(bytes);
    } catch (const std::runtime_error& error) {
        failEntry(entry, error.what());
    }
}

template <typename Parse>
auto VaskArchive::parseRequired(const std::string& name, Parse&& reader) {
    const VaskEntry* entry = find(name);
    if (entry == nullptr) throw std::runtime_error("not in archive: " + name);
    return parse(*entry, reader);
}

template <typename Parse>
auto VaskArchive::parseIfPresent(const std::string& name, Parse&& reader) {
    const VaskEntry* entry = find(name);
    using Value = decltype(reader(std::vector<std::uint8_t>{}));
    if (entry == nullptr) return std::optional<Value>();
    return std::optional<Value>(parse(*entry, reader));
}

// Decodes one codec-1 chunk: headerless RefPack-family commands ending in a stop command.
std::vector<std::uint8_t> decompressRefPack(const std::uint8_t* data, std::size_t length,
                                            std::uint64_t expected);

}  // namespace vorel::assets
