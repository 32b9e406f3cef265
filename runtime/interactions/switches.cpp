#include "runtime/interactions/switches.hpp"

#include "runtime/props/prop_params.hpp"
#include "runtime/script/script_arguments.hpp"

#include <bit>

namespace vorel::runtime {

int switchIntParam(const assets::LevelObject& object, const assets::Level& classLevel, const char* name, int fallback) {
    const assets::LevelParam* p = propParam(object, classLevel, name);
    if (!p) return fallback;
    if (p->type == 5 || p->type == assets::kParamInteger) return static_cast<int>(static_cast<std::int32_t>(p->value));
    if (p->type == assets::kParamFloat) return saturatedInt32(std::bit_cast<float>(p->value));
    return fallback;
}

}  // namespace vorel::runtime
