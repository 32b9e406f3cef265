/*
 * Runs a ring of menu items as a small state machine driven by named storyboards. `open` fills the
 * ring, `update` advances the clocks once per frame, moves between states when `finished` reports
 * a board done, and turns buttons and touches into moves or a result. `scene` then describes the
 * current frame for drawing. The `playing` list is the shared state: `start` and `stop` edit it,
 * and both the state changes and the picture depend on it. Input is read in the Open state alone.
 */
#include "frontend/round_menu.hpp"

#include "assets/path_name_hash.hpp"
#include "frontend/storyboard.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vorel::frontend {

namespace {

// Depth first from `element`, summing the offsets of every element on the way down.
bool findCentre(const assets::UiElement& element, const std::string& name, float x, float y, MenuPoint& out) {
    x += element.x;
    y += element.y;
    if (element.name == name) {
        out = {x + element.width * 0.5f, y + element.height * 0.5f};
        return true;
    }
    // `x` and `y` are this call's own copies, so siblings all start from the same parent corner.
    // An element at 20 inside a parent at 100, 40 wide, has its centre at 140.
    for (const assets::UiElement& child : element.children) {
        if (findCentre(child, name, x, y, out)) return true;
    }
    return false;
}

constexpr float kTapRadius = 32.0f;
constexpr float kSwipeDistance = 30.0f;

const char* const kHiddenByHand[2] = {"backButton", "selectButton"};
const char* const kButtonImage[5] = {"Button_1_Image", "Button_2_Image", "Button_3_Image", "Button_4_Image",
                                     "Button_5_Image"};
const char* const kButtonNew[5] = {"Button_1_New", "Button_2_New", "Button_3_New", "Button_4_New",
                                   "Button_5_New"};

TextSlot slot(const std::string& text, Align align) {
    TextSlot s;
    s.text = text;
    s.align = align;
    return s;
}

}  // namespace

std::string menuPicturePath(const std::string& picture) {
    std::string path = assets::lowerAscii(picture);
    // Lower-casing comes first, so a name ending in ".PNG" is converted as well.
    if (path.size() > 4 && path.compare(path.size() - 4, 4, ".png") == 0) path.replace(path.size() - 4, 4, ".bpng");
    return path;
}

RoundMenuTimings roundMenuTimings(const assets::UiLayout& layout) {
    RoundMenuTimings t;
    t.transitionOn = longestTrack(layout, "TransitionOn");
    t.transitionOnRound = longestTrack(layout, "TransitionOn_Round");
    t.transitionOffRound = longestTrack(layout, "TransitionOff_Round");
    t.transitionOff = longestTrack(layout, "TransitionOff");
    t.leftMove = longestTrack(layout, "Left_Move");
    t.rightMove = longestTrack(layout, "Right_Move");
    t.loop = longestTrack(layout, "Loop");
    return t;
}

std::array<MenuPoint, 3> roundMenuButtonCentres(const assets::UiLayout& layout) {
    std::array<MenuPoint, 3> centres{};
    const char* const names[3] = {"Button_2", "Button_3", "Button_4"};
    for (std::size_t i = 0; i < 3; ++i) {
        MenuPoint centre{0, 0};
        // A button the layout lacks gets the point (0, 0).
        if (!findCentre(layout.root, names[i], 0, 0, centre)) centre = {0, 0};
        centres[i] = centre;
    }
    return centres;
}

RoundMenu::RoundMenu(const RoundMenuTimings& t, const std::array<MenuPoint, 3>& centres)
    : timings(t), buttonCentres(centres) {}

void RoundMenu::create() {
    // Started at its end, the board already counts as finished, so a following `open` does not
    // wait for it.
    start("TransitionOn", timings.transitionOn, false, true);
    state = RoundMenuState::Closed;
    created = true;
}

void RoundMenu::open(const std::string& folder, std::vector<RoundMenuItem> list, int selected) {
    pictureFolder = folder;
    items = std::move(list);
    // Both flags are reset whatever the caller passed in; a disabled or new item has to be marked
    // in `items` after this call.
    for (RoundMenuItem& item : items) {
        item.enabled = true;
        item.isNew = false;
    }
    if (!created) create();
    roundPending = true;
    // This must follow `create`, which sets the state to Closed.
    state = RoundMenuState::Opening;
    // An index outside the list falls back to 0, which is also the value for an empty list.
    current = selected >= 0 && selected < static_cast<int>(items.size()) ? selected : 0;
    moving = 0;
    refreshTexts();
}

