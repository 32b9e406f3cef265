/*
 * Steps a character through takedown states against a small fixture table and checks what each
 * update reports. A fight move or a request only marks the state to enter; the following update
 * enters it, starts its clip and applies arrest damage. When a clip or a timer ends, the step
 * names the next state, which is usually entered one update later. Character, target and
 * arrestable list carry over between steps, so the order of calls in a test matters.
 */
#include "runtime/player/takedowns.hpp"

#include "tests/runtime/player/takedown_fixture.hpp"
#include "tests/support/level_writer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace vorel::runtime;
namespace ts = vorel::testsupport;

// One character's takedown as the session drives it.
struct TakedownRig {
    // These members persist from step to step, since update changes the character, target and list
    // in place. A test sets up its special case on them before the first step.
    TakedownTables tables = ts::takedownTablesFixture();
    TakedownCharacter character;
    CharacterHitTarget target;
    CharacterTakedownStates states;
    ArrestableList list;
    std::string name = "thug";
    // Only the low 16 bits count: 0x18000 keeps 0x8000, and 32768 / 65536 is 0.5.
    std::function<std::uint32_t()> random = [] { return 0x18000u; };  // 0.5 once scaled

    // clipDone tells the update that the current clip has ended. The default of 0.5 s lets the
    // timers of the fixture run out within a few steps.
    TakedownStep step(bool clipDone, float dt = 0.5f) {
        return states.update(character, target, tables, list, name, clipDone, dt, random);
    }
};

TEST(Takedowns, TablesFromSheetsZeroTwoAndFive) {
    const TakedownTables tables = ts::takedownTablesFixture();
    // The two lists map a fight move to a timing row. Move 0 leads to row 0 through A and to row 1
    // through B.
    EXPECT_EQ(tables.moveRowsA, (std::vector<std::uint8_t>{0, 1}));
    EXPECT_EQ(tables.moveRowsB, (std::vector<std::uint8_t>{1, 0}));
    ASSERT_EQ(tables.timingRows.size(), 2u);
    EXPECT_EQ(tables.timingRows[0].clip1, 500);
    EXPECT_EQ(tables.timingRows[0].cuffedClip, 504);
    EXPECT_EQ(tables.timingRows[0].arrestDamage, 1);
    EXPECT_EQ(tables.timingRows[1].extra, 7);
    ASSERT_EQ(tables.timerRows.size(), 2u);
    // The sheet's leading column is not kept, so entry 3 is the fifth cell of the row.
    EXPECT_FLOAT_EQ(tables.timerRows[0][3], 1.5f);
    EXPECT_FLOAT_EQ(tables.timerRows[1][2], 4.0f);
    // Missing sheets leave their rows empty.
    const TakedownTables firstOnly = takedownTables(ts::takedownTable(1));
    EXPECT_EQ(firstOnly.moveRowsA.size(), 2u);
    EXPECT_TRUE(firstOnly.timingRows.empty());
    EXPECT_TRUE(firstOnly.timerRows.empty());
    // Five sheets still include sheet 2 but stop before sheet 5, so clips load and times do not.
    const TakedownTables noTimers = takedownTables(ts::takedownTable(5));
    EXPECT_EQ(noTimers.timingRows.size(), 2u);
    EXPECT_TRUE(noTimers.timerRows.empty());
}

TEST(Takedowns, FightMoveThrowsPutsDownListsAndRecovers) {
    TakedownRig rig;
    // Move 0 picks timing row 0 through the A list, which supplies clips 500 to 502 and an arrest
    // damage of 1 below.
    rig.states.startFightMove(0);
    TakedownStep step = rig.step(false);
    EXPECT_EQ(rig.states.state, kStateThrown);
    EXPECT_EQ(step.clip, 500);
    EXPECT_TRUE(step.clipValid);
    EXPECT_EQ(rig.character.mode & 7, 1);
    EXPECT_TRUE(rig.character.inTakedown);

    // The throw's clip ends: put down in the same update, arrest health 1 -> 0, listed.
    step = rig.step(true);
    EXPECT_EQ(rig.states.state, kStatePutDown);
    EXPECT_EQ(rig.target.state, kStatePutDown);
    EXPECT_EQ(step.clip, 501);
    EXPECT_TRUE(step.loopClip);
    EXPECT_TRUE(step.arrestHealthReported);
    EXPECT_EQ(step.arrestHealthBefore, 1u);
    EXPECT_TRUE(step.hadArrestHealth);
    EXPECT_EQ(rig.target.arrestHealth, 0);
    EXPECT_TRUE(step.becameArrestable);
    EXPECT_TRUE(rig.list.contains("thug"));
    EXPECT_EQ(rig.list.size(), 1u);
    // The arrestable time is halfway between entries 1 and 2 of row 1 (2 and 4 s): 3 s, and
    // the first 0.5 s ran in this update already.
    EXPECT_FLOAT_EQ(rig.character.arrestableTimer, 3.0f);
    // Starts at 1 because the step that entered the state already used 0.5 s; six steps of 0.5 s
    // make up the 3 s. The limit of 20 ends the loop if no next state comes.
    int updates = 1;
    while (!step.nextValid && updates < 20) {
        step = rig.step(false);
        ++updates;
    }
    EXPECT_EQ(updates, 6);
    EXPECT_EQ(step.nextState, kStateRecovering);
    // The state named by the previous step is entered here, and leaving the put-down state also
    // takes the name off the list.
    step = rig.step(false);
    EXPECT_EQ(rig.states.state, kStateRecovering);
    EXPECT_TRUE(step.leftArrestableList);
    EXPECT_FALSE(rig.list.contains("thug"));
    EXPECT_EQ(step.clip, 502);
    step = rig.step(true);
    EXPECT_EQ(step.nextState, kStateIdle);
    step = rig.step(false);
    EXPECT_EQ(rig.states.state, kStateIdle);
    EXPECT_EQ(rig.target.state, kStateIdle);
    EXPECT_FALSE(rig.character.inTakedown);
    EXPECT_EQ(rig.character.mode, 0);
}

