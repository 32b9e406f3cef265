// The player's melee combat in a level session: attacks on props and characters, the hits
// they deliver, fight moves into takedowns, and arrests of the characters left arrestable,
// on the game-run level "t" with the combat kit's tables, clips and fighters.
#include "game/session/level_session.hpp"

#include "tests/support/combat_kit.hpp"
#include "tests/support/game_run_fixture.hpp"
#include "tests/support/gl_context.hpp"
#include "tests/support/scene_fixture.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/session_inputs.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <regex>
#include <string>

namespace {

using namespace vorel::testsupport;
namespace assets = vorel::assets;
using vorel::runtime::PadState;

// Drives a level session through melee attacks and arrests and checks what it prints and which
// records it keeps. Most of the tests build a level with a crate or goons, press buttons for a
// number of updates and compare the update numbers in the captured lines, which ties an effect to
// the update that caused it. Others call the session's own steps or read its records directly.
// State lasts across the presses of one run, which is how an arrest can follow a takedown.
constexpr PadState kNothing{};
constexpr PadState kAttack{vorel::runtime::kButtonY, 0, 0};
constexpr PadState kArrest{vorel::runtime::kButtonA, 0, 0};

// The update number of the first line matching `pattern` (a regular expression ending where
// " at update N" begins), or -1.
long updateOf(const std::string& text, const std::string& pattern) {
    // The number is taken from the first capture group, so `pattern` must bring no capture group
    // of its own and has to escape the brackets that printed lines contain. Two missing lines
    // would both give -1 and compare equal, so a result is first required to be at least 0 before
    // others are compared with it.
    std::smatch match;
    if (!std::regex_search(text, match, std::regex(pattern + " at update ([0-9]+)"))) return -1;
    return std::stol(match[1].str());
}

// A session together with what it was built from. The members are declared in the order they
// depend on each other, so the session is destroyed before its inputs and the archive. The
// constructor fills them in its body, when loadLines already exists to take the load's output.
class CombatRun {
public:
    // Level "t" with the player at the origin facing +z and what `populate` adds.
    explicit CombatRun(const std::function<void(GameRunFixture&, assets::Level&)>& populate,
                       const CombatKitSpec& spec = {}) {
        files = std::make_unique<FixtureArchive>(combatLevelFixture(populate, spec).writer());
        inputs = std::make_unique<SessionInputs>(files->archive());
        session = quietSession(*inputs, &loadLines);
    }

    std::string step(const PadState& pad, int updates = 1) {
        CapturedStdout printed;
        for (int k = 0; k < updates; ++k) session->simulate(1.0f / 30.0f, pad);
        return printed.text();
    }
    // A press of one update and what follows it until `after` updates have passed.
    std::string tap(const PadState& pad, int after = 40) {
        // The press runs in a statement of its own, as the operands of one `+` may be evaluated in
        // either order and the idle updates could then come first.
        std::string out = step(pad);
        return out + step(kNothing, after);
    }

    game_level::LevelSession& operator*() { return *session; }
    game_level::LevelSession* operator->() { return session.get(); }

    std::unique_ptr<FixtureArchive> files;
    std::unique_ptr<SessionInputs> inputs;
    std::unique_ptr<game_level::LevelSession> session;
    std::string loadLines;
};

class CombatTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (sharedGlContext(why) == nullptr) GTEST_SKIP() << why;
    }
};

// The crate stands 1.5 ahead of the player and takes three blows of damage 1: health 2, health 1,
// destroyed.
void crateAhead(GameRunFixture& fixture, assets::Level& level) {
    addWobblyProp(fixture, level, "Crate01", {0, 0, 1.5f}, 3);
}

// Goon1 stands straight ahead and takes the blows; Goon9 is far off at 30, 30 but counts in the
// load's line of 2 characters.
void goonAhead(GameRunFixture& fixture, assets::Level& level) {
    addFighter(fixture, level, "Goon1", {0, 0, 1.5f}, 4);
    addFighter(fixture, level, "Goon9", {30, 0, 30}, 4);
}

// The object's value of a parameter it already holds replaced by `param` (appended otherwise).
void replaceParam(assets::LevelObject& object, const assets::LevelParam& param) {
    for (assets::LevelParam& p : object.params) {
        // Names match by hash, and the whole parameter is overwritten, so an integer entry can
        // become a float one without a second entry of the same name.
        if (p.nameHash == param.nameHash) {
            p = param;
            return;
        }
    }
    object.params.push_back(param);
}

