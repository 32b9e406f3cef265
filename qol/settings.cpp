/*
 * Holds the rules of the stored settings, their text form and the process-wide active copy.
 * Loading parses the text line by line into a fresh default record, and saving builds the whole
 * text before the file is replaced. Neither touches the active copy, which changes only through
 * setActiveSettings and which enabled, viewDistance and the mouse scale without arguments read.
 * View distance and mouse sensitivity are kept as whole steps and turned into factors or text on
 * demand, so the file's text maps back to exactly one step.
 */
#include "qol/settings.hpp"

#include "assets/printable_text.hpp"
#include "qol/bindings.hpp"

#include <filesystem>
#include <set>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace qol {

namespace {

constexpr int kLastViewDistanceStep = 28;
constexpr int kLastMouseSensitivityStep = 11;
// The file holds at most five digits per side, so a larger size could not be read back.
constexpr std::int32_t kLargestSide = 99999;

// Indexed by the remainder of a count of quarters; the first entry makes whole factors read as
// "4.0" and not "4.".
const char* const quarterDigits[4] = {"0", "25", "5", "75"};

// Built on first use, so it exists even when other static initialization asks for it. The writable
// reference stays inside this file.
Settings& active() {
    static Settings settings;
    return settings;
}

// The factor and text functions throw on a bad step, while the setters test the range themselves
// and return false.
void requireStep(int step, int last, const char* what) {
    if (step < 0 || step > last) {
        throw std::invalid_argument(std::string(what) + " step " + std::to_string(step) + " is outside 0.." +
                                    std::to_string(last));
    }
}

std::size_t featureIndex(Feature f) {
    const auto index = static_cast<std::size_t>(f);
    // The range in the message is written out, so it has to change together with featureCount.
    if (index >= featureCount) throw std::out_of_range("feature " + std::to_string(index) + " is outside 0..1");
    return index;
}

// Quarters q as "q/4.digits": 5 gives "1.25".
std::string quarterText(int q) { return std::to_string(q / 4) + "." + quarterDigits[q % 4]; }

bool cSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && cSpace(text[i])) ++i;
        const std::size_t start = i;
        while (i < text.size() && !cSpace(text[i])) ++i;
        // Trailing white space moves i to the end and leaves start equal to it, so no empty word
        // is added.
        if (i > start) out.push_back(text.substr(start, i - start));
    }
    return out;
}

// One side of a stored size: 1 to 5 decimal digits, no leading zero.
std::optional<std::int32_t> sizeSide(const std::string& text) {
    // The limit of five digits also keeps the sum below from overflowing. "0800" is refused for
    // its leading zero.
    if (text.empty() || text.size() > 5 || text[0] == '0') return std::nullopt;
    std::int32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

std::optional<Resolution> parseResolution(const std::string& text) {
    // Splits at the first 'x'; a second one lands in the height and fails there, as in
    // "800x600x2".
    const std::size_t x = text.find('x');
    if (x == std::string::npos) return std::nullopt;
    const std::optional<std::int32_t> w = sizeSide(text.substr(0, x));
    const std::optional<std::int32_t> h = sizeSide(text.substr(x + 1));
    if (!w || !h) return std::nullopt;
    const Resolution r{*w, *h};
    if (!resolutionValid(r)) return std::nullopt;
    return r;
}

std::optional<bool> parseSwitch(const std::string& text) {
    if (text == "on") return true;
    if (text == "off") return false;
    return std::nullopt;
}

// Applies one key and value; false when the value is not allowed for the key.
bool applyLine(Settings& s, bool& customAsked, const std::string& key, const std::string& value) {
    // Custom is only noted in customAsked, since the feature lines that make up its mix may come
    // later in the file.
    if (key == "master") {
        if (value == "Original") s.master = Master::Original;
        else if (value == "Improved") s.master = Master::Improved;
        else if (value == "Custom") customAsked = true;
        else return false;
        return true;
    }
    if (key == "window_mode") {
        if (value == "windowed") s.windowMode = WindowMode::Windowed;
        else if (value == "fullscreen") s.windowMode = WindowMode::Fullscreen;
        else return false;
        return true;
    }
    if (key == "resolution") {
        const std::optional<Resolution> r = parseResolution(value);
        if (!r) return false;
        s.resolution = *r;
        return true;
    }
    if (key == "view_distance") {
        const std::optional<int> step = parseViewDistance(value);
        if (!step) return false;
        s.viewDistanceStep = *step;
        return true;
    }
    if (key == "mouse_sensitivity") {
        const std::optional<int> step = parseMouseSensitivity(value);
        if (!step) return false;
        s.mouseSensitivityStep = *step;
        return true;
    }
    // One feature line is enough to make a mix, because setSwitch sets hasMix; a feature without a
    // line stays off.
    for (const FeatureRow& row : featureTable) {
        if (key != row.key) continue;
        const std::optional<bool> on = parseSwitch(value);
        if (!on) return false;
        s.setSwitch(row.feature, *on);
        return true;
    }
    return false;
}

bool knownKey(const std::string& key) {
    static const std::set<std::string> keys = [] {
        // These names must match the ones applyLine handles: a key missing here is refused before
        // applyLine sees it.
        std::set<std::string> k{"master", "window_mode", "resolution", "view_distance", "mouse_sensitivity"};
        for (const FeatureRow& row : featureTable) k.insert(row.key);
        return k;
    }();
    return keys.count(key) != 0;
}

}  // namespace

