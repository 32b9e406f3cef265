/*
 * Checks the player's punches, lunges, fight moves and grabs, and the helpers around them.
 * AttackTap turns button presses into taps, makeAttackClip turns an animation into timing and root
 * motion at 30 updates per second, and PlayerAttack::update joins taps, clips and nearby
 * candidates into one AttackStep per update. The sequence tests drive it through AttackRig, whose
 * attack member keeps its state between steps, so the number of steps before a tap decides the
 * result. Hits leave as entries in the step, from which character reactions and sounds are then
 * derived.
 */
#include "runtime/player/player_attack.hpp"

#include "assets/table.hpp"
#include "runtime/player/character_hits.hpp"
#include "tests/runtime/player/attack_clip_fixture.hpp"
#include "tests/runtime/player/attack_fixture.hpp"
#include "tests/support/table_writer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

using namespace vorel::runtime;
namespace ts = vorel::testsupport;

TEST(AttackTap, OnlyShortPressesTapOnRelease) {
    // A press of 1 to 9 updates counts and 10 is already too long, so 9 and 10 sit on the two
    // sides of the limit. With 0 there was no press before the release, and that must not count as
    // a tap.
    for (int held : {0, 1, 5, 9, 10, 11, 300}) {
        AttackTap tap;
        // Nothing is reported while the button is down, since the length of the press is not known
        // until the release.
        for (int i = 0; i < held; ++i) EXPECT_FALSE(tap.update(true)) << held;
        EXPECT_EQ(tap.update(false), held >= 1 && held <= 9) << held;
        EXPECT_EQ(tap.heldFrames, 0) << held;
        // The release uses up the press, so a second idle update must not report the same tap
        // again.
        EXPECT_FALSE(tap.update(false)) << held;
    }
}

TEST(AttackClip, LengthRateAndFramesFromTheClip) {
    struct Case {
        std::uint32_t rateIndex;
        std::uint32_t length;
        float rate;
        std::uint32_t hitFrame;  // the 30-per-second frame that covers the hit
    };
    // 11 frames, not looping: 10 frames long; the key at time 0.5 marks animation frame 5.
    // A rate field that names no rate counts as 15 frames per second.
    for (const Case& c : {Case{0, 20, 0.5f, 10}, Case{1, 10, 1.0f, 5}, Case{2, 5, 2.0f, 3}, Case{3, 20, 0.5f, 10}}) {
        ts::AttackClipSpec spec;
        spec.rateIndex = c.rateIndex;
        // Key times are fractions of the clip: 0.3 of 10 frames is frame 3.
        spec.comboTimes = {0.3f};
        const AttackClip clip = ts::attackClip(122, spec);
        EXPECT_EQ(clip.length, c.length) << c.rateIndex;
        EXPECT_FLOAT_EQ(clip.rate, c.rate) << c.rateIndex;
        ASSERT_EQ(clip.hitFrames.size(), 1u);
        EXPECT_FLOAT_EQ(clip.hitFrames[0], 5.0f);
        ASSERT_EQ(clip.comboFrames.size(), 1u);
        EXPECT_FLOAT_EQ(clip.comboFrames[0], 3.0f);
        // Runs from 0 to one past the end, so a hit that fires twice, or in a neighbouring update,
        // is caught.
        for (std::uint32_t n = 0; n <= c.length + 1; ++n) {
            EXPECT_EQ(clip.passes(clip.hitFrames, n), n == c.hitFrame) << c.rateIndex << " n " << n;
        }
        ASSERT_EQ(clip.rootForward.size(), c.length + 1);
        // Root Z gains 0.1 per animation frame and stops at frame 10.
        for (std::uint32_t f = 0; f <= c.length; ++f) {
            // Entries are per update, not per animation frame. At rate 0.5 entry 7 stands for
            // frame 3.5, between two keys, and has to read 0.35.
            EXPECT_NEAR(clip.rootForward[f], std::min(10.0f, static_cast<float>(f) * c.rate) * 0.1f, 1e-4f) << f;
        }
    }
}

