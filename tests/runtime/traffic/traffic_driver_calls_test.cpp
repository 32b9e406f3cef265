// Race trim and the held car, body placement, contact sliding, the whistle stop and the
// brake-lamp logic of one driven car.
#include "runtime/traffic/traffic_driver_calls.hpp"

#include "tests/support/error_text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace vorel::runtime;
namespace ts = vorel::testsupport;

// ---- race trim and the held car ----

struct TrimCar {
    // The three members below start from values that let a change show. The level of 7 can rise to
    // 255, flags starts with all bits set so that cleared ones stand out, and flags2 starts empty
    // so that set ones do.
    AiDriverRecord record;
    std::uint8_t raceStart = 0;
    TrafficNodeBytes nodeBytes{7, 0xFF, 0x00};
    // Holds raw pointers to the members above, so a copied TrimCar would still point at the parts
    // of the car it was copied from. The tests build each car in place for that reason.
    TrafficRaceTrimCar view;

    // The car starts active and with a pursuit requested. A release clears both, so they tell a
    // released car from one that was left alone.
    explicit TrimCar(std::uint32_t id) {
        record.flags = kDriverActive;
        record.requestedState = kDriverPursued;
        view.id = id;
        view.record = &record;
        view.raceStart = &raceStart;
        view.nodeBytes = &nodeBytes;
    }
};