TEST(Takedowns, NoArrestIsKnockedOutInstead) {
    TakedownRig rig;
    rig.character.noArrest = 1;
    rig.states.startFightMove(0);
    rig.step(false);
    // The put-down state is entered and given up in the same update: nothing is listed, and the
    // knockout is already named as next.
    TakedownStep step = rig.step(true);
    EXPECT_EQ(rig.states.state, kStatePutDown);
    EXPECT_FALSE(step.becameArrestable);
    EXPECT_EQ(rig.list.size(), 0u);
    EXPECT_EQ(step.nextState, kStateKnockedOut);
    step = rig.step(true);  // the clip that just started counts as not done
    EXPECT_EQ(rig.states.state, kStateKnockedOut);
    EXPECT_EQ(step.clip, 502);
    EXPECT_FALSE(step.nextValid);
    step = rig.step(true);
    EXPECT_EQ(step.nextState, kStateIdle);
    step = rig.step(false);
    EXPECT_TRUE(step.knockedOutEnded);
    EXPECT_EQ(rig.states.state, kStateIdle);
}

TEST(Takedowns, ArrestHealthLeftStunsAndRecovers) {
    TakedownRig rig;
    // Row 0 takes 1 from the 3, and the 2 left over keep the target from becoming arrestable.
    rig.target.arrestHealth = 3;
    rig.states.request(293);
    TakedownStep step = rig.step(false, 0.25f);
    EXPECT_EQ(step.clip, 501);
    EXPECT_EQ(rig.target.arrestHealth, 2);
    EXPECT_FALSE(step.becameArrestable);
    // Entry 5 of the stun row: 1.0 s, 0.25 s of it spent in the entering update.
    EXPECT_FLOAT_EQ(rig.character.timer, 0.75f);
    // Four updates of 0.25 s, the entering one included, use up the 1.0 s.
    int updates = 1;
    while (!step.nextValid && updates < 20) {
        step = rig.step(false, 0.25f);
        ++updates;
    }
    EXPECT_EQ(updates, 4);
    EXPECT_EQ(step.nextState, kStateRecovering);
    EXPECT_EQ(rig.list.size(), 0u);
}

TEST(Takedowns, RowsPastShortTablesStartNoClipAndGiveNoTime) {
    TakedownRig rig;
    // The fixture has two rows per table, so 9 and 5 all point past the end.
    rig.character.stunRow = 9;
    rig.character.arrestableRow = 9;
    rig.character.timingRow = 5;
    rig.target.arrestHealth = 1;
    rig.states.request(291);
    TakedownStep step = rig.step(false);
    EXPECT_FALSE(step.clipValid);
    EXPECT_FALSE(step.arrestHealthReported);  // no row, no arrest damage
    EXPECT_EQ(rig.target.arrestHealth, 1);
    EXPECT_EQ(step.nextState, kStateRecovering);  // a time of 0 runs out at once
    // A fight move past the move rows keeps the old timing row.
    TakedownRig far;
    far.character.timingRow = 1;
    // Only moves 0 and 1 exist. Row 1 was set beforehand, so clip 510 shows that it was left
    // alone.
    far.states.startFightMove(7);
    step = far.step(false);
    EXPECT_EQ(far.character.timingRow, 1);
    EXPECT_EQ(step.clip, 510);
}

