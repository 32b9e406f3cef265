#pragma once

// Characters and grids for the traffic character grid's tests and benchmarks.

#include "runtime/traffic/traffic_grid.hpp"

#include <cstdint>
#include <vector>

namespace vorel::testsupport {

// Unturned axes at a position.
runtime::AiPose identityFrame(const runtime::AiVector& position = {});
// Axes turned by `radians` about +y (x toward -z), then placed at a position.
runtime::AiPose turnedFrame(float radians, const runtime::AiVector& position);

// A character of the given half extents whose box is centred on its position.
runtime::TrafficFedCharacter fedCharacter(std::uint32_t id, const runtime::AiVector& position,
                                          const runtime::AiVector& half = {0.4f, 0.9f, 0.4f},
                                          std::uint8_t classByte = 0);
// `count` characters with ids from `firstId`, scattered over [low, high] by a generator seeded
// with `seed`, each turned by its own angle.
std::vector<runtime::TrafficFedCharacter> scatteredCharacters(std::uint32_t count, const runtime::AiVector& low,
                                                              const runtime::AiVector& high, std::uint32_t seed,
                                                              std::uint32_t firstId = 1);

// The box sets whose meeting part is exactly [low, high]: the shapes reach beyond it below,
// the rooms beyond it above.
std::vector<runtime::TrafficWorldBox> shapeBoxesOver(const runtime::AiVector& low, const runtime::AiVector& high);
std::vector<runtime::TrafficWorldBox> roomBoxesOver(const runtime::AiVector& low, const runtime::AiVector& high);
// The layout over [low, high] and a feed on it fed once with the characters.
runtime::TrafficGridLayout gridLayoutOver(const runtime::AiVector& low, const runtime::AiVector& high);
runtime::TrafficCharacterFeed fedGrid(const runtime::AiVector& low, const runtime::AiVector& high,
                                      const std::vector<runtime::TrafficFedCharacter>& characters);

}  // namespace vorel::testsupport
