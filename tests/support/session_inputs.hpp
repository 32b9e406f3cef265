#pragma once
// What a level session is built from, held together for tests that build sessions
// in-process: options naming the game-run level, no sound, an empty hub, no scene changes,
// fresh progress, and the user folder (APPDATA) under a temporary folder while it lives.
#include "game/session/level_session.hpp"
#include "tests/support/game_run_fixture.hpp"
#include "tests/support/temp_dir.hpp"

#include <cstdlib>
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

}  // namespace vorel::testsupport
