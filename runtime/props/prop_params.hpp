#pragma once

// How the props, platforms and pickups read level-object parameters: by the name's hash
// through the object's effective parameters, a float in type 0, signed integers in types 5
// and 7. Each reader picks its own default for a missing or other-typed value.

#include "assets/level.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace vorel::runtime {

const assets::LevelParam* propParam(const assets::LevelObject& object, const assets::Level& classLevel,
                                    const std::string& name);

// Types 5 and 7 as they are, a float truncated toward zero; nothing for other types.
std::optional<std::int32_t> propInteger(const assets::LevelParam* param);
// Only a float-typed value.
std::optional<float> propFloat(const assets::LevelParam* param);
// A float as it is or an integer converted.
std::optional<float> propNumber(const assets::LevelParam* param);

}  // namespace vorel::runtime
