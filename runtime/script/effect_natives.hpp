#pragma once

// The effect natives' state: timed opacity fades of named objects, their distance-fade
// switches and the objects that turn semi-transparent near the camera. The runner steps the
// fades once per update; the level session reads each placed object's fade to draw it.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vorel::runtime {

// The fade of one object: its drawn opacity (0 to 1 on a 1/255 grid) and whether it faded out
// completely (then it is not drawn).
struct ObjectFade {
    float opacity = 1;
    bool faded = false;
};

// An object that turns semi-transparent near the camera, with the second name as written.
struct SemiTransNearCameraEntry {
    std::string object;  // lower-cased
    std::string second;

    bool operator==(const SemiTransNearCameraEntry&) const = default;
};

class EffectNativeState {
public:
    // One running object fade; bits 0 and 1 of `mode` make the opacity follow the value.
    struct Entry {
        std::string object;
        float from = 0;
        float to = 0;
        float duration = 0;  // seconds
        float elapsed = 0;   // seconds
        float current = 0;
        std::uint8_t mode = 0;
        // The object's fade in `fades`, found once when the entry starts (map nodes stay put).
        ObjectFade* target = nullptr;
    };

    // At most this many fades run at once; a new one beyond them completes the oldest.
    static constexpr std::size_t kMaxEntries = 20;

    EffectNativeState() = default;
    // A copy's entries point at the copy's own fades.
    EffectNativeState(const EffectNativeState& other);
    EffectNativeState& operator=(const EffectNativeState& other);
    EffectNativeState(EffectNativeState&&) noexcept = default;
    EffectNativeState& operator=(EffectNativeState&&) noexcept = default;

    // Starts or restarts the fade of an object (names arrive lower-cased); the object takes
    // the start value at once.
    void fadeObject(const std::string& object, float from, float to, float duration, std::uint8_t mode);
    // Advances every running fade by dt seconds; each entry advances exactly once.
    void update(float dt);
    // Nothing when no fade was ever started for the object.
    std::optional<ObjectFade> fade(const std::string& object) const;
    std::optional<std::uint8_t> distanceFade(const std::string& object) const;
    void setDistanceFade(const std::string& object, bool on);
    // Appends the pair unless exactly that pair is listed.
    void addSemiTransNearCamera(const std::string& object, const std::string& second);
    const std::vector<SemiTransNearCameraEntry>& semiTransNearCamera() const { return semiTrans_; }

    // The steps of a fade: set the object's fade from a value, interpolate an entry at an
    // elapsed time, and end an entry whose time is up (true when it was removed).
    void apply(const Entry& entry, float value);
    void evaluate(std::size_t index, float elapsedSeconds);
    bool finishes(std::size_t index);

    std::vector<Entry> entries;
    std::map<std::string, ObjectFade> fades;
    std::map<std::string, std::uint8_t> distanceFades;  // 1 on, 0 off

private:
    std::vector<SemiTransNearCameraEntry> semiTrans_;
};

// The opacity ramp of the dialog background behind script dialogue boxes: 0.2 up per update
// while a dialogue wants it, 0.2 down otherwise, between 0 and 1.
struct DialogBackgroundFade {
    float alpha = 0;

    void update(bool shown, bool held);
    // The alpha cut down to a multiple of 1/255.
    float drawnAlpha() const;
};

}  // namespace vorel::runtime
