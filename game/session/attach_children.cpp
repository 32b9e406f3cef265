// Props the scripts attach to other placed props: linked once per attach request and moved
// with their parents every update, also along chains and with the node carry's moves.
#include "game/session/level_session.hpp"

#include "assets/path_name_hash.hpp"
#include "assets/printable_text.hpp"

#include <iostream>

namespace game_level {

// Links placed props to their parents and moves them along. followPlacedChildren is the way in: it
// refreshes the links through this method, shifts them by any change in carry offset, then writes
// the followed matrices to the scene and the collision. Both methods share childOffsets, which
// holds the carry offset between child and parent as last seen.
void LevelSession::attachPlacedChildren() {
    for (const auto& [child, request] : runner.animation.attachments) {
        if (characters && characters->world(child)) continue;  // the attached characters' own
        if (request.kind != 0) {
            attachedChildren.detach(child);
            continue;
        }
        const std::optional<std::array<float, 16>> childWorld = placedNodeWorld(child);
        const std::optional<std::array<float, 16>> parentWorld = placedNodeWorld(request.parent);
        if (!childWorld || !parentWorld) continue;
        // False means no new link was made, so the offset stored for an existing link must not be
        // reset below.
        if (!attachedChildren.attach(child, request.parent, request.serial, *childWorld, *parentWorld)) continue;
        const std::array<float, 3> c = nodeCarryOffset(child);
        const std::array<float, 3> p = nodeCarryOffset(request.parent);
        // The offset present at link time becomes the baseline, so it is not taken for a later
        // shift.
        childOffsets[child] = {c[0] - p[0], c[1] - p[1], c[2] - p[2]};
        std::cout << "prop " << vorel::assets::printableText(child) << ": attached to "
                  << vorel::assets::printableText(request.parent) << " at update " << updates << '\n';
    }
}

void LevelSession::followPlacedChildren() {
    attachPlacedChildren();
    struct Shift {
        std::string child;
        std::array<float, 3> delta;
        std::array<float, 16> parentWorld;
    };
    // Shifts are gathered first and applied after the loop, so no link is changed while the links
    // are being walked.
    std::vector<Shift> shifts;
    for (const auto& [child, link] : attachedChildren.nodes.links) {
        const std::array<float, 3> c = nodeCarryOffset(child);
        const std::array<float, 3> p = nodeCarryOffset(link.parent);
        const std::array<float, 3> d{c[0] - p[0], c[1] - p[1], c[2] - p[2]};
        std::array<float, 3>& last = childOffsets[child];
        // Only the change since the last update counts. If the child's carry rises to 3 and the
        // parent's to 1 from a baseline of 0, the shift is 2; with the same offsets next time it
        // is 0.
        const std::array<float, 3> delta{d[0] - last[0], d[1] - last[1], d[2] - last[2]};
        last = d;
        if (delta == std::array<float, 3>{}) continue;
        if (const std::optional<std::array<float, 16>> w = placedNodeWorld(link.parent)) {
            shifts.push_back({child, delta, *w});
        }
    }
    for (const Shift& s : shifts) attachedChildren.nodes.translate(s.child, s.delta, s.parentWorld);
    const auto lookup = [this](const std::string& name) { return placedNodeWorld(name); };
    for (const auto& [child, world] : attachedChildren.follow(lookup)) {
        for (std::size_t i = 0; i < placedProps.size() && i < propInstances.size(); ++i) {
            if (vorel::assets::lowerAscii(placedProps[i].name) != child) continue;
            scene->setTransform(propInstances[i], world);
            collision.moveObject(child, world);
            // Only the first prop with the child's name is moved.
            break;
        }
    }
}

}  // namespace game_level
