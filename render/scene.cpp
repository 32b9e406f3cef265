/*
 * Keeps a list of model instances over a cache of uploaded models. Adding a model parses it on the
 * first use of its cache key, packs its parts into shared vertex and index stores and resolves
 * their textures, then appends an instance that points into the cache. An instance's id is its
 * position in the list. The instance setters leave the cached model alone, while pose rewrites the
 * model's vertices for all its instances. Loading and posing make GL calls, so they need a current
 * context.
 */
#include "render/scene.hpp"

#include "assets/anim.hpp"
#include "assets/archive.hpp"
#include "render/draw_order.hpp"
#include "render/render_math.hpp"
#include "render/scene_impl.hpp"
#include "render/scene_textures.hpp"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace vorel::render {

namespace {

constexpr std::size_t kMaterialSize = 96;
// Takes the place of an id in addModelNodes when a node gets no instance. As the largest 64-bit
// value it fails the range check in SceneImpl::instance.
constexpr std::uint64_t kNoInstance = ~std::uint64_t{0};
constexpr std::array<float, 16> kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// Room of a vertex store (1.4 MB of vertices); a larger part gets a store of its own size.
constexpr std::size_t kStoreVertices = 32768;
// Three indices for each vertex: 98304, enough for 32768 triangles.
constexpr std::size_t kStoreIndices = 3 * kStoreVertices;
// 2^30 fits the stores' 32-bit counters as well as a signed base vertex.
constexpr std::size_t kStoreVertexLimit = std::size_t{1} << 30;
constexpr std::size_t kStoreIndexLimit = std::size_t{1} << 30;

// The vertex buffer layout the scene program reads (attribute locations 0-4).
struct GpuVertex {
    float position[3];
    float uv0[2];
    float normal[3];
    std::uint8_t colour[4];
    float uv1[2];
};
// The fields take 12 + 8 + 12 + 4 + 8 bytes without padding, at offsets 0, 12, 20, 32 and 36. The
// same size serves as the attribute stride and as the unit of the byte offsets in upload and pose.
static_assert(sizeof(GpuVertex) == 44, "the scene program reads 44-byte vertices");

GpuVertex gpuVertex(const assets::Vertex& v, std::uint32_t flags) {
    GpuVertex g{};
    std::memcpy(g.position, v.position.data(), sizeof g.position);
    std::memcpy(g.uv0, v.uv0.data(), sizeof g.uv0);
    std::memcpy(g.normal, v.normal.data(), sizeof g.normal);
    // Without the vertex-colour flag the vertex is opaque white, whatever colour it stores.
    const std::uint32_t colour = (flags & assets::kVertexColour) != 0 ? v.colour : 0xFFFFFFFFu;
    // Lowest byte first on any machine: 0x80402010 becomes 0x10, 0x20, 0x40, 0x80.
    for (int k = 0; k < 4; ++k) g.colour[k] = static_cast<std::uint8_t>(colour >> (8 * k));
    std::memcpy(g.uv1, v.uv1.data(), sizeof g.uv1);
    return g;
}

// Tells whether the matrix differs from the identity anywhere; a NaN differs.
bool differsFromIdentity(const std::array<float, 16>& m) {
    for (std::size_t i = 0; i < 16; ++i) {
        // -0 compares equal to 0, so a matrix with negative zeros still counts as the identity.
        if (!(m[i] == kIdentity[i])) return true;
    }
    return false;
}

// Takes w as 1 and drops the resulting w, so it suits affine matrices, not projections.
std::array<float, 3> transformPoint(const std::array<float, 16>& m, float x, float y, float z) {
    return {m[0] * x + m[4] * y + m[8] * z + m[12], m[1] * x + m[5] * y + m[9] * z + m[13],
            m[2] * x + m[6] * y + m[10] * z + m[14]};
}

// The minimum is in 0 to 2 and the maximum in 3 to 5. The box has to start inverted, so that the
// first point sets both ends. A NaN coordinate fails both comparisons and leaves the box as it
// was.
void grow(std::array<float, 6>& box, const std::array<float, 3>& p) {
    for (int k = 0; k < 3; ++k) {
        box[k] = std::min(box[k], p[k]);
        box[3 + k] = std::max(box[3 + k], p[k]);
    }
}

bool hasSdlContext() { return SDL_GL_GetCurrentContext() != nullptr; }

}  // namespace

