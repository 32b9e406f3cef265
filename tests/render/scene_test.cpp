/*
 * Tests of the scene through its public calls: placing models, reading state back by id, and
 * comparing what reaches GL. A test packs small models into an in-memory archive, builds a scene
 * on it and then checks counts, transforms, bounds or errors. The GL tests go further in two ways:
 * they compare counts of live GL objects from before and after a step, and they read vertex and
 * index ranges back through the parts that shadowParts hands out. Ids are positions in the order
 * instances were added, so the expected ids and the order of the add calls must change together.
 */
#include "render/scene.hpp"

#include "assets/archive.hpp"
#include "tests/render/scene_gl.hpp"
#include "tests/support/error_text.hpp"
#include "tests/support/matrix_oracle.hpp"
#include "tests/support/model_writer.hpp"
#include "tests/support/scene_fixture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <stdexcept>

namespace vorel::render {
namespace {

using namespace vorel::testsupport;

// Marks a node without a mesh in the result of addModelNodes. As an id it is the largest possible
// value, so it must be out of range as well.
constexpr std::uint64_t kNone = std::numeric_limits<std::uint64_t>::max();
constexpr std::array<float, 16> kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Matrices are column-major: elements 12 to 14 are the top of the fourth column, so translation(1,
// 2, 3) ends in 1, 2, 3, 1.
std::array<float, 16> translation(float x, float y, float z) {
    std::array<float, 16> m = kIdentity;
    m[12] = x;
    m[13] = y;
    m[14] = z;
    return m;
}

// models/quad/quad.bfnmdl: one quad (2 triangles) with texture red.btga in its own folder;
// models/pair/pair.bfnmdl: node 0 holds mesh 0 (one quad), node 1 no mesh, node 2 mesh 1
// (two quads).
ArchiveWriter baseArchive() {
    ArchiveWriter w;
    const MaterialValues m = plainTextureMaterial();
    w.add("models/quad/quad.bfnmdl", modelFile(meshModel({{quadPart(m, {"red.btga"})}})));
    w.add("models/quad/textures/red.btga", solidTexture({200, 100, 50, 255}));
    // Its parts name red.btga, but the archive gets that file under models/quad only. The lifetime
    // test counts two textures with this model loaded, so a texture added here could change its
    // count.
    assets::Model pair = meshModel({{quadPart(m, {"red.btga"})}, {quadPart(m, {"red.btga"}), quadPart(m, {"red.btga"})}});
    pair.nodeNames = {"first", "empty", "second"};
    // One entry for each node, holding a mesh index, with -1 for none. Node 2 holds mesh 1 on
    // purpose: node and mesh numbers differ, so code that mixes them up fails.
    pair.nodeMeshes = {0, -1, 1};
    w.add("models/pair/pair.bfnmdl", modelFile(pair));
    return w;
}

// No GL context is asked for here, so building a scene and failing to find a model must both work
// without one.
TEST(SceneInstances, MissingModelAddsNothing) {
    FixtureArchive fixture(baseArchive());
    Scene scene(fixture.archive(), {});
    EXPECT_FALSE(scene.addModel("models/none/none.bfnmdl", kIdentity));
    EXPECT_EQ(scene.instances(), 0u);
    EXPECT_TRUE(scene.addModelNodes("models/none/none.bfnmdl", kIdentity).empty());
    EXPECT_EQ(scene.instances(), 0u);
    EXPECT_EQ(scene.missingTextures(), 0u);
}

TEST(SceneInstances, EveryIdOperationChecksTheId) {
    FixtureArchive fixture(baseArchive());
    Scene scene(fixture.archive(), {});
    // The count is the first id past the end; in this empty scene that is 0.
    const std::uint64_t bad = scene.instances();
    // Both edges of the range are tried: the first id past the end, and kNone, where a check
    // written as id + 1 > count would wrap to 0 and let it through.
    const std::function<void()> calls[] = {
        [&] { scene.setTransform(bad, kIdentity); },
        [&] { scene.instanceTransform(bad); },
        [&] { scene.setInstanceVisible(bad, false); },
        [&] { scene.instanceVisible(bad); },
        [&] { scene.setInstanceSky(bad); },
        [&] { scene.setInstanceFade(bad, 0.5f); },
        [&] { scene.instanceFade(bad); },
        [&] { scene.setInstanceTint(bad, {1, 0, 0}); },
        [&] { scene.setInstanceWhiteMaterials(bad, true); },
        [&] { scene.setInstanceShadow(bad, true, true); },
        [&] { scene.setNodeMatrix(bad, 0, kIdentity); },
        [&] { scene.setInstanceNodeShown(bad, 0, false, 255); },
        [&] { scene.instanceModel(bad); },
        [&] { scene.setInstanceMesh(bad, "models/quad/quad.bfnmdl", 0); },
        [&] { scene.instanceTransform(kNone); },
    };
    for (std::size_t i = 0; i < std::size(calls); ++i) {
        EXPECT_THROW(calls[i](), std::out_of_range) << "call " << i;
    }
    // setInstanceMesh names a model that does exist, so this also shows that a refused id leaves
    // no appended instance behind.
    EXPECT_EQ(scene.instances(), 0u);
}

TEST(SceneInstances, EmptySceneAndUnknownKeys) {
    FixtureArchive fixture(baseArchive());
    Scene scene(fixture.archive(), {});
    // Starting values that differ from the expected result, so the checks fail if bounds returns
    // without writing. An empty scene gives the origin and radius 1, not a radius of 0.
    float centre[3] = {9, 9, 9};
    float radius = 0;
    scene.bounds(centre, radius);
    EXPECT_EQ(centre[0], 0.0f);
    EXPECT_EQ(centre[1], 0.0f);
    EXPECT_EQ(centre[2], 0.0f);
    EXPECT_EQ(radius, 1.0f);
    EXPECT_EQ(scene.skinnedParts("models/quad/quad.bfnmdl"), 0u);
    // A key that was never loaded is ignored by pose rather than refused, unlike an instance id.
    scene.pose("models/quad/quad.bfnmdl", {kIdentity});
    EXPECT_EQ(scene.triangles(), 0u);
}

TEST(SceneModels, SameModelTwiceIsLoadedOnce) {
    REQUIRE_GL();
    FixtureArchive fixture(baseArchive());
    // Other objects may already live in the shared context, so the checks compare differences from
    // this count and not absolute numbers.
    const LiveObjects before = liveObjects();
    Scene scene(fixture.archive(), {});

    ASSERT_EQ(scene.instances(), 0u);
    ASSERT_TRUE(scene.addModel("models/quad/quad.bfnmdl", translation(1, 2, 3)));
    const LiveObjects once = liveObjects();
    // One vertex buffer and one index buffer, tied together by one vertex array, plus the red
    // texture.
    EXPECT_EQ(once.buffers - before.buffers, 2);
    EXPECT_EQ(once.vertexArrays - before.vertexArrays, 1);
    EXPECT_EQ(once.textures - before.textures, 1);

    ASSERT_TRUE(scene.addModel("models/quad/quad.bfnmdl", translation(4, 5, 6)));
    EXPECT_EQ(liveObjects(), once) << "the second instance reuses the loaded model";
    EXPECT_EQ(scene.instances(), 2u);
    // Triangles are summed over instances, not over loaded models: 2 instances of 2 triangles.
    EXPECT_EQ(scene.triangles(), 4u);

    // Distinct ids address distinct instances.
    scene.setTransform(1, translation(7, 8, 9));
    // The transform goes to instance 1 and the fade to instance 0, and both are read from both, so
    // a change that lands on the wrong instance or on the shared model shows up.
    scene.setInstanceFade(0, 0.25f);
    EXPECT_EQ(scene.instanceTransform(0), translation(1, 2, 3));
    EXPECT_EQ(scene.instanceTransform(1), translation(7, 8, 9));
    EXPECT_EQ(scene.instanceFade(0), 0.25f);
    EXPECT_EQ(scene.instanceFade(1), 1.0f);
    EXPECT_EQ(scene.instanceModel(1), "models/quad/quad.bfnmdl");

    // Another cache key loads the same file again: its vertices and indices are a copy of their
    // own, put in the scene's vertex store beside the first.
    ASSERT_TRUE(scene.addModel("models/quad/quad.bfnmdl", kIdentity, {}, "other"));
    EXPECT_EQ(liveObjects(), once) << "the copy goes into the same vertex store";
    EXPECT_EQ(scene.instances(), 3u);
    EXPECT_EQ(scene.triangles(), 6u);
    // An instance is listed by shadowParts(true) only once it is flagged, so all three need this
    // call.
    for (std::uint64_t id = 0; id < 3; ++id) scene.setInstanceShadow(id, true, false);
    const std::vector<ShadowPart> parts = scene.shadowParts(true);
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0].baseVertex, parts[1].baseVertex);
    EXPECT_EQ(parts[0].firstIndex, parts[1].firstIndex);
    // A quad has 4 vertices and 6 indices, so the copy starts 4 vertices and 6 indices after the
    // first. This holds only while the two loads are next to each other in the store.
    EXPECT_EQ(parts[2].baseVertex, parts[0].baseVertex + 4);
    EXPECT_EQ(parts[2].firstIndex, parts[0].firstIndex + 6);
    EXPECT_EQ(parts[2].vertexArray, parts[0].vertexArray);
}

TEST(SceneModels, NodesGetOneInstanceEach) {
    REQUIRE_GL();
    FixtureArchive fixture(baseArchive());
    Scene scene(fixture.archive(), {});
    ASSERT_TRUE(scene.addModel("models/quad/quad.bfnmdl", kIdentity));

    const std::vector<std::uint64_t> ids = scene.addModelNodes("models/pair/pair.bfnmdl", translation(0, 1, 0));
    // The result is indexed by node, so the empty node 1 keeps its place as kNone but uses up no
    // id. The quad above took id 0, hence 1 and 2 here.
    EXPECT_EQ(ids, (std::vector<std::uint64_t>{1, kNone, 2}));
    EXPECT_EQ(scene.instances(), 3u);
    EXPECT_EQ(scene.triangles(), 2u + 2u + 4u) << "each node instance holds its own mesh only";
    EXPECT_EQ(scene.instanceTransform(2), translation(0, 1, 0));

    const LiveObjects loaded = liveObjects();
    // Ids carry on from the count of 3, again without a number for the empty node.
    EXPECT_EQ(scene.addModelNodes("models/pair/pair.bfnmdl", kIdentity), (std::vector<std::uint64_t>{3, kNone, 4}));
    EXPECT_EQ(liveObjects(), loaded);
}

TEST(SceneModels, SetInstanceMeshKeepsTheInstanceState) {
    REQUIRE_GL();
    FixtureArchive fixture(baseArchive());
    Scene scene(fixture.archive(), {});
    ASSERT_TRUE(scene.addModel("models/quad/quad.bfnmdl", translation(1, 0, 0)));
    ASSERT_TRUE(scene.addModel("models/quad/quad.bfnmdl", kIdentity));
    scene.setInstanceFade(0, 0.5f);
    scene.setInstanceTint(0, {0.5f, 0.25f, 1});
    // Instance 1 is left unflagged, so the shadow lists further down hold parts of instance 0
    // alone.
    scene.setInstanceShadow(0, true, false);
    scene.setInstanceNodeShown(0, 0, false, 255);

    // A failed swap must leave the instance on its old model.
    EXPECT_FALSE(scene.setInstanceMesh(0, "models/none/none.bfnmdl", 0));
    EXPECT_EQ(scene.instanceModel(0), "models/quad/quad.bfnmdl");

    // The last argument is a mesh index: mesh 1 is the one with two quads, held by node 2.
    ASSERT_TRUE(scene.setInstanceMesh(0, "models/pair/pair.bfnmdl", 1));
    EXPECT_EQ(scene.instances(), 2u) << "the instance the mesh load appended is gone again";
    EXPECT_EQ(scene.instanceModel(0), "models/pair/pair.bfnmdl");
    EXPECT_EQ(scene.instanceFade(0), 0.5f);
    EXPECT_EQ(scene.instanceTransform(0), translation(1, 0, 0));
    // Instance 0 now has the 4 triangles of mesh 1 and instance 1 still has its 2.
    EXPECT_EQ(scene.triangles(), 4u + 2u);
    EXPECT_EQ(scene.instanceModel(1), "models/quad/quad.bfnmdl");

    // The node map survives: node 0 stays hidden, and the mesh-1 parts belong to node 2.
    EXPECT_EQ(scene.shadowParts(true).size(), 2u);
    // Two parts were listed although node 0 is hidden, so they do not belong to node 0. Hiding
    // node 2 removes both, which ties them to the node and not to the mesh number 1.
    scene.setInstanceNodeShown(0, 2, false, 255);
    EXPECT_TRUE(scene.shadowParts(true).empty());
}

TEST(SceneModels, ExcludedWordsMatchTheLowerCasedFirstTexture) {
    REQUIRE_GL();
    ArchiveWriter w = baseArchive();
    const MaterialValues m = plainTextureMaterial();
    // Three quads of 2 triangles each. The word "glass" drops the first, whose name matches once
    // lower-cased, and keeps the second, where it is only in the second name: 4 triangles stay.
    // The third has no texture, so no word can match it.
    w.add("models/glass/glass.bfnmdl",
          modelFile(meshModel({{quadPart(m, {"Window_GLASS.btga"}), quadPart(m, {"wall.btga", "glass.btga"}),
                                quadPart(m, {})}})));
    FixtureArchive fixture(w);
    const struct {
        std::vector<std::string> words;
        std::uint64_t triangles;
    } cases[] = {
        {{}, 6},
        {{"glass"}, 4},           // only the first texture name counts
        {{"GLASS"}, 6},           // the word itself is not lower-cased
        {{"door", "window"}, 4},  // any word
    };
    for (const auto& c : cases) {
        // The words are given when the scene is built, so each case needs a scene of its own.
        Scene scene(fixture.archive(), c.words);
        ASSERT_TRUE(scene.addModel("models/glass/glass.bfnmdl", kIdentity));
        EXPECT_EQ(scene.triangles(), c.triangles) << (c.words.empty() ? "" : c.words.front());
    }
}

TEST(SceneModels, BoundsCoverPlacedNonSkyInstances) {
    REQUIRE_GL();
    ArchiveWriter w = baseArchive();
    // A node matrix moving the quad up by 4 is part of the model's box.
    assets::Model lifted = meshModel({{quadPart(plainTextureMaterial(), {"red.btga"}, {0, 0, 2, 1})}});
    // The part covers x 0..2 and y 0..1, so with this matrix it lies at y 4..5.
    lifted.nodeMatrices = {translation(0, 4, 0)};
    w.add("models/lifted/lifted.bfnmdl", modelFile(lifted));
    FixtureArchive fixture(w);
    Scene scene(fixture.archive(), {});
    // Quarter turn about z, then move to (10, 0, -2): the quad's box (-1..1, -1..1, 0) stays a
    // 2 x 2 square around (10, 0, -2).
    const Rows4 turn = affine(rotationZ(std::acos(-1.0) / 2), {10, 0, -2});
    // affine gives rows, indexed [row][column], while the scene takes columns one after another;
    // the loop transposes. A straight copy would put the translation in the wrong elements.
    std::array<float, 16> placed{};
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) placed[static_cast<std::size_t>(4 * c + r)] = static_cast<float>(turn[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]);
    ASSERT_TRUE(scene.addModel("models/quad/quad.bfnmdl", placed));
    ASSERT_TRUE(scene.addModel("models/lifted/lifted.bfnmdl", kIdentity));
    ASSERT_TRUE(scene.addModel("models/quad/quad.bfnmdl", translation(500, 500, 500)));
    // Id 2 is the quad at (500, 500, 500). Were it counted, it would pull the centre far away from
    // the expected point.
    scene.setInstanceSky(2);
    scene.setInstanceVisible(0, false);  // visibility does not matter

