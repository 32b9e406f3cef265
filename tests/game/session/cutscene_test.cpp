// In-engine cutscenes of a level session: whom a cast member plays, the roster of level things
// it may take over, loading (length, failures) and playback (switching, holds, poses, the count
// line and the camera), in-process and through the game program.
#include "game/session/cutscene.hpp"

#include "assets/path_name_hash.hpp"
#include "game/session/level_session.hpp"
#include "tests/support/controls_writer.hpp"
#include "tests/support/cutscene_level_fixture.hpp"
#include "tests/support/gl_context.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/player_fixture.hpp"
#include "tests/support/process.hpp"
#include "tests/support/scene_fixture.hpp"
#include "tests/support/session_inputs.hpp"
#include "tests/support/temp_dir.hpp"
#include "render/window.hpp"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace {

using namespace vorel::testsupport;
using game_cutscene::InEngine;
using game_cutscene::PropStandIn;
using game_cutscene::Roster;
using game_cutscene::StandIn;

// One joint is enough for the cast to count as having a skeleton. That matters for props: in the
// cs06 test below, a cast member without a skeleton is drawn by its own model and the level's
// crate is left alone.
vorel::assets::CutsceneCast castOf(const std::string& model, bool skeleton = true) {
    vorel::assets::CutsceneCast cast;
    cast.model = model;
    if (skeleton) cast.joints.resize(1);
    return cast;
}

// Leaves the appearance, the scene instance and the hat at their defaults, because matching a cast
// to a roster entry is tested here by name and level object index alone.
StandIn figure(const std::string& name, std::uint64_t objectIndex) {
    StandIn entry;
    entry.name = name;
    entry.objectIndex = objectIndex;
    return entry;
}

// The pose key is deliberately not empty. An entry with an empty key names a prop that can't be
// posed, and the cast then plays it with its own model. The 0 is the scene instance, which these
// cases don't look at.
PropStandIn prop(const std::string& name, std::uint64_t objectIndex) { return {name, objectIndex, 0, "key"}; }

