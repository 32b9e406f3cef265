/*
 * Hashes names without regard to ASCII letter case. A table built at compile time drives the
 * checksum one byte at a time, and a qualified reference is first cut down to its last part, so
 * pathNameHash gives "a.b.Road" and "road" the same value.
 */
#include "assets/path_name_hash.hpp"

#include <array>

namespace vorel::assets {

namespace {

constexpr std::array<std::uint32_t, 256> makeCrcTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> kCrcTable = makeCrcTable();

}  // namespace

std::string lowerAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 0x20);
    }
    return text;
}

std::uint32_t nameHash(const std::string& name) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char ch : name) {
        std::uint8_t byte = static_cast<std::uint8_t>(ch);
        if (byte >= 'A' && byte <= 'Z') byte = static_cast<std::uint8_t>(byte + 0x20);
        crc = kCrcTable[(crc ^ byte) & 0xFF] ^ (crc >> 8);
    }
    return crc ^ 0xFFFFFFFFu;
}

std::string pathLookupName(const std::string& reference) {
    const std::size_t dot = reference.rfind('.');
    // A leading dot does not separate anything, so ".road" stays whole, while "a." yields the
    // empty name, whose hash is 0.
    if (dot == std::string::npos || dot == 0) return reference;
    return reference.substr(dot + 1);
}

std::uint32_t pathNameHash(const std::string& reference) { return nameHash(pathLookupName(reference)); }

}  // namespace vorel::assets
