/*
 * Adds one bar to the slot page that opens the settings menu, by keys or by click, and passes
 * events and frames to the menu window while it is open. steer feeds the keys to SlotPageEntry,
 * whose focus and time then drive the highlight in drawButton. Clicks go through consume, which
 * maps the window point to the 320x240 bottom screen and tests it against a box measured from the
 * drawn bar. Drawing and hit test add the same slide, so the clickable area follows the bar while
 * the page moves in.
 */
#include "qol/draw/front_menu.hpp"

#include "frontend/layout_geometry.hpp"

#include <algorithm>
#include <stdexcept>

namespace qol {

namespace fe = vorel::frontend;

namespace {

const char* const kBar = "ListItem3";
const char* const slotPageElements[] = {"canvas2",  "canvas3",   "canvas4",     "canvas5",      "NoticePanelBg", "canvas",
                                        "ListItem1", "ListItem2", "Text_Header", "Text_SubInfo", "Text_Confirm"};
const char* const unusedBarFields[] = {"Text_SlotNum", "Text_Percent", "Text_Location"};

constexpr std::uint32_t kButtonA = 0x01;
constexpr std::uint32_t kButtonUp = 0x40;
constexpr std::uint32_t kButtonDown = 0x80;
constexpr std::uint32_t kTakenButtons = 0xCC1;  // A, Up, Down, X, Y

[[noreturn]] void barFails(const std::string& what) {
    throw std::runtime_error(std::string("settings menu: the slot page bar ") + kBar + " " + what);
}

fe::LayoutBox elementBox(fe::Resources& resources, const std::string& path) {
    const auto box = fe::layoutElementBox(resources, slotPageLayout, path);
    // The message drops the part up to the first slash, because barFails already names the bar.
    if (!box) barFails("has no " + path.substr(path.find('/') + 1));
    return *box;
}

}  // namespace

// A two-state machine: unfocused it only watches for Down on the last slot, focused it consumes
// every step. Leaving the page or touching the screen drops the focus from either state.
StepResult SlotPageEntry::step(const Keys& keys, unsigned rows, unsigned selected, bool onPage, float dt) {
    if (!onPage || keys.touch) {
        focused = false;
        time = 0;
        return {};
    }
    if (!focused) {
        // With three slots this needs slot 2 selected; with no slots the bar cannot take the focus
        // by key. The press that brings the focus is not consumed, so it stays in the input.
        if (keys.down && rows > 0 && selected + 1 >= rows) {
            focused = true;
            time = 0;
        }
        return {};
    }
    if (keys.up) {
        focused = false;
        time = 0;
        // Consumed, so the Up that leaves the bar does not also move the slot selection. It is
        // tested before confirm and wins when both are down.
        return {true, false};
    }
    // The focus is kept on opening, so the bar is still focused when the next step finds the page
    // unchanged.
    if (keys.confirm) return {true, true};
    time += dt;
    return {true, false};
}

bool opensMenu(const fe::Flow& flow) { return flow.screen == fe::Screen::Slot && !flow.confirmed; }

float frontButtonSlide(fe::Resources& resources, float t) {
    const auto& layout = resources.layout(slotPageLayout);
    const auto moving = fe::layoutChildBox(layout, {{"TransitionOn", t}}, "ListItem2");
    const auto rest = fe::layoutChildBox(layout, {}, "ListItem2");
    if (!moving || !rest) throw std::runtime_error("settings menu: the slot page layout has no ListItem2");
    // The horizontal distance of a slot bar from its rest place: at x 300 with rest at 40 the
    // slide is 260, and 0 once it has arrived.
    return (*moving)[0] - (*rest)[0];
}

fe::LayoutScene frontButtonScene(fe::Resources& resources, float highlight) {
    fe::LayoutScene scene;
    for (const char* name : slotPageElements) scene.hidden.insert(name);
    for (const char* name : unusedBarFields) scene.hidden.insert(std::string(kBar) + "/" + name);
    // With the bar at the origin, the offsets given to drawLayout alone decide where it appears.
    scene.positions[kBar] = {0, 0};
    scene.scaleText = true;
    scene.childStoryboards[kBar] = "ButtonHighlight";
    scene.childTimes[kBar] = highlight;
    fe::TextSlot label;
    label.text = frontButtonLabel;
    scene.texts[std::string(kBar) + "/Text_NoData"] = label;
    const std::string hintPath = std::string(kBar) + "/Text_Time";
    const fe::LayoutBox t = elementBox(resources, hintPath);
    fe::TextSlot hint;
    hint.text = frontButtonHint;
    scene.texts[hintPath] = hint;
    scene.scales[hintPath] = {frontButtonHintScale, frontButtonHintScale};
    const fe::LayoutBox b = elementBox(resources, std::string(kBar) + "/Button");
    // Positions the hint relative to the Button element, then moves it left by an eighth of its
    // width. That is half of what the 0.75 scale takes off: a width of 80 shrinks by 20 and moves
    // by 10.
    scene.positions[hintPath] = {t[0] - b[0] - 0.125f * t[2], t[1] - b[1]};
    return scene;
}

// Draws the unhighlighted bar on a clear canvas, finds the bounds of its visible pixels and cuts
// them with the Button_ALL box, so neither transparent margins nor artwork outside that element
// can be clicked.
Box frontButtonBox(fe::Resources& resources) {
    fe::Canvas canvas(320, 240);
    canvas.clearTransparent();
    fe::drawLayout(canvas, resources, slotPageLayout, frontButtonScene(resources, 0), frontButtonPlace.x, frontButtonPlace.y,
                   frontButtonPlace.scale);
    // The bounds start inside out, so the first visible pixel sets all four; a right still at -1
    // means nothing was drawn.
    int left = canvas.width, top = canvas.height, right = -1, bottom = -1;
    for (int y = 0; y < canvas.height; ++y) {
        for (int x = 0; x < canvas.width; ++x) {
            if (canvas.pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(canvas.width) + static_cast<std::size_t>(x)) * 4 + 3] == 0)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0) barFails("draws nothing");
    const auto e = fe::layoutElementBox(resources, slotPageLayout, std::string(kBar) + "/Button_ALL");
    const auto l = fe::layoutElementBox(resources, slotPageLayout, kBar);
    if (!e || !l) barFails("has no Button_ALL");
    // Moves the element from its place in the layout to where the bar is drawn. The size is taken
    // unscaled, which fits because frontButtonPlace.scale is 1.
    const float x0 = (*e)[0] - (*l)[0] + frontButtonPlace.x;
    const float y0 = (*e)[1] - (*l)[1] + frontButtonPlace.y;
    const float x1 = x0 + (*e)[2];
    const float y1 = y0 + (*e)[3];
    const float bx = std::max(x0, static_cast<float>(left));
    const float by = std::max(y0, static_cast<float>(top));
    // The + 1 turns the last visible pixel into an outer edge: pixels 81 to 200 span 120, not 119.
    return {bx, by, std::min(x1, static_cast<float>(right + 1)) - bx, std::min(y1, static_cast<float>(bottom + 1)) - by};
}