SceneImpl::SceneImpl(assets::VaskArchive& sceneArchive, std::vector<std::string> words)
    : archive(sceneArchive), excludedWords(std::move(words)), texturesByStem(indexTextures(sceneArchive)) {}

SceneImpl::~SceneImpl() {
    // A scene that made no GL objects returns before asking SDL for a context.
    if (ownedVertexArrays.empty() && ownedBuffers.empty() && ownedTextures.empty()) return;
    // Without a current context the objects died with their context already.
    if (!hasSdlContext()) return;
    if (!ownedVertexArrays.empty()) {
        glDeleteVertexArrays(static_cast<GLsizei>(ownedVertexArrays.size()), ownedVertexArrays.data());
    }
    if (!ownedBuffers.empty()) glDeleteBuffers(static_cast<GLsizei>(ownedBuffers.size()), ownedBuffers.data());
    if (!ownedTextures.empty()) glDeleteTextures(static_cast<GLsizei>(ownedTextures.size()), ownedTextures.data());
}

Instance& SceneImpl::instance(std::uint64_t id) {
    // Compared at full width before the cast, so an id too large for the list throws instead of
    // wrapping to a valid one.
    if (id >= instances.size()) throw std::out_of_range("scene instance " + std::to_string(id));
    return instances[static_cast<std::size_t>(id)];
}

const Instance& SceneImpl::instance(std::uint64_t id) const {
    if (id >= instances.size()) throw std::out_of_range("scene instance " + std::to_string(id));
    return instances[static_cast<std::size_t>(id)];
}

// Copies one part into a vertex store and fills `out` with its range there, its material state and
// its flags. Vertices are stored untransformed; nodeMatrix serves to grow the model's bounds. The
// node, centre, sort key and textures are left to the caller.
void SceneImpl::upload(const assets::ModelPart& part, const std::array<float, 16>& nodeMatrix, LoadedModel& model,
                       DrawPart& out) {
    // GL counts indices in a signed int.
    if (part.indices.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        throw std::invalid_argument("part has too many indices");
    }
    std::vector<GpuVertex> vertices;
    vertices.reserve(part.vertices.size());
    for (const assets::Vertex& v : part.vertices) {
        vertices.push_back(gpuVertex(v, part.vertexFlags));
        grow(model.bounds, transformPoint(nodeMatrix, v.position[0], v.position[1], v.position[2]));
    }

    const std::vector<std::uint8_t>& m = part.material;
    // A shorter record skips the whole block, so the byte indices below stay in range and `out`
    // keeps its initial material fields.
    if (m.size() >= kMaterialSize) {
        out.state = assets::materialState(part);
        // An unsupported material still gets its colours and blend bytes, but addModel then gives
        // the part no sort key and no textures.
        out.hasMaterial = out.state.supported;
        out.whiteState = assets::materialState(assets::whiteMaterialPart(part));
        // Just the material and texture fields are copied; vertices and indices go into the store
        // instead.
        out.materialPart.vertexFlags = part.vertexFlags;
        out.materialPart.textures = part.textures;
        out.materialPart.material = part.material;
        out.materialPart.materialExtra = part.materialExtra;
        out.materialPart.textureExtra = part.textureExtra;
        out.colour = {m[16], m[17], m[18], m[19]};
        out.secondColour = {m[20], m[21], m[22], m[23]};
        // Bit 5 of byte 11: 0x20 sets the flag, 0x1F does not.
        out.materialFlag = ((m[11] >> 5) & 1u) != 0;
        out.blend = {m[8], m[9]};
    }
    // Follows the material block because partBlend is handed `out` with those fields filled in.
    out.fullFadeBlend = partBlend(out, 255);
    out.hasNormals = (part.vertexFlags & assets::kVertexNormal) != 0;
    out.hasSecondUv = (part.vertexFlags & assets::kVertexUv1) != 0;
    out.indexCount = static_cast<std::uint32_t>(part.indices.size());

    VertexStore& store = vertexStore(vertices.size(), part.indices.size());
    out.vertexArray = store.vertexArray;
    out.vertexBuffer = store.vertexBuffer;
    out.indexBuffer = store.indexBuffer;
    // Indices stay relative to the part's own first vertex. A part placed after 1000 vertices gets
    // base vertex 1000, and its index 5 reads vertex 1005 of the store. The first index counts
    // indices, not bytes.
    out.baseVertex = static_cast<std::int32_t>(store.vertices);
    out.firstIndex = store.indices;
    // Written through the copy target, so that no vertex array's element binding changes.
    glBindBuffer(GL_COPY_WRITE_BUFFER, store.vertexBuffer);
    glBufferSubData(GL_COPY_WRITE_BUFFER, static_cast<GLintptr>(std::size_t{store.vertices} * sizeof(GpuVertex)),
                    static_cast<GLsizeiptr>(vertices.size() * sizeof(GpuVertex)), vertices.data());
    glBindBuffer(GL_COPY_WRITE_BUFFER, store.indexBuffer);
    glBufferSubData(GL_COPY_WRITE_BUFFER, static_cast<GLintptr>(std::size_t{store.indices} * sizeof(std::uint16_t)),
                    static_cast<GLsizeiptr>(part.indices.size() * sizeof(std::uint16_t)), part.indices.data());
    glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    // Advanced after `out` has taken the old counts as its start and the data has been written
    // there; any earlier and the part would point past its own data.
    store.vertices += static_cast<std::uint32_t>(vertices.size());
    store.indices += static_cast<std::uint32_t>(part.indices.size());
}

