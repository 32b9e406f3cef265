#include "render/screenshot.hpp"
#include "render/window.hpp"

#include "tests/support/error_text.hpp"
#include "tests/support/gl_context.hpp"
#include "tests/support/process.hpp"
#include "tests/support/temp_dir.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <vector>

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

// A failed write names the screenshot and the cause, and an older screenshot at the path is
// left as it was (the image is written beside it and renamed only once whole).
TEST(Screenshot, FailuresNameTheFileAndTheCauseAndKeepTheOlderFile) {
    std::string why;
    auto gl = GlContext::create(16, 16, why);
    if (!gl) GTEST_SKIP() << why;
    testsupport::TempDir dir;
    const std::string missing = (dir.path() / "missing" / "shot.bmp").string();
    EXPECT_EQ(testsupport::errorText([&] { saveScreenshot(missing, 16, 16); }),
              "cannot write " + missing + ": No such file or directory");

    const std::string folder = (dir.path() / "taken").string();
    std::filesystem::create_directory(folder);
    EXPECT_EQ(testsupport::errorText([&] { saveScreenshot(folder, 16, 16); }),
              "cannot write " + folder + ": Is a directory");

    // The disk fills up half-way through the new screenshot; a child's file-size limit stands
    // in for it, which holds for root too. The error names the screenshot and the cause, the
    // older file stays whole and no temporary file is left beside it. The pixels are read from
    // the window here; the child only writes them.
    const testsupport::Bytes olderBytes(10, 0x42);
    const std::string full = dir.write("full/shot.bmp", olderBytes);
    std::vector<std::uint8_t> pixels = readWindowPixels(16, 16);
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), 16, 16, 32, 16 * 4, SDL_PIXELFORMAT_ABGR8888);
    ASSERT_NE(surface, nullptr) << SDL_GetError();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);  // the write then fails with EFBIG instead of ending the child
        const rlimit limit{500, 500};   // the image takes over 1000
        setrlimit(RLIMIT_FSIZE, &limit);
        const std::string error = testsupport::errorText([&] { saveSurfaceBmp(surface, full); });
        const std::string expected = "cannot write " + full + ": File too large";
        if (error != expected) std::fprintf(stderr, "the child's error: \"%s\"\n", error.c_str());
        _exit(error == expected ? 0 : 1);
    }
    SDL_FreeSurface(surface);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(testsupport::readFileBytes(full), olderBytes);
    EXPECT_EQ(testsupport::folderNames(dir.path() / "full"), std::vector<std::string>{"shot.bmp"});

    // A read-only folder refuses the new file where the tests do not run as root (root may
    // write there anyway); the error then gives that cause.
    const std::string locked = (dir.path() / "locked").string();
    std::filesystem::create_directory(locked);
    const std::string older = dir.write("locked/shot.bmp", testsupport::Bytes(10, 0x42));
    std::filesystem::permissions(locked, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    if (access(locked.c_str(), W_OK) != 0) {
        EXPECT_EQ(testsupport::errorText([&] { saveScreenshot(older, 16, 16); }),
                  "cannot write " + older + ": Permission denied");
        EXPECT_EQ(testsupport::readFileBytes(older), testsupport::Bytes(10, 0x42));
    }
    std::filesystem::permissions(locked, std::filesystem::perms::owner_all);

    // A size without a byte count fails before anything is read or written.
    const std::string unwritten = (dir.path() / "negative.bmp").string();
    EXPECT_THROW(saveScreenshot(unwritten, -4, 4), std::length_error);
    EXPECT_FALSE(std::filesystem::exists(unwritten));
}

}  // namespace
}  // namespace vorel::render