PageRect frontBottomScreen(int windowWidth, int windowHeight) {
    const FrontPanels panels = frontPanels(windowWidth, windowHeight, 400, 240);
    if (panels.shown) return panels.page;
    const float w = static_cast<float>(windowWidth);
    const float h = static_cast<float>(windowHeight);
    // Without panels, both screens stand as one 400x480 picture, fitted and centred, with the 320
    // wide bottom screen 40 units in. A 1280x960 window gives scale 2, so the result is x 320, y
    // 480 and 640x480.
    const float s = std::min(h / 480.0f, w / 400.0f);
    return {(w - 400 * s) / 2 + 40 * s, (h - 480 * s) / 2 + 240 * s, 320 * s, 240 * s, s};
}

std::optional<std::array<float, 2>> frontBottomPoint(int windowWidth, int windowHeight, float x, float y) {
    const PageRect r = frontBottomScreen(windowWidth, windowHeight);
    // A window without width or height gives scale 0, which must not reach the divisions below.
    if (!(r.scale > 0)) return std::nullopt;
    const float px = (x - r.x) / r.scale;
    const float py = (y - r.y) / r.scale;
    // The right and bottom edges are outside, so neighbouring areas never share a point; written
    // as a negation, the test also refuses NaN.
    if (!(px >= 0 && px < 320 && py >= 0 && py < 240)) return std::nullopt;
    return std::array<float, 2>{px, py};
}

