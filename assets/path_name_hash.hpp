#pragma once

#include <cstdint>
#include <string>

namespace vorel::assets {

// A copy with ASCII letters lower-cased and every other byte unchanged, whatever the C
// locale says: the one case rule for names of entries, objects, classes and rooms.
std::string lowerAscii(std::string text);

// CRC-32 (IEEE, reflected) of the name with ASCII letters lower-cased; 0 for the empty name.
std::uint32_t nameHash(const std::string& name);

// The path's own name inside a qualified reference: the text after the last dot, unless
// that dot is the first character or there is none.
std::string pathLookupName(const std::string& reference);
std::uint32_t pathNameHash(const std::string& reference);

}  // namespace vorel::assets
