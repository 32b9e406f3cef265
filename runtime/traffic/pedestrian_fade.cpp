/*
 * Keeps one opacity fade and one model-space centre per slot, and moves a fade on by its node's
 * tier and the viewer's distance from the placed centre. load sizes both lists and must come
 * before any call that takes a slot.
 */
#include "runtime/traffic/pedestrian_fade.hpp"

#include <cstdio>
#include <stdexcept>

namespace vorel::runtime {

namespace {

// Written out here so the text is the same on every standard library.
void checkSlot(std::size_t slot, std::size_t size) {
    if (slot < size) return;
    char text[128];
    std::snprintf(text, sizeof text, "vector::_M_range_check: __n (which is %zu) >= this->size() (which is %zu)", slot, size);
    throw std::out_of_range(text);
}

}  // namespace

PedestrianNode pedestrianMeshNode(float size) {
    PedestrianNode node;
    node.enabled = 1;
    // pedestrianFadeTier needs both 0x200 here and 0x10 in the fade flags; without either, the
    // node would have no tier. Bit 0x20 stays clear so that the size picks the tier.
    node.flags = 0x202;
    node.fadeFlags = 0x10;
    node.fadeSize = size;
    return node;
}

std::array<float, 3> pedestrianFadePoint(const std::array<float, 3>& a, const std::array<float, 3>& b, bool useB) {
    return useB ? b : a;
}

std::array<float, 3> pedestrianNodeCentre(const PedestrianNodeBounds& bounds, const PedestrianFrame& frame) {
    std::array<float, 3> out{};
    for (int k = 0; k < 3; ++k) {
        // Row-vector transform: the centre's parts scale the three axis rows, then the position
        // row is added.
        out[k] = frame[0][k] * bounds.centre[0] + frame[1][k] * bounds.centre[1] + frame[2][k] * bounds.centre[2] + frame[3][k];
    }
    return out;
}

PedestrianDrawTest pedestrianDrawTest(const PedestrianNode& node, const std::array<float, 3>& viewer,
                                      const DistanceFadeTable& table) {
    return {node, 2, table, viewer};
}

void PedestrianFades::load(std::size_t count) {
    // Drops all earlier fades and centres, so a reload carries nothing over from the last level.
    fades.assign(count, NodeFade{255, 0});
    bounds.assign(count, PedestrianNodeBounds{});
}

void PedestrianFades::setBounds(std::size_t slot, const PedestrianNodeBounds& value) {
    checkSlot(slot, bounds.size());
    bounds[slot] = value;
}

void PedestrianFades::start(std::size_t slot) {
    checkSlot(slot, fades.size());
    nodeFadeStart(fades[slot]);
}

void PedestrianFades::step(std::size_t slot, const PedestrianNode& node, const PedestrianFrame& frame,
                           const PedestrianFadeInputs& inputs) {
    // The two lists are public and can differ in length, so each is checked before either is used.
    checkSlot(slot, fades.size());
    checkSlot(slot, bounds.size());
    const int tier = pedestrianFadeTier(node, inputs.fadeTable);
    const std::array<float, 3> centre = pedestrianNodeCentre(bounds[slot], frame);
    NodeFadeFrame f;
    f.tier = static_cast<std::uint32_t>(tier);  // -1 wraps beyond 2 and leaves the fade alone
    f.radius = node.fadeSize;
    float d2 = 0;
    for (int k = 0; k < 3; ++k) d2 += (centre[k] - inputs.viewer[k]) * (centre[k] - inputs.viewer[k]);
    // Stays squared: an offset of 3, 0, 4 gives 25, not 5.
    f.distanceSquared = d2;
    f.snap = inputs.snap;
    f.forceIn = inputs.forceIn;
    nodeFadeStep(fades[slot], f, inputs.fadeTable);
}

}  // namespace vorel::runtime
