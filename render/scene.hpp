#pragma once

#include "assets/material.hpp"
#include "assets/model.hpp"
#include "runtime/world/lighting.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vorel::assets {
class VaskArchive;
}

// The drawable 3D scene: models loaded once from the archive into GL vertex arrays with their
// material states and textures, and the instances of them that callers address by id.
namespace vorel::render {

struct SceneImpl;

// One part the shadow pass draws: its vertex array, its 16-bit indices (indexCount of them from
// firstIndex on in the array's element buffer, each counted from baseVertex) and where it stands.
struct ShadowPart {
    unsigned vertexArray = 0;
    std::uint32_t indexCount = 0;
    std::array<float, 16> world{};
    std::uint32_t firstIndex = 0;
    std::int32_t baseVertex = 0;
};

// Every call that makes GL objects (adding, posing, drawing) needs the GL context current.
// The scene deletes the GL objects it made when it is destroyed; when no context is current
// by then they went with their context and are left alone.
class Scene {
public:
    // Indexes the archive's textures by stem; nothing else is loaded. A part whose first
    // texture name, lower-cased, contains one of the excluded words is never loaded. The
    // archive must outlive the scene.
    Scene(assets::VaskArchive& archive, std::vector<std::string> excludedWords);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // Adding. Ids are indices into the instance list, from 0 in the order of adding; none is
    // ever removed or reused.
    //
    // One instance of the model at `path` (an archive name), loaded once under `cacheKey` (the
    // path when empty); `textureReplacements` maps a texture stem to another texture name;
    // `mesh` -1 loads the whole model, otherwise only the nodes of that mesh, unplaced. False,
    // with nothing added, when the archive lacks the model; a model or texture that fails to
    // read throws and stores nothing. The new id is instances() before the call.
    bool addModel(const std::string& path, const std::array<float, 16>& transform,
                  const std::map<std::string, std::string>& textureReplacements = {},
                  const std::string& cacheKey = {}, int mesh = -1);
    // One instance per node of the model, each holding that node's mesh; per node the new id,
    // or all ones for a node without a mesh. Empty when the archive lacks the model.
    std::vector<std::uint64_t> addModelNodes(const std::string& path, const std::array<float, 16>& transform);
    // Points the instance at one mesh of a model, keeping the rest of its state; false when
    // the archive lacks the model.
    bool setInstanceMesh(std::uint64_t id, const std::string& path, int mesh);
    // The caller's part as a one-part model under `name` (reused when that name is loaded
    // already) and one instance of it at the identity. Throws std::invalid_argument for an
    // index past the part's vertices.
    void addGeometry(const std::string& name, const assets::ModelPart& part);

    // Instance state; an id not below instances() throws std::out_of_range.
    void setTransform(std::uint64_t id, const std::array<float, 16>& transform);
    const std::array<float, 16>& instanceTransform(std::uint64_t id) const;
    void setInstanceVisible(std::uint64_t id, bool visible);
    bool instanceVisible(std::uint64_t id) const;
    // Drawn by drawSky only, from now on.
    void setInstanceSky(std::uint64_t id);
    void setInstanceFade(std::uint64_t id, float fade);
    float instanceFade(std::uint64_t id) const;
    void setInstanceTint(std::uint64_t id, const std::array<float, 3>& tint);
    void setInstanceWhiteMaterials(std::uint64_t id, bool on);
    void setInstanceShadow(std::uint64_t id, bool caster, bool receiver);
    // Replaces the node's draw matrix for this instance.
    void setNodeMatrix(std::uint64_t id, int node, const std::array<float, 16>& matrix);
    // The draw matrix last set for the node of this instance; empty while none was set.
    std::optional<std::array<float, 16>> nodeMatrix(std::uint64_t id, int node) const;
    // Hides the node's parts when not shown; an alpha below 255 scales their fade.
    void setInstanceNodeShown(std::uint64_t id, int node, bool shown, std::uint8_t alpha);
    const std::string& instanceModel(std::uint64_t id) const;

    // Queries.
    std::uint64_t instances() const;
    // Over every instance, the triangles of its model's parts.
    std::uint64_t triangles() const;
    // The centre (3 floats) and radius (at least 1) of the box around every non-sky instance.
    void bounds(float* centre, float& radius) const;
    // Skinned parts of the model loaded under the key; 0 for an unknown key.
    std::uint64_t skinnedParts(const std::string& key) const;
    // Re-skins the skinned parts of the model loaded under the key from their rest pose with
    // the joint matrices; every instance of it shows the pose. An unknown key does nothing.
    void pose(const std::string& key, const std::vector<std::array<float, 16>>& joints);
    // Texture stems that could not be found, each counted once.
    std::uint64_t missingTextures() const;

    // Drawing, after beginFrame. Both leave blending off, depth writes on, the depth function
    // GL_LEQUAL, the scene program current with its per-part switches reset, face culling as
    // they found it and texture unit 0 active.
    //
    // The visible instances that are not sky, opaque parts by material then nearest first,
    // blended parts farthest first.
    void draw(const std::array<float, 16>& viewProjection);
    // The visible sky instances in id order, opaque parts first; they never touch depth.
    void drawSky(const std::array<float, 16>& viewProjection);
    // The lights and the camera position (3 floats) of the following draws.
    void setLighting(const runtime::LightSet& lights, const float* eye);
    // The distance range of the depth sort; (1, 500) until set.
    void setDepthRange(float nearDistance, float farDistance);
    // Applied to every part while set; an empty optional clears it.
    void setMaterialOverride(const std::optional<assets::MaterialOverride>& materialOverride);
    // The visible non-sky parts of the shadow casters (casters true) or of the receivers that
    // the shadow can darken (opaque, at most 4 stages, no reflection).
    std::vector<ShadowPart> shadowParts(bool casters) const;

private:
    std::unique_ptr<SceneImpl> impl_;
};

}  // namespace vorel::render
