/*
 * Checks how a traffic car's push of a character is decided, recorded and turned into hit events.
 * The first tests build a scene of one car and at most one fed character, run the push that the
 * supply makes for the car's slot, and read the outcome from the queue, which is emptied by taking
 * it. A second group swaps the supply for a world of recording hooks, so that the order of calls
 * inside the push can be compared as text. The rest call the event functions and the static box
 * collection directly, with hand-made senders, targets and collision entries.
 */
#include "runtime/traffic/traffic_push_supply.hpp"

#include "runtime/traffic/traffic_driver_calls.hpp"

#include "tests/support/collision_fixture.hpp"
#include "tests/support/error_text.hpp"
#include "tests/support/traffic_feed_fixture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace vorel::runtime;
namespace ts = vorel::testsupport;

constexpr std::uint64_t kSlot = 3;
// Car owner ids are 65536 plus the slot, so slot 3 is 65539. Ids below 65536 stand for characters,
// and id 1 is the player.
constexpr std::uint32_t kCar = 65536 + 3;

// A car of slot 3 turned by `turn`, its box centred 0.2 ahead of its node, half length 2;
// the characters stand where the test puts them.
struct PushScene {
    // The world and the feed are declared before the supply because members are built in
    // declaration order and the supply is constructed from both.
    CollisionWorld world;
    // The grid has to contain everything a test places. The car's node is at (3, 0, -4) and the
    // farthest character stands 5.2 ahead of it, well inside 50 units.
    TrafficCharacterFeed feed{ts::gridLayoutOver({-50, -10, -50}, {50, 10, 50})};
    TrafficPushSupply supply{world, feed};
    TrafficPushVehicle car;

    explicit PushScene(float turn = 0.7f, float speed = 5.0f) {
        car.frame = ts::turnedFrame(turn, {3, 0, -4});
        car.boxCentre = {0, 0.5f, 0.2f};
        car.boxHalfExtents = {0.9f, 0.7f, 2};
        car.speed = speed;
        supply.setCar(kSlot, car);
    }

    // A point `ahead` past the car box's front face, along the car's forward axis.
    AiVector pastFront(float ahead) const {
        // Row 3 of the frame is the node's position, row 1 its up axis and row 2 its forward axis.
        // With the box centre 0.2 ahead and a half length of 2, an `ahead` of 0.7 gives a point
        // 2.9 along the forward axis and 0.5 up. The sideways axis is left out because the box
        // centre has no sideways offset, so a car with one would need row 0 here as well.
        AiVector p{};
        for (int i = 0; i < 3; ++i) {
            p[i] = car.frame[3][i] + car.frame[1][i] * car.boxCentre[1] +
                   car.frame[2][i] * (car.boxCentre[2] + car.boxHalfExtents[2] + ahead);
        }
        return p;
    }

    // A move of the car along its own forward axis.
    AiVector forward(float distance) const {
        return {car.frame[2][0] * distance, car.frame[2][1] * distance, car.frame[2][2] * distance};
    }

    // Feeding the same id again stands the character at the new point. The out-of-reach step of a
    // later test relies on this.
    void feedAt(std::uint32_t id, const AiVector& at, std::uint8_t classByte = 0) {
        feed.update({ts::fedCharacter(id, at, {0.4f, 0.9f, 0.4f}, classByte)});
    }

    // The car's push of the one character `id`, slide as given.
    bool push(std::uint32_t id, bool slide, AiVector move = {0, 0, 0}) {
        // The entry names the character by its owner id in the second field. The move is taken by
        // value, so a caller can use one vector for several pushes, whatever the push does to its
        // argument.
        std::vector<TrafficContactEntry> contacts{{4, id, id + 0x100000, 0}};
        return supply.pushOf(kSlot)(move, 0, contacts, slide);
    }
};