// Returns the last store when both counts fit, otherwise makes a new one. Earlier stores are not
// searched again, so their leftover room stays unused. The caller has to advance the counts
// itself, before the next call, or the next part would overwrite this one.
VertexStore& SceneImpl::vertexStore(std::size_t vertices, std::size_t indices) {
    if (!vertexStores.empty()) {
        VertexStore& last = vertexStores.back();
        // The used counts do not exceed the capacities, so the unsigned subtractions cannot wrap.
        // With 30000 of 32768 vertices used, a part of 2768 still fits and one of 2769 does not.
        if (vertices <= last.vertexCapacity - last.vertices && indices <= last.indexCapacity - last.indices) return last;
    }
    // Base vertices are signed ints; the stores of one scene stay well below that.
    if (vertices > kStoreVertexLimit || indices > kStoreIndexLimit) throw std::invalid_argument("part too large");
    VertexStore store;
    // The capacities are chosen separately: 50000 vertices with 60000 indices give a store of
    // 50000 vertices and 98304 indices.
    store.vertexCapacity = static_cast<std::uint32_t>(std::max<std::size_t>(vertices, kStoreVertices));
    store.indexCapacity = static_cast<std::uint32_t>(std::max<std::size_t>(indices, kStoreIndices));
    GLuint buffers[2] = {0, 0};
    glGenVertexArrays(1, &store.vertexArray);
    // Recorded at once, so the destructor deletes the object even if a later step throws.
    ownedVertexArrays.push_back(store.vertexArray);
    glGenBuffers(2, buffers);
    ownedBuffers.push_back(buffers[0]);
    ownedBuffers.push_back(buffers[1]);
    store.vertexBuffer = buffers[0];
    store.indexBuffer = buffers[1];

    glBindVertexArray(store.vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, store.vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(std::size_t{store.vertexCapacity} * sizeof(GpuVertex)),
                 nullptr, GL_STATIC_DRAW);
    // The element buffer binding belongs to the bound vertex array, so binding that array later
    // brings the indices with it.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, store.indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(std::size_t{store.indexCapacity} * sizeof(std::uint16_t)), nullptr,
                 GL_STATIC_DRAW);
    const auto attribute = [](GLuint location, GLint size, GLenum type, GLboolean normalised, std::size_t offset) {
        glEnableVertexAttribArray(location);
        glVertexAttribPointer(location, size, type, normalised, sizeof(GpuVertex),
                              reinterpret_cast<const void*>(offset));
    };
    attribute(0, 3, GL_FLOAT, GL_FALSE, offsetof(GpuVertex, position));
    attribute(1, 2, GL_FLOAT, GL_FALSE, offsetof(GpuVertex, uv0));
    attribute(2, 3, GL_FLOAT, GL_FALSE, offsetof(GpuVertex, normal));
    // Normalised, so colour bytes 0 to 255 reach the shader as 0 to 1.
    attribute(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, offsetof(GpuVertex, colour));
    attribute(4, 2, GL_FLOAT, GL_FALSE, offsetof(GpuVertex, uv1));
    // Unbound again so that no later element-buffer binding can land in this store's array.
    glBindVertexArray(0);
    vertexStores.push_back(store);
    return vertexStores.back();
}

