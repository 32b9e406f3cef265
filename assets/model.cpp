#include "assets/model.hpp"

#include <stdexcept>

namespace vorel::assets {

Model parseModel(const std::vector<std::uint8_t>&) { throw std::runtime_error("model reader not built yet"); }

std::uint32_t vertexFlags(std::span<const std::uint8_t>) { throw std::runtime_error("model reader not built yet"); }

std::uint32_t vertexStride(std::uint32_t) { throw std::runtime_error("model reader not built yet"); }

std::array<float, 16> nodeDrawMatrix(const Model&, std::size_t) {
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

}  // namespace vorel::assets
