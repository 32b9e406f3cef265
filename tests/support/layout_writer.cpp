/*
 * Builds the binary form of a UI layout in memory from layout structs, so tests need no layout
 * file on disk. The record functions each lay out one record of fixed size, and the two write
 * functions walk the element tree and the storyboards, handing each record and each name to a
 * PooledWriter as a block of its own. Records carry counts but no names or children, which follow
 * as later blocks, so the order of the block calls is part of the format. layoutFile runs the
 * steps in file order and returns the finished bytes, while the builders at the end make the
 * structs to feed it.
 */
#include "tests/support/layout_writer.hpp"

namespace vorel::testsupport {

namespace {

constexpr assets::Pool kLayoutPool = assets::Pool::Extra;

Bytes filled(std::size_t size) { return Bytes(size, kLayoutFiller); }

}  // namespace

Bytes layoutHeaderRecord(std::uint32_t storyboardFlag) {
    Bytes out;
    putU32(out, storyboardFlag);
    return out;
}

// The child count is a separate argument, so a test can store one that disagrees with
// element.children. Bytes 0 to 7, 12 to 19 and 21 to 23 are not set and keep the filler.
Bytes layoutElementRecord(const assets::UiElement& element, std::uint32_t childCount) {
    Bytes out = filled(76);
    setU32(out, 8, static_cast<std::uint32_t>(element.type));
    out[20] = element.extraByte;
    setF32(out, 24, element.opacity);
    setF32(out, 28, element.rotation);
    setF32(out, 32, element.scaleX);
    setF32(out, 36, element.scaleY);
    setF32(out, 40, element.x);
    setF32(out, 44, element.y);
    setF32(out, 48, element.originX);
    setF32(out, 52, element.originY);
    setF32(out, 56, element.width);
    setF32(out, 60, element.height);
    setU16(out, 64, childCount);
    setU16(out, 66, element.flags);
    setU16(out, 68, element.extraWord);
    out[70] = element.font;
    out[71] = element.align;
    for (std::size_t i = 0; i < 4; ++i) out[72 + i] = element.colour[i];
    return out;
}

Bytes layoutStoryboardListRecord(std::uint32_t storyboardCount) {
    Bytes out = filled(8);
    setU16(out, 4, storyboardCount);
    return out;
}

Bytes layoutStoryboardRecord(std::uint32_t trackCount) {
    Bytes out = filled(16);
    setU16(out, 12, trackCount);
    return out;
}

// The keyframe count sits at 8 and the repeat value right after it at 10. Bytes 0 to 7, 12 to 19
// and 21 to 23 stay filler.
Bytes layoutTrackRecord(const assets::UiTrack& track, std::uint32_t keyframeCount) {
    Bytes out = filled(32);
    setU16(out, 8, keyframeCount);
    setU16(out, 10, static_cast<std::uint16_t>(track.repeat));
    out[20] = track.property;
    setF32(out, 24, track.duration);
    setU32(out, 28, track.extra);
    return out;
}

Bytes layoutKeyframeRecord(const assets::UiKeyframe& key) {
    Bytes out = filled(32);
    setF32(out, 4, key.value);
    setF32(out, 8, key.x1);
    setF32(out, 12, key.y1);
    setF32(out, 16, key.x2);
    setF32(out, 20, key.y2);
    setF32(out, 24, key.time);
    out[28] = key.extra;
    return out;
}

Bytes layoutNameBlock(const std::string& name) {
    Bytes out;
    putText(out, name);
    return out;
}

// A box with one image child gives five blocks: box record, box name, image record, image name,
// image source.
void writeLayoutElement(PooledWriter& out, const assets::UiElement& element) {
    out.block(kLayoutPool, layoutElementRecord(element, static_cast<std::uint32_t>(element.children.size())));
    out.block(kLayoutPool, layoutNameBlock(element.name));
    // The test is on the type, not on whether there is a source: an empty source of another type
    // still writes a block holding just the NUL, and a source set on type 1 is dropped.
    if (element.type != 1) out.block(kLayoutPool, layoutNameBlock(element.source));
    for (const assets::UiElement& child : element.children) writeLayoutElement(out, child);
}

// One storyboard with one linearTrack gives seven blocks: list record, storyboard record and name,
// track record and name, and two keyframes. Keyframes have no name block.
void writeLayoutStoryboards(PooledWriter& out, const std::vector<assets::UiStoryboard>& storyboards) {
    out.block(kLayoutPool, layoutStoryboardListRecord(static_cast<std::uint32_t>(storyboards.size())));
    for (const assets::UiStoryboard& board : storyboards) {
        out.block(kLayoutPool, layoutStoryboardRecord(static_cast<std::uint32_t>(board.tracks.size())));
        out.block(kLayoutPool, layoutNameBlock(board.name));
        for (const assets::UiTrack& track : board.tracks) {
            out.block(kLayoutPool, layoutTrackRecord(track, static_cast<std::uint32_t>(track.keyframes.size())));
            out.block(kLayoutPool, layoutNameBlock(track.name));
            for (const assets::UiKeyframe& key : track.keyframes) out.block(kLayoutPool, layoutKeyframeRecord(key));
        }
    }
}

Bytes layoutFile(const assets::UiLayout& layout) {
    PooledWriter out;
    // One value decides both the flag and the storyboard blocks, so the two cannot disagree.
    const bool hasStoryboards = !layout.storyboards.empty();
    out.block(kLayoutPool, layoutHeaderRecord(hasStoryboards ? 1u : 0u));
    writeLayoutElement(out, layout.root);
    if (hasStoryboards) writeLayoutStoryboards(out, layout.storyboards);
    return out.finish();
}

assets::UiElement uiElement(int type, const std::string& name, float x, float y, float width, float height,
                            const std::string& source, std::vector<assets::UiElement> children) {
    assets::UiElement e;
    e.type = type;
    e.name = name;
    e.source = source;
    e.x = x;
    e.y = y;
    e.width = width;
    e.height = height;
    e.children = std::move(children);
    return e;
}

// Only the second key's time is set. The first key's time, the spline points of both keys and the
// track's duration keep the struct defaults.
assets::UiTrack linearTrack(const std::string& target, int property, float from, float to) {
    assets::UiTrack t;
    t.name = target;
    t.property = static_cast<std::uint8_t>(property);
    assets::UiKeyframe a, b;
    a.value = from;
    b.value = to;
    b.time = 1;
    t.keyframes = {a, b};
    return t;
}

assets::UiTrack timedTrack(const std::string& target, int property, float from, float to, float seconds) {
    assets::UiTrack t = linearTrack(target, property, from, to);
    // Index 1 relies on linearTrack putting the `to` key second. The key time and the duration
    // must change together for the track to end on its last key.
    t.keyframes[1].time = seconds;
    t.duration = seconds;
    return t;
}

assets::UiElement uiImage(const std::string& name, float x, float y, float width, float height,
                          const std::string& source) {
    return uiElement(2, name, x, y, width, height, source);
}

assets::UiElement uiBox(const std::string& name, float x, float y, float width, float height,
                        std::vector<assets::UiElement> children) {
    return uiElement(1, name, x, y, width, height, "", std::move(children));
}

assets::UiElement uiReference(const std::string& name, float x, float y, float width, float height,
                              const std::string& source) {
    return uiElement(3, name, x, y, width, height, source);
}

}  // namespace vorel::testsupport
