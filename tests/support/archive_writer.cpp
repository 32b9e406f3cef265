/*
 * Builds archive bytes and the matching name index in memory, then optionally puts both on disk.
 * ArchiveWriter collects items in call order; archive() lays out a header, a table of 12-byte
 * entries and the data, sending each item through chunkedEntry, which cuts it into chunks and may
 * compress each with encodeRefPack. index() lists the same keys beside their names, so the two
 * outputs agree only when taken from the same set of items. ArchiveFolder runs the whole path in
 * one step for tests.
 */
#include "tests/support/archive_writer.hpp"

#include "assets/path_name_hash.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <tuple>

namespace vorel::testsupport {

namespace {

// These limits follow from the four-byte command: distance - 1 has 17 bits (up to 131071) and
// length - 5 has 10 bits (up to 1023).
constexpr std::size_t kMaxDistance = 131072;
constexpr std::size_t kMaxLength = 1028;
constexpr int kHashBits = 16;
// Caps the earlier positions tried at each byte. A smaller value saves time and may miss longer
// matches, but the output stays decodable.
constexpr int kChainDepth = 48;

// Different triples can share a hash, so a hit is only a candidate and the caller compares the
// actual bytes.
std::uint32_t hash3(const std::uint8_t* p) {
    const std::uint32_t v = p[0] | p[1] << 8 | p[2] << 16;
    return (v * 2654435761u) >> (32 - kHashBits);
}

// Literal-only commands carry multiples of four; what is left (0-3) rides on the next command.
void flushLiterals(Bytes& out, const Bytes& input, std::size_t& from, std::size_t to) {
    // The caller's `from` moves forward past what was written. With 118 bytes waiting, a run of
    // 112 (command 0xFB) and one of 4 (0xE0) go out, and 2 remain. A run of 116 would give 0xFC,
    // which is the stop command, hence the cap of 112.
    while (to - from >= 4) {
        const std::size_t n = std::min<std::size_t>(112, (to - from) & ~std::size_t{3});
        out.push_back(static_cast<std::uint8_t>(0xE0 | ((n - 4) >> 2)));
        out.insert(out.end(), input.begin() + static_cast<std::ptrdiff_t>(from),
                   input.begin() + static_cast<std::ptrdiff_t>(from + n));
        from += n;
    }
}

// Short matches pay off only when near: length 3 reaches back 1024 bytes, length 4 reaches 16384,
// and longer ones the full range. emitReference relies on this test, since its later branches
// subtract 4 or 5 from the length.
bool encodable(std::size_t length, std::size_t distance) {
    return (length >= 3 && length <= 10 && distance <= 1024) || (length >= 4 && length <= 67 && distance <= 16384) ||
           (length >= 5 && distance <= kMaxDistance);
}

// Writes one reference command carrying `literals` (0-3) literal bytes; returns the length used.
std::size_t emitReference(Bytes& out, const Bytes& input, std::size_t literalsAt, std::size_t literals,
                          std::size_t length, std::size_t distance) {
    // Distance is stored less one, as a distance of 0 cannot occur. Length 5 at distance 700 with
    // 2 literals has d = 0x2BB and gives the bytes 0x2A, 0xBB.
    const std::size_t d = distance - 1;
    if (length <= 10 && distance <= 1024) {
        out.push_back(static_cast<std::uint8_t>(((length - 3) << 4) | (literals << 2) | (d >> 8)));
        out.push_back(static_cast<std::uint8_t>(d & 0xFF));
    } else if (length <= 67 && distance <= 16384) {
        out.push_back(static_cast<std::uint8_t>(0x80 | (length - 4)));
        out.push_back(static_cast<std::uint8_t>((literals << 6) | (d >> 8)));
        out.push_back(static_cast<std::uint8_t>(d & 0xFF));
    } else {
        length = std::min(length, kMaxLength);
        const std::size_t l = length - 5;
        // At most 0xDF, reached with 3 literals, length 1028 and distance 131072, so it stays
        // below the literal runs that start at 0xE0.
        out.push_back(static_cast<std::uint8_t>(0xC0 | (literals << 3) | ((l >> 8) << 1) | (d >> 16)));
        out.push_back(static_cast<std::uint8_t>((d >> 8) & 0xFF));
        out.push_back(static_cast<std::uint8_t>(d & 0xFF));
        out.push_back(static_cast<std::uint8_t>(l & 0xFF));
    }
    // The literals follow the command bytes, though they come before the copied bytes in the
    // decoded data.
    out.insert(out.end(), input.begin() + static_cast<std::ptrdiff_t>(literalsAt),
               input.begin() + static_cast<std::ptrdiff_t>(literalsAt + literals));
    return length;
}

}  // namespace

// Greedy: at each position the longest encodable match wins, and bytes without one wait as
// literals from `pending`. Ten bytes 'a' become 0x64 0x00 'a' 0xFC: one literal, a copy of 9 from
// distance 1, then the stop. Empty input gives just 0xFC.
Bytes encodeRefPack(const Bytes& input) {
    Bytes out;
    out.reserve(input.size() + input.size() / 64 + 16);
    // `head` holds the newest position for each hash and `prev` links each position to the older
    // one with the same hash; -1 ends a chain.
    std::vector<std::int64_t> head(std::size_t{1} << kHashBits, -1);
    std::vector<std::int64_t> prev(input.size(), -1);
    auto insert = [&](std::size_t at) {
        if (at + 3 > input.size()) return;
        const std::uint32_t h = hash3(&input[at]);
        prev[at] = head[h];
        head[h] = static_cast<std::int64_t>(at);
    };

    std::size_t pending = 0;  // first byte not yet written
    std::size_t pos = 0;
    while (pos < input.size()) {
        std::size_t bestLength = 0;
        std::size_t bestDistance = 0;
        if (pos + 3 <= input.size()) {
            std::int64_t candidate = head[hash3(&input[pos])];
            const std::size_t limit = std::min(kMaxLength, input.size() - pos);
            for (int depth = 0; candidate >= 0 && depth < kChainDepth; ++depth) {
                const std::size_t distance = pos - static_cast<std::size_t>(candidate);
                // Chains run from newest to oldest, so every further candidate would be farther
                // away still.
                if (distance > kMaxDistance) break;
                std::size_t length = 0;
                // The match may run past `pos` into bytes it is itself producing, so a decoder has
                // to copy one byte at a time.
                while (length < limit && input[static_cast<std::size_t>(candidate) + length] == input[pos + length]) {
                    ++length;
                }
                if (length > bestLength && encodable(length, distance)) {
                    bestLength = length;
                    bestDistance = distance;
                }
                candidate = prev[static_cast<std::size_t>(candidate)];
            }
        }
        if (bestLength == 0) {
            insert(pos);
            ++pos;
            continue;
        }
        // Must run before the reference is written: it leaves at most 3 literals, all that the
        // two-bit literal field can hold.
        flushLiterals(out, input, pending, pos);
        const std::size_t used = emitReference(out, input, pending, pos - pending, bestLength, bestDistance);
        // Positions inside the match are entered too, so later data can refer to them.
        for (std::size_t i = 0; i < used; ++i) insert(pos + i);
        pos += used;
        pending = pos;
    }
    flushLiterals(out, input, pending, input.size());
    out.push_back(static_cast<std::uint8_t>(0xFC | (input.size() - pending)));
    out.insert(out.end(), input.begin() + static_cast<std::ptrdiff_t>(pending), input.end());
    return out;
}

Bytes chunkedEntry(const Bytes& data, Storage storage, unsigned exponent) {
    if (storage == Storage::Stored) return data;
    const std::size_t chunkSize = std::size_t{32768} << exponent;
    Bytes out;
    // Each chunk is encoded on its own, so no reference reaches into an earlier chunk. With
    // exponent 0, 40000 bytes make chunks of 32768 and 7232; empty data makes none.
    for (std::size_t at = 0; at < data.size(); at += chunkSize) {
        const Bytes piece(data.begin() + static_cast<std::ptrdiff_t>(at),
                          data.begin() + static_cast<std::ptrdiff_t>(std::min(data.size(), at + chunkSize)));
        const Bytes stored = storage == Storage::RefPackChunks ? encodeRefPack(piece) : piece;
        putU32(out, static_cast<std::uint32_t>(stored.size()));
        putBytes(out, stored);
    }
    return out;
}

ArchiveWriter& ArchiveWriter::add(const std::string& name, const Bytes& data, Storage storage, unsigned exponent) {
    return add(ArchiveItem{name, assets::nameHash(name), data, storage, exponent});
}

ArchiveWriter& ArchiveWriter::add(const ArchiveItem& item) {
    items_.push_back(item);
    return *this;
}

Bytes ArchiveWriter::archive() const {
    Bytes out{'V', 'A', 'S', 'K'};
    putU32(out, 0);
    putU32(out, static_cast<std::uint32_t>(items_.size()));
    putU32(out, 0);
    putU32(out, 20);
    const std::size_t tableAt = out.size();
    // The table is reserved up front so that data can be appended behind it while its entries are
    // filled in.
    out.resize(out.size() + 12 * items_.size());
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const ArchiveItem& item = items_[i];
        const std::uint32_t codec = item.storage == Storage::Stored ? 0 : item.storage == Storage::RefPackChunks ? 1 : 2;
        const std::size_t at = tableAt + 12 * i;
        setU32(out, at, item.key);
        // Read before this item's data is appended, so the current size is the offset where that
        // data begins.
        setU32(out, at + 4, static_cast<std::uint32_t>(out.size()));
        // The size is that of the unchunked, uncompressed data. It sits above 3 exponent bits and
        // 2 codec bits, so the exponent must be at most 7 and the size below 2^27. For 1000 bytes,
        // exponent 1 and codec 1 the word is 32005.
        setU32(out, at + 8, static_cast<std::uint32_t>(item.data.size() << 5 | item.exponent << 2 | codec));
        putBytes(out, chunkedEntry(item.data, item.storage, item.exponent));
    }
    return out;
}