TEST(AttackClip, ClipWithoutRootMotionOrTracks) {
    vorel::assets::Animation animation;
    animation.frames = 4;
    const AttackClip clip = makeAttackClip(7, animation);
    EXPECT_EQ(clip.id, 7);
    EXPECT_TRUE(clip.hitFrames.empty());
    // Without a root track there are still length + 1 entries, all zero, so the list can be
    // indexed by update like that of any other clip.
    EXPECT_EQ(clip.rootForward, std::vector<float>(clip.length + 1, 0.0f));
    AttackClips clips{{clip}};
    // find returns a pointer into the clips vector, so it holds only until that vector is changed.
    // An unknown id gives null.
    EXPECT_EQ(clips.find(7), &clips.clips[0]);
    EXPECT_EQ(clips.find(8), nullptr);
}

// Drives the machine one update at a time with the given taps.
struct AttackRig {
    AttackClips clips;
    std::vector<AttackCandidate> candidates;
    PlayerAttackTables tables;
    PlayerAttack attack;
    LocomotionState locomotion;
    // A fixed start value keeps the drawn fight move the same from run to run.
    GameRandom random{11};
    bool withRandom = true;

    AttackRig() {
        ts::AttackClipSpec spec;
        spec.comboTimes = {0.3f};  // open from the 6th update
        // 122 to 125 are the punches of the combo and 126 is the lunge. With the fixture's default
        // rate each clip lasts 20 updates, and the update numbers in the tests rest on that.
        for (int id = 122; id <= 126; ++id) clips.clips.push_back(ts::attackClip(id, spec));
    }

    // Runs one update. mayStart is set each time, so whether an attack begins depends on the tap,
    // the machine's state and the candidates. The player's abilities are taken from the tables, so
    // a test sets them in one place.
    AttackStep step(bool tapped, bool running = false, bool stick = false) {
        AttackInput input;
        input.tapped = tapped ? 1 : 0;
        input.mayStart = 1;
        input.runningStart = running ? 1 : 0;
        input.intent.active = stick ? 1 : 0;
        input.candidates = &candidates;
        input.tables = &tables;
        input.abilities = tables.abilities;
        // Null is an accepted input here: it means that no fight move can be drawn.
        input.random = withRandom ? &random : nullptr;
        return attack.update(input, locomotion, clips);
    }
};

// A prop box wide enough to be reached at 2.4 without the start-up push.
AttackCandidate wideProp(float z) {
    AttackCandidate prop = ts::candidateAt(0, 0, z, ts::propEntity(155));
    // Only the box is replaced. The matrix, and with it the position and facing, stays that of the
    // plain prop.
    prop.body = attackBody(prop.body.matrix, {0, 1.15f, 0.08f}, {1.0f, 0.85f, 0.52f});
    return prop;
}

// The hit key sits at animation frame 5, which rate 0.5 reaches in the 10th update. Each hit must
// have code 0, so a push at the start would fail the test as well.
TEST(PlayerAttack, HitsInTheTenthUpdateOfTheClip) {
    AttackRig rig;
    rig.candidates = {wideProp(2.4f)};
    std::vector<int> hitUpdates;
    for (int update = 1; update <= 25; ++update) {
        const AttackStep step = rig.step(update == 1);
        if (update == 1) {
            EXPECT_TRUE(step.started);
            EXPECT_EQ(step.clipId, 122u);
            EXPECT_EQ(step.animSlot, kAttackSlotA);
        }
        for (const AttackHit& hit : step.hits) {
            EXPECT_EQ(hit.code, 0u);
            EXPECT_EQ(hit.struck, 1u);
            EXPECT_EQ(hit.light, 1u);
            EXPECT_EQ(hit.candidate, 0u);
            hitUpdates.push_back(update);
        }
        if (step.ended) {
            // The clip is 20 updates long, so its end shows in the 21st.
            EXPECT_EQ(update, 21);
            EXPECT_FALSE(step.runOut);
        }
    }
    EXPECT_EQ(hitUpdates, std::vector<int>{10});
    // Slot 0 means that no attack clip is playing.
    EXPECT_EQ(rig.attack.animSlot, 0u);
}

