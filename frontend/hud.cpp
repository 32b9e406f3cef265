/*
 * Keeps and draws the in-game display: hearts, the sliding stud counter, super bricks and the
 * camera lock icon. Callers report events through setHearts(), startBar() and studsBanked();
 * update() advances one shared clock and moves the heart and bar states on, and draw() turns them
 * into storyboard times for the main layout. The stud text and icon are drawn separately on top of
 * that layout, so they read the same panel storyboard to stay in step with it. Durations come from
 * the layout data, not from constants here.
 */
#include "frontend/hud.hpp"

#include "frontend/layout_draw.hpp"
#include "frontend/storyboard.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vorel::frontend {
namespace {

constexpr const char* kMainLayout = "sprites/ui_hud/blend/main.bxaml";
constexpr const char* kHeartLayout = "sprites/ui_hud/blend/images/ui_hearts_control.bxaml";
constexpr const char* kVehicleHeart = "sprites/ui_hud/blend/images/ui_heartvehicle_3ds.bpng";
constexpr const char* kStudSheet = "sprites/commonkolv/pickups_commonstud.btga";
constexpr const char* kCameraLock = "sprites/ui_hud/ui_cameralocked.btga";
constexpr const char* kFont = "frontendfont";
constexpr std::uint8_t kPropertyY = 2;

constexpr std::array<Colour, 4> kStudTints{{
    {238.0f / 255, 238.0f / 255, 238.0f / 255, 1.0f},
    {1.0f, 188.0f / 255, 36.0f / 255, 1.0f},
    {64.0f / 255, 66.0f / 255, 1.0f, 1.0f},
    {160.0f / 255, 66.0f / 255, 1.0f, 208.0f / 255},
}};

}  // namespace

// The length is that of the longest track over all boards of this name. A repeat of 0 counts as
// one pass: tracks of 0.5 s with repeat 0 and 0.2 s with repeat 3 give 0.6 s. An unknown name
// gives 0, which callers must be ready for.
float storyboardLength(const assets::UiLayout& layout, const std::string& name) {
    float length = 0.0f;
    bool any = false;
    for (const assets::UiStoryboard& board : layout.storyboards) {
        if (board.name != name) continue;
        for (const assets::UiTrack& track : board.tracks) {
            const float value = track.repeat != 0 ? track.duration * static_cast<float>(track.repeat) : track.duration;
            if (!any || value > length) length = value;
            any = true;
        }
    }
    return length;
}

// The first track that fits in board, target and property decides; without one the result is 0,
// which as an offset moves nothing.
float evaluateTarget(const assets::UiLayout& layout, const std::string& storyboard, const std::string& target,
                     std::uint8_t property, float time) {
    for (const assets::UiStoryboard& board : layout.storyboards) {
        if (board.name != storyboard) continue;
        for (const assets::UiTrack& track : board.tracks) {
            if (track.name == target && track.property == property) return evaluateTrack(track, time);
        }
    }
    return 0.0f;
}

bool findElement(const assets::UiElement& element, const std::string& name, float parentX, float parentY, float& x,
                 float& y, float& width, float& height) {
    // The parser bounds a layout's depth, so this recursion is bounded too.
    const float ownX = parentX + element.x;
    const float ownY = parentY + element.y;
    if (element.name == name) {
        x = ownX;
        y = ownY;
        width = element.width;
        height = element.height;
        return true;
    }
    for (const assets::UiElement& child : element.children) {
        if (findElement(child, name, ownX, ownY, x, y, width, height)) return true;
    }
    // On failure the output arguments are left as the caller set them.
    return false;
}

Hud::Hud(Resources& r, const HudConfig& c) : resources(r), config(c), superBrickDraw(r) {
    const assets::UiLayout& main = resources.layout(kMainLayout);
    barOnLength = storyboardLength(main, "Studs_ON");
    barOffLength = storyboardLength(main, "Studs_OFF");
    findElement(main.root, "Studs_Count", 0.0f, 0.0f, studBox[0], studBox[1], studBox[2], studBox[3]);
    // A first position at the centre of the counter's box; drawStudBar() moves it to the icon
    // whenever the bar is drawn.
    studSink = {studBox[0] + studBox[2] * 0.5f, studBox[1] + studBox[3] * 0.5f};
    // `hearts` is still 6 here, so the hearts above the configured count start emptying.
    setHearts(config.hearts, false);
}