// Numbers lower-cased texture names from 1 in the order they are first met, so parts using the
// same name share an id and 0 marks a slot without a name. Reads material byte 10 unchecked;
// addModel calls it just for parts with hasMaterial set, whose record passed the size check.
std::uint64_t SceneImpl::partSortKey(const assets::ModelPart& part) {
    // Bits 3 to 5 hold the count: 0x10 gives 2 and 0x38 gives 7.
    const std::uint32_t count = (part.material[10] >> 3) & 7u;
    std::vector<std::uint32_t> ids(count, 0);
    for (std::uint32_t i = 0; i < count && i < part.textures.size(); ++i) {
        const std::string name = lower(part.textures[i]);
        const auto known = textureSortIds.find(name);
        if (known != textureSortIds.end()) {
            ids[i] = known->second;
        } else {
            const auto id = static_cast<std::uint32_t>(textureSortIds.size() + 1);
            textureSortIds.emplace(name, id);
            ids[i] = id;
        }
    }
    return materialSortKey(part.material, ids);
}

// Returns false, adding nothing, when the key is not cached and the path is not in the archive. On
// true the new instance is the last in the list, which addModelNodes and setInstanceMesh rely on.
// The replacements and the mesh number take effect when a key is first loaded; later calls with
// that key reuse the result, so a caller that varies them must vary cacheKey too.
bool SceneImpl::addModel(const std::string& path, const std::array<float, 16>& transform,
                         const std::map<std::string, std::string>& replacements, const std::string& cacheKey,
                         int mesh) {
    const std::string key = cacheKey.empty() ? path : cacheKey;
    auto found = models.find(key);
    if (found == models.end()) {
        const assets::VaskEntry* entry = archive.find(path);
        if (entry == nullptr) return false;
        const assets::Model model = archive.parse(*entry, assets::parseModel);
        const std::string modelDirectory = directory(lower(path));

        LoadedModel loaded;
        for (std::size_t n = 0; n < model.nodeMeshes.size(); ++n) {
            const std::int32_t m = model.nodeMeshes[n];
            // A node without a valid mesh number has nothing to draw.
            if (m < 0 || static_cast<std::size_t>(m) >= model.meshes.size()) continue;
            if (mesh >= 0 && m != mesh) continue;
            // A whole model places each node by its own matrix. A single mesh is loaded with the
            // identity, which leaves its placement to the instance transform.
            const std::array<float, 16> nodeMatrix = mesh < 0 ? assets::nodeDrawMatrix(model, n) : kIdentity;
            const assets::ModelMesh& modelMesh = model.meshes[static_cast<std::size_t>(m)];
            for (const assets::ModelPart& part : modelMesh.parts) {
                if (!excludedWords.empty()) {
                    const std::string first = part.textures.empty() ? std::string() : lower(part.textures.front());
                    const bool excluded = std::any_of(excludedWords.begin(), excludedWords.end(), [&](const std::string& word) {
                        // The texture name is lower-cased but the words are compared as given, so
                        // they must be in lower case to match. A match anywhere in the part's
                        // first texture name drops the part, and an empty word matches every name.
                        return first.find(word) != std::string::npos;
                    });
                    if (excluded) continue;
                }
                if (part.indices.empty()) continue;

                DrawPart draw;
                upload(part, nodeMatrix, loaded, draw);
                draw.node = static_cast<int>(n);
                draw.nodeMatrix = nodeMatrix;
                draw.nodeMatrixUsed = differsFromIdentity(nodeMatrix);
                draw.centre = part.centre;
                draw.unsortedDepth = (modelMesh.flags & 0x100u) != 0;

                if (draw.hasMaterial) {
                    draw.sortKey = partSortKey(part);
                    const std::uint8_t b10 = part.material[10];
                    // Bit 0x20 is the top bit of the count field, so counts of 4 to 7 are taken as
                    // 3: 0x28 holds 5 and gives 3, while 0x10 gives 2.
                    const std::size_t textureCount = (b10 & 0x20u) != 0 ? 3 : (b10 >> 3) & 7u;
                    // Both lists keep the positions of the part's own texture list; slots passed
                    // over below stay 0 and not a cube.
                    draw.textures.assign(part.textures.size(), 0);
                    draw.cubeSlots.assign(part.textures.size(), false);
                    for (std::size_t i = 0; i < part.textures.size(); ++i) {
                        // A slot that a unit refers to is loaded even beyond the count. With a
                        // count of 1 and a unit on slot 2, slots 0 and 2 are loaded and slot 1 is
                        // passed over.
                        const bool onUnit = std::any_of(draw.state.units.begin(), draw.state.units.end(),
                                                        [&](std::int32_t slot) { return slot >= 0 && static_cast<std::size_t>(slot) == i; });
                        if (!onUnit && i >= textureCount) continue;
                        std::string name = part.textures[i];
                        if (const auto replaced = replacements.find(stem(name)); replaced != replacements.end()) {
                            name = replaced->second;
                        }
                        const TextureInfo& info = texture(name, modelDirectory);
                        draw.textures[i] = info.texture;
                        draw.cubeSlots[i] = info.cube;
                    }
                }
                if ((part.vertexFlags & assets::kVertexSkin) != 0) {
                    // Keeps the unposed vertices in memory, because pose starts from them each
                    // time. The index is taken before the push_back below, so it is the position
                    // this part is about to get.
                    loaded.skinnedParts.push_back(SkinnedPart{loaded.parts.size(), part.vertices, part.vertexFlags});
                }
                loaded.parts.push_back(std::move(draw));
            }
        }
        found = models.emplace(key, std::move(loaded)).first;
    }

    Instance added;
    // The instance points into the cache, so a cached model must keep its address for as long as
    // instances use it.
    added.model = &found->second;
    added.transform = transform;
    added.modelPath = path;
    instances.push_back(std::move(added));
    return true;
}

