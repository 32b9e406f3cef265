#pragma once

#include "assets/xaml.hpp"
#include "frontend/resources.hpp"
#include "frontend/storyboard.hpp"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace vorel::frontend {

// x, y, width, height in layout pixels.
using LayoutBox = std::array<float, 4>;

// The path up to and including its last "/"; empty when it has none.
std::string layoutFolder(const std::string& layoutPath);

// The archive path of a picture named in a layout: lower-cased, "\" turned into "/",
// ".png" into ".bpng" and ".tga" into ".btga", in the layout's own folder.
std::string layoutTexturePath(const std::string& layoutPath, const std::string& picture);

// The layout a reference element draws: "<folder of the layout><source lower-cased>.bxaml".
std::string nestedLayoutPath(const std::string& layoutPath, const std::string& source);

// The first element of that name, depth first from `element` itself; null when none.
const assets::UiElement* findLayoutElement(const assets::UiElement& element, const std::string& name);

// The box of the first direct child of the root with that name, with the storyboards applied:
// its top-left corner as scaled about its pivot, and its unscaled size.
std::optional<LayoutBox> layoutChildBox(const assets::UiLayout& layout, const std::vector<PlayingStoryboard>& playing,
                                        const std::string& name);

// The box of an element named by a path of names separated by "/": the first name may lie at
// any depth, each further name inside the layout that the previous (reference) element
// draws. Only offsets are summed; scales, pivots and storyboards are ignored.
std::optional<LayoutBox> layoutElementBox(Resources& resources, const std::string& layoutPath,
                                          const std::string& elementPath);

}  // namespace vorel::frontend