// The order sets the feature rows of the menu page and the order of the lines in the file.
const std::array<FeatureRow, featureCount> featureTable{{
    {Feature::WidenedView, "widened_view", "Widened view"},
    {Feature::PcControls, "pc_controls", "PC controls"},
}};

// Checks the lower limit only; setResolution adds the upper one that the file format needs.
bool resolutionValid(const Resolution& r) { return r.w >= minimumResolution.w && r.h >= minimumResolution.h; }

bool Settings::setResolution(const Resolution& r) {
    if (!resolutionValid(r) || r.w > kLargestSide || r.h > kLargestSide) return false;
    resolution = r;
    return true;
}

// A stored size wins over the desktop's. Without one, a desktop below the minimum gives nothing,
// so the caller needs a fallback.
std::optional<Resolution> Settings::effectiveResolution(const Resolution& desktop) const {
    if (resolution) return resolution;
    if (resolutionValid(desktop)) return desktop;
    return std::nullopt;
}

bool Settings::setViewDistanceStep(int step) {
    if (!viewDistanceStepValid(step)) return false;
    viewDistanceStep = step;
    return true;
}

bool Settings::setMouseSensitivityStep(int step) {
    if (!mouseSensitivityStepValid(step)) return false;
    mouseSensitivityStep = step;
    return true;
}

bool Settings::customSwitch(Feature f) const { return switches[featureIndex(f)]; }

// Improved ignores the stored switches and Original does too; they count only under Custom.
bool Settings::enabled(Feature f) const {
    if (master == Master::Improved) return true;
    if (master == Master::Custom) return customSwitch(f);
    return false;
}

// A refused change leaves the preset as it was.
bool Settings::setMaster(Master m) {
    if (m == Master::Custom && !hasMix) return false;
    master = m;
    return true;
}

Master Settings::cycleMaster() {
    switch (master) {
    case Master::Original: master = Master::Improved; break;
    // Custom is skipped without a mix, so the cycle is then just Original and Improved.
    case Master::Improved: master = hasMix ? Master::Custom : Master::Original; break;
    case Master::Custom: master = Master::Original; break;
    }
    return master;
}

void Settings::setSwitch(Feature f, bool on) {
    // featureIndex throws on a bad value before anything changes, so hasMix is not set by a failed
    // call.
    switches[featureIndex(f)] = on;
    hasMix = true;
}

const char* masterName(Master m) {
    if (m == Master::Improved) return "Improved";
    if (m == Master::Custom) return "Custom";
    return "Original";
}

