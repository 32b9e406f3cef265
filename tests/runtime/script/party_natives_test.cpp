// The party natives through a script, and the progress-driven party operations over slot
// images built with the fixture kit's save writers.
#include "runtime/script/party_natives.hpp"

#include "tests/runtime/script/script_fixture.hpp"
#include "tests/support/save_writer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace vorel::assets;
using namespace vorel::runtime;
using namespace vorel::testsupport;

// Runs the given calls as script "s" while it is being constructed, so a test sees the state the
// script left behind. Anything the script must find beforehand has to be set in the constructor; a
// test that changes the state later must start the script again.
struct PartyWorld {
    ScriptWorld world;
    explicit PartyWorld(std::vector<ScriptCall> calls) : world(singleScriptLevel(std::move(calls))) {
        // Script arguments can name variables, so these two let a call pass NaN or infinity by
        // writing "nan" or "inf". They must be set before start, which already evaluates the
        // arguments.
        world.runner.variables[nameHash("nan")] = std::nanf("");
        world.runner.variables[nameHash("inf")] = std::numeric_limits<float>::infinity();
        world.runner.start("s");
    }
    PartyNativeState& party() { return world.runner.party; }
};

TEST(PartyNatives, WeaponHands) {
    EXPECT_EQ(weaponHandOf(0.0f), 0u);
    EXPECT_EQ(weaponHandOf(-0.0f), 0u);
    EXPECT_EQ(weaponHandOf(2.0f), 1u);
    EXPECT_EQ(weaponHandOf(1.0f), 2u);
    EXPECT_EQ(weaponHandOf(3.0f), 2u);
    // Only 0 and 2 have hands of their own. Other values, NaN included, fall through to hand 2;
    // -0.0 compares equal to 0 and so gives hand 0.
    EXPECT_EQ(weaponHandOf(std::nanf("")), 2u);

    PartyWorld w({scriptCall("setweaponenabled", {"Guard", "2"}), scriptCall("setweaponenabled", {"guard", "3"}),
                  scriptCall("setweaponenabled", {"guard", "0"}), scriptCall("SetWeaponEnabled", {"Player1", "3"}),
                  scriptCall("setweaponenabled", {"player1", "0"})});
    std::vector<std::pair<std::string, std::uint32_t>> hands;
    for (const WeaponRequest& r : w.party().weaponRequests) hands.emplace_back(r.object, r.hand);
    // The guard's value 3 gives hand 2, but the player's value 3 is queued with hand 0: for the
    // player the value shows up in the weapon flags instead.
    EXPECT_EQ(hands, (std::vector<std::pair<std::string, std::uint32_t>>{
                         {"guard", 1}, {"guard", 2}, {"guard", 0}, {"player1", 0}, {"player1", 0}}));
    // Value 0 for the player leaves the flags the value 3 set.
    EXPECT_EQ(w.party().playerWeaponFlags, (std::array<bool, 4>{true, true, true, true}));
}

