/*
 * Checks that a name hashes to zlib's CRC-32 of its bytes after ASCII lower-casing, and that a
 * dotted reference hashes by the name behind its last dot. zlib supplies the expected values for a
 * list of names, while fixed constants pin the result without calling it.
 */
#include "assets/path_name_hash.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

namespace {

using vorel::assets::nameHash;
using vorel::assets::pathLookupName;
using vorel::assets::pathNameHash;

std::uint32_t zlibCrcOfAsciiLower(std::string name) {
    for (char& c : name) {
        // Adding 32 turns 'A' (65) into 'a' (97); the explicit range leaves a byte such as 0xC4 as
        // it is.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    return static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(name.data()), static_cast<uInt>(name.size())));
}

TEST(NameHash, AgreesWithZlibCrcOfTheAsciiLowerCasedName) {
    // The length matters for "a\0b": without the 3 the string would end at its 0 byte and hash
    // like plain "a".
    const std::string names[] = {"",           "a",           "A",          "meshname",        "MeshName",
                                 "ObjectType", "Player1Start", "room200",    "Traffic_FadeBound07",
                                 std::string("\xC4\xE4\x80\xFF", 4), std::string("a\0b", 3)};
    for (const std::string& name : names) EXPECT_EQ(nameHash(name), zlibCrcOfAsciiLower(name)) << name;
}

TEST(NameHash, WorkedValues) {
    EXPECT_EQ(nameHash("meshname"), 0xACD1EBB8u);
    EXPECT_EQ(nameHash("MeshName"), 0xACD1EBB8u);
    EXPECT_EQ(nameHash("ObjectType"), 0x06FEF256u);
    EXPECT_EQ(nameHash(""), 0u);
    EXPECT_EQ(nameHash("A"), nameHash("a"));
    // Only ASCII letters fold: Latin-1 upper and lower case stay different.
    EXPECT_NE(nameHash("\xC4"), nameHash("\xE4"));
}

TEST(PathLookupName, TakesTheTextAfterTheLastDotUnlessItLeads) {
    struct Case {
        const char* reference;
        const char* name;
    } cases[] = {
        {"Level.Path01", "Path01"}, {"a.b.c", "c"}, {"Path01", "Path01"},
        {".hidden", ".hidden"},     {"Path.", ""},  {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pathLookupName(c.reference), c.name) << c.reference;
        EXPECT_EQ(pathNameHash(c.reference), nameHash(c.name)) << c.reference;
    }
    EXPECT_EQ(pathNameHash("Path."), 0u);
}

}  // namespace
