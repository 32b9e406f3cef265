#pragma once

// The carry graph of a level: named nodes (placed objects, lower-cased names) that may have a
// carry parent, and for each node the rigid transform that has carried it away from its rest
// place. Placing or moving a node carries every node below it, each keeping the relation it
// had to its parent when it was attached.

#include "runtime/props/platform_path.hpp"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vorel::runtime {

class NodeCarry {
public:
    // A point x of the level at rest is carried to x·rotation + translation.
    struct Carried {
        PathRotation rotation = kIdentityPathRotation;
        PathVector translation{};
    };

    std::map<std::string, std::string> parents;                // child -> parent
    std::map<std::string, std::vector<std::string>> children;  // parent -> children in order
    std::map<std::string, std::vector<std::string>> attached;  // node -> up to five objects
    std::map<std::string, Carried> carried;
    std::map<std::string, Carried> relations;  // child's transform in its parent's frame
    std::map<std::string, PathVector> placements;  // rest points
    std::vector<std::string> moved;                // since the last take, each name once

    void clear();
    // Identity and zero for a name without an entry.
    Carried carriedOf(const std::string& name) const;
    // How far the node's rest point has been carried.
    PathVector offset(const std::string& name) const;
    PathRotation rotation(const std::string& name) const;
    const std::vector<std::string>& attachedTo(const std::string& name) const;
    std::optional<std::string> parent(const std::string& name) const;
    // Takes the node's relation to its parent's current transform afresh.
    void relate(const std::string& name);
    void setPlacement(const std::string& name, const PathVector& point);
    // An empty parent, or the child itself, detaches the child.
    void setParent(const std::string& child, const std::string& parent);
    // A sixth name, or a name already there, is ignored.
    void attach(const std::string& node, const std::string& object);
    // The node's subtree, parents before children, each node once even around a cycle.
    std::vector<std::string> markSubtreeMoved(const std::string& name);
    void place(const std::string& name, const PathRotation& rotation, const PathVector& translation);
    // A zero delta does nothing.
    void move(const std::string& name, const PathVector& delta);
    std::vector<std::string> takeMoved();
};

}  // namespace vorel::runtime