TEST(TrafficPushSupply, ACarPushingThePlayerQueuesAPlayerRecordWithoutAHitAnswer) {
    PushScene scene;
    scene.feedAt(1, scene.pastFront(0.7f));
    EXPECT_TRUE(scene.push(1, false, scene.forward(1.7f)));
    const auto pushes = scene.supply.takePushes();
    ASSERT_EQ(pushes.size(), 1u);
    EXPECT_EQ(pushes[0].carSlot, kSlot);
    EXPECT_EQ(pushes[0].characterId, 1u);
    EXPECT_TRUE(pushes[0].isPlayer);
    // The hit message exists but no outcome is worked out for the player, and no target is kept
    // for id 1 either. For other characters the outcome is present exactly when the hit is, as the
    // next test checks.
    EXPECT_FALSE(pushes[0].outcome.has_value());
    ASSERT_TRUE(pushes[0].delivery.push.hit.has_value());
    // The player's flag is the message's strength.
    const CharacterHitMessage& hit = *pushes[0].delivery.push.hit;
    EXPECT_EQ(hit.senderKind, 1);
    EXPECT_EQ(hit.grab, 183);
    EXPECT_EQ(hit.damage, 1);
    EXPECT_EQ(hit.hitKind, 3);
    EXPECT_EQ(hit.strength, 1);
    EXPECT_EQ(pushes[0].delivery.push.force, 5.0f);
    EXPECT_FALSE(pushes[0].delivery.first.has_value());
    EXPECT_TRUE(scene.supply.targets.empty());
    // The first take emptied the queue, so a second one finds nothing. Tests that count records
    // depend on this.
    EXPECT_TRUE(scene.supply.takePushes().empty());
}

TEST(TrafficPushSupply, ACarHitsFromFiveUnitsASecondAndPastTheLineAheadOfItsFront) {
    struct Case {
        float turn, speed, ahead;
        bool hit;
    };
    // The rows sit on both sides of two limits: at speed 5.0 a gap of 0.64 hits and 0.63 does not,
    // and at a gap of 0.64 a speed of 4.99 does not hit. The turn of -2.0 repeats the gap limit,
    // to show that it is measured along the car's own axis and not a world axis.
    const Case cases[] = {
        {0.7f, 5.0f, 0.64f, true},   {0.7f, 5.0f, 0.63f, false}, {0.7f, 4.99f, 0.64f, false},
        {-2.0f, 5.0f, 0.64f, true},  {-2.0f, 5.0f, 0.63f, false}, {0.0f, 30.0f, 1.5f, true},
    };
    for (const Case& c : cases) {
        // Each row gets its own scene, so neither queued records nor kept targets carry over. For
        // a gap of 0.64 the move is 1.64, which would take the front face 1.0 beyond the
        // character's centre. The push therefore connects in every row, and only the hit message
        // varies.
        PushScene scene(c.turn, c.speed);
        scene.feedAt(12, scene.pastFront(c.ahead), 1);
        // Moved to 1.0 short of the character's centre: the boxes meet on every world axis.
        EXPECT_TRUE(scene.push(12, false, scene.forward(c.ahead + 1.0f))) << c.turn << " " << c.ahead;
        const auto pushes = scene.supply.takePushes();
        ASSERT_EQ(pushes.size(), 1u);
        EXPECT_FALSE(pushes[0].isPlayer);
        EXPECT_EQ(pushes[0].delivery.push.hit.has_value(), c.hit) << c.turn << " " << c.speed << " " << c.ahead;
        EXPECT_EQ(pushes[0].outcome.has_value(), c.hit);
        ASSERT_EQ(scene.supply.targets.count(12), 1u);
        EXPECT_EQ(scene.supply.targets.at(12).flags, 1u);  // bit 0 of class bits 513
        if (c.hit) {
            EXPECT_EQ(pushes[0].delivery.push.hit->damage, 0);  // only the player's flag is set
        }
    }
}

