// vorel-layoutdump: prints the UI layouts of the game archive as text: the element tree and
// storyboards of named layouts, or with --list one summary line per layout in the archive.
#include "assets/archive.hpp"
#include "assets/xaml.hpp"
#include "cli/strict.hpp"

#include <algorithm>
#include <exception>
#include <iostream>
#include <locale>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using vorel::assets::UiElement;
using vorel::assets::UiLayout;
using vorel::assets::UiStoryboard;
using vorel::assets::UiTrack;

// Turns the archive's layouts into text on standard output. The arguments pick one of two routes:
// a summary line for each archive name ending in .bxaml, or a full dump of the named layouts in
// argument order. Both routes read layouts through the same helper and build a finished string,
// which is written and flushed before the next layout is read, so a later failure leaves the
// earlier output whole. Standard exceptions end in main as a message and exit status 1.
const char* const kUsage =
    "usage: vorel-layoutdump [--qar F] [--names CSV] (--list | [--tracks] sprites/<path>.bxaml...)";

// The paths keep their defaults unless an option replaces them. After parsing, exactly one of list
// and a non-empty layouts holds.
struct Options {
    std::string qar = vorel::assets::kDefaultArchivePath;
    std::string names = vorel::assets::kDefaultNameIndexPath;
    bool list = false;
    bool tracks = false;
    std::vector<std::string> layouts;
};

Options parseArguments(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--qar") {
            options.qar = strict::nextValue(argc, argv, i);
        } else if (arg == "--names") {
            options.names = strict::nextValue(argc, argv, i);
        } else if (arg == "--list") {
            options.list = true;
        } else if (arg == "--tracks") {
            options.tracks = true;
        } else if (!arg.empty() && arg[0] == '-') {
            strict::reject("unknown option", arg);
        } else {
            // An empty argument also lands here, because the option test above needs a first
            // character.
            options.layouts.push_back(arg);
        }
    }
    // The two sides are equal in just the two bad cases: --list together with paths (true and
    // true), and neither of them (false and false). With --list, --tracks is accepted but changes
    // nothing.
    if (options.list == !options.layouts.empty()) throw std::runtime_error(kUsage);
    return options;
}

// Every stream the text is built in uses the classic locale, so the numbers never pick up
// a user's decimal comma or digit grouping.
std::ostringstream textStream() {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    return out;
}

// An unknown type gives "?" instead of an error, so the rest of the tree still prints.
const char* kindName(std::int32_t type) {
    switch (type) {
    case 1: return "box";
    case 2: return "image";
    case 3: return "ref";
    default: return "?";
    }
}

// The tree is at most 65 levels deep (the reader refuses deeper ones), so recursion is safe.
void writeElement(std::ostream& out, const UiElement& e, int depth) {
    // Two spaces per level, so an element at depth 3 starts after six spaces. The root is at depth
    // 0.
    out << std::string(static_cast<std::size_t>(2 * depth), ' ') << kindName(e.type) << ' ' << e.name;
    if (!e.source.empty()) out << " <" << e.source << '>';
    out << " pos " << e.x << ',' << e.y << " size " << e.width << ',' << e.height;
    // From here on a value is printed only when it differs from the neutral one it is compared
    // with. The comparison is exact but the stream prints six significant digits, so an opacity of
    // 0.9999999 still appears, as "opacity 1".
    if (e.opacity != 1.0f) out << " opacity " << e.opacity;
    if (e.scaleX != 1.0f || e.scaleY != 1.0f) out << " scale " << e.scaleX << ',' << e.scaleY;
    if (e.originX != 0.0f || e.originY != 0.0f) out << " origin " << e.originX << ',' << e.originY;
    // Hex mode stays set on a stream, so without the switch back the font, the align value and the
    // integers of later elements would print in hex too. Flags of 16 print as 0x10.
    if (e.flags != 0) out << " flags 0x" << std::hex << e.flags << std::dec;
    // Converted to unsigned so that a byte-sized field prints as a number and not as a character.
    if (e.font != 0) out << " font " << unsigned{e.font};
    if (e.align != 0) out << " align " << unsigned{e.align};
    out << '\n';
    for (const UiElement& child : e.children) writeElement(out, child, depth + 1);
}

