/*
 * Records drawing commands with their clips and converts them, in order, into one triangle list
 * plus text runs. UiDrawList stamps the clip in force on each command as it is added; buildUiBatch
 * limits that clip to the window, expands the shape through the append functions and groups
 * neighbouring shapes with equal clips into ranges. Text is not turned into triangles: each run
 * notes how many ranges came before it, and the next shape opens a new range, so the painting
 * order survives.
 */
#include "render/ui_batch.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vorel::render {

namespace {

constexpr float kPi = 3.1415927f;

// ceil(r / 2) limited to 2..24, written so that a NaN or infinite radius still lands in range.
int segmentsFor(float radius) {
    const float v = std::ceil(radius / 2.0f);
    // The negated test also catches NaN, and both limits come before the cast because converting
    // NaN or a huge float to int is undefined. A radius of 9 gives ceil(4.5) = 5.
    if (!(v > 2.0f)) return 2;
    if (v >= 24.0f) return 24;
    return static_cast<int>(v);
}

// Clip edges are summed in 64 bits so that extreme clips cannot overflow.
UiClip effectiveClip(const UiCommand& command, int w, int h) {
    if (!command.clipped) return UiClip{0, 0, w, h};
    const UiClip& c = command.clip;
    const std::int64_t x = std::max<std::int64_t>(c.x, 0);
    const std::int64_t y = std::max<std::int64_t>(c.y, 0);
    // The width is measured from the limited left edge, so a part cut off on the left is lost and
    // not shifted: x = -10 with width 50 becomes x = 0 with width 40 in a window at least that
    // wide. A clip wholly outside ends with size 0.
    const std::int64_t width = std::max<std::int64_t>(0, std::min<std::int64_t>(w, std::int64_t{c.x} + c.width) - x);
    const std::int64_t height = std::max<std::int64_t>(0, std::min<std::int64_t>(h, std::int64_t{c.y} + c.height) - y);
    return UiClip{static_cast<std::int32_t>(std::min<std::int64_t>(x, w)), static_cast<std::int32_t>(std::min<std::int64_t>(y, h)),
                  static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)};
}

// Builds a fan of triangles around the centre, which works because the outline is convex. The
// radius is limited to half the shorter side, so a 40 x 20 rectangle with radius 15 gets 10, 5
// segments and 24 triangles.
void appendFill(std::vector<UiVertex>& out, const UiRect& rect, float radius, const UiColour& colour) {
    float r = std::min(radius, std::min(rect.width, rect.height) / 2.0f);
    int s = 1;
    if (r > 0) {
        s = segmentsFor(r);
    } else {
        // A negative or NaN radius also lands here and gives square corners. With one segment each
        // corner point then appears twice, which only adds triangles of zero area.
        r = 0;
    }
    const auto outline = uiRoundedOutline(rect, r, s);
    const UiVertex centre{rect.x + rect.width / 2.0f, rect.y + rect.height / 2.0f, colour};
    const std::size_t n = outline.size();
    for (std::size_t i = 0; i < n; ++i) {
        out.push_back(centre);
        out.push_back(UiVertex{outline[i].x, outline[i].y, colour});
        out.push_back(UiVertex{outline[(i + 1) % n].x, outline[(i + 1) % n].y, colour});
    }
}

// Fills the band between two outlines with two triangles per outline step. The thickness is
// limited to half the shorter side so that the inner rectangle never gets a negative size beyond
// rounding.
void appendBorder(std::vector<UiVertex>& out, const UiRect& rect, float thickness, float radius, const UiColour& colour) {
    const float half = std::min(rect.width, rect.height) / 2.0f;
    const float t = std::min(thickness, half);
    float r = 0;
    int s = 1;
    if (radius > 0) {
        r = std::min(radius, half);
        s = segmentsFor(r);
    }
    const auto outer = uiRoundedOutline(rect, r, s);
    // The same segment count pairs inner point i with outer point i. Reducing the radius by the
    // thickness keeps the arcs concentric: 10 outside and 2 thick gives 8 inside. A border thicker
    // than its radius has square inner corners.
    const auto inner = uiRoundedOutline(UiRect{rect.x + t, rect.y + t, rect.width - 2 * t, rect.height - 2 * t}, std::max(r - t, 0.0f), s);
    const std::size_t n = outer.size();
    // Outline points carry no colour of their own, so it is put on here.
    auto at = [&](const UiVertex& p) { return UiVertex{p.x, p.y, colour}; };
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = (i + 1) % n;
        out.push_back(at(outer[i]));
        out.push_back(at(outer[j]));
        out.push_back(at(inner[i]));
        out.push_back(at(outer[j]));
        out.push_back(at(inner[j]));
        out.push_back(at(inner[i]));
    }
}

