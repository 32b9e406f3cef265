#pragma once

// A test fixture that draws straight into the window of the shared test context.

#include "render/window.hpp"
#include "tests/support/gl_context.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace vorel::testsupport {

// Skips the test without a context; otherwise makes the shared context current. `gl` stays
// null when SetUp skipped.
class SharedGlTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        gl = sharedGlContext(why);
        if (gl == nullptr) GTEST_SKIP() << why;
    }

    GlContext* gl = nullptr;
};

// Skips the test without a display or a context; otherwise makes the shared context current
// with the scissor test off and the viewport over the whole window, whatever an earlier test
// of the process left set. `gl_` stays null when SetUp skipped.
class WindowGlTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
        std::string why;
        gl_ = sharedGlContext(why);
        if (gl_ == nullptr) GTEST_SKIP() << why;
        render::setScissorTest(false);
        render::setViewport({0, 0, gl_->width(), gl_->height()});
    }

    GlContext* gl_ = nullptr;
};

}  // namespace vorel::testsupport
