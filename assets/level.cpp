#include "assets/level.hpp"
#include <stdexcept>
namespace vorel::assets {
Level parseLevel(const std::vector<std::uint8_t>&) { throw std::runtime_error("level reader not built yet"); }
}