TEST(PlayerAttack, FourTapsInRhythmChainTheCombo) {
    AttackRig rig;
    std::vector<std::uint32_t> started;
    int update = 0;
    const auto run = [&](bool tap) {
        ++update;
        const AttackStep step = rig.step(tap);
        if (step.started) started.push_back(step.clipId);
        return step;
    };
    run(true);
    for (int chain = 0; chain < 4; ++chain) {
        // The combo frame opens in the 6th update of a clip; a tap in the 7th chains in the 8th.
        for (int i = 0; i < 5; ++i) run(false);
        // Combo frame 3 at rate 0.5 is reached in update 6, and the five idle updates bring the
        // clip there. The update that chains is also the first of the next clip, so the same seven
        // updates fit each round.
        run(true);
        run(false);
    }
    // After 125 the combo wraps round to 122; the lunge clip 126 is not part of it.
    EXPECT_EQ(started, (std::vector<std::uint32_t>{122, 123, 124, 125, 122}));

    // A tap before the combo frame is lost: the clip plays out and ends.
    AttackRig early;
    std::vector<std::uint32_t> clips;
    bool ended = false;
    for (int i = 1; i <= 25 && !ended; ++i) {
        // The second tap comes four updates before the window opens and is not stored for later.
        const AttackStep step = early.step(i == 1 || i == 2);
        if (step.started) clips.push_back(step.clipId);
        ended = step.ended != 0;
    }
    EXPECT_EQ(clips, std::vector<std::uint32_t>{122});
    EXPECT_TRUE(ended);
}

TEST(PlayerAttack, SlotsAlternateAndTheClipMovesThePlayer) {
    AttackRig rig;
    const AttackStep first = rig.step(true);
    // An update moves the player by the difference between the root at its frame and at the frame
    // before. The first update has no earlier frame, so the player stays put.
    EXPECT_EQ(first.moveZ, 0.0f);
    const AttackStep second = rig.step(false);
    // Root Z at frames 0.5 and 0: 0.05 along heading 0 (+Z).
    EXPECT_NEAR(second.moveZ, 0.05f, 1e-5f);
    EXPECT_NEAR(second.moveX, 0.0f, 1e-6f);
    // Four idle updates bring the clip to its 6th, so the tap falls in the 7th and the chained
    // clip starts in the 8th, in the other slot.
    for (int i = 0; i < 4; ++i) rig.step(false);
    rig.step(true);
    const AttackStep chained = rig.step(false);
    EXPECT_TRUE(chained.started);
    EXPECT_EQ(chained.animSlot, kAttackSlotB);
}

TEST(PlayerAttack, RunningLungeEndsInRunOut) {
    AttackRig rig;
    // A tap with a running start and the stick held picks the lunge instead of the first punch.
    AttackStep step = rig.step(true, true, true);
    EXPECT_EQ(step.clipId, 126u);
    EXPECT_EQ(rig.attack.kind, kAttackLunge);
    bool runOut = false;
    for (int i = 0; i < 25 && !step.ended; ++i) {
        step = rig.step(false, true, true);
        // Overwritten on each pass, so after the loop it holds the flag of the step that ended the
        // lunge.
        runOut = step.runOut != 0;
    }
    EXPECT_TRUE(step.ended);
    EXPECT_TRUE(runOut);

    // Ending without the stick held goes back to standing.
    AttackRig still;
    step = still.step(true, true, true);
    // The running flag stays on here, so it is the released stick that rules out the run-out.
    for (int i = 0; i < 25 && !step.ended; ++i) step = still.step(false, true, false);
    EXPECT_TRUE(step.ended);
    EXPECT_FALSE(step.runOut);
}

