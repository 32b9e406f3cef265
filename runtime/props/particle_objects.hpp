#pragma once

// A level's particle-emitting objects: placed objects of the particle-object kind, each naming
// a particle definition, a position and its timing. Scripts start and stop them with object
// messages; the set reaches the particle system only through ParticleObjectWorld and reports
// what happened as events the level session takes once per update.

#include "assets/level.hpp"
#include "assets/object_classes.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vorel::runtime {

// What the set needs of the level's particle system, implemented by the level session.
class ParticleObjectWorld {
public:
    virtual ~ParticleObjectWorld() = default;
    // The emitter id, 0 when the index is negative or the start is refused.
    virtual std::uint32_t start(int definition, const std::array<float, 3>& position) = 0;
    virtual void stop(std::uint32_t emitter, float fade) = 0;
    // A float in [0, 1).
    virtual float random() = 0;
    virtual bool running(std::uint32_t emitter) const = 0;
};

// The timing of a particle definition; (-1, 0) for a negative or unknown index.
struct ParticleObjectDefinition {
    float duration = -1;  // seconds; 98 or more is continuous to the particle system
    float lifeMax = 0;    // the longest particle life, seconds
};

struct ParticleObjectParams {
    int definition = 0;          // "ParticleDef"
    float reTriggerTime = 0;     // "ReTriggerTime"
    float timeRandomiser = 0;    // "TimeRandomiser"
    bool instance = false;       // "Instance" (kept, unused)
    bool justMoveSpawnPoint = false;  // "JustMoveSpawnPoint" (kept, unused)
    std::int16_t sfx = 0;        // "ATTR_SFX" (kept, unused)
    float damage = 0;            // "Damage" (kept, unused)
};

struct ParticleObject {
    std::string name;  // lower-cased
    std::array<float, 3> position{};
    ParticleObjectParams params;
    ParticleObjectDefinition info;
    bool continuous = false;  // duration above 98: a duration of exactly 98 counts as timed here
    float timer = 0;
    std::uint32_t emitter = 0;
    bool armed = true;
};

struct ParticleObjectEvent {
    enum Kind { started = 0, refused = 1, stopped = 2, disabled = 3 };
    int kind = 0;
    std::string name;
    int definition = 0;
    std::uint32_t emitter = 0;
    float fade = 0;
};

inline constexpr std::uint8_t kMessageStart = 255;
inline constexpr std::uint8_t kMessageStop = 254;

class ParticleObjects {
public:
    using DefinitionInfo = std::function<ParticleObjectDefinition(int)>;

    void load(const assets::Level& level, const assets::ClassLookup& classes, const DefinitionInfo& definitions,
              ParticleObjectWorld& world);
    void update(float dt, ParticleObjectWorld& world);
    // `name` is compared exactly: the caller lower-cases it.
    void message(const std::string& name, std::uint8_t message, ParticleObjectWorld& world);
    std::vector<ParticleObjectEvent> takeEvents();
    float startTimer(const ParticleObject& record, ParticleObjectWorld& world) const;
    const ParticleObject* find(const std::string& name) const;

    std::vector<ParticleObject> records;  // level object order
    std::vector<ParticleObjectEvent> events;

private:
    void report(int kind, const ParticleObject& record, std::uint32_t emitter = 0, float fade = 0);
};

ParticleObjectParams particleObjectParams(const assets::LevelObject& object, const assets::Level& classLevel);

}  // namespace vorel::runtime
