#pragma once

// The render node of a pedestrian for the distance draw test, and one opacity fade per slot.

#include "runtime/traffic/pedestrian_manager.hpp"
#include "runtime/world/visibility.hpp"

#include <array>
#include <cstddef>
#include <vector>

namespace vorel::runtime {

struct PedestrianNodeBounds {
    std::array<float, 3> centre{};  // model space
};

struct PedestrianFadeInputs {
    std::array<float, 3> viewer{};
    DistanceFadeTable fadeTable;
    bool snap = false;
    bool forceIn = false;
};

PedestrianNode pedestrianMeshNode(float size);
std::array<float, 3> pedestrianFadePoint(const std::array<float, 3>& a, const std::array<float, 3>& b, bool useB);
std::array<float, 3> pedestrianNodeCentre(const PedestrianNodeBounds& bounds, const PedestrianFrame& frame);
PedestrianDrawTest pedestrianDrawTest(const PedestrianNode& node, const std::array<float, 3>& viewer,
                                      const DistanceFadeTable& table);

// A slot beyond the vectors throws std::out_of_range with the vector range-check wording.
struct PedestrianFades {
    std::vector<NodeFade> fades;
    std::vector<PedestrianNodeBounds> bounds;

    void load(std::size_t count);
    void setBounds(std::size_t slot, const PedestrianNodeBounds& value);
    void start(std::size_t slot);
    void step(std::size_t slot, const PedestrianNode& node, const PedestrianFrame& frame, const PedestrianFadeInputs& inputs);
};

}  // namespace vorel::runtime