TEST(TrafficPushSupply, AHitTestPushesCleanlyWhileAFullPushNeedsANodeMoveItCannotMake) {
    PushScene scene;
    scene.feedAt(12, scene.pastFront(0.3f));
    const AiVector move = scene.forward(1.3f);
    EXPECT_TRUE(scene.push(12, false, move));
    EXPECT_EQ(scene.supply.takePushes().size(), 1u);
    // With slide on, the same contact and move get past the hit test to the step that moves the
    // character's node, which this supply answers with a logic_error.
    const std::string text = ts::errorTextOf<std::logic_error>([&] { scene.push(12, true, move); });
    EXPECT_NE(text.find("node move"), std::string::npos) << text;
    // A character out of reach is no push at all, with or without slide.
    scene.feedAt(12, scene.pastFront(3));
    EXPECT_FALSE(scene.push(12, true, move));
    EXPECT_TRUE(scene.supply.takePushes().empty());
}

TEST(TrafficPushSupply, TheDriversSlideByteChoosesAHitTestOrAFullPush) {
    // What the drivers do with a gathered character: its contacts come from the grid's gather
    // and go to the supply's push of the car; slide bytes with bit 0 set push as a hit test.
    PushScene scene;
    scene.feedAt(12, scene.pastFront(0.3f));
    const auto gather = makeTrafficContactGather(scene.feed.grid, [](std::uint64_t slot) {
        return static_cast<std::uint32_t>(65536 + slot);
    });
    // A character fed with class byte 0 has class bits 512, which overlap `classesAny` and share
    // no bit with `classesNone`. Class byte 1 would give 513, which overlaps both.
    TrafficContactDescriptor descriptor;
    descriptor.kindsAny = 4;
    descriptor.groupsAny = 0xFFFFFFFF;
    descriptor.tagsNone = 16;
    descriptor.classesAny = 512;
    descriptor.classesNone = 3;
    descriptor.mode = 1;
    AiVector front{};
    // 2.2 is the box centre's 0.2 plus the half length of 2, so the gather is centred on the front
    // face, at the node's height. The character stands 0.3 farther on.
    for (int i = 0; i < 3; ++i) front[i] = scene.car.frame[3][i] + scene.car.frame[2][i] * 2.2f;
    const TrafficContactSlideHooks hooks{[](std::uint32_t) { return false; }, scene.supply.pushOf(kSlot)};
    // The bit reaches the push inverted. Byte 19 has bit 0 set and ends like `push` with slide
    // false, with one record, while byte 0 ends like slide true, in the node move error. Contacts
    // and move are made anew in each pass, so nothing the first call changes can reach the second.
    for (const std::uint8_t slideByte : {19, 0}) {
        auto contacts = gather(kSlot, front, {2, 1, 2}, descriptor, 128);
        ASSERT_EQ(contacts.size(), 1u);
        AiVector move = scene.forward(1.3f);
        const TrafficContactCar car{kCar, 0, static_cast<std::uint8_t>(slideByte & 1), 4};
        if (slideByte & 1) {
            EXPECT_TRUE(slideTrafficCarContacts(car, move, contacts, hooks));
            EXPECT_EQ(scene.supply.takePushes().size(), 1u);
        } else {
            const std::string text =
                ts::errorTextOf<std::logic_error>([&] { slideTrafficCarContacts(car, move, contacts, hooks); });
            EXPECT_NE(text.find("node move"), std::string::npos) << text;
        }
    }
}