// The rule goes by the bit pattern, not by comparing with zero: -0.0f == 0.0f is true in C++, yet
// the second row must turn the trim on. The smallest denormal and NaN count as on too.
TEST(TrafficRaceTrim, OnlyPositiveZeroTurnsTheTrimOff) {
    struct Case {
        float value;
        std::uint32_t result;
    };
    const Case cases[] = {{0.0f, 0},
                          {-0.0f, 1},
                          {1.0f, 1},
                          {-3.5f, 1},
                          {std::numeric_limits<float>::denorm_min(), 1},
                          {std::numeric_limits<float>::quiet_NaN(), 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        TrimCar car(3);
        // Set beforehand so that the row with 0.0f has something to clear. In the other rows it
        // shows only that the flag is still there, and raceStart going from 0 to 1 shows that the
        // trim was applied.
        car.record.flags |= kDriverFullPursuitSpeed;
        // A fresh holder has id 0, which means that no car is held, so each row that turns the
        // trim on also takes the hold for car 3.
        TrafficHeldCar held;
        EXPECT_EQ(setTrafficRaceTrim(car.view, c.value, held), c.result);
        EXPECT_EQ((car.record.flags & kDriverFullPursuitSpeed) != 0, c.result == 1);
        EXPECT_EQ(car.raceStart, c.result == 1 ? 1 : 0);
        EXPECT_EQ(held.id, c.result == 1 ? 3u : 0u);
    }
}

// The four calls share one holder and build on each other, so their order matters: the first car
// takes the empty hold, the second finds it taken, the second lets go of a trim without a hold,
// and the first gives the hold back.
TEST(TrafficRaceTrim, TheFirstCarOnIsHeldWithItsNodeTestsOff) {
    TrimCar first(2);
    TrimCar second(5);
    TrafficHeldCar held;

    EXPECT_EQ(setTrafficRaceTrim(first.view, 1.0f, held), 1u);
    EXPECT_EQ(held.id, 2u);
    EXPECT_EQ(first.nodeBytes.level, 255);
    EXPECT_EQ(first.nodeBytes.flags, 0xCF);  // only bits 4 and 5 cleared
    EXPECT_EQ(first.nodeBytes.flags2, 0x00);

    // A second car gets the trim but is not held, and its node bytes are left alone.
    EXPECT_EQ(setTrafficRaceTrim(second.view, 1.0f, held), 1u);
    EXPECT_EQ(held.id, 2u);
    EXPECT_EQ(second.raceStart, 1);
    EXPECT_EQ(second.nodeBytes.level, 7);
    EXPECT_EQ(second.nodeBytes.flags, 0xFF);

    // Turning the second car's trim off does not release the first.
    EXPECT_EQ(setTrafficRaceTrim(second.view, 0.0f, held), 0u);
    EXPECT_EQ(held.id, 2u);
    // Losing the trim alone leaves the driver active and the result state at 0. Both change only
    // for the car that is released from the hold.
    EXPECT_EQ(second.record.flags & kDriverActive, kDriverActive);
    EXPECT_EQ(second.view.resultState, 0u);

    // Turning the held car's trim off releases it.
    EXPECT_EQ(setTrafficRaceTrim(first.view, 0.0f, held), 0u);
    EXPECT_EQ(held.id, 0u);
    EXPECT_EQ(first.record.flags & (kDriverActive | kDriverFullPursuitSpeed), 0);
    EXPECT_EQ(first.record.requestedState, 0);
    EXPECT_EQ(first.view.resultState, 4u);
    // The release sets bits 4 and 5 of flags2, the same two positions that taking the hold cleared
    // in flags.
    EXPECT_EQ(first.nodeBytes.flags2, 0x30);
}

TEST(TrafficRaceTrim, MissingPartsOfTheCar) {
    // The holder already names car 9, the id of the cars below, so a call that reached the hold in
    // spite of the missing record would show.
    TrafficHeldCar held{9};
    TrimCar noRecord(9);
    noRecord.view.record = nullptr;
    EXPECT_EQ(setTrafficRaceTrim(noRecord.view, 1.0f, held), 0u);
    // Turning the trim off for the held car would normally release it, and the release throws when
    // the record is null. A result of 0 with the hold still at 9 shows that the null record ends
    // the call before that.
    EXPECT_EQ(setTrafficRaceTrim(noRecord.view, 0.0f, held), 0u);
    EXPECT_EQ(noRecord.raceStart, 0);
    EXPECT_EQ(held.id, 9u);

    TrimCar noSteering(9);
    // With a record present but no steering byte to write, turning the trim on throws instead of
    // answering 0.
    noSteering.view.raceStart = nullptr;
    EXPECT_EQ(ts::errorTextOf<std::logic_error>([&] { setTrafficRaceTrim(noSteering.view, 1.0f, held); }),
              "VehicleSetRaceTrim needs the driver's steering bytes");

    // Without node bytes the trim and the release still work on the record.
    TrimCar bare(4);
    bare.view.nodeBytes = nullptr;
    TrafficHeldCar none;
    EXPECT_EQ(setTrafficRaceTrim(bare.view, 2.0f, none), 1u);
    EXPECT_EQ(none.id, 4u);
    // The 4 returned here is the code for a finished release. That the car's id is also 4 is
    // chance; the table in the next test uses car 3 to keep the two apart.
    EXPECT_EQ(releaseTrafficHeldCar(bare.view, none), 4u);
    EXPECT_EQ(none.id, 0u);
}

TEST(TrafficHeldCarRelease, OnlyTheHeldCarIsReleased) {
    struct Case {
        std::uint32_t held;
        // The answer is 0 when nothing is held, the holder's id when another car is held (8 in the
        // second row), and 4 when this car was released, the same 4 that ends up in resultState.
        std::uint32_t result;
    };
    // Nothing held, another car held, this car held.
    const Case cases[] = {{0, 0}, {8, 8}, {3, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.held);
        TrimCar car(3);
        TrafficHeldCar held{c.held};
        EXPECT_EQ(releaseTrafficHeldCar(car.view, held), c.result);
        // Only the row that holds car 3 matches the car under test. In the other two, the record,
        // the result state and the node bytes must stay as TrimCar built them.
        const bool released = c.held == 3;
        EXPECT_EQ(held.id, released ? 0u : c.held);
        EXPECT_EQ(car.record.flags, released ? 0 : kDriverActive);
        EXPECT_EQ(car.record.requestedState, released ? 0 : kDriverPursued);
        EXPECT_EQ(car.view.resultState, released ? 4u : 0u);
        EXPECT_EQ(car.nodeBytes.flags2, released ? 0x30 : 0x00);
    }

    // The ids match, so the release has to write the driver record and throws when there is none.
    // The same null record makes setTrafficRaceTrim answer 0.
    TrimCar lost(3);
    lost.view.record = nullptr;
    TrafficHeldCar held{3};
    EXPECT_EQ(ts::errorTextOf<std::logic_error>([&] { releaseTrafficHeldCar(lost.view, held); }),
              "the held car has no driver record");
}

// ---- body placement ----

TrafficPlacedBody busyBody(std::uint32_t mode, std::int32_t activation) {
    // The fields get nonzero values so that a reset field can be told from a kept one. For the
    // same reason working differs from workingDefault: 0.25 must become 0.75 when the body is
    // placed.
    TrafficPlacedBody body;
    body.flags = 0xFFFFFFFF;
    body.mode = mode;
    body.velocity = {1, 2, 3};
    body.force = {4, 5, 6};
    body.timers = {7, 8};
    body.working = 0.25f;
    body.workingDefault = 0.75f;
    body.wheelContacts = {1, 2, 3, 4};
    body.activation = activation;
    body.sleepTime = 9;
    // Node 40 is what the hook in the mode test gives for room 4 (4 x 10), so placing the body
    // there must report no change of node.
    body.roomNode = 40;
    return body;
}

AiPose poseAt(float x, float y, float z) {
    // An unturned pose: rows 0 to 2 are the axes and row 3 is the position, the part that
    // placeTrafficBody hands to roomAt.
    AiPose pose{};
    pose[0] = {1, 0, 0};
    pose[1] = {0, 1, 0};
    pose[2] = {0, 0, 1};
    pose[3] = {x, y, z};
    return pose;
}

TEST(TrafficBodyPlacement, ABodyWithoutARoomKeepsAllButItsFlagWord) {
    std::vector<AiVector> asked;
    TrafficPlacementHooks hooks;
    // Answers 0, which stands for no room. The roomNode hook is left unset on purpose: the call
    // would throw if it asked for a node after finding no room.
    hooks.roomAt = [&](const AiVector& p) {
        asked.push_back(p);
        return 0u;
    };
    TrafficPlacedBody body = busyBody(0, 2);
    const TrafficBodyPlacement result = placeTrafficBody(body, poseAt(5, 6, 7), 0, 1, hooks);

    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], (AiVector{5, 6, 7}));
    // One sum covers all the result fields. The 1 passed as the fourth argument is not reported
    // back either, although a placed body does get its argument back in result.flag.
    EXPECT_EQ(result.placed + result.kinematic + result.other + result.cleared + result.nodeChanged + result.flag, 0);
    EXPECT_EQ(result.room, 0u);
    // Built with the same arguments as the body under test, so it holds the values from before the
    // call.
    const TrafficPlacedBody untouched = busyBody(0, 2);
    // Both bits are cleared although the body was not placed. 0xFFFFFFFF without 0x8000 and
    // 0x80000 is 0xFFF77FFF, the same word a placed body ends with.
    EXPECT_EQ(body.flags, 0xFFFFFFFFu & ~0x8000u & ~0x80000u);
    EXPECT_EQ(body.velocity, untouched.velocity);
    EXPECT_EQ(body.force, untouched.force);
    EXPECT_EQ(body.timers, untouched.timers);
    EXPECT_EQ(body.working, untouched.working);
    EXPECT_EQ(body.wheelContacts, untouched.wheelContacts);
    EXPECT_EQ(body.activation, 2);
    EXPECT_EQ(body.sleepTime, 9.0f);
    EXPECT_EQ(body.roomNode, 40u);
}

