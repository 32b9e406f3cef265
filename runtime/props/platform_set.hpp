#pragma once

// All moving platforms of a level, keyed by lower-cased object name, with the level's node
// carry graph. Each update advances every platform, moves its node in the graph (carrying
// whatever hangs below it) and queues a report when a platform's travel ends or a looping
// path platform completes a lap.

#include "assets/level.hpp"
#include "assets/object_classes.hpp"
#include "runtime/props/node_carry.hpp"
#include "runtime/props/platform_record.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vorel::runtime {

struct PlatformArrival {
    std::string name;
    PathVector position{};  // the platform node's current translation
    std::uint16_t phase = 0;
    std::uint32_t nodeMoves = 0;  // updates that moved the node since the previous report
};

// The rigid frame of a platform's node: a point q of the platform's own frame lies at
// q·rotation + translation in the level.
struct PlatformFrame {
    PathRotation rotation = kIdentityPathRotation;
    PathVector translation{};
};

class PlatformSet {
public:
    std::vector<std::string> names;  // level object order; the first object of a name wins
    std::map<std::string, PlatformRecord> records;
    std::map<std::string, std::uint32_t> moveCounts;
    std::vector<PlatformArrival> arrivals;
    std::vector<PlatformArrival> laps;
    NodeCarry carry;
    // One line per platform whose path type has no sampler (it travels its straight line
    // instead), for the level's load report.
    std::vector<std::string> warnings;

    // Replaces everything, or on a failure changes nothing: the new content is built aside.
    void load(const assets::Level& level, const assets::ClassLookup& classLookup);
    void update(float dt);
    PlatformRecord* find(const std::string& name);
    const PlatformRecord* find(const std::string& name) const;
    void message(const std::string& name, std::uint8_t message);
    std::optional<PathVector> nodeTranslation(const std::string& name) const;
    std::optional<PlatformFrame> nodeFrame(const std::string& name) const;
    void reset(const std::string& name);
    void turnNode(const std::string& name, const PlatformRecord& record, const PathVector& position);
    void attachObject(const std::string& node, const std::string& object);
    std::vector<PlatformArrival> takeArrivals();
    std::vector<PlatformArrival> takeLaps();
    PlatformArrival report(const std::string& name, const PlatformRecord& record);
};

}  // namespace vorel::runtime
