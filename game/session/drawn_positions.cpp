// The drawn-positions log of each frame: where the pushables that reached their destination
// are drawn, and where an attached prop is drawn in its parent's frame once its parent moved.
#include "game/session/level_session.hpp"

#include "assets/printable_text.hpp"

#include <iostream>

namespace game_level {

void LevelSession::logDrawnPositions() {
    for (const std::uint64_t index : movedPushables) {
        if (index >= pushables.objects.size() || index >= pushableInstances.size()) continue;
        if (!pushableInstances[index].second) continue;
        const std::array<float, 16>& m = scene->instanceTransform(pushableInstances[index].first);
        std::cout << "pushable " << vorel::assets::printableText(pushables.objects[index].name) << ": drawn at "
                  << m[12] << ' ' << m[13] << ' ' << m[14] << " at update " << updates << '\n';
    }
    movedPushables.clear();
    for (const auto& [child, link] : attachedChildren.nodes.links) {
        const std::optional<std::array<float, 16>> world = placedNodeWorld(child);
        const std::optional<std::array<float, 16>> parent = placedNodeWorld(link.parent);
        if (!world || !parent) continue;
        if (const std::optional<std::array<float, 3>> at = attachedDrawnLog.observe(child, *world, *parent)) {
            std::cout << "prop " << vorel::assets::printableText(child) << ": drawn at " << (*at)[0] << ' ' << (*at)[1]
                      << ' ' << (*at)[2] << " in "
                      << vorel::assets::printableText(link.parent) << " after it moved at update " << updates << '\n';
        }
    }
}

}  // namespace game_level
