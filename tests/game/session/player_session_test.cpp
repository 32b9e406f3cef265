// The hand-made player session the session tests build on: an update that throws hands its
// exception on and leaves standard output uncaptured, so the next capture works.
#include "tests/support/gl_context.hpp"
#include "tests/support/player_session.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <iostream>
#include <stdexcept>
#include <string>

namespace {

using namespace vorel::testsupport;

// The file standard output writes to.
struct stat standardOutput() {
    std::cout.flush();
    struct stat out {};
    EXPECT_EQ(fstat(STDOUT_FILENO, &out), 0);
    return out;
}

TEST(PlayerSessionStep, AnUpdateThatThrowsLeavesStandardOutputUncaptured) {
    std::string why;
    if (sharedGlContext(why) == nullptr) GTEST_SKIP() << why;
    PlayerSession session;
    // A rig without its clips: the update asks for the idle clip and throws.
    session.addPlayer({0, 0, 0}).clips.clear();
    const struct stat before = standardOutput();
    EXPECT_THROW(session.step(), std::out_of_range);
    const struct stat after = standardOutput();
    const bool same = before.st_dev == after.st_dev && before.st_ino == after.st_ino;
    if (!same) testing::internal::GetCapturedStdout();  // so that the rest of the run is not swallowed
    ASSERT_TRUE(same) << "standard output is still captured";
    testing::internal::CaptureStdout();
    std::cout << "after";
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "after");
}

}  // namespace
