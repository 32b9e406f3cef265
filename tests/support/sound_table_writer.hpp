#pragma once

#include "tests/support/bytes.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vorel::testsupport {

// One sound-effect row as the sound-effect player reads it.
struct SoundEffectRow {
    std::string name;             // column 1; empty: the effect has no sound
    std::uint32_t flags = 0;      // column 3; bit 3: may be boosted
    std::uint32_t volume = 100;   // column 13, percent
    std::uint32_t inner = 0;      // column 14
    std::uint32_t outer = 0;      // column 15
    float stopFade = 0.0f;        // column 16, seconds
};

// The sound table "tables/tablessoundfx.bxls": sheet 0 of 17 columns with one row per effect,
// sheet 1 with the music track names in column 1, and sheets 2 (music sets) and 3 (character
// sounds) with their least column counts; sheet 3 holds one row per `characterSounds` entry
// (the 34 ids in columns 1 to 34).
Bytes soundEffectTable(const std::vector<SoundEffectRow>& effects, const std::vector<std::string>& musicNames = {},
                       const std::vector<std::array<std::uint16_t, 34>>& characterSounds = {});

}  // namespace vorel::testsupport
