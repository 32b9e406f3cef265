// Arbitrary bytes as a layout (drawn as itself and as its own nested layouts) into a canvas,
// with every element given a text, a picture and a nested layout, and every storyboard played.
#include "assets/xaml.hpp"
#include "frontend/layout_draw.hpp"
#include "tests/support/text_writer.hpp"
#include "tests/support/ui_fixture.hpp"

#include <cstdint>
#include <cstdio>
#include <exception>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace vorel;

namespace {

// Lists the parent before its children. The pointers lead into the tree, so the layout must
// outlive the list and stay unchanged while it is used.
void collect(const assets::UiElement& e, std::vector<const assets::UiElement*>& out) {
    out.push_back(&e);
    for (const auto& c : e.children) collect(c, out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes(data, data + size);
    assets::UiLayout layout;
    try {
        layout = assets::parseLayout(bytes);
    } catch (const std::exception&) {
        return 0;
    }
    std::vector<const assets::UiElement*> elements;
    collect(layout.root, elements);
    try {
        testsupport::UiArchive archive;
        archive.add("ui/main.bxaml", bytes)
            .add("ui/sub.bxaml", bytes)
            .add("ui/pic.bpng", testsupport::pictureFile(testsupport::patternPicture(8, 8)))
            .add("localisation/extended_chars_utf8.txt", testsupport::extendedList({"\xC5\x93"}))
            .addFont("frontendfont", testsupport::blockFont(' ', 9, 7, std::vector<int>(95, 3)));
        frontend::Resources resources(archive.open());
        // One byte from the middle of the file sets the scene options, 0 when the input is empty.
        // For 0x5A, scaleText is true, letterSpacing is 5 - 4 = 1 and storyboards stand at 6 * 0.3
        // = 1.8.
        const unsigned flags = size > 0 ? data[size / 2] : 0;
        for (int pass = 0; pass < 2; ++pass) {
            frontend::LayoutScene scene;
            // The exclusive or with the pass number makes the two passes draw with opposite
            // settings.
            scene.transformsReplace = (flags ^ pass) & 1;
            scene.scaleText = (flags >> 1) & 1;
            scene.letterSpacing = static_cast<int>(flags >> 4) - 4;
            for (const assets::UiStoryboard& board : layout.storyboards) {
                scene.playing.push_back({board.name, static_cast<float>(flags % 7) * 0.3f});
            }
            int n = 0;
            for (const assets::UiElement* e : elements) {
                // Slots are keyed by name, so elements that share one also share the slot, and the
                // last one visited decides its contents.
                frontend::TextSlot& slot = scene.texts[e->name];
                // The bytes C5 93 are one character in UTF-8, the same one the extended character
                // list above holds.
                slot.text = "Ab c\nd\xC5\x93" + std::to_string(n);
                slot.wrap = (n + pass) % 2 == 0;
                slot.align = static_cast<frontend::Align>(n % 4);
                // Cycles through -1, 0 and 1, so negative and zero line heights are drawn too.
                slot.lineHeight = n % 3 - 1;
                if (e->type == 2) scene.pictures[e->name] = "ui/pic.bpng";
                if (e->type == 3) scene.layouts[e->name] = n % 2 ? "ui/main.bxaml" : "ui/sub.bxaml";
                // A layout without storyboards gives an empty name here, as there is no first
                // element to read.
                scene.childStoryboards[e->name] = layout.storyboards.empty() ? "" : layout.storyboards[0].name;
                ++n;
            }
            frontend::Canvas canvas(64, 48);
            // Caught inside the loop so that a runtime_error in the first pass does not skip the
            // second; other exceptions end both.
            try {
                frontend::drawLayout(canvas, resources, "ui/main.bxaml", scene, 3.5f, -2.0f, pass ? 0.5f : 1.5f);
            } catch (const std::runtime_error&) {
            }
        }
    } catch (const std::exception&) {
    }
    return 0;
}