TEST(PartyNatives, RecordsOfCharacters) {
    PartyWorld w({
        scriptCall("swapallegiance", {"Thug"}),
        scriptCall("swapallegiance", {"thug"}),
        scriptCall("charsetallowvehicleentry", {"thug", "0.5"}),
        scriptCall("charsetallowvehicleentry", {"boss", "inf"}),
        scriptCall("getinmech", {"mech"}),  // needs two names
        scriptCall("getinmech", {"walker", "Pilot"}),
        scriptCall("getoutmech", {"walker"}),
        scriptCall("getinmech", {"mech2", "Ace"}),
        scriptCall("charsetskydivemode", {"player1", "0.5"}),
        scriptCall("firebeamweapon", {"tower", "300", "1.5", "-2"}),
        scriptCall("walnuts_hit", {"boss"}),
        scriptCall("1-8_runfromarrest", {"Runner"}),
        scriptCall("rex_grapplepull_done", {"rex"}),
        scriptCall("relockvorelplainclothes"),
        scriptCall("usepet", {"a", "b"}),
    });
    PartyNativeState& p = w.party();
    // Names are folded to lower case before they are counted, so "Thug" and "thug" share one
    // record.
    EXPECT_EQ(p.allegianceSwaps("thug"), 2u);
    EXPECT_EQ(p.allegianceSwaps("boss"), 0u);
    // The value is cut to a whole number before it is tested, so 0.5 counts as 0 and forbids
    // entry, while infinity allows it. A character without a record gives no answer rather than
    // false.
    EXPECT_EQ(p.vehicleEntryAllowed("thug"), std::optional<bool>(false));
    EXPECT_EQ(p.vehicleEntryAllowed("boss"), std::optional<bool>(true));
    EXPECT_FALSE(p.vehicleEntryAllowed("nobody").has_value());
    EXPECT_FALSE(p.pilotOf("mech").has_value());
    // Getting out removes the pilot recorded by the earlier call, so only mech2 still has one.
    EXPECT_FALSE(p.pilotOf("walker").has_value());
    EXPECT_EQ(p.pilotOf("mech2"), std::optional<std::string>("ace"));
    ASSERT_EQ(p.skydiveRequests.size(), 1u);
    // 0.5 is cut to 0 and turns the mode off, yet the request is still queued and the factor is
    // still set.
    EXPECT_FALSE(p.skydiveRequests[0].enabled);
    EXPECT_EQ(p.skydiveRequests[0].mark, 0x01);
    EXPECT_EQ(p.skydiveFactor, std::optional<float>(0.707047f));
    ASSERT_EQ(p.beamShots.size(), 1u);
    // The count keeps only its low byte, so 300 becomes 44.
    EXPECT_EQ(p.beamShots[0].count, 300 - 256);
    EXPECT_EQ(p.beamShots[0].a, 1.5f);
    EXPECT_EQ(p.beamShots[0].b, -2.0f);
    std::vector<std::pair<std::string, int>> boss;
    for (const BossRequest& r : p.bossRequests) boss.emplace_back(r.object, r.code);
    // Three different natives feed this one queue in call order, and the code tells their requests
    // apart.
    EXPECT_EQ(boss, (std::vector<std::pair<std::string, int>>{{"boss", 5}, {"runner", 2}, {"rex", 8}}));
    EXPECT_EQ(p.runFromArrest, (std::vector<std::string>{"runner"}));
    // The leader is 9, so the relock only counts.
    EXPECT_EQ(p.relockCalls, 1u);
    EXPECT_FALSE(p.freePlaySwap.has_value());
    EXPECT_FALSE(w.world.runner.variable("b").has_value());  // usepet answers nothing
}

TEST(PartyNatives, FreePlaySwapCharactersSaturate) {
    struct Case {
        const char* value;
        std::uint16_t character;
    };
    // Values within the signed 32-bit range keep their low 16 bits: 70000 - 65536 = 4464. Values
    // beyond it stop at a limit first, so 3000000000 gives 65535 and not the 24064 that plain
    // wrapping would give.
    const Case cases[] = {{"70000", 4464}, {"3000000000", 65535}, {"-3000000000", 0}, {"nan", 0}, {"inf", 65535}, {"12.9", 12}};
    for (const Case& c : cases) {
        PartyWorld w({scriptCall("superfreeplayswap", {"Player1", c.value})});
        ASSERT_TRUE(w.party().freePlaySwap.has_value()) << c.value;
        EXPECT_EQ(w.party().freePlaySwap->character, c.character) << c.value;
        EXPECT_EQ(w.party().freePlaySwap->object, "player1");
        EXPECT_EQ(w.party().freePlaySwapCalls, 1u);
    }
    PartyWorld relock({scriptCall("relockvorelplainclothes")});
    // The constructor has already run the script once without this leader. Only the second start
    // sees leader 16, and then the relock asks for a swap to character 9.
    relock.party().manager.leader = 16;
    relock.world.runner.start("s");
    ASSERT_TRUE(relock.party().freePlaySwap.has_value());
    EXPECT_EQ(relock.party().freePlaySwap->character, 9);
}

