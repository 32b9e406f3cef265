/*
 * Checks the two decisions taken around opening a window: whether an environment variable asks for
 * a hidden one, and whether the OpenGL version string the driver reports is good enough. Both are
 * tested first as plain functions on strings and then through the variants that read the real
 * environment or the current context. The environment is process-wide state, so it is changed
 * through a scope object that restores it.
 */
#include "render/window_creation.hpp"

#include "tests/support/error_text.hpp"
#include "tests/support/gl_context.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace vorel::render {
namespace {

using testsupport::errorText;

// Sets VOREL_HIDDEN_WINDOW for one scope and puts the old value back.
class HiddenWindowVariable {
public:
    explicit HiddenWindowVariable(const char* value) {
        // The old value is copied into a string at once, because the pointer from getenv may no
        // longer be valid after setenv or unsetenv changes the variable.
        if (const char* old = std::getenv("VOREL_HIDDEN_WINDOW")) old_ = old;
        if (value) {
            setenv("VOREL_HIDDEN_WINDOW", value, 1);
        } else {
            unsetenv("VOREL_HIDDEN_WINDOW");
        }
    }
    ~HiddenWindowVariable() {
        if (old_) {
            setenv("VOREL_HIDDEN_WINDOW", old_->c_str(), 1);
        } else {
            unsetenv("VOREL_HIDDEN_WINDOW");
        }
    }

private:
    // Empty when the variable was not set, which is different from being set to an empty string;
    // the destructor needs the difference to choose between setenv and unsetenv.
    std::optional<std::string> old_;
};

TEST(HiddenWindow, OnlyZeroAndOneAreAccepted) {
    // Pins the SDL constant, so the table below can write the expected flag as a plain 8.
    EXPECT_EQ(SDL_WINDOW_HIDDEN, 8u);
    struct Case {
        const char* value;
        std::uint32_t flags;
    };
    const Case accepted[] = {{nullptr, 0}, {"0", 0}, {"1", 8}};
    // A null value means the variable is unset, and gives the same flags as "0".
    for (const Case& c : accepted) {
        EXPECT_EQ(hiddenWindowFlags(c.value), c.flags);
        HiddenWindowVariable variable(c.value);
        EXPECT_EQ(hiddenWindowFlagsFromEnvironment(), c.flags);
    }
    // An empty string is an error, unlike an unset variable. Surrounding spaces and a leading zero
    // are refused too, so the match is on the exact text.
    for (const char* value : {"", "2", "01", "true", " 1", "1 ", "yes"}) {
        const std::string expected = std::string("VOREL_HIDDEN_WINDOW: expected 0 or 1, got '") + value + "'";
        EXPECT_EQ(errorText([&] { hiddenWindowFlags(value); }), expected);
        HiddenWindowVariable variable(value);
        EXPECT_EQ(errorText([&] { hiddenWindowFlagsFromEnvironment(); }), expected);
    }
    HiddenWindowVariable variable("true");
    EXPECT_EQ(errorText([&] { hiddenWindowFlagsFromEnvironment(); }),
              "VOREL_HIDDEN_WINDOW: expected 0 or 1, got 'true'");
}

TEST(GlVersion, ProblemsNameTheVersionFound) {
    struct Case {
        const char* version;
        std::string problem;
    };
    // Major and minor are read as whole numbers and what follows them is ignored. That is why
    // "4.05" is reported as 4.5, "4.-1" keeps its sign and fails as below 6, and "10.0" passes
    // although its text sorts before "4.6". An empty problem means the version is accepted.
    const Case cases[] = {
        {nullptr, "the driver reports no OpenGL version"},
        {"", "the OpenGL version '' is not major.minor"},
        {"OpenGL ES 3.2 Mesa 23.2.1", "the OpenGL version 'OpenGL ES 3.2 Mesa 23.2.1' is not major.minor"},
        {"4", "the OpenGL version '4' is not major.minor"},
        {"4.", "the OpenGL version '4.' is not major.minor"},
        {"4,6", "the OpenGL version '4,6' is not major.minor"},
        {" 4.6", "the OpenGL version ' 4.6' is not major.minor"},
        // A number too large for an int is refused rather than read with undefined results.
        {"99999999999.0", "the OpenGL version '99999999999.0' is not major.minor"},
        {"4.99999999999", "the OpenGL version '4.99999999999' is not major.minor"},
        {"4.5.0 Mesa 23.2.1", "the context is OpenGL 4.5, 4.6 is needed"},
        {"3.3.0 NVIDIA 535.54", "the context is OpenGL 3.3, 4.6 is needed"},
        {"4.05", "the context is OpenGL 4.5, 4.6 is needed"},
        {"2.1", "the context is OpenGL 2.1, 4.6 is needed"},
        {"4.-1", "the context is OpenGL 4.-1, 4.6 is needed"},
        {"4.6.0 NVIDIA 535.54.03", ""},
        {"4.6 (Core Profile) Mesa 23.2.1", ""},
        {"4.7", ""},
        {"5.0", ""},
        {"10.0", ""},
    };
    for (const Case& c : cases) {
        // A null pointer must not be streamed as a string, so the failure message substitutes a
        // word for it.
        EXPECT_EQ(glVersionProblem(c.version), c.problem) << (c.version ? c.version : "(null)");
    }
    EXPECT_EQ(noGlContextMessage("the context is OpenGL 4.5, 4.6 is needed"),
              "no OpenGL 4.6 context: the context is OpenGL 4.5, 4.6 is needed");
    EXPECT_EQ(noGlContextMessage(""), "no OpenGL 4.6 context: ");
}

TEST(GlVersion, TheTestContextIsNew) {
    std::string why;
    // The check below takes no argument and asks whichever context is current, so this object has
    // to stay alive until the end of the test. Machines that cannot create a context skip.
    auto gl = testsupport::GlContext::create(16, 16, why);
    if (!gl) GTEST_SKIP() << why;
    EXPECT_EQ(currentGlContextProblem(), "");
}

}  // namespace
}  // namespace vorel::render
