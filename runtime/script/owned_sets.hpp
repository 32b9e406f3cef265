#pragma once

// The sets a script runner owns whose rules live in other parts of the game: the level's
// moving platforms and rocking props, its vehicles and the AI core of its characters. The script machine is built before them, so it reaches
// them through these interfaces; a runner starts with empty sets that know nothing, and the
// level session installs the real ones, which the runner then owns.

#include "assets/level.hpp"
#include "assets/object_classes.hpp"
#include "runtime/script/native_catalogue.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vorel::runtime {

// Platforms, the node carry graph and the rocking props. Names arrive lower-cased.
class ScriptPlatformSet {
public:
    virtual ~ScriptPlatformSet() = default;
    // Loads the rocking props, then the platforms with the node carry graph.
    virtual void load(const assets::Level& level, const assets::ClassLookup& classLookup) = 0;
    // One step of every platform; called last in each script update.
    virtual void update(float dt) = 0;
    // Puts the named platform back to its reset pose; nothing for a name it does not hold.
    virtual void reset(const std::string& name) = 0;
    // A script message byte for a named platform (255 start, 254 stop).
    virtual void message(const std::string& name, std::uint8_t message) = 0;
    // The object rides on the platform's node.
    virtual void attachObject(const std::string& platform, const std::string& object) = 0;
    // The carry parent of a node; an empty parent detaches it.
    virtual void setCarryParent(const std::string& child, const std::string& parent) = 0;
    // Whether the set holds a platform of that name.
    virtual bool known(const std::string& name) const = 0;
    // Whether the named platform has arrived (its progress reached 1 or it is held); empty
    // when the set holds no such platform.
    virtual std::optional<bool> reached(const std::string& name) const = 0;
    // The setters do nothing for a platform the set does not hold.
    virtual void setSpeed(const std::string& name, float speed) = 0;
    virtual void setOrigin(const std::string& name, const std::array<float, 3>& position) = 0;
    virtual void setTarget(const std::string& name, const std::array<float, 3>& position) = 0;
    virtual void move(const std::string& name, float value, bool flag) = 0;
    // Switches a named prop's rocking; false for a prop it does not hold.
    virtual bool setRocking(const std::string& name, float value) = 0;
};

// The level's vehicles, in the order the set lists them.
class ScriptVehicleSet {
public:
    virtual ~ScriptVehicleSet() = default;
    // Runs one vehicle native; false only when the vehicle cannot take it yet (the calling
    // thread then runs the same call again next update); true also for an unknown vehicle.
    virtual bool apply(VehicleNativeKind kind, const std::string& name, float value, const std::string& text) = 0;
    // Caps the named vehicle's speed; nothing for an unknown name.
    virtual void limitSpeed(const std::string& name, float speed) = 0;
    // Requests a state for the vehicle at an index; nothing for an index outside the list.
    virtual void requestState(std::size_t index, std::uint16_t state) = 0;
    virtual std::size_t size() const = 0;
    // The lower-cased name of the vehicle at an index.
    virtual std::string nameAt(std::size_t index) const = 0;
};

// The three questions the AI core asks its runner.
struct ScriptAiHooks {
    // The position of a named object (lower-cased name, three floats out).
    std::function<bool(const std::string&, float*)> locate;
    // The points and closed flag of the level path of a name.
    std::function<bool(const std::string&, std::vector<std::array<float, 3>>&, bool&)> levelPath;
    // Whether a named character may act now.
    std::function<bool(const std::string&)> mayAct;
};

// The AI core of the level's characters.
class ScriptAiCore {
public:
    virtual ~ScriptAiCore() = default;
    virtual void setHooks(ScriptAiHooks hooks) = 0;
    // Advances every AI character one step; called from each script update.
    virtual void update(float dt) = 0;
    // Places the named character at once, creating its record when it has none.
    virtual void setPosition(const std::string& name, const float* point) = 0;
    // The names of the characters whose move ended since the last take; empties the list.
    virtual std::vector<std::string> takeMovesEnded() = 0;
    // One AI native on the named characters with its numeric arguments.
    virtual void run(AiNativeKind kind, const std::vector<std::string>& names, const std::vector<float>& numbers) = 0;
};

// Sets that hold nothing: no platforms, every vehicle native accepted, no AI characters.
std::unique_ptr<ScriptPlatformSet> emptyPlatformSet();
std::unique_ptr<ScriptVehicleSet> emptyVehicleSet();
std::unique_ptr<ScriptAiCore> emptyAiCore();

}  // namespace vorel::runtime
