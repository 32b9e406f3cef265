#pragma once

// Placed objects that scripts hang on other placed objects: every child follows its parent
// each update, parents before children, also along chains. Two small companions serve the
// level's reports: where an attached object is drawn relative to its parent (once), and
// whether a build-it's final prop rise must be written to the scene.

#include "runtime/props/node_attachments.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace vorel::runtime {

// A node's current world matrix, or none when it is not in the scene.
using WorldLookup = std::function<std::optional<AttachMatrix>(const std::string&)>;

class AttachedChildren {
public:
    NodeAttachments nodes;
    std::map<std::string, std::uint32_t> serials;  // the attachment record each link came from

    // False when the child already hangs on that parent from the same record.
    bool attach(const std::string& child, const std::string& parent, std::uint32_t serial,
                const AttachMatrix& childWorld, const AttachMatrix& parentWorld);
    void detach(const std::string& child);
    // The children that moved, in update order: by depth below an unattached parent, then by
    // name. A cycle of links ends once its depth passes the number of links.
    std::vector<std::pair<std::string, AttachMatrix>> follow(const WorldLookup& lookup);
};

class AttachedDrawnLog {
public:
    std::map<std::string, std::array<float, 3>> firstParentPositions;
    std::set<std::string> logged;

    // The object's position in its parent's frame, once: the first time its parent is more
    // than 1 unit from where it was first seen.
    std::optional<std::array<float, 3>> observe(const std::string& name, const AttachMatrix& objectWorld,
                                                const AttachMatrix& parentWorld);
};

class FinalPropRise {
public:
    float rise = 0;

    // True while the value is not 0 (NaN included) and once more when it returns to 0.
    bool writes(float value);
};

}  // namespace vorel::runtime
