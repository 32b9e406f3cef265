#pragma once
// A level session of a game-run fixture built in-process, with what its load printed kept and
// each update's printout handed back.
#include "game/session/level_session.hpp"
#include "tests/support/game_run_fixture.hpp"
#include "tests/support/scene_fixture.hpp"
#include "tests/support/session_inputs.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace vorel::testsupport {

class KitSession {
public:
    explicit KitSession(const GameRunFixture& fixture, const std::function<void(SessionInputs&)>& prepare = {})
        : files_(fixture.writer()), inputs_(files_.archive()) {
        if (prepare) prepare(inputs_);
        session_ = quietSession(inputs_, &loaded);
    }

    game_level::LevelSession& operator*() { return *session_; }
    game_level::LevelSession* operator->() { return session_.get(); }
    SessionInputs& inputs() { return inputs_; }

    // One update with the pad; what it printed.
    std::string step(const runtime::PadState& pad = {}) {
        CapturedStdout printed;
        session_->advance(pad);
        return printed.text();
    }
    // `count` updates, the pad of each from `padAt(n)` (n counted from 0).
    std::string run(int count, const std::function<runtime::PadState(int)>& padAt = {}) {
        std::string printed;
        for (int n = 0; n < count; ++n) printed += step(padAt ? padAt(n) : runtime::PadState{});
        return printed;
    }
    // Puts the session's player at `at`, on the ground.
    void placePlayer(const std::array<float, 3>& at) {
        session_->player->locomotion.position = {at[0], at[2]};
        session_->player->vertical.y = at[1];
    }

    std::string loaded;  // what the load printed

private:
    FixtureArchive files_;
    SessionInputs inputs_;
    std::unique_ptr<game_level::LevelSession> session_;
};

// The pad with A held (pressed in the first update it is held).
inline runtime::PadState padA() {
    runtime::PadState pad;
    pad.buttons = runtime::kButtonA;
    return pad;
}

}  // namespace vorel::testsupport
