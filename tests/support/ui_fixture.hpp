#pragma once

#include "assets/archive.hpp"
#include "assets/text.hpp"
#include "tests/support/archive_writer.hpp"
#include "tests/support/bytes.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/texture_writer.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vorel::testsupport {

// Fixtures for the 2D interface: pictures as the test states them, a bitmap font made of
// solid glyph blocks, and an archive of UI data opened from a temporary folder.

// Pixels with the top row first, as the interface sees them once decoded.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<Rgba> pixels;  // width * height, rows from the top

    Rgba at(int x, int y) const { return pixels.at(static_cast<std::size_t>(y) * width + x); }
};

Picture solidPicture(int width, int height, Rgba colour);
// Every pixel different: r = 16 x + 1, g = 16 y + 2, b = x ^ y, a = 255 - 4 (x + y), so a
// misplaced, mirrored or filtered pixel shows.
Picture patternPicture(int width, int height);
// An opaque ramp: r = x, g = y (both wrapping at 256), b = 90, as benchmark artwork.
Picture gradientPicture(int width, int height);

// An RGBA8 texture file of the picture (width and height multiples of 8).
Bytes pictureFile(const Picture& picture);
// The texture file of a picture of one colour.
Bytes solidPictureFile(int width, int height, Rgba colour);

// A font whose glyph i (code firstCode + i) is a solid block of widths[i] x glyphHeight
// pixels at (x of the blocks before it, 0) on its page. The page is white where a glyph lies
// and transparent elsewhere, padded to multiples of 8.
struct BlockFont {
    Bytes tnf;
    Picture page;
    std::vector<assets::FontGlyph> glyphs;
};
BlockFont blockFont(std::uint8_t firstCode, std::uint8_t lineHeight, int glyphHeight, const std::vector<int>& widths);

// An archive written into its own temporary folder and opened with its name index.
class UiArchive {
public:
    UiArchive& add(const std::string& name, const Bytes& bytes);
    // The font "fonts/<name>.tnf" and its page "fonts/<name>.btga".
    UiArchive& addFont(const std::string& name, const BlockFont& font);
    // Writes the files on the first call.
    assets::VaskArchive& open();
    // The archive file's path, once open has written it.
    const std::string& path() const { return qar_; }
    // Overwrites an entry's stored bytes in the archive file, so a test can see whether a
    // reader goes back to the file. The entry must be stored whole and keep its size.
    void overwrite(const std::string& name, const Bytes& bytes);

private:
    TempDir dir_;
    ArchiveWriter writer_;
    std::string qar_;
    std::unique_ptr<assets::VaskArchive> archive_;
};

}  // namespace vorel::testsupport
