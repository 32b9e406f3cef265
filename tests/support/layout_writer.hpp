#pragma once

#include "assets/xaml.hpp"
#include "tests/support/bytes.hpp"
#include "tests/support/pooled_writer.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace vorel::testsupport {

// Writers for .bxaml UI layouts. Every block goes to pool -14. Bytes the reader skips are
// filled with kLayoutFiller rather than zeros, so a reader that looks at them shows it.
inline constexpr std::uint8_t kLayoutFiller = 0xA5;

// Single records, exactly as stored. Counts are taken as given (bit 15 included) so that
// tests can write counts the reader must refuse.
Bytes layoutHeaderRecord(std::uint32_t storyboardFlag);
Bytes layoutElementRecord(const assets::UiElement& element, std::uint32_t childCount);
Bytes layoutStoryboardListRecord(std::uint32_t storyboardCount);
Bytes layoutStoryboardRecord(std::uint32_t trackCount);
Bytes layoutTrackRecord(const assets::UiTrack& track, std::uint32_t keyframeCount);
Bytes layoutKeyframeRecord(const assets::UiKeyframe& key);
// The name's bytes and a terminating NUL.
Bytes layoutNameBlock(const std::string& name);

// An element's blocks and its whole subtree, depth first: record, name, the source for
// every type other than 1, then each child. The child count is the number of children.
void writeLayoutElement(PooledWriter& out, const assets::UiElement& element);
// The storyboard list record, then each storyboard with its tracks and keyframes.
void writeLayoutStoryboards(PooledWriter& out, const std::vector<assets::UiStoryboard>& storyboards);

// An element with its type, name and box, and optionally its source and children.
assets::UiElement uiElement(int type, const std::string& name, float x, float y, float width, float height,
                            const std::string& source = "", std::vector<assets::UiElement> children = {});

// A track of two keys: `from` at 0 s and `to` at 1 s, on the straight key spline.
assets::UiTrack linearTrack(const std::string& target, int property, float from, float to);

// linearTrack reaching `to` after `seconds`, which is also the track's duration.
assets::UiTrack timedTrack(const std::string& target, int property, float from, float to, float seconds);
// Elements by type: an image (2) or a reference (3) with its source, a box (1) with children.
assets::UiElement uiImage(const std::string& name, float x, float y, float width, float height,
                          const std::string& source);
assets::UiElement uiBox(const std::string& name, float x, float y, float width, float height,
                        std::vector<assets::UiElement> children = {});
assets::UiElement uiReference(const std::string& name, float x, float y, float width, float height,
                              const std::string& source);

// A whole layout file: storyboard flag 1 followed by the storyboards when there are any,
// flag 0 and no storyboard blocks otherwise.
Bytes layoutFile(const assets::UiLayout& layout);

}  // namespace vorel::testsupport