TEST(TrafficPushSupply, UnknownOwnersAndUnsuppliedMessagesFail) {
    PushScene scene;
    scene.feedAt(12, scene.pastFront(0.3f));
    struct Case {
        std::function<void()> call;
        const char* text;
    };
    // Texts are compared whole, so a reworded message breaks a row. The message calls take the
    // receiver first and the sender second. Owner 65540 would be slot 4, which has no car, and 12
    // is a character's id. The last row reaches the same missing entry as `characterEntry(42)`,
    // but through a push.
    const Case cases[] = {
        {[&] { scene.supply.messageToCharacter(12, 5); },
         "traffic push supply: message 45 from a character is not supplied"},
        {[&] { scene.supply.messageToCharacter(kCar, 12); }, "traffic push supply: message 45 to a car is not read"},
        {[&] { scene.supply.characterEntry(42); }, "traffic push supply: no grid entry for the owner 42"},
        {[&] { scene.supply.vehicle(65540); }, "traffic push supply: no car for the owner 65540"},
        {[&] { scene.supply.vehicle(12); }, "traffic push supply: no car for the owner 12"},
        {[&] { scene.supply.world.squash(kCar, 12); },
         "traffic push supply: the squash needs a pushing character; a traffic car is none"},
        {[&] { scene.push(42, false, {0, 0, 0.2f}); }, "traffic push supply: no grid entry for the owner 42"},
    };
    for (const Case& c : cases) EXPECT_EQ(ts::errorTextOf<std::logic_error>(c.call), c.text);
    std::vector<TrafficContactEntry> none;
    AiVector move{};
    // A push needs at least one contact. out_of_range derives from logic_error, so it is checked
    // by its own type here to tell it from the failures in the table.
    EXPECT_THROW(scene.supply.pushOf(kSlot)(move, 0, none, false), std::out_of_range);
    EXPECT_EQ(scene.supply.world.flags(kCar), 0x1300);
    EXPECT_EQ(scene.supply.world.flags(12), 512);
    // Only character 12 was fed in this scene, so the player's kind 27 is answered without a grid
    // entry for id 1.
    EXPECT_EQ(scene.supply.shapes.kind(1), 27);
    EXPECT_EQ(scene.supply.shapes.kind(12), 197);
    EXPECT_EQ(scene.supply.shapes.kind(kCar), 183);
}

// A push world that records its calls; each hook answers from the scene's settings.
struct RecordingWorld {
    std::vector<std::string> calls;
    std::uint16_t flagsA = 0x200, flagsR = 0x100;
    bool ignore = false, hit = true, bit3 = false, hitR = true;
    TrafficPushWorld world;

    RecordingWorld() {
        world.flags = [this](std::uint32_t id) -> std::uint16_t { return id == 2 ? flagsA : id == 3 ? flagsR : 0x200; };
        world.bit3 = [this](std::uint32_t) { return bit3; };
        world.ignorePair = [this](std::uint32_t, std::uint32_t, const std::vector<TrafficContactEntry>&) {
            return ignore;
        };
        world.pushVector = [this](std::uint32_t pusher, AiVector&, const TrafficContactEntry& e, AiVector* out, bool) {
            calls.push_back("push " + std::to_string(pusher) + ">" + std::to_string(e.id));
            // The contact's id is written into the vector's z, so a later "move 2 2" reads as node
            // 2 moved by the vector that came from contact 2. A null `out` is allowed and skips
            // this.
            if (out != nullptr) *out = {0, 0, float(e.id)};
            return e.id == 2 ? hit : hitR;
        };
        world.message45 = [this](std::uint32_t to, std::uint32_t from, const AiVector* push) {
            // The suffix shows whether a push vector came with the message: "msg 2<9 push" has
            // one, and the answer "msg 9<2" has none.
            calls.push_back("msg " + std::to_string(to) + "<" + std::to_string(from) + (push ? " push" : ""));
        };
        world.isCharacter = [](std::uint32_t id) { return id < 65536; };
        world.squash = [this](std::uint32_t a, std::uint32_t b) {
            calls.push_back("squash " + std::to_string(a) + ">" + std::to_string(b));
        };
        world.moveNode = [this](std::uint32_t id, const AiVector& move) {
            calls.push_back("move " + std::to_string(id) + " " + std::to_string(int(move[2])));
        };
    }
};

