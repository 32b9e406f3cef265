#pragma once

// The scene's state behind the Scene facade, shared by the scene's model, texture and drawing
// code. Not for use outside render/scene*.cpp.

#include "render/draw_order.hpp"
#include "render/scene.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace vorel::render {

// Everything the scene program is handed for one part's material in one state (its own, the white
// one or the overridden one), worked out once and kept under a number, so that a draw compares
// numbers instead of rebuilding the uniform values part by part. Four-byte fields only: the
// block's bytes are its identity.
struct MaterialBlock {
    std::int32_t hasMaterial = 0;
    std::int32_t hasNormals = 0;
    std::int32_t stageCount = 0;
    float alphaReference = -1.0f;
    std::int32_t fog = 0;  // wanted; drawn only while a fog is set
    // Lighting terms, when lit.
    std::int32_t lit = 0;
    std::uint32_t lightingConfiguration = 0;
    std::uint32_t lightingColour = 0;        // red in the low byte
    std::uint32_t lightingSecondColour = 0;  // red in the low byte
    std::int32_t lightingMaterialFlag = 0;
    // The rest is handed over for parts with a material only.
    std::array<std::int32_t, 24> stageWords{};
    std::array<float, 24> stageConstants{};
    std::int32_t bufferBits = 0;
    std::array<std::int32_t, 3> unitUv{};
    std::array<std::int32_t, 3> unitMode{};
    std::array<std::uint32_t, 3> textures{};
    std::uint32_t cube = 0;
    std::int32_t reflection = 0;
    std::uint32_t depthFunction = 0;  // the GL function; GL_ALWAYS without a depth test
    std::int32_t depthWrite = 0;
    std::uint32_t cull = 0;  // 0 none, 1 back faces, otherwise front faces
};

constexpr std::uint32_t kNoMaterialBlock = ~std::uint32_t{0};

struct TextureInfo {
    unsigned texture = 0;  // 0 when the stem could not be resolved
    bool cube = false;
};

// The blending of a draw: GL's equation and factors, the defaults while off.
struct DrawBlend {
    bool on = false;
    std::uint32_t equation = 0x8006;  // GL_FUNC_ADD
    std::uint32_t source = 1;         // GL_ONE
    std::uint32_t destination = 0;    // GL_ZERO

    bool operator==(const DrawBlend&) const = default;
};

// One drawable part. Copies share the GL names; the scene alone deletes them. Its vertices and
// indices lie in one of the scene's vertex stores, from baseVertex and firstIndex on.
struct DrawPart {
    unsigned vertexArray = 0;
    unsigned vertexBuffer = 0;
    unsigned indexBuffer = 0;
    std::uint32_t indexCount = 0;
    std::uint32_t firstIndex = 0;
    std::int32_t baseVertex = 0;
    bool hasNormals = false;
    bool hasMaterial = false;
    bool hasSecondUv = false;
    assets::MaterialState state;
    assets::MaterialState whiteState;
    assets::ModelPart materialPart;  // material data only, for states under an override
    assets::MaterialState overriddenState;
    std::uint64_t overrideKey = ~std::uint64_t{0};
    // Material block numbers of the own, white and overridden states; kNoMaterialBlock until
    // first drawn in that state (the overridden one again whenever the override changes).
    std::uint32_t ownBlock = kNoMaterialBlock;
    std::uint32_t whiteBlock = kNoMaterialBlock;
    std::uint32_t overriddenBlock = kNoMaterialBlock;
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
    DrawBlend fullFadeBlend;               // partBlend at fade byte 255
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

// One part queued for a draw. Kept small: the sorted draw visits these in key order, not in
// memory order.
struct QueuedPart {
    const Instance* instance = nullptr;
    DrawPart* part = nullptr;
    std::uint32_t slot = 0;  // of the part's matrices in the part matrix buffer
    float fade = 1.0f;
    std::uint8_t fadeByte = 255;
};

// A vertex buffer and an index buffer that many parts share, with the one vertex array over
// them: parts in one store draw without a vertex array change between them, and runs of them in
// one state go to GL in one call.
struct VertexStore {
    unsigned vertexArray = 0;
    unsigned vertexBuffer = 0;
    unsigned indexBuffer = 0;
    std::uint32_t vertices = 0;
    std::uint32_t vertexCapacity = 0;
    std::uint32_t indices = 0;
    std::uint32_t indexCapacity = 0;
};

// One draw of a run as glMultiDrawElementsIndirect reads it.
struct DrawCommand {
    std::uint32_t count = 0;
    std::uint32_t instanceCount = 1;
    std::uint32_t firstIndex = 0;
    std::int32_t baseVertex = 0;
    std::uint32_t baseInstance = 0;  // the slot of the part's matrices
};

// Draws that follow each other in one state: commands first to first + count - 1.
struct DrawRun {
    std::uint32_t first = 0;
    std::uint32_t count = 0;
    std::uint32_t block = kNoMaterialBlock;
    DrawBlend blend;
    float fade = 1.0f;
    std::array<float, 3> tint{};
    unsigned vertexArray = 0;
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

