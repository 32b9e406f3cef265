#pragma once

#include "tests/support/bytes.hpp"
#include "tests/support/texture_writer.hpp"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vorel::testsupport {

// The data the front end draws from, as one list of archive entries: the block font
// "frontendfont" (every glyph a 3x7 white block, codes 32 up to the extended characters), the
// extended-character list, gametext/systemtext/hinttext for "uk" and "de", the splash and
// title pictures, the page pictures, the levels table and the layouts page_saveicon,
// page_alerttext, shortcuts and page_selectslot with their nested layouts and storyboards (the
// slot bar also carries the box "Button_ALL" that the settings-menu bar is clicked in).
// Every picture is one solid colour of its own, so a probed pixel names the picture.

namespace frontcolour {
inline constexpr Rgba kSplashTop{200, 10, 10, 255};
inline constexpr Rgba kSplashBottom{10, 200, 10, 255};
inline constexpr Rgba kSplashBottomDe{10, 10, 200, 255};
inline constexpr Rgba kTitle[5] = {
    {250, 120, 0, 255}, {0, 120, 250, 255}, {120, 250, 0, 255}, {250, 0, 120, 255}, {120, 0, 250, 255}};
inline constexpr Rgba kSaveIcon{240, 240, 0, 255};
inline constexpr Rgba kDialogA{30, 60, 90, 255};
inline constexpr Rgba kDialogB{90, 60, 30, 255};
inline constexpr Rgba kLoading{70, 140, 70, 255};
inline constexpr Rgba kBadge{210, 30, 160, 255};
inline constexpr Rgba kIconA{20, 220, 120, 255};
inline constexpr Rgba kIconB{220, 20, 60, 255};
inline constexpr Rgba kCardBackground{100, 100, 180, 255};
inline constexpr Rgba kTextBox{40, 40, 40, 255};
inline constexpr Rgba kSlotBackground{60, 30, 120, 255};
inline constexpr Rgba kExtraButton{250, 200, 150, 255};
inline constexpr Rgba kShortcutButton{0, 90, 180, 255};
inline constexpr Rgba kSlotButton{180, 90, 0, 255};
inline constexpr Rgba kSlotPanel{15, 80, 80, 255};     // "canvas" of the slot page
inline constexpr Rgba kPlaceholder{128, 128, 0, 255};  // the alert layout's own option icons
inline constexpr Rgba kAlwaysHidden{255, 0, 255, 255};  // elements every page hides
}  // namespace frontcolour

// Text keys of the fixture's levels table and its location name.
inline constexpr std::uint32_t kFixtureLocationKey = 0x51a7e001;

// The fixture's texts, by file ("gametext", "systemtext", "hinttext") and suffix: the key
// written in hexadecimal behind a file letter and the suffix, for example "g4f11523f.uk", so
// a drawn or returned text names its key.
std::string fixtureText(const std::string& file, std::uint32_t key, const std::string& suffix);

struct FrontEndFixture {
    std::vector<std::pair<std::string, Bytes>> entries;
    // Leaves out one entry (for tests of missing data).
    FrontEndFixture& without(const std::string& name);
    FrontEndFixture& with(const std::string& name, const Bytes& bytes);
};

FrontEndFixture frontEndFixture();

// A save slot's bytes: in use or not, play ticks, completion in tenths of a percent and the
// level byte.
Bytes saveSlot(bool inUse, std::uint32_t ticks, std::uint16_t permille, std::int8_t level);

}  // namespace vorel::testsupport