    // The box runs over x 0..11, y -1..5, z -2..0.
    float centre[3];
    float radius = 0;
    // The turned quad covers x 9..11, y -1..1, z -2 and the lifted one x 0..2, y 4..5, z 0. The
    // centre is the middle of the joint box, such as (0 + 11) / 2 = 5.5. The radius is half the
    // longest side, 11 / 2 = 5.5, and not half the diagonal, which would be about 6.3.
    scene.bounds(centre, radius);
    EXPECT_NEAR(centre[0], 5.5f, 1e-4);
    EXPECT_NEAR(centre[1], 2.0f, 1e-4);
    EXPECT_NEAR(centre[2], -1.0f, 1e-4);
    EXPECT_NEAR(radius, 5.5f, 1e-4);
}

// The vertex array of a part and the bytes of its vertex buffer.
struct PartBuffers {
    std::vector<std::uint8_t> vertices;
    std::vector<std::uint16_t> indices;
    GLint stride = 0;
    // Byte offsets within a vertex, indexed by attribute location 0 to 4.
    std::array<GLint, 5> offsets{};
};

// The part's `vertices` vertices and `indices` indices as its store holds them.
PartBuffers readPart(const ShadowPart& part, std::size_t vertices, std::size_t indices) {
    // The caller must pass the part's real counts: the vertex count is not in the part, and a
    // range that runs past the buffer makes GL refuse the read.
    PartBuffers out;
    glBindVertexArray(part.vertexArray);
    GLint buffer = 0;
    glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &buffer);
    glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &out.stride);
    for (GLuint a = 0; a < 5; ++a) {
        void* pointer = nullptr;
        glGetVertexAttribPointerv(a, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
        // With a buffer bound to the attribute, GL reports the byte offset into that buffer as a
        // pointer.
        out.offsets[a] = static_cast<GLint>(reinterpret_cast<std::uintptr_t>(pointer));
    }
    // The index buffer binding belongs to the vertex array, so it has to be asked for before the
    // vertex array is unbound.
    GLint elements = 0;
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elements);
    glBindVertexArray(0);
    out.vertices.resize(vertices * 44);
    // The copy-read target is not part of any vertex array, so reading through it leaves the
    // store's own bindings alone.
    glBindBuffer(GL_COPY_READ_BUFFER, static_cast<GLuint>(buffer));
    // Where the part begins in the shared store: base vertex 4 is byte 176, and below, first index
    // 6 is byte 12 with 2-byte indices.
    glGetBufferSubData(GL_COPY_READ_BUFFER, static_cast<GLintptr>(part.baseVertex) * 44,
                       static_cast<GLsizeiptr>(out.vertices.size()), out.vertices.data());
    out.indices.resize(indices);
    glBindBuffer(GL_COPY_READ_BUFFER, static_cast<GLuint>(elements));
    glGetBufferSubData(GL_COPY_READ_BUFFER, static_cast<GLintptr>(part.firstIndex) * 2,
                       static_cast<GLsizeiptr>(indices * 2), out.indices.data());
    glBindBuffer(GL_COPY_READ_BUFFER, 0);
    return out;
}

