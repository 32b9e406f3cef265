#include "assets/model_collision.hpp"

#include <stdexcept>

namespace vorel::assets::detail {

void readCollision(BlockReader&, std::uint32_t, std::vector<CollisionItem>&) {
    throw std::runtime_error("model reader not built yet");
}

CollisionTriangle readTriangle(const std::vector<std::uint8_t>&, std::uint64_t, std::uint64_t) {
    throw std::runtime_error("model reader not built yet");
}

}  // namespace vorel::assets::detail
