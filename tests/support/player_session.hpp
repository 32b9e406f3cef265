#pragma once
// A level session of the game-run level built in-process, with a player rig made by hand in
// place of the one the level would place: standing at a given point, holding a 30-frame clip
// under every id it is given, and shown through an instance of its own so that posing it
// moves none of the level's props.
#include "game/session/level_session.hpp"
#include "tests/support/anim_fixture.hpp"
#include "tests/support/game_run_fixture.hpp"
#include "tests/support/scene_fixture.hpp"
#include "tests/support/session_inputs.hpp"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

namespace vorel::testsupport {

// The clips a hand-made rig holds unless a test asks for others: idle, walk, run, jumps,
// landings, fall and sprint, so that every clip of the plain move chain is there.
inline constexpr std::initializer_list<int> kPlayerMoveClips{0, 1, 2, 3, 4, 5, 6, 107, 281};

class PlayerSession {
public:
    // `prepare` may change the inputs (options, hub, scene changes) before the session loads.
    explicit PlayerSession(const GameRunFixture& fixture = gameRunFixture(),
                           const std::function<void(SessionInputs&)>& prepare = {})
        : files_(fixture.writer()), inputs_(files_.archive()) {
        if (prepare) prepare(inputs_);
        session_ = quietSession(inputs_);
    }

    game_level::LevelSession& operator*() { return *session_; }
    game_level::LevelSession* operator->() { return session_.get(); }

    game_player::PlayerRig& addPlayer(const std::array<float, 3>& at, std::initializer_list<int> extraClips = {}) {
        game_player::PlayerRig& rig = session_->player.emplace();
        rig.locomotion.position = {at[0], at[2]};
        rig.vertical.y = at[1];
        for (int id : kPlayerMoveClips) rig.clips[id] = clipWithSubAnimations(30, 1, {});
        for (int id : extraClips) rig.clips[id] = clipWithSubAnimations(30, 1, {});
        const std::uint64_t id = session_->scene->instances();
        session_->scene->addModel("models/quad/quad.bfnmdl", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
        rig.instance.body = rig.instance.head = id;
        return rig;
    }

    // One update with the pad; what it printed. An update that throws leaves standard output
    // as it was and its exception goes on to the test.
    std::string step(const runtime::PadState& pad = {}) {
        CapturedStdout printed;
        session_->advance(pad);
        return printed.text();
    }

private:
    FixtureArchive files_;
    SessionInputs inputs_;
    std::unique_ptr<game_level::LevelSession> session_;
};

}  // namespace vorel::testsupport