// Copies the bytes because a byte vector may not be read through a float pointer. The caller keeps
// at + 4 within the vector.
float floatAt(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    float f = 0;
    std::memcpy(&f, bytes.data() + at, 4);
    return f;
}

// The layout checked is position at 0, first texture coordinates at 12, normal at 20, colour at 32
// and second texture coordinates at 36, ending at 44. A change to it must be made in readPart too,
// which uses 44 as a fixed size.
TEST(SceneModels, VertexBuffersHoldFortyFourByteVertices) {
    REQUIRE_GL();
    FixtureArchive fixture(baseArchive());
    Scene scene(fixture.archive(), {});
    // Vertex colours reach the buffer only when the part's flags say the vertices carry them.
    const std::uint32_t flags[] = {assets::kVertexUv0 | assets::kVertexUv1 | assets::kVertexColour,
                                   assets::kVertexUv0 | assets::kVertexNormal};
    assets::ModelPart part = quadPart(plainTextureMaterial(), {});
    // Values differ between vertices and attributes so that a mix-up shows, and they are exact in
    // binary, which lets the checks compare floats for equality.
    for (std::size_t k = 0; k < 4; ++k) {
        part.vertices[k].position = {1.5f + k, -2.0f, 0.25f * k};
        part.vertices[k].uv0 = {0.125f * k, 0.5f};
        part.vertices[k].normal = {0.0f, -1.0f, 0.5f};
        part.vertices[k].colour = 0x40302010u + static_cast<std::uint32_t>(k);
        part.vertices[k].uv1 = {0.5f + k, 0.25f};
    }
    for (const std::uint32_t f : flags) {
        part.vertexFlags = f;
        // The flags are part of the name because a second part under a known name would reuse the
        // first one's geometry.
        scene.addGeometry("layout" + std::to_string(f), part);
        scene.setInstanceShadow(scene.instances() - 1, true, false);
    }
    const std::vector<ShadowPart> parts = scene.shadowParts(true);
    ASSERT_EQ(parts.size(), 2u);
    for (std::size_t p = 0; p < 2; ++p) {
        const PartBuffers b = readPart(parts[p], 4, 6);
        EXPECT_EQ(parts[p].indexCount, 6u);
        EXPECT_EQ(b.stride, 44);
        EXPECT_EQ(b.offsets, (std::array<GLint, 5>{0, 12, 20, 32, 36}));
        EXPECT_EQ(b.indices, part.indices) << "indices count from the part's own first vertex";
        for (std::size_t k = 0; k < 4; ++k) {
            const std::size_t at = 44 * k;
            const assets::Vertex& v = part.vertices[k];
            for (std::size_t c = 0; c < 3; ++c) {
                EXPECT_EQ(floatAt(b.vertices, at + 4 * c), v.position[c]);
                EXPECT_EQ(floatAt(b.vertices, at + 20 + 4 * c), v.normal[c]);
            }
            for (std::size_t c = 0; c < 2; ++c) {
                EXPECT_EQ(floatAt(b.vertices, at + 12 + 4 * c), v.uv0[c]);
                EXPECT_EQ(floatAt(b.vertices, at + 36 + 4 * c), v.uv1[c]);
            }
            // Only the first part's flags include colour; the second must arrive as opaque white.
            // Normals and second texture coordinates are expected in both parts, though each
            // part's flags leave one of them out.
            const std::uint32_t colour = p == 0 ? v.colour : 0xFFFFFFFFu;
            // Byte c holds bits 8c and up, so vertex 0 with 0x40302010 is stored as 0x10, 0x20,
            // 0x30, 0x40.
            for (std::size_t c = 0; c < 4; ++c) {
                EXPECT_EQ(b.vertices[at + 32 + c], static_cast<std::uint8_t>(colour >> (8 * c))) << p << " " << k;
            }
        }
    }
}

