/*
 * Covers an arrest from both sides: the player who is held and turned while it runs, and the
 * character who is cuffed and taken away. Between them lie the rules for choosing a target, which
 * combine position with facts fetched by name. The character's part starts where the takedown
 * ends, so its rig first runs a takedown update to put the character on the list of arrestable
 * ones. The arrest states then take over from there and write their state back into the takedown
 * and the hit target.
 */
#include "runtime/player/arrests.hpp"

#include "tests/runtime/player/attack_fixture.hpp"
#include "tests/runtime/player/takedown_fixture.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using namespace vorel::runtime;
namespace ts = vorel::testsupport;

TEST(Arrests, PlayerIsHeldForTheArrestAndTurned) {
    PlayerArrest arrest;
    LocomotionState locomotion;
    // Without a started arrest an update does nothing, and no heading to turn to is needed.
    EXPECT_FALSE(arrest.update(locomotion, std::nullopt).busy);
    arrest.start("thug", 20);
    int busy = 0;
    PlayerArrestStep step;
    for (int update = 1; update <= 20; ++update) {
        step = arrest.update(locomotion, static_cast<std::int16_t>(16384));
        EXPECT_TRUE(step.busy) << update;
        // The last update is both busy and finished, so 20 updates count 19 unfinished ones.
        if (!step.finished) ++busy;
        EXPECT_EQ(step.finished != 0, update == 20) << update;
    }
    EXPECT_EQ(busy, 19);
    EXPECT_FALSE(arrest.active);
    EXPECT_TRUE(arrest.target.empty());
    // At 6000 a step even half a turn of 32768 takes only six updates, so 20 are enough to arrive,
    // and the turn must stop there without overshooting.
    EXPECT_EQ(locomotion.heading, 16384);
    EXPECT_EQ(locomotion.targetHeading, 16384);

    // At most 6000 a turn, the short way round.
    LocomotionState turning;
    turning.heading = 1000;
    arrest.start("thug", 5);
    arrest.update(turning, static_cast<std::int16_t>(-20000));
    // From 1000 to -20000 is 21000 downward, so the first step gives -5000, stored unsigned as
    // 60536.
    EXPECT_EQ(turning.heading, static_cast<std::uint16_t>(1000 - 6000));
    // 30000 + 6000 = 36000 does not fit in 16 signed bits and becomes 36000 - 65536 = -29536.
    EXPECT_EQ(turnHeadingToward(6000, 30000, -25000), static_cast<std::int16_t>(-29536));  // across the wrap
    // The target is only 5536 away across the wrap, less than one step, so it is reached exactly.
    EXPECT_EQ(turnHeadingToward(6000, 30000, -30000), -30000);
    EXPECT_EQ(turnHeadingToward(6000, 100, 200), 200);
}

TEST(Arrests, TargetsAndPairs) {
    for (std::uint16_t state : {291, 293, 295, 297, 299, 301, 303, 308, 309, 316}) {
        // The state alone does not decide: the last field must be set, and the third and fourth
        // must be clear.
        EXPECT_TRUE(arrestTargetPasses({state, 0, 0, 0, 1})) << state;
        EXPECT_FALSE(arrestTargetPasses({state, 0, 0, 0, 0})) << state;
        EXPECT_FALSE(arrestTargetPasses({state, 0, 1, 0, 1})) << state;
        EXPECT_FALSE(arrestTargetPasses({state, 0, 0, 1, 1})) << state;
    }
    // 290 and 292 lie right beside accepted states, so the accepted ones form a set and not a
    // range.
    for (std::uint16_t state : {1, 290, 292, 313, 314, 323}) EXPECT_FALSE(arrestTargetPasses({state, 0, 0, 0, 1})) << state;
    struct Case {
        std::uint16_t state;
        std::int8_t kind;
        bool paired;
    };
    // In states 163 and 164 the kind decides: 4 and 10 pass while 3 and 11 on either side fail.
    // The other paired states here pass with kind 0.
    for (const Case c : {Case{163, 4, true}, Case{164, 10, true}, Case{163, 3, false}, Case{163, 11, false},
                         Case{227, 0, true}, Case{231, 0, true}, Case{232, 0, false}, Case{254, 0, true},
                         Case{261, 0, false}, Case{273, 0, true}, Case{419, 0, true}, Case{421, 0, false}}) {
        EXPECT_EQ(characterPaired(c.state, c.kind), c.paired) << c.state << " " << int{c.kind};
    }
}

TEST(Arrests, ChooseTargetAsksTheFacts) {
    const AttackBody player = ts::uprightBody(0, 0, 0);
    // The crate is nearer than the thug but has no entry in the facts, so getting index 0 shows
    // that distance alone does not choose.
    std::vector<AttackCandidate> candidates{ts::candidateAt(0, 0, 1.5f, ts::hostileCharacter(), "thug"),
                                            ts::candidateAt(0, 0, 1.0f, ts::propEntity(155), "crate")};
    std::map<std::string, ArrestCandidate> facts{{"thug", {309, 0, 0, 0, 1}}};
    // Reads the map by reference, so each change to the facts below applies to the next call. A
    // name without an entry gives no facts, which rules the candidate out.
    const auto ask = [&](const std::string& name) -> std::optional<ArrestCandidate> {
        const auto it = facts.find(name);
        if (it == facts.end()) return std::nullopt;
        return it->second;
    };
    EXPECT_EQ(chooseArrestTarget(player, playerAttackEntity(), 0, candidates, ask), std::optional<std::size_t>(0));
    facts["thug"].arrestable = 0;  // arrest health left
    EXPECT_FALSE(chooseArrestTarget(player, playerAttackEntity(), 0, candidates, ask));
    facts.clear();
    EXPECT_FALSE(chooseArrestTarget(player, playerAttackEntity(), 0, candidates, ask));
    // Without a function to ask there is no target, even with a candidate in reach.
    EXPECT_FALSE(chooseArrestTarget(player, playerAttackEntity(), 0, candidates, {}));
    // Only in front, within 2.2.
    facts["thug"] = {309, 0, 0, 0, 1};
    candidates[0] = ts::candidateAt(0, 0, 2.9f, ts::hostileCharacter(), "thug");
    EXPECT_FALSE(chooseArrestTarget(player, playerAttackEntity(), 0, candidates, ask));
}

