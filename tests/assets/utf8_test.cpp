#include "assets/utf8.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace vorel::assets {
namespace {

std::string bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s.push_back(static_cast<char>(v));
    return s;
}

// None of the texts holds U+FFFD itself, so a text is valid exactly when decoding replaced
// nothing.
TEST(Utf8, DecodesAndReplacesEveryBadByte) {
    struct Case {
        std::string text;
        std::vector<std::uint32_t> expected;
    };
    const std::uint32_t r = 0xFFFD;
    const Case cases[] = {
        {"", {}},
        {"Az~", {'A', 'z', '~'}},
        {bytes({0xC3, 0xA9}), {0xE9}},
        {bytes({0xE2, 0x82, 0xAC}), {0x20AC}},
        {bytes({0xF0, 0x9F, 0x98, 0x80}), {0x1F600}},
        {bytes({0xF4, 0x8F, 0xBF, 0xBF}), {0x10FFFF}},
        {bytes({0xC0, 0xAF}), {r, r}},                      // overlong
        {bytes({0xC1, 0xDF}), {r, r}},                      // overlong "_"
        {bytes({0xE0, 0x80, 0xAF}), {r, r, r}},             // overlong, 3 bytes
        {bytes({0xED, 0xA0, 0x80}), {r, r, r}},             // surrogate
        {bytes({0xE2, 0x82}), {r, r}},                      // cut short
        {bytes({0xF4, 0x90, 0x80, 0x80}), {r, r, r, r}},    // above U+10FFFF
        {bytes({0x80, 'a'}), {r, 'a'}},                     // lone continuation
        {bytes({0xFF, 0xF8, 'b'}), {r, r, 'b'}},
        {bytes({0xC3, 'x', 0xA9}), {r, 'x', r}},            // broken by a plain byte
        {bytes({'a', 0xE2, 0x82, 0xAC, 'b'}), {'a', 0x20AC, 'b'}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decodeUtf8(c.text), c.expected) << c.text;
        const bool clean = std::find(c.expected.begin(), c.expected.end(), r) == c.expected.end();
        EXPECT_EQ(isUtf8(c.text), clean) << c.text;
    }
}

}  // namespace
}  // namespace vorel::assets