void appendLine(std::vector<UiVertex>& out, const UiCommand& command) {
    const float x0 = command.rect.x;
    const float y0 = command.rect.y;
    const float dx = command.endX - x0;
    const float dy = command.endY - y0;
    const float length = std::sqrt(dx * dx + dy * dy);
    // A line of zero or NaN length has no direction to divide by and adds nothing.
    if (!(length > 0)) return;
    // (nx, ny) is perpendicular to the line and half the thickness long. From (0, 0) to (10, 0)
    // with thickness 2 it is (0, 1), so the quad covers y from -1 to 1 and does not extend past
    // the end points.
    const float nx = -dy / length * command.thickness * 0.5f;
    const float ny = dx / length * command.thickness * 0.5f;
    const UiColour& c = command.colour;
    out.push_back(UiVertex{x0 + nx, y0 + ny, c});
    out.push_back(UiVertex{command.endX + nx, command.endY + ny, c});
    out.push_back(UiVertex{command.endX - nx, command.endY - ny, c});
    out.push_back(UiVertex{x0 + nx, y0 + ny, c});
    out.push_back(UiVertex{command.endX - nx, command.endY - ny, c});
    out.push_back(UiVertex{x0 - nx, y0 - ny, c});
}

}  // namespace

void UiDrawList::pushClip(const UiClip& clip) {
    // Each entry is already cut by those below it, so the top one alone is the clip in force.
    clips_.push_back(clips_.empty() ? clip : intersectClips(clip, clips_.back()));
}

void UiDrawList::popClip() {
    if (!clips_.empty()) clips_.pop_back();
}

// Clips go too, so a push without its pop does not reach into the next use of the list.
void UiDrawList::clear() {
    commands_.clear();
    clips_.clear();
}

// The clip is copied into the command, so later pushes and pops do not affect it. On an empty
// stack the command keeps the clip fields it came with.
void UiDrawList::add(UiCommand command) {
    if (!clips_.empty()) {
        command.clipped = true;
        command.clip = clips_.back();
    }
    commands_.push_back(std::move(command));
}

void UiDrawList::fill(const UiRect& rect, const UiColour& colour, float radius) {
    UiCommand c;
    c.kind = 0;
    c.rect = rect;
    c.colour = colour;
    c.radius = radius;
    c.thickness = 1;
    add(std::move(c));
}

void UiDrawList::border(const UiRect& rect, const UiColour& colour, float thickness, float radius) {
    UiCommand c;
    c.kind = 1;
    c.rect = rect;
    c.colour = colour;
    c.thickness = thickness;
    c.radius = radius;
    add(std::move(c));
}

void UiDrawList::line(float x0, float y0, float x1, float y1, float width, const UiColour& colour) {
    UiCommand c;
    c.kind = 2;
    // The rectangle holds only the start point; its zero size does not matter because size is
    // tested for fills and borders alone.
    c.rect = UiRect{x0, y0, 0, 0};
    c.radius = 0;
    c.thickness = width;
    c.endX = x1;
    c.endY = y1;
    c.colour = colour;
    add(std::move(c));
}

// No rectangle is stored: the window size is known only in buildUiBatch, which supplies it. A clip
// in force still limits the dimmed area.
void UiDrawList::dim(const UiColour& colour) {
    UiCommand c;
    c.kind = 3;
    c.colour = colour;
    c.thickness = 1;
    add(std::move(c));
}

void UiDrawList::text(std::string text, float size, float x, float y, const UiColour& colour) {
    UiCommand c;
    c.kind = 4;
    c.rect = UiRect{x, y, 0, 0};
    c.thickness = 1;
    c.textSize = size;
    c.text = std::move(text);
    c.colour = colour;
    add(std::move(c));
}

UiClip intersectClips(const UiClip& a, const UiClip& b) {
    const std::int32_t x = std::max(a.x, b.x);
    const std::int32_t y = std::max(a.y, b.y);
    const std::int64_t right = std::min(std::int64_t{a.x} + a.width, std::int64_t{b.x} + b.width);
    const std::int64_t bottom = std::min(std::int64_t{a.y} + a.height, std::int64_t{b.y} + b.height);
    // Clips that do not overlap give a negative difference, which becomes size 0. {0, 0, 100, 100}
    // with {60, 20, 80, 30} gives {60, 20, 40, 30}.
    const std::int64_t width = std::clamp<std::int64_t>(right - x, 0, INT32_MAX);
    const std::int64_t height = std::clamp<std::int64_t>(bottom - y, 0, INT32_MAX);
    return UiClip{x, y, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)};
}

