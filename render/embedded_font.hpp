#pragma once

#include <cstddef>
#include <cstdint>

namespace vorel::render {

// The Noto Sans Regular TrueType font (SIL Open Font License 1.1), compiled into the program
// at build time from the system's font package.
extern const std::uint8_t kUiFontData[];
extern const std::size_t kUiFontSize;

}  // namespace vorel::render
