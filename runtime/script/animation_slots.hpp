#pragma once

// The clip player of one animated entity: which clip plays since which tick, in which
// playback mode and at which speed, and the fractional frame that gives at a tick. It holds
// no animation data; poses are sampled elsewhere from the frame it reports. Time is a signed
// tick count of 1/3000 s that the caller keeps; frames count from 0.

#include "runtime/world/game_random.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

namespace vorel::runtime {

inline constexpr std::int64_t kTicksPerSecond = 3000;
inline constexpr std::uint16_t kWholeClip = 0xFFFF;  // a first or end frame standing for the clip's length
inline constexpr std::uint32_t kModeStopped = 6;

// Facts of one loaded clip, filled by whoever owns the animation.
struct AnimationClipInfo {
    std::uint32_t id = 0;
    std::uint16_t length = 0;  // the end frame: the frame count of a looping clip, else the last frame index
    std::uint16_t framesPerSecond = 15;
    bool loops = false;
};

// One started clip.
struct AnimationSlot {
    std::uint32_t clipId = 0;
    std::uint16_t length = 0;
    std::uint32_t mode = 0;  // 0 once, 1 loop, 2 once backward, 3 ping-pong, 4 and 7 free, 5 loop backward, 6 stopped
    bool wraps = false;      // the span holds one extra frame from the last back to the first
    std::uint32_t serial = 0;
    std::uint16_t framesPerSecond = 0;
    std::uint16_t firstFrame = 0;
    std::uint16_t endFrame = 0;
    float rate = 0;  // frames per second times the speed
    std::int64_t startTick = 0;
    std::int64_t holdTick = -1;  // -1 while it runs
    std::int64_t transitionStartTick = 0;
    float transitionSeconds = 0;
};

struct AnimationPosition {
    float frame = 0;
    bool ended = false;
    std::uint32_t loops = 0;  // completed passes
};

struct AnimationSlots {
    std::array<AnimationSlot, 4> slots{};  // slot 0 is the newest
    std::uint64_t count = 0;
    std::uint32_t serialCounter = 0;

    AnimationSlot& start(const AnimationClipInfo& clip, std::uint32_t mode, std::uint16_t firstFrame,
                         std::uint16_t endFrame, float speed, float transitionSeconds, std::int64_t now);
    AnimationPosition position(std::size_t slot, std::int64_t now, std::int32_t frameOffset) const;
    // The current slot's effective mode: 6 when nothing plays or a one-shot clip has ended.
    std::uint32_t kind(std::int64_t now) const;
    void stop(std::int64_t now);
    void pause(bool paused, std::int64_t now);
    void setMode(std::uint32_t mode);
    // Makes the current slot show `frame` now.
    void setOffset(float frame, std::int64_t now);
    bool currentNearEnd(std::int64_t now) const;
};

// Keeps a level character playing one of two idle clips whenever nothing else plays.
struct NpcIdle {
    bool held = false;     // a script clip owns the character; idles wait
    bool started = false;  // an idle clip was started at least once
    bool second = false;   // the last idle started was the second one

    // True when it started an idle clip in this update.
    bool update(AnimationSlots& slots, std::int64_t now, GameRandom& random, const AnimationClipInfo& firstIdle,
                const AnimationClipInfo& secondIdle);
};

}  // namespace vorel::runtime
