/*
 * Converts one update's buttons and circle-pad position into a bank of analogue slots with press
 * and release edges. The poll shifts the old values into `previous`, fills the slots, applies the
 * dead zones and only then compares old with new, so the edges see the final values. The
 * stick-to-d-pad helper writes on top of that result and so has to run after the poll in each
 * update.
 */
#include "runtime/player/pad.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vorel::runtime {

namespace {

struct ButtonSlot {
    std::uint32_t bit;
    std::size_t slot;
};

constexpr ButtonSlot kButtonSlots[] = {
    {kButtonUp, kSlotUp},    {kButtonDown, kSlotDown}, {kButtonLeft, kSlotLeft}, {kButtonRight, kSlotRight},
    {kButtonStart, kSlotStart}, {kButtonA, kSlotA},     {kButtonB, kSlotB},       {kButtonX, kSlotX},
    {kButtonY, kSlotY},      {kButtonL, kSlotL},       {kButtonR, kSlotR},
};

// Raw slots that get the per-slot dead zone.
constexpr std::size_t kDeadZoneFirst = 4;
// Inclusive. The range starts after the four stick slots, as the poll already gives the main stick
// a radial dead zone.
constexpr std::size_t kDeadZoneLast = 23;

}  // namespace

PadDevice::PadDevice() = default;

PadSlot& PadDevice::slot(std::size_t id) {
    // Ids that share a raw slot share its state: a write through id 4 also shows through id 6.
    return slots[kSlotChannels.at(id)];
}

const PadSlot& PadDevice::slot(std::size_t id) const {
    return slots[kSlotChannels.at(id)];
}

void PadDevice::poll(const PadState& state) {
    for (std::size_t i = 0; i < kPadSlots; ++i) {
        previous[i] = slots[i].value;
        slots[i].value = 0;
        slots[i].pressEdge = 0;
        slots[i].releaseEdge = 0;
    }
    for (const ButtonSlot& b : kButtonSlots) slots[b.slot].value = (state.buttons & b.bit) ? 1.0f : 0.0f;

    const std::uint32_t clamped = circleClamp(state.stickX, state.stickY, innerRadius, outerRadius);
    // The longest vector circleClamp returns, so a full push becomes length 1. The outer radius
    // has to be larger than the inner one, or this divides by zero or flips the sign.
    const auto range = static_cast<float>(outerRadius - innerRadius);
    const float fx = static_cast<float>(static_cast<std::int16_t>(clamped & 0xFFFF)) / range;
    const float fy = static_cast<float>(static_cast<std::int16_t>(clamped >> 16)) / range;
    slots[kSlotSecondStickX].value = 0;
    slots[kSlotSecondStickY].value = 0;
    if (fx != 0 || fy != 0) {
        // A radial dead zone, so the push keeps its direction.
        const float length = std::sqrt(fx * fx + fy * fy);
        const float d = slots[kSlotStickX].deadZone;
        const float t = std::clamp((length - d) / (1 - d), 0.0f, 1.0f);
        slots[kSlotStickX].value = fx * t / length;
        slots[kSlotStickY].value = fy * t / length;
    }
    for (std::size_t i = kDeadZoneFirst; i <= kDeadZoneLast; ++i) {
        slots[i].value = deadzoneAxis(slots[i].value, slots[i].deadZone);
    }

    for (std::size_t i = 0; i < kPadSlots; ++i) {
        PadSlot& s = slots[i];
        const float v = s.value;
        const float p = previous[i];
        const float t = s.edgeThreshold;
        if (v > t && p <= t) {
            s.pressEdge = 1;
        } else if (v < -t && p >= -t) {
            s.pressEdge = -1;
        }
        // Tested apart from the press: a swing from 1 to -1 within one poll sets a press edge of
        // -1 and a release edge of +1 together.
        if (v < t && p >= t) {
            s.releaseEdge = 1;
        } else if (v > -t && p <= -t) {
            s.releaseEdge = -1;
        }
    }
}

void stickToDpad(PadDevice& pad, std::size_t& current) {
    // Only a range check: at() throws on a bad index before any slot is changed.
    if (current != kNoDpadSlot) static_cast<void>(pad.slots.at(current));
    const float a = pad.slots[kSlotStickX].value;
    const float b = pad.slots[kSlotStickY].value;
    if (std::fabs(a) > 0.6f || std::fabs(b) > 0.6f) {
        // A push exactly on a diagonal counts as vertical.
        const std::size_t pressed = std::fabs(b) >= std::fabs(a) ? (b > 0 ? kSlotUp : kSlotDown)
                                                                  : (a > 0 ? kSlotRight : kSlotLeft);
        PadSlot& s = pad.slots[pressed];
        if (pressed != current) s.pressEdge = 1;
        // The poll clears the value written here on the last update and so sees a release on a
        // slot that is still held; this removes that false edge.
        s.releaseEdge = 0;
        s.value = 1.0f;
        current = pressed;
    } else if (current != kNoDpadSlot) {
        pad.slots[current].releaseEdge = 1;
        current = kNoDpadSlot;
    }
}

std::uint32_t circleClamp(std::int16_t x, std::int16_t y, std::int32_t inner, std::int32_t outer) {
    // Worked in 64 bits: the squared length scaled by 16384 passes 32 bits for sticks longer
    // than about 362 units, which scripts can give.
    const std::int64_t e = std::int64_t{x} * x + std::int64_t{y} * y;
    const std::int64_t f = e * 16384;
    if (f <= 0 || std::int64_t{inner} * inner >= e) return 0;
    // g ends as the integer square root of f, about |v| x 128.
    std::int64_t g = 1;
    // Starts g no lower than the integer root, so the Newton steps below only descend and stop at
    // the first one that does not.
    for (std::int64_t c = f; g < c; c /= 2) g *= 2;
    for (std::int64_t next = (g + f / g) / 2; next < g; next = (g + f / g) / 2) g = next;
    if (g == 0) return 0;
    // Scaled by 128 like g, so the scale cancels in the divisions. With radii 40 and 145, a stick
    // at (85, 0) has g = 10880 and length = 5760, giving x = 45.
    const std::int64_t length =
        e < std::int64_t{outer} * outer ? g - std::int64_t{inner} * 128 : (std::int64_t{outer} - inner) * 128;
    const auto cx = static_cast<std::uint16_t>(x * length / g);
    const auto cy = static_cast<std::uint16_t>(y * length / g);
    return std::uint32_t{cx} | (std::uint32_t{cy} << 16);
}

float axisValue(float v, float limit) {
    // Keeps a resting axis at 0 even for a limit of 0, where the comparison below would give 1.
    if (v == 0) return 0;
    return v < limit ? v / limit : 1.0f;
}

float deadzoneAxis(float v, float deadZone) {
    float r;
    if (v > 0) {
        r = (v - deadZone) / (1 - deadZone);
        if (r < 0) r = 0;
    } else {
        // Zero takes this branch too and ends at 0. With a dead zone of 0.1, -0.55 becomes -0.5,
        // while -0.05 would turn positive and is set to 0.
        r = (v + deadZone) / (1 - deadZone);
        if (r > 0) r = 0;
    }
    return std::clamp(r, -1.0f, 1.0f);
}

}  // namespace vorel::runtime
