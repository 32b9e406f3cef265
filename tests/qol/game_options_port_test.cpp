/*
 * Tests the settings menu's link to the game at two levels. The first group drives QolGameOptions
 * directly over a 540-byte options block and the live volumes, and checks the bytes, flags and
 * one-shot gains left by each setter. The second builds a port with qolGamePortFactory over files
 * in a temporary folder. Building reads the options, setters change them in memory, applied()
 * hands waiting gains to the game's hook, and left() stores changed options and reports on stdout.
 */
#include "qol/draw/game_options_port.hpp"

#include "qol/game_page.hpp"
#include "save/save_image.hpp"
#include "tests/support/error_text.hpp"
#include "tests/support/save_writer.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>

namespace vorel::testsupport {
namespace {

using runtime::OptionsPage;
using runtime::OptionVolumes;
using runtime::QolGameOptions;
using runtime::QolGameSetup;

// Sets or clears APPDATA for one test and puts the old value back.
class AppDataGuard {
public:
    explicit AppDataGuard(const std::optional<std::string>& value) {
        // The value is copied because getenv returns a pointer into the environment, which the
        // setenv or unsetenv below may invalidate. If the variable is missing, old_ stays empty
        // and the destructor unsets it again.
        if (const char* old = std::getenv("APPDATA")) old_ = old;
        if (value) setenv("APPDATA", value->c_str(), 1);
        else unsetenv("APPDATA");
    }
    ~AppDataGuard() {
        if (old_) setenv("APPDATA", old_->c_str(), 1);
        else unsetenv("APPDATA");
    }
    AppDataGuard(const AppDataGuard&) = delete;
    AppDataGuard& operator=(const AppDataGuard&) = delete;

private:
    std::optional<std::string> old_;
};

// Options of a played game: language 1, slot 0 recorded, sound 7 and music 8 in slot 0.
Bytes playedOptions() {
    // Offsets count from the start of the options block, which sits at byte 24 of a save file.
    // Byte 2 is the recorded slot, with 0xFF for none. Bit 0x02 of byte 3 inverts the camera, so
    // 0x21 here is off and 0x23 is on.
    Bytes o(540, 0);
    o[0] = 0x8A;
    o[1] = 1;
    o[2] = 0;
    o[3] = 0x21;
    o[4] = 7;
    o[5] = 10;
    o[6] = 8;
    o[7] = 8;
    return o;
}

struct Gains {
    std::vector<std::pair<std::optional<float>, std::optional<float>>> calls;
    // The hook holds this object's address, so a Gains must outlive the port. The tests declare it
    // before the port, which is then destroyed first.
    std::function<void(std::optional<float>, std::optional<float>)> hook() {
        return [this](std::optional<float> s, std::optional<float> m) { calls.push_back({s, m}); };
    }
};

// What the call prints; a call that throws ends the capture before the error goes on.
template <typename Call>
std::string stdoutOf(Call&& call) {
    testing::internal::CaptureStdout();
    try {
        call();
    } catch (...) {
        // gtest allows one stdout capture at a time and aborts on a second, so an open one must
        // not be left behind here.
        testing::internal::GetCapturedStdout();
        throw;
    }
    return testing::internal::GetCapturedStdout();
}

// ---- the options over the pause menu's page logic

struct OptionsFixture {
    // The member order matters: game is built from the page, the volumes and a raw pointer into
    // options. A test may change single bytes later and game sees them, but resizing the vector
    // would leave that pointer dangling.
    Bytes options = playedOptions();
    OptionsPage page;
    OptionVolumes volumes{7, 8};
    QolGameOptions game{page, options.data(), volumes};
};

// Going from 7 to 3 leaves one gain to take, that of the final volume: 3 / 10 = 0.3. Taking it
// clears it, so the second take is empty. A volume of 11 is refused, not clamped to 10.
TEST(QolGameOptions, VolumeWalksOneStepAtATimeAndKeepsTheLastGain) {
    OptionsFixture f;
    f.game.setSfxVolume(3);
    EXPECT_EQ(f.options[4], 3);
    EXPECT_EQ(f.volumes.sound, 3);
    EXPECT_FLOAT_EQ(*f.game.takeSoundGain(), 0.3f);
    EXPECT_FALSE(f.game.takeSoundGain());
    EXPECT_FALSE(f.game.takeMusicGain());
    EXPECT_TRUE(f.page.changed);
    EXPECT_EQ(errorText([&] {
                  try {
                      f.game.setSfxVolume(11);
                  } catch (const std::out_of_range& e) {
                      throw std::runtime_error(e.what());
                  }
              }),
              "volume out of range 0 to 10: 11");
}

// A music change with a recorded slot leaves two gains waiting: the new music, 10 / 10 = 1.0, and
// the unchanged sound, 7 / 10 = 0.7, which undoes what the preview did to the sound.
TEST(QolGameOptions, MusicWithASlotLeavesBothSoundVolumesAndSetsTheSoundGainBack) {
    OptionsFixture f;
    f.game.setMusicVolume(10);
    EXPECT_EQ(f.options[6], 10);
    EXPECT_EQ(f.volumes.music, 10);
    EXPECT_EQ(f.volumes.sound, 7);  // the preview moved it; it is back
    EXPECT_EQ(f.options[4], 7);
    EXPECT_FLOAT_EQ(*f.game.takeMusicGain(), 1.0f);
    EXPECT_FLOAT_EQ(*f.game.takeSoundGain(), 0.7f);
}

TEST(QolGameOptions, WithoutASlotOnlyTheLiveVolumesChange) {
    OptionsFixture f;
    // With no slot recorded, the 7 stored for slot 0 must not change, and sfxVolume() answers with
    // the live 5 instead of the stored byte.
    f.options[2] = 0xFF;
    f.game.setSfxVolume(5);
    EXPECT_EQ(f.volumes.sound, 5);
    EXPECT_EQ(f.options[4], 7);
    EXPECT_EQ(f.game.sfxVolume(), 5);
}

// The changed flag and languageChosen() stay set until saved() clears both, while a page request
// is handed out once: 2, then 0. Inverting the camera adds one bit, 0x21 | 0x02 = 0x23.
TEST(QolGameOptions, InvertLanguagesAndRanges) {
    OptionsFixture f;
    f.game.setInvertCamera(false);  // already off
    EXPECT_FALSE(f.page.changed);
    f.game.setInvertCamera(true);
    EXPECT_EQ(f.options[3], 0x23);
    EXPECT_TRUE(f.game.invertCamera());
    f.game.openLanguages();
    EXPECT_EQ(f.game.takePageRequest(), 2);
    EXPECT_EQ(f.game.takePageRequest(), 0);
    // Each id goes through its tile row and lands in byte 1.
    for (int id = 1; id <= 9; ++id) {
        f.game.chooseLanguage(id);
        EXPECT_EQ(f.options[1], id);
        EXPECT_EQ(f.game.language(), id);
    }
    EXPECT_TRUE(f.game.languageChosen());
    EXPECT_THROW(f.game.chooseLanguage(10), std::out_of_range);
    EXPECT_THROW(f.game.chooseLanguage(0), std::out_of_range);
    f.game.saved();
    EXPECT_FALSE(f.game.languageChosen());
    EXPECT_FALSE(f.page.changed);
    f.options[1] = 0;
    EXPECT_THROW(f.game.language(), std::out_of_range);
    // The rows are not in id order. Counted from 0, row 5 holds id 7, row 6 id 6, row 7 id 9 and
    // row 8 id 8, so a row number cannot be used as a language id.
    const std::array<int, 9> table{1, 2, 3, 4, 5, 7, 6, 9, 8};
    EXPECT_EQ(runtime::kLanguageTable, table);
}

// ---- the game port

TEST(QolGamePort, WithoutAppDataSavingIsOffAndGainsReachTheGameOnce) {
    TempDir dir;
    AppDataGuard appData(std::nullopt);
    Gains gains;
    QolGameSetup setup;
    setup.soundVolume = 7;
    setup.applyGains = gains.hook();
    std::unique_ptr<qol::GamePort> port;
    EXPECT_EQ(stdoutOf([&] { port = runtime::qolGamePortFactory(setup)(); }),
              "settings menu: saving disabled (APPDATA is not set)\n");
    EXPECT_TRUE(gains.calls.empty());  // the live volumes are the game's own
    EXPECT_EQ(port->sfxVolume(), 7);
    port->setSfxVolume(3);
    port->applied();
    ASSERT_EQ(gains.calls.size(), 1u);
    EXPECT_FLOAT_EQ(*gains.calls[0].first, 0.3f);
    EXPECT_FALSE(gains.calls[0].second);
    port->applied();
    EXPECT_EQ(gains.calls.size(), 1u);
    // The line reports the sound volume stored for slot 0, still the 10 of fresh options, because
    // the change to 3 above reached the live volume only.
    EXPECT_EQ(stdoutOf([&] { port->left(); }),
              "settings menu: options saved (writing disabled), slot 0 sound volume 10, music volume 8, invert camera off\n");
}

TEST(QolGamePort, ChosenLanguageIsSavedIntoANewDefaultSaveFile) {
    TempDir dir;
    AppDataGuard appData(dir.path().string());
    auto port = runtime::qolGamePortFactory(QolGameSetup{})();
    EXPECT_EQ(stdoutOf([&] { port->chooseLanguage(7); }),
              "settings menu: language 7 chosen (the texts and pictures of the other languages are not loaded)\n");
    const std::string path = (dir.path() / "vorel" / "savegame.dat").string();
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(stdoutOf([&] { port->left(); }),
              "settings menu: options saved to " + path + ", slot 0 sound volume 10, music volume 8, invert camera off\n");
    const Bytes file = readFileBytes(path);
    ASSERT_EQ(file.size(), kSaveFileBytes);
    EXPECT_EQ(file[25], 7);
    // The checksum is stored low byte first and covers everything from byte 24 on. The top byte is
    // widened to unsigned before the shift, since 0x80 or more shifted by 24 does not fit a signed
    // int.
    std::uint32_t stored = file[0] | file[1] << 8 | file[2] << 16 | static_cast<std::uint32_t>(file[3]) << 24;
    EXPECT_EQ(stored, bitwiseSaveChecksum(file.data() + 24, file.size() - 24));
    EXPECT_EQ(stdoutOf([&] { port->left(); }), "");  // nothing changed since
}

// An invalid file at the save path is never written over, and saving stays on, as with the
// level's saves: the menu starts from fresh options, and the first leave moves the file aside,
// says where, and creates a new save file in its place.
TEST(QolGamePort, AnInvalidFileAtTheSavePathIsKeptAsideByTheFirstLeave) {
    TempDir dir;
    SaveFileSpec spec;
    spec.options = playedOptions();
    // This checksum does not match the contents, which is what makes the file invalid. Its options
    // are well formed, so reading them anyway would show as sound volume 7 instead of the fresh
    // 10.
    spec.checksum = 0x12345678;
    const std::string path = dir.write("bad.dat", writeSaveFile(spec));
    const Bytes before = readFileBytes(path);
    QolGameSetup setup;
    setup.savePath = path;
    std::unique_ptr<qol::GamePort> port;
    EXPECT_EQ(stdoutOf([&] { port = runtime::qolGamePortFactory(setup)(); }), "");
    EXPECT_EQ(port->sfxVolume(), 10);  // the file's played options are not read
    EXPECT_EQ(readFileBytes(path), before);  // nothing moves before a save
    port->setInvertCamera(true);
    EXPECT_EQ(stdoutOf([&] { port->left(); }),
              "save: not a valid save file: " + path + ", kept as " + path + ".unreadable\n"
              "settings menu: options saved to " + path + ", slot 0 sound volume 10, music volume 8, invert camera on\n");
    EXPECT_EQ(readFileBytes(path + ".unreadable"), before);
    const save::LoadedSave saved = save::load(path);
    ASSERT_EQ(saved.status, save::kSaveValid);
    EXPECT_EQ(saved.image->options()[3] & 0x02, 0x02);

    port->setInvertCamera(false);
    EXPECT_EQ(stdoutOf([&] { port->left(); }),
              "settings menu: options saved to " + path + ", slot 0 sound volume 10, music volume 8, invert camera off\n");
    EXPECT_EQ(readFileBytes(path + ".unreadable"), before);
}

// The save file's place holds a folder, or its folder's place a plain file: opening the menu
// and leaving it play on, the failed save is reported in one line, the options stay marked and
// the next leave, once the way is clear, saves them.
TEST(QolGamePort, AFileThatCannotBeStoredIsReportedAndTheMenuPlaysOn) {
    TempDir dir;
    const std::string folderInPlace = (dir.path() / "a" / "savegame.dat").string();
    // The inner folder keeps savegame.dat from being empty, so neither a plain remove nor a rename
    // over it can clear the way.
    std::filesystem::create_directories(folderInPlace + "/inside");
    const std::string fileAsFolder = dir.write("b", Bytes{1}) + "/savegame.dat";
    const struct {
        const char* name;
        std::string path;
        std::string reason;  // the start of the cause after the path
        std::string blocker;
    } cases[] = {
        {"a folder in the file's place", folderInPlace, "cannot open " + folderInPlace + ": Is a directory", folderInPlace},
        {"a file in the folder's place", fileAsFolder, "", (dir.path() / "b").string()},
    };
    for (const auto& c : cases) {
        QolGameSetup setup;
        setup.savePath = c.path;
        std::unique_ptr<qol::GamePort> port;
        EXPECT_EQ(stdoutOf([&] { port = runtime::qolGamePortFactory(setup)(); }), "") << c.name;
        port->setInvertCamera(true);
        const std::string failed = stdoutOf([&] { port->left(); });
        const std::string head = "settings menu: options not saved to " + c.path + ": ";
        // With position 0, rfind can match at the start only, which makes this a prefix test.
        EXPECT_EQ(failed.rfind(head + c.reason, 0), 0u) << c.name << ": " << failed;
        EXPECT_EQ(std::count(failed.begin(), failed.end(), '\n'), 1) << c.name << ": " << failed;
        EXPECT_TRUE(std::filesystem::exists(c.blocker)) << c.name;

        // No setter runs between the two calls, so the second save works only because the failed
        // one left the options marked as changed. In the second case the save also has to create
        // the folder b.
        std::filesystem::remove_all(c.blocker);
        EXPECT_EQ(stdoutOf([&] { port->left(); }),
                  "settings menu: options saved to " + c.path + ", slot 0 sound volume 10, music volume 8, invert camera on\n")
            << c.name;
        EXPECT_EQ(readFileBytes(c.path)[24 + 3], 0x23) << c.name;
    }
}

TEST(QolGamePort, LeavingStoresTheOptionsIntoTheFileAsItIsNow) {
    TempDir dir;
    SaveFileSpec spec;
    spec.options = playedOptions();
    const std::string path = dir.write("save.dat", writeSaveFile(spec));
    QolGameSetup setup;
    setup.savePath = path;
    auto port = runtime::qolGamePortFactory(setup)();
    EXPECT_EQ(port->sfxVolume(), 7);
    port->setMusicVolume(4);
    // The level writes progress into slot 1 while the menu is open.
    spec.slots[1][100] = 0x5A;
    // spec still has music 8, so the file now differs from the port's options in slot 1 and in the
    // music volume. left() must put its options into this newer file, since writing back an older
    // image would lose the 0x5A.
    dir.write("save.dat", writeSaveFile(spec));
    stdoutOf([&] { port->left(); });
    const Bytes file = readFileBytes(path);
    EXPECT_EQ(file[kSaveSlotStarts[1] + 100], 0x5A);
    EXPECT_EQ(file[24 + 6], 4);
    EXPECT_EQ(save::load(path).status, save::kSaveValid);
}

TEST(QolGamePort, AFrontEndSaveFileIsWrittenBackWhereItCameFrom) {
    TempDir dir;
    // APPDATA names a usable folder, so a save sent to the default path by mistake would succeed
    // and show up as the vorel folder checked for at the end.
    AppDataGuard appData(dir.path().string());
    SaveFileSpec spec;
    spec.options = playedOptions();
    const std::string path = dir.write("front.dat", writeSaveFile(spec));
    QolGameSetup setup;
    setup.loadPath = path;
    auto port = runtime::qolGamePortFactory(setup)();
    port->setInvertCamera(true);
    EXPECT_EQ(stdoutOf([&] { port->left(); }),
              "settings menu: options saved to " + path + ", slot 0 sound volume 7, music volume 8, invert camera on\n");
    EXPECT_EQ(readFileBytes(path)[24 + 3], 0x23);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "vorel"));
}