// Finds an attack record by its name, which the session holds in lower case: the fighter added as
// Float0 is looked up as float0. The pointer leads into the session's own list, so it is good
// while that list is unchanged; an unknown name gives null.
const game_level::LevelSession::AttackCharacter* attackCharacter(const game_level::LevelSession& session,
                                                                   const std::string& name) {
    for (const game_level::LevelSession::AttackCharacter& record : session.attackCharacters) {
        if (record.name == name) return &record;
    }
    return nullptr;
}

TEST_F(CombatTest, AFloatCharacterParameterReadsAsTheIntegerTheLevelReadersMakeOfIt) {
    // Truncated toward zero and kept to 32 bits; NaN and infinities read 0. Each float fighter
    // has an integer twin holding the expected value in all four parameters.
    struct Case {
        float stored;
        std::int32_t read;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    // Past the 32-bit range the low 32 bits count: 3e9 gives 3000000000 - 4294967296 =
    // -1294967296, and 2147483648 gives the smallest integer. 1e30 as a float is a multiple of
    // 4294967296, so its low bits are all zero.
    const Case cases[] = {{30.7f, 30},
                          {-2.5f, -2},
                          {nan, 0},
                          {infinity, 0},
                          {-infinity, 0},
                          {2147483648.0f, std::numeric_limits<std::int32_t>::min()},
                          {3e9f, -1294967296},
                          {-3e9f, 1294967296},
                          {1e30f, 0}};
    const char* const names[] = {"CharacterEnum", "AIBadGuy", "Boss_IsBoss", "BoundCollision"};
    const std::vector<assets::LevelParam> declared = {levelIntParam("Boss_IsBoss", 0),
                                                      levelIntParam("BoundCollision", 1)};
    CombatRun run([&](GameRunFixture& f, assets::Level& l) {
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            const float x = 3.0f * static_cast<float>(i);
            addFighter(f, l, "Float" + std::to_string(i), {x, 0, 20}, 4, {}, declared);
            // The parameters are changed on the object just added, so this must follow its
            // addFighter call before another object goes in.
            for (const char* name : names) replaceParam(l.objects.back(), levelFloatParam(name, cases[i].stored));
            addFighter(f, l, "Int" + std::to_string(i), {x, 0, 24}, 4, {}, declared);
            for (const char* name : names) replaceParam(l.objects.back(), levelIntParam(name, cases[i].read));
        }
    });
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(testing::Message() << "stored " << cases[i].stored << ", read " << cases[i].read);
        const auto* stored = attackCharacter(*run, "float" + std::to_string(i));
        const auto* read = attackCharacter(*run, "int" + std::to_string(i));
        ASSERT_TRUE(stored != nullptr && read != nullptr) << run.loadLines;
        EXPECT_EQ(stored->badGuy, read->badGuy);
        EXPECT_EQ(stored->boss, read->boss);
        EXPECT_EQ(stored->box.flag, read->box.flag);
        EXPECT_EQ(stored->entity.flags, read->entity.flags);
        EXPECT_EQ(stored->entity.attackFlags, read->entity.attackFlags);
        EXPECT_EQ(stored->entity.abilities, read->entity.abilities);
        EXPECT_EQ(stored->rowFlag, read->rowFlag);
        EXPECT_EQ(stored->fallArrestSound, read->fallArrestSound);
    }
    // The twins tell the values apart: row 30 is the fighters' row, with the fight ability.
    EXPECT_NE(attackCharacter(*run, "float0")->entity.abilities, attackCharacter(*run, "float2")->entity.abilities);
    // Float6 stores 3e9, which reads as a negative number and still counts as a bad guy; float2
    // stores NaN, reads 0 and is no boss.
    EXPECT_TRUE(attackCharacter(*run, "float6")->badGuy);
    EXPECT_FALSE(attackCharacter(*run, "float2")->boss);
}