void RoundMenu::close(bool whole) {
    stop("TransitionOn_Round");
    stop("TransitionOn");
    // Stopped boards stay in `playing` with their time frozen, so `scene` still passes on their
    // last pose.
    stop("Loop");
    if (state == RoundMenuState::Open || state == RoundMenuState::Opening) {
        sounds.push_back(kRoundMenuSoundClose);
        start("TransitionOff_Round", timings.transitionOffRound, false, false);
    }
    if (whole && created) start("TransitionOff", timings.transitionOff, false, false);
    // A pending entrance would otherwise start during the close, and `update` skips its Closing
    // check while one is pending.
    roundPending = false;
    state = RoundMenuState::Closing;
}

void RoundMenu::start(const std::string& name, float length, bool loop, bool atEnd) {
    // Removing the old entry keeps names unique, which `finished` relies on because it judges by
    // the first match. The restarted board moves to the back of the list.
    std::erase_if(playing, [&](const Playing& p) { return p.name == name; });
    playing.push_back({name, atEnd ? length : 0.0f, length, loop, true});
}

void RoundMenu::stop(const std::string& name) {
    for (Playing& p : playing) {
        if (p.name == name) p.running = false;
    }
}

// A stopped board and one that is not in the list both count as finished, so waiting on a board
// that was not started cannot hang. A running loop does not finish.
bool RoundMenu::finished(const std::string& name) const {
    for (const Playing& p : playing) {
        if (p.name != name) continue;
        if (!p.running) return true;
        return !p.loop && p.time >= p.length;
    }
    return true;
}

void RoundMenu::endMove() {
    moving = 0;
    stop("Left_Move");
    stop("Right_Move");
    // Shows the ring in the end pose of its entrance, now that `moving` is 0 and `itemAt` has
    // shifted the items by one slot.
    start("TransitionOn_Round", timings.transitionOnRound, false, true);
    // The current item has not changed since the move began, so this second call makes the
    // outgoing text equal to the incoming one.
    refreshTexts();
    start("Loop", timings.loop, true, false);
}

void RoundMenu::refreshTexts() {
    previousText = currentText;
    currentText = items.empty() ? std::string() : items[static_cast<std::size_t>(current)].text;
}

void RoundMenu::setItemText(int index, const std::string& text) {
    if (index < 0 || index >= static_cast<int>(items.size())) return;
    items[static_cast<std::size_t>(index)].text = text;
    if (index == current) refreshTexts();
}

int RoundMenu::itemAt(int slot) const {
    const int n = static_cast<int>(items.size());
    if (n == 0) return -1;
    // Slot 2 holds the current item at rest. During a move `current` is already the new item, and
    // subtracting `moving` keeps the old one in slot 2 while the ring slides: with `current` 1 and
    // `moving` 1, slot 2 gives item 0 and slot 3 gives item 1. Adding n before the second
    // remainder repairs negatives: n 5, current 0, slot 0 gives -2, then 3. A list shorter than
    // five repeats: three items show as 1, 2, 0, 1, 2.
    return ((slot + current - moving - 2) % n + n) % n;
}

float RoundMenu::distance(const MenuPoint& a, const MenuPoint& b) {
    const float dx = a[0] - b[0];
    const float dy = a[1] - b[1];
    return std::sqrt(dx * dx + dy * dy);
}

int RoundMenu::touchDirection(const TouchInput& touch, bool& tapped, bool blocked) {
    int direction = 0;
    if (touch.down) {
        const MenuPoint point{touch.x, touch.y};
        // `trail` is not cleared between touches. At a count of 5 its oldest entry is the first
        // point of this touch; any earlier it would still come from a previous one. After a swipe
        // the next needs more than 15 further frames, so one at 5 allows another at 21.
        if (touchFrames > 4 && (lastSwipe == 0 || lastSwipe + 15 < touchFrames)) {
            const MenuPoint& oldest = trail[3];
            if (distance(point, oldest) > kSwipeDistance) {
                lastSwipe = touchFrames;
                // The distance covers both axes, but the direction comes from x alone: a finger
                // moving right gives -1, the previous item.
                direction = oldest[0] < point[0] ? -1 : 1;
            }
        }
        ++touchFrames;
        for (std::size_t i = trail.size() - 1; i > 0; --i) trail[i] = trail[i - 1];
        trail[0] = lastPoint;
        lastPoint = point;
        return direction;
    }
    // On release, a touch of 1 to 9 frames that made no swipe is a tap, judged by its last point.
    // `blocked` drops it when the select button is pressed in the same frame.
    if (!blocked && touchFrames >= 1 && touchFrames <= 9 && lastSwipe == 0) {
        if (distance(lastPoint, buttonCentres[1]) <= kTapRadius) {
            tapped = true;
        } else if (distance(lastPoint, buttonCentres[2]) <= kTapRadius) {
            direction = 1;
        } else if (distance(lastPoint, buttonCentres[0]) <= kTapRadius) {
            direction = -1;
        }
    }
    touchFrames = 0;
    lastSwipe = 0;
    return direction;
}

