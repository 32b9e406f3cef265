/*
 * Rebuilds a UI element tree and its storyboards from blocks drawn one after another from a single
 * BlockReader. The records hold no links to each other: a parent gives only a count, and its
 * children are the blocks that come next, so the order of reads is the format. Each record is
 * taken first, then its name, then its children, depth first. A failed check throws, so the caller
 * gets no partial layout.
 */
#include "assets/xaml.hpp"

#include "assets/archive.hpp"
#include "assets/pooled.hpp"

#include <bit>
#include <stdexcept>

namespace vorel::assets {

namespace {

using Bytes = std::vector<std::uint8_t>;

// The root sits at depth 0; anything nested deeper than this below it is refused, which also
// bounds the recursion of element().
constexpr int kMaxElementDepth = 64;

constexpr std::size_t kHeaderSize = 4;
constexpr std::size_t kElementSize = 76;
constexpr std::size_t kStoryboardListSize = 8;
constexpr std::size_t kStoryboardSize = 16;
constexpr std::size_t kTrackSize = 32;
constexpr std::size_t kKeyframeSize = 32;

float readF32(const Bytes& bytes, std::uint64_t offset) { return std::bit_cast<float>(readU32(bytes, offset)); }

// Counts are stored as u16 with bit 15 reserved as a sign.
std::uint16_t count(const Bytes& record, std::uint64_t offset) {
    const std::uint16_t value = readU16(record, offset);
    // The largest accepted count is 0x7FFF, 32767; 0x8000 would be negative as a signed value.
    if (value & 0x8000u) throw std::runtime_error("bxaml negative count");
    return value;
}

std::string name(detail::BlockReader& reader) {
    const Bytes block = reader.next();
    if (block.empty()) throw std::runtime_error("bxaml name block is missing");
    return detail::cString(block);
}

// The exact size match keeps the callers' fixed offsets in range: an element's last colour byte is
// at 72 + 3 = 75, the end of its 76-byte block.
Bytes record(detail::BlockReader& reader, std::size_t size, const char* what) {
    Bytes block = reader.next();
    if (block.empty() || block.size() != size) {
        throw std::runtime_error(std::string("bxaml ") + what + " block has the wrong size");
    }
    return block;
}

UiElement element(detail::BlockReader& reader, int depth) {
    if (depth > kMaxElementDepth) throw std::runtime_error("bxaml element tree too deep");
    const Bytes rec = record(reader, kElementSize, "element");

    UiElement out;
    const std::uint32_t type = readU32(rec, 8);
    if (type < 1 || type > 3) throw std::runtime_error("bxaml unknown element type");
    out.type = static_cast<std::int32_t>(type);
    out.name = name(reader);
    // A box has no source block. Reading one for it would swallow the block of its first child or
    // next sibling and shift everything after it.
    if (out.type != 1) out.source = name(reader);

    out.extraByte = rec[20];
    out.opacity = readF32(rec, 24);
    out.rotation = readF32(rec, 28);
    out.scaleX = readF32(rec, 32);
    out.scaleY = readF32(rec, 36);
    out.x = readF32(rec, 40);
    out.y = readF32(rec, 44);
    out.originX = readF32(rec, 48);
    out.originY = readF32(rec, 52);
    out.width = readF32(rec, 56);
    out.height = readF32(rec, 60);
    out.flags = readU16(rec, 66);
    out.extraWord = readU16(rec, 68);
    out.font = rec[70];
    // Only the low two bits are kept, so a stored 6 becomes 2.
    out.align = static_cast<std::uint8_t>(rec[71] & 3u);
    for (std::size_t i = 0; i < out.colour.size(); ++i) out.colour[i] = rec[72 + i];

    // No reserve from the stored count: each child must come with its own blocks, so a
    // large count in a short file fails on the pool instead of allocating up front.
    const std::uint16_t children = count(rec, 64);
    for (std::uint16_t i = 0; i < children; ++i) out.children.push_back(element(reader, depth + 1));
    return out;
}

UiKeyframe keyframe(detail::BlockReader& reader) {
    const Bytes rec = record(reader, kKeyframeSize, "keyframe");
    UiKeyframe key;
    key.value = readF32(rec, 4);
    key.x1 = readF32(rec, 8);
    key.y1 = readF32(rec, 12);
    key.x2 = readF32(rec, 16);
    key.y2 = readF32(rec, 20);
    key.time = readF32(rec, 24);
    key.extra = rec[28];
    return key;
}

// Takes the track's record, its name and then its keyframes, which must directly follow.
UiTrack track(detail::BlockReader& reader) {
    const Bytes rec = record(reader, kTrackSize, "track");
    UiTrack out;
    out.name = name(reader);
    // Unlike the counts, this value may be negative: 0xFFFF becomes -1.
    out.repeat = static_cast<std::int16_t>(readU16(rec, 10));
    out.property = rec[20];
    out.duration = readF32(rec, 24);
    out.extra = readU32(rec, 28);
    const std::uint16_t keys = count(rec, 8);
    for (std::uint16_t i = 0; i < keys; ++i) out.keyframes.push_back(keyframe(reader));
    return out;
}

UiStoryboard storyboard(detail::BlockReader& reader) {
    const Bytes rec = record(reader, kStoryboardSize, "storyboard");
    UiStoryboard out;
    out.name = name(reader);
    const std::uint16_t tracks = count(rec, 12);
    for (std::uint16_t i = 0; i < tracks; ++i) out.tracks.push_back(track(reader));
    return out;
}

}  // namespace

UiLayout parseLayout(const std::vector<std::uint8_t>& bytes) {
    detail::BlockReader reader(bytes);
    reader.push(Pool::Extra);

    const Bytes header = record(reader, kHeaderSize, "header");
    const std::uint32_t storyboardFlag = readU32(header, 0);

    UiLayout layout;
    layout.root = element(reader, 0);

    // Any nonzero flag means a list block follows the whole element tree. With zero there is no
    // such block to read, and the storyboards stay empty.
    if (storyboardFlag != 0) {
        const Bytes list = record(reader, kStoryboardListSize, "storyboard list");
        const std::uint16_t storyboards = count(list, 4);
        for (std::uint16_t i = 0; i < storyboards; ++i) layout.storyboards.push_back(storyboard(reader));
    }

    // Undoes the push made before the header, once every block has been read.
    reader.pop();
    reader.finish("bxaml");
    return layout;
}

}  // namespace vorel::assets
