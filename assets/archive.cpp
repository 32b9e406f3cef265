/*
 * Opens a VASK archive, loads its entry table into memory, and returns the decoded bytes of
 * entries. The constructor measures the file and builds the table with its CRC lookup; loadNames
 * then adds the names, without which lookups by name find nothing. find goes from name to CRC to
 * entry, and read passes the entry to readEntry, which walks its length-prefixed chunks and hands
 * compressed ones to decodeChunk. Range reads go through readAt, which moves the position of the
 * one shared stream. Failures met while reading an entry are rethrown with the entry and archive
 * named.
 */
#include "assets/archive.hpp"

#include "assets/path_name_hash.hpp"
#include "assets/printable_text.hpp"

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace vorel::assets {

// Throws runtime_error, the type that VaskArchive::parse catches, so a parser that reads past its
// bytes is reported with the entry's name.
void detail::readOutOfBounds(const char* what) { throw std::runtime_error(what); }

namespace {

// Room past the decoded end that the chunk decoder may scribble into, so that literal runs
// and far references can be copied sixteen bytes at a time without a tail loop.
constexpr std::size_t kSlack = 32;

// Does not return, so code after a failed length check may rely on the bytes being there.
[[noreturn]] void truncatedChunk() { throw std::runtime_error("truncated compressed chunk"); }

// The two ranges must not overlap, so a back reference may use this only when its distance is at
// least 16. Sixteen bytes are touched on both sides, however few are wanted.
inline void copy16(std::uint8_t* dst, const std::uint8_t* src) { std::memcpy(dst, src, 16); }

// Input the fast loop wants ahead of a command: the longest command (a four-byte reference, or
// a literal run of 112) plus the sixteen-byte overread of its literals, rounded up.
constexpr std::size_t kFastInput = 128;

// The bulk of a chunk, while at least kFastInput bytes of input remain: no command can then
// run past the input, so only the output end and the reference start are checked, and
// literals are copied in whole pieces. Stops before the stop command and near the input end,
// leaving those to the exact loop; returns with *inAt and *outAt advanced past what it decoded.
// Needs kSlack bytes writable past outEnd: pieces run up to 29 bytes past a command's end.
void decodeBulk(const std::uint8_t** inAt, const std::uint8_t* inEnd, std::uint8_t* out, std::uint8_t** outAt,
                std::uint8_t* outEnd) {
    const std::uint8_t* ip = *inAt;
    std::uint8_t* op = *outAt;
    while (static_cast<std::size_t>(inEnd - ip) >= kFastInput) {
        const std::uint32_t b0 = ip[0];
        std::size_t literals;
        std::size_t copy;
        std::size_t distance;
        // Two-byte command: 0 to 3 literals, a copy of 3 to 10, a distance of 1 to 1024. For
        // example 0x35 0x10 gives 1 literal, a copy of 3 + 3 = 6 and a distance of 256 + 16 + 1 =
        // 273.
        if (b0 < 0x80) {
            const std::uint32_t b1 = ip[1];
            literals = (b0 >> 2) & 3;
            copy = ((b0 >> 4) & 7) + 3;
            distance = ((b0 & 3) << 8) + b1 + 1;
            ip += 2;
        } else if (b0 < 0xC0) {
            // Three-byte command: the literal count sits in the top of the second byte, the copy
            // is 4 to 67 and the distance 1 to 16384. 0x85 0x42 0x00 gives 1 literal, a copy of 9
            // and a distance of 513.
            const std::uint32_t b1 = ip[1];
            const std::uint32_t b2 = ip[2];
            literals = b1 >> 6;
            copy = (b0 & 0x3F) + 4;
            distance = ((b1 & 0x3F) << 8) + b2 + 1;
            ip += 3;
        } else if (b0 < 0xE0) {
            // Four-byte command: the copy is 5 to 1028 and the distance 1 to 131072, each with its
            // high bits in the first byte.
            const std::uint32_t b1 = ip[1];
            const std::uint32_t b2 = ip[2];
            const std::uint32_t b3 = ip[3];
            literals = (b0 >> 3) & 3;
            copy = (((b0 >> 1) & 3) << 8) + b3 + 5;
            distance = ((b0 & 1) << 16) + (b1 << 8) + b2 + 1;
            ip += 4;
        } else if (b0 < 0xFC) {
            // Literal run without a reference, 4 to 112 bytes in steps of four: 0xE0 gives 4, 0xFB
            // gives 27 * 4 + 4 = 112.
            literals = ((b0 & 0x1F) << 2) + 4;
            ++ip;
            if (literals > static_cast<std::size_t>(outEnd - op)) {
                throw std::runtime_error("compressed chunk exceeds block size");
            }
            for (std::size_t done = 0; done < literals; done += 16) copy16(op + done, ip + done);
            ip += literals;
            op += literals;
            continue;
        } else {
            // The input position stays on the stop command, so the exact loop decodes it and its
            // last literals.
            break;
        }
        // The command's own literals count as output, because they are written before the copy and
        // the reference may reach into them.
        if (distance > static_cast<std::size_t>(op - out) + literals) {
            throw std::runtime_error("compressed reference before chunk start");
        }
        if (literals + copy > static_cast<std::size_t>(outEnd - op)) {
            throw std::runtime_error("compressed chunk exceeds block size");
        }
        copy16(op, ip);  // at most three literals
        ip += literals;
        op += literals;
        // Taken after the literals are in place: distances count back from the end of the
        // literals, not from the start of the command.
        const std::uint8_t* from = op - distance;
        if (distance >= 16) {
            // Sixteen at a time never reads bytes this copy has not yet written. Most references
            // are shorter than 32, so two pieces go unconditionally and the loop seldom runs.
            copy16(op, from);
            copy16(op + 16, from + 16);
            for (std::size_t done = 32; done < copy; done += 16) copy16(op + done, from + done);
        } else if (distance == 1) {
            std::memset(op, *from, copy);
        } else {
            // Must run forward one byte at a time, since the source overlaps bytes this copy is
            // still writing. With distance 2 and copy 5, "ab" is continued as "ababa"; a block
            // copy would lose the repetition.
            for (std::size_t i = 0; i < copy; ++i) op[i] = from[i];
        }
        op += copy;
    }
    *inAt = ip;
    *outAt = op;
}

// Decodes one chunk into out[0 .. expected). `capacity` is how many bytes may be written at
// out (at least expected; the fast copies need expected + kSlack). Returns the bytes produced.
std::size_t decodeChunk(const std::uint8_t* in, std::size_t length, std::uint8_t* out, std::size_t expected,
                        std::size_t capacity) {
    // The loop below reads a command byte before testing any length, so an empty chunk has to be
    // refused here.
    if (length == 0) truncatedChunk();
    const bool roomy = capacity >= expected + kSlack;
    std::size_t pos = 0;
    std::size_t produced = 0;
    if (roomy) {
        const std::uint8_t* ip = in;
        std::uint8_t* op = out;
        // The exact loop carries on from the position and output count reached here, so its
        // references can reach back into what the bulk loop wrote.
        decodeBulk(&ip, in + length, out, &op, out + expected);
        pos = static_cast<std::size_t>(ip - in);
        produced = static_cast<std::size_t>(op - out);
        if (pos >= length) truncatedChunk();
    }
    // The rest, every command checked against both ends of the input and the output.
    for (;;) {
        const std::uint32_t b0 = in[pos];
        std::size_t literals;
        std::size_t copy = 0;
        std::size_t distance = 0;
        std::size_t commandBytes;
        bool stop = false;
        if (b0 < 0x80) {
            commandBytes = 2;
            if (length - pos < commandBytes) truncatedChunk();
            const std::uint32_t b1 = in[pos + 1];
            literals = (b0 >> 2) & 3;
            copy = ((b0 >> 4) & 7) + 3;
            distance = ((b0 & 3) << 8) + b1 + 1;
        } else if (b0 < 0xC0) {
            commandBytes = 3;
            if (length - pos < commandBytes) truncatedChunk();
            const std::uint32_t b1 = in[pos + 1];
            const std::uint32_t b2 = in[pos + 2];
            literals = b1 >> 6;
            copy = (b0 & 0x3F) + 4;
            distance = ((b1 & 0x3F) << 8) + b2 + 1;
        } else if (b0 < 0xE0) {
            commandBytes = 4;
            if (length - pos < commandBytes) truncatedChunk();
            const std::uint32_t b1 = in[pos + 1];
            const std::uint32_t b2 = in[pos + 2];
            const std::uint32_t b3 = in[pos + 3];
            literals = (b0 >> 3) & 3;
            copy = (((b0 >> 1) & 3) << 8) + b3 + 5;
            distance = ((b0 & 1) << 16) + (b1 << 8) + b2 + 1;
        } else if (b0 < 0xFC) {
            commandBytes = 1;
            literals = ((b0 & 0x1F) << 2) + 4;
        } else {
            commandBytes = 1;
            // The stop command brings up to three final literals and no copy: 0xFE ends the chunk
            // after two more bytes.
            literals = b0 & 3;
            stop = true;
        }
        pos += commandBytes;
        if (length - pos < literals) truncatedChunk();
        if (copy != 0 && distance > produced + literals) {
            throw std::runtime_error("compressed reference before chunk start");
        }
        // The output count never passes the expected size, so this subtraction cannot wrap.
        if (literals + copy > expected - produced) throw std::runtime_error("compressed chunk exceeds block size");

        std::uint8_t* dst = out + produced;
        const std::uint8_t* src = in + pos;
        // Near the end of the input a sixteen-byte read would run past the chunk, so the exact
        // count is copied instead.
        if (roomy && literals <= 16 && length - pos >= 16) {
            copy16(dst, src);
        } else {
            std::memcpy(dst, src, literals);
        }
        pos += literals;
        dst += literals;
        produced += literals;

        if (copy != 0) {
            const std::uint8_t* from = dst - distance;
            if (roomy && distance >= 16) {
                // Sixteen at a time never reads bytes this copy has not yet written.
                for (std::size_t done = 0; done < copy; done += 16) copy16(dst + done, from + done);
            } else if (distance == 1) {
                std::memset(dst, *from, copy);
            } else if (distance >= copy) {
                // With the distance at least the copy length, source and destination do not
                // overlap, which memcpy requires.
                std::memcpy(dst, from, copy);
            } else {
                for (std::size_t i = 0; i < copy; ++i) dst[i] = from[i];
            }
            produced += copy;
        }

        if (stop) {
            // The stop command must end the chunk exactly. The count returned may still be below
            // the expected size, so a caller that needs a full block has to compare.
            if (pos != length) throw std::runtime_error("trailing bytes after compressed chunk");
            return produced;
        }
        // Only a stop command may end a chunk. This also guarantees that the next pass has a
        // command byte to read.
        if (pos >= length) truncatedChunk();
    }
}

}  // namespace

// The expected size is an upper limit: a chunk that stops early gives a shorter vector. The size
// cap is tested before the narrowing cast and the allocation.
std::vector<std::uint8_t> decompressRefPack(const std::uint8_t* data, std::size_t length, std::uint64_t expected) {
    if (expected > kVaskMaxEntrySize) throw std::runtime_error("compressed chunk exceeds block size");
    std::vector<std::uint8_t> out(static_cast<std::size_t>(expected) + kSlack);
    const std::size_t produced = decodeChunk(data, length, out.data(), static_cast<std::size_t>(expected), out.size());
    out.resize(produced);
    return out;
}

VaskArchive::VaskArchive(const std::string& path) : path_(path) {
    file_.open(path, std::ios::binary);
    if (!file_) throw std::runtime_error("cannot open archive: " + path);
    file_.seekg(0, std::ios::end);
    const std::streamoff end = file_.tellg();
    // tellg reports failure as -1, which as an unsigned size would let every range check in readAt
    // pass.
    if (end < 0) throw std::runtime_error("cannot open archive: " + path);
    fileSize_ = static_cast<std::uint64_t>(end);

    // Needs fileSize_ set first, since readAt checks against it; a file shorter than 20 bytes
    // fails there.
    const std::vector<std::uint8_t> header = readAt(0, 20);
    if (std::memcmp(header.data(), "VASK", 4) != 0) throw std::runtime_error("not a VASK archive");
    const std::uint32_t count = readU32(header, 8);
    const std::uint32_t secondTable = readU32(header, 12);
    const std::uint32_t tableOffset = readU32(header, 16);
    if (secondTable != 0) throw std::runtime_error("second VASK table not supported");
    // Tested before the table is read, which keeps it to at most 0x100000 * 12 bytes, or 12 MiB.
    if (count > kVaskMaxEntries) throw std::runtime_error("too many VASK entries");

    const std::vector<std::uint8_t> table = readAt(tableOffset, std::uint64_t{count} * 12);
    entries_.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint64_t at = std::uint64_t{i} * 12;
        VaskEntry entry;
        entry.crc = readU32(table, at);
        entry.offset = readU32(table, at + 4);
        const std::uint32_t packed = readU32(table, at + 8);
        // The low five bits are flags and the upper 27 the decoded size: 0xC85 gives size 100 and
        // flags 5, meaning codec 1 and chunk exponent 1. The size cap is applied in readEntry, so
        // an oversized entry does not stop the archive from opening.
        entry.size = packed >> 5;
        entry.flags = packed & 0x1F;
        // Records the index the entry is about to get, so this must come before the push_back.
        if (!entryByCrc_.emplace(entry.crc, entries_.size()).second) {
            throw std::runtime_error("duplicate VASK name CRC");
        }
        entries_.push_back(entry);
    }
}

