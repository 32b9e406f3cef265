// The level's particle-emitting objects: loaded with the fall-arrest bounds, messaged by the
// scripts, advanced once per update, their starts and stops logged.
#include "game/session/level_session.hpp"

#include "assets/printable_text.hpp"

#include <iostream>

namespace game_level {
namespace {

// The particle objects' view of the level particle system, made afresh for each call.
class SessionParticleWorld final : public vorel::runtime::ParticleObjectWorld {
public:
    // Holds plain pointers and owns nothing, so the particle system and the generator must outlive
    // it. It keeps no state of its own, which is why load, message and update can each build a new
    // one.
    SessionParticleWorld(vorel::runtime::ParticleSystem& system, vorel::runtime::GameRandom& generator)
        : system_(&system), generator_(&generator) {}
    ~SessionParticleWorld() override = default;

    std::uint32_t start(int definition, const std::array<float, 3>& position) override {
        // Tested before the cast, because -1 as an unsigned 32-bit index would become 4294967295.
        // The caller gets 0 and the particle system is not asked.
        if (definition < 0) return 0;
        vorel::runtime::ParticleStart start;
        start.position = position;
        return system_->start(static_cast<std::uint32_t>(definition), start);
    }
    void stop(std::uint32_t id, float fade) override { system_->stop(id, fade); }
    // [0, 1) in steps of 1/65536.
    float random() override { return static_cast<float>(generator_->next() & 0xFFFFu) * (1.0f / 65536.0f); }
    // An id counts as running for as long as the particle system can still find it.
    bool running(std::uint32_t id) const override { return system_->find(id) != nullptr; }

private:
    vorel::runtime::ParticleSystem* system_;
    vorel::runtime::GameRandom* generator_;
};

}  // namespace

// The particle system must exist before this runs, as it is dereferenced at once. The random
// numbers come from particles->random, which the message and update calls also draw from, so the
// order of these calls decides which numbers each one gets.
void LevelSession::loadParticleObjects() {
    SessionParticleWorld world(*particles->system, particles->random);
    const vorel::runtime::ParticleSystem& system = *particles->system;
    // Turns an index from the level data into a definition of this particle system; the captured
    // reference is good only during the load call below.
    const auto definition = [&system](int index) { return game_particles::particleObjectDefinition(system, index); };
    particleObjects.load(level, classLookup, definition, world);
    // Names left from an earlier load would let an object that has not started since then log a
    // disable.
    startedParticleObjects.clear();
    fallArrestBounds = vorel::runtime::fallArrestBounds(level);
    // Assigned, never re-made: the enemy conduct keeps a pointer to this table.
    engaged = vorel::runtime::EngagedTable{};
    std::cout << "particle objects: " << particleObjects.records.size()
              << ", fall arrest bounds: " << fallArrestBounds.size() << '\n';
}

void LevelSession::deliverParticleObjectMessage(const vorel::runtime::ScriptObjectMessage& message) {
    // Script messages for objects that are not particle objects end here.
    if (particleObjects.find(message.object) == nullptr) return;
    SessionParticleWorld world(*particles->system, particles->random);
    particleObjects.message(message.object, message.message, world);
}

void LevelSession::updateParticleObjects(float dt) {
    SessionParticleWorld world(*particles->system, particles->random);
    // The objects are stepped first and their events taken afterwards, so what this step starts or
    // stops is logged under the current update number.
    particleObjects.update(dt, world);
    for (const vorel::runtime::ParticleObjectEvent& event : particleObjects.takeEvents()) {
        const std::string head = "particle object " + event.name + ": ";
        switch (event.kind) {
        case vorel::runtime::ParticleObjectEvent::started:
            // The name stays in the set when the effect stops, so a disable that follows a stop is
            // still logged.
            startedParticleObjects.insert(event.name);
            std::cout << vorel::assets::printableText(head) << "effect " << event.definition << " started at update "
                      << updates << '\n';
            break;
        // A refused start is logged but not remembered: an object whose starts were all refused
        // has no line for its disable.
        case vorel::runtime::ParticleObjectEvent::refused:
            std::cout << vorel::assets::printableText(head) << "effect " << event.definition << " refused at update "
                      << updates << '\n';
            break;
        case vorel::runtime::ParticleObjectEvent::stopped:
            std::cout << vorel::assets::printableText(head) << "effect " << event.definition << " stopped over "
                      << static_cast<double>(event.fade) << " s at update " << updates << '\n';
            break;
        case vorel::runtime::ParticleObjectEvent::disabled:
            // Keeps the log quiet about objects disabled before they ever started. Only the log
            // depends on this set here; the objects' own state is not touched.
            if (startedParticleObjects.count(event.name) != 0) {
                std::cout << vorel::assets::printableText(head) << "disabled at update " << updates << '\n';
            }
            break;
        default:
            break;
        }
    }
}

}  // namespace game_level