TEST(PlayerAttack, PropCloseAheadTurnsTheLungeIntoAPunchWithAPush) {
    AttackRig rig;
    // The input is the same as for the lunge; the prop at 2.0 is what changes the choice.
    rig.candidates = {ts::candidateAt(0, 0, 2.0f, ts::propEntity(155))};
    const AttackStep step = rig.step(true, true, true);
    EXPECT_EQ(step.clipId, 122u);
    ASSERT_FALSE(step.hits.empty());
    // The push comes in the starting update and has struck 0, so it is not a blow. The blow
    // follows at the hit frame as its own entry with code 0.
    EXPECT_EQ(step.hits[0].code, kPushCode);
    EXPECT_EQ(step.hits[0].struck, 0u);
    EXPECT_EQ(step.hits[0].candidate, 0u);
}

// A hostile character that shares the player's fight ability.
AttackCandidate fighter(float z) {
    AttackCandidate candidate = ts::candidateAt(0, 0, z, ts::hostileCharacter(), "thug");
    // Abilities are a bit set with eight to a byte, lowest bit first: byte 1, bit 1 is 8 + 1 = 9.
    candidate.entity.abilities[1] = 0x02;  // ability 9
    return candidate;
}

TEST(PlayerAttack, FightMovesAndGrabs) {
    AttackRig rig;
    rig.tables.abilities[1] = 0x02;
    // Both moves carry ability 9, so either may be drawn. The clip check below looks the move up
    // through step.fightMove and so does not depend on which one it is.
    rig.tables.fightMoves = {{0, 0, 400, 9}, {0, 0, 401, 9}};
    rig.clips.clips.push_back(ts::attackClip(400));
    rig.clips.clips.push_back(ts::attackClip(401));
    rig.candidates = {fighter(1.5f)};
    const AttackStep step = rig.step(true);
    ASSERT_TRUE(step.hasFight);
    EXPECT_EQ(step.fightKind, 1u);
    EXPECT_EQ(step.fightTarget, 0u);
    EXPECT_EQ(step.clipId, static_cast<std::uint32_t>(rig.tables.fightMoves[static_cast<std::size_t>(step.fightMove)].clip));
    EXPECT_EQ(rig.attack.kind, kAttackFightMove);
    EXPECT_TRUE(step.hits.empty());  // fight moves give no push

    // Without a random generator, or without moves, the tap does nothing against a fighter.
    AttackRig noRandom;
    noRandom.withRandom = false;
    noRandom.tables = rig.tables;
    noRandom.clips = rig.clips;
    noRandom.candidates = rig.candidates;
    // There is no fallback to a punch: a fighter in reach takes the tap even when no move can be
    // chosen.
    EXPECT_FALSE(noRandom.step(true).started);
    EXPECT_EQ(noRandom.attack.animSlot, 0u);
    AttackRig noMoves;
    noMoves.tables.abilities = rig.tables.abilities;
    noMoves.candidates = rig.candidates;
    EXPECT_FALSE(noMoves.step(true).started);

    // A line check that fails turns the fight into a plain punch (which does not take characters).
    AttackRig blocked;
    blocked.tables = rig.tables;
    blocked.tables.lineClear = [](const AttackBody&, const std::vector<AttackCandidate>&, std::uint64_t) { return false; };
    blocked.clips = rig.clips;
    blocked.candidates = rig.candidates;
    const AttackStep punch = blocked.step(true);
    EXPECT_FALSE(punch.hasFight);
    EXPECT_EQ(punch.clipId, 122u);
    EXPECT_TRUE(punch.hits.empty());

    // A grabbable character: a request and no clip.
    AttackRig grab;
    grab.tables = rig.tables;
    grab.candidates = {fighter(1.5f)};
    // Byte 6, bit 2 is 48 + 2 = 50. The tables still hold the fight moves, yet the grab is chosen
    // over them.
    grab.candidates[0].entity.abilities[6] = 0x04;  // ability 50
    const AttackStep grabbed = grab.step(true);
    EXPECT_TRUE(grabbed.hasFight);
    EXPECT_EQ(grabbed.fightKind, 2u);
    EXPECT_EQ(grabbed.fightMove, -1);
    EXPECT_FALSE(grabbed.started);
    EXPECT_EQ(grab.attack.animSlot, 0u);
    // The grab leaves as a request in the step. The machine itself stays idle and keeps no target.
    EXPECT_FALSE(grab.attack.hasTarget);

    // In a state that forbids grabs nothing at all happens.
    AttackRig stunned;
    stunned.tables = rig.tables;
    stunned.clips = rig.clips;
    stunned.candidates = {fighter(1.5f)};
    // Unlike the failed line check above, this state does not turn the tap into a plain punch.
    stunned.candidates[0].entity.state = 309;
    const AttackStep none = stunned.step(true);
    EXPECT_FALSE(none.hasFight);
    EXPECT_FALSE(none.started);
}