VaskArchive::~VaskArchive() = default;

std::vector<std::uint8_t> VaskArchive::readAt(std::uint64_t offset, std::uint64_t length) {
    // Subtracting instead of adding keeps a huge length from wrapping round. The check also comes
    // before the allocation, so a damaged length cannot request more memory than the file's size.
    if (offset > fileSize_ || fileSize_ - offset < length) throw std::runtime_error("range outside archive");
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
    // An earlier failed read leaves the stream's error flags set; without clearing them, later
    // reads would fail too.
    file_.clear();
    file_.seekg(static_cast<std::streamoff>(offset));
    file_.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(length));
    if (!file_ || static_cast<std::uint64_t>(file_.gcount()) != length) throw std::runtime_error("truncated archive");
    return bytes;
}

// Only runtime_error gains the entry's name; other exceptions, such as a failed allocation, pass
// through unchanged.
std::vector<std::uint8_t> VaskArchive::read(const VaskEntry& entry, std::uint64_t* stored) {
    try {
        return readEntry(entry, stored);
    } catch (const std::runtime_error& error) {
        // A cut-short or damaged archive shows only when an entry is read, often long after it
        // opened: the message says which file and which entry.
        failEntry(entry, error.what());
    }
}

void VaskArchive::failEntry(const VaskEntry& entry, const char* text) const {
    throw std::runtime_error("cannot read " + printableText(entryLabel(entry)) + " from " + path_ + ": " + text);
}

