/*
 * Supplies do-nothing versions of the three sets, so that a script runner can call them without
 * null checks before real ones are installed. Commands are dropped, and queries give the answer
 * that means nothing is held. The classes stay private to this file; callers get them only through
 * the three factory functions.
 */
#include "runtime/script/owned_sets.hpp"

namespace vorel::runtime {

namespace {

class NoPlatforms final : public ScriptPlatformSet {
public:
    void load(const assets::Level&, const assets::ClassLookup&) override {}
    void update(float) override {}
    void reset(const std::string&) override {}
    void message(const std::string&, std::uint8_t) override {}
    void attachObject(const std::string&, const std::string&) override {}
    void setCarryParent(const std::string&, const std::string&) override {}
    bool known(const std::string&) const override { return false; }
    // Empty rather than false, because false would mean a platform that exists and is still on its
    // way.
    std::optional<bool> reached(const std::string&) const override { return std::nullopt; }
    void setSpeed(const std::string&, float) override {}
    void setOrigin(const std::string&, const std::array<float, 3>&) override {}
    void setTarget(const std::string&, const std::array<float, 3>&) override {}
    void move(const std::string&, float, bool) override {}
    bool setRocking(const std::string&, float) override { return false; }
};

class NoVehicles final : public ScriptVehicleSet {
public:
    // True counts the call as done; false would make the calling thread repeat it on each update.
    bool apply(VehicleNativeKind, const std::string&, float, const std::string&) override { return true; }
    void limitSpeed(const std::string&, float) override {}
    void requestState(std::size_t, std::uint16_t) override {}
    // With size 0 no index is valid, so nameAt has only an empty name to give.
    std::size_t size() const override { return 0; }
    std::string nameAt(std::size_t) const override { return {}; }
};

class NoAi final : public ScriptAiCore {
public:
    void setHooks(ScriptAiHooks) override {}
    void update(float) override {}
    void setPosition(const std::string&, const float*) override {}
    std::vector<std::string> takeMovesEnded() override { return {}; }
    void run(AiNativeKind, const std::vector<std::string>&, const std::vector<float>&) override {}
};

}  // namespace

// Each call builds a new object that the caller owns.
std::unique_ptr<ScriptPlatformSet> emptyPlatformSet() { return std::make_unique<NoPlatforms>(); }
std::unique_ptr<ScriptVehicleSet> emptyVehicleSet() { return std::make_unique<NoVehicles>(); }
std::unique_ptr<ScriptAiCore> emptyAiCore() { return std::make_unique<NoAi>(); }

}  // namespace vorel::runtime
