/*
 * Builds pictures as pixel vectors, encodes them as RGBA8 texture files, lays out block fonts on
 * such pictures and packs the results into an archive on disk. A generator fills a Picture,
 * pictureFile flips and tiles it behind a header, and UiArchive::addFont stores a font's page that
 * way beside its metrics. UiArchive has two phases: entries are added first, then the first open
 * writes them, and from then on add throws.
 */
#include "tests/support/ui_fixture.hpp"

#include "tests/support/text_writer.hpp"

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace vorel::testsupport {

Picture solidPicture(int width, int height, Rgba colour) {
    return {width, height, std::vector<Rgba>(static_cast<std::size_t>(width) * height, colour)};
}

Picture patternPicture(int width, int height) {
    Picture picture{width, height, {}};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The casts wrap at 256: x = 16 gives red 257, stored as 1 just like column 0, and
            // within a row it is then blue, 16 ^ y against 0 ^ y, that tells the two apart.
            picture.pixels.push_back({static_cast<std::uint8_t>(16 * x + 1), static_cast<std::uint8_t>(16 * y + 2),
                                      static_cast<std::uint8_t>(x ^ y), static_cast<std::uint8_t>(255 - 4 * (x + y))});
        }
    }
    return picture;
}

Picture gradientPicture(int width, int height) {
    Picture picture{width, height, {}};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            picture.pixels.push_back({static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 90, 255});
        }
    }
    return picture;
}

Bytes pictureFile(const Picture& picture) {
    // The sign tests are needed besides the remainders: 0 % 8 and -8 % 8 are both 0, so an empty
    // or negative side would pass the first two.
    if (picture.width % 8 != 0 || picture.height % 8 != 0 || picture.width <= 0 || picture.height <= 0) {
        throw std::invalid_argument("picture sides must be positive multiples of 8");
    }
    // The file counts rows from the bottom.
    std::vector<std::uint32_t> texels;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            texels.push_back(encodeTexel(assets::PicaFormat::Rgba8, picture.at(x, picture.height - 1 - y)));
        }
    }
    TextureHeader header;
    header.width = static_cast<std::uint16_t>(picture.width);
    header.height = static_cast<std::uint16_t>(picture.height);
    header.format = assets::PicaFormat::Rgba8;
    return textureFile(header, textureData(header, {tileTexels(header.format, header.width, header.height, texels)}));
}

BlockFont blockFont(std::uint8_t firstCode, std::uint8_t lineHeight, int glyphHeight, const std::vector<int>& widths) {
    BlockFont font;
    int x = 0;
    for (int w : widths) {
        // A glyph's x is the sum of the widths before it: widths {3, 5} give x 0 and 3 and leave x
        // at 8, the total the page is sized from.
        font.glyphs.push_back(
            {static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(glyphHeight), static_cast<std::uint16_t>(x), 0});
        x += w;
    }
    // Rounds up to a multiple of 8, so 13 becomes 20 / 8 * 8 = 16. The floor of 8 covers an empty
    // width list, whose side of 0 pictureFile would reject.
    const int pageWidth = std::max(8, (x + 7) / 8 * 8);
    const int pageHeight = std::max(8, (glyphHeight + 7) / 8 * 8);
    font.page = solidPicture(pageWidth, pageHeight, {0, 0, 0, 0});
    for (int y = 0; y < glyphHeight; ++y) {
        for (int column = 0; column < x; ++column) {
            font.page.pixels[static_cast<std::size_t>(y) * pageWidth + column] = {255, 255, 255, 255};
        }
    }
    font.tnf = fontFile(firstCode, lineHeight, font.glyphs);
    return font;
}

UiArchive& UiArchive::add(const std::string& name, const Bytes& bytes) {
    if (archive_) throw std::logic_error("archive already opened");
    writer_.add(name, bytes);
    return *this;
}

UiArchive& UiArchive::addFont(const std::string& name, const BlockFont& font) {
    add("fonts/" + name + ".tnf", font.tnf);
    return add("fonts/" + name + ".btga", pictureFile(font.page));
}

assets::VaskArchive& UiArchive::open() {
    if (!archive_) {
        const auto [qar, csv] = writer_.writeTo(dir_.path().string());
        qar_ = qar;
        archive_ = std::make_unique<assets::VaskArchive>(qar);
        archive_->loadNames(csv);
    }
    return *archive_;
}

void UiArchive::overwrite(const std::string& name, const Bytes& bytes) {
    // Going through open writes the archive if that has not happened yet, so qar_ names a real
    // file below.
    const assets::VaskEntry* entry = open().find(name);
    // The bytes are written in place, so another length would run into what follows or leave a
    // stale tail.
    if (entry == nullptr || entry->size != bytes.size()) throw std::invalid_argument("cannot overwrite " + name);
    // Opening for input as well keeps the existing contents; binary output alone would truncate
    // the archive.
    std::fstream file(qar_, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(entry->offset);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    file.close();
    // Tested after close so that a failed final flush counts too; a failed open or seek also ends
    // here.
    if (!file) throw std::runtime_error("cannot overwrite " + name);
}

Bytes solidPictureFile(int width, int height, Rgba colour) { return pictureFile(solidPicture(width, height, colour)); }

}  // namespace vorel::testsupport