// The longest track decides, a track lasting its duration times its repeat count (once when
// the count is 0).
float storyboardLength(const UiStoryboard& board) {
    float length = 0.0f;
    for (std::size_t i = 0; i < board.tracks.size(); ++i) {
        const UiTrack& track = board.tracks[i];
        const float trackLength = track.repeat != 0 ? track.duration * static_cast<float>(track.repeat) : track.duration;
        // The first track sets the length whatever its sign; starting from 0 alone would hide a
        // board whose lengths are all negative. A board without tracks keeps 0. Two tracks of 0.5
        // with repeat 3 and 1.2 with repeat 0 give 1.5.
        if (i == 0 || trackLength > length) length = trackLength;
    }
    return length;
}

std::string dumpLayout(const std::string& path, const UiLayout& layout, bool withTracks) {
    std::ostringstream out = textStream();
    out << "# " << path << '\n';
    writeElement(out, layout.root, 0);
    for (const UiStoryboard& board : layout.storyboards) {
        out << "storyboard " << board.name << " length " << storyboardLength(board) << " tracks "
            << board.tracks.size() << '\n';
        // Without --tracks the header line is all a storyboard gets; its track count is still the
        // full one.
        if (!withTracks) continue;
        for (const UiTrack& track : board.tracks) {
            out << "  track " << track.name << " property " << unsigned{track.property} << " repeat " << track.repeat
                << " keys";
            for (const vorel::assets::UiKeyframe& key : track.keyframes) out << ' ' << key.time << '=' << key.value;
            out << '\n';
        }
    }
    return out.str();
}

// Walks the tree with its own stack instead of recursion. Elements come off in a different order
// than in the dump, which does not matter here: the count ignores order and the references are
// sorted afterwards.
std::string summaryLine(const std::string& name, const UiLayout& layout) {
    std::size_t elements = 0;
    std::vector<std::string> refs;
    // The pointers refer into layout, which stays unchanged during the walk, so they remain valid
    // while this vector grows.
    std::vector<const UiElement*> pending{&layout.root};
    while (!pending.empty()) {
        const UiElement* e = pending.back();
        pending.pop_back();
        ++elements;
        if (e->type == 3) refs.push_back(e->source);
        for (const UiElement& child : e->children) pending.push_back(&child);
    }
    // unique removes only neighbouring duplicates, so the sort must come first: b, a, b becomes a,
    // b, b and then a, b.
    std::sort(refs.begin(), refs.end());
    refs.erase(std::unique(refs.begin(), refs.end()), refs.end());

    std::ostringstream out = textStream();
    out << name << "\tsize " << layout.root.width << 'x' << layout.root.height << "\telements " << elements
        << "\tstoryboards";
    for (const UiStoryboard& board : layout.storyboards) out << ' ' << board.name;
    out << "\trefs";
    for (const std::string& ref : refs) out << ' ' << ref;
    out << '\n';
    return out.str();
}

bool endsWith(const std::string& text, const std::string& tail) {
    // The length test comes first because the unsigned subtraction would wrap for a text shorter
    // than the tail. A text equal to the tail matches.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

UiLayout readLayout(vorel::assets::VaskArchive& archive, const std::string& name) {
    return archive.parseRequired(name, vorel::assets::parseLayout);
}

void run(int argc, char** argv) {
    const Options options = parseArguments(argc, argv);
    vorel::assets::VaskArchive archive(options.qar);
    archive.loadNames(options.names);
    if (options.list) {
        for (const std::string& name : archive.names()) {
            if (!endsWith(name, ".bxaml")) continue;
            std::cout << summaryLine(name, readLayout(archive, name)) << std::flush;
        }
        return;
    }
    for (const std::string& path : options.layouts) {
        std::cout << dumpLayout(path, readLayout(archive, path), options.tracks) << std::flush;
    }
}

}  // namespace

int main(int argc, char** argv) {
    try {
        run(argc, argv);
    } catch (const std::exception& e) {
        // Puts the layouts already finished ahead of the error message when both streams go to the
        // same place.
        std::cout.flush();
        std::cerr << "vorel-layoutdump: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