TEST(TrafficBodyPlacement, ModeBitsDecideKindAndWaking) {
    struct Case {
        std::uint32_t mode;
        std::int32_t activation;
        std::uint8_t kinematic;
        std::int32_t activationAfter;
        float sleepAfter;
    };
    // The value 2 in the mode makes the body kinematic, and either of the two lowest bits keeps it
    // from waking; 0x10 has neither, so it wakes like mode 0. Waking sets the sleep time to 0 and
    // turns activation 2 or 3 into 1, but leaves 4 and 5 as they are. A body that does not wake
    // keeps its sleep time of 9.
    const Case cases[] = {
        {0, 2, 0, 1, 0}, {0, 4, 0, 4, 0}, {0, 5, 0, 5, 0}, {0x10, 3, 0, 1, 0},  // free bodies wake
        {1, 2, 0, 2, 9}, {2, 2, 1, 2, 9}, {3, 2, 1, 2, 9},                     // held bodies do not
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " activation " << c.activation);
        TrafficPlacementHooks hooks;
        hooks.roomNode = [](std::uint32_t room) { return room * 10; };
        TrafficPlacedBody body = busyBody(c.mode, c.activation);
        const TrafficBodyPlacement result = placeTrafficBody(body, poseAt(0, 0, 0), 4, 6, hooks);

        EXPECT_EQ(result.placed, 1);
        EXPECT_EQ(result.kinematic, c.kinematic);
        // Exactly one of kinematic and other is set for a placed body.
        EXPECT_EQ(result.other, 1 - c.kinematic);
        EXPECT_EQ(result.cleared, 1);
        EXPECT_EQ(result.room, 4u);
        EXPECT_EQ(result.flag, 6);
        EXPECT_EQ(result.nodeChanged, 0);  // room 4's node is already 40
        EXPECT_EQ(body.velocity, (AiVector{0, 0, 0}));
        EXPECT_EQ(body.force, (AiVector{0, 0, 0}));
        EXPECT_EQ(body.timers, (std::array<float, 2>{0, 0}));
        EXPECT_EQ(body.working, 0.75f);
        EXPECT_EQ(body.wheelContacts, (std::vector<float>{0, 0, 0, 0}));
        EXPECT_EQ(body.activation, c.activationAfter);
        EXPECT_EQ(body.sleepTime, c.sleepAfter);
        EXPECT_EQ(body.flags, 0xFFF77FFFu);
    }
}