TEST(PlayerAttack, PunchesReachCharactersOnlyForPlayerClassSixteen) {
    // Class 13 gives a character not even the push. Class 16 gives the push in the first update
    // and the blow in the tenth, and 12 updates cover both.
    for (const std::uint8_t playerClass : {13, 16}) {
        AttackRig rig;
        rig.tables.playerClass = playerClass;
        rig.candidates = {ts::candidateAt(0, 0, 1.8f, ts::hostileCharacter(), "thug")};
        std::vector<AttackHit> hits;
        for (int update = 1; update <= 12; ++update) {
            const AttackStep step = rig.step(update == 1);
            hits.insert(hits.end(), step.hits.begin(), step.hits.end());
        }
        if (playerClass == 13) {
            EXPECT_TRUE(hits.empty());
            continue;
        }
        ASSERT_EQ(hits.size(), 2u);
        EXPECT_EQ(hits[0].code, kPushCode);
        const AttackHit& struck = hits[1];
        EXPECT_EQ(struck.code, 0u);
        EXPECT_EQ(struck.struck, 1u);
        EXPECT_EQ(struck.light, 1u);
        // The session turns the key-frame hit into a punch message field by field.
        CharacterHitTarget target;
        const HitOutcome outcome = receiveHit(target, characterHitFromPlayer(static_cast<int>(struck.struck),
                                                                             static_cast<std::uint8_t>(struck.light)));
        EXPECT_EQ(outcome.outcome, kHitReaction);
        EXPECT_TRUE(outcome.reactionValid);
        EXPECT_EQ(outcome.reactionState, kStatePunched);
        EXPECT_TRUE(outcome.playerBlowLanded);
        EXPECT_EQ(target.health, 4);
        // The state is set by hand to the one the first blow asked for. A further blow on a target
        // already in it has to give the repeat state.
        target.state = kStatePunched;
        target.reactionPending = 0;
        EXPECT_EQ(receiveHit(target, characterHitFromPlayer(1, 1)).reactionState, kStatePunchedRepeat);
    }
}

TEST(PlayerAttack, HitTestNeedsOverlapReachAndAngle) {
    const AttackBody player = ts::uprightBody(0, 0, 0);
    struct Case {
        const char* what;
        AttackBody target;
        bool hits;
    };
    // The reach is 2.2, and the angle counts to each side of the heading, so at 90 a target
    // straight to the side still passes. The two height rows place the limit of the overlap
    // between 1.45 and 1.55.
    const std::vector<Case> cases = {
        {"ahead", ts::uprightBody(0, 0, 2), true},
        {"too far", ts::uprightBody(0, 0, 3.4f), false},
        {"behind", ts::uprightBody(0, 0, -2), false},
        {"side", ts::uprightBody(2, 0, 0), true},
        {"above", ts::uprightBody(0, 1.55f, 1), false},
        {"just overlapping", ts::uprightBody(0, 1.45f, 1), true},
    };
    for (const Case& c : cases) EXPECT_EQ(attackHitTest(2.2f, 90, 0, player, c.target), c.hits) << c.what;
    // This target lies atan2(2, 0.5) = 76 degrees off the heading, inside 90 but outside 45.
    EXPECT_FALSE(attackHitTest(2.2f, 45, 0, player, ts::uprightBody(2, 0, 0.5f)));
}