void Hud::setHearts(std::uint32_t count, bool vehicle) {
    vehicleHeart = vehicle;
    // The old count is needed to animate only hearts that change: going from 3 to 5 starts the
    // fourth and fifth gaining, and an unchanged count restarts nothing.
    const std::uint32_t old = hearts;
    for (std::uint32_t i = 0; i < 6; ++i) {
        if (i < count && i >= old) heartStates[i] = {HeartState::Gaining, 0.0f};
        if (i >= count && i < old) heartStates[i] = {HeartState::Losing, 0.0f};
    }
    // Capped at the number of heart states; the loop above already ignores anything higher.
    hearts = std::min<std::uint32_t>(count, 6);
}

void Hud::restartBar() {
    switch (barState) {
    case StudBarState::Hidden:
        barState = StudBarState::Showing;
        barSince = clock;
        break;
    // A panel already sliding in goes on undisturbed; a shown one only has its hold time started
    // again.
    case StudBarState::Showing: break;
    case StudBarState::Shown: barSince = clock; break;
    case StudBarState::Hiding: {
        // Show again from the point that matches how far the panel had hidden.
        float p = 1.0f;
        if (barOffLength > 0.0f) p = std::clamp((clock - barSince) / barOffLength, 0.0f, 1.0f);
        // Moves the start into the past so that the slide-in begins part way. If a quarter of the
        // hiding has passed, p is 0.25 and showing starts at three quarters of its length,
        // avoiding a jump.
        barSince = clock - (1.0f - p) * barOnLength;
        barState = StudBarState::Showing;
        break;
    }
    }
}

void Hud::startBar(float hold) {
    // Set before the restart and kept in every state; the hold is measured from the moment the
    // panel is fully shown.
    barHold = hold;
    restartBar();
}

void Hud::studsBanked(std::uint32_t type, std::uint64_t total) {
    // An unknown type keeps the former tint, but the total and the bar are still updated.
    if (type <= 3) studType = type;
    studTotal = total;
    barHold = 2.0f;
    // Records the update number, not the time, because bounce() counts in updates.
    bankedAt = updates;
    restartBar();
}

void Hud::update(float dt) {
    clock += dt;
    updates += 1;
    superBricks.update(dt);
    for (HeartAnimation& heart : heartStates) heart.time += dt;

    const assets::UiLayout& heartLayout = resources.layout(kHeartLayout);
    const float gain = storyboardLength(heartLayout, "Gain_Heart");
    const float lose = storyboardLength(heartLayout, "Lose_Heart");
    // Signed on purpose: with no hearts the top index is -1 and matches none, where an unsigned
    // value would wrap.
    const std::int64_t top = static_cast<std::int64_t>(hearts) - 1;
    for (std::int64_t i = 0; i < 6; ++i) {
        HeartAnimation& heart = heartStates[static_cast<std::size_t>(i)];
        switch (heart.state) {
        case HeartState::Still:
        case HeartState::Beating:
            // Only the topmost heart beats. When the count changes, the new top starts beating and
            // a former top below it falls still.
            if (i == top && heart.state == HeartState::Still) heart = {HeartState::Beating, 0.0f};
            else if (i < top && heart.state == HeartState::Beating) heart = {HeartState::Still, 0.0f};
            break;
        case HeartState::Gaining:
            // A gained heart has to finish its animation and be the top one before it beats.
            if (heart.time >= gain && i == top) heart = {HeartState::Beating, 0.0f};
            break;
        case HeartState::Losing:
            if (heart.time >= lose && i == top) heart = {HeartState::Beating, 0.0f};
            break;
        }
    }

    // barSince marks the start of the current phase, so each change to a timed phase sets it anew.
    // A bar called up while hidden slides in, rests for barHold, then slides out.
    const float elapsed = clock - barSince;
    switch (barState) {
    case StudBarState::Showing:
        if (elapsed >= barOnLength) {
            barState = StudBarState::Shown;
            barSince = clock;
        }
        break;
    case StudBarState::Shown:
        if (elapsed >= barHold) {
            barState = StudBarState::Hiding;
            barSince = clock;
        }
        break;
    case StudBarState::Hiding:
        if (elapsed >= barOffLength) barState = StudBarState::Hidden;
        break;
    case StudBarState::Hidden: break;
    }
}

