#pragma once

// Objects that hang on another object and follow it exactly: for each attached node its
// parent and its matrix relative to the parent. Matrices are 16 floats in column order;
// assets::multiply(a, b) applies a first, then b.

#include "runtime/script/animation_natives.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace vorel::runtime {

using AttachMatrix = std::array<float, 16>;

// The child's matrix in the frame of a rigid parent (the parent's scale is not undone).
AttachMatrix relativeToParent(const AttachMatrix& child, const AttachMatrix& parent);
// multiply(relative, parent): the relative matrix carried by the parent.
AttachMatrix childWorld(const AttachMatrix& relative, const AttachMatrix& parent);

class NodeAttachments {
public:
    struct Link {
        std::string parent;
        AttachMatrix relative{};
        AttachMatrix world{};  // as last given or produced
    };

    std::map<std::string, Link> links;

    void attach(const std::string& node, const std::string& parent, const AttachMatrix& nodeWorld,
                const AttachMatrix& parentWorld);
    void detach(const std::string& node);
    const Link* find(const std::string& node) const;
    bool setWorld(const std::string& node, const AttachMatrix& nodeWorld, const AttachMatrix& parentWorld);
    // The node's new world under the parent; a node moved by something else since the last
    // call (its world differs from the one returned then) takes its relation afresh.
    std::optional<AttachMatrix> follow(const std::string& node, const AttachMatrix& nodeWorld,
                                       const AttachMatrix& parentWorld);
    // Moves the relative translation by the delta taken along the parent's own axes.
    bool translate(const std::string& node, const std::array<float, 3>& delta, const AttachMatrix& parentWorld);
};

// The placement matrix of three rotation angles in degrees, at the origin.
AttachMatrix boneAttachArgument(const std::array<float, 3>& degrees);
// a with b's translation added to its own.
AttachMatrix boneAttachLocal(const AttachMatrix& a, const AttachMatrix& b);
// a, then b, then c.
AttachMatrix boneAttachedWorld(const AttachMatrix& a, const AttachMatrix& b, const AttachMatrix& c);

// Objects that scripts hang on a character's bone, from the runner's attachment records.
class BoneAttachments {
public:
    struct Link {
        std::string owner;  // the character that owns the bone
        std::string bone;
        AttachMatrix local{};  // the object's matrix relative to the bone
        std::uint32_t serial = 0;
    };

    std::map<std::string, Link> links;

    // Takes a bone record (kind 1, or 2 with its rotation moved to the matrix's position);
    // a record of any other kind drops the object's link. True when a link was made or remade,
    // false for the record already taken (same serial and owner).
    bool attach(const std::string& object, const Attachment& attachment, const AttachMatrix& matrix);
    const Link* find(const std::string& object) const;
};

}  // namespace vorel::runtime