TEST(Arrests, CrashTargets) {
    CrashArrestTargets targets;
    targets.characterLeft(CharacterLeftVehicle{"driver", "car1", {1, 2, 3}});
    EXPECT_TRUE(targets.contains("driver"));
    // The second argument ends up in the excluded field. Everything else is as a put down
    // character would have it, so that flag alone decides whether the candidate passes.
    const auto candidate = targets.candidate("driver", true);
    ASSERT_TRUE(candidate);
    EXPECT_EQ(candidate->state, kStatePutDown);
    EXPECT_EQ(candidate->excluded, 1);
    EXPECT_EQ(candidate->arrestable, 1);
    EXPECT_TRUE(arrestTargetPasses(*targets.candidate("driver", false)));
    targets.remove("driver");
    EXPECT_FALSE(targets.candidate("driver", false));
}

// A character the takedown left arrestable in 309, then arrested.
struct ArrestRig {
    TakedownTables tables = ts::takedownTablesFixture();
    TakedownCharacter character;
    CharacterHitTarget target;
    CharacterTakedownStates takedown;
    CharacterArrestStates arrest;
    ArrestableList list;
    std::string name = "thug";

    ArrestRig() {
        // The request takes effect in the update that follows, which also enters the name in the
        // list. Both must happen before any arrest step, as the tests expect the character to be
        // listed.
        takedown.request(kStatePutDown);
        takedown.update(character, target, tables, list, name, false, 0.1f, [] { return 0u; });
    }
    ArrestStep step(bool clipDone, float dt) {
        return arrest.update(character, target, tables, list, takedown, name, clipDone, dt);
    }
};

TEST(Arrests, ArrestStatesTakeTheCharacterAway) {
    ArrestRig rig;
    ASSERT_TRUE(rig.list.contains("thug"));
    // Leaving the list happens on the first step, not at the end, so the character cannot be
    // picked as a target again while being arrested.
    rig.arrest.request(kStateBeingArrested);
    ArrestStep step = rig.step(false, 0.25f);
    EXPECT_TRUE(step.leftArrestableList);
    EXPECT_FALSE(rig.list.contains("thug"));
    // The state is kept in the takedown and the target as well as in the arrest, and all of them
    // have to change together.
    EXPECT_EQ(rig.takedown.state, kStateBeingArrested);
    EXPECT_EQ(rig.target.state, kStateBeingArrested);
    EXPECT_EQ(step.clip, 503);
    EXPECT_TRUE(step.clipValid);
    // Only the low three bits are compared; the test makes no claim about the rest of the mode.
    EXPECT_EQ(rig.character.mode & 7, 4);
    // A clip is reported only on the step that enters a state, so the caller does not restart it
    // on each update.
    EXPECT_FALSE(rig.step(false, 0.25f).clipValid);
    step = rig.step(true, 0.25f);
    EXPECT_EQ(rig.arrest.state, kStateCuffed);
    EXPECT_EQ(step.clip, 504);
    EXPECT_TRUE(step.loopClip);
    EXPECT_TRUE(step.cuffed);
    EXPECT_EQ(rig.character.mode & 7, 1);
    // Taken away once more than a second has passed in 324, whatever the clip does.
    for (int update = 1; update <= 4; ++update) {
        // Four steps of 0.25 s make exactly 1 s, which is not yet more than a second, so removal
        // waits for the fifth. The clip flag alternates to show that it has no influence.
        step = rig.step(update % 2 == 0, 0.25f);
        EXPECT_FALSE(step.removed) << update;
    }
    step = rig.step(false, 0.25f);
    EXPECT_TRUE(step.removed);
    EXPECT_TRUE(rig.character.removed);
    EXPECT_TRUE(rig.target.defeated);
    EXPECT_TRUE(rig.arrest.done);
    // Removal is reported once; later steps stay quiet although the character remains removed.
    EXPECT_FALSE(rig.step(true, 0.25f).removed);
}

TEST(Arrests, TimingRowPastTheTableStartsNoClip) {
    ArrestRig rig;
    // With no timing row to read, the states must still advance: the character gets cuffed as
    // usual and only the clips are left out.
    rig.character.timingRow = 9;
    rig.arrest.request(kStateBeingArrested);
    EXPECT_FALSE(rig.step(false, 0.1f).clipValid);
    const ArrestStep cuffed = rig.step(true, 0.1f);
    EXPECT_TRUE(cuffed.cuffed);
    EXPECT_FALSE(cuffed.clipValid);
}

}  // namespace
