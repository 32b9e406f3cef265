#pragma once

// Characters whose models fall apart when defeated: up to four breakdowns at a time, each five
// bodies (three always, one of two alternatives) that tumble as rigid matrices, bounce off the
// world, settle, blink and vanish.

#include "runtime/props/debris.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace vorel::runtime {

struct FallApartBounds {
    DebrisVector centre{};    // in the body's own frame
    DebrisVector halfSize{};  // x is the body's radius
};

struct FallApartBody {
    bool visible = false;
    DebrisMatrix matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    DebrisVector velocity{};  // units per update
    DebrisVector spin{};      // radians per update about the local x, y, z axes
};

struct FallApartSlot {
    bool inUse = false;
    std::uint8_t timer = 0;
    std::uint8_t phase = 1;    // 1 falling, 2 blinking
    std::uint8_t variant = 3;  // 3 or 4: the alternative body in use
    std::string name;
    FallApartBounds bounds;
    std::array<FallApartBody, 5> bodies{};
};

inline constexpr std::size_t kFallApartSlots = 4;

struct FallApartPool {
    GameRandom* random = nullptr;
    std::array<FallApartBounds, 5> bounds{};  // per body; entry 0 is body 0's fall-back
    std::array<FallApartSlot, kFallApartSlots> slots{};

    // The slot used, or none when all four are busy.
    std::optional<std::size_t> start(const std::string& name, const DebrisMatrix& matrix,
                                     const std::optional<FallApartBounds>& bodyBounds);
    void update(const DebrisLineQuery& ground, std::uint32_t counter);
    // Throws std::out_of_range for a slot past the last.
    void release(std::size_t slot);
};

// One update of a tumbling body; true when it touched the world and came to rest.
bool fallApartStep(FallApartBody& body, const FallApartBounds& bounds, float bounce, float gravity,
                   const DebrisLineQuery& ground, GameRandom& random);
// m moved as if attached to a parent that went from `from` to `to`.
DebrisMatrix fallApartCarried(const DebrisMatrix& m, const DebrisMatrix& from, const DebrisMatrix& to);

}  // namespace vorel::runtime