// The map is keyed by name, so finding a CRC means a linear search, done only when building an
// error message. If several names share the key, the first in sorted order is used.
std::string VaskArchive::entryLabel(const VaskEntry& entry) const {
    for (const auto& [name, key] : crcByName_) {
        if (key == entry.crc) return name;
    }
    char hex[16];
    std::snprintf(hex, sizeof hex, "%08x", entry.crc);
    return std::string("entry 0x") + hex;
}

std::vector<std::uint8_t> VaskArchive::readEntry(const VaskEntry& entry, std::uint64_t* stored) {
    if (entry.size > kVaskMaxEntrySize) throw std::runtime_error("entry exceeds size cap");
    const std::uint32_t codec = entry.flags & 3;
    // Codec 0 is one plain run of bytes with no chunk lengths, so the chunk-size bits play no
    // part.
    if (codec == 0) {
        if (stored) *stored = entry.size;
        return readAt(entry.offset, entry.size);
    }
    if (codec == 3) throw std::runtime_error("unsupported VASK codec 3");

    const std::size_t size = entry.size;
    // Ranges from 32 KiB to 4 MiB. Exponent 1 gives 65536, so an entry of 100000 bytes has chunks
    // of 65536 and 34464.
    const std::size_t chunkSize = std::size_t{32768} << ((entry.flags >> 2) & 7);
    // The slack lets the decoder use its wide copies even in the last chunk. In earlier chunks the
    // overrun lands where the next chunk is written afterwards.
    std::vector<std::uint8_t> result(size + kSlack);
    std::uint64_t p = entry.offset;
    std::size_t produced = 0;
    while (produced < size) {
        // Each chunk starts with its stored length in four bytes, which that length does not
        // include.
        const std::uint32_t length = readU32(readAt(p, 4), 0);
        const std::vector<std::uint8_t> chunk = readAt(p + 4, length);
        const std::size_t expected = std::min(chunkSize, size - produced);
        std::size_t got;
        if (codec == 1) {
            got = decodeChunk(chunk.data(), chunk.size(), result.data() + produced, expected,
                              result.size() - produced);
        } else {
            got = chunk.size();
            // Copied only when the length matches, since a longer stored chunk would run past its
            // share of the buffer.
            if (got == expected) std::memcpy(result.data() + produced, chunk.data(), got);
        }
        // Each chunk must fill its block exactly, because the next one is placed right behind it.
        // As at least one byte is expected, the loop also moves forward on each pass.
        if (got != expected) throw std::runtime_error("chunk decoded to the wrong size");
        produced += got;
        p += 4 + std::uint64_t{length};
    }
    // Bytes taken up in the file, counting the four-byte length in front of each chunk.
    if (stored) *stored = p - entry.offset;
    result.resize(size);
    return result;
}

