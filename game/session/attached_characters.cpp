// Level characters kept on the ground and on what the scripts attach them to, and the lookup
// of a placed object's current world matrix that every attachment shares.
#include "game/session/level_session.hpp"

#include "assets/path_name_hash.hpp"
#include "assets/printable_text.hpp"

#include <cmath>
#include <iostream>

namespace game_level {

// Corrects where characters stand after the AI or their parents have moved. Characters moved by
// the AI are set on the ground, while linked ones follow a placed prop and are left out of the
// ground snap. attachLevelCharacters makes and drops the links that followAttachedCharacters uses,
// so it has to run first for a new request to count in the same update. This lookup serves both,
// taking a lower-case name and caching the instance id, or the lack of one, after the first
// search.
std::optional<std::array<float, 16>> LevelSession::placedNodeWorld(const std::string& name) const {
    auto cached = placedInstanceCache.find(name);
    if (cached == placedInstanceCache.end()) {
        std::optional<std::uint64_t> id;
        for (std::size_t i = 0; i < placedProps.size() && i < propInstances.size(); ++i) {
            if (vorel::assets::lowerAscii(placedProps[i].name) == name) {
                id = propInstances[i];
                break;
            }
        }
        cached = placedInstanceCache.emplace(name, id).first;
    }
    if (!cached->second) return std::nullopt;
    return scene->instanceTransform(*cached->second);
}

void LevelSession::snapAiMovedCharacters(float dt) {
    if (!characters || aiCore == nullptr) return;
    vorel::runtime::AiCore& core = aiCore->core();
    for (const auto& [name, object] : characters->characters()) {
        // Only characters the AI moved in its last update are probed, and a linked character takes
        // its height from its parent instead.
        if (!core.movedLastUpdate(name) || characterAttachments.find(name) != nullptr) continue;
        const vorel::runtime::AiCharacter* record = core.character(name);
        // A character in a jump is left alone, since snapping would pull it down to the ground.
        if (record != nullptr && record->jump) continue;
        std::optional<std::array<float, 16>> world = characters->world(name);
        if (!world) continue;
        vorel::runtime::GroundProbe probe;
        probe.position = {(*world)[12], (*world)[13], (*world)[14]};
        probe.dirZ = 1.0f;
        probe.dt = dt;
        const std::optional<float> ground =
            vorel::runtime::groundHeight(collision, probe, vorel::runtime::kPlayerGroundBox);
        // With no ground found, or with the height already equal, nothing is written.
        if (!ground || *ground == (*world)[13]) continue;
        (*world)[13] = *ground;
        characters->place(name, *world);
        // The core gets the same corrected position, three floats from element 12 on, so that its
        // record and the placed character agree on the height.
        core.setPosition(name, &(*world)[12]);
    }
}

void LevelSession::attachLevelCharacters() {
    if (!characters) return;
    for (const auto& [name, object] : characters->characters()) {
        const vorel::runtime::Attachment* request = runner.animation.attachment(name);
        const vorel::runtime::NodeAttachments::Link* link = characterAttachments.find(name);
        if (request != nullptr && request->kind == 0) {
            // A character without a stored serial starts at 0, and an existing serial is kept.
            const auto serial = attachSerials.try_emplace(name, 0u).first;
            // The same parent and serial mean that this request is already linked. If serial 4 is
            // linked and a request with serial 5 names the same parent, the link is made anew from
            // the current positions.
            if (link != nullptr && link->parent == request->parent && request->serial == serial->second) continue;
            const std::optional<std::array<float, 16>> world = characters->world(name);
            const std::optional<std::array<float, 16>> target = placedNodeWorld(request->parent);
            // The serial has not been stored yet, so a request whose character or parent has no
            // matrix is tried again on the next call.
            if (!world || !target) continue;
            characterAttachments.attach(name, request->parent, *world, *target);
            serial->second = request->serial;
            std::cout << "character " << vorel::assets::printableText(name) << ": attached to "
                      << vorel::assets::printableText(request->parent) << " at update " << updates << '\n';
        } else if (link != nullptr) {
            // Reached when a linked character's request is gone or is no longer of kind 0.
            characterAttachments.detach(name);
        }
    }
}

void LevelSession::followAttachedCharacters() {
    if (!characters) return;
    // Following changes no link, but copy the names first: placing a character may not touch
    // the map being walked.
    std::vector<std::pair<std::string, std::string>> links;
    for (const auto& [name, link] : characterAttachments.links) links.emplace_back(name, link.parent);
    for (const auto& [name, parent] : links) {
        const std::optional<std::array<float, 16>> parentWorld = placedNodeWorld(parent);
        const std::optional<std::array<float, 16>> world = characters->world(name);
        if (!parentWorld || !world) continue;
        const std::optional<std::array<float, 16>> moved = characterAttachments.follow(name, *world, *parentWorld);
        if (!moved) continue;
        characters->place(name, *moved);
        // Adds up the movement along the three axes. A pure turn gives 0 and so does not reach the
        // core.
        const float change = std::fabs((*moved)[12] - (*world)[12]) + std::fabs((*moved)[13] - (*world)[13]) +
                             std::fabs((*moved)[14] - (*world)[14]);
        // The core is told only of movement that came from the parent. If the AI moved the
        // character in its last update, the core's position is left as it is.
        if (change > 1e-5f && aiCore != nullptr && !aiCore->core().movedLastUpdate(name)) {
            aiCore->core().setPosition(name, &(*moved)[12]);
        }
    }
}

}  // namespace game_level
