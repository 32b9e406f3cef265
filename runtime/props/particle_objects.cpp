/*
 * Keeps the armed state, timer and emitter id of a level's particle objects. load builds a record
 * for each matching object, message turns start and stop codes into calls on the world, and update
 * runs the timers down. Both message and update queue events, which takeEvents hands over and
 * empties. An emitter id of 0 means none, and a stored id is checked with running before use,
 * since an emitter can end by itself.
 */
#include "runtime/props/particle_objects.hpp"

#include "assets/path_name_hash.hpp"
#include "runtime/props/prop_params.hpp"

#include <utility>

namespace vorel::runtime {

namespace {

constexpr float kContinuousAbove = 98.0f;

}  // namespace

ParticleObjectParams particleObjectParams(const assets::LevelObject& object, const assets::Level& classLevel) {
    // A parameter that yields no number counts as 0, so an object without "ParticleDef" uses
    // definition 0.
    const auto integer = [&](const char* name) { return propInteger(propParam(object, classLevel, name)).value_or(0); };
    const auto real = [&](const char* name) { return propFloat(propParam(object, classLevel, name)).value_or(0.0f); };
    ParticleObjectParams params;
    params.definition = integer("ParticleDef");
    params.reTriggerTime = real("ReTriggerTime");
    params.timeRandomiser = real("TimeRandomiser");
    params.instance = integer("Instance") != 0;
    params.justMoveSpawnPoint = integer("JustMoveSpawnPoint") != 0;
    params.sfx = static_cast<std::int16_t>(integer("ATTR_SFX"));
    params.damage = real("Damage");
    return params;
}

void ParticleObjects::load(const assets::Level& level, const assets::ClassLookup& classes,
                           const DefinitionInfo& definitions, ParticleObjectWorld& world) {
    records.clear();
    events.clear();
    for (const assets::LevelObject& object : level.objects) {
        const assets::Level* classLevel = classes(object.className);
        // Objects without a known class or of another kind are skipped, so record indices need not
        // match object indices.
        if (!classLevel || (assets::objectKind(object, *classLevel) & 0xFF) != 1) continue;
        ParticleObject record;
        record.name = assets::lowerAscii(object.name);
        record.position = assets::vectorValue(propParam(object, *classLevel, "initialposition"))
                              .value_or(std::array<float, 3>{});
        record.params = particleObjectParams(object, *classLevel);
        record.info = definitions(record.params.definition);
        record.continuous = record.info.duration > kContinuousAbove;
        record.timer = startTimer(record, world);
        records.push_back(std::move(record));
    }
}

// A positive randomiser replaces the duration: a randomiser of 4 and a draw of 0.25 give 1 second.
float ParticleObjects::startTimer(const ParticleObject& record, ParticleObjectWorld& world) const {
    if (record.params.timeRandomiser > 0) return world.random() * record.params.timeRandomiser;
    return record.info.duration;
}

void ParticleObjects::report(int kind, const ParticleObject& record, std::uint32_t emitter, float fade) {
    events.push_back({kind, record.name, record.params.definition, emitter, fade});
}

void ParticleObjects::update(float dt, ParticleObjectWorld& world) {
    for (ParticleObject& record : records) {
        if (record.continuous || record.params.reTriggerTime != 0) continue;
        if (record.emitter != 0 && !world.running(record.emitter)) record.emitter = 0;
        // The timer is tested before it is reduced: from 0.1 with steps of 0.06, the event comes
        // in the third update. Clearing armed stops it from repeating.
        if (record.timer < 0 && record.armed) {
            record.armed = false;
            report(ParticleObjectEvent::disabled, record);
        }
        record.timer -= dt;
    }
}

void ParticleObjects::message(const std::string& name, std::uint8_t message, ParticleObjectWorld& world) {
    if (message != kMessageStart && message != kMessageStop) return;
    for (ParticleObject& record : records) {
        if (record.name != name || record.params.reTriggerTime > 0) continue;
        if (record.emitter != 0 && world.running(record.emitter)) {
            // A start while the emitter runs only re-arms the record; no second emitter is made
            // and no event is queued.
            if (message == kMessageStart) {
                record.armed = true;
                continue;
            }
            // The longest particle life serves as the fade, and the stopped event goes out before
            // the disabled one.
            world.stop(record.emitter, record.info.lifeMax);
            report(ParticleObjectEvent::stopped, record, record.emitter, record.info.lifeMax);
            record.emitter = 0;
            if (record.armed) report(ParticleObjectEvent::disabled, record);
            record.armed = false;
            continue;
        }
        record.emitter = 0;
        if (message == kMessageStop) {
            if (record.armed) report(ParticleObjectEvent::disabled, record);
            record.armed = false;
            continue;
        }
        record.armed = true;
        if (const std::uint32_t id = world.start(record.params.definition, record.position)) {
            record.emitter = id;
            record.continuous = record.info.duration > kContinuousAbove;
            record.timer = startTimer(record, world);
            report(ParticleObjectEvent::started, record, id);
        } else {
            // After a refusal the record stays armed with its old timer, so update can still
            // report it as disabled.
            report(ParticleObjectEvent::refused, record);
        }
    }
}

std::vector<ParticleObjectEvent> ParticleObjects::takeEvents() { return std::exchange(events, {}); }

// With duplicate names this gives the first record, while message acts on each of them. The
// pointer holds until load rebuilds the records.
const ParticleObject* ParticleObjects::find(const std::string& name) const {
    for (const ParticleObject& record : records) {
        if (record.name == name) return &record;
    }
    return nullptr;
}

}  // namespace vorel::runtime
