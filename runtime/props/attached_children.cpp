/*
 * Keeps named nodes hanging on parent nodes and works out their new world matrices on request.
 * follow writes nothing to the scene: it reads matrices through the lookup and returns the changed
 * ones for the caller to apply. Links and serials are updated together, so a repeated attach can
 * be recognised.
 */
#include "runtime/props/attached_children.hpp"

#include <algorithm>
#include <cmath>

namespace vorel::runtime {

bool AttachedChildren::attach(const std::string& child, const std::string& parent, std::uint32_t serial,
                              const AttachMatrix& childWorld, const AttachMatrix& parentWorld) {
    const NodeAttachments::Link* link = nodes.find(child);
    const auto recorded = serials.find(child);
    // A repeat from the same record returns before nodes.attach, so the link keeps the matrices it
    // was made with.
    if (link && link->parent == parent && recorded != serials.end() && recorded->second == serial) return false;
    nodes.attach(child, parent, childWorld, parentWorld);
    serials[child] = serial;
    return true;
}

void AttachedChildren::detach(const std::string& child) {
    nodes.detach(child);
    serials.erase(child);
}

std::vector<std::pair<std::string, AttachMatrix>> AttachedChildren::follow(const WorldLookup& lookup) {
    std::vector<std::pair<std::string, AttachMatrix>> out;
    if (nodes.links.empty()) return out;
    const std::size_t count = nodes.links.size();
    std::vector<std::pair<std::size_t, std::string>> order;
    // Depth 0 means the parent is itself unlinked: with a on b and b on c, b gets 0 and a gets 1,
    // so b is settled first. The limit on depth stops the walk in a cycle.
    for (const auto& [child, link] : nodes.links) {
        std::size_t depth = 0;
        std::string at = link.parent;
        for (auto up = nodes.links.find(at); up != nodes.links.end() && depth <= count; up = nodes.links.find(at)) {
            at = up->second.parent;
            ++depth;
        }
        order.emplace_back(depth, child);
    }
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    std::map<std::string, AttachMatrix> computed;
    // A matrix computed in this pass wins over the scene's, which still shows where the parent
    // stood before.
    const auto worldOf = [&](const std::string& name) -> std::optional<AttachMatrix> {
        const auto found = computed.find(name);
        if (found != computed.end()) return found->second;
        return lookup(name);
    };
    for (const auto& entry : order) {
        const std::string& child = entry.second;
        const std::string parent = nodes.links.at(child).parent;
        const std::optional<AttachMatrix> parentWorld = worldOf(parent);
        const std::optional<AttachMatrix> childNow = worldOf(child);
        if (!parentWorld || !childNow) continue;
        const AttachMatrix w = *nodes.follow(child, *childNow, *parentWorld);
        computed[child] = w;
        for (int i = 0; i < 16; ++i) {
            // Written as a negated equality so that a NaN element counts as moved.
            if (!(w[i] == (*childNow)[i])) {
                out.emplace_back(child, w);
                break;
            }
        }
    }
    return out;
}

std::optional<std::array<float, 3>> AttachedDrawnLog::observe(const std::string& name, const AttachMatrix& objectWorld,
                                                              const AttachMatrix& parentWorld) {
    if (logged.count(name) != 0) return std::nullopt;
    const std::array<float, 3> p{parentWorld[12], parentWorld[13], parentWorld[14]};
    // emplace keeps the position from the first call, so the distance is measured from there and
    // not from the previous call.
    const std::array<float, 3>& first = firstParentPositions.emplace(name, p).first->second;
    const float dx = p[0] - first[0], dy = p[1] - first[1], dz = p[2] - first[2];
    if (std::sqrt(dx * dx + dy * dy + dz * dz) <= 1) return std::nullopt;
    logged.insert(name);
    const AttachMatrix relative = relativeToParent(objectWorld, parentWorld);
    return std::array<float, 3>{relative[12], relative[13], relative[14]};
}

bool FinalPropRise::writes(float value) {
    // The old value is tested before it is overwritten: 0, 2, 0, 0 gives false, true, true, false.
    const bool out = !(value == 0) || rise != 0;
    rise = value;
    return out;
}

}  // namespace vorel::runtime
