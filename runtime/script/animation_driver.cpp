/*
 * Puts a list of drivers behind the interface of one; the pointers must be non-null and outlive
 * their use here.
 */
#include "runtime/script/animation_driver.hpp"

namespace vorel::runtime {

void AnimationDriverChain::play(const AnimationPlay& play) {
    for (AnimationDriver* driver : drivers) driver->play(play);
}

void AnimationDriverChain::stop(const std::string& object) {
    for (AnimationDriver* driver : drivers) driver->stop(object);
}

std::optional<bool> AnimationDriverChain::currentNearEnd(const std::string& object) const {
    for (const AnimationDriver* driver : drivers) {
        // Tests for an answer, not its value: false also ends the search.
        if (auto answer = driver->currentNearEnd(object)) return answer;
    }
    return std::nullopt;
}

}  // namespace vorel::runtime
