#pragma once

// The script runner's platforms and rocking props: the runner reaches them through its
// ScriptPlatformSet interface, and this set holds the real ones.
//
// The level session builds one, keeps a pointer to it and hands it to the runner, which owns
// it from then on (ScriptRunner::setPlatformSet); the pointer stays valid for the runner's
// life. Through it the session takes the arrival and lap queues once per update
// (platforms.takeArrivals(), platforms.takeLaps()), reads the frames riders need
// (platforms.nodeFrame, platforms.nodeTranslation, platforms.find(...)->orient), moves the
// props that platforms carry from the carry graph (platforms.carry.offset, .rotation,
// .takeMoved()), reports platforms.warnings after loading, and reads rocking.records for the
// props whose rocking is on.

#include "runtime/props/platform_set.hpp"
#include "runtime/props/prop_rocking.hpp"
#include "runtime/script/owned_sets.hpp"

namespace vorel::runtime {

class LevelPlatforms final : public ScriptPlatformSet {
public:
    PropRockingSet rocking;
    PlatformSet platforms;

    void load(const assets::Level& level, const assets::ClassLookup& classLookup) override;
    void update(float dt) override;
    void reset(const std::string& name) override;
    void message(const std::string& name, std::uint8_t message) override;
    void attachObject(const std::string& platform, const std::string& object) override;
    void setCarryParent(const std::string& child, const std::string& parent) override;
    bool known(const std::string& name) const override;
    std::optional<bool> reached(const std::string& name) const override;
    void setSpeed(const std::string& name, float speed) override;
    void setOrigin(const std::string& name, const std::array<float, 3>& position) override;
    void setTarget(const std::string& name, const std::array<float, 3>& position) override;
    void move(const std::string& name, float value, bool flag) override;
    bool setRocking(const std::string& name, float value) override;
};

}  // namespace vorel::runtime
