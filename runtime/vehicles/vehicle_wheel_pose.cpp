/*
 * Builds the matrices that place the vehicle body and its wheels. Each holds its axes in elements
 * 0, 4 and 8 onward and its position from 12. A wheel starts from the identity, is turned about y,
 * then spun about x, then positioned, and is finally combined with its node matrix; rotateY
 * overwrites elements, so it must come first.
 */
#include "runtime/vehicles/vehicle_wheel_pose.hpp"

#include "assets/anim.hpp"

#include <cmath>

namespace vorel::runtime {

namespace {

using Matrix = std::array<float, 16>;

constexpr float kPi = 3.14159274f;

Matrix identity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

// M times a turn about the local x axis.
void rotateX(Matrix& m, float theta) {
    const float c = std::cos(theta), s = std::sin(theta);
    for (int r = 0; r < 3; ++r) {
        const float c1 = m[4 + r], c2 = m[8 + r];
        m[4 + r] = c1 * c + c2 * s;
        m[8 + r] = c2 * c - c1 * s;
    }
}

// Only ever applied to the identity.
void rotateY(Matrix& m, float theta) {
    const float c = std::cos(theta), s = std::sin(theta);
    m[0] = c;
    m[1] = 0;
    m[2] = -s;
    m[8] = s;
    m[9] = 0;
    m[10] = c;
}

}  // namespace

Matrix bodyOriginMatrix(const VehicleRigidBody& body) {
    const VehicleAxes a = bodyAxes(body);
    return {a.side[0], a.side[1], a.side[2], 0, a.up[0], a.up[1], a.up[2], 0,
            a.forward[0], a.forward[1], a.forward[2], 0, body.position[0], body.position[1], body.position[2], 1};
}

Matrix wheelPoseMatrix(const WheelSuspension& suspension, const WheelSpinState& spin, std::size_t wheelIndex,
                       float length, const Matrix& nodeMatrix) {
    Matrix m = identity();
    float angle = spin.spinAngle;
    if (suspension.attach[0] < 0) {
        // A wheel on the left is the right one turned half round.
        angle = -angle;
        // Only wheels 0 and 1 steer; later ones on the left get just the half turn.
        if (wheelIndex > 1) {
            rotateY(m, kPi);
        } else if (const float turn = kPi + spin.steerAngle; turn != 0) {
            rotateY(m, turn);
        }
    } else if (wheelIndex <= 1 && spin.steerAngle != 0) {
        rotateY(m, spin.steerAngle);
    }
    rotateX(m, angle);
    m[12] = suspension.attach[0];
    // The hub sits one radius above the contact: attach height 0.5, length 0.6 and radius 0.35
    // give 0.25.
    m[13] = suspension.attach[1] - (length - suspension.radius);
    m[14] = suspension.attach[2];
    m[15] = 1;
    return assets::multiply(m, nodeMatrix);
}

Matrix kinematicWheelPoseMatrix(float spinAngle, float sideX, const VehicleVec3& position, const Matrix& nodeMatrix) {
    Matrix m = identity();
    float angle = spinAngle;
    if (sideX < 0) {
        rotateY(m, kPi);
        // The half turn reverses the local x axis, so the spin is negated to roll both sides
        // alike.
        angle = -angle;
    }
    rotateX(m, angle);
    m[12] = position[0];
    m[13] = position[1];
    m[14] = position[2];
    m[15] = 1;
    return assets::multiply(m, nodeMatrix);
}

}  // namespace vorel::runtime