// The three placements work on one body, so each compares against the node the last one left: 40
// becomes 103 for room 3, then 112 for room 12 found through roomAt, and naming room 12 outright
// gives 112 again and reports no change.
TEST(TrafficBodyPlacement, RoomsAndTheirNodes) {
    int roomAtCalls = 0;
    TrafficPlacementHooks hooks;
    hooks.roomAt = [&](const AiVector&) {
        ++roomAtCalls;
        return 12u;
    };
    hooks.roomNode = [](std::uint32_t room) { return room + 100; };

    // A given room is used as it is; roomAt is asked only for room 0.
    TrafficPlacedBody body = busyBody(0, 1);
    TrafficBodyPlacement result = placeTrafficBody(body, poseAt(1, 1, 1), 3, 0, hooks);
    EXPECT_EQ(roomAtCalls, 0);
    EXPECT_EQ(result.room, 3u);
    EXPECT_EQ(result.nodeChanged, 1);
    EXPECT_EQ(body.roomNode, 103u);

    result = placeTrafficBody(body, poseAt(1, 1, 1), 0, 0, hooks);
    EXPECT_EQ(roomAtCalls, 1);
    EXPECT_EQ(result.room, 12u);
    EXPECT_EQ(result.nodeChanged, 1);
    EXPECT_EQ(body.roomNode, 112u);

    result = placeTrafficBody(body, poseAt(1, 1, 1), 12, 0, hooks);
    EXPECT_EQ(result.nodeChanged, 0);
    EXPECT_EQ(body.roomNode, 112u);
}

TEST(TrafficBodyPlacement, MissingHooksAreNamed) {
    TrafficPlacedBody body = busyBody(0, 1);
    EXPECT_EQ(ts::errorTextOf<std::logic_error>([&] { placeTrafficBody(body, poseAt(0, 0, 0), 0, 0, {}); }),
              "traffic driver call needs the hook roomAt");
    // Room 2 is given, so roomAt is not needed, and the first hook found missing is roomNode.
    EXPECT_EQ(ts::errorTextOf<std::logic_error>([&] { placeTrafficBody(body, poseAt(0, 0, 0), 2, 0, {}); }),
              "traffic driver call needs the hook roomNode");
}

// ---- contact sliding ----

struct PushCall {
    std::uint64_t index;
    bool slide;
    std::uint32_t kinds;  // the entry's kinds as the push saw them
};

struct SlideRig {
    // Holds ids as ignorePair receives them, while answerTrue below holds positions in the entry
    // list. The two are not interchangeable.
    std::vector<std::uint32_t> ignored;
    std::vector<std::uint64_t> answerTrue;
    std::vector<PushCall> calls;

    // Both lambdas capture this, so the rig has to outlive the hooks it gives out and must not
    // move meanwhile.
    TrafficContactSlideHooks hooks() {
        TrafficContactSlideHooks h;
        h.ignorePair = [this](std::uint32_t id) {
            for (std::uint32_t i : ignored)
                if (i == id) return true;
            return false;
        };
        h.push = [this](AiVector&, std::uint64_t index, std::vector<TrafficContactEntry>& entries, bool slide) {
            // Recorded before the answer is chosen, so calls also counts the pushes that answer
            // true. The kinds are copied here because the marks are gone once the slide returns.
            calls.push_back({index, slide, entries.at(index).kinds});
            for (std::uint64_t i : answerTrue)
                if (i == index) return true;
            return false;
        };
        return h;
    }
};

