#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

// The handheld's draw order: opaque parts by material, nearer first within a material;
// blended parts back to front. Pure functions apart from the CRC tables built on first use.
namespace vorel::render {

struct DrawItem {
    std::uint64_t key = 0;
    std::uint64_t index = 0;  // position in the queued list
};

struct DrawList {
    std::vector<DrawItem> opaque;
    std::vector<DrawItem> blended;

    std::vector<DrawItem> sortedOpaque() const;
    // Sorts the blended items taken in reverse order, so equal keys come out last queued first.
    std::vector<DrawItem> sortedBlended() const;
};

// One byte of the reflected CRC-16 over polynomial 0xA001.
std::uint16_t crc16Step(std::uint16_t crc, std::uint8_t byte);

// The 12-bit CRC (polynomial 0xF01 reflected) that the handheld runs six bits at a time.
std::uint16_t crc12(std::uint16_t start, const std::uint8_t* bytes, std::size_t length);

// Material bits of a part's key from bytes 1, 2, 3 and 5 of its material record and the sort
// ids of its textures. A record shorter than 6 bytes throws std::runtime_error.
std::uint64_t materialSortKey(std::span<const std::uint8_t> record,
                              std::span<const std::uint32_t> textureSortIds);

// View depth w in the near..far range as a 31-bit key; nearer parts get larger keys.
std::uint32_t depthSortKey(float w, float nearDistance, float farDistance);

std::uint64_t opaqueItemKey(std::uint64_t materialKey, std::uint32_t depthKey);
std::uint64_t blendedItemKey(std::uint64_t materialKey, std::uint32_t depthKey);

// Non-zero exactly when the keys differ.
std::uint32_t compareItemKeys(std::uint64_t lhs, std::uint64_t rhs);

// Ascending by key, with the handheld's order among equal keys: ten items or fewer keep their
// insertion order; longer lists go through its quicksort first.
void sortDrawItems(std::vector<DrawItem>& items);

// An instance fade (0..1) as a byte, rounded and clamped; a NaN fade counts as 0.
std::uint8_t fadeByte(float fade);

// Material alpha times fade byte over 255, rounded down.
std::uint8_t drawAlpha(std::uint8_t alpha, std::uint8_t fade);

// Whether a part goes to the blended pass: a material alpha or fade below 255, or a non-zero
// record byte 9.
bool blendedPass(std::uint8_t alpha, std::uint8_t recordByte9, std::uint8_t fade);

// The pair of record blend-factor indices to draw with.
std::pair<std::uint8_t, std::uint8_t> drawBlendIndices(std::uint8_t recordByte8,
                                                       std::uint8_t recordByte9,
                                                       std::uint8_t alpha);

}  // namespace vorel::render