// A node without an entry counts as shown.
bool partHidden(const Instance& instance, const DrawPart& part) {
    const auto show = instance.nodeShows.find(part.node);
    return show != instance.nodeShows.end() && show->second.hidden;
}

float partFade(const Instance& instance, const DrawPart& part) {
    const auto show = instance.nodeShows.find(part.node);
    // Full alpha returns the instance's fade unchanged; otherwise the two multiply, so fade 0.5
    // with alpha 51 gives 0.5 * 0.2 = 0.1.
    if (show == instance.nodeShows.end() || show->second.alpha == 255) return instance.fade;
    return instance.fade * (static_cast<float>(show->second.alpha) / 255.0f);
}

// A matrix set with setNodeMatrix replaces the node's own matrix instead of adding to it. Either
// one is applied before the instance transform. A node whose own matrix is the identity skips the
// multiplication.
std::array<float, 16> partWorld(const Instance& instance, const DrawPart& part) {
    if (!instance.nodeMatrices.empty()) {
        const auto node = instance.nodeMatrices.find(part.node);
        if (node != instance.nodeMatrices.end()) return multiply(instance.transform, node->second);
    }
    if (part.nodeMatrixUsed) return multiply(instance.transform, part.nodeMatrix);
    return instance.transform;
}

// ---------------------------------------------------------------------------------------------
// The facade.