TEST(SceneModels, PoseSkinsFromTheRestPose) {
    REQUIRE_GL();
    MaterialValues skinned = plainTextureMaterial();
    skinned.skinning = 1;
    assets::ModelPart part = quadPart(skinned, {"red.btga"});
    ASSERT_NE(part.vertexFlags & assets::kVertexSkin, 0u);
    ArchiveWriter w = baseArchive();
    w.add("models/skin/skin.bfnmdl", modelFile(meshModel({{part, quadPart(plainTextureMaterial(), {"red.btga"})}})));
    FixtureArchive fixture(w);
    Scene scene(fixture.archive(), {});
    ASSERT_TRUE(scene.addModel("models/skin/skin.bfnmdl", kIdentity));
    EXPECT_EQ(scene.skinnedParts("models/skin/skin.bfnmdl"), 1u);
    // This model is in the archive but was not added to the scene, so it counts as unknown.
    EXPECT_EQ(scene.skinnedParts("models/quad/quad.bfnmdl"), 0u);
    scene.setInstanceShadow(0, true, false);
    // Taken before the first pose and used after it, so pose has to rewrite the vertices in their
    // old place in the store.
    const ShadowPart drawn = scene.shadowParts(true).at(0);

    const std::vector<std::array<float, 16>> joints{translation(5, 0, 0)};
    // The same pose is applied twice. Skinning from the rest pose gives x + 5 both times; skinning
    // the already moved vertices would give x + 10 in the second round.
    for (int round = 0; round < 2; ++round) {
        scene.pose("models/skin/skin.bfnmdl", joints);
        const PartBuffers b = readPart(drawn, 4, 6);
        for (std::size_t k = 0; k < 4; ++k) {
            EXPECT_EQ(floatAt(b.vertices, 44 * k), part.vertices[k].position[0] + 5.0f) << "round " << round;
            EXPECT_EQ(floatAt(b.vertices, 44 * k + 4), part.vertices[k].position[1]);
            EXPECT_EQ(floatAt(b.vertices, 44 * k + 12), part.vertices[k].uv0[0]);
        }
    }
}

