#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vorel::runtime {

// One update's handheld input, zero-filled before the game program builds it from the PC
// action state. The rules only ever read the pad through the device built from this.
struct PadState {
    std::uint32_t buttons = 0;  // handheld button bits, see kButton*
    std::int16_t stickX = 0;    // circle pad, + right, handheld units
    std::int16_t stickY = 0;    // circle pad, + up
    std::uint8_t touching = 0;  // 1 while the bottom screen is touched
    std::int16_t touchX = 0;    // bottom-screen pixels 0..319
    std::int16_t touchY = 0;    // bottom-screen pixels 0..239
};

inline constexpr std::uint32_t kButtonA = 0x1;
inline constexpr std::uint32_t kButtonB = 0x2;
inline constexpr std::uint32_t kButtonSelect = 0x4;
inline constexpr std::uint32_t kButtonStart = 0x8;
inline constexpr std::uint32_t kButtonRight = 0x10;
inline constexpr std::uint32_t kButtonLeft = 0x20;
inline constexpr std::uint32_t kButtonUp = 0x40;
inline constexpr std::uint32_t kButtonDown = 0x80;
inline constexpr std::uint32_t kButtonR = 0x100;
inline constexpr std::uint32_t kButtonL = 0x200;
inline constexpr std::uint32_t kButtonX = 0x400;
inline constexpr std::uint32_t kButtonY = 0x800;

// One analogue slot of the pad device: 0..1 for buttons, -1..1 for stick axes. The edges are
// -1, 0 or +1 and hold for the update of the poll that set them.
struct PadSlot {
    float value = 0;
    float deadZone = 0.1f;
    float edgeThreshold = 0.75f;
    std::int16_t pressEdge = 0;
    std::int16_t releaseEdge = 0;
};

inline constexpr std::size_t kPadSlots = 42;
// The raw slot that stick-to-d-pad holds when it holds none.
inline constexpr std::size_t kNoDpadSlot = 43;

// Raw slots the poll writes.
inline constexpr std::size_t kSlotStickX = 0;
inline constexpr std::size_t kSlotStickY = 1;
inline constexpr std::size_t kSlotSecondStickX = 2;
inline constexpr std::size_t kSlotSecondStickY = 3;
inline constexpr std::size_t kSlotStart = 6;
inline constexpr std::size_t kSlotL = 8;
inline constexpr std::size_t kSlotR = 10;
inline constexpr std::size_t kSlotUp = 12;
inline constexpr std::size_t kSlotDown = 13;
inline constexpr std::size_t kSlotLeft = 14;
inline constexpr std::size_t kSlotRight = 15;
inline constexpr std::size_t kSlotA = 16;
inline constexpr std::size_t kSlotB = 17;
inline constexpr std::size_t kSlotX = 18;
inline constexpr std::size_t kSlotY = 19;

// The raw slot of each logical id: up, down, left, right, A, B, A, B, X, Y, Start, an unused
// slot, L, R, stick X, stick Y, second stick X, second stick Y. Select has no slot.
inline constexpr std::array<std::uint8_t, 18> kSlotChannels{12, 13, 14, 15, 16, 17, 16, 17, 18,
                                                            19, 6,  7,  8,  10, 0,  1,  2,  3};

// Logical ids the level's rules ask `PadDevice::slot` for (ids 6 and 7 read A and B again; the
// session reads "A held" through 6).
inline constexpr std::size_t kPadA = 4;
inline constexpr std::size_t kPadB = 5;
inline constexpr std::size_t kPadAHeld = 6;
inline constexpr std::size_t kPadX = 8;
inline constexpr std::size_t kPadY = 9;
inline constexpr std::size_t kPadL = 12;
inline constexpr std::size_t kPadR = 13;
inline constexpr std::size_t kPadStickX = 14;
inline constexpr std::size_t kPadStickY = 15;

// The handheld pad as the rules read it: a fixed bank of analogue slots polled once per update
// from a PadState. `slots` stays public: some rules read raw slots directly.
struct PadDevice {
    std::int32_t innerRadius = 40;   // the stick's dead circle, handheld units
    std::int32_t outerRadius = 145;  // the stick's full push
    std::array<PadSlot, kPadSlots> slots{};
    std::array<float, kPadSlots> previous{};  // each slot's value of the previous poll

    PadDevice();

    // The slot of logical id 0..17; a larger id throws std::out_of_range.
    PadSlot& slot(std::size_t id);
    const PadSlot& slot(std::size_t id) const;

    // Reads one update's input; called once per update before any rule reads the pad.
    void poll(const PadState& state);
};

// Menu helper: holds one d-pad slot while the stick is pushed past 0.6 on either axis (up or
// down when |y| >= |x|, else right or left), with a press edge when the held slot changes, and
// releases it with a release edge when the stick returns. `current` is the raw slot held now,
// kNoDpadSlot for none, kept by the caller between updates; another value above the slots
// throws std::out_of_range.
void stickToDpad(PadDevice& pad, std::size_t& current);

// The stick vector with the inner circle cut out and the length capped at outer - inner,
// keeping its direction; the two signed 16-bit components packed X low, Y high.
std::uint32_t circleClamp(std::int16_t x, std::int16_t y, std::int32_t inner, std::int32_t outer);

// 0 for v = 0, v / limit while v < limit, else 1.
float axisValue(float v, float limit);

// One axis with its dead zone cut out and rescaled to -1..1; a value that the cut carries past
// zero becomes 0.
float deadzoneAxis(float v, float deadZone);

}  // namespace vorel::runtime
