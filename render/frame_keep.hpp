#pragma once

#include <cstdint>

// The kept frame: a copy of one presented frame that the settings menu shows behind itself.
// There is one per process; it needs the GL context current.
namespace vorel::render {

struct KeptFrame {
    bool requested = false;  // a copy of the next presented frame is wanted
    bool held = false;       // a copy exists
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint32_t texture = 0;
    std::uint32_t framebuffer = 0;
};

void requestFrameKeep();
bool frameKeepRequested();
bool frameKept();

// The record as it stands, for callers that need the size or GL names of the copy.
const KeptFrame& keptFrame();

// Copies the window into the kept texture when a keep was requested and the size is positive;
// the screen-image presenters call it as the last step of every presented frame.
void keepFrameIfRequested(int windowWidth, int windowHeight);

// Stretches the copy over the whole window; nothing when no copy is held.
void drawKeptFrame(int windowWidth, int windowHeight);

// Deletes the copy's GL objects and returns the record to its initial state.
void releaseKeptFrame();

}  // namespace vorel::render
