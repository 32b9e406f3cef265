#pragma once

// The immediate-mode draw list of the settings menu and its conversion into coloured triangles
// and text runs. Everything here is plain CPU work; `UiDraw` (ui_draw.hpp) puts a batch on
// screen. Coordinates are window pixels from the top-left corner, y downwards.

#include <cstdint>
#include <string>
#include <vector>

namespace vorel::render {

struct UiRect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
};

struct UiColour {
    float red = 0;
    float green = 0;
    float blue = 0;
    float alpha = 0;
};

struct UiClip {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    friend bool operator==(const UiClip&, const UiClip&) = default;
};

// The UI draw program's vertex layout: position at byte 0, colour at byte 8.
struct UiVertex {
    float x = 0;
    float y = 0;
    UiColour colour;
};
static_assert(sizeof(UiVertex) == 24);

struct UiCommand {
    std::int32_t kind = 0;  // 0 fill, 1 border, 2 line, 3 dim, 4 text
    UiRect rect;
    float radius = 0;
    float thickness = 0;
    float endX = 0;
    float endY = 0;
    UiColour colour;
    std::string text;
    float textSize = 0;
    bool clipped = false;
    UiClip clip;  // meaningful only when clipped
};

class UiDrawList {
public:
    // Later commands are clipped to `clip` intersected with the clip in force.
    void pushClip(const UiClip& clip);
    // Restores the previous clip; harmless on an empty stack.
    void popClip();
    void clear();
    // Under a clip the command takes the clip in force, whatever the caller set.
    void add(UiCommand command);

    void fill(const UiRect& rect, const UiColour& colour, float radius);
    void border(const UiRect& rect, const UiColour& colour, float thickness, float radius);
    void line(float x0, float y0, float x1, float y1, float width, const UiColour& colour);
    void dim(const UiColour& colour);
    // A run of UTF-8 text with its line box's top-left at (x, y), `size` the em size in pixels.
    void text(std::string text, float size, float x, float y, const UiColour& colour);

    const std::vector<UiCommand>& commands() const { return commands_; }
    const std::vector<UiClip>& clips() const { return clips_; }

private:
    std::vector<UiCommand> commands_;
    std::vector<UiClip> clips_;
};

// A run of the vertex list drawn with one draw call under one clip.
struct UiRange {
    bool clipped = false;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint64_t first = 0;
    std::uint64_t vertexCount = 0;
};

struct UiTextRun {
    std::string text;
    float size = 0;
    float x = 0;
    float y = 0;
    UiColour colour;
    bool clipped = false;
    UiClip clip;                 // limited to the window
    std::uint64_t afterRange = 0;  // ranges that existed when the run was queued
};

struct UiBatch {
    std::vector<UiVertex> vertices;  // three per triangle
    std::vector<UiRange> ranges;
    std::vector<UiTextRun> texts;
};

UiClip intersectClips(const UiClip& a, const UiClip& b);
// Segments per rounded corner: ceil(radius / 2) limited to 2..24.
int uiCornerSegments(float radius);
// The outline of a rounded rectangle, 4 (segments + 1) points clockwise on screen from the
// left end of the top-left corner.
std::vector<UiVertex> uiRoundedOutline(const UiRect& rect, float radius, int segments);
UiBatch buildUiBatch(const UiDrawList& list, int windowWidth, int windowHeight);
// The same batch built into `batch`, whose vectors keep their capacity from frame to frame,
// so a menu redrawn every frame allocates nothing once it has been drawn.
void buildUiBatch(const UiDrawList& list, int windowWidth, int windowHeight, UiBatch& batch);

}  // namespace vorel::render
