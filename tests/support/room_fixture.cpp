/*
 * Builds room test data: a model whose meshes have known extents, and a link record in which rooms
 * and world are named by hashes.
 */
#include "tests/support/room_fixture.hpp"

#include "assets/path_name_hash.hpp"
#include "tests/support/model_writer.hpp"
#include "tests/support/scene_fixture.hpp"

namespace vorel::testsupport {

Bytes roomModelFile(const std::array<float, 3>& min, const std::array<float, 3>& max) {
    assets::ModelPart far = quadPart(plainTextureMaterial(), {"red.btga"});
    for (assets::Vertex& v : far.vertices) v.position = {-1000, -1000, -1000};
    // One corner at +1000 against the rest at -1000 gives this mesh a box 2000 wide on each axis.
    far.vertices.front().position = {1000, 1000, 1000};
    assets::ModelPart span = quadPart(plainTextureMaterial(), {"red.btga"});
    // Alternating corners make the mesh's bounds exactly min to max, given that min is the lower
    // on each axis.
    for (std::size_t i = 0; i < span.vertices.size(); ++i) span.vertices[i].position = i % 2 == 0 ? min : max;
    return modelFile(meshModel({{far}, {span}}));
}

assets::RoomLinks roomLinks(const std::string& world, int room, const std::vector<int>& neighbours) {
    assets::RoomLinks record;
    record.room = static_cast<std::int32_t>(assets::nameHash("Room" + std::to_string(room)));
    record.nameHash = assets::nameHash(world);
    for (int n : neighbours) record.links.push_back({assets::nameHash("Room" + std::to_string(n)), 0, 0});
    return record;
}

}  // namespace vorel::testsupport
