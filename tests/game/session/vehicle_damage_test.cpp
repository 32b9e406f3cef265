// Vehicle damage in a session: hearts lost, the break into a wreck and its return, the hit
// flash tint, pursuit hits, smashed props, the cop whistle, level characters boarding and
// leaving, and characters who left a vehicle becoming arrestable.
#include "game/session/level_session.hpp"

#include "assets/path_name_hash.hpp"
#include "tests/runtime/script/script_fixture.hpp"
#include "tests/support/car_level_kit.hpp"
#include "tests/support/character_fixture.hpp"
#include "tests/support/gl_context.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/player_session.hpp"
#include "tests/support/session_inputs.hpp"
#include "tests/support/use_objects_kit.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace vorel::testsupport;

// At this step 61 updates come to 2.013 s, just past the 2.0 s a wreck lasts; the update counts in
// the tests below depend on it.
constexpr float kDt = 0.033f;

// Runs one update and returns what it wrote to stdout. GoogleTest allows one stdout capture at a
// time, so this can't be called inside printed or the other way round.
std::string update(game_level::LevelSession& session, const vorel::runtime::PadState& pad = {}) {
    testing::internal::CaptureStdout();
    session.simulate(kDt, pad);
    return testing::internal::GetCapturedStdout();
}

// Captures the output of a direct call into the session. No update runs, so lines from such a call
// carry the count the session already had, which is update 0 on a fresh one. The capture ends
// after f returns, so f has to return normally.
template <typename F>
std::string printed(F&& f) {
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
}

// Goes from boarding row 0 to its record through boardingRecordIndices, as the two lists are
// indexed separately. The result is a reference, so tests set hearts and state directly on the
// live record.
vorel::runtime::VehicleRecord& carRecord(game_level::LevelSession& s) {
    return s.vehicles->set().records[s.boardingRecordIndices[0]];
}

// One heart of damage. The expected heart line prints this kind as type 11.
vorel::runtime::DamageMessage collision() {
    vorel::runtime::DamageMessage message;
    message.amount = 1;
    message.kind = vorel::runtime::kDamageCollision;
    return message;
}