TEST(TrafficCarPush, RunsItsStepsInOrder) {
    // Contacts: the pushed owner 2 first, a second owner 3 after it; the car is id 9.
    struct Case {
        const char* name;
        std::function<void(RecordingWorld&, TrafficPushCar&)> set;
        bool slide, answer;
        std::vector<std::string> calls;
    };
    // Read as a path, each row stops or branches one step later. Without 0x200 in the flags of the
    // car or of contact 2, nothing is called. A miss ends after one push, and a hit test ends
    // after the message. With slide on, owner 3 is tried by the car when its flags are 0x100 and
    // passed over when they are 0x200. The end is then either two moves of node 2 and the answer
    // false, or a message back to the car and the answer true.
    const Case cases[] = {
        {"ignored pair", [](auto& w, auto&) { w.ignore = true; }, true, false, {}},
        {"car not pushable", [](auto&, auto& car) { car.flags = 0x100; }, true, false, {}},
        {"contact not pushable", [](auto& w, auto&) { w.flagsA = 0x100; }, true, false, {}},
        {"missed", [](auto& w, auto&) { w.hit = false; }, true, false, {"push 9>2"}},
        {"hit test", [](auto&, auto&) {}, false, true, {"push 9>2", "msg 2<9 push"}},
        {"squashed by a character", [](auto& w, auto& car) { w.bit3 = true; car.id = 9; }, true, false,
         {"push 9>2", "msg 2<9 push", "squash 9>2"}},
        {"passed on to a pushable owner",
         [](auto& w, auto&) { w.flagsR = 0x200; }, true, false,
         {"push 9>2", "msg 2<9 push", "push 2>2", "move 2 2", "move 2 2"}},
        {"meets a solid owner, then passes on",
         [](auto&, auto&) {}, true, false,
         {"push 9>2", "msg 2<9 push", "push 9>3", "push 2>2", "move 2 2", "move 2 2"}},
        {"no pass-on", [](auto&, auto& car) { car.flags = 0x2200; }, true, true,
         {"push 9>2", "msg 2<9 push", "push 9>3", "msg 9<2"}},
        {"a solid pushed owner", [](auto& w, auto&) { w.flagsA = 0x300; }, true, true,
         {"push 9>2", "msg 2<9 push", "push 9>3", "msg 9<2"}},
    };
    for (const Case& c : cases) {
        RecordingWorld recording;
        TrafficPushCar car{9, 0x200};
        // The row's changes go in before the push function is made, so it is built from the
        // changed car and world.
        c.set(recording, car);
        const TrafficPushFunction push = makeTrafficCarPush(car, recording.world);
        std::vector<TrafficContactEntry> contacts{{4, 2, 0, 0}, {0, 3, 0, 0}};
        AiVector move{0, 0, 1};
        EXPECT_EQ(push(move, 0, contacts, c.slide), c.answer) << c.name;
        EXPECT_EQ(recording.calls, c.calls) << c.name;
    }
    RecordingWorld missing;
    missing.world.ignorePair = nullptr;
    std::vector<TrafficContactEntry> contacts{{4, 2, 0, 0}};
    AiVector move{};
    // An unset hook has to be reported by name as a logic_error. Making the push and calling it
    // both happen inside the lambda, so either step may be the one that throws.
    EXPECT_EQ(ts::errorTextOf<std::logic_error>(
                  [&] { makeTrafficCarPush({9, 0x200}, missing.world)(move, 0, contacts, false); }),
              "traffic push: missing hook ignorePair");
}

