#pragma once

namespace vorel::runtime {

// The one rule for a grab at the end of a jump: the counter starts at 0 when a jump starts,
// counts the airborne updates that follow, and allows a grab from the sixth on; anything
// else stops it at -1.
inline bool jumpTick(int& counter, bool jumpStarted, bool airborne) {
    if (jumpStarted) {
        counter = 0;
        return false;
    }
    if (airborne && counter >= 0) {
        const bool ready = counter > 4;
        ++counter;
        return ready;
    }
    counter = -1;
    return false;
}

}  // namespace vorel::runtime
