/*
 * Answers where things named in a layout are: which archive path a picture or nested layout has,
 * and which box an element covers. There are two ways to measure a box. layoutChildBox follows
 * storyboards and pivots for a direct child of the root, while layoutElementBox sums plain offsets
 * and can step into nested layouts.
 */
#include "frontend/layout_geometry.hpp"

#include "assets/path_name_hash.hpp"

namespace vorel::frontend {
namespace {

// The size test comes first because the subtraction is unsigned and would wrap around for a
// shorter text.
bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// ox and oy are the summed offsets of everything above the element. An element whose name does not
// match hands the whole path on to its children.
std::optional<LayoutBox> find(Resources& resources, const std::string& layoutPath, const assets::UiElement& element,
                              const std::string& path, float ox, float oy) {
    const std::size_t slash = path.find('/');
    const std::string first = path.substr(0, slash);
    const float x = ox + element.x;
    const float y = oy + element.y;
    if (element.name != first) {
        for (const assets::UiElement& child : element.children) {
            // A child that matches the name but cannot complete the path yields nothing, and the
            // search goes on with its siblings.
            if (auto box = find(resources, layoutPath, child, path, x, y)) return box;
        }
        return std::nullopt;
    }
    // For "itemSmall_3/itemSmallPortrait", a tile at (100, 50) holding a portrait at (8, 6) gives
    // (108, 56) when both roots lie at (0, 0). A nested root's own offset counts too.
    if (slash == std::string::npos) return LayoutBox{x, y, element.width, element.height};
    if (element.type != 3) return std::nullopt;
    // Each step into a nested layout uses up one name of the path, so the search ends even
    // when a layout refers to itself.
    const std::string nested = nestedLayoutPath(layoutPath, element.source);
    return find(resources, nested, resources.layout(nested).root, path.substr(slash + 1), x, y);
}

}  // namespace

const assets::UiElement* findLayoutElement(const assets::UiElement& element, const std::string& name) {
    // The parser bounds a layout's depth, so this recursion is bounded too.
    if (element.name == name) return &element;
    for (const assets::UiElement& child : element.children) {
        if (const assets::UiElement* found = findLayoutElement(child, name)) return found;
    }
    return nullptr;
}

std::string layoutFolder(const std::string& layoutPath) {
    const std::size_t slash = layoutPath.rfind('/');
    return slash == std::string::npos ? std::string() : layoutPath.substr(0, slash + 1);
}

std::string layoutTexturePath(const std::string& layoutPath, const std::string& picture) {
    // Lower-casing comes before the ending tests, so "Icons\Star.PNG" becomes "icons/star.bpng".
    // The folder put in front keeps its case.
    std::string name = assets::lowerAscii(picture);
    for (char& c : name) {
        if (c == '\\') c = '/';
    }
    if (endsWith(name, ".png")) {
        name.replace(name.size() - 4, 4, ".bpng");
    } else if (endsWith(name, ".tga")) {
        name.replace(name.size() - 4, 4, ".btga");
    }
    return layoutFolder(layoutPath) + name;
}

std::string nestedLayoutPath(const std::string& layoutPath, const std::string& source) {
    return layoutFolder(layoutPath) + assets::lowerAscii(source) + ".bxaml";
}

std::optional<LayoutBox> layoutChildBox(const assets::UiLayout& layout, const std::vector<PlayingStoryboard>& playing,
                                        const std::string& name) {
    const assets::UiElement& root = layout.root;
    for (const assets::UiElement& child : root.children) {
        if (child.name != name) continue;
        Pose pose;
        for (const PlayingStoryboard& entry : playing) applyStoryboard(pose, layout, entry.name, entry.time, name);
        // The same pivot shift as in drawing when scales multiply: a width of 100, an origin of
        // 0.5 and a combined scale of 0.5 move the left edge by 25. The root adds its offset but
        // not its scale.
        const float x =
            (1.0f - pose.scaleX * child.scaleX) * (child.originX * child.width) + (root.x + child.x + pose.x);
        const float y =
            (1.0f - pose.scaleY * child.scaleY) * (child.originY * child.height) + (root.y + child.y + pose.y);
        return LayoutBox{x, y, child.width, child.height};
    }
    return std::nullopt;
}

std::optional<LayoutBox> layoutElementBox(Resources& resources, const std::string& layoutPath,
                                          const std::string& elementPath) {
    return find(resources, layoutPath, resources.layout(layoutPath).root, elementPath, 0.0f, 0.0f);
}

}  // namespace vorel::frontend
