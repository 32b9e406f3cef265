#pragma once

#include <cstdint>

namespace vorel::frontend {

// The screens of the front end in the order it walks them, from the boot notice to the end.
// The values are stable: the front-end script and the reports name them (screenName).
enum class Screen : std::uint8_t {
    Boot = 0,
    Logos = 1,
    Quimbel = 2,
    Language = 3,
    Prompt = 4,
    Autosave = 5,
    Slot = 6,
    Saving = 7,
    Loading = 8,
    Intro = 9,
    Card = 10,
    Done = 11,
};

}  // namespace vorel::frontend