TEST(CarPushEvents, DirectPushesOpenASecondEventAndOnlyCarKindsHit) {
    CharacterPushSender pusher;
    pusher.id = 70000;
    pusher.kind = 179;
    pusher.frame = ts::identityFrame({0, 0, 0});
    pusher.depth = 4;
    pusher.speed = 6;
    // The loop leaves the pusher's kind at 184, the one that does not hit. The delivery further
    // down uses the same pusher, so reordering this list would change what it tests.
    for (const std::uint8_t kind : {179, 183, 243, 184}) {
        pusher.kind = kind;
        EXPECT_EQ(receiveCarPush(pusher, {0, 0, 3}, 0).hit.has_value(), kind != 184) << int(kind);
    }
    EXPECT_FALSE(receiveCarPush(std::nullopt, {0, 0, 3}, 0).hit.has_value());
    CharacterPushSender unnamed = pusher;
    unnamed.id = 0;
    const CarPushHit none = receiveCarPush(unnamed, {0, 0, 3}, 0);
    EXPECT_EQ(none.kind, 1);
    EXPECT_TRUE(none.closing);
    EXPECT_FALSE(none.direct);

    pusher.direct = 1;
    CarPushCharacter character;
    character.id = 12;
    character.kind = 153;
    ThrowFinisherOther other;
    other.id = 40;
    const CarPushDelivery delivery =
        deliverCarPush(character, pusher, other, 153, CharacterHitSender{{1, 2, 3, 4}}, {0, 0, 0}, std::nullopt);
    EXPECT_TRUE(delivery.push.direct);
    EXPECT_EQ(delivery.push.directId, 70000u);
    EXPECT_FALSE(delivery.push.hit.has_value());
    ASSERT_TRUE(delivery.first.has_value());  // knock-back from the other party
    EXPECT_EQ(delivery.first->otherId, 40u);
    ASSERT_TRUE(delivery.second.has_value());  // present, but without an other party it is empty
    EXPECT_TRUE(delivery.secondPresent);
    EXPECT_EQ(delivery.second->otherId, 0u);
    EXPECT_FALSE(delivery.second->hit.has_value());

    CarPushTarget target;
    // With no hit in the push there is no outcome to return, yet the target is still marked as
    // struck.
    EXPECT_FALSE(applyCarPushToCharacter(target, delivery).has_value());
    EXPECT_TRUE(target.struck);
}

TEST(CarPushEvents, ThrowFinisherAndKnockBackEvents) {
    const CharacterHitSender sender{{7, 1, 0, 2}};
    // The base case is an object in flight, thrown by 5, while the character tested is 12. Each
    // row copies it and changes only what it names.
    ThrowFinisherOther flying;
    flying.id = 40;
    flying.inFlight = 1;
    flying.thrown = 1;
    flying.active = 1;
    flying.throwerId = 5;
    struct Case {
        const char* name;
        std::function<void(ThrowFinisherOther&)> change;
        AiVector position;
        std::optional<std::uint16_t> heading;  // none: no event
        bool event;
    };
    // Headings divide a full turn into 65536 steps, starting at +z and growing towards +x: +x is a
    // quarter, 16384, and -x is three quarters, 49152. A zero distance or a NaN must give 0. For
    // an object at rest and throwable, state 7 makes an event and state 2 does not, while
    // `blocked` suppresses it even in state 7.
    const Case cases[] = {
        {"east of it", [](auto&) {}, {1, 0, 0}, 16384, true},
        {"south of it", [](auto&) {}, {0, 0, -1}, 32768, true},
        {"west of it", [](auto&) {}, {-1, 0, 0}, 49152, true},
        {"on top of it", [](auto&) {}, {0, 0, 0}, 0, true},
        {"not a number", [](auto&) {}, {std::nanf(""), 0, 0}, 0, true},
        {"its own thrower", [](auto& o) { o.throwerId = 12; }, {1, 0, 0}, std::nullopt, false},
        {"finished", [](auto& o) { o.finished = 1; }, {1, 0, 0}, std::nullopt, false},
        {"inactive", [](auto& o) { o.active = 0; }, {1, 0, 0}, std::nullopt, false},
        {"throwable at rest", [](auto& o) { o.inFlight = 0; o.throwable = 1; o.state = 7; }, {1, 0, 0}, std::nullopt, true},
        {"blocked", [](auto& o) { o.inFlight = 0; o.throwable = 1; o.blocked = 1; o.state = 7; }, {1, 0, 0}, std::nullopt, false},
        {"wrong state", [](auto& o) { o.inFlight = 0; o.throwable = 1; o.state = 2; }, {1, 0, 0}, std::nullopt, false},
        {"always hit kind", [](auto& o) { o.inFlight = 0; o.kind = 85; }, {1, 0, 0}, std::nullopt, true},
        {"no id", [](auto& o) { o.id = 0; }, {1, 0, 0}, std::nullopt, false},
    };
    for (const Case& c : cases) {
        ThrowFinisherOther other = flying;
        c.change(other);
        const auto event = characterCollisionEvent(409, 17, sender, 12, c.position, other);
        ASSERT_EQ(event.has_value(), c.event) << c.name;
        if (!c.event) continue;
        EXPECT_EQ(event->otherId, 40u);
        // An empty heading only skips this check, since rows such as "throwable at rest" still
        // expect an event. The difference is taken on plain ints without wrapping, so 65535 would
        // not pass for 0.
        if (c.heading) {
            ASSERT_TRUE(event->heading.has_value()) << c.name;
            EXPECT_NEAR(int(*event->heading), int(*c.heading), 1) << c.name;
        }
        ASSERT_TRUE(event->hit.has_value());
        EXPECT_EQ(event->hit->senderKind, 7);
        EXPECT_EQ(event->hit->hitKind, 15);
        EXPECT_EQ(event->hit->damage, 1);
        EXPECT_TRUE(event->closing);
    }
    EXPECT_FALSE(throwFinisherEvent(sender, 12, {}, std::nullopt).has_value());
    EXPECT_FALSE(characterCollisionEvent(409, 19, sender, 12, {}, flying).has_value());
    EXPECT_FALSE(characterCollisionEvent(197, 17, sender, 12, {}, flying).has_value());
    const auto knock = superKnockbackEvent(18, 40);
    ASSERT_TRUE(knock.has_value());
    EXPECT_EQ(knock->hit->damage, 1);
    EXPECT_EQ(knock->hit->hitKind, 0);
    EXPECT_FALSE(superKnockbackEvent(16, 40).has_value());
    // The result is dereferenced at once, so an event has to exist even without another party;
    // only its hit is empty.
    EXPECT_FALSE(superKnockbackEvent(17, std::nullopt)->hit.has_value());
    const CharacterHitMessage squash = trafficSquashHit(sender, 2);
    EXPECT_EQ(squash.damage, 32000);
    EXPECT_EQ(squash.strength, 2);
    EXPECT_EQ(squash.grab, 2);
}