Scene::Scene(assets::VaskArchive& archive, std::vector<std::string> excludedWords)
    : impl_(std::make_unique<SceneImpl>(archive, std::move(excludedWords))) {}

// Defined where SceneImpl is a complete type, which unique_ptr needs to delete it.
Scene::~Scene() = default;

bool Scene::addModel(const std::string& path, const std::array<float, 16>& transform,
                     const std::map<std::string, std::string>& textureReplacements, const std::string& cacheKey,
                     int mesh) {
    return impl_->addModel(path, transform, textureReplacements, cacheKey, mesh);
}

// Returns one id per node in node order, or an empty list when the path is not found. Nodes
// sharing a mesh share one cached model under path#mesh: meshes 2, -1, 2 give two instances of
// path#2 with kNoInstance between them. All start at the same transform, so the caller places them
// by id afterwards.
std::vector<std::uint64_t> Scene::addModelNodes(const std::string& path, const std::array<float, 16>& transform) {
    SceneImpl& s = *impl_;
    auto meshes = s.nodeMeshes.find(path);
    if (meshes == s.nodeMeshes.end()) {
        const assets::VaskEntry* entry = s.archive.find(path);
        if (entry == nullptr) return {};
        const assets::Model model = s.archive.parse(*entry, assets::parseModel);
        meshes = s.nodeMeshes.emplace(path, std::vector<int>(model.nodeMeshes.begin(), model.nodeMeshes.end())).first;
    }
    const std::vector<int> nodeMeshes = meshes->second;
    std::vector<std::uint64_t> ids;
    ids.reserve(nodeMeshes.size());
    for (const int m : nodeMeshes) {
        if (m >= 0 && s.addModel(path, transform, {}, path + "#" + std::to_string(m), m)) {
            ids.push_back(s.instances.size() - 1);
        } else {
            ids.push_back(kNoInstance);
        }
    }
    return ids;
}

bool Scene::setInstanceMesh(std::uint64_t id, const std::string& path, int mesh) {
    SceneImpl& s = *impl_;
    // Read first, so an unknown id throws before anything is loaded.
    const std::array<float, 16> transform = s.instance(id).transform;
    if (!s.addModel(path, transform, {}, path + "#" + std::to_string(mesh), mesh)) return false;
    // addModel has appended a temporary instance; its model pointer is taken and the instance
    // removed, so the list keeps its length and the ids stay as they were.
    LoadedModel* model = s.instances.back().model;
    s.instances.pop_back();
    // Looked up after the append, which may move the instances. The target keeps its transform,
    // fade, visibility and node settings.
    Instance& target = s.instance(id);
    target.model = model;
    target.modelPath = path;
    return true;
}

// Adds a part built in memory, without resolving textures or a sort key. The name shares the key
// space of loaded models: a second call with a known name ignores the new part's data and adds
// another instance of the first.
void Scene::addGeometry(const std::string& name, const assets::ModelPart& part) {
    SceneImpl& s = *impl_;
    for (const std::uint16_t index : part.indices) {
        // In a shared store an index past the part's own vertices would reach another part's data.
        // With 4 vertices, 3 is the highest index allowed.
        if (index >= part.vertices.size()) throw std::invalid_argument("geometry index out of range: " + std::to_string(index));
    }
    auto found = s.models.find(name);
    if (found == s.models.end()) {
        LoadedModel loaded;
        DrawPart draw;
        s.upload(part, kIdentity, loaded, draw);
        draw.centre = part.centre;
        loaded.parts.push_back(std::move(draw));
        found = s.models.emplace(name, std::move(loaded)).first;
    }
    Instance added;
    added.model = &found->second;
    added.transform = kIdentity;
    added.modelPath = name;
    s.instances.push_back(std::move(added));
}

