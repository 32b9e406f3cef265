// Reading a large level and resolving every object's class through the archive lookup: 2000
// objects with names, rooms and a few parameters each, drawn from 50 classes. The goal is
// under 5 ms on one core for the parse plus all lookups.
#include "assets/level.hpp"
#include "assets/object_classes.hpp"

#include "tests/support/archive_writer.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/temp_dir.hpp"

#include <benchmark/benchmark.h>

#include <random>

namespace {

using namespace vorel::assets;
using namespace vorel::testsupport;

constexpr int kObjects = 2000;
constexpr int kClasses = 50;

// Odd numbers give prop names and even ones koprop names: 3 becomes props/prop_kind3 and 4 becomes
// koprops/koprop_kind4. The level's objects and the archive's class files both take their names
// from here, which is what makes them match.
std::string className(int i) { return (i % 2 ? "props/prop_kind" : "koprops/koprop_kind") + std::to_string(i); }

// The fixed seed makes every call build the same level, so both benchmarks parse identical bytes.
// Each object draws its class, room and health in that order; another draw in between would change
// all later objects.
Level bigLevel() {
    std::mt19937 random(11);
    Level level;
    level.params = {levelFloatParam("ShadowRadius", 40), levelVec3Param("BackgroundColour", {10, 20, 30})};
    level.objects.reserve(kObjects);
    for (int i = 0; i < kObjects; ++i) {
        LevelObject object;
        object.className = className(static_cast<int>(random() % kClasses));
        object.name = "Object_" + std::to_string(i);
        object.roomName = "room" + std::to_string(random() % 40);
        // Object 725, for example, gets position (725, 0, -725), orientation 5 about y and
        // mesh_125, as the angle wraps at 360 and the mesh number at 300.
        object.params = {levelVec3Param("initialposition", {float(i), 0, float(-i)}),
                         levelVec3Param("initialorientation", {0, float(i % 360), 0}),
                         levelTextParam("meshname", "mesh_" + std::to_string(i % 300)),
                         levelIntParam("Health", static_cast<std::int32_t>(random() % 8))};
        level.objects.push_back(std::move(object));
    }
    return level;
}

// A class file is written as a level that has parameters but no objects. Each one carries its own
// number as ObjectType.
Level classLevel(int i) {
    Level level;
    level.params = {levelIntParam("ObjectType", i), levelTextParam("meshname", "class_" + std::to_string(i)),
                    levelIntParam("Health", 4), levelFloatParam("Speed", 1.5f, 0)};
    return level;
}

// Holds the files on disk and the level in memory. The directory is a member, so it is ready
// before the constructor body writes into it and lasts as long as the fixture, which must
// therefore outlive the archive opened from it.
struct Fixture {
    Fixture() {
        ArchiveWriter writer;
        for (int i = 0; i < kClasses; ++i) writer.add("levels/" + className(i) + ".blvl", levelFile(classLevel(i)));
        paths = writer.writeTo(dir.path().string());
        file = levelFile(bigLevel());
    }
    TempDir dir;
    std::pair<std::string, std::string> paths;
    Bytes file;
};

void BM_LevelParseAndClassLookups(benchmark::State& state) {
    const Fixture fixture;
    VaskArchive archive(fixture.paths.first);
    archive.loadNames(fixture.paths.second);
    for (auto _ : state) {
        const Level level = parseLevel(fixture.file);
        // Made anew in every pass, so nothing held by the lookup itself carries over from the pass
        // before.
        const ClassLookup lookup = archiveClassLookup(archive);
        std::uint32_t kinds = 0;
        // The lookup's result is dereferenced untested, which relies on the fixture having written
        // a file for each of the 50 class names an object can draw. Summing the kinds keeps the
        // calls from being optimized away.
        for (const LevelObject& object : level.objects) kinds += static_cast<std::uint32_t>(objectKind(object, *lookup(object.className)));
        benchmark::DoNotOptimize(kinds);
    }
    state.counters["objects"] = benchmark::Counter(double(kObjects) * double(state.iterations()), benchmark::Counter::kIsRate);
    // Counts the level file's bytes only; the class files read by the lookups are not included.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(fixture.file.size()));
}

// The parse alone, to tell it apart from the class files' reads.
void BM_LevelParse(benchmark::State& state) {
    const Bytes file = levelFile(bigLevel());
    for (auto _ : state) {
        const Level level = parseLevel(file);
        benchmark::DoNotOptimize(level.objects.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(file.size()));
}

BENCHMARK(BM_LevelParseAndClassLookups)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LevelParse)->Unit(benchmark::kMillisecond);

}  // namespace
