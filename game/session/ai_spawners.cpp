// AI spawners: the level's groups of characters held back and released into the level, seen
// by the spawner rules through a world made for one call over the session's object state,
// reference triggers, script runner and level characters.
#include "game/session/level_session.hpp"

#include "assets/printable_text.hpp"
#include "runtime/ai/ai_start_state.hpp"
#include "runtime/world/reference_triggers.hpp"

#include <iostream>

namespace game_level {

namespace {

// Gives the spawner rules a view of the session and runs them on level load, on script messages
// and on each update. These three paths all go through withAiSpawnerWorld, which builds a
// short-lived adapter, hands it to the spawner set and drops it. Lasting changes therefore land in
// the object state's two name sets, the reference triggers, the script runner, the AI core and the
// characters. Loading has to come first, because it fills the spawners and runs their post-link
// step. The update path also drains the spawners' events into log lines.
class SessionSpawnerWorld final : public vorel::runtime::AiSpawnerWorld {
public:
    SessionSpawnerWorld(vorel::assets::PlacedObjectState& state, vorel::runtime::ReferenceTriggers& references,
                        vorel::runtime::ScriptRunner& runner, vorel::runtime::AiCore* core,
                        std::function<bool(const std::string&, const std::array<float, 16>&)> place,
                        std::uint32_t update)
        : state_(&state), references_(&references), runner_(&runner), core_(core), place_(std::move(place)),
          update_(update) {}

