#pragma once

#include "save/save_folder.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <istream>
#include <optional>
#include <ostream>
#include <string>

namespace qol {

// The preset that switches the PC features.
enum class Master : std::int32_t { Original = 0, Improved = 1, Custom = 2 };
enum class WindowMode : std::int32_t { Windowed = 0, Fullscreen = 1 };
// The PC features; the values index the stored switches.
enum class Feature : std::size_t { WidenedView = 0, PcControls = 1 };

struct Resolution {
    std::int32_t w = 0;
    std::int32_t h = 0;

    bool operator==(const Resolution&) const = default;
};

inline constexpr Resolution minimumResolution{400, 240};
bool resolutionValid(const Resolution& r);

inline constexpr std::size_t featureCount = 2;

// The PC-only settings kept in qol.cfg. The setters keep the record valid: Custom only with a
// stored mix, a stored size of at least 400x240 that the file can hold, steps in range.
struct Settings {
    Master master = Master::Original;
    bool hasMix = false;
    std::array<bool, featureCount> switches{};
    WindowMode windowMode = WindowMode::Fullscreen;
    std::optional<Resolution> resolution;
    int viewDistanceStep = 0;
    int mouseSensitivityStep = 3;

    bool setResolution(const Resolution& r);
    std::optional<Resolution> effectiveResolution(const Resolution& desktop) const;
    bool setViewDistanceStep(int step);
    bool setMouseSensitivityStep(int step);
    bool customSwitch(Feature f) const;
    bool enabled(Feature f) const;
    bool setMaster(Master m);
    Master cycleMaster();
    void setSwitch(Feature f, bool on);

    bool operator==(const Settings&) const = default;
};

struct FeatureRow {
    Feature feature;
    const char* key;
    const char* label;
};
extern const std::array<FeatureRow, featureCount> featureTable;

const char* masterName(Master m);
const char* windowModeName(WindowMode m);
std::string resolutionText(const Resolution& r);

// The process-wide settings every PC hook reads; the defaults until first set.
const Settings& activeSettings();
void setActiveSettings(const Settings& settings);
bool enabled(Feature f);

// The text of qol.cfg, and its reader: throws std::runtime_error naming the bad line (its
// bytes that are not printable escaped).
void writeSettings(std::ostream& out, const Settings& settings);
Settings readSettings(std::istream& in);
// A missing file gives the defaults; a fault of its text names the file: path + ": " + fault.
Settings loadSettings(const std::string& path);
// Replaces the file in one step; any failure throws "Cannot write QoL configuration <path>",
// leaving the old file and no temporary file. The second form lets tests fail a file call.
void saveSettings(const std::string& path, const Settings& settings);
void saveSettings(const std::string& path, const Settings& settings, const vorel::save::FileCalls& calls);

// qol.cfg in the folder of the controls file (only '/' separates folders; "." without one).
std::string settingsPathFor(const std::string& controlsPath);

// View distance, steps 0..28: factors 1.0 to 4.0 in quarters, then 5.0 to 20.0.
bool viewDistanceStepValid(int step);
float viewDistanceFactor(int step);
std::string viewDistanceText(int step);
std::string viewDistanceLabel(int step);
std::optional<int> parseViewDistance(const std::string& text);
int effectiveViewDistanceStep(const Settings& settings);
float effectiveViewDistanceFactor(const Settings& settings);
// The distance scaled by the active settings' effective factor.
float viewDistance(float distance);

// Mouse sensitivity, steps 0..11: factors 0.25 to 3.0.
bool mouseSensitivityStepValid(int step);
float mouseSensitivityFactor(int step);
std::string mouseSensitivityText(int step);
std::string mouseSensitivityLabel(int step);
std::optional<int> parseMouseSensitivity(const std::string& text);
// Seconds of full camera turn per pixel of horizontal mouse motion.
float mouseSecondsPerPixel(const Settings& settings);
float mouseSecondsPerPixel();

}  // namespace qol
