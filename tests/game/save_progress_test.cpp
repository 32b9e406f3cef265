#include "game/save_progress.hpp"

#include "save/save_image.hpp"
#include "tests/support/archive_writer.hpp"
#include "tests/support/error_text.hpp"
#include "tests/support/save_writer.hpp"
#include "tests/support/session_inputs.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

using namespace vorel::testsupport;

TEST(SaveProgress, TheSceneNameIsTheLevelFilesFolder) {
    struct Case {
        const char* path;
        const char* scene;
    } cases[] = {
        {"a", "a"},
        {"a/b", "a"},
        {"x/a/b.blvl", "a"},
        {"levels/levels/lvl_00_policestation/lvl_00_policestation_main.blvl", "lvl_00_policestation"},
        {"levels/levels/T/t_main.blvl", "T"},  // as written; the levels table lookup ignores case
        {"/b.blvl", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(game_save::sceneNameOf(c.path), c.scene) << c.path;
}

TEST(SaveProgress, TheTargetIsTheGivenSaveOrTheUserDefault) {
    game_options::Options options;
    options.save = "mine.dat";
    EXPECT_EQ(game_save::saveTarget(options), "mine.dat");
}

// A run's start and save requests over an archive with the save tables, with APPDATA pointing
// into a folder of the test's own.
class SaveProgressRun : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* old = std::getenv("APPDATA")) oldAppData = old;
        setenv("APPDATA", (dir.path() / "user").c_str(), 1);
        ArchiveWriter writer;
        addSaveTables(writer, sampleSaveTables());
        const auto [qar, names] = writer.writeTo((dir.path() / "archive").string());
        archive.emplace(qar);
        archive->loadNames(names);
        std::filesystem::create_directories(dir.path() / "user" / "vorel");
    }
    void TearDown() override {
        if (oldAppData) setenv("APPDATA", oldAppData->c_str(), 1);
        else unsetenv("APPDATA");
    }

    // Runs the start for a level the tables do not name; gives its report.
    std::string start(const game_options::Options& options = {}) {
        CapturedStdout capture;
        game_save::start(progress, options, *archive, "levels/levels/x/x_main.blvl");
        return capture.text();
    }
    // One update whose scripts asked for one more save, the level state refreshed into the
    // image by `refresh` when given; gives its report.
    std::string saveRequest(const std::function<void(std::vector<std::uint8_t>&)>& refresh = {}) {
        if (state.image.empty()) state.setSlotImage(progress.slot);
        ++state.saveRequests;
        CapturedStdout capture;
        game_save::update(progress, state, handled, 100, 0, refresh, 7);
        return capture.text();
    }

    TempDir dir;
    const std::string target = (dir.path() / "user" / "vorel" / "savegame.dat").string();
    std::optional<std::string> oldAppData;
    std::optional<vorel::assets::VaskArchive> archive;
    game_save::Progress progress;
    vorel::runtime::ProgressNativeState state;
    unsigned handled = 0;
};

// A new game over a file at the target that is not a valid save starts from a fresh image, and
// the first save request would replace the file whole, the other slot's progress and the
// options with it: the file is kept beside it first, and the report says where.
TEST_F(SaveProgressRun, AnUnreadableFileAtTheTargetIsKeptAsideByTheFirstSaveRequest) {
    SaveFileSpec spec;
    spec.slots[1][7] = 0x04;  // the other slot in use
    spec.slots[1][1000] = 0x42;
    const Bytes valid = writeSaveFile(spec);
    Bytes flipped = valid;
    flipped[kSaveSlotStarts[1] + 1000] ^= 0x01;
    const struct {
        const char* name;
        Bytes file;
    } cases[] = {
        {"one flipped byte", flipped},
        {"cut short", Bytes(valid.begin(), valid.begin() + 30000)},
        {"zeroed", Bytes(kSaveFileBytes, 0)},
    };
    for (const auto& c : cases) {
        dir.write("user/vorel/savegame.dat", c.file);
        std::filesystem::remove(target + ".unreadable");
        progress = {};
        state = {};
        handled = 0;
        EXPECT_NE(start().find("save: new game in slot 0, save requests write " + target + "\n"), std::string::npos)
            << c.name;
        EXPECT_EQ(readFileBytes(target), c.file) << c.name;  // nothing moves before a save is asked for
        EXPECT_EQ(saveRequest(), "save: not a valid save file: " + target + ", kept as " + target +
                                     ".unreadable\nsave: request 1 written to " + target + "\n")
            << c.name;
        EXPECT_EQ(readFileBytes(target + ".unreadable"), c.file) << c.name;
        EXPECT_EQ(vorel::save::load(target).status, vorel::save::kSaveValid) << c.name;
        EXPECT_EQ(saveRequest(), "save: request 2 written to " + target + "\n") << c.name;
    }
}

// The level state is refreshed into the image before a save request writes it. A refresh that
// throws ends the update with its error and writes nothing; the run's next request is written
// as usual.
TEST_F(SaveProgressRun, ARefreshThatThrowsWritesNothingAndTheNextRequestIsWritten) {
    EXPECT_NE(start().find("save: new game in slot 0"), std::string::npos);
    const auto broken = [](std::vector<std::uint8_t>&) { throw std::runtime_error("level state: no room"); };
    EXPECT_EQ(errorText([&] { saveRequest(broken); }), "level state: no room");
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_EQ(saveRequest(), "save: request 1 written to " + target + "\n");
    EXPECT_EQ(vorel::save::load(target).status, vorel::save::kSaveValid);
}

// A folder in the save file's place cannot be read: the start ends the run, and the message
// names the file and the cause.
TEST_F(SaveProgressRun, AFolderInTheSaveFilesPlaceEndsTheStartWithTheCause) {
    std::filesystem::create_directories(target);
    EXPECT_EQ(errorText([&] { start(); }), "cannot open " + target + ": Is a directory");
    game_options::Options given;
    given.save = (dir.path() / "given").string();
    std::filesystem::create_directories(given.save);
    EXPECT_EQ(errorText([&] { start(given); }), "cannot open " + given.save + ": Is a directory");
    EXPECT_TRUE(std::filesystem::is_directory(target));
}

}  // namespace