std::string ArchiveWriter::index() const {
    std::string text = "crc,name\n";
    char key[16];
    for (const ArchiveItem& item : items_) {
        if (item.name.empty()) continue;
        std::snprintf(key, sizeof key, "%08X", item.key);
        text += std::string(key) + "," + item.name + "\n";
    }
    return text;
}

std::pair<std::string, std::string> ArchiveWriter::writeTo(const std::string& folder) const {
    std::filesystem::create_directories(folder);
    const std::string qar = (std::filesystem::path(folder) / "kolv_vale3ds.qar").string();
    const std::string csv = (std::filesystem::path(folder) / "kolv_vale3ds.csv").string();
    const Bytes bytes = archive();
    const std::string text = index();
    std::ofstream a(qar, std::ios::binary);
    a.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    std::ofstream c(csv, std::ios::binary);
    c << text;
    // A stream that failed to open stays in a failed state through the writes, so this one test
    // covers opening as well.
    if (!a || !c) throw std::runtime_error("cannot write archive into " + folder);
    return {qar, csv};
}

ArchiveFolder::ArchiveFolder(const std::vector<std::pair<std::string, Bytes>>& entries) {
    ArchiveWriter writer;
    for (const auto& [name, bytes] : entries) writer.add(name, bytes);
    std::tie(qar, names) = writer.writeTo(dir.path().string());
}

}  // namespace vorel::testsupport
