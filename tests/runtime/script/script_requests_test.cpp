// The runner's queues and takes, its answers to the AI core, object enabling and the
// animation driver chain.
#include "runtime/script/animation_driver.hpp"
#include "runtime/script/script_runner.hpp"

#include "tests/runtime/script/script_fixture.hpp"

#include <gtest/gtest.h>

namespace {

using namespace vorel::assets;
using namespace vorel::runtime;
using namespace vorel::testsupport;

TEST(ScriptRequests, TakesHandEachQueueOverOnce) {
    Level level;
    // One call for each queue that is checked, except the room requests, which are filled by hand
    // below.
    level.scripts = {levelScript("s", {scriptCall("triggerobject", {"A", "1"}), scriptCall("positionobject", {"B", "C"}),
                                       scriptCall("scenechange", {"Next"}), scriptCall("awardviewer")})};
    ScriptWorld world(level);
    world.runner.start("s");
    world.runner.roomRequests.push_back("room2");
    EXPECT_EQ(world.runner.takeObjectMessages().size(), 1u);
    EXPECT_EQ(world.runner.takePlacements().size(), 1u);
    EXPECT_EQ(world.runner.takeSceneChanges().size(), 1u);
    EXPECT_EQ(world.runner.takeRoomRequests(), std::vector<std::string>{"room2"});
    // The single script yields two events, one for its thread starting and one for its end,
    // because its calls all finish within start.
    EXPECT_EQ(world.runner.takeThreadEvents().size(), 2u);
    EXPECT_TRUE(world.runner.takeAwardViewerRequest());
    // Asking again must give nothing, otherwise a caller that polls every frame would carry out
    // the same request twice.
    EXPECT_TRUE(world.runner.takeObjectMessages().empty());
    EXPECT_TRUE(world.runner.takePlacements().empty());
    EXPECT_TRUE(world.runner.takeSceneChanges().empty());
    EXPECT_TRUE(world.runner.takeRoomRequests().empty());
    EXPECT_TRUE(world.runner.takeThreadEvents().empty());
    EXPECT_FALSE(world.runner.takeAwardViewerRequest());
}

TEST(ScriptRequests, EnablingAnObjectUnhidesMessagesAndFiresIt) {
    Level level;
    level.scripts = {levelScript("opened", {scriptCall("=", {"opened", "1"})})};
    level.triggers = {levelTrigger("t", "Vault", "opened", "objecttriggered", "")};
    ScriptWorld world(level);
    auto platforms = std::make_unique<RecordingPlatforms>();
    // The runner takes ownership of the set, so the test keeps a plain pointer to look at the
    // recorded calls. It is valid only as long as the runner holds that set.
    RecordingPlatforms* seen = platforms.get();
    world.runner.setPlatformSet(std::move(platforms));
    world.objects.hidden.insert("vault");
    // One call has three effects, checked in turn: the object leaves the hidden set, message 255
    // goes both to the queue and to the platform set, and the object's trigger is due to fire. The
    // trigger names its owner "Vault", so matching ignores case.
    world.runner.triggerObjectEnabling("vault");
    EXPECT_TRUE(world.objects.hidden.empty());
    const auto messages = world.runner.takeObjectMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].object, "vault");
    EXPECT_EQ(messages[0].message, 255);
    EXPECT_EQ(seen->calls, std::vector<std::string>{"message vault 255"});
    // Enabling the object does not replace the normal trigger pass: the script's result is read
    // only after the triggers have been checked and the runner updated, in that order.
    world.runner.checkTriggers({0, 0, 0}, false);
    world.runner.update(0.1f);
    EXPECT_EQ(world.value("opened"), 1.0f);

    // Loading the generator natives loads the platform set again, even after it has been in use.
    world.runner.loadGeneratorNatives({});
    EXPECT_EQ(seen->calls.back(), "load");
}

TEST(ScriptRequests, TheRunnerAnswersItsAiCore) {
    Level level;
    LevelPath path;
    path.nameHash = nameHash("patrol");
    path.closed = true;
    path.points = {{1, 2, 3}, {4, 5, 6}};
    level.paths = {path};
    ScriptWorld world(level);
    auto ai = std::make_unique<RecordingAi>();
    RecordingAi* seen = ai.get();
    // Installing the core is also what hands it its hooks, so they can be called through the
    // recorder from here on.
    world.runner.setAiCore(std::move(ai));

    std::vector<std::array<float, 3>> points;
    bool closed = false;
    // Paths are stored by name hash, yet "PATROL" finds "patrol", so the lookup ignores case. An
    // unknown name answers false.
    ASSERT_TRUE(seen->hooks.levelPath("PATROL", points, closed));
    EXPECT_EQ(points, path.points);
    EXPECT_TRUE(closed);
    EXPECT_FALSE(seen->hooks.levelPath("nothing", points, closed));

    float where[3] = {};
    EXPECT_FALSE(seen->hooks.locate("guard", where));  // no position hook yet
    // Set after the core was installed and still seen by the hook, so locate must look up
    // objectPosition on each call and not keep a copy from installation.
    world.runner.objectPosition = positionsOf({{"guard", {7, 8, 9}}});
    ASSERT_TRUE(seen->hooks.locate("guard", where));
    EXPECT_EQ(where[1], 8.0f);
    EXPECT_TRUE(seen->hooks.mayAct("guard"));
}

// A driver that animates a fixed set of objects and records what reaches it.
struct ListDriver final : AnimationDriver {
    std::map<std::string, bool> nearEnd;
    std::vector<std::string> seen;
    void play(const AnimationPlay& play) override { seen.push_back("play " + play.object + " " + play.request.clip); }
    void stop(const std::string& object) override { seen.push_back("stop " + object); }
    // An empty answer means that this driver does not know the object, which differs from false,
    // where it knows the object and the clip is not near its end. The chain depends on that
    // difference.
    std::optional<bool> currentNearEnd(const std::string& object) const override {
        const auto found = nearEnd.find(object);
        if (found == nearEnd.end()) return std::nullopt;
        return found->second;
    }
};

TEST(ScriptRequests, TheDriverChainAsksItsDriversInOrder) {
    ListDriver first, second;
    first.nearEnd = {{"door", true}};
    second.nearEnd = {{"guard", false}, {"door", false}};
    AnimationDriverChain chain;
    // The chain holds plain pointers, so both drivers must outlive it. Their order decides which
    // answer wins when both know an object.
    chain.drivers = {&first, &second};
    EXPECT_EQ(chain.currentNearEnd("guard"), std::optional<bool>(false));  // first empty, second false
    EXPECT_EQ(chain.currentNearEnd("door"), std::optional<bool>(true));    // the first that knows wins
    EXPECT_EQ(chain.currentNearEnd("nobody"), std::nullopt);
    AnimationPlay play;
    play.object = "guard";
    play.request.clip = "Wave";
    // Unlike the question above, play and stop go to every driver, known object or not: the first
    // driver receives the play for "guard" although it has no entry for it.
    chain.play(play);
    chain.stop("door");
    const std::vector<std::string> expected{"play guard Wave", "stop door"};
    EXPECT_EQ(first.seen, expected);
    EXPECT_EQ(second.seen, expected);
    EXPECT_EQ(AnimationDriverChain{}.currentNearEnd("door"), std::nullopt);
}

}  // namespace
