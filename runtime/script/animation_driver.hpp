#pragma once

// The receiver of the animation natives: the level session hands the runner one driver that
// forwards plays, stops and near-end questions to whatever animates level objects.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorel::runtime {

// What a script asked to play on one object.
struct AnimationRequest {
    std::string clip;    // as the script wrote it, quotes removed, case kept
    std::string folder;  // lower-cased
    bool character = false;
    bool loop = false;
    std::uint32_t mode = 0;
    std::uint32_t offset = 0;  // start frame; 0 for none
    float speed = 1.0f;
    float transitionSeconds = 0.1f;
    std::uint32_t plays = 0;
};

// A play as a driver receives it.
struct AnimationPlay {
    std::string object;  // lower-cased
    AnimationRequest request;
};

class AnimationDriver {
public:
    virtual ~AnimationDriver() = default;
    virtual void play(const AnimationPlay& play) = 0;
    virtual void stop(const std::string& object) = 0;
    // Empty when this driver does not animate the object; otherwise whether its current
    // clip is near its end.
    virtual std::optional<bool> currentNearEnd(const std::string& object) const = 0;
};

// Several drivers behind one: plays and stops go to every driver in order, and the first
// driver that knows an object answers for it. The drivers are not owned.
class AnimationDriverChain final : public AnimationDriver {
public:
    std::vector<AnimationDriver*> drivers;

    void play(const AnimationPlay& play) override;
    void stop(const std::string& object) override;
    std::optional<bool> currentNearEnd(const std::string& object) const override;
};

}  // namespace vorel::runtime
