/*
 * Builds entities and a scripted world for tests of the conduct and spawner code. Entities are
 * assembled by chained setters and then copied out, while the world answers the spawner's
 * interface from two name sets and a few switches. Actions such as hold, release or reveal append
 * a text line to one shared list, and those that change who is held or disabled also update the
 * sets, so later queries see their effect. Queries leave no line there. A test sets the switches
 * first, runs the code, then compares list and sets.
 */
#pragma once

// Conduct entities described by what a test cares about, and a spawner world that records
// every call and answers from plain sets and switches.

#include "runtime/ai/ai_conduct.hpp"
#include "runtime/ai/ai_spawner.hpp"

#include <array>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace vorel::testsupport {

// Present, conducted, ready to move; on the bad side unless told otherwise.
class ConductEntity {
public:
    explicit ConductEntity(std::string name) {
        e_.name = std::move(name);
        e_.moveReady = 1;
        e_.params.badGuy = 1;
    }
    // Like the other setters, returns the same object, so calls can be chained on a temporary.
    ConductEntity& at(float x, float y, float z) {
        e_.position = {x, y, z};
        return *this;
    }
    ConductEntity& good() {
        e_.params.badGuy = 0;
        return *this;
    }
    ConductEntity& boss() {
        e_.params.boss = 1;
        return *this;
    }
    ConductEntity& state(std::uint8_t s) {
        e_.state = s;
        return *this;
    }
    ConductEntity& target(std::string name) {
        e_.targetName = std::move(name);
        return *this;
    }
    ConductEntity& melee() {
        e_.params.melee = 1;
        e_.params.combatBehaviour = 2;
        return *this;
    }
    ConductEntity& drawn(std::uint8_t weapons) {
        e_.weaponsDrawn = weapons;
        return *this;
    }
    // Takes a plain function pointer, so a lambda passed here cannot capture anything from the
    // test.
    ConductEntity& with(void (*edit)(runtime::AiConductEntity&)) {
        edit(e_);
        return *this;
    }
    // Gives access to the entity inside the builder, valid only while the builder lives. The
    // conversion below returns a copy, which is the one to use with a temporary builder.
    runtime::AiConductEntity& entity() { return e_; }
    operator runtime::AiConductEntity() const { return e_; }

private:
    runtime::AiConductEntity e_;
};

inline runtime::AiConductEntity conductPlayer(std::array<float, 3> position) {
    runtime::AiConductEntity p;
    p.name = "player1";
    p.isPlayer = 1;
    p.position = position;
    return p;
}

class RecordingSpawnerWorld : public runtime::AiSpawnerWorld {
public:
    std::set<std::string> heldNames;
    std::set<std::string> disabledNames;
    std::vector<std::string> calls;  // "hold goon1", "release goon1", ... in order
    int refuseReleases = 0;           // the next n releases answer false
    bool allowSpawn = true;
    bool view = false;
    bool idleReference = true;
    bool inside = true;
    std::vector<std::array<float, 16>> releasedAt;
    // Mutable because inView is const yet has to note what it was asked.
    mutable std::vector<std::array<float, 16>> viewed;  // placements asked about by inView

    bool held(const std::string& name) const override { return heldNames.count(name) != 0; }
    bool disabled(const std::string& name) const override { return disabledNames.count(name) != 0; }
    // Holding also disables, so a held name answers true to both queries; disable alone leaves
    // heldNames untouched.
    void hold(const std::string& name) override {
        calls.push_back("hold " + name);
        heldNames.insert(name);
        disabledNames.insert(name);
    }
    void disable(const std::string& name) override {
        calls.push_back("disable " + name);
        disabledNames.insert(name);
    }
    void restore(const std::string& name) override {
        calls.push_back("restore " + name);
        heldNames.erase(name);
        disabledNames.erase(name);
    }
    bool controllerAllowsSpawn(const std::string&) const override { return allowSpawn; }
    bool inView(const std::array<float, 16>& placement) const override {
        viewed.push_back(placement);
        return view;
    }
    // A refusal leaves the sets and releasedAt as they were. With refuseReleases at 2, two calls
    // log "refuse goon1" and return false, and the third logs "release goon1" and frees the name.
    bool release(const std::string& name, const std::array<float, 16>& placement) override {
        if (refuseReleases > 0) {
            --refuseReleases;
            calls.push_back("refuse " + name);
            return false;
        }
        calls.push_back("release " + name);
        releasedAt.push_back(placement);
        heldNames.erase(name);
        disabledNames.erase(name);
        return true;
    }
    void startState(const runtime::AiSpawner& spawner, std::uint64_t index) override {
        calls.push_back("start " + spawner.slots.at(index).name);
    }
    void aiSpawned(const std::string& name) override { calls.push_back("spawned " + name); }
    // One flag serves all names: after activating one reference, referenceIdle answers false for
    // every name until a deactivation.
    void activateReference(const std::string& name) override {
        calls.push_back("activate " + name);
        idleReference = false;
    }
    void deactivateReference(const std::string& name) override {
        calls.push_back("deactivate " + name);
        idleReference = true;
    }
    bool referenceIdle(const std::string&) const override { return idleReference; }
    // Clears only the disabled mark, so an object that was held still counts as held.
    void reveal(const std::string& object, const std::string& entry) override {
        calls.push_back("reveal " + object + " " + entry);
        disabledNames.erase(object);
    }
    bool playerInside(const runtime::AiSpawner&) const override { return inside; }
};

}  // namespace vorel::testsupport