TEST(TrafficContactSlide, OnlyEntriesThatCanBePushedArePushed) {
    // The car's two ids come first, then the flag that ends the slide at the first successful
    // push, then the reach.
    const TrafficContactCar car{70, 71, 0, 4.0f};
    // In each row the kinds come first and the key third, and the last value is compared with the
    // car's id. Of the six rows only the last two pass every test, so pushes are expected at
    // positions 4 and 5.
    std::vector<TrafficContactEntry> entries = {
        {0, 1, 0, 0},     // no key
        {0, 2, 5, 70},    // the car's own part
        {0, 3, 71, 0},    // keyed by the car's second id
        {2, 4, 5, 0},     // excluded from pushing
        {0, 5, 5, 0},     // pushed
        {0x80, 6, 6, 1},  // pushed; a stale mark is dropped on return
    };
    SlideRig rig;
    AiVector move{1, 0, 0};
    // answerTrue is empty, so each push says false. The slide then says false as well and leaves
    // the move alone.
    EXPECT_FALSE(slideTrafficCarContacts(car, move, entries, rig.hooks()));
    ASSERT_EQ(rig.calls.size(), 2u);
    EXPECT_EQ(rig.calls[0].index, 4u);
    EXPECT_EQ(rig.calls[1].index, 5u);
    EXPECT_TRUE(rig.calls[0].slide);  // flag clear: full pushes
    EXPECT_EQ(move, (AiVector{1, 0, 0}));
    for (const TrafficContactEntry& e : entries) EXPECT_EQ(e.kinds & 0x80, 0u) << e.id;
}

TEST(TrafficContactSlide, IgnoredEntriesAreMarkedForTheCallOnly) {
    const TrafficContactCar car{70, 0, 0, 4.0f};
    std::vector<TrafficContactEntry> entries = {{0, 1, 1, 0}, {1, 2, 2, 0}, {0, 3, 3, 0}};
    SlideRig rig;
    rig.ignored = {2};
    AiVector move{0, 0, 0};
    slideTrafficCarContacts(car, move, entries, rig.hooks());
    // An ignored entry is still pushed. The only difference is the mark 0x80, which the push can
    // read: entry 1 shows 0x81, its own bit 1 plus the mark.
    ASSERT_EQ(rig.calls.size(), 3u);
    EXPECT_EQ(rig.calls[0].kinds, 0u);
    EXPECT_EQ(rig.calls[1].kinds, 0x81u);
    EXPECT_EQ(rig.calls[2].kinds, 0u);
    EXPECT_EQ(entries[1].kinds, 1u);

    // A push that throws leaves no marks behind either.
    TrafficContactSlideHooks throwing = rig.hooks();
    throwing.push = [](AiVector&, std::uint64_t, std::vector<TrafficContactEntry>&, bool) -> bool {
        throw std::runtime_error("push failed");
    };
    // The rig still ignores id 2 here, and the marks have to be dropped on the way out of the
    // exception as well as on a normal return.
    EXPECT_EQ(ts::errorText([&] { slideTrafficCarContacts(car, move, entries, throwing); }), "push failed");
    EXPECT_EQ(entries[1].kinds, 1u);
}

TEST(TrafficContactSlide, AFlaggedCarStopsAtTheFirstPushAndTheMoveIsShortened) {
    struct Case {
        std::uint8_t flag;
        std::size_t calls;
    };
    // Of three entries only the middle one answers true. With the flag clear the slide goes on
    // through all three; with the flag set it ends after position 1, which makes two calls.
    for (const Case c : {Case{0, 3}, Case{1, 2}}) {
        SCOPED_TRACE(int(c.flag));
        const TrafficContactCar car{70, 0, c.flag, 4.0f};
        std::vector<TrafficContactEntry> entries = {{0, 1, 1, 0}, {0, 2, 2, 0}, {0, 3, 3, 0}};
        SlideRig rig;
        rig.answerTrue = {1};
        AiVector move{3, 0, 4};  // length 5, half the reach is 2
        EXPECT_TRUE(slideTrafficCarContacts(car, move, entries, rig.hooks()));
        EXPECT_EQ(rig.calls.size(), c.calls);
        for (const PushCall& call : rig.calls) EXPECT_EQ(call.slide, c.flag == 0);
        // The move is scaled by 2 / 5, so 3 becomes 1.2 and 4 becomes 1.6. Its direction stays the
        // same and its length becomes half the reach.
        EXPECT_NEAR(move[0], 1.2f, 1e-6f);
        EXPECT_EQ(move[1], 0.0f);
        EXPECT_NEAR(move[2], 1.6f, 1e-6f);
        EXPECT_NEAR(std::hypot(move[0], move[2]), 2.0f, 1e-6f);
    }

    // A move already within half the reach is kept.
    const TrafficContactCar car{70, 0, 0, 4.0f};
    std::vector<TrafficContactEntry> entries = {{0, 1, 1, 0}};
    SlideRig rig;
    rig.answerTrue = {0};
    // Length 1 against a limit of 2. The exact comparison below shows that the move was not
    // rescaled at all, which could have changed its last bits.
    AiVector move{0.6f, 0.8f, 0};
    EXPECT_TRUE(slideTrafficCarContacts(car, move, entries, rig.hooks()));
    EXPECT_EQ(move, (AiVector{0.6f, 0.8f, 0}));

    // No reach: a pushing car does not move at all.
    const TrafficContactCar stiff{70, 0, 0, 0.0f};
    // Half of a reach of 0 is 0, so a move of any length shrinks to nothing. The entries and the
    // rig are those of the case before, so position 0 answers true again.
    move = {1, 1, 1};
    EXPECT_TRUE(slideTrafficCarContacts(stiff, move, entries, rig.hooks()));
    EXPECT_EQ(move, (AiVector{0, 0, 0}));
}

