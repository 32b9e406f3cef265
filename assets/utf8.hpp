#pragma once

// Strict UTF-8: shortest-form sequences of Unicode scalar values only (no overlong forms, no
// surrogates, nothing above U+10FFFF).

#include <cstdint>
#include <string_view>
#include <vector>

namespace vorel::assets {

// Every character of the text; a byte that does not start a valid sequence gives U+FFFD and
// decoding goes on at the next byte.
std::vector<std::uint32_t> decodeUtf8(std::string_view text);

// Whether the whole text is valid UTF-8.
bool isUtf8(std::string_view text);

}  // namespace vorel::assets
