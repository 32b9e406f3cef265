/*
 * Appends to and patches byte buffers in little-endian order, whatever the byte order of the host.
 * The put functions grow the buffer, while the set functions overwrite bytes that must already
 * exist and throw std::out_of_range past the end.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace vorel::testsupport {

using Bytes = std::vector<std::uint8_t>;

inline void putU8(Bytes& out, std::uint32_t v) { out.push_back(static_cast<std::uint8_t>(v)); }
// Bits above the low 16 are dropped without an error.
inline void putU16(Bytes& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void putU32(Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// The float's bit pattern is copied, not its value converted, so negative zero and NaN payloads
// can be kept.
inline void putF32(Bytes& out, float f) {
    std::uint32_t v;
    std::memcpy(&v, &f, 4);
    putU32(out, v);
}
inline void putBytes(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }
// The text's bytes, optionally followed by a 0 byte.
inline void putText(Bytes& out, const std::string& text, bool terminate = true) {
    out.insert(out.end(), text.begin(), text.end());
    if (terminate) out.push_back(0);
}
// Writing 0x01020304 stores 04 03 02 01 from `at` upward.
inline void setU32(Bytes& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.at(at + i) = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void setU16(Bytes& out, std::size_t at, std::uint32_t v) {
    out.at(at) = static_cast<std::uint8_t>(v);
    out.at(at + 1) = static_cast<std::uint8_t>(v >> 8);
}
inline void setF32(Bytes& out, std::size_t at, float f) {
    std::uint32_t v;
    std::memcpy(&v, &f, 4);
    setU32(out, at, v);
}
inline Bytes textBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

}  // namespace vorel::testsupport
