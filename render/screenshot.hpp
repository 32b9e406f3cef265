#pragma once

#include <string>

namespace vorel::render {

// Writes the lower-left width x height pixels of the current read buffer as an uncompressed
// BMP, top row first. Throws std::runtime_error with SDL's error text when the image cannot be
// made or written, and std::length_error for a negative size before anything is read.
void saveScreenshot(const std::string& path, int width, int height);

}  // namespace vorel::render
