/*
 * Turns the state of the flow into pictures, texts and touch boxes for two canvases. update()
 * advances the flow and loads subtitles when the intro begins; draw() and targets() then read the
 * flow's screen, timers and rows without changing them. Alert pages come from shared builders, so
 * what is drawn and what can be touched have the same options. Texts are looked up by key in a
 * file chosen by the current language, so a new choice shows at the next draw.
 */
#include "frontend/front_end.hpp"

#include "frontend/bitmap_text.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace vorel::frontend {

namespace {

constexpr Colour kWhite{1, 1, 1, 1};

// Text keys of the pages.
constexpr std::uint32_t kBootHeaderEarly = 0x12e3d762;  // systemtext
constexpr std::uint32_t kBootHeader = 0x84828812;       // systemtext
constexpr std::uint32_t kSavingText = 0x2c824a40;       // systemtext
constexpr std::uint32_t kSavingHeader = 0xcbafe6a8;     // systemtext
constexpr std::uint32_t kOk = 0xe3f70996;               // systemtext
constexpr std::uint32_t kBack = 0x08be4916;             // systemtext
constexpr std::uint32_t kNoData = 0xd7476f00;           // systemtext
constexpr std::uint32_t kSlotInfo = 0xe2117397;         // systemtext
constexpr std::uint32_t kSelect = 0x715c59fc;           // gametext
constexpr std::uint32_t kExtra = 0x24d3ab6b;            // gametext
constexpr std::uint32_t kAutosaveText = 0xa5e2f63f;     // gametext
constexpr std::uint32_t kAutosaveOption = 0x004f13bc;   // gametext
constexpr std::uint32_t kLoadingText = 0x9e318a31;      // gametext
constexpr std::uint32_t kLoadingHint = 0x926950e8;      // hinttext
constexpr std::uint32_t kCardText = 0x42ef3429;         // hinttext

constexpr const char* kGameText = "gametext";
constexpr const char* kSystemText = "systemtext";
constexpr const char* kHintText = "hinttext";

// The body text key of each prompt page (0 and 7 share one).
constexpr std::uint32_t kPromptText[8] = {0x65213108, 0x4617a2ca, 0x62ab3f48, 0x62ab3f49,
                                          0x64301deb, 0x71ba2807, 0xe10321ee, 0x65213108};

}  // namespace

// One host serves both sides: the flow opens and advances movies on it, while this class fetches
// frames and audio from it.
FrontEnd::FrontEnd(Resources& res, PictureHost* pictureHost, FlowConfig config)
    : resources(res), host(pictureHost), flow(pictureHost, std::move(config)) {}

std::string FrontEnd::suffix() const { return localisationSuffix(flow.language); }

std::string FrontEnd::textFile(const char* name) const {
    // With language 4, "gametext" becomes "localisation/gametext_de.loc".
    return std::string("localisation/") + name + "_" + suffix() + ".loc";
}

std::string FrontEnd::text(const char* file, std::uint32_t key) const {
    return resources.textForKey(textFile(file), key);
}

void FrontEnd::update(float dt, const FrontInput& input) {
    flow.update(dt, input);
    // Compared after the flow has moved, so the subtitles are loaded in the same update that
    // enters the intro, before its first frame is drawn.
    if (flow.screen != lastScreen) {
        lastScreen = flow.screen;
        if (lastScreen == Screen::Intro) loadIntroSubtitles();
    }
}

void FrontEnd::loadIntroSubtitles() {
    // Cleared first, so a missing or unreadable file cannot leave cues from an earlier run.
    cues.clear();
    const std::string s = suffix();
    for (const std::string& path :
         {"cutscenes/01_gameintro_" + s + ".srt", "cutscenes/01_gameintro_" + s + "_" + s + ".srt"}) {
        // For "de" this tries "01_gameintro_de.srt", then "01_gameintro_de_de.srt". The second
        // name is used only when the first does not exist: the return below also ends the search
        // after a failed parse.
        if (!resources.has(path)) continue;
        try {
            cues = assets::parseSubtitles(resources.bytes(path), resources.extendedCharacters());
        } catch (const std::runtime_error& error) {
            // Subtitles that cannot be read leave the movie itself to play.
            reports.push_back("movie 01_gameintro: subtitles " + path + " not read: " + error.what());
        }
        return;
    }
}

std::vector<std::string> FrontEnd::subtitleLines() const {
    // The cues stay loaded after the intro, so this test keeps them off later screens.
    if (flow.screen != Screen::Intro) return {};
    return assets::subtitleLinesAt(cues, flow.movieSeconds);
}

std::vector<std::string> FrontEnd::takeReports() { return std::exchange(reports, {}); }

