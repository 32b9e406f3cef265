/*
 * Computes which fractional frame an entity's clip shows at a given tick. Starting a clip pushes
 * it into slot 0 and moves the older ones back; the calls that stop, pause, seek or test the
 * current clip then work on slot 0 alone. Nothing advances per update: the position is worked out
 * afresh from the slot's start tick, or from its hold tick while it is frozen, so pausing and
 * seeking only rewrite those ticks. All calls on one object must therefore use the same clock. The
 * idle chooser sits on top and starts a clip once the slots report stopped.
 */
#include "runtime/script/animation_slots.hpp"

#include <cmath>
#include <cstdint>

namespace vorel::runtime {

namespace {

// Tick sums wrap instead of overflowing: a caller's clock may sit anywhere in 64 bits.
std::int64_t wrappingAdd(std::int64_t a, std::int64_t b) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}
std::int64_t wrappingSub(std::int64_t a, std::int64_t b) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b));
}

// Whole passes of a span in p, saturated to 32 bits: 0 for a NaN or no pass.
std::uint32_t passCount(float q) {
    if (!(q > 0)) return 0;
    // Converting a float beyond the 32-bit range is undefined, so the limit is tested before the
    // cast.
    if (q >= 4294967296.0f) return 0xFFFFFFFFu;
    return static_cast<std::uint32_t>(q);
}

// p less `passes` spans, the product taken modulo 2^32 as the clip clock counts it.
float lessPasses(float p, std::uint32_t span, std::uint32_t passes) {
    return p - static_cast<float>(span * passes);
}

// A frame distance in ticks at the slot's rate, cut toward zero and saturated to 32 bits.
std::int64_t ticksOf(float frames, const AnimationSlot& slot) {
    const float fps = static_cast<float>(slot.framesPerSecond);
    // The frame rate cancels out: 10 frames at a rate of 30 give 1000 ticks. A zero rate gives an
    // infinity, saturated below, or a NaN when the distance is zero too.
    const float ticks = frames * 3000.0f * fps / (slot.rate * fps);
    if (std::isnan(ticks)) return 0;
    if (ticks >= 2147483648.0f) return INT32_MAX;
    if (ticks <= -2147483648.0f) return INT32_MIN;
    return static_cast<std::int32_t>(ticks);
}

}  // namespace

AnimationSlot& AnimationSlots::start(const AnimationClipInfo& clip, std::uint32_t mode, std::uint16_t firstFrame,
                                     std::uint16_t endFrame, float speed, float transitionSeconds, std::int64_t now) {
    if (count < slots.size()) ++count;
    // Copied from the back so that each slot is read before it is overwritten; with four slots in
    // use the oldest drops out.
    for (std::size_t i = slots.size() - 1; i > 0; --i) slots[i] = slots[i - 1];
    serialCounter = (serialCounter + 1) & 0x7FFFFFFFu;

    AnimationSlot& s = slots[0];
    s = AnimationSlot{};
    s.clipId = clip.id;
    s.length = clip.length;
    s.framesPerSecond = clip.framesPerSecond;
    s.serial = serialCounter;
    s.mode = mode & 7u;
    s.wraps = clip.loops;
    s.firstFrame = firstFrame == kWholeClip ? clip.length : firstFrame;
    s.endFrame = endFrame == kWholeClip ? clip.length : endFrame;
    s.rate = static_cast<float>(s.framesPerSecond) * speed;
    s.startTick = s.transitionStartTick = now;
    s.holdTick = -1;
    s.transitionSeconds = transitionSeconds;
    // A clip that does not loop by itself spends one whole frame going from its last frame
    // back to its first when it is looped.
    if (!clip.loops && (mode == 1 || mode == 5)) {
        // A clip of length 29 started at frame 0 gets end frame 30: frames 29 to 30 are the way
        // back to frame 0.
        s.wraps = true;
        s.endFrame = static_cast<std::uint16_t>(s.endFrame + 1);
    }
    return s;
}