const char* windowModeName(WindowMode m) { return m == WindowMode::Fullscreen ? "fullscreen" : "windowed"; }

std::string resolutionText(const Resolution& r) { return std::to_string(r.w) + "x" + std::to_string(r.h); }

const Settings& activeSettings() { return active(); }

void setActiveSettings(const Settings& settings) { active() = settings; }

bool enabled(Feature f) { return active().enabled(f); }

// Size, view distance and mouse sensitivity are left out at their defaults, and readSettings fills
// them in again from a fresh record.
void writeSettings(std::ostream& out, const Settings& s) {
    out << "master " << masterName(s.master) << '\n';
    out << "window_mode " << windowModeName(s.windowMode) << '\n';
    if (s.resolution) out << "resolution " << resolutionText(*s.resolution) << '\n';
    if (s.viewDistanceStep != 0) out << "view_distance " << viewDistanceText(s.viewDistanceStep) << '\n';
    // Must equal the default step in Settings; otherwise a step left out here would be read back
    // as a different one.
    if (s.mouseSensitivityStep != 3) {
        out << "mouse_sensitivity " << mouseSensitivityText(s.mouseSensitivityStep) << '\n';
    }
    // Written under every preset, so a mix survives a save while Original or Improved is chosen.
    if (s.hasMix) {
        for (const FeatureRow& row : featureTable) {
            out << row.key << ' ' << (s.switches[static_cast<std::size_t>(row.feature)] ? "on" : "off") << '\n';
        }
    }
}

Settings readSettings(std::istream& in) {
    Settings s;
    bool customAsked = false;
    std::set<std::string> seen;
    std::string line;
    for (long number = 1; std::getline(in, line); ++number) {
        // Everything from '#' on is dropped before the split, so a line with only a comment counts
        // as empty and is skipped.
        const std::size_t hash = line.find('#');
        const std::vector<std::string> w = words(hash == std::string::npos ? line : line.substr(0, hash));
        if (w.empty()) continue;
        // The tests run left to right: two words, a known key, a key not seen before, then a valid
        // value. A repeated key is therefore an error and does not override the first.
        const bool ok = w.size() == 2 && knownKey(w[0]) && seen.insert(w[0]).second &&
                        applyLine(s, customAsked, w[0], w[1]);
        if (!ok) {
            // Escaped, so a binary file still gives a readable one-line message.
            throw std::runtime_error("Invalid QoL configuration at line " + std::to_string(number) + ": " +
                                     vorel::assets::printableText(line));
        }
    }
    // Decided after the last line, so "master Custom" may stand before or after the feature lines.
    if (customAsked) {
        if (!s.hasMix) throw std::runtime_error("Invalid QoL configuration: master Custom without a stored mix");
        s.master = Master::Custom;
    }
    return s;
}

Settings loadSettings(const std::string& path) {
    std::error_code error;
    // Looks at the path without following a link, so a link to a missing file does not count as
    // missing and goes on to the read below. The error code form keeps a failed check from
    // throwing here.
    if (std::filesystem::symlink_status(path, error).type() == std::filesystem::file_type::not_found) return Settings{};
    // Read as the controls file beside it is: a folder, or a file that does not open, with the
    // system's cause after the path.
    Settings settings;
    vorel::readControlsFile(path, "Cannot read QoL configuration ",
                            [&settings](std::istream& in) { settings = readSettings(in); });
    return settings;
}

void saveSettings(const std::string& path, const Settings& settings) {
    saveSettings(path, settings, vorel::save::posixFileCalls());
}

void saveSettings(const std::string& path, const Settings& settings, const vorel::save::FileCalls& calls) {
    std::ostringstream out;
    writeSettings(out, settings);
    const std::string text = out.str();
    try {
        // Gets the finished text in one piece, so a fault while building it cannot leave a
        // half-written file.
        vorel::save::replaceFile(path, reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), calls);
    } catch (const std::exception&) {
        throw std::runtime_error("Cannot write QoL configuration " + path);
    }
}