// Translates the bar state into a storyboard and a time in it. The two resting states use the end
// of an animation: Shown is the end of "Studs_ON" and Hidden the end of "Studs_OFF".
const char* Hud::panelStoryboard(float& time) const {
    switch (barState) {
    case StudBarState::Showing: time = clock - barSince; return "Studs_ON";
    case StudBarState::Shown: time = barOnLength; return "Studs_ON";
    case StudBarState::Hiding: time = clock - barSince; return "Studs_OFF";
    case StudBarState::Hidden: break;
    }
    time = barOffLength;
    return "Studs_OFF";
}

float Hud::pageOffsetY() const {
    // Uses the same storyboard and time as draw(), so the separately drawn text follows the panel.
    float time = 0.0f;
    const char* storyboard = panelStoryboard(time);
    return evaluateTarget(resources.layout(kMainLayout), storyboard, "Stud_Count", kPropertyY, time);
}

float Hud::bounce() const {
    // Unsigned arithmetic: only the five update counts from bankedAt on bounce.
    if (updates - 5u < bankedAt) {
        // Half a sine wave: with bankedAt 100, updates 100 to 104 give about 0, 4.7, 7.6, 7.6 and
        // 4.7, and update 105 is back at 0.
        return 8.0f * std::sin(static_cast<float>(updates - bankedAt) * 0.2f * std::numbers::pi_v<float>);
    }
    return 0.0f;
}

StudBarLayout Hud::barLayout() const {
    const float b = bounce();
    const int w = textWidth(resources.font(kFont), resources.extendedCharacters(), std::to_string(studTotal), 0);
    StudBarLayout l;
    l.textX = studBox[0] + studBox[2] * 0.5f;
    l.textY = studBox[1] + pageOffsetY() + studBox[3] * 0.5f;
    // The icon grows by b and moves left by b, so its right edge stays 10 units from the text.
    // Moving it up by half of b keeps its vertical centre in place too.
    l.iconX = l.textX - (static_cast<float>(w) * 0.5f + 32.0f + b);
    l.iconY = l.textY - 0.5f * b + 2.0f;
    l.iconSize = 22.0f + b;
    return l;
}

void Hud::drawStudBar(Canvas& canvas, double time) {
    // Nothing is drawn and studSink keeps its last position.
    if (studTotal == 0 || barState == StudBarState::Hidden) return;
    const StudBarLayout l = barLayout();
    const float b = bounce();
    // The centre of the icon at its current size, half of 22 + b from its corner.
    studSink = {l.iconX + 11.0f + b * 0.5f, l.iconY + 11.0f + b * 0.5f};
    drawText(canvas, resources.font(kFont), resources.extendedCharacters(), std::to_string(studTotal), l.textX, l.textY,
             Align::Centre, Colour{1.0f, 1.0f, 1.0f, 1.0f}, 0, false);
    // 16 frames at 15 frames per second; the frame number is reduced before it becomes an
    // integer, so a huge level time cannot overflow the conversion.
    std::int64_t frame = 0;
    if (time > 0.0) frame = static_cast<std::int64_t>(std::fmod(std::trunc(15.0 * time), 16.0));
    // The sheet holds four frames per row. At 1.5 s, 22 reduces to frame 6, which is column 2 of
    // row 1, at pixel (64, 32).
    const IntRect region{static_cast<int>(frame % 4) * 32, static_cast<int>((frame / 4) % 4) * 32, 32, 32};
    canvas.drawScaled(resources.image(kStudSheet), region, l.iconX, l.iconY, l.iconSize, l.iconSize,
                      kStudTints[studType <= 3 ? studType : 0]);
}

