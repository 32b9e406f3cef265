// The enemy conduct machine and the AI spawners, one update each over a level-sized cast.

#include "runtime/ai/ai_conduct.hpp"
#include "runtime/ai/ai_spawner.hpp"

#include <benchmark/benchmark.h>

#include <string>
#include <unordered_set>

namespace {

using namespace vorel::runtime;

// 100 entities: six engaged fighters a side, the player, the rest idle or patrolling.
void BM_AiConductUpdate(benchmark::State& state) {
    EngagedTable table;
    AiConduct conduct;
    std::vector<AiConductEntity> entities;
    for (int i = 0; i < 99; ++i) {
        AiConductEntity e;
        e.name = "character" + std::to_string(i);
        e.moveReady = 1;
        // Rows of ten, 4 units apart: entity 37 stands at x 28, z 12.
        e.position = {static_cast<float>(i % 10) * 4.0f, 0, static_cast<float>(i / 10) * 4.0f};
        e.params.viewDistance = 12;
        if (i < 12) {
            const bool bad = i < 6;
            e.params.badGuy = bad ? 1 : 0;
            e.params.melee = 1;
            e.params.combatBehaviour = 2;
            e.state = bad ? 3 : 2;
            // The first six all target the player, and the next six each target one of those:
            // character8 goes for character2.
            e.targetName = bad ? "player1" : "character" + std::to_string(i - 6);
        } else {
            e.params.badGuy = 1;
            // Odd numbers get patrol path 1 and even ones none, which makes the mix of patrolling
            // and idle entities. The starting state is worked out from these parameters, so they
            // have to be filled in first.
            e.params.patrolPath = i % 2 ? 1u : 0u;
            e.params.hasPatrolPath = i % 2 ? 1 : 0;
            e.state = aiStartRequest(e.params);
        }
        entities.push_back(e);
    }
    AiConductEntity player;
    player.name = "player1";
    player.isPlayer = 1;
    player.position = {18, 0, 18};
    entities.push_back(player);
    // Comes after the player is added, so that reset is given the whole cast of 100, including the
    // name the first six fighters target.
    conduct.reset(table, entities);
    // The flag follows the same split as above: true for entities 0 to 5, false for 6 to 11.
    for (int i = 0; i < 12; ++i) table.engage(entities[static_cast<std::size_t>(i)].name, i < 6);
    conduct.idleGate = 1;
    // These callbacks answer with constants, so the timing covers the conduct code and not the
    // cost of real walking or node lookups.
    conduct.startWalk = [](const AiConductEntity&, const std::array<float, 3>&) { return true; };
    conduct.followWalk = [](const AiConductEntity&) { return 4; };
    conduct.patrolNode = [](unsigned) { return std::optional<AiPatrolNode>(AiPatrolNode{{5, 0, 5}, 1}); };
    const AiRangeTest inside = [](std::uint64_t, const std::array<float, 3>&) { return true; };
    for (auto _ : state) {
        // Taking the events is part of the timed work, and DoNotOptimize keeps the compiler from
        // discarding the result.
        conduct.update(inside);
        benchmark::DoNotOptimize(conduct.takeEvents());
    }
}
BENCHMARK(BM_AiConductUpdate);

// Characters are out of play while in the held set; releases put them back.
class BenchSpawnerWorld final : public AiSpawnerWorld {
public:
    std::unordered_set<std::string> heldNames;
    bool held(const std::string& name) const override { return heldNames.count(name) != 0; }
    // Disabling has no effect in this world, so heldNames alone decides whether a character is out
    // of play.
    bool disabled(const std::string&) const override { return false; }
    void hold(const std::string& name) override { heldNames.insert(name); }
    void disable(const std::string&) override {}
    void restore(const std::string& name) override { heldNames.erase(name); }
    bool controllerAllowsSpawn(const std::string&) const override { return true; }
    bool inView(const std::array<float, 16>&) const override { return false; }
    // Always succeeds and clears the held name, so a released character counts as in play until
    // the benchmark holds it again.
    bool release(const std::string& name, const std::array<float, 16>&) override {
        heldNames.erase(name);
        return true;
    }
    void startState(const AiSpawner&, std::uint64_t) override {}
    void aiSpawned(const std::string&) override {}
    void activateReference(const std::string&) override {}
    void deactivateReference(const std::string&) override {}
    bool referenceIdle(const std::string&) const override { return true; }
    void reveal(const std::string&, const std::string&) override {}
    bool playerInside(const AiSpawner&) const override { return true; }
};

// 40 spawners of 10 entries; the level takes every released character out of play again
// now and then, so the spawners keep counting down and releasing.
void BM_AiSpawnerSetUpdate(benchmark::State& state) {
    AiSpawnerSet set;
    BenchSpawnerWorld world;
    for (int s = 0; s < 40; ++s) {
        AiSpawner spawner;
        spawner.name = "spawner" + std::to_string(s);
        spawner.startSpawned = 0;
        spawner.maxOnScreen = 4;
        spawner.respawnTime = 20;
        spawner.staggerTime = 5;
        // The spawner's name is part of each entry's name, as in spawner3_goon7, because all 40
        // spawners share one held set and equal names would collide there.
        for (int e = 0; e < 10; ++e) spawner.slots.push_back({spawner.name + "_goon" + std::to_string(e), 0, {}});
        set.spawners.push_back(spawner);
    }
    // Done once before the timed loop, so linking is not measured.
    set.postLink(world);
    std::uint64_t frame = 0;
    for (auto _ : state) {
        set.update(world);
        benchmark::DoNotOptimize(set.takeEvents());
        // Every 60th update puts one entry of each spawner back in the held set, and the index
        // moves on each time: slot 1 at frame 60, slot 2 at 120, slot 0 at 600. The 40 insertions
        // fall inside the timed loop.
        if (++frame % 60 == 0) {
            for (const AiSpawner& spawner : set.spawners) world.heldNames.insert(spawner.slots[frame / 60 % 10].name);
        }
    }
}
BENCHMARK(BM_AiSpawnerSetUpdate);

}  // namespace
