#pragma once

#include "tools/hudshot/hudshot_script.hpp"

#include <ostream>

namespace hudshot {

// Builds the archive, resources and HUD, parses the script, then runs its commands in
// order, writing shots into the output folder and one line per shot to `out`.
void run(const Options& options, std::ostream& out);

}  // namespace hudshot
