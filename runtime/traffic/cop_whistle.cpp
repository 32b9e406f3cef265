/*
 * Turns a button press into a traffic stop and a clip request, then counts updates until the
 * clip's length has passed. While a whistle is active the gate is not consulted, so holding the
 * button cannot restart it.
 */
#include "runtime/traffic/cop_whistle.hpp"

namespace vorel::runtime {

bool copWhistleRequested(const CopWhistleGate& gate) {
    return gate.pressed && gate.playerState == 1 && gate.triggerHeld != 0 && gate.carrying == 0 &&
           gate.mode == kCopWhistleMode;
}

CopWhistleAnimation enterCopWhistle(TrafficWhistleStop& stop, std::uint32_t clock, GameRandom& random) {
    startTrafficWhistleStop(stop, gameClockAfter(clock), random);
    return CopWhistleAnimation{};
}

bool updateCopWhistle(bool done) { return done; }

std::uint32_t gameClockAfter(std::uint32_t clock) { return clock; }

CopWhistleStep PlayerCopWhistle::update(const PlayerCopWhistleInput& input, TrafficWhistleStop& stop,
                                        GameRandom& random) {
    if (active) {
        // The starting update already counts as one. With duration 3, elapsed goes 1, 2, 3 and the
        // third update after the start reports the end; duration 0 ends on the next update.
        if (updateCopWhistle(elapsed >= duration)) {
            active = false;
            return {false, true, std::nullopt};
        }
        ++elapsed;
        return {false, false, std::nullopt};
    }
    const CopWhistleGate gate{(input.buttons & kCopWhistleButton) != 0, input.playerState, input.triggerHeld,
                              input.carrying, kCopWhistleMode};
    if (!copWhistleRequested(gate)) return {};
    const CopWhistleAnimation animation = enterCopWhistle(stop, input.clock, random);
    active = true;
    elapsed = 1;
    return {true, false, animation};
}

}  // namespace vorel::runtime