void Scene::setTransform(std::uint64_t id, const std::array<float, 16>& transform) {
    impl_->instance(id).transform = transform;
}

const std::array<float, 16>& Scene::instanceTransform(std::uint64_t id) const { return impl_->instance(id).transform; }

void Scene::setInstanceVisible(std::uint64_t id, bool visible) { impl_->instance(id).visible = visible; }

bool Scene::instanceVisible(std::uint64_t id) const { return impl_->instance(id).visible; }

void Scene::setInstanceSky(std::uint64_t id) { impl_->instance(id).sky = true; }

void Scene::setInstanceFade(std::uint64_t id, float fade) { impl_->instance(id).fade = fade; }

float Scene::instanceFade(std::uint64_t id) const { return impl_->instance(id).fade; }

void Scene::setInstanceTint(std::uint64_t id, const std::array<float, 3>& tint) { impl_->instance(id).tint = tint; }

void Scene::setInstanceWhiteMaterials(std::uint64_t id, bool on) { impl_->instance(id).whiteMaterials = on; }

void Scene::setInstanceShadow(std::uint64_t id, bool caster, bool receiver) {
    Instance& target = impl_->instance(id);
    target.shadowCaster = caster;
    target.shadowReceiver = receiver;
}

void Scene::setNodeMatrix(std::uint64_t id, int node, const std::array<float, 16>& matrix) {
    impl_->instance(id).nodeMatrices[node] = matrix;
}

// Empty means that no matrix was set for the node; the model's own node matrix is not reported.
std::optional<std::array<float, 16>> Scene::nodeMatrix(std::uint64_t id, int node) const {
    const Instance& instance = impl_->instance(id);
    const auto found = instance.nodeMatrices.find(node);
    if (found == instance.nodeMatrices.end()) return std::nullopt;
    return found->second;
}

void Scene::setInstanceNodeShown(std::uint64_t id, int node, bool shown, std::uint8_t alpha) {
    // The node number is not checked against the model; one that no part uses has no effect.
    impl_->instance(id).nodeShows[node] = NodeShow{!shown, alpha};
}

const std::string& Scene::instanceModel(std::uint64_t id) const { return impl_->instance(id).modelPath; }

std::uint64_t Scene::instances() const { return impl_->instances.size(); }

std::uint64_t Scene::triangles() const {
    std::uint64_t total = 0;
    for (const Instance& i : impl_->instances) {
        // Counts hidden instances too. The division is made for each part, so leftover indices do
        // not add up across parts.
        for (const DrawPart& part : i.model->parts) total += part.indexCount / 3;
    }
    return total;
}

// Encloses the transformed corners of each model's box, which can be larger than the model itself
// once rotated. The radius is the largest half extent, not half the diagonal: a box of 10 by 4 by
// 2 gives 5. It is at least 1, and an empty scene gives centre 0 and radius 1. Node matrices and
// poses set later are not taken into account.
void Scene::bounds(float* centre, float& radius) const {
    std::array<float, 6> box{1e30f, 1e30f, 1e30f, -1e30f, -1e30f, -1e30f};
    for (const Instance& i : impl_->instances) {
        if (i.sky || i.model->parts.empty()) continue;
        const std::array<float, 6>& b = i.model->bounds;
        // A model without vertices has no box to place; its empty marker values would
        // otherwise stretch the scene's box to 1e30.
        if (!(b[0] <= b[3] && b[1] <= b[4] && b[2] <= b[5])) continue;
        for (int corner = 0; corner < 8; ++corner) {
            // Bits 0, 1 and 2 of the corner number choose the maximum on x, y and z; corner 5 is
            // maximum x, minimum y, maximum z.
            grow(box, transformPoint(i.transform, b[(corner & 1) != 0 ? 3 : 0], b[(corner & 2) != 0 ? 4 : 1],
                                     b[(corner & 4) != 0 ? 5 : 2]));
        }
    }
    float largest = 0.0f;
    for (int k = 0; k < 3; ++k) {
        const bool empty = !(box[k] <= box[3 + k]);
        centre[k] = empty ? 0.0f : (box[k] + box[3 + k]) / 2.0f;
        if (!empty) largest = std::max(largest, (box[3 + k] - box[k]) / 2.0f);
    }
    radius = std::max(largest, 1.0f);
}