TEST(PartyNatives, DowntownIntroPlaysOnceWhenTheProgressAllowsIt) {
    Bytes slot(kSaveSlotBytes, 0);
    PartyNativeState state;
    auto intro = [&] { return state.run(PartyNativeKind::HackPlayDowntownIntro, {}, {}, slot); };
    EXPECT_EQ(intro(), std::optional<float>(0.0f));  // level 8 not unlocked
    // Bit 16 counted from byte 20960 is the lowest bit of byte 20962. The shortened image below
    // ends just before that byte.
    setSlotBit(slot, 20960, 16);
    EXPECT_EQ(intro(), std::optional<float>(1.0f));
    // The image has not changed since the last call; the state itself remembers that the intro was
    // granted. A refusal does not use it up, as the first call shows.
    EXPECT_EQ(intro(), std::optional<float>(0.0f));

    // A fresh state is needed because the first one has already granted the intro.
    PartyNativeState seen;
    putLevelBlock(slot, 8, levelStateRecords({}), 2);
    EXPECT_EQ(seen.run(PartyNativeKind::HackPlayDowntownIntro, {}, {}, slot), std::optional<float>(0.0f));
    putLevelBlock(slot, 8, levelStateRecords({}), 1);
    EXPECT_EQ(seen.run(PartyNativeKind::HackPlayDowntownIntro, {}, {}, slot), std::optional<float>(1.0f));
    // An image too short for the flag reads it as clear.
    PartyNativeState shortImage;
    EXPECT_EQ(shortImage.run(PartyNativeKind::HackPlayDowntownIntro, {}, {}, std::span(slot).first(20962)),
              std::optional<float>(0.0f));

    // Through a script, with the runner's image, the variable receives the answer.
    PartyWorld w({scriptCall("hack_playdowntownintro", {"played"})});
    EXPECT_EQ(w.world.value("played"), 0.0f);
}

TEST(PartyNatives, ProgressDrivenOperationsReadTheUnlockBytes) {
    Bytes slot(kSaveSlotBytes, 0);
    slot[20923] = 0x05;
    slot[20924] = 0x01;
    PartyNativeState state;
    state.takeGroupBytes(slot);
    // The byte at 20923 supplies bits 0 to 7 and the next one bits 8 to 15: 0x05 + 0x100 = 0x105.
    EXPECT_EQ(state.manager.unlockBits, 0x105);
    state.takeGroupBytes(std::span(slot).first(20924));  // the second byte lies beyond the image
    // The bits are replaced, not merged, so the high bit from the previous copy is gone.
    EXPECT_EQ(state.manager.unlockBits, 0x05);

    slot[20923] = 0xFF;
    state.manager.setUp(PartyList{{9, 19, 29}, 3});
    state.characterLocked(19.7f, slot);
    EXPECT_TRUE(state.manager.members[1].removed);
    state.characterUnlocked(65536.0f + 19.0f, slot);  // the low 16 bits name 19
    EXPECT_FALSE(state.manager.members[1].removed);
    // Out-of-range values and NaN must not turn into the number of a member, so the three usable
    // members stay.
    for (const float odd : {3e9f, -3e9f, std::nanf(""), -std::numeric_limits<float>::infinity()}) {
        state.characterLocked(odd, slot);
        EXPECT_EQ(state.manager.usableCount, 3) << odd;
    }

    // Requests for a player slot: not a member, already leading, swapped.
    struct Case {
        PartyRequest request;
        std::uint32_t result;
        bool swapped;
    };
    // The cases share one state, so their order matters: 9 must still lead in the second case, and
    // the third makes 29 the leader.
    const Case cases[] = {
        {{1, 12, true, 0, std::nullopt}, 0, false},
        {{0, 9, false, 0, std::nullopt}, 1, false},
        {{0, 29, false, 0, std::nullopt}, 2, true},
    };
    for (const Case& c : cases) {
        // The call writes its result and swap into the request, so it works on a copy and the
        // original remains for comparing the fields that must not change.
        PartyRequest request = c.request;
        state.setPartyCharacter(request, slot);
        EXPECT_EQ(request.result, c.result) << request.character;
        EXPECT_EQ(request.swap.has_value(), c.swapped) << request.character;
        EXPECT_EQ(request.player, c.request.player);
        EXPECT_EQ(request.suppressEffects, c.request.suppressEffects);
    }
}

