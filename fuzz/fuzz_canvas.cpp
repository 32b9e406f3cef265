// Arbitrary bytes as a short run of canvas and bitmap-text calls with arbitrary numbers:
// NaN, infinite and huge positions and sizes, empty and inconsistent images, empty canvases.
// Nothing may crash or reach an undefined conversion.
#include "frontend/bitmap_text.hpp"
#include "frontend/canvas.hpp"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Reads values from the input; past its end every value is 0.
struct Input {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;

    // Copies with memcpy because the offset may be unaligned for T. A value that does not fit
    // whole comes back as 0, yet the offset still moves past it: with size 10 and offset 8, a
    // float gives 0 and leaves the offset at 12, so more() is false from then on.
    template <typename T>
    T next() {
        T value{};
        if (at + sizeof(T) <= size) std::memcpy(&value, data + at, sizeof(T));
        at += sizeof(T);
        return value;
    }
    bool more() const { return at < size; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorel;
    Input in{data, size};
    assets::Image image;
    // Sides run from 0 to 8, so an image without pixels is among the cases.
    image.width = in.next<std::uint8_t>() % 9;
    image.height = in.next<std::uint8_t>() % 9;
    // The cast widens the product before it is multiplied; the largest image takes 8 * 8 * 4 = 256
    // bytes.
    image.rgba.resize(static_cast<std::size_t>(image.width) * image.height * 4);
    for (std::uint8_t& b : image.rgba) b = in.next<std::uint8_t>();
    if (in.next<std::uint8_t>() & 1) image.rgba.resize(image.rgba.size() / 2);  // fewer pixels than it claims
    frontend::Canvas canvas(in.next<std::uint8_t>() % 40, in.next<std::uint8_t>() % 40);
    frontend::BitmapFont font;
    // Taken after the possible halving above, so the font page can be short of pixels too.
    font.page = image;
    font.font.firstCode = 32;
    font.font.lineHeight = in.next<std::uint8_t>();
    // Counted from firstCode, four glyphs span codes 32 to 35. The '$' in the texts below is code
    // 36, one past them.
    for (int i = 0; i < 4; ++i) {
        font.font.glyphs.push_back(
            {in.next<std::uint16_t>(), in.next<std::uint16_t>(), in.next<std::uint16_t>(), in.next<std::uint16_t>()});
    }
    // A step reads 49 bytes before its switch, and one that starts near the end still runs, with
    // zeros for what is lacking. The cap of 64 bounds the work on long inputs.
    for (int step = 0; in.more() && step < 64; ++step) {
        const int op = in.next<std::uint8_t>() % 12;
        // Braced initialisers are read left to right, so the same bytes always fill the same
        // fields. The remainder keeps its sign, giving sizes from -63 to 63: -70 becomes -6.
        // Positions are left unbounded.
        const frontend::IntRect src{in.next<int>(), in.next<int>(), in.next<int>() % 64, in.next<int>() % 64};
        const frontend::Colour colour{in.next<float>(), in.next<float>(), in.next<float>(), in.next<float>()};
        const float a = in.next<float>(), b = in.next<float>(), w = in.next<float>(), h = in.next<float>();
        switch (op) {
        case 0: canvas.blend(in.next<int>(), in.next<int>(), a, b, w, h); break;
        case 1: canvas.draw(image, src, in.next<int>(), in.next<int>(), colour); break;
        case 2: canvas.drawScaled(image, src, a, b, w, h, colour); break;
        case 3: canvas.drawScaledFlipped(image, src, a, b, w, h, colour, src.x & 1, src.y & 1); break;
        case 4:
            canvas.drawNineSlice(image, in.next<int>(), in.next<int>() % 100, in.next<int>() % 100, in.next<int>() % 100,
                                 in.next<int>() % 100, colour);
            break;
        case 5: canvas.drawRotated(image, src, a, b, w, h, in.next<float>(), colour); break;
        case 6: canvas.drawLine(a, b, w, h, in.next<float>(), colour); break;
        case 7: canvas.dim(a); break;
        case 8: {
            // Masking, unlike the remainder, cannot give a negative size: -6 & 15 is 10, so both
            // sides lie between 0 and 15.
            const frontend::Canvas other(src.width & 15, src.height & 15);
            canvas.blit(other, in.next<int>(), in.next<int>());
            break;
        }
        // The alignment is cast from an arbitrary int, so it may match no enumerator.
        case 9:
            frontend::drawText(canvas, font, {}, "!\"#$ !", a, b, static_cast<frontend::Align>(src.x), colour,
                               in.next<int>(), src.y & 1);
            break;
        case 10:
            frontend::drawTextScaled(canvas, font, {}, "!\"#$ !", a, b, static_cast<frontend::Align>(src.x), colour,
                                     in.next<int>(), w, h);
            break;
        default:
            (void)frontend::wrapText(font, {}, "! \" # $ !!", in.next<int>(), in.next<int>());
            (void)frontend::textWidth(font, {}, "!!!", in.next<int>());
            break;
        }
    }
    return 0;
}
