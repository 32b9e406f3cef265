/*
 * Finds a parameter for an object and reads its raw 32-bit value according to its type tag. The
 * readers take the lookup's pointer as it comes, null included, so a caller can nest the two and
 * add its default with value_or.
 */
#include "runtime/props/prop_params.hpp"

#include "assets/path_name_hash.hpp"

#include <bit>

namespace vorel::runtime {

namespace {

bool isInteger(const assets::LevelParam& param) { return param.type == 5 || param.type == assets::kParamInteger; }

}  // namespace

const assets::LevelParam* propParam(const assets::LevelObject& object, const assets::Level& classLevel,
                                    const std::string& name) {
    return assets::effectiveParam(object, classLevel, assets::nameHash(name));
}

std::optional<std::int32_t> propInteger(const assets::LevelParam* param) {
    if (!param) return std::nullopt;
    if (isInteger(*param)) return static_cast<std::int32_t>(param->value);
    if (param->type == assets::kParamFloat) {
        // The value field holds the float's bit pattern, so it is reinterpreted before truncating.
        return static_cast<std::int32_t>(assets::truncatedLowBits(std::bit_cast<float>(param->value), 32));
    }
    return std::nullopt;
}

std::optional<float> propFloat(const assets::LevelParam* param) {
    if (!param || param->type != assets::kParamFloat) return std::nullopt;
    return std::bit_cast<float>(param->value);
}

std::optional<float> propNumber(const assets::LevelParam* param) {
    // Goes through int32 so that 0xFFFFFFFF becomes -1, not about 4.29 billion.
    if (param && isInteger(*param)) return static_cast<float>(static_cast<std::int32_t>(param->value));
    return propFloat(param);
}

}  // namespace vorel::runtime