TEST_F(CombatTest, TheLoadReportsClipsTargetsCharactersMovesAndTheArrestClip) {
    CombatRun run([](GameRunFixture& f, assets::Level& l) {
        crateAhead(f, l);
        goonAhead(f, l);
    });
    const std::string& lines = run.loadLines;
    const std::size_t attack = lines.find("attack: 5 clips, 1 targets\n");
    const std::size_t characters = lines.find("attack: 2 characters, 1 fight moves\n");
    const std::size_t takedown = lines.find("takedown: 1 takedown moves, 2 timing rows\n");
    const std::size_t arrest = lines.find("arrest: clip 314, 10 updates\n");
    ASSERT_NE(attack, std::string::npos) << lines;
    ASSERT_NE(characters, std::string::npos) << lines;
    ASSERT_NE(takedown, std::string::npos) << lines;
    ASSERT_NE(arrest, std::string::npos) << lines;
    // A missing line would give npos, the largest value, and so fail this comparison too.
    EXPECT_LT(lines.find("wobbly props: 1, bouncers: 0\n"), attack);
    EXPECT_LT(attack, characters);
    EXPECT_LT(characters, takedown);
    EXPECT_LT(takedown, arrest);
}

TEST_F(CombatTest, AMissingAttackClipLeavesThatAttackOutInsteadOfFailingTheLoad) {
    CombatKitSpec spec;
    spec.missingClips = {124};
    CombatRun run(crateAhead, spec);
    EXPECT_NE(run.loadLines.find("attack: 4 clips, 1 targets\n"), std::string::npos) << run.loadLines;
}

TEST_F(CombatTest, TapsOnAWobblyPropHitItUntilItBreaksAndALongPressStartsNothing) {
    CombatRun run(crateAhead);
    // Held 12 updates: no tap.
    std::string out = run.step(kAttack, 12);
    out += run.step(kNothing, 20);
    EXPECT_EQ(out.find("attack:"), std::string::npos) << out;

    // A tap spans 41 updates, enough for the attack to end before the next press. The message goes
    // out in the update the attack starts, the blow lands later, and the crate loses health in the
    // update of the blow.
    out = run.tap(kAttack);
    const long started = updateOf(out, "attack: state 163 clip 122");
    ASSERT_GE(started, 0) << out;
    EXPECT_EQ(updateOf(out, "attack: message 62 to crate01"), started) << out;
    const long hit = updateOf(out, "attack: hit crate01 \\(message 0, damage 1\\)");
    ASSERT_GT(hit, started) << out;
    EXPECT_EQ(updateOf(out, "prop crate01: hit, health 2"), hit) << out;
    EXPECT_NE(out.find("attack: ended at update"), std::string::npos) << out;

    out = run.tap(kAttack);
    EXPECT_GE(updateOf(out, "prop crate01: hit, health 1"), 0) << out;
    out = run.tap(kAttack);
    EXPECT_GE(updateOf(out, "prop crate01: destroyed"), 0) << out;
}

TEST_F(CombatTest, APunchOnACharacterWithoutTheFightAbilityReachesItsHitRules) {
    CombatKitSpec spec;
    // Without the ability the punch goes through the ordinary hit and its PUNCHED reaction; with
    // it, the same press starts a fight move, as the next test shows.
    spec.fighterAbility = false;
    CombatRun run(goonAhead, spec);
    const std::string out = run.tap(kAttack, 60);
    const long hit = updateOf(out, "attack: hit character goon1 \\(message 0, damage 1, kind 1\\)");
    ASSERT_GE(hit, 0) << out;
    EXPECT_EQ(updateOf(out, "character goon1: hit \\(kind 1, damage 1\\)"), hit) << out;
    EXPECT_NE(out.find("at update " + std::to_string(hit) + ", health 4, reaction 190 PUNCHED\n"), std::string::npos)
        << out;
    EXPECT_EQ(updateOf(out, "character goon1: state 190 PUNCHED"), hit) << out;
    EXPECT_EQ(occurrences(out, "character goon1: state 1 IDLE at update"), 1u) << out;
    EXPECT_EQ(out.find("fight move"), std::string::npos) << out;
}

