#pragma once

#include <SDL.h>

#include <string>

namespace vorel::render {

// Writes the surface as SDL's BMP to the path: the whole image is made first and replaces an
// older file only once it is on the disk. Throws std::runtime_error: SDL's error text when the
// image cannot be made, "cannot write PATH: CAUSE" when the file cannot be written.
void saveSurfaceBmp(SDL_Surface* surface, const std::string& path);

// Writes the lower-left width x height pixels of the current read buffer as an uncompressed
// BMP, top row first, as saveSurfaceBmp does. Throws std::length_error for a negative size
// before anything is read.
void saveScreenshot(const std::string& path, int width, int height);

}  // namespace vorel::render