namespace {

// Text of blanks alone gives an empty string. Carriage returns count as blanks, which matters
// because the name index is opened in binary mode.
std::string trim(const std::string& text) {
    const char* blanks = " \t\r\n";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    const std::size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The hexadecimal number at the start of the field: 32 bits whatever the platform's long is.
std::uint32_t parseKey(const std::string& field) {
    std::size_t i = 0;
    // The prefix is skipped only when a hexadecimal digit follows it; otherwise the leading zero
    // is the whole number, so "0xzz" gives 0.
    if (field.size() > 2 && field[0] == '0' && (field[1] == 'x' || field[1] == 'X') && hexDigit(field[2]) >= 0) i = 2;
    if (i >= field.size() || hexDigit(field[i]) < 0) {
        throw std::invalid_argument("name index key is not hexadecimal: " + field);
    }
    std::uint64_t value = 0;
    for (; i < field.size() && hexDigit(field[i]) >= 0; ++i) {
        value = value * 16 + static_cast<std::uint64_t>(hexDigit(field[i]));
        // Checked after each digit, so the 64-bit value cannot overflow however long the field is.
        // This exception and the one above are not runtime_errors, so a handler for that type
        // alone misses them.
        if (value > 0xFFFFFFFFu) throw std::out_of_range("name index key exceeds 32 bits: " + field);
    }
    return static_cast<std::uint32_t>(value);
}

}  // namespace

// Each row holds the key, then the name; further columns are ignored. Rows add to names already
// loaded, and a repeated name takes the later key. A bad key throws partway, leaving the earlier
// rows in place.
void VaskArchive::loadNames(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open name index: " + path);
    std::string line;
    std::getline(in, line);  // header line, whatever it says
    while (std::getline(in, line)) {
        const std::size_t comma = line.find(',');
        if (comma == std::string::npos) continue;
        const std::size_t nameEnd = line.find(',', comma + 1);
        const std::string name = lowerAscii(trim(line.substr(comma + 1, nameEnd == std::string::npos
                                                                              ? std::string::npos
                                                                              : nameEnd - comma - 1)));
        // Skipped before the key is parsed, so a row without a name may hold a malformed key.
        if (name.empty()) continue;
        crcByName_[name] = parseKey(trim(line.substr(0, comma)));
    }
}

// Folds the name through lowerAscii as loadNames does, so both sides match. Null means either an
// unknown name or an indexed key that the archive lacks. The pointer stays valid as long as the
// archive, because entries_ is filled only in the constructor.
const VaskEntry* VaskArchive::find(const std::string& name) const {
    const auto byName = crcByName_.find(lowerAscii(name));
    if (byName == crcByName_.end()) return nullptr;
    const auto byCrc = entryByCrc_.find(byName->second);
    if (byCrc == entryByCrc_.end()) return nullptr;
    return &entries_[byCrc->second];
}

std::vector<std::uint8_t> VaskArchive::readRequired(const std::string& name) {
    const VaskEntry* entry = find(name);
    if (entry == nullptr) throw std::runtime_error("not in archive: " + printableText(name));
    return read(*entry);
}

// Only a failed lookup gives an empty result; an entry that is found but cannot be decoded still
// throws.
std::optional<std::vector<std::uint8_t>> VaskArchive::readIfPresent(const std::string& name) {
    const VaskEntry* entry = find(name);
    if (entry == nullptr) return std::nullopt;
    return read(*entry);
}

// Names come in sorted order as loadNames stored them, including those whose key matches no entry,
// so find may return null for some.
std::vector<std::string> VaskArchive::names() const {
    std::vector<std::string> result;
    result.reserve(crcByName_.size());
    for (const auto& [name, key] : crcByName_) result.push_back(name);
    return result;
}

}  // namespace vorel::assets
