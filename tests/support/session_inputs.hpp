#pragma once
// What a level session is built from, held together for tests that build sessions
// in-process: options naming the game-run level, no sound, an empty hub, no scene changes,
// fresh progress, and the user folder (APPDATA) under a temporary folder while it lives.
#include "game/session/level_session.hpp"
#include "tests/support/game_run_fixture.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <optional>
#include <vector>

namespace vorel::testsupport {

struct SessionInputs {
    explicit SessionInputs(assets::VaskArchive& archive) {
        setenv("APPDATA", (dir.path() / "user").c_str(), 1);
        options.levelPath = kGameRunLevel;
        shared.archive = &archive;
        shared.options = &options;
        shared.audio = &audio;
        shared.hubLevel = &hub;
        shared.sceneChanges = &sceneChanges;
        shared.progress = &progress;
    }
    ~SessionInputs() { unsetenv("APPDATA"); }
    SessionInputs(const SessionInputs&) = delete;
    SessionInputs& operator=(const SessionInputs&) = delete;

    TempDir dir;
    game_options::Options options;
    std::optional<GameAudio> audio;
    assets::Level hub;
    std::vector<runtime::SceneChangeObject> sceneChanges;
    game_save::Progress progress;
    game_level::Shared shared;
};

// How many times `part` stands in what a session printed (overlapping matches count).
inline std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Standard output captured while it lives. `text()` ends the capture and answers what was
// printed; a capture not ended so (the code in between threw) ends with the object, since a
// capture left running would swallow the rest of the test run and refuse the next one.
class CapturedStdout {
public:
    CapturedStdout() { testing::internal::CaptureStdout(); }
    ~CapturedStdout() {
        if (!ended_) testing::internal::GetCapturedStdout();
    }
    CapturedStdout(const CapturedStdout&) = delete;
    CapturedStdout& operator=(const CapturedStdout&) = delete;

    std::string text() {
        ended_ = true;
        return testing::internal::GetCapturedStdout();
    }

private:
    bool ended_ = false;
};

// Builds a session from the inputs with its load report kept out of the test's output (in
// `printed` when given, also when the load throws).
inline std::unique_ptr<game_level::LevelSession> quietSession(const SessionInputs& inputs,
                                                              std::string* printed = nullptr) {
    CapturedStdout capture;
    std::unique_ptr<game_level::LevelSession> session;
    try {
        session = std::make_unique<game_level::LevelSession>(inputs.shared);
    } catch (...) {
        const std::string out = capture.text();
        if (printed != nullptr) *printed = out;
        throw;
    }
    const std::string out = capture.text();
    if (printed != nullptr) *printed = out;
    return session;
}

}  // namespace vorel::testsupport
