#pragma once

#include <cstdint>
#include <string>

namespace vorel::assets {

// CRC-32 (IEEE, reflected) of the name with ASCII letters lower-cased; 0 for the empty name.
std::uint32_t nameHash(const std::string& name);

// The path's own name inside a qualified reference: the text after the last dot, unless
// that dot is the first character or there is none.
std::string pathLookupName(const std::string& reference);
std::uint32_t pathNameHash(const std::string& reference);

}  // namespace vorel::assets