TEST(TrafficStaticShapeBoxes, TakesTheRootBoxesOfTheLevelsOwnShapes) {
    CollisionWorld world;
    // Entries are added in a fixed order because the result is read by index. Of the four calls
    // below, only the first and the last give a box: the second differs from the first just in its
    // owner, and the third just in its layer.
    const auto add = [&](std::vector<ts::FixtureTriangle> triangles, std::uint32_t layer, const char* owner) {
        CollisionWorld::Entry entry;
        entry.item = ts::collisionItem(triangles);
        entry.layer = layer;
        entry.owner = owner;
        world.entries.push_back(std::move(entry));
    };
    add(ts::wall(0, 0, 4, 0, 0, 2), 1, "");
    add(ts::wall(0, 0, 4, 0, 0, 2), 1, "door");
    add(ts::wall(0, 0, 4, 0, 0, 2), 2, "");
    add(ts::corridorWalls(-1, 1, 0, 6, 0, 3), 1, "");
    world.entries.push_back({});  // no nodes
    vorel::assets::ObjectCollision crate;
    crate.name = "";
    crate.kind = 1;
    crate.matrix = ts::translation(0, 0, 0);
    crate.halfExtent = {1, 1, 1};
    world.addObject(crate);  // a placed box
    const auto boxes = trafficStaticShapeBoxes(world);
    ASSERT_EQ(boxes.size(), 2u);
    for (int i = 0; i < 3; ++i) {
        // The wall runs from x 0 to 4 at z 0 and is 2 high, so its centre is (2, 1, 0). The
        // corridor spans x -1 to 1, z 0 to 6 and height 0 to 3, which gives the centre (0, 1.5, 3)
        // and half extents (1, 1.5, 3).
        EXPECT_NEAR(boxes[0].centre[i], (AiVector{2, 1, 0})[i], 1e-5f);
        EXPECT_NEAR(boxes[1].centre[i], (AiVector{0, 1.5f, 3})[i], 1e-5f);
        EXPECT_NEAR(boxes[1].halfExtents[i], (AiVector{1, 1.5f, 3})[i], 1e-5f);
    }
}

}  // namespace
