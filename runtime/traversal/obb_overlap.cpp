/*
 * Tells whether two rotated boxes overlap by looking for an axis that separates them. obbOverlap
 * only rewrites its input, given in box A's frame, into the form orientedBoxesOverlap takes.
 */
#include "runtime/traversal/obb_overlap.hpp"

#include <cmath>

namespace vorel::runtime {
namespace {

using V3 = std::array<float, 3>;

float dot(const V3& a, const V3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
V3 cross(const V3& a, const V3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

}  // namespace

bool orientedBoxesOverlap(const V3& centreA, const std::array<V3, 3>& axesA, const V3& halfA, const V3& centreB,
                          const std::array<V3, 3>& axesB, const V3& halfB) {
    const V3 t{centreB[0] - centreA[0], centreB[1] - centreA[1], centreB[2] - centreA[2]};
    // The axis l need not have unit length: the distance and the reach both grow with it, so the
    // comparison comes out the same.
    auto separates = [&](const V3& l) {
        float reach = 0;
        for (int i = 0; i < 3; ++i) {
            reach += std::fabs(dot(axesA[i], l)) * halfA[i] + std::fabs(dot(axesB[i], l)) * halfB[i];
        }
        return std::fabs(dot(t, l)) > reach;
    };
    // The six face directions come first, and one separating axis is enough to stop before the
    // nine edge products.
    for (int i = 0; i < 3; ++i) {
        if (separates(axesA[i]) || separates(axesB[i])) return false;
    }
    // A zero cross product (parallel edges) gives 0 > 0 and separates nothing.
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            if (separates(cross(axesA[i], axesB[j]))) return false;
        }
    }
    return true;
}

bool obbOverlap(const float* halfA, const float* centreBInA, const float* halfB, const float (*rotationBInA)[3]) {
    const std::array<V3, 3> axesA{V3{1, 0, 0}, V3{0, 1, 0}, V3{0, 0, 1}};
    std::array<V3, 3> axesB;
    // Column j of the rotation is B's axis j expressed in A's frame, hence the fixed second index.
    for (int j = 0; j < 3; ++j) axesB[j] = {rotationBInA[0][j], rotationBInA[1][j], rotationBInA[2][j]};
    return orientedBoxesOverlap({0, 0, 0}, axesA, {halfA[0], halfA[1], halfA[2]},
                                {centreBInA[0], centreBInA[1], centreBInA[2]}, axesB, {halfB[0], halfB[1], halfB[2]});
}

}  // namespace vorel::runtime
