/*
 * Tracks how far each named node has been carried from its resting place and passes a parent's
 * motion down to all its descendants. Each child stores its carried pose relative to its parent's;
 * place sets one node, refreshes that node's relation, then rebuilds those below it from theirs.
 * Names that moved collect until takeMoved empties the list. The attached lists are kept apart and
 * take no part in this motion.
 */
#include "runtime/props/node_carry.hpp"

#include <algorithm>
#include <utility>

namespace vorel::runtime {

namespace {

constexpr std::size_t kMostAttached = 5;

PathVector plus(const PathVector& a, const PathVector& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
PathVector minus(const PathVector& a, const PathVector& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

}  // namespace

void NodeCarry::clear() {
    parents.clear();
    children.clear();
    attached.clear();
    carried.clear();
    relations.clear();
    placements.clear();
    moved.clear();
}

NodeCarry::Carried NodeCarry::carriedOf(const std::string& name) const {
    const auto found = carried.find(name);
    return found == carried.end() ? Carried{} : found->second;
}

PathVector NodeCarry::offset(const std::string& name) const {
    const Carried c = carriedOf(name);
    if (c.rotation == kIdentityPathRotation) return c.translation;
    const auto rest = placements.find(name);
    const PathVector b = rest == placements.end() ? PathVector{} : rest->second;
    // The carried rotation turns about the origin, so the resting point matters: a half turn about
    // y takes (2, 0, 0) to (-2, 0, 0), an offset of -4 in x. Without a recorded placement only the
    // translation counts.
    return minus(plus(c.translation, rotatePathPoint(b, c.rotation)), b);
}

PathRotation NodeCarry::rotation(const std::string& name) const { return carriedOf(name).rotation; }

const std::vector<std::string>& NodeCarry::attachedTo(const std::string& name) const {
    static const std::vector<std::string> kNone;
    const auto found = attached.find(name);
    return found == attached.end() ? kNone : found->second;
}

std::optional<std::string> NodeCarry::parent(const std::string& name) const {
    const auto found = parents.find(name);
    if (found == parents.end()) return std::nullopt;
    return found->second;
}

void NodeCarry::relate(const std::string& name) {
    const auto up = parents.find(name);
    if (up == parents.end()) return;
    const Carried p = carriedOf(up->second);
    const Carried c = carriedOf(name);
    // For a pure rotation the transpose is the inverse, so this relation is exactly what place
    // undoes. With the parent carried by 5 and the child by 7 the relation is 2; when the parent
    // reaches 8, the child goes to 10.
    const PathRotation back = transposedPathRotation(p.rotation);
    relations[name] = {multiplyPathRotation(c.rotation, back, false),
                       rotatePathPoint(minus(c.translation, p.translation), back)};
}

void NodeCarry::setPlacement(const std::string& name, const PathVector& point) { placements[name] = point; }

void NodeCarry::setParent(const std::string& child, const std::string& parentName) {
    // The old parent's list must lose the child first, or that parent's moves would still reach
    // it. This also happens when the new parent is empty or the child itself, which leaves the
    // child without a parent.
    if (const auto up = parents.find(child); up != parents.end()) {
        std::vector<std::string>& list = children[up->second];
        list.erase(std::remove(list.begin(), list.end(), child), list.end());
        parents.erase(up);
    }
    relations.erase(child);
    if (parentName.empty() || parentName == child) return;
    parents[child] = parentName;
    children[parentName].push_back(child);
    // Needs the parent entry set above. It takes the relation from the present poses, so the child
    // does not jump when it is linked.
    relate(child);
}

void NodeCarry::attach(const std::string& node, const std::string& object) {
    std::vector<std::string>& list = attached[node];
    // A sixth object is dropped without notice, and a repeated one is ignored.
    if (list.size() >= kMostAttached) return;
    if (std::find(list.begin(), list.end(), object) != list.end()) return;
    list.push_back(object);
}

std::vector<std::string> NodeCarry::markSubtreeMoved(const std::string& name) {
    std::vector<std::string> stack{name};
    std::vector<std::string> result;
    while (!stack.empty()) {
        std::string n = std::move(stack.back());
        stack.pop_back();
        // Names already visited are skipped, which ends the walk even if two nodes are each
        // other's parent.
        if (std::find(result.begin(), result.end(), n) != result.end()) continue;
        if (std::find(moved.begin(), moved.end(), n) == moved.end()) moved.push_back(n);
        if (const auto below = children.find(n); below != children.end()) {
            stack.insert(stack.end(), below->second.begin(), below->second.end());
        }
        // A node enters the result before its children are popped, so parents come ahead of their
        // descendants. place depends on this order to read parent poses that are already up to
        // date.
        result.push_back(std::move(n));
    }
    return result;
}

void NodeCarry::place(const std::string& name, const PathRotation& rotationNow, const PathVector& translation) {
    carried[name] = {rotationNow, translation};
    // Without this, the node's next move with its own parent would start from the old relation and
    // lose the pose just set.
    relate(name);
    const std::vector<std::string> list = markSubtreeMoved(name);
    for (const std::string& n : list) {
        if (n == name) continue;
        const Carried p = carriedOf(parents.at(n));
        const Carried r = relations[n];
        carried[n] = {multiplyPathRotation(r.rotation, p.rotation, false),
                      plus(rotatePathPoint(r.translation, p.rotation), p.translation)};
    }
}

void NodeCarry::move(const std::string& name, const PathVector& delta) {
    // A zero move returns early, so the node and its descendants are not reported as moved.
    if (delta[0] == 0 && delta[1] == 0 && delta[2] == 0) return;
    const Carried c = carriedOf(name);
    place(name, c.rotation, plus(c.translation, delta));
}

std::vector<std::string> NodeCarry::takeMoved() { return std::exchange(moved, {}); }

}  // namespace vorel::runtime