TEST(PartyNatives, PartyRequestsAreTakenOnce) {
    ScriptWorld world(singleScriptLevel({}));
    world.runner.partyRequests.push_back({1, 12, true, 0, std::nullopt});
    const auto taken = world.runner.takePartyRequests();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].character, 12);
    EXPECT_TRUE(world.runner.takePartyRequests().empty());
}

TEST(PartyNatives, SetPartyCharacterQueuesRequestsForPlayerSlots) {
    struct Case {
        std::vector<std::string> args;
        std::uint32_t player;
        std::uint16_t character;
        bool suppress;
    };
    // The player name is matched without regard to case and becomes an index from 0. The last
    // value is cut to a whole number, so 0.5 and NaN do not suppress effects but infinity does.
    const Case cases[] = {
        {{"PLAYER2", "12", "1"}, 1, 12, true},
        {{"player1", "3.7", "0"}, 0, 3, false},
        {{"Player1", "70000", "0.5"}, 0, 4464, false},
        {{"player1", "3000000000", "nan"}, 0, 65535, false},
        {{"player1", "nan", "inf"}, 0, 0, true},
    };
    for (const Case& c : cases) {
        PartyWorld w({scriptCall("SetPartyCharacter", c.args)});
        const auto requests = w.world.runner.takePartyRequests();
        ASSERT_EQ(requests.size(), 1u) << c.args[1];
        EXPECT_EQ(requests[0].player, c.player) << c.args[1];
        EXPECT_EQ(requests[0].character, c.character) << c.args[1];
        EXPECT_EQ(requests[0].suppressEffects, c.suppress) << c.args[1];
        EXPECT_EQ(requests[0].result, 0u) << c.args[1];  // nobody is in the party yet
        EXPECT_FALSE(requests[0].swap.has_value());
    }
    // Nothing is queued for "player3", nor for a call that lacks its third argument.
    PartyWorld none({scriptCall("setpartycharacter", {"player3", "12", "1"}),
                     scriptCall("setpartycharacter", {"player1", "12"})});
    EXPECT_TRUE(none.world.runner.takePartyRequests().empty());
}

TEST(PartyNatives, ProgressNativesLockAndUnlockPartyMembers) {
    // The wait splits the script in two, so the locked state can be checked after start and the
    // rest after one update. The unlock must come before the party change, because a locked member
    // cannot be swapped in.
    ScriptWorld world(singleScriptLevel({scriptCall("lockcharacter", {"19"}), scriptCall("=", {"locked", "1"}),
                                 scriptCall("wait", {"0"}), scriptCall("unlockcharacter", {"19"}),
                                 scriptCall("setpartycharacter", {"player1", "19", "0"})}));
    Bytes slot(kSaveSlotBytes, 0);
    slot[20923] = 0x07;  // slots 0 to 2 unlocked
    world.runner.progress.setSlotImage(slot);
    PartyManager& manager = world.runner.party.manager;
    manager.setUp(PartyList{{9, 19, 29}, 3});
    // The first member is usable even without its unlock bit, which is why the count is 1 and not
    // 0.
    ASSERT_EQ(manager.usableCount, 1);  // set up before the unlock bits were copied
    world.runner.party.takeGroupBytes(world.runner.progress.image);
    // Set-up decides who is locked from the bits it finds, so it has to follow the copy.
    manager.setUp(PartyList{{9, 19, 29}, 3});
    ASSERT_EQ(manager.usableCount, 3);

    world.runner.start("s");
    EXPECT_TRUE(manager.members[1].removed);
    world.runner.update(1.0f / 30);
    EXPECT_FALSE(manager.members[1].removed);
    const auto requests = world.runner.takePartyRequests();
    ASSERT_EQ(requests.size(), 1u);
    // The swap is already carried out when the request is taken: the request only reports it, and
    // the leader has changed by then.
    EXPECT_EQ(requests[0].result, 2u);
    ASSERT_TRUE(requests[0].swap.has_value());
    EXPECT_EQ(requests[0].swap->character, 19);
    EXPECT_EQ(manager.leader, 19);
}

}  // namespace