std::uint64_t Scene::skinnedParts(const std::string& key) const {
    const auto found = impl_->models.find(key);
    return found == impl_->models.end() ? 0 : found->second.skinnedParts.size();
}

// Overwrites the model's skinned vertices in place from the kept unposed ones, so poses do not
// build up on each other and all instances of the key change together. An unknown key is ignored.
void Scene::pose(const std::string& key, const std::vector<std::array<float, 16>>& joints) {
    const auto found = impl_->models.find(key);
    if (found == impl_->models.end()) return;
    LoadedModel& model = found->second;
    std::vector<GpuVertex> vertices;
    for (const SkinnedPart& skinned : model.skinnedParts) {
        vertices.clear();
        vertices.reserve(skinned.vertices.size());
        for (const assets::Vertex& v : skinned.vertices) {
            // Supplies the colour and texture coordinates; position and normal are replaced below.
            GpuVertex g = gpuVertex(v, skinned.vertexFlags);
            std::array<float, 3> position{};
            std::array<float, 3> normal{};
            assets::skinVertex(v, joints, position, normal);
            std::memcpy(g.position, position.data(), sizeof g.position);
            std::memcpy(g.normal, normal.data(), sizeof g.normal);
            vertices.push_back(g);
        }
        const DrawPart& drawn = model.parts[static_cast<std::size_t>(skinned.part)];
        glBindBuffer(GL_ARRAY_BUFFER, drawn.vertexBuffer);
        // The same range upload filled, with the same vertex count, so neighbouring parts in the
        // store stay untouched.
        glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(static_cast<std::size_t>(drawn.baseVertex) * sizeof(GpuVertex)),
                        static_cast<GLsizeiptr>(vertices.size() * sizeof(GpuVertex)), vertices.data());
    }
}

std::uint64_t Scene::missingTextures() const { return impl_->missing; }

void Scene::draw(const std::array<float, 16>& viewProjection) { impl_->drawInstances(viewProjection, false); }

void Scene::drawSky(const std::array<float, 16>& viewProjection) { impl_->drawInstances(viewProjection, true); }

void Scene::setLighting(const runtime::LightSet& lights, const float* eye) {
    impl_->lights = lights;
    // Copies three floats, so the caller's array need not outlive the call.
    impl_->eye = {eye[0], eye[1], eye[2]};
}

void Scene::setDepthRange(float nearDistance, float farDistance) { impl_->depthRange = {nearDistance, farDistance}; }

void Scene::setMaterialOverride(const std::optional<assets::MaterialOverride>& materialOverride) {
    impl_->materialOverride = materialOverride;
}

// Lists the parts of visible, non-sky instances in the role asked for. Each entry names a range in
// this scene's vertex stores, so it is good while the scene lives, and carries the world matrix as
// it is at the call. Casters need no material and are not tested for blending.
std::vector<ShadowPart> Scene::shadowParts(bool casters) const {
    std::vector<ShadowPart> result;
    for (const Instance& i : impl_->instances) {
        if (!i.visible || i.sky || !(casters ? i.shadowCaster : i.shadowReceiver)) continue;
        for (const DrawPart& part : i.model->parts) {
            if (partHidden(i, part)) continue;
            if (!casters) {
                if (!part.hasMaterial) continue;
                // Uses the current fade, so a part can leave or rejoin the receivers as its
                // instance or node fades.
                if (blendedPass(part.colour[3], part.blend[1], fadeByte(partFade(i, part)))) continue;
                if (part.state.reflection || part.state.stages.size() > 4) continue;
            }
            result.push_back(
                ShadowPart{part.vertexArray, part.indexCount, partWorld(i, part), part.firstIndex, part.baseVertex});
        }
    }
    return result;
}

}  // namespace vorel::render
