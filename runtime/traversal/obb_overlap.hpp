#pragma once

#include <array>

namespace vorel::runtime {

// Box B (centre and rotation given in box A's frame; rotation[i][j] is A's axis i dotted with
// B's axis j) against box A at the origin of its own frame, by the separating-axis test over
// the fifteen axes. The boxes are apart only where the centres' distance along an axis strictly
// exceeds the summed projected half extents, so touching boxes overlap; nothing is added to
// the rotation terms.
bool obbOverlap(const float* halfA, const float* centreBInA, const float* halfB, const float (*rotationBInA)[3]);

// The same fifteen-axis test with both boxes in one frame, each given by its centre, its three
// axes (any length: a half extent counts along its axis as given) and its half extents.
bool orientedBoxesOverlap(const std::array<float, 3>& centreA, const std::array<std::array<float, 3>, 3>& axesA,
                          const std::array<float, 3>& halfA, const std::array<float, 3>& centreB,
                          const std::array<std::array<float, 3>, 3>& axesB, const std::array<float, 3>& halfB);

}  // namespace vorel::runtime
