// What the platforms move besides the player: their arrival and lap reports, the switches'
// carried offsets, and the props the node carry moves, posed from their placements every
// update once moved.
#include "game/session/level_session.hpp"

#include "assets/path_name_hash.hpp"
#include "assets/printable_text.hpp"

#include <iostream>

namespace game_level {

namespace {

void reportPlatform(const vorel::runtime::PlatformArrival& a, const char* event, std::uint32_t update) {
    std::cout << "platform " << vorel::assets::printableText(a.name) << ": " << event << a.position[0] << ' '
              << a.position[1] << ' '
              << a.position[2] << " after " << a.nodeMoves << " node moves at update " << update << '\n';
}

}  // namespace

// A level without platforms reports a zero offset, so a caller can add the result without checking
// first.
std::array<float, 3> LevelSession::nodeCarryOffset(const std::string& name) const {
    if (levelPlatforms == nullptr) return {};
    return levelPlatforms->platforms.carry.offset(name);
}

void LevelSession::carryPlatformProps() {
    if (levelPlatforms == nullptr) return;
    vorel::runtime::PlatformSet& set = levelPlatforms->platforms;
    for (const vorel::runtime::PlatformArrival& a : set.takeArrivals()) {
        const std::string event = "travel ended in state " + std::to_string(static_cast<unsigned>(a.phase)) + " at ";
        reportPlatform(a, event.c_str(), updates);
    }
    // Offsets are written for every switch in each update, whether or not its node moved this
    // time.
    for (std::size_t i = 0; i < switches.objects.size(); ++i) {
        switches.setCarriedOffset(i, set.carry.offset(switches.objects[i].name));
    }
    for (const vorel::runtime::PlatformArrival& a : set.takeLaps()) reportPlatform(a, "lap ended at ", updates);
    const std::vector<std::string> moved = set.carry.takeMoved();
    // movedNow holds the names reported in this call, while carriedNodes also keeps those of
    // earlier calls. The larger set decides which props are posed, the smaller one whose collision
    // follows.
    const std::set<std::string> movedNow(moved.begin(), moved.end());
    carriedNodes.insert(moved.begin(), moved.end());
    const vorel::runtime::PathRotation identity = vorel::runtime::kIdentityPathRotation;
    for (std::size_t i = 0; i < placedProps.size() && i < propInstances.size(); ++i) {
        const std::string name = vorel::assets::lowerAscii(placedProps[i].name);
        // The sets are searched with the lower-cased name. Names found in attachedChildren are
        // skipped, so this loop never sets their transform.
        if (carriedNodes.count(name) == 0 || attachedChildren.nodes.find(name) != nullptr) continue;
        std::array<float, 16> m = scene->instanceTransform(propInstances[i]);
        const std::array<float, 3> offset = set.carry.offset(name);
        const vorel::runtime::PathRotation r = set.carry.rotation(name);
        if (r != identity) {
            // The turn starts from the level's placement and not from the instance's present
            // matrix, so calling this every update does not add the same rotation again and again.
            const std::array<float, 16> placed = vorel::assets::placementMatrix(placedProps[i]);
            // The nine rotation values are picked out of the 4x4 matrix by skipping the fourth
            // element of each group, indices 3, 7 and 11.
            const vorel::runtime::PathRotation own{placed[0], placed[1], placed[2], placed[4], placed[5],
                                                   placed[6], placed[8], placed[9], placed[10]};
            const vorel::runtime::PathRotation turned = vorel::runtime::multiplyPathRotation(own, r, false);
            for (std::size_t k = 0; k < 3; ++k) {
                for (std::size_t c = 0; c < 3; ++c) m[4 * k + c] = turned[3 * k + c];
            }
        }
        // The offset is added to the placed position, not the current one: a prop placed at X 10
        // with an offset of 3 stands at 13 however often this runs.
        for (std::size_t a = 0; a < 3; ++a) m[12 + a] = offset[a] + placedProps[i].position[a];
        scene->setTransform(propInstances[i], m);
        if (movedNow.count(name) != 0) collision.moveObject(name, m);
    }
}

}  // namespace game_level
