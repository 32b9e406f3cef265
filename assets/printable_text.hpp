#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vorel::assets {

// A piece of a file as it may stand in a message: every byte outside printable ASCII (0x20 to
// 0x7E) is written as "\xNN" with two lower-case hex digits, so binary junk can neither garble
// the terminal nor split the message over lines. The second form keeps only the first `limit`
// bytes and marks a cut with "...".
std::string printableText(std::string_view text);
std::string printableText(std::string_view text, std::size_t limit);

}  // namespace vorel::assets