TEST(QolGamePort, OptionBytesTheGameCannotShowAreReadAsTheNearestValue) {
    TempDir dir;
    SaveFileSpec spec;
    spec.options = playedOptions();
    spec.options[1] = 0;   // no language
    spec.options[4] = 15;  // sound beyond 10
    const std::string path = dir.write("odd.dat", writeSaveFile(spec));
    QolGameSetup setup;
    setup.savePath = path;
    // Language 0 gives way to this start language, and sound 15 is read as 10. The step of -1 must
    // start from that 10 and reach 9; from the raw 15 it would reach 14.
    setup.startLanguage = 4;
    Gains gains;
    setup.applyGains = gains.hook();
    auto port = runtime::qolGamePortFactory(setup)();
    EXPECT_EQ(port->language(), 4);
    EXPECT_EQ(port->sfxVolume(), 10);
    qol::ui::GamePage page(*port, std::vector<std::string>(9, "L"), port->startLanguage());
    qol::GameTab tab(*port);
    EXPECT_EQ(tab.step(qol::GameRow::SfxVolume, -1), qol::GameTabResult::Changed);
    EXPECT_EQ(port->sfxVolume(), 9);
    EXPECT_EQ(readFileBytes(path)[24 + 4], 15);  // the file changes only when saved
}