TEST(SceneModels, GeometryIsAOnePartModel) {
    REQUIRE_GL();
    FixtureArchive fixture(baseArchive());
    Scene scene(fixture.archive(), {});
    assets::ModelPart overlay = quadPart(plainTextureMaterial(), {}, {0, 0, 4, 2});
    overlay.material.clear();
    scene.addGeometry("nav", overlay);
    EXPECT_EQ(scene.instances(), 1u);
    EXPECT_EQ(scene.instanceModel(0), "nav");
    EXPECT_EQ(scene.instanceTransform(0), kIdentity);
    EXPECT_EQ(scene.triangles(), 2u);
    const LiveObjects once = liveObjects();
    scene.addGeometry("nav", overlay);
    EXPECT_EQ(liveObjects(), once) << "a second part under a known name reuses the first";
    EXPECT_EQ(scene.triangles(), 4u);

    assets::ModelPart broken = overlay;
    // With 4 vertices the highest valid index is 3, so 4 is the first that must be refused.
    broken.indices.back() = 4;
    EXPECT_THROW(scene.addGeometry("broken", broken), std::invalid_argument);
    // The refused part adds no instance; the two are the "nav" ones.
    EXPECT_EQ(scene.instances(), 2u);

    // A part without vertices leaves the bounds alone.
    assets::ModelPart empty;
    scene.addGeometry("empty", empty);
    float centre[3];
    float radius = 0;
    scene.bounds(centre, radius);
    // Both "nav" parts cover x 0..4 and y 0..2, which gives the centre (2, 1) and half the longest
    // side, 2. An empty part counted as a point or an inverted box could shift these.
    EXPECT_NEAR(centre[0], 2.0f, 1e-5);
    EXPECT_NEAR(centre[1], 1.0f, 1e-5);
    EXPECT_NEAR(radius, 2.0f, 1e-5);
}

