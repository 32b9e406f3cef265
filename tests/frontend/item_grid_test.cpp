/*
 * Exercises ItemGrid, a pager that shows ten items at a time, against a fake host layout. The grid
 * asks the host to start storyboards and polls it for their end, so a test moves the grid from
 * Opening to Open, or from Closing to Closed, by calling finish on the fake and then update. Input
 * is passed to update, which returns 1 for a choice, -1 for back or cancel and 0 otherwise. Sounds
 * pile up in the grid until takeSounds empties them, so tests drain them before checking what a
 * step adds.
 */
#include "frontend/item_grid.hpp"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace vorel::runtime {
namespace {

// A host layout that records what the grid starts and says a storyboard has finished once
// the test lets it.
class FakeLayout : public ItemGridLayout {
public:
    // Starting a name again marks it as running even if it had finished before, so each start
    // needs its own finish call.
    void startStoryboard(const std::string& name, float length) override {
        started.push_back(name);
        lengths[name] = length;
        running[name] = true;
    }
    // A storyboard that was never started counts as finished.
    bool storyboardFinished(const std::string& name) const override {
        const auto it = running.find(name);
        return it == running.end() || !it->second;
    }
    void finish(const std::string& name) { running[name] = false; }

    std::vector<std::string> started;
    std::map<std::string, float> lengths;
    std::map<std::string, bool> running;
};

// The nine lengths all differ, so a storyboard started with the wrong one shows up in the checks.
ItemGridTimings timings() { return {0.5f, 0.4f, 0.3f, 0.35f, 0.1f, 0.2f, 0.25f, 0.15f, 0.05f}; }

// Tiles in two rows of five, 40 pixels apart, radius 15; arrows at the sides.
ItemGridGeometry geometry() {
    ItemGridGeometry g;
    for (int i = 0; i < 10; ++i) {
        // Slot 7, for example, is column 2 of row 1, with its centre at (140, 120).
        g.tiles[static_cast<std::size_t>(i)] = {60.0f + 40.0f * static_cast<float>(i % 5),
                                                 80.0f + 40.0f * static_cast<float>(i / 5), 15.0f};
    }
    g.leftArrow = {15, 100, 10};
    g.rightArrow = {305, 100, 10};
    g.leftArrowOpacity = 0.75f;
    g.rightArrowOpacity = 0.25f;
    return g;
}

// The phase defaults to pressed because that is the one that counts as a hit; the other phases are
// passed to show that they do nothing.
ItemGridInput touchAt(float x, float y, TouchPhase phase = TouchPhase::pressed) {
    ItemGridInput in;
    in.touch = phase;
    in.x = x;
    in.y = y;
    return in;
}

// A grid of 13 items opened with all of them and run until Open.
struct OpenGrid {
    // size is how many items the grid owns and count how many of them are shown. The grid leaves
    // Opening only in an update after the host's storyboard has finished, and the sounds made so
    // far are dropped so that a test sees just its own.
    explicit OpenGrid(int count = 13, int selected = -1, int size = 13) : grid(timings(), geometry(), size) {
        grid.open(layout, count, nullptr, selected);
        layout.finish("Blockbuster_On");
        grid.update(0.01f, layout, {});
        EXPECT_EQ(grid.state, ItemGridState::Open);
        grid.takeSounds();
    }
    FakeLayout layout;
    ItemGrid grid;
};

// Finds the first board of that name, or null. The pointer goes into the tile's own list, so it
// must not be kept across an update that changes the boards.
const ItemTileBoard* board(const ItemGridTile& tile, const std::string& name) {
    for (const auto& b : tile.boards) {
        if (b.name == name) return &b;
    }
    return nullptr;
}

TEST(ItemGrid, ConstructionAndOpening) {
    ItemGrid grid(timings(), geometry(), 13);
    EXPECT_EQ(grid.items.size(), 13u);
    EXPECT_FLOAT_EQ(grid.leftArrow, 0.75f);
    EXPECT_FLOAT_EQ(grid.rightArrow, 0.25f);
    // A negative size is treated as 0 items.
    EXPECT_TRUE(ItemGrid(timings(), geometry(), -3).items.empty());

    FakeLayout layout;
    const std::vector<std::string> texts{"a", "b", "c"};
    grid.items[4].picture = "p4";
    grid.open(layout, 40, &texts, -1);
    EXPECT_EQ(grid.count, 13);  // clamped to the items there are
    EXPECT_EQ(layout.started, std::vector<std::string>{"Blockbuster_On"});
    EXPECT_FLOAT_EQ(layout.lengths["Blockbuster_On"], 0.5f);
    EXPECT_EQ(grid.state, ItemGridState::Opening);
    EXPECT_EQ(grid.items[1].text, "b");
    // Only three texts were passed, so items from index 3 on get an empty one.
    EXPECT_EQ(grid.items[5].text, "");
    EXPECT_EQ(grid.tiles[4].picture, "p4");
    EXPECT_EQ(grid.tiles[9].item, 9);
    // The old tiles hold the page that is moving out; before the first page turn they show no
    // item.
    EXPECT_EQ(grid.oldTiles[0].item, -1);
    ASSERT_EQ(grid.tiles[0].boards.size(), 2u);
    EXPECT_EQ(grid.tiles[0].boards[0].name, "Show");
    EXPECT_EQ(grid.tiles[0].boards[1].name, "default");
    // With nothing selected the text is a single space, not an empty string.
    EXPECT_EQ(grid.selectedText, " ");
    // Thirteen items at ten a page need two pages.
    EXPECT_EQ(grid.pageText, "1/2");
    // Input waits for the host's opening storyboard.
    ItemGridInput right;
    right.right = true;
    EXPECT_EQ(grid.update(0.01f, layout, right), 0);
    EXPECT_EQ(grid.first, 0);
}

TEST(ItemGrid, ThirteenItemsPageRight) {
    OpenGrid g;
    ItemGridInput right;
    right.right = true;
    g.grid.update(0.01f, g.layout, right);
    EXPECT_EQ(g.grid.first, 10);
    EXPECT_EQ(g.grid.takeSounds(), std::vector<int>{24});
    // Going to the next page moves the tiles to the left, hence LeftMove for a right input; going
    // back starts RightMove.
    EXPECT_EQ(g.layout.started.back(), "Blockbuster_LeftMove");
    EXPECT_FLOAT_EQ(g.layout.lengths["Blockbuster_LeftMove"], 0.3f);
    EXPECT_EQ(g.grid.pageText, "2/2");
    EXPECT_EQ(g.grid.page(), 1);
    EXPECT_EQ(g.grid.pages(), 2);
    for (int slot = 0; slot < 10; ++slot) {
        const ItemGridTile& tile = g.grid.tiles[static_cast<std::size_t>(slot)];
        const ItemGridTile& old = g.grid.oldTiles[static_cast<std::size_t>(slot)];
        // The outgoing tiles keep items 0 to 9 while the new ones take 10 to 12. Slots 3 to 9 have
        // no item left and show a half-opaque back.
        EXPECT_EQ(old.item, slot);
        if (slot < 3) {
            EXPECT_EQ(tile.item, 10 + slot);
            EXPECT_EQ(tile.backOpacity, std::optional<float>(1.0f));
        } else {
            EXPECT_EQ(tile.item, -1) << slot;
            EXPECT_TRUE(tile.picture.empty());
            EXPECT_EQ(tile.backOpacity, std::optional<float>(0.5f)) << slot;
        }
        // Every earlier board stopped; the new look sits at its end.
        for (const ItemTileBoard& b : tile.boards) {
            if (b.name == "default") {
                // 0.05 is the full length of the default look, so the new page appears settled and
                // does not animate into place.
                EXPECT_FLOAT_EQ(b.time, 0.05f);
            } else {
                EXPECT_FALSE(b.running) << b.name;
            }
        }
    }
    // The last page: right does nothing more, left goes back.
    g.grid.update(0.01f, g.layout, right);
    EXPECT_EQ(g.grid.first, 10);
    EXPECT_TRUE(g.grid.takeSounds().empty());
    ItemGridInput left;
    left.left = true;
    g.grid.update(0.01f, g.layout, left);
    EXPECT_EQ(g.grid.first, 0);
    EXPECT_EQ(g.layout.started.back(), "Blockbuster_RightMove");
}

TEST(ItemGrid, RightArrowTouchPagesToo) {
    OpenGrid g;
    // The point is 9 below the arrow's centre, inside its radius of 10.
    g.grid.update(0.01f, g.layout, touchAt(305, 109));
    EXPECT_EQ(g.grid.first, 10);
    OpenGrid h;
    h.grid.update(0.01f, h.layout, touchAt(15, 100));  // no page to the left
    EXPECT_EQ(h.grid.first, 0);
}

TEST(ItemGrid, TouchSelectsThenChooses) {
    OpenGrid g;
    g.grid.items[2].isNew = true;
    g.grid.items[2].text = "two";
    // (140, 80) is the centre of slot 2. The first touch only selects, so it returns 0, but it
    // also clears the item's new mark and plays a sound.
    EXPECT_EQ(g.grid.update(0.01f, g.layout, touchAt(140, 80)), 0);
    EXPECT_EQ(g.grid.selected, 2);
    EXPECT_FALSE(g.grid.items[2].isNew);
    EXPECT_EQ(g.grid.takeSounds(), std::vector<int>{18});
    EXPECT_EQ(g.grid.selectedText, "two");
    // The order of the boards matters: the pressed look comes last on the selected tile, where an
    // unselected one ends with default.
    EXPECT_EQ(g.grid.tiles[2].boards.back().name, "pressed");
    EXPECT_NE(board(g.grid.tiles[2], "outlined"), nullptr);
    EXPECT_EQ(g.grid.tiles[3].boards.back().name, "default");
    // The selected tile again: a choice.
    EXPECT_EQ(g.grid.update(0.01f, g.layout, touchAt(140, 95)), 1);
    EXPECT_TRUE(g.grid.takeSounds().empty());
    // Select also chooses it; back reports back.
    ItemGridInput select;
    select.select = true;
    EXPECT_EQ(g.grid.update(0.01f, g.layout, select), 1);
    ItemGridInput back;
    back.back = true;
    EXPECT_EQ(g.grid.update(0.01f, g.layout, back), -1);
}

TEST(ItemGrid, TouchesThatChangeNothing) {
    struct Case {
        const char* what;
        ItemGridInput input;
    };
    // Page 2 is used because items 10 to 12 fill only slots 0 to 2, which leaves slot 4 empty.
    // Slot 0 does hold an item, so the held and released cases fail on their phase alone.
    OpenGrid paged;
    ItemGridInput right;
    right.right = true;
    paged.grid.update(0.01f, paged.layout, right);
    paged.grid.takeSounds();
    const Case cases[] = {
        {"outside every circle", touchAt(250, 200)},
        {"held", touchAt(60, 80, TouchPhase::held)},
        {"released", touchAt(60, 80, TouchPhase::released)},
        {"empty slot", touchAt(60 + 40 * 4, 80)},  // slot 4 of page 2 shows nothing
    };
    for (const Case& c : cases) {
        const int selected = paged.grid.selected;
        const int first = paged.grid.first;
        EXPECT_EQ(paged.grid.update(0.01f, paged.layout, c.input), 0) << c.what;
        EXPECT_EQ(paged.grid.selected, selected) << c.what;
        EXPECT_EQ(paged.grid.first, first) << c.what;
        EXPECT_TRUE(paged.grid.takeSounds().empty()) << c.what;
    }
}

// The item is disabled after it was selected, so both ways of choosing it are refused while the
// selection itself stays.
TEST(ItemGrid, DisabledSelectedItemNeitherChoosesNorChanges) {
    OpenGrid g;
    g.grid.update(0.01f, g.layout, touchAt(60, 80));
    g.grid.takeSounds();
    g.grid.items[0].enabled = false;
    EXPECT_EQ(g.grid.update(0.01f, g.layout, touchAt(60, 80)), 0);
    ItemGridInput select;
    select.select = true;
    EXPECT_EQ(g.grid.update(0.01f, g.layout, select), 0);
    EXPECT_EQ(g.grid.selected, 0);
    EXPECT_TRUE(g.grid.takeSounds().empty());
}

TEST(ItemGrid, NoSelectionAndOnePage) {
    // Nine items fit on one page, so there is no page text and neither direction does anything.
    OpenGrid g(9, -1, 13);
    EXPECT_EQ(g.grid.pageText, "");
    EXPECT_EQ(g.grid.selectedText, " ");
    ItemGridInput in;
    in.select = true;
    EXPECT_EQ(g.grid.update(0.01f, g.layout, in), 0);
    in = {};
    in.right = true;
    g.grid.update(0.01f, g.layout, in);
    in = {};
    in.left = true;
    g.grid.update(0.01f, g.layout, in);
    EXPECT_EQ(g.grid.first, 0);
    EXPECT_TRUE(g.grid.takeSounds().empty());
    // Ten steps of 0.02 s make 0.2 s, twice the time that an arrow needs to fade out.
    for (int i = 0; i < 10; ++i) g.grid.update(0.02f, g.layout, {});
    EXPECT_FLOAT_EQ(g.grid.leftArrow, 0.0f);
    EXPECT_FLOAT_EQ(g.grid.rightArrow, 0.0f);
    for (const auto& tile : g.grid.tiles) {
        for (const auto& b : tile.boards) EXPECT_NE(b.name, "outlined");
    }
}

TEST(ItemGrid, EmptyGridShowsOneEmptyPage) {
    OpenGrid g(0, -1, 13);
    // The page count does not drop below 1, even without items.
    EXPECT_EQ(g.grid.pages(), 1);
    EXPECT_EQ(g.grid.pageText, "");
    for (int i = 0; i < 10; ++i) g.grid.update(0.02f, g.layout, touchAt(305, 100));
    EXPECT_FLOAT_EQ(g.grid.rightArrow, 0.0f);
    EXPECT_EQ(g.grid.first, 0);
    EXPECT_TRUE(g.grid.takeSounds().empty());
}

// Opacity changes by dt / 0.1: 0.05 s moves each arrow by 0.5, and 0.06 s would move it by 0.6 but
// is cut off at 1 and 0.
TEST(ItemGrid, ArrowsFadeInATenthOfASecond) {
    OpenGrid g;  // page 0 of 2: the right arrow rises, the left falls
    g.grid.rightArrow = 0;
    g.grid.leftArrow = 1;
    g.grid.update(0.05f, g.layout, {});
    EXPECT_FLOAT_EQ(g.grid.rightArrow, 0.5f);
    EXPECT_FLOAT_EQ(g.grid.leftArrow, 0.5f);
    g.grid.update(0.06f, g.layout, {});
    EXPECT_FLOAT_EQ(g.grid.rightArrow, 1.0f);
    EXPECT_FLOAT_EQ(g.grid.leftArrow, 0.0f);
}

TEST(ItemGrid, CloseAndTheRoundMenuRequest) {
    OpenGrid g;
    g.grid.items[1].picture = "pic";
    g.grid.tiles[1].picture = "pic";
    g.grid.close(g.layout, false, true);
    EXPECT_EQ(g.grid.state, ItemGridState::Closing);
    EXPECT_EQ(g.layout.started.back(), "TransitionOn");
    EXPECT_EQ(g.grid.tiles[9].boards.back().name, "Hide");
    const std::size_t starts = g.layout.started.size();
    // This call passes both flags the other way round. The unchanged number of starts and the kept
    // clearPictures show that the first request still stands.
    g.grid.close(g.layout, true, false);  // ignored while closing
    EXPECT_EQ(g.layout.started.size(), starts);
    EXPECT_TRUE(g.grid.clearPictures);
    ItemGridInput choose;
    choose.choose = true;
    EXPECT_EQ(g.grid.update(0.01f, g.layout, choose), 1);  // reported in any state
    g.layout.finish("TransitionOn");
    ItemGridInput cancel;
    cancel.cancel = true;
    // The update that notices the finished storyboard closes the grid and still reports the
    // cancel. The pictures are cleared at that moment, from the items and from the tiles.
    EXPECT_EQ(g.grid.update(0.01f, g.layout, cancel), -1);
    EXPECT_EQ(g.grid.state, ItemGridState::Closed);
    EXPECT_TRUE(g.grid.items[1].picture.empty());
    EXPECT_TRUE(g.grid.tiles[1].picture.empty());
    EXPECT_TRUE(g.grid.takeRoundMenuClose());
    // Taking the request also resets it, so the host acts on it once.
    EXPECT_FALSE(g.grid.takeRoundMenuClose());
}

TEST(ItemGrid, BadIndexesThrowBeforeAnythingChanges) {
    OpenGrid g;
    const auto before = g.grid.items;
    // Valid indexes run from 0 to 12, so 13 is the first one past the end.
    EXPECT_THROW(g.grid.setPicture(13, "x"), std::out_of_range);
    EXPECT_THROW(g.grid.setText(-1, "x"), std::out_of_range);
    EXPECT_EQ(g.grid.items[0].text, before[0].text);

    // A selection outside the items: opening refuses it before starting anything.
    FakeLayout layout;
    ItemGrid grid(timings(), geometry(), 5);
    EXPECT_THROW(grid.open(layout, 5, nullptr, 7), std::out_of_range);
    EXPECT_TRUE(layout.started.empty());
    EXPECT_EQ(grid.state, ItemGridState::Closed);
    EXPECT_EQ(grid.selected, -1);

    // An update that would read a bad selection leaves the boards and state alone.
    OpenGrid h(13, 3);
    // Writing the field directly skips the check made on opening. The update must find the bad
    // index before it advances any time, turns the page or queues a sound, so an exception leaves
    // the grid as it was.
    h.grid.selected = 40;
    const float time = h.grid.tiles[0].boards.back().time;
    ItemGridInput right;
    right.right = true;
    EXPECT_THROW(h.grid.update(0.5f, h.layout, right), std::out_of_range);
    EXPECT_FLOAT_EQ(h.grid.tiles[0].boards.back().time, time);
    EXPECT_EQ(h.grid.first, 0);
    EXPECT_TRUE(h.grid.sounds.empty());
}

// Item 12 lies on page 12 / 10 = 1, which starts at item 10, so it is shown in slot 12 - 10 = 2.
TEST(ItemGrid, OpeningOnALaterPageOutlinesTheSelection) {
    OpenGrid g(13, 12);
    EXPECT_EQ(g.grid.first, 10);
    EXPECT_EQ(g.grid.pageText, "2/2");
    EXPECT_NE(board(g.grid.tiles[2], "outlined"), nullptr);
    EXPECT_EQ(g.grid.tiles[2].boards.back().name, "pressed");
}

TEST(ItemGrid, HitCountsTheRim) {
    const ItemGridCircle c{10, 10, 5};
    // The offset (3, 4) has length 5, exactly the radius, and counts. With 4.01 the squared
    // distance is 25.08 against 25 and misses.
    EXPECT_TRUE(ItemGrid::hit(touchAt(13, 14), c));
    EXPECT_FALSE(ItemGrid::hit(touchAt(13, 14.01f), c));
    EXPECT_FALSE(ItemGrid::hit(touchAt(10, 10, TouchPhase::held), c));
}

}  // namespace
}  // namespace vorel::runtime
