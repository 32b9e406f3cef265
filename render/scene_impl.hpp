#pragma once

// The scene's state behind the Scene facade, shared by the scene's model, texture and drawing
// code. Not for use outside render/scene*.cpp.

#include "render/scene.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vorel::render {

struct TextureInfo {
    unsigned texture = 0;  // 0 when the stem could not be resolved
    bool cube = false;
};

// One drawable part. Copies share the GL names; the scene alone deletes them.
struct DrawPart {
    unsigned vertexArray = 0;
    unsigned vertexBuffer = 0;
    unsigned indexBuffer = 0;
    std::uint32_t indexCount = 0;
    bool hasNormals = false;
    bool hasMaterial = false;
    bool hasSecondUv = false;
    assets::MaterialState state;
    assets::MaterialState whiteState;
    assets::ModelPart materialPart;  // material data only, for states under an override
    assets::MaterialState overriddenState;
    std::uint64_t overrideKey = ~std::uint64_t{0};
    std::vector<unsigned> textures;  // GL name per texture slot, 0 when not loaded
    std::vector<bool> cubeSlots;
    std::array<std::uint8_t, 4> colour{};        // record bytes 16-19
    std::array<std::uint8_t, 4> secondColour{};  // record bytes 20-23
    bool materialFlag = false;                   // record byte 11 bit 5
    int node = -1;
    std::array<float, 16> nodeMatrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    bool nodeMatrixUsed = false;
    std::array<float, 3> centre{};
    bool unsortedDepth = false;
    std::uint64_t sortKey = 0;
    std::array<std::uint8_t, 2> blend{};  // record bytes 8 and 9
};

struct SkinnedPart {
    std::uint64_t part = 0;  // index into the loaded model's parts
    std::vector<assets::Vertex> vertices;
    std::uint32_t vertexFlags = 0;
};

struct LoadedModel {
    std::vector<DrawPart> parts;
    std::vector<SkinnedPart> skinnedParts;
    // Minimum x, y, z then maximum x, y, z; empty while the minimum exceeds the maximum.
    std::array<float, 6> bounds{1e30f, 1e30f, 1e30f, -1e30f, -1e30f, -1e30f};
};

struct NodeShow {
    bool hidden = false;
    std::uint8_t alpha = 255;  // 255 leaves the fade unchanged
};

struct Instance {
    LoadedModel* model = nullptr;
    std::array<float, 16> transform{};
    bool visible = true;
    bool sky = false;
    float fade = 1.0f;
    std::array<float, 3> tint{1.0f, 1.0f, 1.0f};
    bool whiteMaterials = false;
    std::map<int, std::array<float, 16>> nodeMatrices;
    std::map<int, NodeShow> nodeShows;
    std::string modelPath;
    bool shadowCaster = false;
    bool shadowReceiver = false;
};

struct SceneImpl {
    SceneImpl(assets::VaskArchive& sceneArchive, std::vector<std::string> words);
    ~SceneImpl();
    SceneImpl(const SceneImpl&) = delete;
    SceneImpl& operator=(const SceneImpl&) = delete;

    assets::VaskArchive& archive;
    std::vector<std::string> excludedWords;
    std::map<std::string, std::vector<std::string>> texturesByStem;
    std::map<std::string, TextureInfo> loadedTextures;
    // A map keeps every LoadedModel at one address, so instances can point at them.
    std::map<std::string, LoadedModel> models;
    std::map<std::string, std::vector<int>> nodeMeshes;
    std::uint64_t missing = 0;
    std::vector<Instance> instances;
    runtime::LightSet lights;
    std::array<float, 3> eye{};
    std::optional<assets::MaterialOverride> materialOverride;
    std::map<std::string, std::uint32_t> textureSortIds;
    std::array<float, 2> depthRange{1.0f, 500.0f};

    // Every GL object the scene made, deleted with it.
    std::vector<unsigned> ownedVertexArrays;
    std::vector<unsigned> ownedBuffers;
    std::vector<unsigned> ownedTextures;

    // Models and instances.
    bool addModel(const std::string& path, const std::array<float, 16>& transform,
                  const std::map<std::string, std::string>& replacements, const std::string& cacheKey, int mesh);
    void upload(const assets::ModelPart& part, const std::array<float, 16>& nodeMatrix, LoadedModel& model,
                DrawPart& out);
    std::uint64_t partSortKey(const assets::ModelPart& part);
    Instance& instance(std::uint64_t id);
    const Instance& instance(std::uint64_t id) const;

    // Textures: the stem's texture, loaded on first use.
    const TextureInfo& texture(const std::string& name, const std::string& modelDirectory);

    // Drawing.
    void drawInstances(const std::array<float, 16>& viewProjection, bool sky);
    const assets::MaterialState& overriddenState(DrawPart& part);
};

// Shared helpers of the scene's files.
//
// Every archive name with a texture extension, grouped by stem in archive name order.
std::map<std::string, std::vector<std::string>> indexTextures(const assets::VaskArchive& archive);
bool partHidden(const Instance& instance, const DrawPart& part);
float partFade(const Instance& instance, const DrawPart& part);
std::array<float, 16> partWorld(const Instance& instance, const DrawPart& part);

}  // namespace vorel::render