TEST(TrafficContactSlide, HooksAreNeededOnlyForEntries) {
    const TrafficContactCar car{70, 0, 0, 4.0f};
    std::vector<TrafficContactEntry> none;
    AiVector move{1, 2, 3};
    // An empty hooks object is accepted when there are no entries, because nothing would be
    // called.
    EXPECT_FALSE(slideTrafficCarContacts(car, move, none, {}));
    EXPECT_EQ(move, (AiVector{1, 2, 3}));

    // Starts with a stale mark, so the last check of this test shows that marks are dropped even
    // when a missing hook makes the call throw.
    std::vector<TrafficContactEntry> entries = {{0x80, 1, 1, 0}};
    EXPECT_EQ(ts::errorTextOf<std::logic_error>([&] { slideTrafficCarContacts(car, move, entries, {}); }),
              "traffic driver call needs the hook ignorePair");
    TrafficContactSlideHooks onlyIgnore;
    onlyIgnore.ignorePair = [](std::uint32_t) { return false; };
    EXPECT_EQ(ts::errorTextOf<std::logic_error>([&] { slideTrafficCarContacts(car, move, entries, onlyIgnore); }),
              "traffic driver call needs the hook push");
    EXPECT_EQ(entries[0].kinds, 0u);
}

// ---- whistle stop ----

TEST(TrafficWhistleStop, StopsForTwoToThreeSecondsFromOneDraw) {
    const std::uint32_t seeds[] = {1, 77, 0xDEADBEEF};
    // The last start lies 256 below the 32-bit wrap. With the longest stop of 179 updates it ends
    // at 0xFFFFFFB3, so the sum still fits.
    const std::uint32_t updates[] = {0, 500, 0xFFFFFF00u};
    for (std::uint32_t seed : seeds) {
        for (std::uint32_t update : updates) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << " update " << update);
            GameRandom random(seed);
            // A twin with the same seed repeats the draw that the call makes. If the call drew
            // more or fewer numbers, the two would differ at the comparison of their next values.
            GameRandom oracle(seed);
            TrafficWhistleStop stop;
            const std::uint32_t until = startTrafficWhistleStop(stop, update, random);
            // The remainder is 0 to 59, so a stop lasts 120 to 179 updates, which is two to just
            // under three seconds at 60 updates a second.
            const std::uint32_t offset = 120 + oracle.next() % 60;
            EXPECT_EQ(until, update + offset);
            EXPECT_EQ(stop.until, until);
            EXPECT_GE(offset, 120u);
            EXPECT_LT(offset, 180u);
            EXPECT_EQ(random.next(), oracle.next());  // exactly one draw was taken
            // The end is exclusive: the car still stands on the update before until and is free on
            // until itself.
            EXPECT_TRUE(trafficWhistleStops(stop, until - 1));
            EXPECT_FALSE(trafficWhistleStops(stop, until));
        }
    }
    // A stop that was never started must not hold a car, not even on update 0.
    EXPECT_FALSE(trafficWhistleStops(TrafficWhistleStop{}, 0));
}

// ---- brake lamps ----

struct LampChange {
    std::uint32_t node;
    bool shown;
    std::uint8_t level;
};