TEST(PlayerAttack, TargetHeadingOnlyBeyondTheBox) {
    const AttackBody player = ts::uprightBody(0, 0, 0);
    // To the box centre, which sits 0.08 forward of the feet: atan2 worked in double precision.
    const auto side = attackTargetHeading(player, ts::candidateAt(3, 0, 0, ts::propEntity(155)));
    ASSERT_TRUE(side);
    // Headings count 65536 to a full turn, so 88.47 degrees is about 16106. The tolerance of one
    // unit allows for rounding.
    EXPECT_NEAR(*side, std::atan2(3.0, 0.08) * 65536 / (2 * 3.141592653589793), 1.0);
    AttackCandidate boxless = ts::candidateAt(0, 0, -3, ts::propEntity(155));
    // Without a box the aim goes to the position itself, here straight behind.
    boxless.hasBox = 0;
    const auto back = attackTargetHeading(player, boxless);
    ASSERT_TRUE(back);
    // The cast maps -32768 and 32768 to the same value, as both mean half a turn.
    EXPECT_EQ(static_cast<std::uint16_t>(*back), 32768u);
    // z = -0.08 cancels the forward offset of the box, which leaves its centre 0.2 to the side.
    // That is too close to give a direction, so the result is empty.
    EXPECT_FALSE(attackTargetHeading(player, ts::candidateAt(0.2f, 0, -0.08f, ts::propEntity(155))));
}

TEST(AttackSounds, SwingOnStartAndHitPerStrike) {
    const AttackSounds sounds{41, 42};
    AttackStep step;
    step.started = 1;
    // The first hit is a push and makes no sound, so the swing and the two blows give three calls,
    // with the swing first.
    step.hits = {{0, kPushCode, 0, 1}, {1, 0, 1, 1}, {2, 0, 1, 1}};
    const auto calls = sounds.calls(step, {1, 2, 3});
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].sound, 42);
    EXPECT_EQ(calls[1].sound, 41);
    EXPECT_EQ(calls[2].sound, 41);
    EXPECT_EQ(calls[0].position, (std::array<float, 3>{1, 2, 3}));
    // A sound id of 0 gives no call, even though this step has a start and two blows.
    EXPECT_TRUE((AttackSounds{0, 0}.calls(step, {}).empty()));

    ts::TableSheetSpec characters;
    characters.types = std::vector<std::uint8_t>(72, 1);
    characters.rows = {std::vector<ts::TableCell>(72, 0), std::vector<ts::TableCell>(72, 0)};
    // Column 71 of a character row names the weapon row. Character row 1 leads to weapon row 1;
    // ending up in weapon row 0 would give 5 and 6.
    characters.rows[1][71] = 1;
    ts::TableSheetSpec weapons;
    weapons.types = std::vector<std::uint8_t>(7, 1);
    // 0x10077 needs more than 16 bits and reads back as 0x77, so its upper part is dropped.
    weapons.rows = {{0, 0, 0, 0, 0, 5, 6}, {0, 0, 0, 0, 0, 0x10077, 88}};
    const AttackSounds read = attackSoundsOf(vorel::assets::parseTable(ts::writeTable({characters})),
                                             vorel::assets::parseTable(ts::writeTable({weapons})), 1);
    EXPECT_EQ(read.hitSound, 0x77);
    EXPECT_EQ(read.swingSound, 88);
}

}  // namespace
