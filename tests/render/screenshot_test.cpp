#include "render/screenshot.hpp"
#include "render/window.hpp"

#include "tests/support/error_text.hpp"
#include "tests/support/gl_context.hpp"
#include "tests/support/process.hpp"
#include "tests/support/temp_dir.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <stdexcept>

namespace vorel::render {
namespace {

using testsupport::GlContext;

// Pillow's reading of the file: format, size, then the RGB of each listed pixel (x, y from the
// image's top-left).
const char* const kPillowScript = R"(
import sys
from PIL import Image
image = Image.open(sys.argv[1])
print(image.format, image.size[0], image.size[1])
rgb = image.convert('RGB')
for x, y in [(0, 47), (7, 40), (8, 47), (0, 39), (63, 0), (0, 0), (63, 47)]:
    print(x, y, *rgb.getpixel((x, y)))
)";

TEST(Screenshot, WritesTheWindowTheRightWayUp) {
    std::string why;
    auto gl = GlContext::create(64, 48, why);
    if (!gl) GTEST_SKIP() << why;
    ASSERT_EQ(gl->width(), 64);
    ASSERT_EQ(gl->height(), 48);
    setScissorTest(false);
    clearWindow(ClearColour{0, 0, 1, 1}, true);
    setScissorTest(true);
    setScissorBox(PixelRect{0, 0, 8, 8});
    clearWindow(ClearColour{1, 0, 0, 1}, false);
    setScissorTest(false);
    waitForGpu();

    testsupport::TempDir dir;
    const std::string path = (dir.path() / "shot.bmp").string();
    saveScreenshot(path, 64, 48);
    const testsupport::ProgramResult pillow =
        testsupport::runProgram("/usr/bin/python3", {"-c", kPillowScript, path});
    ASSERT_EQ(pillow.exitCode, 0) << pillow.err;
    EXPECT_EQ(pillow.out,
              "BMP 64 48\n"
              "0 47 255 0 0\n"   // the window's bottom-left pixel is the image's bottom-left
              "7 40 255 0 0\n"
              "8 47 0 0 255\n"
              "0 39 0 0 255\n"
              "63 0 0 0 255\n"   // top-right
              "0 0 0 0 255\n"
              "63 47 0 0 255\n");
}

TEST(Screenshot, FailuresCarrySdlsText) {
    std::string why;
    auto gl = GlContext::create(16, 16, why);
    if (!gl) GTEST_SKIP() << why;
    testsupport::TempDir dir;
    const std::string path = (dir.path() / "missing" / "shot.bmp").string();
    const std::string error = testsupport::errorText([&] { saveScreenshot(path, 16, 16); });
    // SDL's own text for the same open, asked for independently.
    SDL_ClearError();
    ASSERT_EQ(SDL_RWFromFile(path.c_str(), "wb"), nullptr);
    EXPECT_EQ(error, SDL_GetError());
    EXPECT_FALSE(error.empty());

    // A size without a byte count fails before anything is read or written.
    const std::string unwritten = (dir.path() / "negative.bmp").string();
    EXPECT_THROW(saveScreenshot(unwritten, -4, 4), std::length_error);
    EXPECT_FALSE(std::filesystem::exists(unwritten));
}

}  // namespace
}  // namespace vorel::render