int RoundMenu::update(float dt, const RoundMenuInput& input) {
    for (Playing& p : playing) {
        if (!p.running) continue;
        p.time += dt;
        // The remainder carries over, so the loop keeps its pace: 2.2 seconds on a 2-second board
        // becomes 0.2. The length test avoids a remainder by zero.
        if (p.loop && p.length > 0) p.time = std::fmod(p.time, p.length);
    }
    if (roundPending && finished("TransitionOn")) {
        roundPending = false;
        start("TransitionOn_Round", timings.transitionOnRound, false, false);
    }
    // While the entrance is pending, "TransitionOn_Round" may be absent from the list and would
    // count as finished, opening the menu too early.
    if (!roundPending) {
        if (state == RoundMenuState::Opening && finished("TransitionOn_Round")) {
            state = RoundMenuState::Open;
            start("Loop", timings.loop, true, false);
        } else if (state == RoundMenuState::Closing && finished("TransitionOff_Round")) {
            stop("Left_Move");
            stop("Right_Move");
            state = RoundMenuState::Closed;
        }
    }
    if (moving != 0 && finished(moving > 0 ? "Left_Move" : "Right_Move")) {
        // Leaving here skips `endMove`, which would restart the idle loop and the entrance pose on
        // a closing ring.
        if (state == RoundMenuState::Closed || state == RoundMenuState::Closing) return 0;
        endMove();
    }
    if (state != RoundMenuState::Open) return 0;

    bool tapped = input.select;
    const int touched = touchDirection(input.touch, tapped, input.select);
    int direction = 0;
    // Buttons take precedence over touch, and left with right together counts as right.
    if (input.left) {
        direction = input.right ? 1 : -1;
    } else if (input.right) {
        direction = 1;
    } else {
        direction = touched;
    }
    const int n = static_cast<int>(items.size());
    if (direction != 0 && n > 0) {
        sounds.push_back(kRoundMenuSoundMove);
        if (direction < 0) {
            start("Right_Move", timings.rightMove, false, false);
        } else {
            start("Left_Move", timings.leftMove, false, false);
        }
        moving = direction;
        // Wraps at both ends: with five items, 4 plus 1 gives 0 and 0 minus 1 gives 4.
        current = ((current + direction) % n + n) % n;
        refreshTexts();
    }
    // Tested after the move, so a select in the same frame as a move chooses the new item. An
    // empty list still reports 1, while a disabled item falls through to the back button.
    if (tapped && (n == 0 || items[static_cast<std::size_t>(current)].enabled)) return 1;
    if (input.back) return -1;
    return 0;
}

LayoutScene RoundMenu::scene() const {
    LayoutScene scene;
    // The first entry becomes the scene's main storyboard and the rest go into its extra list,
    // stopped ones included.
    for (std::size_t i = 0; i < playing.size(); ++i) {
        if (i == 0) {
            scene.storyboard = playing[i].name;
            scene.time = playing[i].time;
        } else {
            scene.playing.push_back({playing[i].name, playing[i].time});
        }
    }
    for (const char* name : kHiddenByHand) scene.hidden.insert(name);
    for (int i = 0; i < 5; ++i) {
        const int item = itemAt(i);
        const RoundMenuItem* shown = item >= 0 ? &items[static_cast<std::size_t>(item)] : nullptr;
        if (shown != nullptr && !shown->picture.empty()) {
            scene.pictures[kButtonImage[i]] = menuPicturePath(pictureFolder + "/" + shown->picture);
        } else {
            scene.hidden.insert(kButtonImage[i]);
        }
        if (shown == nullptr || !shown->isNew) scene.hidden.insert(kButtonNew[i]);
    }
    scene.texts["TEXT_Title"] = slot(title, Align::Left);
    scene.texts["TEXT_Subtitle"] = slot(subtitle, Align::Left);
    scene.texts["TEXT_Icon"] = slot(currentText, Align::Centre);
    scene.texts["TEXT_Icon_In"] = slot(currentText, Align::Centre);
    // The slide needs both texts at once: the new one comes in while the old one goes out.
    scene.texts["TEXT_Icon_Out"] = slot(previousText, Align::Centre);
    return scene;
}

// The exchange leaves the queue empty, so a sound is handed out once.
std::vector<int> RoundMenu::takeSounds() { return std::exchange(sounds, {}); }

}  // namespace vorel::frontend
