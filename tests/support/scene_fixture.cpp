/*
 * Builds in-memory models, textures and an opened archive for scene tests. Material values are
 * encoded to bytes first and the vertex flags are read back from those bytes, so a quad's vertices
 * agree with its material. Quads are grouped into meshes and meshes into a model, while textures
 * are made from flat colours.
 */
#include "tests/support/scene_fixture.hpp"

#include "assets/archive.hpp"
#include "tests/support/model_writer.hpp"

namespace vorel::testsupport {

MaterialValues plainTextureMaterial() {
    MaterialValues v;
    v.lighting = 13;
    v.alphaValue = 255;
    v.blendSource = 1;
    v.blendDestination = 0;
    v.depthWrite = true;
    v.uvSets = 1;
    v.textureCount = 1;
    return v;
}

assets::ModelPart quadPart(const MaterialValues& material, std::vector<std::string> textures,
                           std::array<float, 4> square, float z) {
    assets::ModelPart part;
    MaterialValues values = material;
    // The count is set before encoding, so the value passed in `material` has no effect; two
    // texture names give a count of 2.
    values.textureCount = static_cast<std::uint8_t>(textures.size());
    part.material = materialBytes(values);
    part.vertexFlags = assets::vertexFlags(part.material);
    part.textures = std::move(textures);
    // Eight zero bytes per texture, counted from `part.textures` because `textures` has just been
    // moved from.
    part.textureExtra = Bytes(8 * part.textures.size(), 0);
    const float xs[4] = {square[0], square[2], square[2], square[0]};
    const float ys[4] = {square[1], square[1], square[3], square[3]};
    const float us[4] = {0, 1, 1, 0};
    const float vs[4] = {0, 0, 1, 1};
    for (int k = 0; k < 4; ++k) {
        assets::Vertex v;
        v.position = {xs[k], ys[k], z};
        v.uv0 = {us[k], vs[k]};
        v.uv1 = {us[k], vs[k]};
        v.normal = {0, 0, 1};
        // A skinned vertex gives its whole weight, 255, to the first of its four slots.
        if (part.vertexFlags & assets::kVertexSkin) v.weights = {255, 0, 0, 0};
        part.vertices.push_back(v);
    }
    part.indices = {0, 1, 2, 0, 2, 3};
    // Centre and half-size of the square: {-2, -2, 2, 2} gives centre (0, 0, z) and extent (2, 2,
    // 0).
    part.centre = {(square[0] + square[2]) / 2, (square[1] + square[3]) / 2, z};
    part.extent = {(square[2] - square[0]) / 2, (square[3] - square[1]) / 2, 0};
    return part;
}

assets::Model meshModel(std::vector<std::vector<assets::ModelPart>> meshes) {
    assets::Model model;
    for (std::size_t i = 0; i < meshes.size(); ++i) {
        assets::ModelMesh mesh;
        mesh.parts = std::move(meshes[i]);
        model.meshes.push_back(std::move(mesh));
        model.nodeNames.push_back("node" + std::to_string(i));
        model.nodeMeshes.push_back(static_cast<std::int32_t>(i));
    }
    return model;
}

namespace {

Bytes rgbaTexture(const std::vector<Rgba>& faces, unsigned size) {
    TextureHeader header;
    header.width = static_cast<std::uint16_t>(size);
    header.height = static_cast<std::uint16_t>(size);
    header.format = assets::PicaFormat::Rgba8;
    // Six colours make a cube and a single colour a flat texture; each colour becomes one entry in
    // `levels`, in the order given.
    header.cube = faces.size() == 6;
    std::vector<Bytes> levels;
    for (const Rgba& colour : faces) {
        levels.push_back(tileTexels(assets::PicaFormat::Rgba8, size, size,
                                    std::vector<std::uint32_t>(size * size, encodeTexel(assets::PicaFormat::Rgba8, colour))));
    }
    return textureFile(header, textureData(header, levels));
}

}  // namespace

Bytes solidTexture(Rgba colour, unsigned size) { return rgbaTexture({colour}, size); }

Bytes cubeTexture(const std::array<Rgba, 6>& faces, unsigned size) {
    return rgbaTexture(std::vector<Rgba>(faces.begin(), faces.end()), size);
}

FixtureArchive::FixtureArchive(const ArchiveWriter& writer) {
    const auto [qar, csv] = writer.writeTo(dir_.path().string());
    path_ = qar;
    // The archive has to be open before `loadNames` can give it the name index. `dir_` is declared
    // before `archive_`, so on destruction the archive goes first and its folder after it.
    archive_ = std::make_unique<assets::VaskArchive>(qar);
    archive_->loadNames(csv);
}

// Defined here because the header only forward-declares `VaskArchive`, and `unique_ptr` needs the
// complete type to delete it.
FixtureArchive::~FixtureArchive() = default;

}  // namespace vorel::testsupport
