#include "assets/printable_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vorel::assets {
namespace {

TEST(PrintableText, EscapesEveryByteOutsidePrintableAscii) {
    struct Case {
        std::string text;
        std::string shown;
    } cases[] = {
        {"", ""},
        {" ~Az09#\\", " ~Az09#\\"},  // printable ASCII stays as it is, the backslash too
        {std::string("\0\t\n\r\x1f", 5), "\\x00\\x09\\x0a\\x0d\\x1f"},
        {"\x7f\x80\xc3\xa9\xff", "\\x7f\\x80\\xc3\\xa9\\xff"},  // UTF-8 and Latin-1 bytes alike
    };
    for (const Case& c : cases) EXPECT_EQ(printableText(c.text), c.shown) << c.shown;
}

TEST(PrintableText, ACutKeepsTheFirstBytesAndSaysSo) {
    EXPECT_EQ(printableText("abcdef", 6), "abcdef");
    EXPECT_EQ(printableText("abcdefg", 6), "abcdef...");
    // The limit counts the bytes of the text, not the escaped characters.
    EXPECT_EQ(printableText("\x01\x02\x03", 2), "\\x01\\x02...");
    EXPECT_EQ(printableText("", 0), "");
}

}  // namespace
}  // namespace vorel::assets
