/*
 * Keeps two things in step for each platform: its travel record and its node in the carry graph. A
 * node's current translation is the record's start position plus the graph's offset, so a plain
 * move is given to the graph as the difference from where the node is now. Loading fills both;
 * each update advances a record, moves or turns its node, then compares phase and progress from
 * before and after to decide on a report. Lookups compare names exactly, so callers must pass them
 * lower-cased, as loading stores them.
 */
#include "runtime/props/platform_set.hpp"

#include "assets/path_name_hash.hpp"
#include "assets/placements.hpp"

#include <utility>

namespace vorel::runtime {

namespace {

constexpr std::uint8_t kPlatformKind = 64;

bool moving(std::uint16_t phase) {
    return phase == kPlatformForward || phase == kPlatformBackward || phase == kPlatformControlled;
}

PathVector plus(const PathVector& a, const PathVector& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
PathVector minus(const PathVector& a, const PathVector& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

}  // namespace

void PlatformSet::load(const assets::Level& level, const assets::ClassLookup& classLookup) {
    PlatformSet fresh;
    for (const assets::LevelObject& object : level.objects) {
        const std::string name = assets::lowerAscii(object.name);
        // Done before the platform tests, so the graph also gets the placement of objects that are
        // not platforms.
        if (const std::optional<assets::Placement> start = assets::objectStart(level, object.name)) {
            fresh.carry.setPlacement(name, start->position);
        }
        const assets::Level* classLevel = classLookup(object.className);
        if (!classLevel) continue;
        // Just the low byte decides: a kind of 0x140 has the low byte 0x40, which is 64, and
        // passes.
        if ((assets::objectKind(object, *classLevel) & 0xFF) != kPlatformKind) continue;
        PlatformRecord record = platformRecordOf(object, *classLevel, level);
        if (fresh.records.count(name) != 0) continue;
        if (!record.pathFault.empty()) fresh.warnings.push_back("platform " + name + ": " + record.pathFault);
        fresh.records.emplace(name, std::move(record));
        fresh.names.push_back(name);
    }
    *this = std::move(fresh);
}

void PlatformSet::update(float dt) {
    for (const std::string& name : names) {
        PlatformRecord& record = records.at(name);
        const std::uint16_t oldPhase = record.phase;
        const float oldProgress = record.progress;
        const std::optional<PathVector> pose = platformUpdate(record, dt);
        if (pose) {
            if (record.pathRotationChanged) {
                turnNode(name, record, *pose);
            } else {
                // With a start at x 10, an offset of 2 and a pose at x 15, the node moves by 3.
                carry.move(name, minus(*pose, plus(record.position, carry.offset(name))));
            }
            ++moveCounts[name];
        }
        const bool wasMoving = moving(oldPhase);
        const bool isMoving = moving(record.phase);
        if (record.hasPath && record.looped) {
            if (record.phase == oldPhase) {
                // Progress that runs against the direction of travel means the path wrapped, as in
                // forward from 0.98 to 0.03. If the phase changed instead, the looped platform
                // goes on to the arrival test below.
                const bool lap = (oldPhase == kPlatformForward && record.progress < oldProgress) ||
                                 (oldPhase == kPlatformBackward && record.progress > oldProgress);
                if (lap) laps.push_back(report(name, record));
                continue;
            }
        }
        if (wasMoving && !isMoving) arrivals.push_back(report(name, record));
    }
}

PlatformRecord* PlatformSet::find(const std::string& name) {
    const auto found = records.find(name);
    return found == records.end() ? nullptr : &found->second;
}

const PlatformRecord* PlatformSet::find(const std::string& name) const {
    const auto found = records.find(name);
    return found == records.end() ? nullptr : &found->second;
}

void PlatformSet::message(const std::string& name, std::uint8_t message) {
    if (PlatformRecord* record = find(name)) platformMessage(*record, message);
}

std::optional<PathVector> PlatformSet::nodeTranslation(const std::string& name) const {
    const PlatformRecord* record = find(name);
    if (!record) return std::nullopt;
    return plus(record->position, carry.offset(name));
}

std::optional<PlatformFrame> PlatformSet::nodeFrame(const std::string& name) const {
    const PlatformRecord* record = find(name);
    if (!record) return std::nullopt;
    return PlatformFrame{multiplyPathRotation(record->rotation, carry.rotation(name), false), *nodeTranslation(name)};
}

void PlatformSet::reset(const std::string& name) {
    PlatformRecord* record = find(name);
    if (!record) return;
    const PathVector origin = platformReset(*record);
    carry.move(name, minus(origin, *nodeTranslation(name)));
}

void PlatformSet::turnNode(const std::string& name, const PlatformRecord& record, const PathVector& position) {
    // The start position must land on the pose after the turn, so its rotated image is subtracted:
    // without rotation, a start at x 1 and a pose at x 5 give a translation of 4.
    const PathRotation r = multiplyPathRotation(record.rotation, record.pathRotation, true);
    carry.place(name, r, minus(position, rotatePathPoint(record.position, r)));
}

void PlatformSet::attachObject(const std::string& node, const std::string& object) {
    carry.setParent(object, node);
    // The parent link is recorded for whatever node is named, but the object is attached to be
    // carried just when that node is a platform.
    if (find(node)) carry.attach(node, object);
}

std::vector<PlatformArrival> PlatformSet::takeArrivals() { return std::exchange(arrivals, {}); }

std::vector<PlatformArrival> PlatformSet::takeLaps() { return std::exchange(laps, {}); }

PlatformArrival PlatformSet::report(const std::string& name, const PlatformRecord& record) {
    // Arrivals and laps share this counter, so an arrival after a lap counts the moves since that
    // lap. The report copies the count before it is cleared.
    std::uint32_t& count = moveCounts[name];
    PlatformArrival out{name, plus(record.position, carry.offset(name)), record.phase, count};
    count = 0;
    return out;
}

}  // namespace vorel::runtime