int uiCornerSegments(float radius) { return segmentsFor(radius); }

std::vector<UiVertex> uiRoundedOutline(const UiRect& rect, float radius, int segments) {
    const float x = rect.x, y = rect.y, w = rect.width, h = rect.height, r = radius;
    // Each row is a corner's arc centre and start angle. With y downwards, growing angles run
    // clockwise on screen: the first arc goes from 180 degrees, its left end, to 270, its top. The
    // radius is not limited here; callers do that.
    const float centres[4][3] = {
        {x + r, y + r, 180.0f},
        {x + w - r, y + r, 270.0f},
        {x + w - r, y + h - r, 0.0f},
        {x + r, y + h - r, 90.0f},
    };
    const int s = std::max(segments, 1);
    std::vector<UiVertex> points;
    points.reserve(4 * static_cast<std::size_t>(s + 1));
    for (const auto& corner : centres) {
        // Both ends of the arc are included, so the straight sides are simply the steps from one
        // corner's last point to the next corner's first.
        for (int i = 0; i <= s; ++i) {
            const float degrees = corner[2] + 90.0f * static_cast<float>(i) / static_cast<float>(s);
            const float theta = degrees * kPi / 180.0f;
            points.push_back(UiVertex{corner[0] + r * std::cos(theta), corner[1] + r * std::sin(theta), {}});
        }
    }
    return points;
}

UiBatch buildUiBatch(const UiDrawList& list, int windowWidth, int windowHeight) {
    UiBatch batch;
    buildUiBatch(list, windowWidth, windowHeight, batch);
    return batch;
}

void buildUiBatch(const UiDrawList& list, int windowWidth, int windowHeight, UiBatch& batch) {
    batch.vertices.clear();
    batch.ranges.clear();
    batch.texts.clear();
    bool textCameLast = false;
    std::vector<UiVertex> shape;
    for (const UiCommand& command : list.commands()) {
        const UiClip clip = effectiveClip(command, windowWidth, windowHeight);
        // Tested before the kind, so text under an empty clip is dropped as well.
        if (clip.width < 1 || clip.height < 1) continue;
        shape.clear();
        switch (command.kind) {
        case 4:
            // A fill, a text and a fill under one clip give two ranges and a text with afterRange
            // 1, to be drawn between them.
            batch.texts.push_back(UiTextRun{command.text, command.textSize, command.rect.x, command.rect.y, command.colour,
                                            command.clipped, clip, batch.ranges.size()});
            textCameLast = true;
            continue;
        case 0:
            if (command.rect.width > 0 && command.rect.height > 0) appendFill(shape, command.rect, command.radius, command.colour);
            break;
        case 1:
            if (command.rect.width > 0 && command.rect.height > 0 && command.thickness > 0)
                appendBorder(shape, command.rect, command.thickness, command.radius, command.colour);
            break;
        case 2:
            appendLine(shape, command);
            break;
        case 3:
            appendFill(shape, UiRect{0, 0, static_cast<float>(windowWidth), static_cast<float>(windowHeight)}, 0, command.colour);
            break;
        default:
            break;
        }
        // A shape that adds nothing leaves textCameLast set, so the next visible shape still
        // starts a new range after the text.
        if (shape.empty()) continue;
        bool join = false;
        if (!batch.ranges.empty() && !textCameLast) {
            const UiRange& last = batch.ranges.back();
            // The clips compared are already limited to the window, so clips that differ only
            // outside it can share a range.
            join = last.clipped == command.clipped &&
                   (!command.clipped || (last.x == clip.x && last.y == clip.y && last.width == clip.width && last.height == clip.height));
        }
        if (!join) {
            // The range is opened before the vertices go in, so first is the index of its own
            // first vertex.
            batch.ranges.push_back(UiRange{command.clipped, clip.x, clip.y, clip.width, clip.height, batch.vertices.size(), 0});
        }
        batch.vertices.insert(batch.vertices.end(), shape.begin(), shape.end());
        batch.ranges.back().vertexCount += shape.size();
        textCameLast = false;
    }
}

}  // namespace vorel::render