// Undoes the packing of a lamp change: the low 32 bits are the node, bit 32 tells whether it is
// shown, and bits 40 to 47 are the level. Node 3 shown at level 255 is packed as 0xFF0100000003.
LampChange unpack(std::uint64_t packed) {
    return {static_cast<std::uint32_t>(packed & 0xFFFFFFFFu), ((packed >> 32) & 1) != 0,
            static_cast<std::uint8_t>((packed >> 40) & 0xFF)};
}

TrafficBrakeLights twoLamps() {
    TrafficBrakeLights lights;
    // Changes are reported in this order, so with both lamps present the first change is for node
    // 3 and the second for node 9.
    lights.lampNodes = {3, 9};
    return lights;
}

TEST(TrafficBrakeLamps, LitWhileBraking) {
    struct Case {
        float first, second, braking;
        bool lit;
    };
    // The lamps need a braking value above 0, so -1 does not light them. Of the pairs tried for
    // the first two values, only 1 with 0 keeps them dark while braking.
    const Case cases[] = {
        {1, 1, 1, true},  {0, 0, 1, true},  {0, 1, 0.5f, true}, {1, 0, 1, false},
        {1, 1, 0, false}, {1, 1, -1, false}, {0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << " " << c.second << " " << c.braking);
        TrafficBrakeLights lights = twoLamps();
        lights.level = 0.5f;
        const TrafficBrakeLightResult result = runTrafficBrakeLights(lights, {{c.first, c.second, 0}, c.braking, 0.1f});
        // From a level of 0.5 a lit lamp goes straight to 1, without a fade in. A dark one loses
        // twice the time step, 0.5 - 2 x 0.1 = 0.3.
        const float expected = c.lit ? 1.0f : 0.3f;
        EXPECT_NEAR(lights.level, expected, 1e-6f);
        ASSERT_EQ(result.lampChanges.size(), 2u);
        const LampChange a = unpack(result.lampChanges[0]);
        const LampChange b = unpack(result.lampChanges[1]);
        EXPECT_EQ(a.node, 3u);
        EXPECT_EQ(b.node, 9u);
        EXPECT_TRUE(a.shown);
        EXPECT_EQ(a.level, c.lit ? 255 : 76);  // 255 x 0.3 = 76.5, cut to 76
        EXPECT_EQ(b.level, a.level);
    }
}

TEST(TrafficBrakeLamps, ALampThatStopsBrakingFadesOutInHalfASecond) {
    TrafficBrakeLights lights = twoLamps();
    // A node of -1 means that this lamp is absent, so each update reports one change at most.
    lights.lampNodes[1] = -1;
    TrafficBrakeLightResult result = runTrafficBrakeLights(lights, {{1, 1, 0}, 1, 0.1f});
    ASSERT_EQ(result.lampChanges.size(), 1u);
    EXPECT_EQ(unpack(result.lampChanges[0]).level, 255);
    // Already full: braking on reports nothing new.
    EXPECT_TRUE(runTrafficBrakeLights(lights, {{1, 1, 0}, 1, 0.1f}).lampChanges.empty());

    for (int update = 1; update <= 5; ++update) {
        SCOPED_TRACE(update);
        result = runTrafficBrakeLights(lights, {{1, 1, 0}, 0, 0.1f});
        ASSERT_EQ(result.lampChanges.size(), 1u);
        const LampChange change = unpack(result.lampChanges[0]);
        EXPECT_EQ(change.node, 3u);
        const double oracle = 255.0 * (1.0 - 0.2 * update);  // the fade done in doubles
        // The level is cut to a whole number, not rounded, so a float just under 0.8 would give
        // 203 where the doubles give 204. Hence the tolerance of one step.
        EXPECT_NEAR(change.level, oracle, 1.0);
        EXPECT_EQ(change.shown, update < 5);
    }
    // The float fade may leave a residue below one level step: it only repeats the hide.
    result = runTrafficBrakeLights(lights, {{1, 1, 0}, 0, 0.1f});
    for (std::uint64_t packed : result.lampChanges) EXPECT_FALSE(unpack(packed).shown);
    EXPECT_EQ(lights.level, 0.0f);
    // Once the level is exactly 0, further updates without braking report nothing.
    EXPECT_TRUE(runTrafficBrakeLights(lights, {{1, 1, 0}, 0, 0.1f}).lampChanges.empty());
}

