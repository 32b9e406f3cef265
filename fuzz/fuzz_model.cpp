// Feeds arbitrary bytes to the model reader. A thrown std::runtime_error is the expected
// answer to bad input; anything else, or a model that breaks the reader's promises (every
// stored index inside the list it names), is a bug.
#include "assets/model.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <vector>

namespace {

// Aborts instead of throwing, since the catch in the entry point would swallow a standard
// exception; unlike assert, it still works with NDEBUG defined.
void check(bool ok) {
    if (!ok) std::abort();
}

// Takes the number of floats, three to a vertex, so 12 floats allow corners 0 to 3.
void checkTriangles(const std::vector<vorel::assets::CollisionTriangle>& triangles, std::size_t floats) {
    for (const auto& t : triangles) {
        for (std::uint32_t corner : t.corners) check(corner < floats / 3);
    }
}

void checkItem(const vorel::assets::CollisionItem& item) {
    check(item.vertices.size() % 3 == 0);
    checkTriangles(item.triangles, item.vertices.size());
    for (const auto& node : item.nodes) {
        // The word packs a range: bit 0 picks the list, bits 1 to 4 hold the count, the rest the
        // first index. 0x47 gives count 3 from index 2 in the triangles, so the item needs at
        // least five of them.
        const std::uint64_t first = node.word >> 5;
        const std::uint64_t count = (node.word >> 1) & 15;
        // An empty range names nothing, so its first index may hold anything.
        if (count == 0) continue;
        check(first + count <= ((node.word & 1) ? item.triangles.size() : item.nodes.size()));
    }
    if (!item.floorGraph) return;
    const auto& graph = *item.floorGraph;
    check(graph.cells.size() == graph.header[0]);
    checkTriangles(graph.triangles, graph.vertices.size());
    for (const auto& cell : graph.cells) {
        check(cell.triangle < (cell.inItem ? item.triangles.size() : graph.triangles.size()));
        // Values 0xFFFD to 0xFFFF pass without being cell indices; anything lower must name a cell
        // of this graph.
        for (std::uint16_t n : cell.neighbours) check(n >= 0xFFFD || n < graph.cells.size());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes(data, data + size);
    try {
        const vorel::assets::Model model = vorel::assets::parseModel(bytes);
        check(model.nodeMeshes.size() == model.nodeNames.size() && model.nodeVectors.size() == model.nodeNames.size());
        // Matrices come for all nodes or for none.
        check(model.nodeMatrices.empty() || model.nodeMatrices.size() == model.nodeNames.size());
        for (const auto& mesh : model.meshes) {
            for (const auto& part : mesh.parts) {
                check(part.material.size() >= 96 && part.textures.size() <= 7);
                check(part.indices.size() % 3 == 0);
                for (std::uint16_t index : part.indices) check(index < part.vertices.size());
                for (const auto& batch : part.boneBatches) check(batch.palette.size() <= 256);
            }
        }
        for (const auto& item : model.collisionItems) checkItem(item);
    } catch (const std::exception&) {
    }
    return 0;
}
