/*
 * Draws a tree of layout elements onto a canvas, with a scene that overrides what the layout files
 * say. Each visible element combines its static values, storyboard pose and scene entries into a
 * box, draws its content, then passes that box to its children as their frame. A reference to
 * another layout swaps the drawer's current layout, path, storyboards and holder, runs the same
 * recursion on the nested root, and puts the old values back. Text is wrapped in unscaled layout
 * pixels and then placed in the scaled box.
 */
#include "frontend/layout_draw.hpp"

#include "frontend/layout_geometry.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <utility>

namespace vorel::frontend {
namespace {

// The wrap width of a slot that wraps only at "\n".
constexpr int kNoWrapWidth = 0x100000;

// Shared empty values for nested layouts without an entry in the scene, so that storyboard_ and
// playing_ are never null.
const std::vector<PlayingStoryboard> kNothingPlaying;
const std::string kNoStoryboard;

// Where and how an element's parent is drawn; an element's box is the frame of its children.
struct Frame {
    // The top-left corner on the canvas, after scaling about the pivot.
    float x = 0.0f;
    float y = 0.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    // The product of the opacities from the scene down to this element.
    float opacity = 1.0f;
};

// (int)value without the undefined conversions of huge or NaN sizes.
int truncateToInt(float value) {
    // NaN fails both range tests below, so it has to be caught before the cast.
    if (std::isnan(value)) return 0;
    if (value <= static_cast<float>(INT32_MIN)) return INT32_MIN;
    // As a float INT32_MAX rounds up to 2147483648, which no longer fits; the next smaller float,
    // 2147483520, does.
    if (value >= static_cast<float>(INT32_MAX)) return INT32_MAX;
    return static_cast<int>(value);
}

class Drawer {
public:
    // The drawer keeps references to all its arguments except layoutPath, so they must outlive it.
    Drawer(Canvas& canvas, Resources& resources, const LayoutScene& scene, const std::string& layoutPath)
        : canvas_(canvas),
          resources_(resources),
          scene_(scene),
          layout_(&resources.layout(layoutPath)),
          path_(layoutPath),
          storyboard_(&scene.storyboard),
          time_(scene.time),
          playing_(&scene.playing) {}

    // The scene's opacity enters as the root's parent opacity and so multiplies into the whole
    // tree.
    void drawRoot(float x, float y, float scale) { element(layout_->root, Frame{x, y, scale, scale, scene_.opacity}); }

private:
    // The per-element entry of a scene map: under holder/name inside a nested layout, then
    // under the name itself.
    template <typename Map>
    static const typename Map::mapped_type* lookup(const Map& map, const std::string& name,
                                                   const std::string* combined) {
        if (map.empty()) return nullptr;
        // The longer key wins, so "itemSmall_3/newItemSmall" can set one tile apart while
        // "newItemSmall" serves the others.
        if (combined != nullptr) {
            const auto found = map.find(*combined);
            if (found != map.end()) return &found->second;
        }
        const auto found = map.find(name);
        return found == map.end() ? nullptr : &found->second;
    }

    template <typename Map>
    static const typename Map::mapped_type* ownEntry(const Map& map, const std::string& name) {
        const auto found = map.find(name);
        return found == map.end() ? nullptr : &found->second;
    }

    void element(const assets::UiElement& e, const Frame& frame);
    void nestedLayout(const assets::UiElement& e, const Frame& box);
    void text(const TextSlot& slot, const assets::UiElement& e, float d, float h, const Frame& box);

    Canvas& canvas_;
    Resources& resources_;
    const LayoutScene& scene_;

    // What changes while a nested layout is drawn.
    const assets::UiLayout* layout_;
    std::string path_;
    const std::string* storyboard_;
    float time_;
    const std::vector<PlayingStoryboard>* playing_;
    const std::string* holder_ = nullptr;  // null outside nested layouts