    // The interface and the object state use different words: a name in the disabled set is "held"
    // here, while a name in the hidden set is "disabled". Keep the two apart when changing either
    // query.
    bool held(const std::string& name) const override { return state_->disabled.count(name) != 0; }
    bool disabled(const std::string& name) const override { return state_->hidden.count(name) != 0; }
    // A held name goes into both sets, so it also answers true to disabled(). The disable() call
    // below adds to the hidden set alone and leaves held() as it was.
    void hold(const std::string& name) override {
        state_->disabled.insert(name);
        state_->hidden.insert(name);
    }
    void disable(const std::string& name) override { state_->hidden.insert(name); }
    // Undoes hold() where the character stands. Unlike release(), it places nothing. Erasing a
    // name that is in neither set has no effect.
    void restore(const std::string& name) override {
        state_->disabled.erase(name);
        state_->hidden.erase(name);
    }
    bool controllerAllowsSpawn(const std::string&) const override { return true; }
    bool inView(const std::array<float, 16>&) const override { return false; }
    // The character is put at its spawn matrix before its name leaves the two sets, so it does not
    // become active at its old place first.
    bool release(const std::string& name, const std::array<float, 16>& matrix) override {
        place_(name, matrix);
        state_->hidden.erase(name);
        state_->disabled.erase(name);
        return true;
    }
    void startState(const vorel::runtime::AiSpawner& spawner, std::uint64_t index) override {
        // An index past the slots, or a session without an AI core, gives no start order. The
        // check must come before the slot is read.
        if (index >= spawner.slots.size() || core_ == nullptr) return;
        const vorel::runtime::AiSpawnerSlot& slot = spawner.slots[index];
        const vorel::runtime::AiStartOrder order = vorel::runtime::aiStartOrder(spawner.startState, index);
        // Elements 12 to 14 of a matrix hold its position. A nonzero spawnFromSpawner starts the
        // order from the spawner's own position, otherwise the slot's position is used.
        const std::array<float, 16>& from = spawner.spawnFromSpawner != 0 ? spawner.matrix : slot.matrix;
        const std::uint8_t outcome =
            vorel::runtime::applyAiStartOrder(order, slot.name, {from[12], from[13], from[14]}, *core_);
        std::cout << "ai start state " << spawner.startStateIndex << ' ' << vorel::assets::printableText(slot.name)
                  << ": " << vorel::runtime::aiStartActionName(order.action);
        if (!order.target.empty()) std::cout << " to " << vorel::assets::printableText(order.target);
        if (outcome == 1) std::cout << " (this start order is not carried out)";
        if (outcome == 2) std::cout << " (target not found)";
        std::cout << " at update " << update_ << '\n';
    }
    void aiSpawned(const std::string& name) override { runner_->fireObjectEvent("aispawned", name); }
    void activateReference(const std::string& name) override {
        // The name is that of the trigger's owner. With no such owner nothing happens; otherwise
        // the trigger's result is passed on to the script runner.
        if (const std::optional<std::uint64_t> index = references_->findOwner(name)) {
            vorel::runtime::applyReferenceActivation(references_->activate(*index), *runner_);
        }
    }
    void deactivateReference(const std::string& name) override {
        if (const std::optional<std::uint64_t> index = references_->findOwner(name)) {
            vorel::runtime::applyReferenceActivation(references_->deactivate(*index), *runner_);
        }
    }
    bool referenceIdle(const std::string& name) const override {
        // A name that owns no reference trigger counts as idle. Testing the index first also keeps
        // the entry lookup from using an empty optional.
        const std::optional<std::uint64_t> index = references_->findOwner(name);
        return !index || references_->entries[*index].state == 0;
    }
    // Clears only the hidden mark. A name that is also in the disabled set stays held until
    // restore() or release().
    void reveal(const std::string& name, const std::string&) override { state_->hidden.erase(name); }
    bool playerInside(const vorel::runtime::AiSpawner&) const override { return true; }

private:
    // The adapter owns none of these objects and is only good for the call that made it. The AI
    // core pointer may be null, while the other three are taken from references.
    vorel::assets::PlacedObjectState* state_;
    vorel::runtime::ReferenceTriggers* references_;
    vorel::runtime::ScriptRunner* runner_;
    vorel::runtime::AiCore* core_;
    std::function<bool(const std::string&, const std::array<float, 16>&)> place_;
    std::uint32_t update_;
};

}  // namespace

// The world lives on this function's stack, so the action must not keep a reference to it. The
// same holds for the placing callback, which captures the session.
void LevelSession::withAiSpawnerWorld(const std::function<void(vorel::runtime::AiSpawnerWorld&)>& action) {
    SessionSpawnerWorld world(objectState, buildits.references, runner, aiCore ? &aiCore->core() : nullptr,
                              [this](const std::string& name, const std::array<float, 16>& matrix) {
                                  return characters && characters->place(name, matrix);
                              },
                              updates);
    action(world);
}

void LevelSession::loadAiSpawners() {
    // The callback supplies a character's current matrix by name, or nothing when the session has
    // no level characters.
    aiSpawners.load(level, classLookup, [this](const std::string& name) -> std::optional<std::array<float, 16>> {
        if (!characters) return std::nullopt;
        return characters->world(name);
    });
    // Post-linking needs the loaded spawners, and it can hold characters through the world, so it
    // runs after load and before the count below.
    withAiSpawnerWorld([this](vorel::runtime::AiSpawnerWorld& world) { aiSpawners.postLink(world); });
    std::size_t held = 0;
    for (const vorel::runtime::AiSpawner& spawner : aiSpawners.spawners) {
        // Each slot adds one if its name is in the disabled set. A character listed in two slots
        // is counted twice.
        for (const vorel::runtime::AiSpawnerSlot& slot : spawner.slots) held += objectState.disabled.count(slot.name);
    }
    std::cout << "ai spawners: " << aiSpawners.spawners.size() << ", " << held << " characters held\n";
}

void LevelSession::deliverAiSpawnerMessage(const vorel::runtime::ScriptObjectMessage& message) {
    withAiSpawnerWorld([&](vorel::runtime::AiSpawnerWorld& world) {
        aiSpawners.message(message.object, message.message, world);
    });
}

void LevelSession::updateAiSpawners() {
    withAiSpawnerWorld([this](vorel::runtime::AiSpawnerWorld& world) { aiSpawners.update(world); });
    // Events are taken only after the update has returned, so those raised in this update are
    // logged with its number.
    for (const vorel::runtime::AiSpawnerEvent& event : aiSpawners.takeEvents()) {
        std::string text;
        switch (event.kind) {
        case 0:
            text = "state " + std::to_string(event.value) + ' ' +
                   vorel::runtime::aiSpawnerStateName(static_cast<vorel::runtime::AiSpawnerState>(event.value));
            break;
        case 1:
            // With slot index 2, one spawned and a limit of 3, the text ends in "(slot 2, 1/3)".
            text = "spawned " + event.other + " (slot " + std::to_string(event.index) + ", " +
                   std::to_string(event.spawned) + "/" + std::to_string(event.limit) + ")";
            break;
        case 2: {
            // The event carries the spawner's name, so the reference is looked up by owner. A
            // missing owner and an empty reference both print "(none)".
            const std::optional<std::uint64_t> owner = buildits.references.findOwner(event.name);
            const std::string reference = owner ? buildits.references.entries[*owner].reference : std::string();
            text = "TriggerObject " + (reference.empty() ? std::string("(none)") : reference);
            break;
        }
        case 3: text = "revealed"; break;
        // Other kinds have no text, and continue leaves the switch and skips the print as well.
        default: continue;
        }
        std::cout << "ai spawner " << vorel::assets::printableText(event.name) << ": "
                  << vorel::assets::printableText(text) << " at update " << updates << '\n';
    }
}

}  // namespace game_level
