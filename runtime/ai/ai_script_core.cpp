/*
 * Adapts the core's hooks and ended-move records to the forms the script runner uses.
 */
#include "runtime/ai/ai_script_core.hpp"

namespace vorel::runtime {

void AiScriptCore::setHooks(ScriptAiHooks hooks) {
    core_.locateHook = std::move(hooks.locate);
    core_.updateFilter = std::move(hooks.mayAct);
    // An empty levelPath must clear the core's hook, since calling an empty std::function inside
    // the lambda would throw.
    if (!hooks.levelPath) {
        core_.simplePathHook = nullptr;
        return;
    }
    core_.simplePathHook = [levelPath = std::move(hooks.levelPath)](const std::string& name, SimplePathFollow& follow) {
        bool closed = false;
        // A failed lookup leaves follow.loop as it was.
        if (!levelPath(name, follow.points, closed)) return false;
        follow.loop = closed;
        return true;
    };
}

std::vector<std::string> AiScriptCore::takeMovesEnded() {
    std::vector<std::string> names;
    for (AiMoveEnd& end : core_.takeMovesEnded()) names.push_back(std::move(end.name));
    return names;
}

}  // namespace vorel::runtime
