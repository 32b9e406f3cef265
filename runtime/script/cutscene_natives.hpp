#pragma once

// The cutscene natives' state: up to eight loaded in-engine cutscenes, the one that plays,
// the movie a script asked for, and the fade and mode-entry requests the runner turns into
// screen fades. Also the two services the session's cutscene player uses: the cast
// resolution that maps a cast member to a scene entity, and the hold that keeps entities out
// of their own update while a cutscene moves them.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vorel::runtime {

inline constexpr std::size_t kCutsceneSlots = 8;
// A cutscene loaded more recently than this is not played yet.
inline constexpr float kCutsceneLoadSeconds = 0.19f;

struct CutsceneSlot {
    std::string name;
    float length = 0;  // seconds
    float age = 0;     // seconds since loading
    bool used = false;
};

struct CutscenePlaying {
    std::string name;
    float elapsed = 0;
    float delay = 0;  // seconds before the cutscene is shown
    float length = 0;
    std::array<bool, 4> options{};
};

struct CutsceneRequest {
    std::int32_t kind = 0;  // 0 load, 1 play, 2 free
    std::string name;
};

struct CutsceneMovie {
    std::string name;  // as the script wrote it
    bool fadeBackIn = false;
};

struct CutsceneNativeState {
    std::array<CutsceneSlot, kCutsceneSlots> slots{};
    std::optional<CutscenePlaying> playing;
    // The length in seconds of a cutscene by name, none when it cannot be loaded (the session's).
    std::function<std::optional<float>(const std::string&)> lengthOf;
    std::vector<CutsceneRequest> requests;
    std::optional<CutsceneMovie> movie;
    bool movieFinished = false;
    std::int32_t phase = 0;  // 0 running, 1 ended and waiting for the fade-out, 2 counting down to the fade-in
    float fadeTimer = 0;
    std::int32_t fadeRequest = 0;  // 0 none, 1 fade out, 2 fade in
    bool moviesEnabled = false;
    bool modeEntered = false;

    int find(const std::string& name) const;  // the slot index, -1 when not loaded
    bool loaded(const std::string& name) const;
    void load(const std::string& name);
    bool play(const std::string& name, const std::array<bool, 4>& options);
    void free(const std::string& name);
    // Whether a cutscene plays; for a non-empty name, whether that one plays.
    bool busy(const std::string& name) const;
    bool loadFinished(const std::string& name) const;
    void update(float dt, bool fadeRunning);
    void startMovie(const std::string& name, bool fadeBackIn);
    // The session's report that the movie ended or was skipped.
    void finishMovie();
    void end();
    std::vector<CutsceneRequest> takeRequests();
    std::int32_t takeFadeRequest();
    bool takeModeEntered();
};

struct CastEntity {
    std::string name;
    std::uint8_t kind = 0;
    std::uint64_t value = 0;
};

struct CastTarget {
    std::uint32_t kind = 0;  // 0 none, 1 the player, 2 + the entity's kind
    std::uint64_t value = 0;

    bool operator==(const CastTarget&) const = default;
};

CastTarget resolveCastTarget(const std::string& castName, const std::string& modelName, bool allowPlayer,
                             const std::vector<CastEntity>& entities);
// Each name an entity of kind 0 whose value is its index in the list.
CastTarget resolveCastTarget(const std::string& castName, const std::string& modelName, bool allowPlayer,
                             const std::vector<std::string>& names);

struct CutsceneHold {
    struct Entry {
        std::uint64_t entity = 0;
        std::array<float, 16> matrix{};  // column order
        bool hasMatrix = false;
    };
    std::vector<Entry> entries;  // in the order they were held

    bool holds(std::uint64_t entity) const;
    // Nothing when the entity is already held.
    void begin(std::uint64_t entity, const std::array<float, 16>& matrix);
    void begin(std::uint64_t entity);
    // The saved matrix of a held entity (none when it had none or was not held).
    std::optional<std::array<float, 16>> end(std::uint64_t entity);
};

inline bool drawnWhileHeld(bool drawn, bool held) { return drawn || held; }

}  // namespace vorel::runtime
