#pragma once

// The AI core as the script runner sees it: the runner's three hooks become the core's
// locate, simple-path and update-filter hooks, and ended moves are handed over by name.

#include "runtime/ai/ai.hpp"
#include "runtime/script/owned_sets.hpp"

namespace vorel::runtime {

class AiScriptCore final : public ScriptAiCore {
public:
    void setHooks(ScriptAiHooks hooks) override;
    void update(float dt) override { core_.update(dt); }
    void setPosition(const std::string& name, const float* point) override { core_.setPosition(name, point); }
    std::vector<std::string> takeMovesEnded() override;
    void run(AiNativeKind kind, const std::vector<std::string>& names, const std::vector<float>& numbers) override {
        core_.run(kind, names, numbers);
    }

    AiCore& core() { return core_; }
    const AiCore& core() const { return core_; }

private:
    AiCore core_;
};

}  // namespace vorel::runtime