// A bad loadPath makes the factory call throw, unlike an invalid file at savePath, which is moved
// aside at the first save. The 10-byte file is too short to hold even the options block.
TEST(QolGamePort, BadLoadPathsFailTheCall) {
    TempDir dir;
    QolGameSetup missing;
    missing.loadPath = (dir.path() / "none.dat").string();
    EXPECT_EQ(errorText([&] { runtime::qolGamePortFactory(missing)(); }), "save file not found: " + missing.loadPath);
    QolGameSetup bad;
    bad.loadPath = dir.write("short.dat", Bytes(10, 0));
    EXPECT_EQ(errorText([&] { runtime::qolGamePortFactory(bad)(); }), "not a valid save file: " + bad.loadPath);
}

TEST(QolGamePort, ASlotsStoredVolumesDifferingFromTheGamesArePushedAtOnce) {
    TempDir dir;
    SaveFileSpec spec;
    spec.options = playedOptions();
    QolGameSetup setup;
    setup.savePath = dir.write("save.dat", writeSaveFile(spec));
    // The game runs at 10 and 8 while slot 0 holds 7 and 8. One differing volume is enough to push
    // both gains, 0.7 and 0.8, in a single call.
    setup.soundVolume = 10;
    setup.musicVolume = 8;
    Gains gains;
    setup.applyGains = gains.hook();
    // The port is a temporary and applied() is not called, so the push does not wait for the menu
    // to apply anything.
    runtime::qolGamePortFactory(setup)();
    ASSERT_EQ(gains.calls.size(), 1u);
    EXPECT_FLOAT_EQ(*gains.calls[0].first, 0.7f);
    EXPECT_FLOAT_EQ(*gains.calls[0].second, 0.8f);
}

}  // namespace
}  // namespace vorel::testsupport