TEST(Takedowns, NinthArrestableNameDoesNotFit) {
    ArrestableList list;
    // Eight names fill the list; c3 sits at index 3, the slot that is freed and reused below.
    for (int i = 0; i < 8; ++i) list.add("c" + std::to_string(i));
    TakedownRig rig;
    rig.list = list;
    rig.states.request(kStatePutDown);
    const TakedownStep step = rig.step(false);
    // The state is still entered when the list is full; the step reports the failure and the name
    // is left out.
    EXPECT_TRUE(step.arrestableListFull);
    EXPECT_FALSE(rig.list.contains("thug"));
    EXPECT_EQ(rig.list.size(), 8u);
    EXPECT_FALSE(rig.list.add("x"));
    rig.list.remove("c3");
    EXPECT_TRUE(rig.list.add("x"));
    EXPECT_EQ(rig.list.names[3], "x");
    // A newly added name starts with a timer of -1, also in a reused slot.
    EXPECT_FLOAT_EQ(rig.list.timers[3], -1.0f);
}

TEST(Takedowns, RowsBSkipThePutDown) {
    TakedownRig rig;
    rig.character.useRowsB = 1;
    rig.states.startFightMove(0);
    TakedownStep step = rig.step(false);
    EXPECT_EQ(rig.character.timingRow, 1);
    EXPECT_EQ(step.clip, 510);
    // The end of the throw leads straight to idle in the same update, and no request is left over.
    step = rig.step(true);
    EXPECT_EQ(rig.states.state, kStateIdle);
    EXPECT_FALSE(rig.states.requestPending);
}

TEST(Takedowns, KnockChainsAndHeldPutDown) {
    TakedownRig rig;
    rig.target.arrestHealth = 5;
    rig.states.request(290);
    TakedownStep step = rig.step(false);
    EXPECT_EQ(step.clip, 500);
    EXPECT_FALSE(step.loopClip);
    step = rig.step(true);
    EXPECT_EQ(step.nextState, 291);
    rig.character.putDownHeld = 1;
    // Requested before the update that would have entered 291. With putDownHeld set, the end of
    // this clip leads to the held state instead, which starts no clip of its own.
    rig.states.request(310);
    rig.step(false);
    step = rig.step(true);
    EXPECT_EQ(step.nextState, kStatePutDownHeld);
    step = rig.step(false);
    EXPECT_EQ(rig.states.state, kStatePutDownHeld);
    EXPECT_FALSE(step.clipValid);
    EXPECT_TRUE(step.notIdle);
}

TEST(Takedowns, PutDownRequests) {
    TakedownCharacter character;
    CharacterHitTarget target;
    target.state = kStateThrown;
    EXPECT_EQ(putdownRequest(target, character), std::optional<std::uint16_t>(kStatePutDown));
    character.putDownHeld = 1;
    EXPECT_EQ(putdownRequest(target, character), std::optional<std::uint16_t>(kStatePutDownHeld));
    // putDownHeld is still 1 here, so the empty result comes from the state alone.
    for (std::uint16_t held : {290, 303, 308, 309, 313, 318}) {
        target.state = held;
        EXPECT_FALSE(putdownRequest(target, character)) << held;
    }
    // Back to a state that allowed a request, so that first boss and then kind is the sole reason
    // for the refusal.
    target.state = kStateThrown;
    target.boss = 1;
    EXPECT_FALSE(putdownRequest(target, character));
    target.boss = 0;
    target.kind = 159;
    EXPECT_FALSE(putdownRequest(target, character));
}

TEST(Takedowns, TimingRowsFromParameters) {
    vorel::assets::Level level;
    level.params = {ts::levelIntParam("HitTimingStun", 0), ts::levelIntParam("HitTimingArrestable", 1)};
    vorel::assets::LevelObject object;
    EXPECT_EQ(takedownTimingOf(object, level), (std::pair<std::uint8_t, std::uint8_t>{0, 1}));
    // The object's values replace those of the level, and the float 2.7 is cut to 2.
    object.params = {ts::levelFloatParam("HitTimingStun", 2.7f), ts::levelIntParam("HitTimingArrestable", 3)};
    EXPECT_EQ(takedownTimingOf(object, level), (std::pair<std::uint8_t, std::uint8_t>{2, 3}));
    // The object still holds 2 and 3, yet a level without these parameters gives 0 and 1.
    EXPECT_EQ(takedownTimingOf(object, vorel::assets::Level{}), (std::pair<std::uint8_t, std::uint8_t>{0, 1}));
    EXPECT_FLOAT_EQ(takedownRandom(0xABCD8000u), 0.5f);
    // The largest low half stays just below 1, so a scaled time never reaches the upper end of its
    // range.
    EXPECT_FLOAT_EQ(takedownRandom(0xFFFF), 65535.0f / 65536.0f);
}

}  // namespace
