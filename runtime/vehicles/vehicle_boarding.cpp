/*
 * Moves a character into and out of a vehicle as a state machine advanced by update. On foot it
 * picks a vehicle by request or by search, flies the character along an arc to the seat, holds it
 * hidden at the body point, and later flies it to an exit spot. Phase, ticks, arc ends and
 * headings persist between calls. The vehicle is remembered as an index, so the list must keep its
 * order while someone is aboard. Each call returns the pose and events for the caller to apply.
 */
#include "runtime/vehicles/vehicle_boarding.hpp"

#include "runtime/script/script_arguments.hpp"

#include <algorithm>
#include <cmath>

namespace vorel::runtime {

namespace {

constexpr float kTwoPi = 6.28318548f;

// The mask wraps negative angles into one turn: a quarter turn is 16384, and minus a quarter turn
// becomes 49152.
std::uint16_t headingSteps(float radians) {
    const float steps = std::round(radians * 65536.0f / kTwoPi);
    return static_cast<std::uint16_t>(static_cast<std::uint32_t>(saturatedInt32(steps)) & 0xFFFF);
}

}  // namespace

// Dot products with the axes undo the rotation without a matrix inverse. This reverses
// boardingToWorld only while the axes are perpendicular and of unit length.
BoardingVec3 boardingToLocal(const std::array<float, 16>& m, const float* point) {
    const float d[3] = {point[0] - m[12], point[1] - m[13], point[2] - m[14]};
    BoardingVec3 out;
    for (int c = 0; c < 3; ++c) out[c] = d[0] * m[4 * c] + d[1] * m[4 * c + 1] + d[2] * m[4 * c + 2];
    return out;
}

BoardingVec3 boardingToWorld(const std::array<float, 16>& m, const float* point) {
    BoardingVec3 out;
    for (int r = 0; r < 3; ++r) out[r] = m[r] * point[0] + m[4 + r] * point[1] + m[8 + r] * point[2] + m[12 + r];
    return out;
}

float distanceToBox(const float* point, const float* centre, const float* halfSize) {
    float sum = 0;
    for (const int axis : {0, 2}) {
        // Inside the box's extent an axis adds nothing. Being 3 beyond on x and 4 beyond on z
        // gives a distance of 5.
        const float beyond = std::fabs(point[axis] - centre[axis]) - halfSize[axis];
        if (beyond > 0) sum += beyond * beyond;
    }
    return std::sqrt(sum);
}

std::optional<std::size_t> findVehicleToEnter(const std::vector<BoardingVehicle>& vehicles,
                                              const BoardingPlayer& player) {
    if (player.carryMode == 2) return std::nullopt;
    std::optional<std::size_t> found;
    // This is the 2 unit limit squared. The strict comparison below rejects a vehicle at exactly 2
    // units and keeps the earlier one on a tie.
    float best = 4.0f;
    for (std::size_t i = 0; i < vehicles.size(); ++i) {
        const BoardingVehicle& v = vehicles[i];
        if (v.disabled || v.locked) continue;
        const BoardingVec3 local = boardingToLocal(v.matrix, player.position.data());
        const float d = distanceToBox(local.data(), v.boxCentre.data(), v.boxHalfSize.data());
        const float squared = d * d;
        if (squared < best &&
            std::fabs(local[1] - v.boxCentre[1]) - (v.boxHalfSize[1] + player.height) <= 0.25f + player.reach) {
            found = i;
            best = squared;
        }
    }
    return found;
}

std::int32_t animationLengthTicks(std::uint32_t frames, float framesPerSecond) {
    // A clip without frames has no length (the count less one would wrap to 4 billion).
    if (frames == 0) return 0;
    // A clip of n frames spans n - 1 intervals: 31 frames at 30 per second last 3000 ticks.
    return saturatedInt32(std::round(static_cast<float>(frames - 1) / framesPerSecond * 3000.0f));
}

BoardingVec3 bodyPosition(const BoardingVehicle& vehicle) { return boardingToWorld(vehicle.matrix, vehicle.body.data()); }

BoardingVec3 seatPosition(const BoardingVehicle& vehicle) { return boardingToWorld(vehicle.matrix, vehicle.seat.data()); }

// Zero points along +z and a quarter turn along +x. The forward axis's height is ignored.
float vehicleHeading(const BoardingVehicle& vehicle) { return std::atan2(vehicle.matrix[8], vehicle.matrix[10]); }

BoardingVec3 chooseExitPosition(const BoardingVehicle& vehicle, const GroundHeightHook& groundHeight,
                                float extraHeight) {
    // Exit spots lie one unit beyond the box but at least 2 from the origin: a half size of 3
    // gives 4, and 0.5 gives 2.
    const float ax = std::max(vehicle.boxHalfSize[0] + 1, 2.0f);
    const float az = std::max(vehicle.boxHalfSize[2] + 1, 2.0f);
    for (const float degrees : kExitAnglesDegrees) {
        const float a = degrees * 0.017453292f;
        const float local[3] = {std::sin(a) * ax, 0, std::cos(a) * az};
        const BoardingVec3 w = boardingToWorld(vehicle.matrix, local);
        if (const std::optional<float> h = groundHeight(w[0], w[1], w[2], 4.0f)) return {w[0], *h, w[2]};
    }
    // With no ground at any angle, the character is put above the box instead, so leaving still
    // gets a position.
    const BoardingVec3 w = boardingToWorld(vehicle.matrix, vehicle.boxCentre.data());
    return {w[0], w[1] + vehicle.boxHalfSize[1] + extraHeight, w[2]};
}

BoardingStep VehicleBoarding::step(BoardingPhase stepPhase, const BoardingVec3& position, std::uint16_t heading,
                                   bool visible, bool held) const {
    BoardingStep out;
    out.phase = stepPhase;
    out.held = out.heldCopy = held;
    out.position = position;
    out.heading = heading;
    out.visible = visible;
    out.airborne = stepPhase == BoardingPhase::JumpingIn || stepPhase == BoardingPhase::JumpingOut;
    return out;
}

// The half sine adds nothing at either end and 2.1 at t = 0.5, so a jump from height 0 to 1 passes
// 2.6 halfway.
BoardingVec3 VehicleBoarding::arc(float t) const {
    BoardingVec3 out;
    for (int i = 0; i < 3; ++i) out[i] = arcStart[i] + (arcEnd[i] - arcStart[i]) * t;
    out[1] += std::sin(3.14159274f * t) * 2.1f;
    return out;
}

BoardingStep VehicleBoarding::update(const std::vector<BoardingVehicle>& vehicles, const BoardingInput& input) {
    const BoardingStep idle = step(phase, input.player.position, input.heading, true, false);
    switch (phase) {
    case BoardingPhase::OnFoot: {
        std::optional<std::size_t> chosen;
        // A ready request takes precedence over the button and skips the search, so its locked,
        // disabled and distance tests do not apply.
        if (input.hasRequest && input.ready) {
            chosen = input.requestedVehicle;
        } else if (input.pressed && input.canBoard) {
            chosen = findVehicleToEnter(vehicles, input.player);
        }
        if (!chosen) return idle;
        const BoardingVehicle& target = vehicles.at(*chosen);
        vehicle = *chosen;
        phase = BoardingPhase::JumpingIn;
        ticks = 0;
        arcStart = input.player.position;
        arcEnd = seatPosition(target);
        startHeading = static_cast<float>(input.heading) * kTwoPi / 65536.0f;
        endHeading = vehicleHeading(target);
        // Shifts the start by a full turn so that blending takes the short way: from 350 to 10
        // degrees it starts at -10 and turns 20, not 340.
        if (startHeading - endHeading < -3.14159274f) startHeading += kTwoPi;
        if (startHeading - endHeading > 3.14159274f) startHeading -= kTwoPi;
        BoardingStep out = step(BoardingPhase::JumpingIn, input.player.position, input.heading, true, true);
        // The character still stands at its own position in this first step, so the flag that step
        // derives from the phase is cleared.
        out.airborne = false;
        out.events.push_back({BoardingEventKind::JumpInStarted, vehicle});
        return out;
    }
    case BoardingPhase::JumpingIn: {
        const BoardingVehicle& target = vehicles.at(vehicle);
        ticks += input.ticks;
        // With jumpTicks at 0 this fails at once, which also avoids dividing by zero below.
        if (ticks < jumpTicks) {
            const float t = static_cast<float>(ticks) / static_cast<float>(jumpTicks);
            return step(phase, arc(t), headingSteps(startHeading + (endHeading - startHeading) * t), true, true);
        }
        phase = BoardingPhase::Seated;
        BoardingStep out = step(phase, bodyPosition(target), headingSteps(endHeading), false, true);
        out.events.push_back({BoardingEventKind::Entered, vehicle});
        return out;
    }
    case BoardingPhase::Seated: {
        const BoardingVehicle& target = vehicles.at(vehicle);
        // Refreshed while seated, so the jump out keeps the vehicle's latest heading.
        endHeading = vehicleHeading(target);
        if (((input.pressed && input.canBoard) || (input.leaveRequest && input.ready)) && target.canExit) {
            phase = BoardingPhase::JumpingOut;
            ticks = 0;
            arcStart = seatPosition(target);
            arcEnd = chooseExitPosition(target, input.groundHeight, input.player.height);
            BoardingStep out = step(phase, arcStart, headingSteps(endHeading), true, true);
            out.airborne = false;
            out.events.push_back({BoardingEventKind::Exiting, vehicle});
            return out;
        }
        return step(phase, bodyPosition(target), headingSteps(endHeading), false, true);
    }
    case BoardingPhase::JumpingOut: {
        ticks += input.ticks;
        if (ticks < jumpTicks) {
            const float t = static_cast<float>(ticks) / static_cast<float>(jumpTicks);
            return step(phase, arc(t), headingSteps(endHeading), true, true);
        }
        phase = BoardingPhase::OnFoot;
        // This last step still holds the character at the landing spot; the next idle update on
        // foot releases it.
        BoardingStep out = step(phase, arcEnd, headingSteps(endHeading), true, true);
        out.events.push_back({BoardingEventKind::Left, vehicle});
        return out;
    }
    }
    return idle;
}

// Ends the boarding from any phase. Left is reported even when a jump in was cut short, so it can
// come without an Entered before it.
BoardingStep VehicleBoarding::placed(const BoardingInput& input) {
    const bool wasAboard = phase != BoardingPhase::OnFoot;
    phase = BoardingPhase::OnFoot;
    BoardingStep out = step(phase, input.player.position, input.heading, true, false);
    if (wasAboard) out.events.push_back({BoardingEventKind::Left, vehicle});
    return out;
}

}  // namespace vorel::runtime
