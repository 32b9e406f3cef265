#include "runtime/vehicles/vehicle_wheel_pose.hpp"

#include "tests/support/collision_fixture.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace vorel::runtime;
using Matrix = std::array<float, 16>;

const Matrix kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// a · b for column-ordered matrices, written out.
Matrix product(const Matrix& a, const Matrix& b) {
    Matrix out{};
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            double sum = 0;
            for (int k = 0; k < 4; ++k) sum += double{a[k * 4 + r]} * b[c * 4 + k];
            out[c * 4 + r] = static_cast<float>(sum);
        }
    }
    return out;
}

WheelSuspension wheelAt(float x) {
    WheelSuspension s;
    s.attach = {x, 0.4f, 1.2f};
    s.radius = 0.35f;
    s.travel = 0.5f;
    s.sideOffset = 0.1f;
    return s;
}

TEST(WheelPose, SidesAndSteering) {
    // A left rear wheel is turned half round about y whatever the steering.
    for (const float steer : {0.0f, 0.3f, -0.7f}) {
        WheelSpinState spin;
        spin.steerAngle = steer;
        const Matrix m = wheelPoseMatrix(wheelAt(-0.8f), spin, 2, 0.3f, kIdentity);
        EXPECT_NEAR(m[0], -1, 1e-6f) << steer;
        EXPECT_NEAR(m[2], 0, 1e-6f) << steer;
        EXPECT_NEAR(m[10], -1, 1e-6f) << steer;
    }
    // A right front wheel at steer 0 and spin 0 is not turned, and sits at attach.y - length
    // + radius, without the side offset.
    WheelSpinState still;
    const Matrix front = wheelPoseMatrix(wheelAt(0.8f), still, 0, 0.3f, kIdentity);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(front[i], kIdentity[i]) << i;
    EXPECT_EQ(front[12], 0.8f);
    EXPECT_FLOAT_EQ(front[13], 0.4f - 0.3f + 0.35f);
    EXPECT_EQ(front[14], 1.2f);
    // A left front wheel steered exactly -pi gets no y turn; steered otherwise it turns by
    // pi plus the steering.
    WheelSpinState back;
    back.steerAngle = -3.14159274f;
    const Matrix straight = wheelPoseMatrix(wheelAt(-0.8f), back, 1, 0.3f, kIdentity);
    EXPECT_EQ(straight[0], 1);
    back.steerAngle = 0.25f;
    const Matrix turned = wheelPoseMatrix(wheelAt(-0.8f), back, 1, 0.3f, kIdentity);
    EXPECT_NEAR(turned[0], std::cos(3.14159274f + 0.25f), 1e-6f);
    // The right front wheel turns by the steering; rear wheels never steer.
    WheelSpinState steered;
    steered.steerAngle = 0.25f;
    EXPECT_NEAR(wheelPoseMatrix(wheelAt(0.8f), steered, 1, 0.3f, kIdentity)[8], std::sin(0.25f), 1e-6f);
    EXPECT_EQ(wheelPoseMatrix(wheelAt(0.8f), steered, 3, 0.3f, kIdentity)[8], 0);
}

TEST(WheelPose, SpinThenNodeMatrix) {
    WheelSpinState spin;
    spin.spinAngle = 0.6f;
    const Matrix node = vorel::testsupport::turnY(0.4f, 3, 1, -2);
    const Matrix pose = wheelPoseMatrix(wheelAt(0.8f), spin, 2, 0.25f, node);
    // The local pose (spin about x at the wheel centre) goes first, then the node matrix.
    Matrix local = kIdentity;
    local[5] = std::cos(0.6f);
    local[6] = std::sin(0.6f);
    local[9] = -std::sin(0.6f);
    local[10] = std::cos(0.6f);
    local[12] = 0.8f;
    local[13] = 0.4f - (0.25f - 0.35f);
    local[14] = 1.2f;
    const Matrix expected = product(node, local);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(pose[i], expected[i], 1e-5f) << i;
    // A left wheel spins the other way.
    const Matrix left = wheelPoseMatrix(wheelAt(-0.8f), spin, 2, 0.25f, kIdentity);
    EXPECT_NEAR(left[6], std::sin(0.6f), 1e-6f);  // (-1 turn about y) then -0.6 about x
}

TEST(WheelPose, KinematicAndBodyOrigin) {
    const Matrix right = kinematicWheelPoseMatrix(0.5f, 0.9f, {0.9f, 0.3f, 1.1f}, kIdentity);
    EXPECT_EQ(right[0], 1);
    EXPECT_NEAR(right[6], std::sin(0.5f), 1e-6f);
    EXPECT_EQ(right[12], 0.9f);
    const Matrix left = kinematicWheelPoseMatrix(0.5f, -0.9f, {-0.9f, 0.3f, 1.1f}, kIdentity);
    EXPECT_NEAR(left[0], -1, 1e-6f);
    EXPECT_NEAR(left[6], std::sin(0.5f), 1e-6f);

    VehicleRigidBody body;
    body.position = {1, 2, 3};
    body.orientation = headingOrientation(0.5f);
    const Matrix origin = bodyOriginMatrix(body);
    EXPECT_EQ(origin[12], 1);
    EXPECT_EQ(origin[15], 1);
    EXPECT_NEAR(origin[8], std::sin(0.5f), 1e-6f);
    const Matrix node = vehicleNodeMatrix(body, {0, 0, 0});
    EXPECT_EQ(node, origin);
}

}  // namespace