TEST(CutsceneCast, EachCastMemberFindsWhomItPlays) {
    Roster roster;
    roster.player = figure("player1", 0);
    // Roster order is not the matching order: the lowest level object index wins, and a
    // character wins over a prop at the same index.
    roster.characters = {figure("Goon", 9), figure("goon", 4), figure("", 2), figure("twin", 7)};
    // The prop at index 3 comes before both goon characters, at 9 and 4, so the goon cast resolves
    // to a prop although characters of that name exist. For twin both kinds sit at 7, and there
    // the character wins. The mixed spellings also show that names are compared without regard to
    // case.
    roster.props = {prop("Crate", 5), prop("twin", 7), prop("GOON", 3)};
    Roster empty;
    struct Case {
        const char* what;
        const Roster* roster;
        std::string model;
        // The first number is the kind of match: 0 for none, 1 for the player, 2 for a character,
        // 3 for a prop. The second is the position in that kind's roster list, not the level
        // object index. So {3, 2} is props[2], GOON, and {2, 3} is characters[3], twin.
        vorel::runtime::CastTarget target;
    };
    const Case cases[] = {
        {"the player's folder and body", &roster, "csdata/models/cs01/player1/x_pelmin.bfnmdl", {1, 0}},
        {"folder and file in any case", &roster, "csdata/models/cs01/PLAYER1/X_PELMIN.bfnmdl", {1, 0}},
        {"no player in the roster", &empty, "csdata/models/cs01/player1/x_pelmin.bfnmdl", {0, 0}},
        {"another player's folder", &roster, "csdata/models/cs01/player2/x_pelmin.bfnmdl", {0, 0}},
        {"the player's folder without the body", &roster, "csdata/models/cs01/player1/hat.bfnmdl", {0, 0}},
        {"a cape is always its own model", &roster, "csdata/models/cs01/goon/goon_Cape.bfnmdl", {0, 0}},
        {"the lowest object index of a name", &roster, "csdata/models/cs01/goon/goon.bfnmdl", {3, 2}},
        {"a character before a prop at one index", &roster, "csdata/models/cs01/twin/twin.bfnmdl", {2, 3}},
        {"a prop", &roster, "csdata/models/cs01/crate/crate.bfnmdl", {3, 0}},
        {"no entry of the name", &roster, "csdata/models/cs01/nobody/nobody.bfnmdl", {0, 0}},
        {"an empty folder name matches no empty roster name", &roster, "/goon.bfnmdl", {0, 0}},
        {"a path without a slash is its own folder", &roster, "crate", {3, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(game_cutscene::castTarget(*c.roster, castOf(c.model)), c.target) << c.what;
    }
}

TEST(CutsceneRoster, PropsThatNameACutsceneCharacterWithTheirPoseKeys) {
    vorel::assets::Level level;
    // Crate and Barrel name their character on the object itself. Plain and Lamp leave it to their
    // class: Plain gets the empty default and is dropped, Lamp gets "lamp" and is kept. That
    // leaves three entries from four placements, in placement order.
    level.objects = {levelObject("Crate", "props/p", {levelTextParam("CSCharacter", "crate")}),
                     levelObject("Plain", "props/p"),
                     levelObject("Barrel", "props/p", {levelTextParam("CSCharacter", "barrel")}),
                     levelObject("Lamp", "props/lit")};
    vorel::assets::Level plainClass;  // objects carry what their class declares
    plainClass.params = {levelTextParam("CSCharacter", "")};
    vorel::assets::Level litClass;  // a class default names the character
    litClass.params = {levelTextParam("CSCharacter", "lamp")};
    // Returns pointers to the two local classes, so they have to outlive the levelProps call. A
    // class name other than props/lit falls back to the plain class.
    const vorel::assets::ClassLookup lookup = [&](const std::string& name) -> const vorel::assets::Level* {
        return name == "props/lit" ? &litClass : &plainClass;
    };
    const auto placement = [](const std::string& name, const std::string& className, std::uint64_t object) {
        vorel::assets::Placement p;
        p.name = name;
        p.className = className;
        p.objectIndex = object;
        return p;
    };
    const std::vector<vorel::assets::Placement> placements = {placement("Crate", "props/p", 0),
                                                               placement("Plain", "props/p", 1),
                                                               placement("Barrel", "props/p", 2),
                                                               placement("Lamp", "props/lit", 3)};
    const std::vector<vorel::runtime::AnimatedProp> animated = {
        {"crate", "models/a/a.bfnmdl", "a", {}}, {"crate", "models/b/b.bfnmdl", "b", {}}, {"lamp", "models/l/l.bfnmdl", "l", {}}};
    // The list 10 to 13 runs parallel to the placements: the entry at position i is the scene
    // instance of placement i. Barrel is the third placement, so it must come out with instance 12
    // even though it is the second prop in the result.
    const std::vector<PropStandIn> props = game_cutscene::levelProps(level, lookup, placements, {10, 11, 12, 13}, animated);
    // Stops the test on a wrong count, since the checks below index up to props[2].
    ASSERT_EQ(props.size(), 3u);
    // Two animated props of one name: the later one's key.
    EXPECT_EQ(props[0].name, "crate");
    EXPECT_EQ(props[0].objectIndex, 0u);
    EXPECT_EQ(props[0].instance, 10u);
    // The key is built from the model path and the name together. Both animated props are called
    // crate, so the path of the b model is what tells which of the two was taken.
    EXPECT_EQ(props[0].poseKey, vorel::runtime::propSceneKey("models/b/b.bfnmdl", "crate"));
    // Not an animated prop: named, but no key to pose it under.
    EXPECT_EQ(props[1].name, "barrel");
    EXPECT_EQ(props[1].instance, 12u);
    EXPECT_EQ(props[1].poseKey, "");
    EXPECT_EQ(props[2].name, "lamp");
    EXPECT_EQ(props[2].poseKey, vorel::runtime::propSceneKey("models/l/l.bfnmdl", "lamp"));
}

TEST(CutsceneRoster, PlacedCharactersThePlayerAndTheProps) {
    ArchiveWriter writer;
    addPlayerCharacter(writer);
    FixtureArchive files(writer);
    std::vector<vorel::assets::CharacterObject> characters(3);
    characters[0].cutsceneCharacter = "goon";
    characters[0].placement.objectIndex = 4;
    characters[0].hatModel = "cap";
    characters[1].cutsceneCharacter = "unplaced";
    characters[2].cutsceneCharacter = "boss";
    characters[2].placement.objectIndex = 2;
    // Parallel to the characters. The middle one keeps an empty instance, meaning it was never put
    // in the scene, so the roster must leave it out and boss moves up to position 1.
    std::vector<std::optional<vorel::render::CharacterInstance>> instances(3);
    instances[0] = vorel::render::CharacterInstance{"k0", 5, 6, 7};
    instances[2] = vorel::render::CharacterInstance{"k2", 8, 9, std::nullopt};
    vorel::assets::CharacterAppearance look;
    look.model = "char_police";
    Roster roster = game_cutscene::makeRoster(files.archive(), characters, instances, look,
                                              vorel::render::CharacterInstance{"p", 1, 2, std::nullopt},
                                              {prop("crate", 3)});
    // The base appearance is not the look passed in: that one has the model char_police and ends
    // up on the player entry below.
    EXPECT_EQ(roster.baseAppearance.model, "char_base");
    ASSERT_EQ(roster.characters.size(), 2u);
    // The placed characters keep the order of the input, goon with index 4 before boss with index
    // 2. The roster isn't sorted, so finding the lowest index is left to castTarget.
    EXPECT_EQ(roster.characters[0].name, "goon");
    EXPECT_EQ(roster.characters[0].objectIndex, 4u);
    EXPECT_EQ(roster.characters[0].hatModel, "cap");
    EXPECT_EQ(roster.characters[0].instance.hat, std::optional<std::uint64_t>(7));
    EXPECT_EQ(roster.characters[1].name, "boss");
    ASSERT_TRUE(roster.player);
    EXPECT_EQ(roster.player->name, "player1");
    EXPECT_EQ(roster.player->objectIndex, 0u);
    EXPECT_EQ(roster.player->appearance.model, "char_police");
    EXPECT_EQ(roster.player->instance.body, 1u);
    ASSERT_EQ(roster.props.size(), 1u);

    // Moving a roster in replaces the player too, also by none.
    Roster none;
    roster = std::move(none);
    EXPECT_FALSE(roster.player);
    EXPECT_TRUE(roster.characters.empty());
}

// ---- In a level session.

class CutsceneSession : public ::testing::Test {
protected:
    // Builds a new session in dependency order: archive, inputs on that archive, session on those
    // inputs. The prepare callback runs after the options are set and before the session exists,
    // so it can change what the session reads while it is being built. It can be called again
    // within a test.
    void open(const GameRunFixture& fixture, const std::vector<std::string>& callScripts = {},
              const std::function<void(SessionInputs&)>& prepare = {}, std::string* printed = nullptr) {
        // The session reads its inputs until it is gone: end it before replacing them.
        session.reset();
        files = std::make_unique<FixtureArchive>(fixture.writer());
        inputs = std::make_unique<SessionInputs>(files->archive());
        inputs->options.levelPath = kCutsceneLevel;
        inputs->options.callScripts = callScripts;
        if (prepare) prepare(*inputs);
        session = quietSession(*inputs, printed);
    }
    // Advances the session by one update of a thirtieth of a second with no input and returns what
    // it printed. Googletest allows one stdout capture at a time, so this must not be called while
    // another capture is open.
    std::string step() {
        testing::internal::CaptureStdout();
        session->simulate(1.0f / 30.0f, {});
        return testing::internal::GetCapturedStdout();
    }
    // Asks the cutscene player directly, without a script. A failed load leaves the length empty
    // and returns the report line; a good one returns an empty string.
    std::string load(const std::string& name, std::optional<float>& length) {
        testing::internal::CaptureStdout();
        length = session->inEngine->load(name);
        return testing::internal::GetCapturedStdout();
    }
    InEngine& cutscenes() { return *session->inEngine; }
    bool visible(std::uint64_t id) const { return session->scene->instanceVisible(id); }

    // Members are destroyed in reverse order, so the session goes first, then the inputs it reads,
    // then the archive those refer to. Keep this order when adding members.
    std::unique_ptr<FixtureArchive> files;
    std::unique_ptr<SessionInputs> inputs;
    std::unique_ptr<game_level::LevelSession> session;
};

TEST_F(CutsceneSession, TheLengthIsTheLongerOfSoundAndCamera) {
    REQUIRE_GL();
    struct Case {
        const char* what;
        std::uint32_t cameraFrames, soundFrames;
        float seconds;
    };
    // The sound cases count sample frames at 22050 per second. 22050 of them last 1 second, less
    // than the camera's 90 / 30 = 3, so the camera decides. 88200 last 4 seconds, more than the
    // camera's 30 / 30 = 1, so the sound decides.
    const Case cases[] = {
        {"without sound: the camera's frames at 30 per second", 90, 0, 3.0f},
        {"a shorter sound", 90, 22050, 3.0f},
        {"a longer sound", 30, 88200, 4.0f},
    };
    for (const Case& c : cases) {
        GameRunFixture fixture = cutsceneLevelFixture();
        CutsceneValues cs = cutsceneCs01(c.cameraFrames, c.soundFrames);
        cs.name = "cs05";
        addCutsceneTo(fixture, cs);
        open(fixture);
        std::optional<float> length;
        EXPECT_EQ(load("cs05", length), "") << c.what;
        EXPECT_EQ(length, std::optional<float>(c.seconds)) << c.what;
        // Loading again adds nothing and answers the same.
        const std::uint64_t instances = session->scene->instances();
        load("cs05", length);
        EXPECT_EQ(length, std::optional<float>(c.seconds)) << c.what;
        EXPECT_EQ(session->scene->instances(), instances) << c.what;
    }
}

TEST_F(CutsceneSession, ACastIsBuiltFromTheRoster) {
    REQUIRE_GL();
    open(cutsceneLevelFixture());
    // New instances get the next free ids, so the count before the load is also the id of the
    // first one added. The loop further down relies on this when it walks from before to before +
    // 5.
    const std::uint64_t before = session->scene->instances();
    std::optional<float> length;
    ASSERT_EQ(load("cs01", length), "");
    const InEngine::Loaded& cs = cutscenes().loaded.at("cs01");
    ASSERT_EQ(cs.actors.size(), 4u);
    // The player and the goon as figure copies (the goon held by its object index 1), the
    // cape as its own model, the crate moved in place (object index 2).
    ASSERT_TRUE(cs.actors[0].character);
    // The player's figure is swapped for its copy without being held as a level entity, unlike the
    // goon and the crate. The playback test confirms it: cutsceneHolds(0) stays false.
    EXPECT_FALSE(cs.actors[0].heldEntity);
    EXPECT_EQ(cs.actors[0].character->levelFigure.body, session->player->instance.body);
    ASSERT_TRUE(cs.actors[1].character);
    EXPECT_EQ(cs.actors[1].heldEntity, std::optional<std::uint64_t>(1));
    EXPECT_EQ(cs.actors[1].character->levelFigure.body, session->placedCharacters[0]->body);
    EXPECT_TRUE(cs.actors[2].model);
    EXPECT_EQ(cs.actors[3].prop, std::optional<std::uint64_t>(0));
    EXPECT_EQ(cs.actors[3].heldEntity, std::optional<std::uint64_t>(2));
    // Two figure copies of body and head and the cape: five new instances, all hidden.
    EXPECT_EQ(session->scene->instances(), before + 5);
    for (std::uint64_t id = before; id < before + 5; ++id) EXPECT_FALSE(visible(id)) << id;
    // Searching backwards from position 0 tests for a prefix. The key starts with the cutscene's
    // name and the cast's model, so copies made for different cutscenes can't end up under the
    // same body key.
    EXPECT_EQ(cs.actors[0].character->castCopy.bodyKey.rfind("cutscene|cs01|" + cs.content.casts[0].model + "|", 0), 0u);
}

TEST_F(CutsceneSession, APropThatCannotBePosedIsPlayedByTheCastsOwnModel) {
    REQUIRE_GL();
    GameRunFixture fixture = cutsceneLevelFixture();
    CutsceneValues cs = cutsceneCs01();
    cs.name = "cs06";
    // The barrel starts as a copy of the crate's cast member. The copy has to come before the
    // crate loses its skeleton below, or the barrel would lack one too and the two cases would no
    // longer differ.
    cs.actors[0] = cs.actors[3];
    cs.actors[0].modelLine = "barrel/barrel.fnmdl";  // a prop that is no animated prop
    cs.actors[0].skeletonLine = "barrel/barrel.fnskl";
    cs.actors[0].clips[0].line = "barrel/barrel_0000.fnanm";
    cs.actors[3].skeletonLine.clear();  // the crate's cast member has no skeleton
    // Removes positions 1 and 2, the goon and the cape, as the end of the range is not included.
    // The crate moves from position 3 to 1, so the edits through actors[3] must come first.
    cs.actors.erase(cs.actors.begin() + 1, cs.actors.begin() + 3);
    addCutsceneTo(fixture, cs);
    open(fixture);
    std::optional<float> length;
    ASSERT_EQ(load("cs06", length), "");
    const InEngine::Loaded& loaded = cutscenes().loaded.at("cs06");
    ASSERT_EQ(loaded.actors.size(), 2u);
    // The barrel: its own skinned model, nothing held.
    EXPECT_TRUE(loaded.actors[0].model);
    EXPECT_FALSE(loaded.actors[0].prop);
    EXPECT_FALSE(loaded.actors[0].heldEntity);
    // The crate without a skeleton: its own model node by node, and the level's crate is left alone.
    EXPECT_FALSE(loaded.actors[1].model);
    ASSERT_EQ(loaded.actors[1].nodes.size(), 1u);
    EXPECT_GE(loaded.actors[1].nodes[0], 0);
    EXPECT_FALSE(loaded.actors[1].prop);
    EXPECT_FALSE(loaded.actors[1].heldEntity);
    EXPECT_EQ(cutscenes().drivenProps("cs06"), 0u);
}

TEST_F(CutsceneSession, AFailedLoadIsReportedAndRememberedWithoutNewInstances) {
    REQUIRE_GL();
    GameRunFixture fixture = cutsceneLevelFixture();
    CutsceneValues missing = cutsceneCs01();
    missing.name = "cs02";
    // The cutscene still names the cape's model, but the file is left out of the archive, so the
    // load fails while it is building the cast.
    missing.actors[2].modelStored = false;
    addCutsceneTo(fixture, missing);
    CutsceneValues noisy = cutsceneCs01();
    noisy.name = "cs03";
    noisy.sound = Bytes{1, 2, 3, 4};  // not a sound the decoder takes
    addCutsceneTo(fixture, noisy);
    open(fixture);

    std::optional<float> length;
    EXPECT_EQ(load("cs02", length), "cutscene cs02 not loaded: not in archive: csdata/models/cs02/cape/cape.bfnmdl\n");
    EXPECT_FALSE(length);

    // The sound fails after the cast is in the scene: asking again gives the same line and
    // adds nothing more.
    const std::uint64_t before = session->scene->instances();
    // The message after the prefix comes from the sound decoder, so the test pins the prefix alone
    // and then compares the second answer with the first as a whole.
    const std::string first = load("cs03", length);
    EXPECT_FALSE(length);
    EXPECT_EQ(first.rfind("cutscene cs03 not loaded: ", 0), 0u) << first;
    const std::uint64_t after = session->scene->instances();
    // Instances already added for the cast stay in the scene after the failure. That is why the
    // failure must be remembered: without it, every further request would add another set.
    EXPECT_GT(after, before);
    EXPECT_EQ(load("cs03", length), first);
    EXPECT_FALSE(length);
    EXPECT_EQ(session->scene->instances(), after);
    // Neither failure leaves an entry here, so a name found in this map stands for a cutscene that
    // loaded completely.
    EXPECT_TRUE(cutscenes().loaded.empty());
}

TEST_F(CutsceneSession, PlaybackShowsHoldsPosesAndGivesBack) {
    REQUIRE_GL();
    open(cutsceneLevelFixture(), {"play"});
    InEngine& in = cutscenes();
    std::string out = step();
    // Loaded by the script's play; shown only once the start delay has run.
    ASSERT_EQ(in.loaded.count("cs01"), 1u);
    const InEngine::Loaded& cs = in.loaded.at("cs01");
    const auto& player = *cs.actors[0].character;
    const auto& goon = *cs.actors[1].character;
    const std::uint64_t cape = *cs.actors[2].model;
    const std::uint64_t crate = in.roster.props[0].instance;
    EXPECT_EQ(in.active, "");
    EXPECT_FALSE(in.camera(session->runner.cutscenes));
    EXPECT_FALSE(session->cutsceneHolds(1));
    // Counts the step already taken above. The limit of 40 turns a cutscene that never starts into
    // a failed check instead of an endless loop.
    int updates = 1;
    while (in.active.empty() && updates < 40) {
        out += step();
        ++updates;
    }
    ASSERT_EQ(in.active, "cs01") << out;
    EXPECT_TRUE(in.camera(session->runner.cutscenes));
    // The player's clip plays from frame 0: copy shown, level figure hidden. The goon's starts
    // at frame 60: its level figure stays. Both level entities are held.
    EXPECT_TRUE(visible(player.castCopy.body));
    EXPECT_FALSE(visible(player.levelFigure.body));
    EXPECT_FALSE(visible(goon.castCopy.body));
    EXPECT_TRUE(visible(goon.levelFigure.body));
    EXPECT_TRUE(visible(cape));
    EXPECT_TRUE(session->cutsceneHolds(1));
    EXPECT_TRUE(session->cutsceneHolds(2));
    EXPECT_FALSE(session->cutsceneHolds(0));

    std::string played;
    // 70 updates at 30 per second carry playback past frame 60, where the goon's clip begins, so
    // its copy must now have replaced the level figure.
    for (int i = 0; i < 70; ++i) played += step();
    // The one figure beside its copy is the goon, still waiting for its clip when the counts are
    // taken. The model is the cape and the prop is the crate. The line must come once per showing,
    // not on each update.
    EXPECT_EQ(occurrences(played, "cutscene cs01: 1 level figures drawn beside their cast copies, 1 models of their own "
                                  "drawn, 1 level props posed\n"),
              1u)
        << played;
    EXPECT_TRUE(visible(goon.castCopy.body));
    EXPECT_FALSE(visible(goon.levelFigure.body));
    // The crate's clip has taken it away from its place.
    EXPECT_GT(std::abs(session->scene->instanceTransform(crate)[12] - 3.0f), 1.0f);

    std::string rest;
    for (int i = 0; i < 120 && !in.active.empty(); ++i) rest += step();
    ASSERT_EQ(in.active, "") << rest;
    EXPECT_EQ(occurrences(rest, "cutscene cs01 ended: level prop at 3 0 2\n"), 1u) << rest;
    const std::array<float, 16>& back = session->scene->instanceTransform(crate);
    // Compared exactly, without a tolerance: the crate must return to its placed position, not to
    // somewhere near it.
    EXPECT_EQ(back[12], 3.0f);
    EXPECT_EQ(back[14], 2.0f);
    EXPECT_FALSE(session->cutsceneHolds(1));
    EXPECT_FALSE(session->cutsceneHolds(2));
    EXPECT_FALSE(visible(player.castCopy.body));
    EXPECT_TRUE(visible(player.levelFigure.body));
    EXPECT_FALSE(visible(cape));
    EXPECT_FALSE(in.camera(session->runner.cutscenes));
}

// ---- Through the game program.

struct GameProgram {
    // Writes the archive, its name list and a small controls file into the temporary folder, then
    // starts the real program with the caller's arguments after the common ones. The 60 second
    // limit keeps a hanging program from blocking the test run.
    ProgramResult run(const GameRunFixture& fixture, const std::vector<std::string>& args) {
        const auto [qar, csv] = fixture.writer().writeTo((dir.path() / "a").string());
        const std::string controls = dir.write("controls.cfg", controlsText({{"Up", "key", "W", "hold", ""}}));
        std::vector<std::string> all = {"--qar", qar, "--names", csv, "--config", controls, "--window", "960x600"};
        all.insert(all.end(), args.begin(), args.end());
        RunSettings settings;
        settings.limitSeconds = 60;
        settings.environment = {{"VOREL_HIDDEN_WINDOW", std::string("1")},
                                {"SDL_AUDIODRIVER", std::string("dummy")},
                                {"APPDATA", (dir.path() / "user").string()},
                                // Another test of this program leaves the dummy video driver set.
                                {"SDL_VIDEODRIVER", std::nullopt}};
        const char* asan = std::getenv("ASAN_OPTIONS");
        // Sanitizer options already set are kept and the leak check is switched off after them,
        // because a later option overrides an earlier one. With the variable unset, the value is
        // just ":detect_leaks=0".
        settings.environment.emplace_back("ASAN_OPTIONS", std::string(asan != nullptr ? asan : "") + ":detect_leaks=0");
        return runProgram(VOREL_GAME, all, settings);
    }
    TempDir dir;
};

// Returns the update number of the first matching line, or nothing if there is none: "cutscene
// cs01 started at update 12" gives 12. The text goes into a regular expression as it is, so it
// must not contain characters with a special meaning there.
std::optional<unsigned> updateOf(const std::string& out, const std::string& line) {
    std::smatch match;
    if (!std::regex_search(out, match, std::regex(line + " at update ([0-9]+)\n"))) return std::nullopt;
    return static_cast<unsigned>(std::stoul(match[1]));
}

TEST(CutsceneRun, AScriptPlaysACutsceneWithItsFiguresAndProps) {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == 0) GTEST_SKIP() << "no display to open the game's window on";
    GameProgram program;
    const ProgramResult result =
        program.run(cutsceneLevelFixture(), {"--level", kCutsceneLevel, "--call-script", "play", "--script", "0 0 150"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const auto started = updateOf(result.out, "cutscene cs01 started");
    const auto ended = updateOf(result.out, "cutscene cs01 ended");
    ASSERT_TRUE(started && ended) << result.out;
    // The cutscene has to run for more than 90 updates, 3 seconds at 30 per second, so one that is
    // cut short right after starting fails here.
    EXPECT_GT(*ended, *started + 90) << result.out;
    EXPECT_EQ(occurrences(result.out, "cutscene cs01: 1 level figures drawn beside their cast copies, 1 models of their "
                                      "own drawn, 1 level props posed\n"),
              1u)
        << result.out;
    EXPECT_EQ(occurrences(result.out, "cutscene cs01 ended: level prop at 3 0 2\n"), 1u) << result.out;
    // The prop must be back in its place before the end is reported. Both lines were found above,
    // so the two positions can be compared.
    EXPECT_LT(result.out.find("cutscene cs01 ended: level prop"), result.out.find("cutscene cs01 ended at update"));
}

TEST(CutsceneRun, AMissingCastModelIsReportedAndTheRunGoesOn) {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == 0) GTEST_SKIP() << "no display to open the game's window on";
    GameRunFixture fixture = cutsceneLevelFixture();
    CutsceneValues missing = cutsceneCs01();
    missing.name = "cs02";
    missing.actors[0].modelStored = false;
    addCutsceneTo(fixture, missing);
    GameProgram program;
    const ProgramResult result =
        program.run(fixture, {"--level", kCutsceneLevel, "--call-script", "play02", "--script", "0 0 5"});
    // A cutscene that can't be loaded must not end the program: the failure is one line of output,
    // and the exit code stays 0.
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(occurrences(result.out,
                          "cutscene cs02 not loaded: not in archive: csdata/models/cs02/player1/x_pelmin.bfnmdl\n"),
              1u)
        << result.out;
    EXPECT_EQ(result.out.find("cutscene cs02 started"), std::string::npos) << result.out;
}


TEST_F(CutsceneSession, ANewCutsceneInItsStartDelaySwitchesOffTheOneShown) {
    REQUIRE_GL();
    GameRunFixture fixture = cutsceneLevelFixture();
    CutsceneValues next = cutsceneCs01();
    next.name = "cs07";
    addCutsceneTo(fixture, next);
    open(fixture, {"play"});
    InEngine& in = cutscenes();
    for (int i = 0; i < 40 && in.active.empty(); ++i) step();
    ASSERT_EQ(in.active, "cs01");
    // The id is copied out while cs01 is shown, so the same cape can be checked after the switch
    // and again once cs07 is running.
    const std::uint64_t cape01 = *in.loaded.at("cs01").actors[2].model;
    ASSERT_TRUE(session->runner.cutscenes.play("cs07", {true, false, false, false}));
    // A single update has to be enough: cs01 ends when the new cutscene is accepted, not when its
    // start delay is over.
    const std::string during = step();
    // Nothing shows while cs07 waits, and cs01 has given its prop back.
    EXPECT_EQ(in.active, "");
    EXPECT_FALSE(visible(cape01));
    EXPECT_EQ(occurrences(during, "cutscene cs01 ended: level prop at 3 0 2\n"), 1u) << during;
    EXPECT_FALSE(in.camera(session->runner.cutscenes));
    for (int i = 0; i < 30 && in.active.empty(); ++i) step();
    EXPECT_EQ(in.active, "cs07");
    EXPECT_TRUE(visible(*in.loaded.at("cs07").actors[2].model));
    EXPECT_FALSE(visible(cape01));
}

TEST_F(CutsceneSession, WhatTheCutsceneHoldsStaysDrawn) {
    std::string why;
    GlContext* gl = sharedGlContext(why);
    if (gl == nullptr) GTEST_SKIP() << why;
    open(cutsceneLevelFixture(), {"play"});
    InEngine& in = cutscenes();
    // Draws one complete frame and waits for it. The pixels aren't compared. The frame is needed
    // because putting a name into the hidden set changes no instance by itself.
    const auto frame = [&] {
        session->draw(gl->width(), gl->height());
        vorel::render::waitForGpu();
        return vorel::render::readWindowPixels(gl->width(), gl->height());
    };
    for (int i = 0; i < 40 && in.active.empty(); ++i) step();
    ASSERT_EQ(in.active, "cs01");
    const std::uint64_t crate = in.roster.props[0].instance;
    // A script hides the crate while the cutscene moves it: it is still drawn.
    session->objectState.hidden.insert("crate");
    frame();
    EXPECT_TRUE(visible(crate));
    for (int i = 0; i < 150 && !in.active.empty(); ++i) step();
    ASSERT_EQ(in.active, "");
    frame();
    // The script's wish was kept, not lost: once the cutscene no longer holds the crate, the next
    // frame hides it.
    EXPECT_FALSE(visible(crate));
}

TEST_F(CutsceneSession, TheSoundStartsWithEachShowingOfTheCutscene) {
    REQUIRE_GL();
    // Sound through SDL's dummy driver, whatever an earlier test left set.
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    const std::string before = driver != nullptr ? driver : "";
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    struct Restore {
        std::string driver;
        // Runs on every way out of the test body, including a skip or a failed assertion. SDL
        // counts how often a subsystem was started, so it is quit until the count is zero. An
        // empty saved value is treated as unset.
        ~Restore() {
            while (SDL_WasInit(SDL_INIT_AUDIO) != 0) SDL_QuitSubSystem(SDL_INIT_AUDIO);
            if (driver.empty()) unsetenv("SDL_AUDIODRIVER"); else setenv("SDL_AUDIODRIVER", driver.c_str(), 1);
        }
    } restore{before};
    // The audio is created in the prepare callback so that it already exists when the session is
    // built.
    open(cutsceneLevelFixture(), {"play"}, [](SessionInputs& in) { in.audio.emplace(*in.shared.archive, 10, 10); });
    GameAudio& audio = *inputs->audio;
    if (audio.device == 0) GTEST_SKIP() << "no audio device";
    InEngine& in = cutscenes();
    const auto playing = [&](int voice) {
        // SDL mixes on its own thread, so the mixer is read under the lock that the audio shares
        // with it.
        const std::lock_guard<std::mutex> lock(audio.mutex);
        return audio.mixer.playing(voice);
    };
    for (int i = 0; i < 40 && in.active.empty(); ++i) step();
    ASSERT_EQ(in.active, "cs01");
    // A voice of 0 means that no cutscene sound is running. The number is kept so that the second
    // showing can be told apart from the first.
    const int first = in.soundVoice;
    EXPECT_NE(first, 0);
    EXPECT_TRUE(playing(first));
    std::string lines;
    for (int i = 0; i < 150 && !in.active.empty(); ++i) lines += step();
    EXPECT_EQ(in.soundVoice, 0);
    // Checks the mixer as well, as clearing soundVoice alone would leave the sound running.
    EXPECT_FALSE(playing(first));
    // Played again: switched anew, with its sound from the start and its count line again.
    ASSERT_TRUE(session->runner.start("play"));
    for (int i = 0; i < 40 && in.active.empty(); ++i) lines += step();
    ASSERT_EQ(in.active, "cs01");
    EXPECT_NE(in.soundVoice, 0);
    EXPECT_NE(in.soundVoice, first);
    for (int i = 0; i < 12; ++i) lines += step();
    // The text spans both showings: the first one up to its end and the second up to 12 updates
    // after it appears. One count line from each makes two.
    EXPECT_EQ(occurrences(lines, " level props posed\n"), 2u) << lines;
    // The session goes before the audio it uses, and both before Restore closes SDL's audio at the
    // end of the test body. The fixture's own members would be destroyed too late for that.
    session.reset();
    inputs->audio.reset();
}

TEST_F(CutsceneSession, AStartupCutsceneEndsTheStartupUnlessStartCutscenesAreOff) {
    REQUIRE_GL();
    GameRunFixture fixture = cutsceneLevelFixture();
    vorel::assets::Level level = cutsceneLevel();
    vorel::assets::LevelScript startup;
    startup.nameHash = vorel::assets::nameHash("startup");
    startup.calls = {{"dcamcutsceneplay", {"\"cs01\"", "0", "0", "0", "0"}}};
    // Each wait of 0 takes one update, so the script needs five when nothing interrupts it. That
    // makes the two outcomes easy to tell apart: 1 update when the cutscene cuts the startup off,
    // 5 when it doesn't.
    for (int i = 0; i < 5; ++i) startup.calls.push_back({"wait", {"0"}});
    level.scripts.push_back(startup);
    fixture.with("level", kCutsceneLevel, levelFile(level));
    std::string printed;
    open(fixture, {}, {}, &printed);
    EXPECT_NE(printed.find("scripts: startup ended after 1 updates"), std::string::npos) << printed;
    EXPECT_EQ(cutscenes().loaded.count("cs01"), 1u);
    // Without start cutscenes the loader comes after the startup: nothing loads, nothing stops.
    open(fixture, {}, [](SessionInputs& in) { in.options.startCutscenes = false; }, &printed);
    EXPECT_NE(printed.find("scripts: startup ended after 5 updates"), std::string::npos) << printed;
    EXPECT_TRUE(cutscenes().loaded.empty());
    // Turning start cutscenes off covers the startup alone. Cutscenes stay enabled in the script
    // runner for later scripts.
    EXPECT_TRUE(session->runner.cutscenes.moviesEnabled);
}

}  // namespace
