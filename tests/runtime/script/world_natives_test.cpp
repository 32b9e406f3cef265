// The world natives: streaming rooms in.
#include "runtime/script/script_runner.hpp"

#include "tests/runtime/script/script_fixture.hpp"

#include <gtest/gtest.h>

namespace {

using namespace vorel::assets;
using namespace vorel::runtime;
using namespace vorel::testsupport;

// The two assignments bracket the call: while "after" has no value, the thread is still waiting in
// StreamRoomIn.
Level streamingLevel(const std::string& room) {
    Level level;
    level.scripts.push_back(levelScript("s", {scriptCall("=", {"before", "1"}), scriptCall("StreamRoomIn", {room}),
                                              scriptCall("=", {"after", "1"})}));
    return level;
}

TEST(WorldNatives, StreamRoomInWaitsForAKnownRoomAndAsksOncePerUpdate) {
    // The argument keeps its quotes and capitals here, yet the request comes out as plain room3.
    ScriptWorld world(streamingLevel("\"Room3\""));
    // Even with false this makes the room known. An unknown room would not hold the script up.
    world.runner.setRoomLoaded("room3", false);
    world.runner.start("s");
    EXPECT_EQ(world.value("before"), 1.0f);
    EXPECT_FALSE(world.runner.variable("after").has_value());
    // Taking the requests also empties the list, so each check sees those of one update.
    EXPECT_EQ(world.runner.takeRoomRequests(), std::vector<std::string>{"room3"});
    for (int i = 0; i < 3; ++i) {
        world.runner.update(1.0f / 30);
        EXPECT_FALSE(world.runner.variable("after").has_value());
        EXPECT_EQ(world.runner.takeRoomRequests(), std::vector<std::string>{"room3"});
    }
    // The update that finds it loaded asks once more and goes on.
    world.runner.setRoomLoaded("ROOM3", true);
    world.runner.update(1.0f / 30);
    EXPECT_EQ(world.value("after"), 1.0f);
    EXPECT_EQ(world.runner.takeRoomRequests(), std::vector<std::string>{"room3"});
    // The thread has ended, so nothing asks for the room any more.
    world.runner.update(1.0f / 30);
    EXPECT_TRUE(world.runner.takeRoomRequests().empty());
    EXPECT_TRUE(world.runner.threads.empty());
}

// Three ways not to wait: a room never heard of, all rooms loaded, and no argument. Only the
// second still makes a request.
TEST(WorldNatives, StreamRoomInGoesOnForUnknownRoomsAndOnceAllRoomsAreLoaded) {
    ScriptWorld unknown(streamingLevel("room9"));
    unknown.runner.setRoomLoaded("room3", false);
    unknown.runner.start("s");
    EXPECT_EQ(unknown.value("after"), 1.0f);
    EXPECT_TRUE(unknown.runner.takeRoomRequests().empty());

    ScriptWorld all(streamingLevel("room3"));
    all.runner.setRoomLoaded("room3", false);
    // This overrides the earlier false for room3.
    all.runner.setAllRoomsLoaded();
    all.runner.start("s");
    EXPECT_EQ(all.value("after"), 1.0f);
    EXPECT_EQ(all.runner.takeRoomRequests(), std::vector<std::string>{"room3"});

    Level bare;
    bare.scripts.push_back(levelScript("s", {scriptCall("streamroomin"), scriptCall("=", {"after", "1"})}));
    ScriptWorld none(bare);
    none.runner.start("s");
    EXPECT_EQ(none.value("after"), 1.0f);
    EXPECT_TRUE(none.runner.takeRoomRequests().empty());
}

}  // namespace
