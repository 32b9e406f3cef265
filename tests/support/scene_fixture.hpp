#pragma once

#include "assets/model.hpp"
#include "tests/support/archive_writer.hpp"
#include "tests/support/material_writer.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/texture_writer.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vorel::assets {
class VaskArchive;
}

// Models, textures and archives for the render scene's tests and benchmarks.
namespace vorel::testsupport {

// Unlit, one combiner stage that shows texture slot 0 as it is, opaque (alpha 255, blend
// source 1, destination 0), depth function index 0 with writes on, one uv set, one texture.
MaterialValues plainTextureMaterial();

// A square from (x0, y0) to (x1, y1) at depth z facing +z: corners (x0, y0), (x1, y0),
// (x1, y1), (x0, y1) with uv (0, 0), (1, 0), (1, 1), (0, 1), normal (0, 0, 1), opaque white
// vertex colours, two triangles 0-1-2 and 0-2-3. The material's texture count is the number
// of texture names; the vertex flags follow the material.
assets::ModelPart quadPart(const MaterialValues& material, std::vector<std::string> textures,
                           std::array<float, 4> square = {-1, -1, 1, 1}, float z = 0.0f);

// A model with one node per mesh, node i holding mesh i, and no node matrices.
assets::Model meshModel(std::vector<std::vector<assets::ModelPart>> meshes);

// An RGBA8 texture file of one colour; `cube` stacks six faces, face i coloured faces[i].
Bytes solidTexture(Rgba colour, unsigned size = 8);
Bytes cubeTexture(const std::array<Rgba, 6>& faces, unsigned size = 8);

// An archive written to a temporary folder and opened with its name index.
class FixtureArchive {
public:
    explicit FixtureArchive(const ArchiveWriter& writer);
    ~FixtureArchive();
    FixtureArchive(const FixtureArchive&) = delete;
    FixtureArchive& operator=(const FixtureArchive&) = delete;

    assets::VaskArchive& archive() { return *archive_; }
    // The archive file, as the archive's read errors name it.
    const std::string& path() const { return path_; }

private:
    TempDir dir_;
    std::string path_;
    std::unique_ptr<assets::VaskArchive> archive_;
};

}  // namespace vorel::testsupport