    // The stores the parts' vertices and indices were put in; only the last one takes more.
    std::vector<VertexStore> vertexStores;

    // Every GL object the scene made, deleted with it.
    std::vector<unsigned> ownedVertexArrays;
    std::vector<unsigned> ownedBuffers;
    std::vector<unsigned> ownedTextures;

    // Material blocks by number, and the number of each block's bytes.
    std::vector<MaterialBlock> materialBlocks;
    std::unordered_map<std::string, std::uint32_t> materialBlockNumbers;

    // The queue of one draw, kept from draw to draw so that its storage is reused.
    std::vector<QueuedPart> queued;
    std::vector<QueuedPart> skyBlended;
    DrawList items;

    // The matrices of the parts of one draw, two per part in draw order, and the buffer that
    // hands them to the scene program. A draw writes them into the buffer directly when it has
    // room; the vector holds them only for a draw that makes or grows its storage.
    std::vector<std::array<float, 16>> partMatrices;
    unsigned partMatrixBuffer = 0;
    std::size_t partMatrixCapacity = 0;  // bytes
    // The draws of one draw call of the scene in draw order, and the buffer GL reads them from.
    std::vector<DrawCommand> drawCommands;
    std::vector<DrawRun> drawRuns;
    unsigned drawCommandBuffer = 0;
    std::size_t drawCommandCapacity = 0;  // bytes

    // Models and instances.
    bool addModel(const std::string& path, const std::array<float, 16>& transform,
                  const std::map<std::string, std::string>& replacements, const std::string& cacheKey, int mesh);
    void upload(const assets::ModelPart& part, const std::array<float, 16>& nodeMatrix, LoadedModel& model,
                DrawPart& out);
    // The store with room for the vertices and indices, made when the last one lacks it.
    VertexStore& vertexStore(std::size_t vertices, std::size_t indices);
    std::uint64_t partSortKey(const assets::ModelPart& part);
    Instance& instance(std::uint64_t id);
    const Instance& instance(std::uint64_t id) const;

    // Textures: the stem's texture, loaded on first use.
    const TextureInfo& texture(const std::string& name, const std::string& modelDirectory);

    // Drawing.
    void drawInstances(const std::array<float, 16>& viewProjection, bool sky);
    const assets::MaterialState& overriddenState(DrawPart& part);
    // The number of the block of the part in the state (white: its white state), made on first
    // use.
    std::uint32_t materialBlock(const DrawPart& part, const assets::MaterialState& state, bool white);
};

// Shared helpers of the scene's files.
//
// Every archive name with a texture extension, grouped by stem in archive name order.
std::map<std::string, std::vector<std::string>> indexTextures(const assets::VaskArchive& archive);
bool partHidden(const Instance& instance, const DrawPart& part);
// The blending the part is drawn with at the fade (as a byte).
DrawBlend partBlend(const DrawPart& part, std::uint8_t fadeByte);
float partFade(const Instance& instance, const DrawPart& part);
std::array<float, 16> partWorld(const Instance& instance, const DrawPart& part);

}  // namespace vorel::render
