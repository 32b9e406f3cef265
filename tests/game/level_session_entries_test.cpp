// The entries the level session's fuzz target replaces: it builds one archive per entry from
// the demo data with that entry moved to the end, and stops before fuzzing anything when the
// demo data holds an entry of the list not exactly once. The demo data changes with the demo,
// so the list is checked against it here, where a rename shows as a failed test.
#include "tests/support/demo_kit.hpp"
#include "tests/support/level_session_entries.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vorel::testsupport {
namespace {

TEST(LevelSessionEntries, EachIsInTheDemoDataExactlyOnce) {
    const GameRunFixture demo = demoFixture();
    for (const char* name : kLevelSessionEntries) {
        int found = 0;
        for (const auto& part : demo.parts) {
            for (const auto& entry : part.second) found += entry.first == name ? 1 : 0;
        }
        EXPECT_EQ(found, 1) << name;
    }
}

}  // namespace
}  // namespace vorel::testsupport