TEST(SessionVehicleDamage, TheLastHeartBreaksTheVehicleWhichComesBackAtItsLoadPlace) {
    REQUIRE_GL();
    PlayerSession session(carLevelKit());
    game_level::LevelSession& s = *session;
    // Copied before any damage, since the row's own matrix is what the return writes to and is
    // compared with this at the end.
    const std::array<float, 16> loaded = s.boardingVehicles[0].matrix;
    ASSERT_TRUE(s.particles && s.particles->system);
    // Smoke is started by hand so that the break has something to stop; without it the later check
    // for no smoke would pass for nothing.
    s.effects.startSmoke(0, *s.particles->system, 1, {0, 0, 0});
    ASSERT_TRUE(s.effects.smoke(0).has_value());
    // With one heart left, the single collision of amount 1 is the one that breaks the vehicle.
    carRecord(s).hearts = 1;
    const std::string broke = printed([&] { s.applyVehicleDamage(0, collision(), 7); });
    // The heart line names the vehicle as its record does, the break line by its row's name.
    const std::size_t lost = broke.find("vehicle Car01: heart lost (type 11, 7 m/s), 0 left, destroyed\n");
    const std::size_t broken = broke.find("vehicle car01: broken at update 0 (");
    ASSERT_NE(lost, std::string::npos) << broke;
    ASSERT_NE(broken, std::string::npos) << broke;
    // The heart must be reported lost before the break it causes.
    EXPECT_LT(lost, broken);
    EXPECT_FALSE(s.effects.smoke(0).has_value());  // stopped in the same update
    EXPECT_TRUE(s.vehicleDriveBroken(0));
    // With a wreck count of 4, index 3 is still shown and index 4 is hidden. The drawable asked
    // for without an index is hidden as well.
    EXPECT_TRUE(s.wreckHides(s.vehicleDrives[0].drawableIndex, std::nullopt));
    EXPECT_FALSE(s.wreckHides(s.vehicleDrives[0].drawableIndex, 3));
    EXPECT_TRUE(s.wreckHides(s.vehicleDrives[0].drawableIndex, 4));
    EXPECT_EQ(s.vehicleDrives[0].wreck.count, 4);
    // It stays a wreck through 2.0 s and comes back at the first update after.
    std::string out;
    // These are updates 0 to 60. Update 60 begins 60 x 0.033 = 1.98 s after the break, still
    // inside the 2.0 s, so no return line may appear yet.
    for (int k = 0; k < 61; ++k) out += update(s);
    EXPECT_EQ(out.find("back with"), std::string::npos) << out;
    EXPECT_TRUE(s.vehicleDriveBroken(0));
    // Update 61 begins 61 x 0.033 = 2.013 s after the break, the first one past 2.0 s.
    out = update(s);
    EXPECT_NE(out.find("vehicle car01: back with 3 hearts at update 61 ("), std::string::npos) << out;
    EXPECT_FALSE(s.vehicleDriveBroken(0));
    for (std::size_t i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(s.boardingVehicles[0].matrix[i], loaded[i]) << i;
    EXPECT_EQ(carRecord(s).hearts, 3u);
}

TEST(SessionVehicleDamage, TheReturnPlaceIsTheOldestOfTheSevenLatestGoodOnes) {
    REQUIRE_GL();
    PlayerSession session(carLevelKit());
    game_level::LevelSession& s = *session;
    auto& drive = s.vehicleDrives[0];
    // No update runs in this test, so the flag that lets a place be recorded is set by hand.
    drive.returnPlaceGood = true;
    for (int k = 1; k <= 9; ++k) {
        // Element 12 is the x of the position, so each recorded place can be told apart by its
        // number.
        s.boardingVehicles[0].matrix[12] = static_cast<float>(k);
        s.recordVehicleReturnPlace(0);
    }
    EXPECT_FLOAT_EQ(drive.history.oldest[12], 3.0f);  // 3 to 9 are the seven latest
    // Nothing is recorded while the vehicle is broken.
    carRecord(s).state = 6;
    s.boardingVehicles[0].matrix[12] = 50;
    s.recordVehicleReturnPlace(0);
    EXPECT_FLOAT_EQ(drive.history.oldest[12], 3.0f);
}

// The lowest byte becomes the first component. In 0x00FF8000 the bytes from the low end are 00, 80
// and FF, giving 0, 128/255 and 1; the top byte is left out.
TEST(SessionVehicleDamage, TheFlashTintIsTheColoursLowThreeBytes) {
    const std::array<float, 3> tint = game_level::vehicleFlashTint(0x00FF8000u);
    EXPECT_FLOAT_EQ(tint[0], 0.0f);
    EXPECT_FLOAT_EQ(tint[1], 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(tint[2], 1.0f);
}

// The car level with its car named "Thief01", and the two triggers a pursuit's end fires: one
// owned by the car, one owned by nobody (the level's).
vorel::testsupport::GameRunFixture thiefLevelKit() {
    vorel::assets::Level level = carLevel();
    for (vorel::assets::LevelObject& object : level.objects) {
        // The new name has to match the owner given to the first trigger below. The session's own
        // rows then carry it in lower case, as thief01.
        if (object.name == "Car01") object.name = "Thief01";
    }
    // The order of these three matters: the pursuit test expects pending triggers 0 and 1, which
    // are positions in the level's trigger list.
    level.triggers.push_back(levelTrigger("thiefEnded", "Thief01", "", "VehicleVorelEnded", ""));
    level.triggers.push_back(levelTrigger("levelEnded", "", "", "VehicleVorelEnded", ""));
    // Owned by another character, this one must stay silent; if it fired, index 2 would show up
    // among the pending triggers.
    level.triggers.push_back(levelTrigger("otherEnded", "Goon1", "", "VehicleVorelEnded", ""));
    return carLevelKit().with("level", kGameRunLevel, levelFile(level));
}

TEST(SessionVehicleDamage, APursuedCarsLastHeartOnlyRequestsDriverStateSix) {
    REQUIRE_GL();
    PlayerSession session(thiefLevelKit());
    game_level::LevelSession& s = *session;
    ASSERT_EQ(s.boardingVehicles.size(), 1u);
    // Checked before the AI record is made, because the matrix looked up under this name is
    // dereferenced without a test.
    ASSERT_EQ(s.boardingVehicles[0].name, "thief01");
    vorel::runtime::VehicleAiRecord& ai = s.runner.vehicleAi.create("thief01", *s.scriptCarNodeMatrix("thief01"));
    // Being pursued is what changes the outcome. The last heart still goes, but in place of a
    // break and a wreck the driver is asked to take state 6.
    ai.driver.state = vorel::runtime::kDriverPursued;
    carRecord(s).hearts = 1;
    vorel::runtime::ContactOther other;
    other.vehicle = true;
    const std::string hit = printed([&] { s.voreldCarImpact(0, 30, other); });
    EXPECT_EQ(hit, "vehicle thief01: driver state 6 requested at update 0\n");
    EXPECT_EQ(carRecord(s).hearts, 0u);
    EXPECT_FALSE(s.vehicleDriveBroken(0));
    // With the hearts already at 0 a repeated hit prints nothing, so the request is made once and
    // not at every further contact.
    EXPECT_EQ(printed([&] { s.voreldCarImpact(0, 30, other); }), "");
    EXPECT_EQ(printed([&] { s.voreldCarImpact(0, 3, other); }), "");
}

TEST(SessionVehicleDamage, APursuitEndsWhenTheDriverTakesStateSix) {
    REQUIRE_GL();
    PlayerSession session(thiefLevelKit());
    game_level::LevelSession& s = *session;
    vorel::runtime::VehicleAiRecord& ai = s.runner.vehicleAi.create("thief01", *s.scriptCarNodeMatrix("thief01"));
    ai.driver.route = vorel::assets::nameHash(kCarKitPath);
    ai.driver.state = vorel::runtime::kDriverPursued;
    // The request is set directly, standing in for the one a last heart makes. The output below
    // shows it being taken up as state 6.
    ai.driver.requestedState = vorel::runtime::kDriverStopping;
    ai.kinematic = 1;
    // Emptied so that the comparison below sees just the triggers fired by this one call.
    s.runner.pendingTriggers.clear();
    const std::string out = printed([&] { s.runScriptCar(0, kDt, false); });
    const std::size_t state = out.find("vehicle thief01: driver state 6 at update 0\n");
    const std::size_t ended = out.find("vehicle thief01: vorel ended at update 0\n");
    EXPECT_NE(state, std::string::npos) << out;
    EXPECT_NE(ended, std::string::npos) << out;
    EXPECT_EQ(ai.kinematic, 0);  // the stopped car is left to its body
    // The end is heard by the car's own trigger and, flagged, by the level's; nobody else's.
    EXPECT_EQ(s.runner.pendingTriggers, (std::vector<std::size_t>{0, 1}));
    // A car without an enabled driver is driven by its own command.
    ai.driver.flags = 0;
    EXPECT_FALSE(s.runScriptCar(0, kDt, false).has_value());
}

// A hard contact's brick burst hands out as many super bricks as the impact is worth, even
// with the super bricks of props switched off by script.
TEST(SessionVehicleEffects, AContactsBrickBurstCarriesTheImpactsSuperBricks) {
    REQUIRE_GL();
    GameRunFixture fixture = carLevelKit();
    addCharBits(fixture);  // super debris SBDebris01 to SBDebris03, each worth 1
    struct Case {
        int value;
        bool scriptOff;
        int supers;
    };
    // The burst gives one super brick per point of value until the fixture's three pieces run out,
    // so 2 gives 2 but 5 gives 3. The fourth case repeats value 2 with the script switch off and
    // must still give 2.
    for (const Case& c : {Case{0, false, 0}, Case{1, false, 1}, Case{2, false, 2}, Case{2, true, 2}, Case{5, false, 3}}) {
        // A new session for each case, so pieces handed out by the case before are not counted
        // again.
        PlayerSession session(fixture);
        game_level::LevelSession& s = *session;
        ASSERT_TRUE(s.effects.loaded);
        // The enabled value is false in every case; what varies is the flag saying that it was
        // set, so the switch counts as off in the fourth case alone.
        s.runner.progress.superBricksEnabledSet = c.scriptOff;
        s.runner.progress.superBricksEnabled = false;
        const std::string out = printed([&] { s.vehicleBrickBurst(0, {0, 0.5f, 11}, c.value); });
        EXPECT_EQ(out, "vehicle Car01: " + std::to_string(c.supers) + " super bricks in the brick burst\n")
            << c.value;
        int active = 0;
        // Counts the pieces really in use, so the printed number is checked against the debris
        // state and not just against itself.
        for (const vorel::runtime::DebrisObject& piece : s.effects.debris.superObjects) active += piece.inUse != 0;
        EXPECT_EQ(active, c.supers) << c.value;
    }
}

TEST(SessionVehicleDamage, TargetHeartsOfANameThatIsNoVehicleStillWriteTheLine) {
    REQUIRE_GL();
    PlayerSession session(carLevelKit());
    game_level::LevelSession& s = *session;
    const std::string line = printed([&] { s.showTargetHearts("car01"); });
    // The portrait is the vehicle table's name of its kind (the kit's first row).
    EXPECT_EQ(line, "target hearts car01: 3 of 3 shown, portrait " + s.targetHearts.portraitPath +
                        " at update 0 (the target hearts are not drawn)\n");
    // The expected line above was built from portraitPath itself, so this separate check ties the
    // path to the right vehicle row.
    EXPECT_NE(s.targetHearts.portraitPath.find("Taxi"), std::string::npos) << line;
    const std::string other = printed([&] { s.showTargetHearts("nothing"); });
    // Searching backwards from position 0 can match at the start alone, which makes this a test
    // for the prefix; the rest of the line is left open.
    EXPECT_EQ(other.rfind("target hearts nothing: ", 0), 0u) << other;
}

TEST(SessionVehicleDamage, ADrivingVehicleSmashesAPropItRunsInto) {
    REQUIRE_GL();
    PlayerSession session(carLevelKit());
    game_level::LevelSession& s = *session;
    vorel::runtime::VehiclePropSmasher::Entry crate;
    crate.name = "Crate01";
    crate.collisionDefault = true;
    crate.smashable = true;
    crate.health = 1;
    // Elements 12 to 14 hold the position: the crate stands at the car's x and 2.5 further along
    // z, the direction of the velocity given to the car below.
    crate.prop.matrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, kCarKitCar[0], 0, kCarKitCar[2] + 2.5f, 1};
    crate.prop.bounds = {{0, 0.5f, 0}, {0.5f, 0.5f, 0.5f}};
    // Replaces the whole list, so the crate is entry 0 and no prop of the level can be hit in its
    // place.
    s.propSmasher.entries = {crate};
    s.vehicleDrives[0].modelBounds = {0, 0.5f, 0, 1, 0.5f, 2};
    s.smashProps(0);  // standing still it smashes nothing
    EXPECT_FALSE(s.propSmasher.entries[0].destroyed);
    s.vehicleDrives[0].body.velocity = {0, 0, 5};
    const std::string out = printed([&] { s.smashProps(0); });
    // The smash, then the destroyed prop's effects (none set up for this crate); both lines name
    // the prop as the level writes it.
    EXPECT_EQ(out, "prop Crate01: smashed by car01 at update 0\n"
                   "prop Crate01: explosion particle -1, 0 bricks (no screen shake, flash light, sound or respawn made)\n");
    // The object state is keyed by the lower-case name, though the entry and the printed lines
    // keep the level's spelling.
    EXPECT_TRUE(s.objectState.isDisabled("crate01"));
}

TEST(SessionCopWhistle, DownWhistlesForTheClipsLengthThenGivesIdle) {
    REQUIRE_GL();
    std::string loadLines;
    // The session is built by hand here, as its load output is needed. Locals are destroyed in
    // reverse order, so the session goes before the inputs and the archive it was built from.
    FixtureArchive files(carLevelKit().writer());
    SessionInputs inputs(files.archive());
    const auto session = quietSession(inputs, &loadLines);
    game_level::LevelSession& s = *session;
    EXPECT_NE(loadLines.find("cop whistle: clip 709, 20 updates\n"), std::string::npos) << loadLines;
    s.abilities.characters.assign(game_level::kPlayerAbilityRow + 1, 0);
    // Bit 19 is the ability the whistle asks for; it lies in the low half of the row, the part
    // playerAbilityWord returns.
    s.abilities.characters[game_level::kPlayerAbilityRow] = std::uint64_t{1} << 19;
    vorel::runtime::PadState down;
    down.buttons = vorel::runtime::kButtonDown;
    // An update with no button held comes first, so Down is newly pressed at update 1, the number
    // the start line must show.
    update(s);
    const std::string start = update(s, down);
    EXPECT_EQ(start.find("cop whistle: player state 434 at update 1\n") != std::string::npos, true) << start;
    EXPECT_EQ(s.player->clip, 709);
    std::string out;
    // The clip lasts 20 updates from its start at update 1, so these updates, 2 to 21, end with
    // the return to idle at 1 + 20 = 21.
    for (int k = 0; k < 20; ++k) out += update(s);
    EXPECT_NE(out.find("cop whistle: player state 1 IDLE at update 21\n"), std::string::npos) << out;
    EXPECT_EQ(occurrences(out, "IDLE"), 1u);
    EXPECT_EQ(s.player->clip, 0);
    // The whistle is also passed on to the traffic drivers, with an end that lies beyond the
    // update it began at.
    EXPECT_GT(s.traffic.system.drivers.whistle.until, 1u);
}

TEST(SessionCopWhistle, NeverWhileCarryingSeatedOrWithoutTheAbility) {
    REQUIRE_GL();
    vorel::runtime::PadState down;
    down.buttons = vorel::runtime::kButtonDown;
    // Each case takes away one condition and leaves the others met, in a session of its own, so
    // the silence can have no other cause.
    for (const char* what : {"no ability", "carrying", "seated"}) {
        FixtureArchive files(carLevelKit().writer());
        SessionInputs inputs(files.archive());
        const auto session = quietSession(inputs);
        game_level::LevelSession& s = *session;
        s.abilities.characters.assign(game_level::kPlayerAbilityRow + 1, 0);
        // The carrying and seated cases keep the ability bit; without it they would stay silent
        // for the wrong reason.
        if (std::string(what) != "no ability") s.abilities.characters[game_level::kPlayerAbilityRow] = std::uint64_t{1} << 19;
        if (std::string(what) == "carrying") {
            // The carried value is an index into objects, so an object 0 must exist before it is
            // set.
            s.carry.objects.resize(1);
            s.carry.carried = 0;
        }
        if (std::string(what) == "seated") {
            // One press of X starts boarding the car and the five updates after it let the player
            // reach the seat, which the assertion confirms before Down is tried.
            update(s, [] {
                vorel::runtime::PadState x;
                x.buttons = vorel::runtime::kButtonX;
                return x;
            }());
            for (int k = 0; k < 5; ++k) update(s);
            ASSERT_TRUE(s.playerSeated());
        }
        update(s);
        const std::string out = update(s, down);
        // Looks for the part shared by the start line and the idle line, so neither may appear.
        EXPECT_EQ(out.find("cop whistle: player state"), std::string::npos) << what << "\n" << out;
    }
}

// The player's ability word is the low half of its character row's ability bits.
TEST(SessionCopWhistle, TheAbilityWordIsTheLowHalfOfThePlayersRow) {
    REQUIRE_GL();
    PlayerSession session(carLevelKit());
    game_level::LevelSession& s = *session;
    // With no rows at all the word must be 0 and not a read past the end of the table.
    s.abilities.characters.clear();
    EXPECT_EQ(s.playerAbilityWord(), 0u);
    s.abilities.characters.assign(game_level::kPlayerAbilityRow + 1, 0);
    // The high half is filled on purpose: 0x1234567800080000 must come out as 0x00080000, which is
    // bit 19 alone.
    s.abilities.characters[game_level::kPlayerAbilityRow] = 0x1234567800080000ull;
    EXPECT_EQ(s.playerAbilityWord(), 0x00080000u);
}

TEST(SessionCharacterVehicles, AGoonBoardsAndLeavesByScriptAndBecomesArrestable) {
    REQUIRE_GL();
    PlayerSession session(carLevelKit());
    game_level::LevelSession& s = *session;
    ASSERT_TRUE(s.characters.has_value());
    vorel::runtime::VehicleSet& set = s.vehicles->set();
    // The request is captured as well as the updates, so out holds the whole course of events for
    // the order check below.
    std::string out = printed(
        [&] { set.requestBoarding(vorel::runtime::BoardingRequestKind::Board, "goon1", "car01"); });
    for (int k = 0; k < 6; ++k) out += update(s);
    EXPECT_NE(out.find("character goon1: vehicle car01 jump in started at update 0\n"), std::string::npos) << out;
    EXPECT_NE(out.find("character goon1: vehicle car01 entered at update"), std::string::npos) << out;
    EXPECT_EQ(set.seatedVehicleOf("goon1"), "car01");
    out += printed([&] { set.requestBoarding(vorel::runtime::BoardingRequestKind::Leave, "goon1", ""); });
    for (int k = 0; k < 6; ++k) out += update(s);
    // The four boarding lines, then the exit and the arrest line, in that order.
    std::size_t at = 0;
    for (const char* line : {"character goon1: vehicle car01 jump in started at update 0\n",
                             "character goon1: vehicle car01 entered at update ",
                             "character goon1: vehicle car01 exiting at update ",
                             "character goon1: vehicle car01 left at update ", "character goon1: left vehicle car01 at ",
                             "arrest: character goon1 left vehicle car01, arrestable at update "}) {
        // Each search starts just after the previous match, so the lines must come in this order,
        // though other output may stand between them.
        const std::size_t found = out.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << "\n" << out;
        at = found + 1;
    }
    // Once the exit line is out, no further boarding line for this pair may follow.
    EXPECT_EQ(out.find("character goon1: vehicle car01 ", out.find("left vehicle car01 at ")), std::string::npos)
        << out;
    EXPECT_TRUE(s.crashArrestTargets.contains("goon1"));
    // It is a target the arrest step can choose.
    EXPECT_TRUE(s.arrestCandidate("goon1").has_value());
}

// A character out of a vehicle gets the hit and takedown entries an arrest needs, with the
// timing rows of its own object; a second exit keeps the entries it already has.
TEST(SessionArrestAfterCrash, AnExitGivesTheEntriesAnArrestNeedsOnce) {
    REQUIRE_GL();
    // The goon class declares the two timing rows; Goon1 sets its own.
    vorel::assets::Level goonClass = levelCharacterClass();
    // The class rows 0 and 1 differ from the object's 2 and 3, so the values read back show which
    // of the two was used.
    goonClass.params.push_back(levelIntParam("HitTimingStun", 0));
    goonClass.params.push_back(levelIntParam("HitTimingArrestable", 1));
    vorel::assets::Level level = carLevel();
    for (vorel::assets::LevelObject& object : level.objects) {
        if (object.name != "Goon1") continue;
        object.params.push_back(levelIntParam("HitTimingStun", 2));
        object.params.push_back(levelIntParam("HitTimingArrestable", 3));
    }
    PlayerSession session(carLevelKit()
                              .with("characters", std::string("levels/") + kGoonClass + ".blvl", levelFile(goonClass))
                              .with("level", kGameRunLevel, levelFile(level)));
    game_level::LevelSession& s = *session;
    EXPECT_FALSE(s.arrestCandidate("goon1").has_value());
    // The names are given in the level's spelling, while the entries are looked up in lower case
    // below.
    printed([&] { s.characterLeftVehicle({"Goon1", "Car01", {1, 0, 2}}); });
    // Asserted and not just expected, because at() further down throws when the entry is missing.
    ASSERT_EQ(s.hitEntries.count("goon1"), 1u);
    ASSERT_EQ(s.takedownEntries.count("goon1"), 1u);
    const game_level::LevelSession::CharacterTakedownEntry& entry = s.takedownEntries.at("goon1");
    EXPECT_EQ(entry.character.stunRow, 2);
    EXPECT_EQ(entry.character.arrestableRow, 3);
    EXPECT_EQ(entry.takedown.state, vorel::runtime::kStateIdle);
    EXPECT_EQ(entry.arrest.state, vorel::runtime::kStateIdle);
    EXPECT_EQ(s.hitEntries.at("goon1").states.current, 1);
    EXPECT_TRUE(s.arrestCandidate("goon1").has_value());

    // Marks both entries before the second exit. A rebuilt takedown entry would start idle again
    // and lose the 309.
    s.hitEntries.at("goon1").target.health = 1;
    s.takedownEntries.at("goon1").takedown.state = 309;
    const std::string again = printed([&] { s.characterLeftVehicle({"goon1", "car01", {1, 0, 2}}); });
    // The entries are kept, but the arrest line is still written for every exit.
    EXPECT_EQ(again, "arrest: character goon1 left vehicle car01, arrestable at update 0\n");
    EXPECT_EQ(s.hitEntries.at("goon1").target.health, 1);
    EXPECT_EQ(s.takedownEntries.at("goon1").takedown.state, 309);
}

TEST(SessionCharacterVehicles, RequestsForNobodyOrNoVehicleDoNothing) {
    REQUIRE_GL();
    PlayerSession session(carLevelKit());
    game_level::LevelSession& s = *session;
    vorel::runtime::VehicleSet& set = s.vehicles->set();
    EXPECT_EQ(printed([&] { set.requestBoarding(vorel::runtime::BoardingRequestKind::Board, "nobody", "car01"); }), "");
    // The kit has no car02, so a known character with an unknown vehicle is dropped as quietly as
    // an unknown character.
    EXPECT_EQ(printed([&] { set.requestBoarding(vorel::runtime::BoardingRequestKind::Board, "goon1", "car02"); }), "");
    // A character whose object is disabled may not board, even though the level has it.
    s.objectState.disabled.insert("goon1");
    EXPECT_FALSE(s.characterAboard("goon1").canBoard);
}

TEST(SessionCharacterVehicles, AHeadingOfAQuarterTurnFacesPlusX) {
    // Headings count 65536 to a full turn, so 16384 is a quarter. The third axis, elements 8 to
    // 10, becomes +x, the first becomes -z, and the position goes unchanged into elements 12 to
    // 14.
    const std::array<float, 16> m = game_level::characterHeadingMatrix(16384, {1, 2, 3});
    const std::array<float, 16> expected{0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 1, 2, 3, 1};
    // An absolute tolerance is needed because the cosine of a quarter turn comes out in floats as
    // a tiny value, not exactly 0, which a relative comparison would reject.
    for (std::size_t i = 0; i < 16; ++i) EXPECT_NEAR(m[i], expected[i], 1e-6f) << i;
}

// Mend: an exit in play by a character without a level object ended the program; it
// registers nothing. Only a scripted step naming nobody is a fault.
TEST(SessionCharacterVehicles, AnExitInPlayByNoLevelCharacterRegistersNothing) {
    REQUIRE_GL();
    PlayerSession session(carLevelKit());
    game_level::LevelSession& s = *session;
    // The exit is put straight into the list of finished exits, which lets a name without a level
    // object reach the step that registers them.
    s.characterVehicles->left.push_back({"ghost", "car01", {0, 0, 0}});
    std::string out;
    EXPECT_NO_THROW(out = printed([&] { s.applyCharacterVehicleStep({}); }));
    EXPECT_EQ(out.find("arrest:"), std::string::npos) << out;
    EXPECT_FALSE(s.crashArrestTargets.contains("ghost"));
}

TEST(SessionArrestAfterCrash, AScriptedExitOfALengthZeroStepActsAtItsStart) {
    REQUIRE_GL();
    PlayerSession session(carLevelKit());
    game_level::LevelSession& s = *session;
    // The first step covers updates 0 and 1 and the exit has no length, so it falls at update 2:
    // asking for update 1 does nothing, asking for 2 acts.
    s.scriptSteps = game_options::parseScript("0 0 2;left-vehicle GOON1 Van;0 0 1;0 0 1");
    // Puts the goon in the state of someone out of sight in a vehicle; the exit has to enable the
    // object again.
    s.objectState.disabled.insert("goon1");
    s.objectState.hidden.insert("goon1");
    EXPECT_EQ(printed([&] { s.applyScriptVehicleExits(1); }), "");
    const std::string out = printed([&] { s.applyScriptVehicleExits(2); });
    // Both names come out in lower case, and the update printed is the session's own count, still
    // 0, not the 2 passed in.
    EXPECT_EQ(out, "arrest: character goon1 left vehicle van, arrestable at update 0\n");
    EXPECT_FALSE(s.objectState.isDisabled("goon1"));
    // A second exit registers again.
    EXPECT_EQ(printed([&] { s.applyScriptVehicleExits(2); }), out);
    s.scriptSteps = game_options::parseScript("left-vehicle Nobody Van;0 0 1");
    // The exit is now the first step, so it falls at update 0. A script naming an unknown
    // character throws, unlike the exit in play by ghost above, which is passed over.
    EXPECT_THROW(s.applyScriptVehicleExits(0), std::runtime_error);
}

}  // namespace
