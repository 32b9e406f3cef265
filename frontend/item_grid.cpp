/*
 * Runs a paged item picker as a state machine: open fills the tiles, update advances time and
 * handles input, and close plays the way out. The items hold the data, while ten tiles show the
 * current page and ten old tiles keep the page just left, so both can be drawn during a page move.
 * The state changes from Opening to Open and from Closing to Closed wait for the host layout to
 * report its storyboard finished, so update must keep being called. Sounds and the round-menu flag
 * pile up until the caller takes them.
 */
#include "frontend/item_grid.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>

namespace vorel::runtime {

namespace {

constexpr int kTilesPerPage = 10;

// The limit is the item storage fixed at construction, not the smaller count that open may set.
void checkIndex(int item, std::size_t size) {
    if (item < 0 || static_cast<std::size_t>(item) >= size) {
        throw std::out_of_range("item grid index out of range: " + std::to_string(item));
    }
}

}  // namespace

// A negative count becomes an empty grid; cast directly to size_t it would ask for an enormous
// vector.
ItemGrid::ItemGrid(const ItemGridTimings& t, const ItemGridGeometry& g, int itemCount)
    : timings(t), geometry(g), items(static_cast<std::size_t>(std::max(itemCount, 0))) {
    leftArrow = geometry.leftArrowOpacity;
    rightArrow = geometry.rightArrowOpacity;
}

const ItemGridItem& ItemGrid::itemAt(int item) const {
    checkIndex(item, items.size());
    return items[static_cast<std::size_t>(item)];
}

// -1 means no selection and passes; since `selected` is public, any other value is checked before
// it is used as an index.
void ItemGrid::requireSelection() const {
    if (selected != -1) checkIndex(selected, items.size());
}

int ItemGrid::page() const { return static_cast<std::uint8_t>(first) / kTilesPerPage; }

int ItemGrid::lastPage() const {
    // An empty grid has one empty page rather than the 26 the 8-bit arithmetic would give.
    if (count <= 0) return 0;
    // With 23 items, 22 / 10 gives last page 2; subtracting one first keeps exactly 20 items on
    // two pages.
    return static_cast<std::uint8_t>(count - 1) / kTilesPerPage;
}

int ItemGrid::pages() const { return lastPage() + 1; }

float ItemGrid::boardLength(const std::string& name) const {
    if (name == "Show") return timings.show;
    if (name == "Hide") return timings.hide;
    if (name == "pressed") return timings.pressed;
    if (name == "outlined") return timings.outlined;
    return timings.defaultLook;
}

// Removing the record of the same name first leaves one per name, with the latest started at the
// back. With atEnd the time begins at the full length, so the look appears finished instead of
// playing.
void ItemGrid::start(ItemGridTile& tile, const std::string& name, bool atEnd) {
    std::erase_if(tile.boards, [&](const ItemTileBoard& b) { return b.name == name; });
    const float length = boardLength(name);
    tile.boards.push_back({name, atEnd ? length : 0.0f, length, true});
}

// The records stay in the list with their times; they merely stop advancing in update.
void ItemGrid::stopAll(ItemGridTile& tile) {
    for (ItemTileBoard& board : tile.boards) board.running = false;
}

int ItemGrid::tileOf(int item) const {
    // Empty tiles hold -1, so without this test a search for no selection would find the first
    // empty slot.
    if (item < 0) return -1;
    for (int slot = 0; slot < kTilesPerPage; ++slot) {
        if (tiles[static_cast<std::size_t>(slot)].item == item) return slot;
    }
    return -1;
}

// The tile gets its own copy of the picture, which is why setPicture has to update both. The index
// is not checked here: pass a negative value for an empty slot or one that lies within the items.
void ItemGrid::showRow(ItemGridTile& tile, int item) {
    tile.item = item;
    tile.picture = item < 0 ? std::string() : items[static_cast<std::size_t>(item)].picture;
}

bool ItemGrid::hit(const ItemGridInput& input, const ItemGridCircle& circle) {
    if (input.touch != TouchPhase::pressed) return false;
    const float dx = input.x - circle.x;
    const float dy = input.y - circle.y;
    // The edge counts as a hit: an offset of 3 and 4 is a distance of 5, which lies inside a
    // radius of 5.
    return std::sqrt(dx * dx + dy * dy) <= circle.radius;
}

void ItemGrid::setPicture(int item, const std::string& picture) {
    checkIndex(item, items.size());
    items[static_cast<std::size_t>(item)].picture = picture;
    const int slot = tileOf(item);
    if (slot >= 0) tiles[static_cast<std::size_t>(slot)].picture = picture;
}

void ItemGrid::setText(int item, const std::string& text) {
    checkIndex(item, items.size());
    items[static_cast<std::size_t>(item)].text = text;
    // Only the selected item's text is on display, so other items need no refresh.
    if (item == selected) refreshTexts();
}

void ItemGrid::refreshTexts() {
    requireSelection();
    selectedText = selected == -1 ? std::string(" ") : items[static_cast<std::size_t>(selected)].text;
    const int last = lastPage();
    // A single page shows no number; with 23 items and first = 10 the text is "2/3".
    pageText = last == 0 ? std::string() : std::to_string(page() + 1) + "/" + std::to_string(last + 1);
}

void ItemGrid::setLooks() {
    auto look = [&](ItemGridTile& tile) {
        // An empty slot keeps a half-transparent back and shows no markers.
        if (tile.item < 0) {
            tile.lockedOpacity = 0.0f;
            tile.newOpacity = 0.0f;
            tile.giftOpacity = 0.0f;
            tile.backOpacity = 0.5f;
            return;
        }
        const ItemGridItem& item = items[static_cast<std::size_t>(tile.item)];
        tile.lockedOpacity = item.locked ? 1.0f : 0.0f;
        tile.newOpacity = item.isNew ? 1.0f : 0.0f;
        tile.giftOpacity = item.gift ? 1.0f : 0.0f;
        tile.backOpacity = 1.0f;
    };
    for (std::size_t slot = 0; slot < tiles.size(); ++slot) {
        look(tiles[slot]);
        look(oldTiles[slot]);
    }
}

// The index check precedes every change, so a bad selection throws with the grid untouched. Text,
// enabled, locked and new flags are reset for the opened items, so a caller sets those flags after
// this call; pictures and gift flags are kept.
void ItemGrid::open(ItemGridLayout& layout, int newCount, const std::vector<std::string>* texts, int newSelected) {
    if (newSelected != -1) checkIndex(newSelected, items.size());
    count = std::clamp(newCount, 0, static_cast<int>(items.size()));
    layout.startStoryboard("Blockbuster_On", timings.blockbusterOn);
    state = ItemGridState::Opening;
    selected = newSelected;
    // Opens on the page holding the selection: item 23 gives first = 20.
    first = selected > 9 ? kTilesPerPage * (selected / kTilesPerPage) : 0;
    for (std::size_t slot = 0; slot < tiles.size(); ++slot) {
        tiles[slot].item = -1;
        tiles[slot].picture.clear();
        start(tiles[slot], "Show", false);
        start(tiles[slot], "default", false);
        oldTiles[slot].item = -1;
        oldTiles[slot].picture.clear();
        start(oldTiles[slot], "default", false);
    }
    for (int i = 0; i < count; ++i) {
        ItemGridItem& item = items[static_cast<std::size_t>(i)];
        // A null or too short list leaves the remaining texts empty.
        item.text = texts != nullptr && static_cast<std::size_t>(i) < texts->size()
                        ? (*texts)[static_cast<std::size_t>(i)]
                        : std::string();
        if (i >= first && i <= first + 9) showRow(tiles[static_cast<std::size_t>(i - first)], i);
        item.enabled = true;
        item.locked = false;
        item.isNew = false;
    }
    // Comes last because it reads the count, first item and texts set above.
    refreshTexts();
}

void ItemGrid::close(ItemGridLayout& layout, bool backToMenu, bool clear) {
    // A repeated close must not restart the transition.
    if (state == ItemGridState::Closed || state == ItemGridState::Closing) return;
    layout.startStoryboard("TransitionOn", timings.transitionOn);
    if (!backToMenu) roundMenuClose = true;
    const int shown = std::min(count, kTilesPerPage);
    for (int slot = 0; slot < shown; ++slot) start(tiles[static_cast<std::size_t>(slot)], "Hide", false);
    state = ItemGridState::Closing;
    // The pictures are only marked here; update clears them once the grid is Closed, so they stay
    // visible during the transition.
    clearPictures = clear;
}

// Moves by whole pages without checking the range, which is left to the caller. The selection
// stays on its item, even when that item is no longer on the page.
void ItemGrid::changePage(ItemGridLayout& layout, int direction) {
    const int newFirst = first + kTilesPerPage * direction;
    // Checked before the sound and the move, so a throw leaves the page as it was.
    requireSelection();
    sounds.push_back(kItemGridSoundPage);
    first = newFirst;
    refreshTexts();
    for (std::size_t slot = 0; slot < tiles.size(); ++slot) {
        ItemGridTile& tile = tiles[slot];
        ItemGridTile& old = oldTiles[slot];
        stopAll(tile);
        stopAll(old);
        // The old tile must take over the item before the next lines overwrite it.
        showRow(old, tile.item);
        const int item = first + static_cast<int>(slot);
        showRow(tile, item < count ? item : -1);
        for (ItemGridTile* t : {&tile, &old}) {
            if (t->item >= 0 && t->item == selected) {
                // Looks start at their end so that the outline does not replay while the pages
                // slide.
                start(*t, "outlined", true);
                start(*t, "pressed", true);
            } else {
                start(*t, "default", true);
            }
        }
    }
    layout.startStoryboard(direction > 0 ? "Blockbuster_LeftMove" : "Blockbuster_RightMove",
                           direction > 0 ? timings.blockbusterLeftMove : timings.blockbusterRightMove);
}

void ItemGrid::outline(int slot, bool atEnd) {
    // The slot is -1 when nothing is selected or the selection is on another page.
    if (slot < 0) return;
    start(tiles[static_cast<std::size_t>(slot)], "outlined", atEnd);
    start(tiles[static_cast<std::size_t>(slot)], "pressed", atEnd);
}

// Settles what a selected item n leads to. A page step comes first; otherwise an enabled item lets
// a pending choice stand, an unchanged selection drops it, and a new selection plays the move
// sound and restarts the tile looks.
void ItemGrid::activate(ItemGridLayout& layout, int n, int direction, int previous, bool& choice) {
    const ItemGridItem& item = itemAt(n);
    if (direction != 0) {
        if (!item.enabled) choice = false;
        changePage(layout, direction);
        return;
    }
    if (item.enabled && choice) return;
    if (n == previous) {
        choice = false;
        return;
    }
    sounds.push_back(kItemGridSoundMove);
    const int selectedSlot = tileOf(selected);
    for (int slot = 0; slot < kTilesPerPage; ++slot) {
        if (slot != selectedSlot) start(tiles[static_cast<std::size_t>(slot)], "default", false);
    }
    outline(selectedSlot, false);
    refreshTexts();
    choice = false;
}

// Handles one action per update, in the order select, back, page step, touch. Keeping the earlier
// selection in `previous` lets activate tell a new selection from an old one.
void ItemGrid::handleInput(ItemGridLayout& layout, const ItemGridInput& input, bool& choice, bool& back) {
    const int previous = selected;
    if (input.select) {
        choice = false;
        if (previous >= 0) {
            choice = true;
            // A disabled item turns the choice back to false here, because n equals previous.
            activate(layout, previous, 0, previous, choice);
        }
        return;
    }
    if (input.back) {
        back = true;
        if (previous >= 0) {
            activate(layout, previous, 0, previous, choice);
        } else {
            choice = false;
        }
        return;
    }
    // With 23 items and first = 10, right is allowed as 20 < 23; at first = 20 it is not. Right
    // wins when both steps are possible.
    const int step = input.right && first + kTilesPerPage < count ? 1 : input.left && first > 9 ? -1 : 0;
    if (step != 0) {
        if (previous >= 0) {
            activate(layout, previous, step, previous, choice);
        } else {
            choice = false;
            changePage(layout, step);
        }
        return;
    }
    const bool pressed = input.touch == TouchPhase::pressed;
    if (pressed) {
        const int selectedSlot = tileOf(selected);
        for (int slot = 0; slot < kTilesPerPage; ++slot) {
            const ItemGridTile& tile = tiles[static_cast<std::size_t>(slot)];
            if (tile.item < 0 || !hit(input, geometry.tiles[static_cast<std::size_t>(slot)])) continue;
            // Pressing the selected tile chooses it, while pressing another only selects it, so
            // choosing an unselected item by touch normally takes two presses.
            if (slot == selectedSlot) {
                choice = true;
            } else {
                selected = first + slot;
                items[static_cast<std::size_t>(selected)].isNew = false;
            }
            break;
        }
    }
    int direction = 0;
    if (pressed) {
        if (page() > 0 && hit(input, geometry.leftArrow)) direction = -1;
        if (page() < lastPage() && hit(input, geometry.rightArrow)) direction = 1;
    }
    if (selected >= 0) {
        // Also runs without a touch, where it drops a requested choice if the selected item is
        // disabled.
        activate(layout, selected, direction, previous, choice);
    } else {
        choice = false;
        if (direction != 0) changePage(layout, direction);
    }
}

int ItemGrid::update(float dt, ItemGridLayout& layout, const ItemGridInput& input) {
    // Input is handled only while open; a selection it would read is checked before anything
    // moves, so a bad one leaves the grid as it was.
    const bool handles = state == ItemGridState::Open ||
                         (state == ItemGridState::Opening && layout.storyboardFinished("Blockbuster_On"));
    if (handles) requireSelection();

    // Times advance before input is handled, so a look started in this update still stands at its
    // starting time when it returns.
    for (auto* list : {&tiles, &oldTiles}) {
        for (ItemGridTile& tile : *list) {
            for (ItemTileBoard& board : tile.boards) {
                if (board.running) board.time += dt;
            }
        }
    }
    // Opening can become Open and handle input in the same update.
    if (state == ItemGridState::Opening && layout.storyboardFinished("Blockbuster_On")) {
        state = ItemGridState::Open;
        outline(tileOf(selected), false);
    }
    if (state == ItemGridState::Closing && layout.storyboardFinished("TransitionOn")) state = ItemGridState::Closed;
    if (state == ItemGridState::Closed && clearPictures) {
        for (ItemGridTile& tile : tiles) tile.picture.clear();
        for (int i = 0; i < count; ++i) items[static_cast<std::size_t>(i)].picture.clear();
        clearPictures = false;
    }
    // The caller's requests are the starting values; outside Open they reach the result unchanged.
    bool choice = input.choose;
    bool back = input.cancel;
    if (state == ItemGridState::Open) handleInput(layout, input, choice, back);
    // Follows the input so that the opacities match a page or selection changed just now.
    setLooks();
    // A full fade takes 0.1 seconds: dt = 0.02 moves the opacity by 0.2. Arrows fade out where no
    // page lies in their direction, and on both sides while closing.
    const float stepSize = 10.0f * dt;
    const bool showing = state == ItemGridState::Open || state == ItemGridState::Opening;
    leftArrow = std::clamp(leftArrow + (showing && page() != 0 ? stepSize : -stepSize), 0.0f, 1.0f);
    rightArrow = std::clamp(rightArrow + (showing && page() < lastPage() ? stepSize : -stepSize), 0.0f, 1.0f);
    // A choice takes precedence when both flags are set.
    if (choice) return 1;
    if (back) return -1;
    return 0;
}

// Hands over the queue and empties it, so each sound is reported once.
std::vector<int> ItemGrid::takeSounds() { return std::exchange(sounds, {}); }

bool ItemGrid::takeRoundMenuClose() { return std::exchange(roundMenuClose, false); }

}  // namespace vorel::runtime
