// A whole level session over the demo archive with one of its level, class-level or table
// entries replaced by fuzzed bytes: the load, then a few updates with a fuzzed pad. The first
// input byte picks the entry (tests/support/level_session_entries.hpp), the second the pad,
// the rest is the entry's bytes.
// A thrown std::exception is the expected answer to bad data (the game program prints it and
// stops); a crash, a hang or undefined behaviour anywhere in the load or the updates is a bug.
//
// The session fills GL buffers as it loads, so the target needs a display: scripts/fuzz runs
// it under a virtual one with Mesa's rasteriser on the calling thread.
#include "assets/archive.hpp"
#include "assets/level.hpp"
#include "assets/table.hpp"
#include "game/session/level_session.hpp"
#include "tests/support/demo_kit.hpp"
#include "tests/support/gl_context.hpp"
#include "tests/support/level_session_entries.hpp"
#include "tests/support/temp_dir.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

using namespace vorel;

namespace {

constexpr auto& kEntries = testsupport::kLevelSessionEntries;
constexpr int kUpdates = 4;

// One archive per entry, written once with that entry stored whole as the last one, so that an
// input rewrites only the last entry's bytes and its size in the entry table (20 header bytes,
// then 12 bytes an entry: key, offset, size << 5 | codec) instead of the whole archive.
struct EntryArchive {
    std::string qar, csv;
    std::uint64_t sizeField = 0;  // file offset of the last entry's size word
    std::uint64_t dataAt = 0;     // file offset of the last entry's bytes
};

[[noreturn]] void fail(const std::string& text) {
    std::fprintf(stderr, "fuzz_level_session: %s\n", text.c_str());
    std::exit(1);
}

void put32(std::fstream& file, std::uint64_t at, std::uint32_t value) {
    const char bytes[4] = {static_cast<char>(value), static_cast<char>(value >> 8), static_cast<char>(value >> 16),
                           static_cast<char>(value >> 24)};
    file.seekp(static_cast<std::streamoff>(at));
    file.write(bytes, 4);
}

void place(const EntryArchive& files, const std::vector<std::uint8_t>& entry) {
    {
        std::fstream file(files.qar, std::ios::binary | std::ios::in | std::ios::out);
        put32(file, files.sizeField, static_cast<std::uint32_t>(entry.size() << 5));
        file.seekp(static_cast<std::streamoff>(files.dataAt));
        file.write(reinterpret_cast<const char*>(entry.data()), static_cast<std::streamsize>(entry.size()));
        if (!file) fail("cannot write " + files.qar);
    }
    std::filesystem::resize_file(files.qar, files.dataAt + entry.size());
}

// Loads the session over the archive and runs the updates; throws what the load or an update
// throws. The user folder starts empty, so that no input sees what an earlier one saved.
void play(const EntryArchive& files, const std::filesystem::path& user, std::uint8_t padByte) {
    std::filesystem::remove_all(user);
    assets::VaskArchive archive(files.qar);
    archive.loadNames(files.csv);
    game_options::Options options;
    options.levelPath = testsupport::kGameRunLevel;
    std::optional<GameAudio> audio;
    assets::Level hub;
    std::vector<runtime::SceneChangeObject> sceneChanges;
    game_save::Progress progress;
    game_level::Shared shared;
    shared.archive = &archive;
    shared.options = &options;
    shared.audio = &audio;
    shared.hubLevel = &hub;
    shared.sceneChanges = &sceneChanges;
    shared.progress = &progress;
    game_level::LevelSession session(shared);
    runtime::PadState pad;
    pad.buttons = padByte & 0x0Fu;  // A, B, Select, Start
    pad.stickX = static_cast<std::int16_t>(((padByte >> 4 & 3) - 1) * 100);
    pad.stickY = static_cast<std::int16_t>(((padByte >> 6) - 1) * 100);
    for (int update = 0; update < kUpdates; ++update) session.advance(pad);
}

struct Data {
    Data() {
        std::string why;
        if (testsupport::sharedGlContext(why) == nullptr) fail(why);
        // What the load and the updates print is of no use here and costs time.
        if (std::freopen("/dev/null", "w", stdout) == nullptr) fail("cannot silence the standard output");
        setenv("APPDATA", user.c_str(), 1);
        const testsupport::GameRunFixture fixture = testsupport::demoFixture();
        for (std::size_t e = 0; e < kEntries.size(); ++e) {
            testsupport::ArchiveWriter writer;
            std::vector<std::vector<std::uint8_t>> chosen;
            for (const auto& part : fixture.parts) {
                for (const auto& [name, bytes] : part.second) {
                    if (name == kEntries[e]) {
                        chosen.push_back(bytes);
                    } else {
                        writer.add(name, bytes);
                    }
                }
            }
            if (chosen.size() != 1) {
                fail("the demo archive holds " + std::to_string(chosen.size()) + " entries " + kEntries[e]);
            }
            writer.add(kEntries[e], chosen.front());
            const auto [qar, csv] = writer.writeTo((folder.path() / std::to_string(e)).string());
            archives.push_back({qar, csv, 20 + 12 * (writer.items().size() - 1) + 8,
                                std::filesystem::file_size(qar) - chosen.front().size()});
        }
        // Inputs that all fail the same way fuzz nothing: the archive as written must play.
        try {
            play(archives.front(), user, 0);
        } catch (const std::exception& error) {
            fail(std::string("the demo archive's own session fails: ") + error.what());
        }
    }
    testsupport::TempDir folder;
    std::filesystem::path user = folder.path() / "user";
    std::vector<EntryArchive> archives;
};

// A bad entry its own reader refuses stops the load with that reader's error, which the
// reader's own target already covers: such inputs end here, so the run spends its time on
// entries that get into the session.
bool readable(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    try {
        if (name.ends_with(".blvl")) {
            (void)assets::parseLevel(bytes);
        } else {
            (void)assets::parseTable(bytes);
        }
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Data fixture;
    // The entries are a few kilobytes; far larger ones only take longer to read.
    if (size < 2 || size > 64 * 1024) return 0;
    const std::size_t which = data[0] % kEntries.size();
    const std::vector<std::uint8_t> entry(data + 2, data + size);
    if (!readable(kEntries[which], entry)) return 0;
    place(fixture.archives[which], entry);
    try {
        play(fixture.archives[which], fixture.user, data[1]);
    } catch (const std::exception&) {
    }
    return 0;
}
