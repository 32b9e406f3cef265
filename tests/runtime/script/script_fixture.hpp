#pragma once

// A level written by the level writer and read back by the level reader, with a runner over
// it, plus recording stand-ins for the sets the runner owns.

#include "assets/level.hpp"
#include "assets/object_collision.hpp"
#include "assets/path_name_hash.hpp"
#include "runtime/script/music_block.hpp"
#include "runtime/script/script_runner.hpp"
#include "tests/support/level_writer.hpp"

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vorel::testsupport {

inline assets::LevelTrigger levelTrigger(const std::string& name, const std::string& owner, const std::string& script,
                                         const std::string& event, const std::string& bound) {
    assets::LevelTrigger t;
    t.nameHash = assets::nameHash(name);
    t.objectName = owner;
    t.scriptName = script;
    t.event = event;
    t.boundName = bound;
    return t;
}

inline assets::LevelBound levelBound(const std::string& name, std::uint8_t shape, std::array<float, 3> centre,
                                     std::array<float, 3> extent, std::uint8_t on = 1, std::string room = {}) {
    assets::LevelBound b;
    b.name = name;
    b.shape = shape;
    b.centre = centre;
    b.extent = extent;
    b.flag = on;
    b.roomName = std::move(room);
    return b;
}

// The level as the reader gives it back after the writer wrote it, and a runner over it.
struct ScriptWorld {
    assets::Level level;
    assets::PlacedObjectState objects;
    runtime::ScriptRunner runner;

    explicit ScriptWorld(const assets::Level& source) : level(assets::parseLevel(levelFile(source))), runner(level, objects) {}
    ScriptWorld(assets::Level source, bool /*unwritten*/) : level(std::move(source)), runner(level, objects) {}

    float value(const std::string& name) const { return runner.variable(name).value_or(-12345.0f); }
};

// Thread events as (name hash, started) pairs, for comparing with a list written by name.
using EventList = std::vector<std::pair<std::uint32_t, bool>>;

inline EventList events(std::initializer_list<std::pair<const char*, bool>> list) {
    EventList out;
    for (const auto& [name, started] : list) out.emplace_back(assets::nameHash(name), started);
    return out;
}

inline EventList eventsOf(const std::vector<runtime::ScriptThreadEvent>& list) {
    EventList out;
    for (const auto& e : list) out.emplace_back(e.script, e.started);
    return out;
}

// Records what the runner asks of the vehicle set; `accept` decides apply's answer.
struct RecordingVehicles final : runtime::ScriptVehicleSet {
    struct Apply {
        runtime::VehicleNativeKind kind;
        std::string name;
        float value;
        std::string text;
    };
    std::vector<Apply> applied;
    bool accept = true;
    std::vector<std::string> names;
    std::vector<std::pair<std::size_t, std::uint16_t>> requests;
    std::vector<std::pair<std::string, float>> limits;

    bool apply(runtime::VehicleNativeKind kind, const std::string& name, float value, const std::string& text) override {
        applied.push_back({kind, name, value, text});
        return accept;
    }
    void limitSpeed(const std::string& name, float speed) override { limits.emplace_back(name, speed); }
    void requestState(std::size_t index, std::uint16_t state) override { requests.emplace_back(index, state); }
    std::size_t size() const override { return names.size(); }
    std::string nameAt(std::size_t index) const override { return names.at(index); }
};

struct RecordingAi final : runtime::ScriptAiCore {
    struct Run {
        runtime::AiNativeKind kind;
        std::vector<std::string> names;
        std::vector<float> numbers;
    };
    runtime::ScriptAiHooks hooks;
    std::vector<Run> runs;
    std::vector<std::pair<std::string, std::array<float, 3>>> positions;
    std::vector<std::string> movesEnded;
    std::vector<float> steps;

    void setHooks(runtime::ScriptAiHooks h) override { hooks = std::move(h); }
    void update(float dt) override { steps.push_back(dt); }
    void setPosition(const std::string& name, const float* p) override { positions.push_back({name, {p[0], p[1], p[2]}}); }
    std::vector<std::string> takeMovesEnded() override { return std::exchange(movesEnded, {}); }
    void run(runtime::AiNativeKind kind, const std::vector<std::string>& names, const std::vector<float>& numbers) override {
        runs.push_back({kind, names, numbers});
    }
};

struct RecordingPlatforms final : runtime::ScriptPlatformSet {
    std::map<std::string, bool> platforms;  // name -> reached
    std::vector<std::string> calls;         // one line per operation
    std::vector<float> steps;

    void load(const assets::Level&, const assets::ClassLookup&) override { calls.push_back("load"); }
    void update(float dt) override { steps.push_back(dt); }
    void reset(const std::string& name) override { calls.push_back("reset " + name); }
    void message(const std::string& name, std::uint8_t m) override {
        calls.push_back("message " + name + " " + std::to_string(m));
    }
    void attachObject(const std::string& p, const std::string& o) override { calls.push_back("attach " + p + " " + o); }
    void setCarryParent(const std::string& c, const std::string& p) override { calls.push_back("carry " + c + " " + p); }
    bool known(const std::string& name) const override { return platforms.count(name) != 0; }
    std::optional<bool> reached(const std::string& name) const override {
        const auto found = platforms.find(name);
        if (found == platforms.end()) return std::nullopt;
        return found->second;
    }
    void setSpeed(const std::string& name, float speed) override {
        calls.push_back("speed " + name + " " + std::to_string(speed));
    }
    void setOrigin(const std::string& name, const std::array<float, 3>& p) override {
        calls.push_back("origin " + name + " " + std::to_string(p[0]) + " " + std::to_string(p[1]) + " " + std::to_string(p[2]));
    }
    void setTarget(const std::string& name, const std::array<float, 3>& p) override {
        calls.push_back("target " + name + " " + std::to_string(p[0]) + " " + std::to_string(p[1]) + " " + std::to_string(p[2]));
    }
    void move(const std::string& name, float value, bool flag) override {
        calls.push_back("move " + name + " " + std::to_string(value) + (flag ? " on" : " off"));
    }
    bool setRocking(const std::string& name, float value) override {
        calls.push_back("rock " + name + " " + std::to_string(value));
        return true;
    }
};

// A level holding one script named "s" with the given calls.
inline assets::Level singleScriptLevel(std::vector<assets::ScriptCall> calls) {
    assets::Level level;
    level.scripts.push_back(levelScript("s", std::move(calls)));
    return level;
}

// Records what the animation natives send; `nearEnd` answers near-end questions by object
// (objects missing from it are not this driver's).
struct RecordingAnimationDriver final : runtime::AnimationDriver {
    std::vector<runtime::AnimationPlay> plays;
    std::vector<std::string> stops;
    std::map<std::string, bool> nearEnd;

    void play(const runtime::AnimationPlay& p) override { plays.push_back(p); }
    void stop(const std::string& object) override { stops.push_back(object); }
    std::optional<bool> currentNearEnd(const std::string& object) const override {
        const auto found = nearEnd.find(object);
        if (found == nearEnd.end()) return std::nullopt;
        return found->second;
    }
};

// An object-position hook over a fixed table.
inline std::function<bool(const std::string&, float*)> positionsOf(std::map<std::string, std::array<float, 3>> table) {
    return [table = std::move(table)](const std::string& name, float* out) {
        const auto found = table.find(name);
        if (found == table.end()) return false;
        out[0] = found->second[0];
        out[1] = found->second[1];
        out[2] = found->second[2];
        return true;
    };
}

// ---- Music: records what a music block asks of its output, one line per call, and tells
// it that the open track ended when `ended` is set.
struct RecordingMusicStreams final : runtime::MusicStreams {
    std::vector<std::string> calls;
    std::vector<float> volumes;  // every volume set, in order
    bool accept = true;          // open's answer
    bool ended = false;          // finished's answer

    bool open(unsigned track, bool streamFlag) override {
        calls.push_back("open " + std::to_string(track) + (streamFlag ? " stream" : ""));
        return accept;
    }
    void close() override { calls.push_back("close"); }
    void setVolume(float volume) override { volumes.push_back(volume); }
    bool finished() override { return ended; }
};

}  // namespace vorel::testsupport