    // The nested layouts being drawn, as (path, holder): meeting one again would repeat the
    // same drawing without end.
    std::vector<std::pair<std::string, std::string>> open_;
};

void Drawer::element(const assets::UiElement& e, const Frame& frame) {
    // combined points into this string, so both have to live until the last lookup of this call.
    std::string combinedKey;
    const std::string* combined = nullptr;
    if (holder_ != nullptr) {
        combinedKey = *holder_ + "/" + e.name;
        combined = &combinedKey;
    }
    // Returning here also skips the children, since their recursion starts at the end of this
    // function.
    if (scene_.hidden.count(e.name) != 0 || (combined != nullptr && scene_.hidden.count(*combined) != 0)) return;

    Pose pose;
    // All storyboards write into one pose, so their order matters: the main one first, then the
    // playing ones as listed.
    if (!storyboard_->empty()) applyStoryboard(pose, *layout_, *storyboard_, time_, e.name);
    for (const PlayingStoryboard& entry : *playing_) applyStoryboard(pose, *layout_, entry.name, entry.time, e.name);

    float d = e.width;
    float h = e.height;
    const assets::Image* image = nullptr;
    if (e.type == 2) {
        const std::string* picture = lookup(scene_.pictures, e.name, combined);
        // A path from the scene is used as it stands, while the element's own source is resolved
        // against the folder of the layout being drawn.
        image = &resources_.image(picture != nullptr ? *picture : layoutTexturePath(path_, e.source));
        // An image without a stored size takes the pixel size of its picture, and the pivot and
        // text below use that size too.
        if (d <= 0.000001f) d = static_cast<float>(image->width);
        if (h <= 0.000001f) h = static_cast<float>(image->height);
    }

    std::array<float, 2> s{e.scaleX, e.scaleY};
    if (const auto* scale = lookup(scene_.scales, e.name, combined)) s = *scale;
    // Normally the storyboard scale multiplies the static one: 0.5 on an element scaled by 0.8
    // gives 0.4. With transformsReplace an animated 0.5 stands alone, and an axis without
    // animation keeps its static 0.8.
    float sx = pose.scaleX * s[0];
    float sy = pose.scaleY * s[1];
    float angle = 0.0f;
    if (scene_.transformsReplace) {
        sx = pose.hasScaleX ? pose.scaleX : s[0];
        sy = pose.hasScaleY ? pose.scaleY : s[1];
        angle = pose.hasRotation ? pose.rotation : e.rotation;
    }

    std::array<float, 2> p{e.x, e.y};
    if (const auto* position = lookup(scene_.positions, e.name, combined)) p = *position;

    Frame box;
    // Scaling keeps the pivot in place. With a width of 100, an origin of 0.5, a scale of 0.8 and
    // a position of 20, the shift is 0.5 * 100 * 0.2 = 10, so the box runs from 30 to 110 and its
    // centre stays at 70. The parent's scale and offset are applied last.
    box.x = (e.originX * d * (1.0f - sx) + p[0] + pose.x) * frame.scaleX + frame.x;
    box.y = (e.originY * h * (1.0f - sy) + p[1] + pose.y) * frame.scaleY + frame.y;
    box.scaleX = frame.scaleX * sx;
    box.scaleY = frame.scaleY * sy;
    // The scene's value beats the storyboard's, which beats the layout's; the parent's opacity
    // multiplies whichever is chosen.
    float o = pose.hasOpacity ? pose.opacity : e.opacity;
    if (const float* opacity = lookup(scene_.opacities, e.name, combined)) o = *opacity;
    box.opacity = o * frame.opacity;

    if (image != nullptr) {
        const float w = d * box.scaleX;
        const float hh = h * box.scaleY;
        const IntRect whole{0, 0, image->width, image->height};
        const Colour colour{1.0f, 1.0f, 1.0f, box.opacity};
        if (angle != 0.0f) {
            // The rotated draw takes the centre, the plain one the top-left corner. The frame
            // carries no angle, so children are placed as if this picture were upright.
            canvas_.drawRotated(*image, whole, box.x + w / 2.0f, box.y + hh / 2.0f, w, hh, angle, colour);
        } else {
            canvas_.drawScaled(*image, whole, box.x, box.y, w, hh, colour);
        }
    } else if (e.type == 3 || scene_.layouts.count(e.name) != 0) {
        nestedLayout(e, box);
    }

    if (const TextSlot* slot = lookup(scene_.texts, e.name, combined)) text(*slot, e, d, h, box);

    // Children come after the element's own picture and text, and later siblings after earlier
    // ones, so later drawing lies on top.
    for (const assets::UiElement& child : e.children) element(child, box);
}

void Drawer::nestedLayout(const assets::UiElement& e, const Frame& box) {
    const std::string* given = ownEntry(scene_.layouts, e.name);
    std::string path = given != nullptr ? *given : nestedLayoutPath(path_, e.source);
    // Both parts must match: the same layout under another holder has other scene keys and may
    // stop at a hidden element.
    for (const auto& [openPath, openHolder] : open_) {
        if (openPath == path && openHolder == e.name) throw std::runtime_error("layout nests itself: " + path);
    }
    const assets::UiLayout& nested = resources_.layout(path);

    const assets::UiLayout* outerLayout = layout_;
    // The new path was already worked out from path_ above; moving it away any earlier would lose
    // the folder it is relative to.
    std::string outerPath = std::move(path_);
    const std::string* outerStoryboard = storyboard_;
    const float outerTime = time_;
    const std::vector<PlayingStoryboard>* outerPlaying = playing_;
    const std::string* outerHolder = holder_;

    layout_ = &nested;
    // Copied rather than moved, because path is still needed for open_ below.
    path_ = path;
    const std::string* storyboard = ownEntry(scene_.childStoryboards, e.name);
    storyboard_ = storyboard != nullptr ? storyboard : &kNoStoryboard;
    const float* time = ownEntry(scene_.childTimes, e.name);
    // The fallback is the scene's time, not that of the enclosing nested layout.
    time_ = time != nullptr ? *time : scene_.time;
    const std::vector<PlayingStoryboard>* playing = ownEntry(scene_.childPlaying, e.name);
    playing_ = playing != nullptr ? playing : &kNothingPlaying;
    // The holder is replaced, not extended, so an element two layouts deep is looked up under its
    // nearest holder alone.
    holder_ = &e.name;
    open_.emplace_back(std::move(path), e.name);

    element(nested.root, box);

    // An exception skips this restoring, which does no harm because drawLayout's drawer is a
    // temporary that ends with it.
    open_.pop_back();
    layout_ = outerLayout;
    path_ = std::move(outerPath);
    storyboard_ = outerStoryboard;
    time_ = outerTime;
    playing_ = outerPlaying;
    holder_ = outerHolder;
}

void Drawer::text(const TextSlot& slot, const assets::UiElement& e, float d, float h, const Frame& box) {
    const BitmapFont& font = resources_.font("frontendfont");
    const std::vector<std::string>& extended = resources_.extendedCharacters();
    const int spacing = slot.spacing == kSceneLetterSpacing ? scene_.letterSpacing : slot.spacing;
    // The width is unscaled, so lines break at the same places at any scale; an element 200 wide
    // wraps at 196. The subtraction is done in 64 bits because the truncated width may be
    // INT32_MIN.
    const int maxWidth = slot.wrap
                             ? static_cast<int>(std::max<std::int64_t>(std::int64_t{truncateToInt(d)} - 4, INT32_MIN))
                             : kNoWrapWidth;
    const std::vector<std::string> lines = wrapText(font, extended, slot.text, maxWidth, spacing);

    const std::int64_t lh = slot.lineHeight > 0 ? slot.lineHeight : font.font.lineHeight;
    const std::int64_t fontHeight = font.font.lineHeight;
    const std::int64_t n = static_cast<std::int64_t>(lines.size());
    const float w = d * box.scaleX;
    const float hh = h * box.scaleY;

    // The layout stores colours as 0 to 255. A slot's own colour replaces red, green and blue but
    // keeps this alpha, so text still fades with its element.
    Colour colour{e.colour[0] / 255.0f, e.colour[1] / 255.0f, e.colour[2] / 255.0f, e.colour[3] / 255.0f * box.opacity};
    if (slot.hasColour) {
        colour.r = slot.colour[0];
        colour.g = slot.colour[1];
        colour.b = slot.colour[2];
    }

    // A mirrored element has a negative scale; the absolute value keeps the letters' size positive
    // while the box position still follows the sign.
    const float ax = scene_.scaleText ? std::fabs(box.scaleX) : 1.0f;
    const float ay = scene_.scaleText ? std::fabs(box.scaleY) : 1.0f;
    const float offsetX = scene_.scaleText ? static_cast<float>(slot.offsetX) * ax : static_cast<float>(slot.offsetX);
    float x = box.x + offsetX;
    if (slot.align == Align::Centre) x = box.x + w / 2.0f + offsetX;
    if (slot.align == Align::Right) x = box.x + w + offsetX;

    if (!scene_.scaleText) {
        // Centres the block of lines in the box: in a height of 100, two lines of 30 start at 20
        // and 50. Each line is then lowered by the line height minus the font height, so the extra
        // space lies above the glyphs.
        const float top = (hh - static_cast<float>(n * lh)) / 2.0f + box.y + static_cast<float>(slot.offsetY);
        for (std::int64_t k = 0; k < n; ++k) {
            drawText(canvas_, font, extended, lines[static_cast<std::size_t>(k)], x,
                     top + static_cast<float>(k * lh) + static_cast<float>(lh - fontHeight), slot.align, colour,
                     spacing, false);
        }
        return;
    }
    // The same placement with scaled steps: a line height of 30 at a scale of 0.5 advances 15
    // pixels.
    const float step = static_cast<float>(lh) * ay;
    const float top = (hh - static_cast<float>(n) * step) / 2.0f + box.y + static_cast<float>(slot.offsetY) * ay;
    for (std::int64_t k = 0; k < n; ++k) {
        drawTextScaled(canvas_, font, extended, lines[static_cast<std::size_t>(k)], x,
                       top + static_cast<float>(k) * step + static_cast<float>(lh - fontHeight) * ay, slot.align,
                       colour, spacing, ax, ay);
    }
}

}  // namespace

void drawLayout(Canvas& canvas, Resources& resources, const std::string& layoutPath, const LayoutScene& scene, float x,
                float y, float scale) {
    Drawer(canvas, resources, scene, layoutPath).drawRoot(x, y, scale);
}

}  // namespace vorel::frontend
