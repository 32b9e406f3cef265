#pragma once

#include <string>

namespace vorel::assets {

// The name of the reader that decodes a file, judged by the end of its lower-cased path;
// "" when no reader claims it. Only a name: nothing is looked up or called.
std::string fileDecoder(const std::string& path);

}  // namespace vorel::assets