std::string settingsPathFor(const std::string& controlsPath) {
    const std::size_t slash = controlsPath.rfind('/');
    // "cfg/controls.cfg" gives "cfg/qol.cfg" and "controls.cfg" gives "./qol.cfg"; for
    // "/controls.cfg" the folder is empty and the result is "/qol.cfg".
    const std::string folder = slash == std::string::npos ? std::string(".") : controlsPath.substr(0, slash);
    return folder + "/qol.cfg";
}

bool viewDistanceStepValid(int step) { return step >= 0 && step <= kLastViewDistanceStep; }

// Both formulas count quarters. Steps 0 to 12 give 4 to 16 quarters, 1.0 to 4.0; from step 13 each
// step adds four, so 13 gives 20 quarters or 5.0 and 28 gives 80 or 20.0.
float viewDistanceFactor(int step) {
    requireStep(step, kLastViewDistanceStep, "view distance");
    if (step <= 12) return static_cast<float>(step + 4) * 0.25f;
    return static_cast<float>(4 * step - 32) * 0.25f;
}

std::string viewDistanceText(int step) {
    requireStep(step, kLastViewDistanceStep, "view distance");
    if (step <= 12) return quarterText(step + 4);
    // Whole factors from here on: step 13 gives "5.0" and step 28 "20.0", matching
    // viewDistanceFactor.
    return std::to_string(step - 8) + ".0";
}

std::string viewDistanceLabel(int step) { return viewDistanceText(step) + "x"; }

// Compares with the exact text of each step, so only the written form is accepted: "1.5" is step
// 2, while "1.50" and "2" are refused.
std::optional<int> parseViewDistance(const std::string& text) {
    for (int step = 0; step <= kLastViewDistanceStep; ++step) {
        if (viewDistanceText(step) == text) return step;
    }
    return std::nullopt;
}

// Original plays at step 0 but leaves the stored step alone, so it applies again under another
// preset.
int effectiveViewDistanceStep(const Settings& settings) {
    return settings.master == Master::Original ? 0 : settings.viewDistanceStep;
}

float effectiveViewDistanceFactor(const Settings& settings) {
    return settings.master == Master::Original ? 1.0f : viewDistanceFactor(settings.viewDistanceStep);
}

float viewDistance(float distance) { return distance * effectiveViewDistanceFactor(active()); }

bool mouseSensitivityStepValid(int step) { return step >= 0 && step <= kLastMouseSensitivityStep; }

float mouseSensitivityFactor(int step) {
    requireStep(step, kLastMouseSensitivityStep, "mouse sensitivity");
    // Step 0 gives 0.25, the default step 3 gives 1.0 and step 11 gives 3.0.
    return static_cast<float>(step + 1) * 0.25f;
}

std::string mouseSensitivityText(int step) {
    requireStep(step, kLastMouseSensitivityStep, "mouse sensitivity");
    return quarterText(step + 1);
}

std::string mouseSensitivityLabel(int step) { return mouseSensitivityText(step) + "x"; }

// Takes only the exact text that mouseSensitivityText gives, so "1.0" is step 3 and "1" is
// refused.
std::optional<int> parseMouseSensitivity(const std::string& text) {
    for (int step = 0; step <= kLastMouseSensitivityStep; ++step) {
        if (mouseSensitivityText(step) == text) return step;
    }
    return std::nullopt;
}

// Unlike the view distance, the sensitivity holds under every preset, Original included.
float mouseSecondsPerPixel(const Settings& settings) {
    requireStep(settings.mouseSensitivityStep, kLastMouseSensitivityStep, "mouse sensitivity");
    // The same formula as in mouseSensitivityFactor, so both must change together. Step 7 gives a
    // factor of 2.0 and a result of 0.0036.
    const float factor = static_cast<float>(settings.mouseSensitivityStep + 1) * 0.25f;
    return factor * 0.0018f;
}

float mouseSecondsPerPixel() { return mouseSecondsPerPixel(active()); }

}  // namespace qol
