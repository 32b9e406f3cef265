/*
 * Computes a standing pose without keeping state: the heading is measured from the anchor, not the
 * current position, so sideways drift does not alter it.
 */
#include "runtime/ai/ai_face_target.hpp"

#include "runtime/ai/ai_heading.hpp"

namespace vorel::runtime {

FaceTargetStep stepFaceTarget(const std::array<float, 3>& position, const std::array<float, 3>& anchor,
                              const std::array<float, 3>* target, std::uint16_t heading) {
    FaceTargetStep step;
    step.position = {anchor[0], position[1], anchor[2]};
    step.heading = heading;
    if (target) {
        step.heading = aiHeading(anchor, *target);
        step.headingSet = true;
    }
    return step;
}

}  // namespace vorel::runtime
