#pragma once

#include <string>

// The key code of a controls-file key name, whose blanks are written as "_"; 0 when SDL knows
// no such key.
int resolveKey(const std::string& name);