AnimationPosition AnimationSlots::position(std::size_t index, std::int64_t now, std::int32_t frameOffset) const {
    const AnimationSlot& s = slots[index < slots.size() ? index : 0];
    AnimationPosition out;
    out.ended = s.mode == kModeStopped;
    const std::int64_t t = s.holdTick != -1 ? s.holdTick : now;
    const std::uint32_t span = static_cast<std::uint32_t>(s.endFrame) - static_cast<std::uint32_t>(s.firstFrame);
    // A span with a single frame has no motion, so it counts as ended in every mode.
    if (span == (s.wraps ? 1u : 0u)) {
        out.ended = true;
        out.frame = s.firstFrame;
        return out;
    }
    const auto elapsed = static_cast<std::uint32_t>(static_cast<std::uint64_t>(wrappingSub(t, s.startTick)));
    // 1500 ticks at a rate of 30 make 15 frames.
    float p = static_cast<float>(elapsed) * s.rate / 3000.0f + static_cast<float>(frameOffset);
    const float S = static_cast<float>(span);

    switch (s.mode) {
    case 0:
        if (!(p > 0)) p = 0;
        if (p >= S) {
            out.ended = true;
            p = S;
        }
        break;
    case 1:
    case 6: {
        // A stopped slot shares the loop arithmetic, with its hold tick as the time. For a span of
        // 30, p = 65 gives two passes and 5 frames left.
        std::uint32_t n = passCount(p / S);
        p = lessPasses(p, span, n);
        // The first frame of every later pass shows as the wrap frame of the one before.
        if (s.wraps && n >= 1 && !(p >= 1.0f)) {
            // With a span of 30, p = 60.5 leaves 0.5 after two passes, which becomes 30.5 in pass
            // one.
            p += S;
            --n;
        }
        out.loops = n & 0x7FFFFFFFu;
        break;
    }
    case 2:
        p = S - p;
        if (!(p >= 0)) {
            out.ended = true;
            p = 0;
        }
        break;
    case 3: {
        // One period is there and back. With a span of 10, p = 37 leaves 17 after one period, and
        // the fold below turns that into 3.
        const std::uint32_t period = 2u * span;
        const float q = p / static_cast<float>(period);
        std::uint32_t passes = 0;
        if (std::isnan(q)) {
            passes = 0;
        } else if (q >= 2147483648.0f) {
            passes = 0x7FFFFFFFu;
            // The period is even, so 0x7FFFFFFF periods modulo 2^32 equal 0 - period.
            p -= static_cast<float>(0u - period);
        } else if (q < -2147483648.0f) {
            out.frame = static_cast<float>(s.firstFrame) + p;
            return out;
        } else {
            const auto signedPasses = static_cast<std::int32_t>(q);
            passes = static_cast<std::uint32_t>(signedPasses);
            p = lessPasses(p, period, passes);
        }
        out.loops = passes & 0x7FFFFFFFu;
        if (p > S) p = static_cast<float>(period) - p;
        break;
    }
    case 5: {
        const std::uint32_t n = passCount(p / S);
        p = lessPasses(p, span, n);
        // Each pass shows the first frame at 0 and then counts down from the end: with a span of
        // 30, p = 1 gives 29.
        if (p != 0) p = S - p;  // a NaN counts as not 0
        out.loops = n & 0x7FFFFFFFu;
        break;
    }
    default: break;  // 4 and 7 run freely
    }
    out.frame = static_cast<float>(s.firstFrame) + p;
    return out;
}

std::uint32_t AnimationSlots::kind(std::int64_t now) const {
    if (count == 0) return kModeStopped;
    const std::uint32_t mode = slots[0].mode;
    // Only the one-shot modes can end by running out, so only they need the position.
    if (mode != 0 && mode != 2) return mode;
    return position(0, now, 0).ended ? kModeStopped : mode;
}

void AnimationSlots::stop(std::int64_t now) {
    if (count == 0 || slots[0].mode == kModeStopped) return;
    // A paused clip keeps its earlier hold tick, so stopping it does not move the frame.
    if (slots[0].holdTick == -1) slots[0].holdTick = now;
    slots[0].mode = kModeStopped;
}

void AnimationSlots::pause(bool paused, std::int64_t now) {
    if (count == 0 || slots[0].mode == kModeStopped) return;
    AnimationSlot& s = slots[0];
    if (paused) {
        if (s.holdTick == -1) s.holdTick = now;
    } else if (s.holdTick != -1) {
        // The start moves by the length of the pause: started at 200, held at 1000 and resumed at
        // 1600, it becomes 800, and 800 ticks have still elapsed.
        s.startTick = wrappingAdd(s.startTick, wrappingSub(now, s.holdTick));
        s.holdTick = -1;
    }
}

void AnimationSlots::setMode(std::uint32_t mode) {
    if (count != 0) slots[0].mode = mode & 7u;
}

void AnimationSlots::setOffset(float frame, std::int64_t now) {
    if (count == 0) return;
    AnimationSlot& s = slots[0];
    float x = frame - static_cast<float>(s.firstFrame);
    switch (s.mode) {
    // A stopped slot is read at its hold tick, so that moves instead of the start.
    case kModeStopped: s.holdTick = wrappingAdd(s.startTick, ticksOf(x, s)); return;
    case 4:
    case 7: s.startTick = now; return;
    case 2:
    case 5: {
        const auto span = static_cast<std::int32_t>(s.endFrame) - static_cast<std::int32_t>(s.firstFrame);
        // Backward modes run down from the end, so the distance already run is what remains above
        // x: 20 for a span of 30 without wrap and x = 10.
        x = static_cast<float>(span) + (s.wraps ? 1.0f : 0.0f) - x;
        break;
    }
    default: break;
    }
    s.startTick = wrappingSub(now, ticksOf(x, s));
}

bool AnimationSlots::currentNearEnd(std::int64_t now) const {
    if (count == 0) return true;
    switch (slots[0].mode) {
    case 0:
    case 2: return position(0, now, 0).ended;
    case kModeStopped: return true;
    case 1:
    // Measured against the clip's own length, not the slot's end frame, in both loop directions.
    case 5: return std::fabs(static_cast<float>(slots[0].length) - position(0, now, 0).frame) <= 1.0f;
    default: return false;
    }
}

bool NpcIdle::update(AnimationSlots& slots, std::int64_t now, GameRandom& random, const AnimationClipInfo& firstIdle,
                     const AnimationClipInfo& secondIdle) {
    if (held) {
        // No idle starts in the update in which the script clip ends.
        if (slots.kind(now) == kModeStopped) held = false;
        return false;
    }
    if (slots.kind(now) != kModeStopped) return false;
    started = true;
    // A random number is drawn only when an idle really starts; one bit of it picks the clip.
    second = (random.next() & 4u) != 0;
    slots.start(second ? secondIdle : firstIdle, 0, 0, kWholeClip, 1.0f, 0.1f, now);
    return true;
}

}  // namespace vorel::runtime