TEST_F(CombatTest, AFightMoveTakesTheCharacterDownAndAnArrestTakesItAway) {
    CombatRun run(goonAhead);
    std::string out = run.tap(kAttack, 60);
    const long move = updateOf(out, "attack: fight move 0 on character goon1 \\(state 227\\)");
    ASSERT_GE(move, 0) << out;
    // The character enters its state one update after the player's move is printed; the arrest
    // below shows the same lag.
    EXPECT_EQ(updateOf(out, "character goon1: state 227 MELEE PUTDOWN"), move + 1) << out;
    const long stun = updateOf(out, "character goon1: state 309 PUTDOWN STUN");
    ASSERT_GT(stun, move + 1) << out;
    EXPECT_EQ(updateOf(out, "character goon1: arrestable \\(1 listed\\)"), stun) << out;
    EXPECT_EQ(updateOf(out, "character goon1: event CharacterArrestable"), stun) << out;

    out = run.tap(kArrest, 60);
    const long arrest = updateOf(out, "arrest: player state 322 ARRESTING on character goon1");
    ASSERT_GE(arrest, 0) << out;
    EXPECT_EQ(updateOf(out, "character goon1: state 323 ARREST"), arrest + 1) << out;
    const long cuffed = updateOf(out, "character goon1: state 324 ARRESTED");
    ASSERT_GT(cuffed, arrest + 1) << out;
    EXPECT_EQ(updateOf(out, "character goon1: event CharacterArrested"), cuffed) << out;
    EXPECT_GT(updateOf(out, "character goon1: arrested \\(destroyed, disabled\\)"), cuffed) << out;
    // The player returns to idle after the 10 updates that the load reports for the arrest clip.
    EXPECT_EQ(updateOf(out, "arrest: player state 1 IDLE"), arrest + 10) << out;
    EXPECT_TRUE(run->objectState.hidden.count("goon1") != 0 && run->objectState.disabled.count("goon1") != 0);
}

TEST_F(CombatTest, AnArrestTurnsThePlayerTowardItsCharacterAndAPositionNotANumberNotAtAll) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        std::array<float, 2> player;  // x, z
        std::uint16_t heading;        // after one update of the arrest, from heading 0
    };
    const Case cases[] = {
        {"goon along +x", {0, 0}, 6000},  // a quarter turn away: one turning step
        {"x not a number", {nan, 0}, 0},
        {"z not a number", {0, nan}, 0},
        {"goon dead ahead", {3, -4}, 0},
    };
    CombatRun run([](GameRunFixture& f, assets::Level& l) { addFighter(f, l, "Goon1", {3, 0, 0}, 4); });
    for (const Case& c : cases) {
        // Position, heading and arrest are set anew for each case, as the cases share one session
        // and a heading turned to 6000 would carry over. The arrest's step is called directly,
        // without the rest of an update. With the goon at x 3, z 0, a player at 3, -4 already
        // faces it along +z and doesn't turn.
        run->player->locomotion.position = c.player;
        run->player->locomotion.heading = 0;
        run->playerArrest.start("goon1", 10);
        run->arrestMovePlayer({}, false, false, false, false, true, 1.0f / 30.0f);
        EXPECT_EQ(run->player->locomotion.heading, c.heading) << c.what;
    }
}

TEST_F(CombatTest, CharacterCandidatesStandWhereTheirCharacterStands) {
    CombatRun run([](GameRunFixture& f, assets::Level& l) { addFighter(f, l, "Goon1", {0, 2, 1.5f}, 4); });
    std::vector<vorel::runtime::AttackCandidate> candidates;
    run->appendAttackCharacters(candidates);
    ASSERT_EQ(candidates.size(), 1u);
    EXPECT_EQ(candidates[0].name, "goon1");
    EXPECT_EQ(candidates[0].entity.grounded, 1);
    EXPECT_FLOAT_EQ(candidates[0].entity.y, 2.0f);
    EXPECT_EQ(candidates[0].hasBox, 1);
    // Thrown into the air: no longer on the ground.
    run->airStates["goon1"].onGround = 0;
    // The call appends, so without clearing, index 0 would still be the record from before the
    // throw.
    candidates.clear();
    run->appendAttackCharacters(candidates);
    EXPECT_EQ(candidates[0].entity.grounded, 0);
}

TEST_F(CombatTest, AHitDuringATakedownFindsTheCharacterHeldNotIdle) {
    CombatRun run(goonAhead);
    run.tap(kAttack, 60);
    // After 61 updates the goon must still be in its stun, state 309, or the blow below would test
    // another case.
    ASSERT_EQ(run->takedownEntries.at("goon1").takedown.state, 309);
    testing::internal::CaptureStdout();
    run->characterHit("goon1", vorel::runtime::characterHitFromPlayer(1, 1));
    const std::string out = testing::internal::GetCapturedStdout();
    // Held in its stun, the blow brings no reaction.
    EXPECT_EQ(run->hitEntries.at("goon1").target.state, 309);
    EXPECT_NE(out.find("character goon1: hit (kind 1, damage 1)"), std::string::npos) << out;
    // In the punch test a blow of the same kind and damage brings reaction 190, as the goon there
    // isn't held.
    EXPECT_EQ(out.find("reaction"), std::string::npos) << out;
}

}  // namespace
