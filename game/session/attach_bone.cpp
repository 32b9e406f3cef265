// Props the scripts attach to a level character's bone: linked from the attach requests and
// posed on the bone as the character last posed it.
#include "game/session/level_session.hpp"

#include "assets/printable_text.hpp"

#include <iostream>

namespace game_level {

// Works in two passes. The first turns attach requests of kind 1 or 2 into links using the joint's
// bind matrix, and drops a link when its request has another kind or its joint is not found. The
// second reads each linked joint's current frame and writes the resulting world matrix to the
// prop's scene instance.
void LevelSession::followBoneAttached() {
    for (const auto& [child, request] : runner.animation.attachments) {
        if (request.kind != 1 && request.kind != 2) {
            boneAttachments.links.erase(child);
            continue;
        }
        const std::optional<std::array<float, 16>> bind =
            characters ? characters->jointBind(request.parent, request.bone) : std::nullopt;
        if (!bind) {
            boneAttachments.links.erase(child);
            continue;
        }
        // Besides checking that the child is placed, this call enters its name in
        // placedInstanceCache, which the second pass reads without searching.
        if (!placedNodeWorld(child)) continue;
        if (boneAttachments.attach(child, request, *bind)) {
            std::cout << "prop " << vorel::assets::printableText(child) << ": attached to bone "
                      << vorel::assets::printableText(request.bone) << " of "
                      << vorel::assets::printableText(request.parent) << " at update " << updates << '\n';
        }
    }
    if (!characters) return;
    for (const auto& [child, link] : boneAttachments.links) {
        const std::optional<game_characters::LevelCharacters::JointFrame> frame =
            characters->jointFrame(link.owner, link.bone);
        const auto instance = placedInstanceCache.find(child);
        // A missing frame or instance only skips this update. The link stays and is tried again
        // next time.
        if (!frame || instance == placedInstanceCache.end() || !instance->second) continue;
        scene->setTransform(*instance->second, vorel::runtime::boneAttachedWorld(link.local, frame->joint, frame->world));
    }
}

}  // namespace game_level