TEST(SceneModels, AModelThatFailsToParseStoresNothing) {
    REQUIRE_GL();
    ArchiveWriter w = baseArchive();
    Bytes bad = modelFile(meshModel({{quadPart(plainTextureMaterial(), {"red.btga"})}}));
    // Half the file is cut away, so the model is found in the archive but cannot be read to its
    // end.
    bad.resize(bad.size() / 2);
    w.add("models/bad/bad.bfnmdl", bad);
    FixtureArchive fixture(w);
    Scene scene(fixture.archive(), {});
    // The second round catches a failed load that leaves its key behind: the later call would then
    // find an empty model and report no error.
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_NE(errorText([&] { scene.addModel("models/bad/bad.bfnmdl", kIdentity); }), "");
        EXPECT_NE(errorText([&] { scene.addModelNodes("models/bad/bad.bfnmdl", kIdentity); }), "");
    }
    EXPECT_EQ(scene.instances(), 0u);
}

TEST(SceneLifetime, DestroyingAScenePutsItsGlObjectsBack) {
    REQUIRE_GL();
    ArchiveWriter w = baseArchive();
    w.add("models/quad/textures/extra.btga", solidTexture({1, 2, 3, 255}));
    w.add("models/two/two.bfnmdl",
          modelFile(meshModel({{quadPart(plainTextureMaterial(), {"extra.btga"})}})));
    FixtureArchive fixture(w);
    const LiveObjects before = liveObjects();
    // The starting count is taken once, before the loop, so objects left over by one round make
    // the checks of the next one fail.
    for (int round = 0; round < 20; ++round) {
        Scene scene(fixture.archive(), {});
        ASSERT_TRUE(scene.addModel("models/quad/quad.bfnmdl", kIdentity));
        ASSERT_TRUE(scene.addModel("models/two/two.bfnmdl", kIdentity));
        scene.addModelNodes("models/pair/pair.bfnmdl", kIdentity);
        scene.addGeometry("nav", quadPart(plainTextureMaterial(), {}));
        const LiveObjects during = liveObjects();
        // The red and the extra texture; the "pair" and "nav" parts add none.
        EXPECT_EQ(during.textures - before.textures, 2);
        // The six parts share one vertex store: its vertex array and its two buffers.
        EXPECT_EQ(during.vertexArrays - before.vertexArrays, 1);
        EXPECT_EQ(during.buffers - before.buffers, 2);
    }
    // The last scene has gone out of scope by now, so its destructor must have deleted the store
    // and the textures.
    EXPECT_EQ(liveObjects(), before);
}

}  // namespace
}  // namespace vorel::render
