#pragma once

#include <cstdint>
#include <set>
#include <string>

namespace vorel::frontend {

// The pieces of the HUD that can be drawn on their own.
enum class HudPart : std::uint8_t { Portrait = 0, Hearts = 1, Studs = 2, SuperBricks = 3, CameraLock = 4 };

// Bit n stands for part n; all five parts are 31.
using HudPartSet = std::uint8_t;
inline constexpr HudPartSet kAllHudParts = 31;

// The main HUD layout's elements that belong to a part; empty for the parts painted outside
// the layout and for any other value. The same set object on every call.
const std::set<std::string>& hudPartLayoutElements(HudPart part);

// The elements of every part whose bit is clear.
std::set<std::string> hudHiddenLayoutElements(HudPartSet parts);

}  // namespace vorel::frontend
