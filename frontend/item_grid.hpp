#pragma once

#include "runtime/interactions/touch_map_buttons.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorel::runtime {

struct ItemGridCircle {
    float x = 0;
    float y = 0;
    float radius = 0;
};

// Lengths in seconds of the storyboards the grid plays: four of its host layout, five of the
// tile layout.
struct ItemGridTimings {
    float blockbusterOn = 0;
    float transitionOn = 0;
    float blockbusterLeftMove = 0;
    float blockbusterRightMove = 0;
    float show = 0;
    float hide = 0;
    float pressed = 0;
    float outlined = 0;
    float defaultLook = 0;
};

struct ItemGridGeometry {
    std::array<ItemGridCircle, 10> tiles{};
    ItemGridCircle leftArrow;
    ItemGridCircle rightArrow;
    float leftArrowOpacity = 1;
    float rightArrowOpacity = 1;
};

struct ItemGridItem {
    bool enabled = true;
    bool locked = false;
    bool isNew = false;
    bool gift = false;
    std::string text;
    std::string picture;
};

struct ItemTileBoard {
    std::string name;
    float time = 0;
    float length = 0;
    bool running = false;
};

struct ItemGridTile {
    int item = -1;
    std::string picture;
    std::vector<ItemTileBoard> boards;
    // Empty until the grid's first update.
    std::optional<float> lockedOpacity;
    std::optional<float> newOpacity;
    std::optional<float> giftOpacity;
    std::optional<float> backOpacity;
};

enum class ItemGridState : std::uint8_t { Closed = 0, Open = 1, Opening = 2, Closing = 3 };

inline constexpr int kItemGridSoundMove = 18;
inline constexpr int kItemGridSoundPage = 24;

// The host layout the grid plays its storyboards on.
class ItemGridLayout {
public:
    virtual ~ItemGridLayout() = default;
    // (Re)starts the storyboard from time 0 to run for `length` seconds.
    virtual void startStoryboard(const std::string& name, float length) = 0;
    // True once it has run its length, or when it is not playing.
    virtual bool storyboardFinished(const std::string& name) const = 0;
};

struct ItemGridInput {
    bool select = false;
    bool back = false;
    bool left = false;
    bool right = false;
    bool choose = false;  // report a choice
    bool cancel = false;  // report back
    TouchPhase touch = TouchPhase::none;  // only `pressed` acts
    float x = 0;
    float y = 0;
};

// A paged grid of item tiles, ten to a page, with one tile outlined as the selection. It owns
// no drawing; its tile looks are storyboard records, and the host's storyboards go through an
// ItemGridLayout. Item indexes given from outside are checked before anything changes.
class ItemGrid {
public:
    ItemGrid(const ItemGridTimings& timings, const ItemGridGeometry& geometry, int itemCount);

    void open(ItemGridLayout& layout, int count, const std::vector<std::string>* texts, int selected);
    void close(ItemGridLayout& layout, bool backToMenu, bool clearPictures);
    // 1 an item was chosen (it is `selected`), -1 back, 0 nothing.
    int update(float dt, ItemGridLayout& layout, const ItemGridInput& input);
    void changePage(ItemGridLayout& layout, int direction);
    void setPicture(int item, const std::string& picture);
    void setText(int item, const std::string& text);
    void refreshTexts();
    void setLooks();
    void showRow(ItemGridTile& tile, int item);
    void start(ItemGridTile& tile, const std::string& name, bool atEnd);
    void stopAll(ItemGridTile& tile);
    float boardLength(const std::string& name) const;
    int tileOf(int item) const;
    int page() const;
    // At least 1: an empty grid shows one empty page.
    int pages() const;
    static bool hit(const ItemGridInput& input, const ItemGridCircle& circle);
    std::vector<int> takeSounds();
    bool takeRoundMenuClose();

    ItemGridTimings timings;
    ItemGridGeometry geometry;
    std::vector<ItemGridItem> items;
    std::array<ItemGridTile, 10> tiles;
    std::array<ItemGridTile, 10> oldTiles;
    ItemGridState state = ItemGridState::Closed;
    int count = 0;
    int first = 0;
    int selected = -1;
    bool clearPictures = false;
    bool roundMenuClose = false;
    float leftArrow = 1;
    float rightArrow = 1;
    std::string selectedText;
    std::string pageText;
    std::vector<int> sounds;

private:
    int lastPage() const;
    // Throws std::out_of_range unless the item lies within `items`.
    const ItemGridItem& itemAt(int item) const;
    void requireSelection() const;
    void outline(int slot, bool atEnd);
    // false when the handling should stop; `choice` is the update's choice flag.
    void activate(ItemGridLayout& layout, int item, int direction, int previous, bool& choice);
    void handleInput(ItemGridLayout& layout, const ItemGridInput& input, bool& choice, bool& back);
};

}  // namespace vorel::runtime