std::vector<std::uint8_t> FrontEnd::takeMovieAudio() {
    if (host == nullptr) return {};
    return host->takeAudio();
}

AlertPage FrontEnd::promptPage() const {
    AlertPage page;
    page.second = true;
    // promptTime restarts with each page, whereas screenTime runs on across all of them.
    page.time = flow.promptTime;
    const auto p = static_cast<std::size_t>(flow.prompt);
    // The bound keeps a prompt value outside the enum from reading past the table.
    page.text = text(kGameText, kPromptText[p < 8 ? p : 0]);
    const std::string ok = text(kSystemText, kOk);
    // P1 and P3 offer two options; they are the same two pages on which Flow::updatePrompt() reads
    // B.
    switch (flow.prompt) {
        case Prompt::P1:
            page.options = {{text(kGameText, 0x2c187527), 0}, {text(kGameText, 0x004e1381), 1}};
            break;
        case Prompt::P3:
            page.options = {{ok, 0}, {text(kSystemText, kBack), 1}};
            break;
        default:
            page.options = {{ok, 0}};
            break;
    }
    return page;
}

AlertPage FrontEnd::autosavePage() const {
    AlertPage page;
    page.text = text(kGameText, kAutosaveText);
    page.options = {{text(kGameText, kAutosaveOption), 0}};
    page.second = true;
    page.time = flow.screenTime;
    return page;
}

PageTargets FrontEnd::targets() const {
    // draw() leaves the canvases black in this state, so there must be nothing to touch either.
    if (flow.skip > 0) return {};
    switch (flow.screen) {
        case Screen::Language:
            // Nine rows, matching kLanguageRowKeys and the highest row, 8, that Flow::update()
            // accepts.
            return languageListTargets(resources, 9);
        case Screen::Prompt:
            return alertPageTargets(resources, promptPage());
        case Screen::Autosave:
            return alertPageTargets(resources, autosavePage());
        case Screen::Slot: {
            // The choice is fixed while the confirmation runs, so the boxes go away.
            if (flow.confirmed) return {};
            // The extra box depends on the selected row holding a save; the size test comes first
            // because slots may be shorter than slotCount or empty.
            const bool extra = flow.slotRow < flow.slots.size() && flow.slots[flow.slotRow].inUse;
            return slotPageTargets(resources, flow.slotCount, extra, flow.screenTime);
        }
        default:
            return {};
    }
}

void FrontEnd::drawMovie(Canvas& top) {
    // frames is 0 when a screen has been entered but no update has counted on it yet, so the movie
    // has not been advanced.
    if (host == nullptr || flow.frames == 0) return;
    const assets::Image& frame = host->frame();
    // A picture without pixels yet (right after opening) shows nothing.
    if (frame.rgba.size() < static_cast<std::size_t>(std::max(frame.width, 0)) * std::max(frame.height, 0) * 4) return;
    // A frame larger than 400 by 240 is cut at the right and bottom; a smaller one keeps its size
    // in the top left corner.
    top.draw(frame, {0, 0, std::min(frame.width, 400), std::min(frame.height, 240)}, 0, 0, kWhite);
}

void FrontEnd::drawBoot(Canvas& bottom) {
    const float t = flow.screenTime;
    AlertPage page;
    page.time = t;
    if (t < 1.0f) {
        page.header = text(kSystemText, kBootHeaderEarly);
    } else {
        page.header = text(kSystemText, kBootHeader);
        page.text = text(kSystemText, kSavingText);
    }
    drawAlertPage(bottom, resources, page);
    // The spinner fades in over 0.6 s: at 0.3 s its opacity is 0.5.
    drawSaveSpinner(bottom, resources, t, std::min(t / 0.6f, 1.0f));
    // Comes last so that it darkens the page and the spinner together. The factor is 1 at 2.5 s,
    // 0.5 at 2.75 s and 0 at 3 s, the time at which the flow leaves Boot.
    if (t > 2.5f) bottom.dim(std::max(1.0f - (t - 2.5f) * 2.0f, 0.0f));
}

void FrontEnd::drawLanguageList(Canvas& bottom) {
    const BitmapFont& font = resources.font("frontendfont");
    const std::vector<std::string>& extended = resources.extendedCharacters();
    const float alpha = std::min(4.0f * flow.screenTime, 1.0f);
    for (std::uint32_t i = 0; i < 9; ++i) {
        // The sine plus 2 lies between 1 and 3, so the selected row pulses between about a third
        // and full brightness. It is driven by the update count, not by seconds: one pulse takes
        // about 31 updates.
        const float brightness = i == flow.languageRow
                                     ? (std::sin(0.2f * static_cast<float>(flow.updates)) + 2.0f) * 0.333333f
                                     : 0.6f;
        const Colour colour{74.0f / 255.0f * brightness, 173.0f / 255.0f * brightness, brightness, alpha};
        drawText(bottom, font, extended, text(kGameText, kLanguageRowKeys[i]), 160, 20.0f + 24.0f * static_cast<float>(i),
                 Align::Centre, colour, -2, true);
    }
    drawSelectShortcut(bottom, resources, text(kGameText, kSelect), "");
}