TEST(TrafficBrakeLamps, NoFirstLampMeansNoLights) {
    TrafficBrakeLights lights;
    // The second lamp, the glow nodes and the running glow 9 are all in place, so it is the
    // missing first lamp alone that keeps everything quiet. Even the running glow is not reported
    // as ended.
    lights.lampNodes = {-1, 4};
    lights.glowNodes = {1, 2, 3, 4};
    lights.glowIds = {0, 9, 0, 0};
    const TrafficBrakeLightResult result = runTrafficBrakeLights(lights, {{1, 1, 0}, 1, 0.1f});
    EXPECT_TRUE(result.lampChanges.empty());
    EXPECT_TRUE(result.glowStarts.empty());
    EXPECT_TRUE(result.glowEnds.empty());
    EXPECT_EQ(lights.level, 0.0f);
}

TEST(TrafficBrakeLamps, GlowsRunWhileLitAndAllowed) {
    struct Case {
        float braking, third;
        // Both lists hold slot positions, not glow ids: slot 1 is reported as 1 although its glow
        // has the id 11.
        std::vector<std::uint64_t> starts, ends;
    };
    // Slot 0 idle, slot 1 running, slot 2 without a node (its stale id is never touched),
    // slot 3 idle.
    const Case cases[] = {
        {1, 0, {0, 3}, {}},
        {0, 0, {}, {1}},
        {1, 1, {}, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.braking << " " << c.third);
        TrafficBrakeLights lights = twoLamps();
        lights.glowNodes = {5, 6, -1, 8};
        lights.glowIds = {0, 11, 12, 0};
        // With braking and a third value of 0, the idle slots 0 and 3 start while slot 1 is
        // already running. Without braking, or with a third value of 1, slot 1 ends and nothing
        // starts.
        const TrafficBrakeLightResult result = runTrafficBrakeLights(lights, {{1, 1, c.third}, c.braking, 0.1f});
        EXPECT_EQ(result.glowStarts, c.starts);
        EXPECT_EQ(result.glowEnds, c.ends);
        EXPECT_EQ(lights.glowIds, (std::array<std::uint32_t, 4>{0, 11, 12, 0}));  // ids belong to the caller
    }
}

TEST(TrafficBrakeLamps, LevelsOutsideTheFadeSaturate) {
    // A negative step would raise the level past full; its byte stays 255 instead of wrapping.
    TrafficBrakeLights lights = twoLamps();
    lights.level = 0.5f;
    // The fade would give 0.5 + 2 x 1 = 2.5, or 637 as a level, which wraps to 125 when cut to
    // eight bits. The expected byte is 255.
    TrafficBrakeLightResult result = runTrafficBrakeLights(lights, {{1, 1, 0}, 0, -1.0f});
    ASSERT_EQ(result.lampChanges.size(), 2u);
    EXPECT_EQ(unpack(result.lampChanges[0]).level, 255);
    EXPECT_TRUE(unpack(result.lampChanges[0]).shown);

    // A step that is not a number leaves the lamp dark.
    result = runTrafficBrakeLights(lights, {{1, 1, 0}, 0, std::numeric_limits<float>::quiet_NaN()});
    ASSERT_EQ(result.lampChanges.size(), 2u);
    EXPECT_EQ(unpack(result.lampChanges[0]).level, 0);
    EXPECT_FALSE(unpack(result.lampChanges[0]).shown);
    // The stored level must be a plain 0 as well, since a NaN kept here would carry on into the
    // next update.
    EXPECT_EQ(lights.level, 0.0f);
}

TEST(TrafficBrakeLamps, OnlyAnEndEventEndsAGlow) {
    TrafficBrakeLights lights;
    // Id 7 sits in two slots to show that an end event clears each match and not just the first.
    lights.glowIds = {7, 8, 7, 0};
    for (std::int32_t kind : {0, 1, 3, -2}) {
        endTrafficBrakeGlow(lights, 7, kind);
        EXPECT_EQ(lights.glowIds, (std::array<std::uint32_t, 4>{7, 8, 7, 0})) << kind;
    }
    endTrafficBrakeGlow(lights, 7, 2);
    EXPECT_EQ(lights.glowIds, (std::array<std::uint32_t, 4>{0, 8, 0, 0}));
    // An id that no slot holds is ignored, even with the ending kind 2.
    endTrafficBrakeGlow(lights, 5, 2);
    EXPECT_EQ(lights.glowIds, (std::array<std::uint32_t, 4>{0, 8, 0, 0}));
}

}  // namespace