float Hud::boardLength(const std::string& layoutPath, const std::string& storyboard) {
    return storyboardLength(resources.layout(layoutPath), storyboard);
}

void Hud::draw(Canvas& canvas, double time, HudPartSet parts) {
    LayoutScene scene;
    scene.storyboard = "TransitionOn";
    scene.time = clock;
    scene.hidden = hudHiddenLayoutElements(parts);
    // Hidden whatever parts the caller asks for, in addition to those left out by the part set.
    scene.hidden.insert({"userControl", "UI_Strike", "Struggle_Button"});

    // A portrait given by path goes with the generic background; otherwise both pictures come from
    // the configuration.
    const std::string background = portraitPath.empty() ? config.heartsBackground : std::string("generic");
    scene.pictures["UI_HUD_Image_3DS"] = "sprites/ui_hud/blend/images/heartsbg_" + background + ".bpng";
    scene.pictures["UI_portrait"] =
        portraitPath.empty() ? "sprites/portraits/" + config.portrait + ".bpng" : portraitPath;
    if (vehicleHeart) scene.pictures["UI_Heart_Image_3DS"] = kVehicleHeart;

    const float loopLength = boardLength(kHeartLayout, "Loop_Heart");
    for (std::size_t i = 0; i < heartStates.size(); ++i) {
        // Element names count from 1 while the states count from 0.
        const std::string element = "UI_Hearts_" + std::to_string(i + 1) + "_3DS";
        scene.layouts[element] = kHeartLayout;
        const HeartAnimation& heart = heartStates[i];
        switch (heart.state) {
        case HeartState::Losing:
            scene.childStoryboards[element] = "Lose_Heart";
            scene.childTimes[element] = heart.time;
            break;
        case HeartState::Gaining:
            scene.childStoryboards[element] = "Gain_Heart";
            scene.childTimes[element] = heart.time;
            break;
        case HeartState::Beating:
            scene.childStoryboards[element] = "Loop_Heart";
            // A beat storyboard of no length would divide by zero: it rests at its start.
            scene.childTimes[element] = loopLength != 0.0f ? std::fmod(heart.time, loopLength) : 0.0f;
            break;
        case HeartState::Still: break;
        }
    }

    float panelTime = 0.0f;
    const char* panel = panelStoryboard(panelTime);
    scene.playing.push_back({panel, panelTime});

    // Drawn before the parts below, which lie on top of it and are not elements of this scene.
    drawLayout(canvas, resources, kMainLayout, scene, 0.0f, 0.0f, 1.0f);

    // A part's enum value is its bit number in the set, so value 2 is tested with mask 4.
    const auto holds = [parts](HudPart part) { return ((parts >> static_cast<unsigned>(part)) & 1u) != 0; };
    if (holds(HudPart::Studs)) drawStudBar(canvas, time);
    if (holds(HudPart::SuperBricks)) superBrickDraw.draw(canvas, superBricks.view());
    if (holds(HudPart::CameraLock) && cameraLockAlpha > 0.0f) {
        const assets::Image& icon = resources.image(kCameraLock);
        // The opacity passes through a byte (its low eight bits); the remainder is taken in
        // floats so that no out-of-range value is converted.
        const float scaled = std::isfinite(cameraLockAlpha) ? std::fmod(std::trunc(cameraLockAlpha * 255.0f), 256.0f) : 255.0f;
        // An alpha of 0.5 gives 127, while 2.0 gives 510, which wraps to 254. A value that is not
        // finite becomes fully opaque.
        const auto alpha = static_cast<std::uint8_t>(scaled);
        // The bottom edge stays at 230 whatever the height of the picture.
        canvas.drawScaled(icon, IntRect{0, 0, icon.width, icon.height}, 10.0f,
                          230.0f - static_cast<float>(icon.height), static_cast<float>(icon.width),
                          static_cast<float>(icon.height), Colour{1.0f, 1.0f, 1.0f, static_cast<float>(alpha) / 255.0f});
    }
}

}  // namespace vorel::frontend
