/*
 * Keeps attached objects in place relative to what they hang on, using two separate stores of
 * links keyed by the attached object's name. NodeAttachments holds a relation and the last known
 * world matrix; follow is meant to be called with the node's and parent's current matrices, and it
 * returns the new world for the caller to apply. BoneAttachments only records the owner, bone and
 * local matrix, which boneAttachedWorld can combine with two further matrices.
 */
#include "runtime/props/node_attachments.hpp"

#include "assets/anim.hpp"
#include "assets/placements.hpp"

namespace vorel::runtime {

namespace {

// Differs in any element; a NaN counts as different.
bool differs(const AttachMatrix& a, const AttachMatrix& b) {
    for (int i = 0; i < 16; ++i) {
        if (!(a[i] == b[i])) return true;
    }
    return false;
}

}  // namespace

AttachMatrix relativeToParent(const AttachMatrix& child, const AttachMatrix& parent) {
    AttachMatrix inverse{};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) inverse[4 * c + r] = parent[4 * r + c];
    }
    // The inverse translation is the parent's position measured along its own axes, negated. For
    // an unturned parent at x 10 it is -10, so a child at x 12 gets relative x 2. The transpose
    // above is an inverse only for unit, perpendicular axes.
    for (int k = 0; k < 3; ++k) {
        inverse[12 + k] = -(parent[12] * parent[4 * k] + parent[13] * parent[4 * k + 1] + parent[14] * parent[4 * k + 2]);
    }
    inverse[15] = 1;
    return assets::multiply(child, inverse);
}

AttachMatrix childWorld(const AttachMatrix& relative, const AttachMatrix& parent) {
    return assets::multiply(relative, parent);
}

void NodeAttachments::attach(const std::string& node, const std::string& parent, const AttachMatrix& nodeWorld,
                             const AttachMatrix& parentWorld) {
    links[node] = {parent, relativeToParent(nodeWorld, parentWorld), nodeWorld};
}

void NodeAttachments::detach(const std::string& node) { links.erase(node); }

const NodeAttachments::Link* NodeAttachments::find(const std::string& node) const {
    const auto found = links.find(node);
    return found == links.end() ? nullptr : &found->second;
}

bool NodeAttachments::setWorld(const std::string& node, const AttachMatrix& nodeWorld, const AttachMatrix& parentWorld) {
    const auto found = links.find(node);
    if (found == links.end()) return false;
    found->second.relative = relativeToParent(nodeWorld, parentWorld);
    found->second.world = nodeWorld;
    return true;
}

std::optional<AttachMatrix> NodeAttachments::follow(const std::string& node, const AttachMatrix& nodeWorld,
                                                    const AttachMatrix& parentWorld) {
    const auto found = links.find(node);
    if (found == links.end()) return std::nullopt;
    Link& link = found->second;
    // Must run before link.world is overwritten. With relative x 2 and a parent moved from 10 to
    // 13, an untouched child goes from 12 to 15; one moved elsewhere to 14 stays there and takes
    // relative x 1. The comparison is exact, so the caller must pass back the returned world
    // unrounded, or the child stops being carried.
    if (differs(nodeWorld, link.world)) link.relative = relativeToParent(nodeWorld, parentWorld);
    link.world = childWorld(link.relative, parentWorld);
    return link.world;
}

bool NodeAttachments::translate(const std::string& node, const std::array<float, 3>& delta,
                                const AttachMatrix& parentWorld) {
    const auto found = links.find(node);
    if (found == links.end()) return false;
    for (int k = 0; k < 3; ++k) {
        float sum = 0;
        // Projects the delta on the parent's axis k: if the parent's x axis points along world z,
        // a delta of (0, 0, 3) adds 3 to relative x. link.world is left alone, so the next follow
        // shows the move, provided the node's world is unchanged.
        for (int i = 0; i < 3; ++i) sum += delta[i] * parentWorld[4 * k + i];
        found->second.relative[12 + k] += sum;
    }
    return true;
}

AttachMatrix boneAttachArgument(const std::array<float, 3>& degrees) {
    assets::Placement placement;
    placement.rotation = degrees;
    return assets::placementMatrix(placement);
}

AttachMatrix boneAttachLocal(const AttachMatrix& a, const AttachMatrix& b) {
    AttachMatrix out = a;
    for (int k = 12; k < 15; ++k) out[k] += b[k];
    return out;
}

bool BoneAttachments::attach(const std::string& object, const Attachment& attachment, const AttachMatrix& matrix) {
    if (attachment.kind != 1 && attachment.kind != 2) {
        // Also returns false, just as an unchanged record does; find tells whether a link remains.
        links.erase(object);
        return false;
    }
    const auto found = links.find(object);
    // The bone and matrix are not compared, so a change to either is taken up only with a new
    // serial or parent.
    if (found != links.end() && found->second.serial == attachment.serial && found->second.owner == attachment.parent) {
        return false;
    }
    const AttachMatrix local =
        attachment.kind == 2 ? boneAttachLocal(boneAttachArgument(attachment.rotation), matrix) : matrix;
    links[object] = {attachment.parent, attachment.bone, local, attachment.serial};
    return true;
}

const BoneAttachments::Link* BoneAttachments::find(const std::string& object) const {
    const auto found = links.find(object);
    return found == links.end() ? nullptr : &found->second;
}

AttachMatrix boneAttachedWorld(const AttachMatrix& a, const AttachMatrix& b, const AttachMatrix& c) {
    return assets::multiply(assets::multiply(a, b), c);
}

}  // namespace vorel::runtime