void FrontEnd::drawSlot(Canvas& bottom) {
    std::vector<SlotRow> rows;
    const std::string label = text(kSystemText, kNoData);
    for (std::uint32_t i = 0; i < flow.slotCount; ++i) {
        SlotRow row;
        row.number = static_cast<std::int32_t>(i + 1);
        row.label = label;
        // Slots without a summary, or with an unused one, keep the "no data" label and the row's
        // default values.
        if (i < flow.slots.size() && flow.slots[i].inUse) {
            const SlotSummary& summary = flow.slots[i];
            row.inUse = true;
            row.playTime = summary.playTime;
            row.percent = summary.percent;
            row.location = text(kGameText, summary.locationKey);
        }
        rows.push_back(std::move(row));
    }
    // While the extra entry has the focus, the selected index is slotCount, one past the last row,
    // so it matches no slot. The -1 stands for "not confirmed", because a confirm time of 0 is
    // valid right after the press.
    drawSlotPage(bottom, resources, text(kSystemText, kSlotInfo), text(kGameText, kSelect), text(kGameText, kExtra),
                 rows, extraEntryFocused ? flow.slotCount : flow.slotRow, flow.screenTime,
                 std::min(flow.rowTime, 0.267f), flow.confirmed ? flow.confirmTime : -1.0f);
}

void FrontEnd::draw(Canvas& top, Canvas& bottom) {
    // Several screens draw on one canvas only; clearing both keeps the previous screen from
    // showing on the other.
    top.clear(0, 0, 0);
    bottom.clear(0, 0, 0);
    if (flow.skip > 0) return;
    const float t = flow.screenTime;
    switch (flow.screen) {
        case Screen::Boot:
            drawBoot(bottom);
            break;
        case Screen::Logos: {
            top.draw(resources.image("sprites/splashscreens/splash2top.btga"), {0, 0, 400, 240}, 0, 0, kWhite);
            const std::string localised = "sprites/splashscreens/splash2bottom_" + suffix() + ".btga";
            const std::string plain = "sprites/splashscreens/splash2bottom.btga";
            // Takes the picture of the current language if there is one, else the common one; with
            // neither, the bottom canvas stays black.
            const std::string path = resources.has(localised) ? localised : plain;
            if (resources.has(path)) bottom.draw(resources.image(path), {0, 0, 320, 240}, 0, 0, kWhite);
            break;
        }
        case Screen::Quimbel:
            drawMovie(top);
            break;
        case Screen::Language:
            drawLanguageList(bottom);
            break;
        case Screen::Prompt:
            drawAlertPage(bottom, resources, promptPage());
            break;
        case Screen::Autosave: {
            drawAlertPage(bottom, resources, autosavePage());
            float opacity = std::min(t / 0.6f, 1.0f);
            // Multiplying keeps the fade smooth when the press comes during the fade-in. The 0.3 s
            // equals the wait in Flow::update(), so the spinner is gone when the slot list opens.
            if (flow.confirmed) opacity *= std::max(1.0f - flow.confirmTime / 0.3f, 0.0f);
            drawSaveSpinner(bottom, resources, t, opacity);
            break;
        }
        case Screen::Slot:
            drawTitleTop(top, resources, "uk", 1);
            drawSlot(bottom);
            break;
        case Screen::Saving: {
            drawTitleTop(top, resources, "uk", 1);
            AlertPage page;
            page.header = text(kSystemText, kSavingHeader);
            page.text = text(kSystemText, kSavingText);
            page.time = t;
            drawAlertPage(bottom, resources, page);
            drawSaveSpinner(bottom, resources, t, std::min(t / 0.6f, 1.0f));
            break;
        }
        case Screen::Loading:
            drawLoadingTop(top, resources);
            drawLoadingBottom(bottom, resources, text(kGameText, kLoadingText) + " " + text(kHintText, kLoadingHint));
            break;
        case Screen::Intro:
            drawMovie(top);
            drawSubtitleBubble(bottom, resources, subtitleLines());
            break;
        case Screen::Card:
            drawMissionCard(bottom, resources, text(kHintText, kCardText));
            break;
        case Screen::Done:
            break;
    }
}

}  // namespace vorel::frontend