FrontMenu::FrontMenu(fe::Resources& resources, StoresPorts ports) : resources_(resources), ports_(std::move(ports)) {}

FrontMenu::~FrontMenu() = default;

UiMenuWindow& FrontMenu::window() {
    if (!window_) {
        std::vector<std::string> names;
        for (std::uint32_t key : kLanguageNameKeys) names.push_back(resources_.textForKey("localisation/gametext_uk.loc", key));
        // The ports are moved into the window, so this can run only once; window_ is never reset
        // afterwards.
        window_ = std::make_unique<UiMenuWindow>(std::move(ports_), std::move(names));
    }
    return *window_;
}

void FrontMenu::open() { window().open(); }

bool FrontMenu::isOpen() const { return window_ && window_->isOpen(); }

ui::UiMenu* FrontMenu::menu() { return window_ ? &window_->menu() : nullptr; }

bool FrontMenu::consumeOpen(const SDL_Event& event, int windowWidth, int windowHeight) {
    return isOpen() && window_->consume(event, windowWidth, windowHeight);
}

bool FrontMenu::consume(const SDL_Event& event, int windowWidth, int windowHeight, const fe::Flow& flow) {
    if (isOpen()) return window_->consume(event, windowWidth, windowHeight);
    if (event.type != SDL_MOUSEBUTTONDOWN || event.button.button != SDL_BUTTON_LEFT || !opensMenu(flow)) return false;
    const auto point = frontBottomPoint(windowWidth, windowHeight, static_cast<float>(event.button.x),
                                        static_cast<float>(event.button.y));
    if (!point) return false;
    // Measuring means drawing the bar and scanning the canvas, so it waits for the first click on
    // the bottom screen and is then kept.
    if (!boxKnown_) {
        buttonBox_ = frontButtonBox(resources_);
        boxKnown_ = true;
    }
    Box box = buttonBox_;
    // The slide goes on a copy, because the kept box must stay at the rest position.
    box.x += frontButtonSlide(resources_, flow.screenTime);
    if (!contains(box, (*point)[0], (*point)[1])) return false;
    open();
    return true;
}

bool FrontMenu::present(SDL_Window* sdlWindow) {
    if (!isOpen()) return false;
    int w = 0, h = 0;
    // The drawable size is in pixels and can be larger than the window size on high-density
    // displays.
    SDL_GL_GetDrawableSize(sdlWindow, &w, &h);
    return window_->present(w, h);
}

bool FrontMenu::present(int drawableWidth, int drawableHeight) {
    return isOpen() && window_->present(drawableWidth, drawableHeight);
}

bool FrontMenu::steer(fe::FrontEnd& front, float dt, fe::FrontInput& input) {
    SlotPageEntry::Keys keys;
    keys.up = (input.buttons & kButtonUp) != 0;
    keys.down = (input.buttons & kButtonDown) != 0;
    keys.confirm = (input.buttons & kButtonA) != 0;
    keys.touch = input.pointed;
    const StepResult r = entry_.step(keys, front.flow.slotCount, front.flow.slotRow, opensMenu(front.flow), dt);
    // The keys are cleared in the caller's input, so this has to run before the front end reads
    // it. B is not in the mask and still gets through.
    if (r.consumed) input.buttons &= ~kTakenButtons;
    front.extraEntryFocused = entry_.focused;
    if (r.open) open();
    return r.open;
}

void FrontMenu::drawButton(fe::Canvas& bottom, const fe::Flow& flow) {
    if (!opensMenu(flow)) return;
    const float slide = frontButtonSlide(resources_, flow.screenTime);
    // The storyboard time follows the focus time and then holds: 0.1 s shows 0.1, one second shows
    // 0.267.
    const float highlight = entry_.focused ? std::min(frontButtonHighlightCap, entry_.time) : 0.0f;
    fe::drawLayout(bottom, resources_, slotPageLayout, frontButtonScene(resources_, highlight), slide + frontButtonPlace.x,
                   frontButtonPlace.y, frontButtonPlace.scale);
}

}  // namespace qol
