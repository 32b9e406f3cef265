/*
 * Exercises parseModel and the helpers for vertex flags, stride and node matrices. Fixtures build
 * a Model, the writer turns it into a file or into separate block pools, and the tests change the
 * model, the writer's options or single blocks before parsing. The outcome is compared with an
 * expected model or an exact error text, where an empty text means success. Blocks are taken from
 * their pools in order, so a missing one shows as an exhausted pool and a spare one as unconsumed.
 * Skinned vertices come back with palette slots replaced by joint numbers, so expected models need
 * that conversion first.
 */
#include "assets/model.hpp"

#include "tests/support/error_text.hpp"
#include "tests/support/model_writer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <limits>

namespace {

using namespace vorel::testsupport;
using vorel::assets::BoneBatch;
using vorel::assets::CollisionBox;
using vorel::assets::Model;
using vorel::assets::ModelMesh;
using vorel::assets::ModelPart;
using vorel::assets::parseModel;
using vorel::assets::Vertex;

// Ones at 0, 5, 10 and 15. Element 15 matters further down: nodeDrawMatrix takes a matrix with 0
// there as unset.
constexpr std::array<float, 16> kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Material bytes 2 = 1 and 10 = 0x12: a normal from the lighting mode, two uv sets, two
// textures; lighting mode 1 also asks for vertex colours. Flags 0x40 | 0x0C | 0x80.
Bytes litMaterial() { return materialRecord({{2, 1}, {10, 0x12}}); }
// Position takes 12 bytes, the uv sets 8, normal and colour 4 each: 28 bytes per lit vertex, the
// figure the block-size tests build on.
constexpr std::uint32_t kLitFlags = 0xCC;

// Byte 0 = 1 (skin), byte 1 = 9 (base 0x80): flags 0x82, 24-byte vertices.
Bytes skinMaterial() { return materialRecord({{0, 1}, {1, 9}}); }
// The 24 bytes are 12 for the position, 8 for weights and joints and 4 for the colour.
constexpr std::uint32_t kSkinFlags = 0x82;

// The values have to survive the packed format exactly: normals are multiples of 1/127 and the uv
// values are binary fractions. Position, uv1 and colour vary with x, so mixed-up vertices show.
Vertex litVertex(float x, float y, float z) {
    Vertex v;
    v.position = {x, y, z};
    v.uv0 = {0.5f, -0.25f};
    v.uv1 = {x / 1024, 3.0f};
    v.normal = {-64 / 127.0f, 127 / 127.0f, 5 / 127.0f};
    v.colour = 0x80402010u + static_cast<std::uint32_t>(x);
    return v;
}

// Parses as it stands, so a test can change one member and know the cause of an error. vertexFlags
// is what the reader should derive from the material bytes, so a change to one may call for a
// change to the other.
ModelPart litPart() {
    ModelPart part;
    part.material = litMaterial();
    part.vertexFlags = kLitFlags;
    part.materialExtra = {7, 7, 7};
    part.textureExtra = {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 2};
    part.textures = {"wall.btga", "wall_detail.btga"};
    part.centre = {1, 2, 3};
    part.extent = {4, 5, 6};
    for (int i = 0; i < 4; ++i) part.vertices.push_back(litVertex(static_cast<float>(i), 2.0f * i, -1.0f * i));
    // Two triangles over four vertices: 3 is the highest valid index.
    part.indices = {0, 1, 2, 2, 1, 3};
    return part;
}

// Four skinned vertices in two batches of one triangle each; vertices 1 and 2 are shared
// and resolve alike in both.
ModelPart skinPart() {
    ModelPart part;
    part.material = skinMaterial();
    part.vertexFlags = kSkinFlags;
    for (int i = 0; i < 4; ++i) {
        Vertex v;
        v.position = {static_cast<float>(i), 0, 0};
        v.colour = 0xFF0000FFu;
        // The weights in use add up to 255. Slots 2 and 3 have weight 0, so they resolve to joint
        // 0 without a palette lookup.
        v.weights = {200, 55, 0, 0};
        v.joints = {0, 1, 0, 0};  // palette slots as stored
        part.vertices.push_back(v);
    }
    // Reversed slots: vertex 3 resolves to 30, 12 where the others give 12, 30.
    part.vertices[3].joints = {1, 0, 0, 0};
    part.indices = {0, 1, 2, 1, 2, 3};
    // The fields are triangle count, first vertex, vertex count and palette. Batches use up the
    // index list in order: batch 0 takes 0, 1, 2 within vertices 0 to 2, batch 1 takes 1, 2, 3
    // within vertices 1 to 3.
    part.boneBatches = {BoneBatch{1, 0, 3, {12, 30}}, BoneBatch{1, 1, 3, {12, 30}}};
    return part;
}

Model richModel() {
    Model model;
    model.nodeNames = {"root", "body", "NoBounds"};
    // One entry per node: -1 for no mesh, otherwise an index into the meshes.
    model.nodeMeshes = {-1, 0, 1};
    model.nodeVectors = {{1, 2, 3}, {4, 5, 6}, {-7, 8.5f, 9}};
    for (std::size_t n = 0; n < 3; ++n) {
        std::array<float, 16> m = kIdentity;
        // A different element 12 per node shows up matrices given to the wrong node.
        m[12] = static_cast<float>(n) + 0.5f;
        model.nodeMatrices.push_back(m);
    }
    model.headerExtra = {1, 2, 3, 4, 5};
    model.meshExtra = {9, 8};

    ModelMesh lit;
    lit.offset = {10, 20, 30};
    lit.extent = {1, 2, 3};
    lit.parts = {litPart(), litPart()};
    lit.parts[1].textures = {"floor.btga"};
    // The texture count sits above the three uv bits: 0x0A >> 3 = 1, against 0x12 >> 3 = 2 in the
    // other part. It matches the single name set above.
    lit.parts[1].material[10] = 0x0A;  // one texture, two uv sets
    ModelMesh skinned;
    // Bit 0 is the one that applies the offset, so the offset below is stored but has to leave the
    // vertices where they are.
    skinned.flags = 0x8000;
    skinned.offset = {-1, -2, -3};
    skinned.parts = {skinPart()};
    model.meshes = {lit, skinned};

    CollisionBox box;
    box.name = "hitbox";
    box.centre = {0, 1, 0};
    box.halfExtent = {0.5f, 1, 0.5f};
    box.matrix = kIdentity;
    box.matrix[0] = 2;
    model.collisionBoxes = {box, box};
    // An empty name has to come back empty. It also tells the otherwise equal boxes apart.
    model.collisionBoxes[1].name = "";
    model.extraNames = {"alpha", "beta"};
    model.collisionItems = {gridCollision(3, 2, true), gridCollision(1, 1, false)};
    return model;
}

TEST(ModelFormat, RoundTripsEveryMember) {
    const Model written = richModel();
    // Starts as a copy, so the joints changed below are the one permitted difference from what was
    // written.
    Model expected = written;
    auto& vertices = expected.meshes[1].parts[0].vertices;
    // Slots 0 and 1 through palette {12, 30} give joints 12 and 30.
    for (int i = 0; i < 3; ++i) vertices[i].joints = {12, 30, 0, 0};
    vertices[3].joints = {30, 12, 0, 0};

    const Model parsed = parseModel(modelFile(written));
    EXPECT_EQ(modelDifference(parsed, expected), "");
    EXPECT_EQ(parsed.meshes[0].parts[0].vertexFlags, kLitFlags);
    EXPECT_EQ(parsed.meshes[1].parts[0].vertexFlags, kSkinFlags);
    EXPECT_FALSE(parsed.meshes[1].offsetApplied);  // 0x8000 carries no offset bit
}

TEST(ModelFormat, MinimalModelTakesFiveMainBlocksAndOneStaticBlock) {
    ModelBlocks blocks = modelBlocks(Model{});
    ASSERT_EQ(blocks.main.size(), 5u);
    ASSERT_EQ(blocks.statics.size(), 1u);
    ASSERT_TRUE(blocks.extra.empty());
    const Model parsed = parseModel(pooledFile(blocks));
    EXPECT_EQ(modelDifference(parsed, Model{}), "");

    // Even an empty model takes its one static block, so the parse fails without it.
    blocks.statics.clear();
    EXPECT_EQ(errorText([&] { parseModel(pooledFile(blocks)); }), "pool exhausted");
}

TEST(ModelFormat, LeftoverOrMissingBlocksFail) {
    const Model model = richModel();
    const ModelBlocks base = modelBlocks(model);
    struct Case {
        const char* what;
        // A pointer to member lets one loop edit whichever pool a case names.
        std::vector<Bytes> ModelBlocks::*pool;
        bool add;
        const char* error;
    };
    // A spare block is refused in each of the three pools, whatever it holds. Removing the last
    // block leaves the final take from that pool with nothing.
    const Case cases[] = {
        {"extra static block", &ModelBlocks::statics, true, "unconsumed model blocks"},
        {"extra main block", &ModelBlocks::main, true, "unconsumed model blocks"},
        {"extra pool -14 block", &ModelBlocks::extra, true, "unconsumed model blocks"},
        {"last extra name missing", &ModelBlocks::statics, false, "pool exhausted"},
        {"last vertex block missing", &ModelBlocks::extra, false, "pool exhausted"},
    };
    for (const Case& c : cases) {
        ModelBlocks blocks = base;
        if (c.add) {
            (blocks.*c.pool).push_back({1, 2, 3});
        } else {
            (blocks.*c.pool).pop_back();
        }
        EXPECT_EQ(errorText([&] { parseModel(pooledFile(blocks)); }), c.error) << c.what;
    }
    // A header that announces more trailing names than the file holds.
    ModelBlocks blocks = base;
    // Byte 6 of the first main block carries the number of extra names. richModel has two, so 3
    // asks for one block more.
    blocks.main[0][6] = 3;
    EXPECT_EQ(errorText([&] { parseModel(pooledFile(blocks)); }), "pool exhausted");
}

TEST(ModelFormat, ShortBlocksNameTheBlock) {
    // One node, one mesh with one part, node matrices and one collision box: the blocks of
    // pool -15 and pool -14 sit at fixed places.
    Model model;
    model.nodeNames = {"n"};
    model.nodeMeshes = {0};
    model.nodeVectors = {{0, 0, 0}};
    model.nodeMatrices = {kIdentity};
    ModelMesh mesh;
    mesh.parts = {litPart()};
    model.meshes = {mesh};
    CollisionBox box;
    box.name = "b";
    model.collisionBoxes = {box};
    const ModelBlocks base = modelBlocks(model);
    // The indexes below hold for this model alone, so the unchanged file has to parse before
    // single blocks are cut.
    ASSERT_EQ(parseModel(pooledFile(base)).nodeNames.size(), 1u);

    struct Case {
        std::vector<Bytes> ModelBlocks::*pool;
        std::size_t index;
        std::size_t size;  // the least the reader accepts
        const char* name;
    };
    // Indexes count blocks in the order they lie in each pool, so another node, part or box in the
    // model above would shift them. Record sizes are for one record: two nodes would need 48
    // bytes, not 24.
    const Case cases[] = {
        {&ModelBlocks::main, 0, 36, "model"},
        {&ModelBlocks::main, 2, 24, "nodes"},
        {&ModelBlocks::main, 4, 36, "meshes"},
        {&ModelBlocks::main, 5, 36, "parts"},
        {&ModelBlocks::main, 7, 64, "node matrices"},
        {&ModelBlocks::main, 8, 16, "section"},
        {&ModelBlocks::main, 9, 92, "collision boxes"},
        {&ModelBlocks::main, 11, 96, "material"},
        {&ModelBlocks::extra, 0, 120, "vertex buffer header"},
    };
    for (const Case& c : cases) {
        ModelBlocks blocks = base;
        Bytes& block = (blocks.*c.pool).at(c.index);
        // The block has to be exactly as long as the limit, or the byte removed next wouldn't
        // cross it.
        ASSERT_EQ(block.size(), c.size) << c.name;
        block.pop_back();
        EXPECT_EQ(errorText([&] { parseModel(pooledFile(blocks)); }), std::string("model block too small: ") + c.name);
        // Bytes past the required size are ignored.
        ModelBlocks longer = base;
        (longer.*c.pool).at(c.index).push_back(0xEE);
        EXPECT_EQ(errorText([&] { parseModel(pooledFile(longer)); }), "") << c.name;
    }
}

TEST(ModelFormat, NodeExtraBlockAndNodeMatrices) {
    Model model;
    model.nodeNames = {"a", "b", "c"};
    model.nodeMeshes = {-1, -1, -1};
    model.nodeVectors = {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}};
    ModelFileOptions options;
    // Node 1 gets a further block. The reader has to take it without storing anything, or the
    // blocks behind it would be read out of step.
    options.nodesWithExtraBlock = {1};
    Model parsed = parseModel(modelFile(model, options));
    EXPECT_EQ(modelDifference(parsed, model), "");
    EXPECT_TRUE(parsed.nodeMatrices.empty());
    // Runs to 3, one past the last node: an index without a matrix gives the identity too.
    for (std::size_t n = 0; n < 4; ++n) EXPECT_EQ(vorel::assets::nodeDrawMatrix(parsed, n), kIdentity);

    // With element 15 at 0 the whole matrix is passed over for the identity, and the 5 in element
    // 12 is lost with it.
    std::array<float, 16> unset = kIdentity;
    unset[12] = 5;
    unset[15] = 0;
    std::array<float, 16> stored = kIdentity;
    stored[13] = 7;
    std::array<float, 16> notANumber = kIdentity;
    // NaN isn't equal to 0, so this matrix counts as stored and is returned as it is. The check
    // uses isnan because NaN doesn't compare equal even to itself.
    notANumber[15] = std::numeric_limits<float>::quiet_NaN();
    model.nodeMatrices = {unset, stored, notANumber};
    parsed = parseModel(modelFile(model, options));
    EXPECT_EQ(vorel::assets::nodeDrawMatrix(parsed, 0), kIdentity);
    EXPECT_EQ(vorel::assets::nodeDrawMatrix(parsed, 1), stored);
    EXPECT_TRUE(std::isnan(vorel::assets::nodeDrawMatrix(parsed, 2)[15]));
    EXPECT_EQ(vorel::assets::nodeDrawMatrix(parsed, 3), kIdentity);

    // The matrix flag with too few matrices for the nodes.
    model.nodeMatrices.pop_back();
    // Three nodes need 3 * 64 = 192 bytes and two matrices give 128.
    EXPECT_EQ(errorText([&] { parseModel(modelFile(model)); }), "model block too small: node matrices");
}

TEST(ModelFormat, TextureNamesSkipEmptyBlocks) {
    Model model;
    ModelMesh mesh;
    mesh.parts = {litPart()};
    // 0x1A >> 3 = 3, with the uv bits still at 2, so the vertex layout is unchanged.
    mesh.parts[0].material[10] = 0x1A;  // three names announced
    mesh.parts[0].textures = {"a"};
    model.meshes = {mesh};
    // The writer gives the two missing names size-0 blocks.
    EXPECT_EQ(parseModel(modelFile(model)).meshes[0].parts[0].textures, std::vector<std::string>{"a"});

    ModelBlocks blocks = modelBlocks(model);
    ASSERT_EQ(blocks.statics.size(), 5u);  // texture records, three names, trailing block
    // An empty block adds no entry, not even an empty string, so the third name becomes the first
    // in the list.
    blocks.statics[1] = {};
    blocks.statics[3] = Bytes{'c', 0};
    EXPECT_EQ(parseModel(pooledFile(blocks)).meshes[0].parts[0].textures, std::vector<std::string>{"c"});
    // A name block without a 0 byte is a whole name.
    blocks.statics[2] = {'x', 'y'};
    EXPECT_EQ(parseModel(pooledFile(blocks)).meshes[0].parts[0].textures, (std::vector<std::string>{"xy", "c"}));
}

// The base flags as the rule's own summary lists them per byte value, written apart from
// the lookup tables the reader uses.
std::uint32_t summaryBase(int m1, int m2, int m3) {
    auto in = [](int v, std::initializer_list<int> set) { return std::find(set.begin(), set.end(), v) != set.end(); };
    if (m1 <= 8) {
        if (in(m2, {0, 3, 13})) return in(m3, {5, 6, 7}) ? 0xC0 : 0x80;
        if (in(m2, {1, 2, 4, 9})) return 0x40;
        return 0xB00;
    }
    if (in(m1, {9, 12, 13, 17, 18})) return 0x80;
    if (in(m1, {10, 11, 14, 16, 19})) return 0xB00;
    return 0;
}

TEST(ModelVertexFlags, AgreeWithTheSummaryOverEveryTableEntry) {
    // 5, 6 and 7 can change the base flags, and 4 and 8 are their neighbours on either side.
    const int thirdBytes[] = {0, 4, 5, 6, 7, 8};
    // The low three bits choose the uv flags and 0x40 asks for colour. 0x38 sets the three bits
    // between, which may not affect the result.
    const int tenthBytes[] = {0, 1, 2, 3, 7, 0x40, 0x41, 0x38};
    int checked = 0;
    // Running to 7 shows that bit 2 of byte 0 is ignored: 5 has to behave like 1.
    for (int m0 = 0; m0 < 8; ++m0) {
        for (int m1 = 0; m1 < 26; ++m1) {
            for (int m2 = 0; m2 < 20; ++m2) {
                for (int m3 : thirdBytes) {
                    for (int m10 : tenthBytes) {
                        Bytes m = materialRecord({{0, static_cast<std::uint8_t>(m0)},
                                                  {1, static_cast<std::uint8_t>(m1)},
                                                  {2, static_cast<std::uint8_t>(m2)},
                                                  {3, static_cast<std::uint8_t>(m3)},
                                                  {10, static_cast<std::uint8_t>(m10)}});
                        std::string expectedError;
                        // Byte 2 is looked up only while byte 1 is at most 8, so its limit of 14
                        // applies only there: (9, 19) is fine and (8, 15) fails. The two
                        // conditions can't both hold, so the second never overwrites the first.
                        if (m1 > 23) expectedError = "material byte 1 outside table";
                        if (m1 <= 8 && m2 > 14) expectedError = "material byte 2 outside table";
                        std::uint32_t got = 0;
                        const std::string error = errorText([&] { got = vorel::assets::vertexFlags(m); });
                        ASSERT_EQ(error, expectedError) << m0 << " " << m1 << " " << m2 << " " << m3 << " " << m10;
                        if (!error.empty()) continue;
                        std::uint32_t want = summaryBase(m1, m2, m3);
                        // The low two bits map crosswise: 1 gives flag 0x02 and 2 gives flag 0x01,
                        // the one vertexStride refuses.
                        if ((m0 & 3) == 1) want |= 0x02;
                        if ((m0 & 3) == 2) want |= 0x01;
                        if ((m0 & 3) == 3) want |= 0x03;
                        if ((m10 & 7) == 1) want |= 0x04;
                        // Values of 3 and 7 give the same two uv flags as 2.
                        if ((m10 & 7) >= 2) want |= 0x0C;
                        // Bytes 10, 2 and 3 can each ask for colour on top of the base, whatever
                        // byte 1 is: (15, 1) has base 0 and still ends up with 0x80.
                        if ((m10 & 0x40) || m2 == 1 || m2 == 4 || m3 == 7) want |= 0x80;
                        ASSERT_EQ(got, want) << m0 << " " << m1 << " " << m2 << " " << m3 << " " << m10;
                        ++checked;
                    }
                }
            }
        }
    }
    // Keeps the test from passing with nothing compared, should each combination end in the error
    // branch.
    EXPECT_GT(checked, 0);
    // Byte 1 of 9 ignores byte 3.
    EXPECT_EQ(vorel::assets::vertexFlags(materialRecord({{1, 9}, {3, 6}})), 0x80u);
    // Ten bytes end at byte 9, and the flags also need byte 10.
    EXPECT_EQ(errorText([] { vorel::assets::vertexFlags(materialRecord({}, 10)); }), "material too short for vertex flags");
}

TEST(ModelVertexFlags, StrideCountsEachAttribute) {
    // Position takes 12 bytes, flags 0x04, 0x08, 0x40 and 0x80 add 4 each, and 0x02 adds 8: 0xCE
    // is 12 + 16 + 8 = 36. The bits in 0xB00 and 0x30 add nothing, so 0xBCE is 36 as well.
    const struct {
        std::uint32_t flags;
        std::uint32_t stride;
    } cases[] = {
        {0x00, 12}, {0x04, 16}, {0x0C, 20}, {0x40, 16}, {0x80, 16}, {0x02, 20},
        {0xCE, 36}, {0xB00, 12}, {0xBCE, 36}, {0x30, 12},
    };
    for (const auto& c : cases) EXPECT_EQ(vorel::assets::vertexStride(c.flags), c.stride) << c.flags;
    // Flag 0x01 has no supported layout, so it fails alone and in combination.
    for (std::uint32_t flags : {0x01u, 0x03u, 0xCFu}) {
        EXPECT_EQ(errorText([&] { vorel::assets::vertexStride(flags); }), "unsupported vertex flag 1");
    }
}

// One mesh with the given part and buffer options.
Bytes onePartFile(const ModelPart& part, const VertexBufferOptions& buffer = {}, std::uint16_t meshFlags = 0,
                  std::array<float, 3> offset = {}) {
    Model model;
    ModelMesh mesh;
    mesh.flags = meshFlags;
    mesh.offset = offset;
    mesh.parts = {part};
    model.meshes = {mesh};
    ModelFileOptions options;
    // The key picks part 0 of mesh 0, the one part in the file.
    options.buffers[{0, 0}] = buffer;
    return modelFile(model, options);
}

TEST(ModelVertexBuffer, MaterialAndBufferFaults) {
    struct Case {
        const char* what;
        std::function<void(ModelPart&, VertexBufferOptions&)> change;
        const char* error;
    };
    // Index blocks are padded to a multiple of 4 bytes: three indices are 6 bytes and take 8, so
    // blocks of 6 and 12 both fail. Skinning kinds 2 and 3 are table-valid, but both set flag 1
    // and so have no stride.
    const Case cases[] = {
        {"material byte 1 of 24", [](ModelPart& p, VertexBufferOptions&) { p.material[1] = 24; },
         "material byte 1 outside table"},
        {"material byte 2 of 15", [](ModelPart& p, VertexBufferOptions&) { p.material[2] = 15; },
         "material byte 2 outside table"},
        {"skinning kind 2", [](ModelPart& p, VertexBufferOptions&) { p.material[0] = 2; }, "unsupported vertex flag 1"},
        {"skinning kind 3", [](ModelPart& p, VertexBufferOptions&) { p.material[0] = 3; }, "unsupported vertex flag 1"},
        {"stride", [](ModelPart&, VertexBufferOptions& o) { o.stride = 24; }, "vertex stride disagrees with material"},
        {"vertex block one byte long",
         [](ModelPart& p, VertexBufferOptions& o) {
             // 4 * 28 + 1 = 113 bytes where 112 are due.
             o.vertexBlock = Bytes(p.vertices.size() * 28 + 1, 0);
         },
         "vertex block size mismatch"},
        {"index count 4 with an 8-byte block", [](ModelPart&, VertexBufferOptions& o) { o.indexCount = 4; },
         "index block size mismatch"},
        {"index count 3 with a 6-byte block",
         [](ModelPart& p, VertexBufferOptions& o) {
             p.indices = {0, 1, 2};
             o.indexBlock = Bytes{0, 0, 1, 0, 2, 0};
         },
         "index block size mismatch"},
        {"index count 3 with a 12-byte block",
         [](ModelPart& p, VertexBufferOptions& o) {
             p.indices = {0, 1, 2};
             o.indexBlock = Bytes(12, 0);
         },
         "index block size mismatch"},
        {"index equal to the vertex count", [](ModelPart& p, VertexBufferOptions&) { p.indices[4] = 4; },
         "vertex index out of range"},
    };
    for (const Case& c : cases) {
        // Part and options are built anew for each case, so one edit can't carry over into the
        // next.
        ModelPart part = litPart();
        VertexBufferOptions options;
        c.change(part, options);
        EXPECT_EQ(errorText([&] { parseModel(onePartFile(part, options)); }), c.error) << c.what;
    }
    // An index count of 3 with its 8-byte block (one u16 of padding) is accepted.
    ModelPart part = litPart();
    // Unsorted indices show that the order is kept, and the exact comparison that the padding
    // isn't returned as a fourth index.
    part.indices = {3, 1, 2};
    EXPECT_EQ(parseModel(onePartFile(part)).meshes[0].parts[0].indices, (std::vector<std::uint16_t>{3, 1, 2}));
}

TEST(ModelVertexBuffer, PositionSetsAndTrailingBlock) {
    const ModelPart part = litPart();
    const std::size_t plain = part.vertices.size() * 28;
    struct Case {
        std::uint32_t sets;
        bool more;
        std::size_t written;  // vertex block bytes, in vertex sizes plus 12-byte positions
        bool ok;
    };
    // With the flag set, K sets add (K - 1) * 12 bytes per vertex: K = 3 needs 112 + 2 * 48 = 208
    // bytes. Without the flag K is ignored, even at 0.
    const Case cases[] = {
        {1, true, plain, true},                                 // K = 1 adds nothing
        {3, true, plain + 2 * 4 * 12, true},                    // two further sets, not decoded
        {3, false, plain, true},                                // the count alone adds nothing
        {3, true, plain, false},
        {0, true, plain, false},                                // K - 1 wraps: never matches
        {0, false, plain, true},
    };
    for (const Case& c : cases) {
        VertexBufferOptions options;
        options.positionSets = c.sets;
        options.morePositionSets = c.more;
        // Set in each case, so the trailing block has to be taken with and without further
        // position sets.
        options.trailingBlock = true;
        options.vertexBlock = Bytes(c.written, 0);
        EXPECT_EQ(errorText([&] { parseModel(onePartFile(part, options)); }), c.ok ? "" : "vertex block size mismatch")
            << c.sets << " " << c.more;
    }
    // The written further sets and the trailing block leave the decoded vertices alone.
    VertexBufferOptions options;
    // No vertex block is given this time, so the writer lays out the second position set itself.
    options.positionSets = 2;
    options.morePositionSets = true;
    options.trailingBlock = true;
    const Model parsed = parseModel(onePartFile(part, options));
    Model expected;
    expected.meshes = {ModelMesh{}};
    expected.meshes[0].parts = {part};
    EXPECT_EQ(modelDifference(parsed, expected), "");
}

TEST(ModelVertexBuffer, DecodesEachAttributeFromItsSlot) {
    // Raw vertex bytes for flags 0xCC (position, uv0, uv1, normal, colour) with scales
    // 1/2, 1/4, 2 and 1/8, checked against values worked out here.
    ModelPart part = litPart();
    part.vertices.resize(1);
    // Index 0 is the sole valid one with a single vertex. The triangle has no area, which the
    // reader accepts.
    part.indices = {0, 0, 0};
    VertexBufferOptions options;
    // The order is uv0 x, uv0 y, uv1 x, uv1 y, and four different scales expose a swap. Stored
    // values are signed and multiplied: -1 * 0.5 = -0.5, 8 * 0.25 = 2, -32768 * 2 = -65536, 7 *
    // 0.125 = 0.875.
    options.uvScales = {0.5f, 0.25f, 2.0f, 0.125f};
    Bytes raw;
    putF32(raw, 1.5f);
    putF32(raw, -2.0f);
    putF32(raw, 3.0f);
    putU16(raw, 0xFFFF);  // -1
    putU16(raw, 8);
    putU16(raw, 0x8000);  // -32768
    putU16(raw, 7);
    // Normals are signed bytes divided by 127, so this gives -1.0 and the 0x7F after it 1.0.
    putU8(raw, 0x81);  // -127
    putU8(raw, 0x7F);
    putU8(raw, 0x00);
    putU8(raw, 0x33);  // unused
    // Colour is read low byte first: 11 22 33 44 becomes 0x44332211.
    putU8(raw, 0x11);
    putU8(raw, 0x22);
    putU8(raw, 0x33);
    putU8(raw, 0x44);
    // Takes the place of the bytes made from part.vertices: 12 + 8 + 4 + 4 = 28, just the one
    // vertex.
    options.vertexBlock = raw;
    const Vertex v = parseModel(onePartFile(part, options)).meshes[0].parts[0].vertices.at(0);
    EXPECT_EQ(v.position, (std::array<float, 3>{1.5f, -2.0f, 3.0f}));
    EXPECT_EQ(v.uv0, (std::array<float, 2>{-0.5f, 2.0f}));
    EXPECT_EQ(v.uv1, (std::array<float, 2>{-65536.0f, 0.875f}));
    EXPECT_EQ(v.normal, (std::array<float, 3>{-1.0f, 1.0f, 0.0f}));
    EXPECT_EQ(v.colour, 0x44332211u);
    EXPECT_EQ(v.weights, (std::array<std::uint8_t, 4>{}));

    // Without colour, uv or normal flags the defaults stay: opaque white, zeros.
    ModelPart plain;
    plain.material = materialRecord({{1, 15}});  // base 0: position only
    plain.vertexFlags = 0;
    Vertex only;
    only.position = {4, 5, 6};
    plain.vertices = {only};
    const Model parsed = parseModel(onePartFile(plain));
    const Vertex& got = parsed.meshes[0].parts[0].vertices.at(0);
    EXPECT_EQ(parsed.meshes[0].parts[0].vertexFlags, 0u);
    EXPECT_EQ(got.colour, 0xFFFFFFFFu);
    EXPECT_EQ(got.uv0, (std::array<float, 2>{}));
    EXPECT_EQ(got.normal, (std::array<float, 3>{}));
}

TEST(ModelVertexBuffer, MeshOffsetMovesPositionsAndCentreOnly) {
    const ModelPart part = litPart();
    const std::array<float, 3> offset = {100, -50, 0.5f};
    // Bit 0 alone decides: 1 and 3 apply the offset, 0 and 2 don't.
    for (const std::uint16_t flags : {std::uint16_t{1}, std::uint16_t{0x0003}, std::uint16_t{0}, std::uint16_t{2}}) {
        const Model parsed = parseModel(onePartFile(part, {}, flags, offset));
        const ModelMesh& mesh = parsed.meshes[0];
        const bool applied = (flags & 1) != 0;
        EXPECT_EQ(mesh.offsetApplied, applied);
        EXPECT_EQ(mesh.flags, flags);
        // The offset is kept even after it has been applied, so code that uses it has to look at
        // offsetApplied or it would add it twice.
        EXPECT_EQ(mesh.offset, offset);
        const ModelPart& got = mesh.parts[0];
        for (std::size_t v = 0; v < part.vertices.size(); ++v) {
            for (std::size_t k = 0; k < 3; ++k) {
                // Vertex 1 lies at (1, 2, -1), so with the bit set it comes back at (101, -48,
                // -0.5).
                EXPECT_EQ(got.vertices[v].position[k], part.vertices[v].position[k] + (applied ? offset[k] : 0.0f));
                EXPECT_EQ(got.vertices[v].normal[k], part.vertices[v].normal[k]);
            }
        }
        // The centre is a point and moves with the vertices. The extent is a size and stays.
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_EQ(got.centre[k], part.centre[k] + (applied ? offset[k] : 0.0f));
            EXPECT_EQ(got.extent[k], part.extent[k]);
        }
    }
}

TEST(ModelBoneBatches, ResolveJointsThroughPalettes) {
    // A vertex's slot with weight 0 resolves to 0 without a palette check; vertices no
    // batch reaches keep their stored slots.
    ModelPart part = skinPart();
    part.vertices[0].weights = {255, 0, 0, 0};
    // Slot 1 gives joint 30. Slot 200 is far past the two-entry palette, but its weight of 0 keeps
    // it from raising the palette error.
    part.vertices[0].joints = {1, 200, 0, 0};
    // The copy becomes vertex 4, which no index names and which lies outside both batch ranges.
    part.vertices.push_back(part.vertices[1]);
    part.vertices.back().joints = {9, 8, 7, 6};
    const ModelPart got = parseModel(onePartFile(part)).meshes[0].parts[0];
    ASSERT_EQ(got.boneBatches.size(), 2u);
    EXPECT_EQ(got.boneBatches[1].firstVertex, 1u);
    EXPECT_EQ(got.boneBatches[1].palette, (std::vector<std::uint8_t>{12, 30}));
    EXPECT_EQ(got.vertices[0].joints, (std::array<std::uint8_t, 4>{30, 0, 0, 0}));
    // Vertex 1 is in both batches. The second batch has to start from the stored slots again:
    // taking joints 12 and 30 as slots would run past the palette.
    EXPECT_EQ(got.vertices[1].joints, (std::array<std::uint8_t, 4>{12, 30, 0, 0}));
    EXPECT_EQ(got.vertices[3].joints, (std::array<std::uint8_t, 4>{30, 12, 0, 0}));
    EXPECT_EQ(got.vertices[4].joints, (std::array<std::uint8_t, 4>{9, 8, 7, 6}));
    EXPECT_EQ(got.vertices[4].weights, (std::array<std::uint8_t, 4>{200, 55, 0, 0}));
}

TEST(ModelBoneBatches, Faults) {
    // Builds one raw record: four 32-bit words and 256 palette bytes make 272. The palette stays
    // zero, and the stated size may exceed what fits, which the 257 case needs.
    auto batchRecord = [](std::uint32_t triangles, std::uint32_t paletteSize, std::uint32_t first, std::uint32_t count) {
        Bytes out;
        putU32(out, triangles);
        putU32(out, paletteSize);
        putU32(out, first);
        putU32(out, count);
        out.resize(272, 0);
        return out;
    };
    struct Case {
        const char* what;
        std::function<void(ModelPart&, VertexBufferOptions&)> change;
        const char* error;
    };
    // With palette {30, 12}, batch 1 maps vertex 1 to joints 30, 12 while batch 0 gives 12, 30. A
    // count of 3 wants 816 bytes where two records give 544. Triangle counts add up over the
    // batches: 1 + 2 is more than the part's 2. Starting batch 1 at vertex 2 shuts out index 1,
    // and two vertices in batch 0 shut out index 2.
    const Case cases[] = {
        {"same vertex, different joints",
         [](ModelPart& p, VertexBufferOptions&) { p.boneBatches[1].palette = {30, 12}; },
         "vertex resolves to different joints in two bone batches"},
        {"count above the records", [](ModelPart&, VertexBufferOptions& o) { o.batchCount = 3; },
         "bone batch block size mismatch"},
        {"block one byte short",
         [&](ModelPart&, VertexBufferOptions& o) {
             Bytes block = batchRecord(2, 2, 0, 4);
             block.pop_back();
             o.batchCount = 1;
             o.batchBlock = block;
         },
         "bone batch block size mismatch"},
        {"palette of 257",
         [&](ModelPart&, VertexBufferOptions& o) {
             o.batchCount = 1;
             o.batchBlock = batchRecord(2, 257, 0, 4);
         },
         "bone palette too large"},
        {"three triangles in a two-triangle part",
         [](ModelPart& p, VertexBufferOptions&) { p.boneBatches[1].triangleCount = 2; },
         "bone batches cover more triangles than the part"},
        {"vertex below the range", [](ModelPart& p, VertexBufferOptions&) { p.boneBatches[1].firstVertex = 2; },
         "vertex outside its bone batch range"},
        {"vertex past the range", [](ModelPart& p, VertexBufferOptions&) { p.boneBatches[0].vertexCount = 2; },
         "vertex outside its bone batch range"},
        {"slot past the palette", [](ModelPart& p, VertexBufferOptions&) { p.boneBatches[0].palette = {12}; },
         "skin index outside bone palette"},
        {"empty block whatever the count",
         [](ModelPart& p, VertexBufferOptions& o) {
             // The batches go as well, so the file has no records at all. A block of size 0 is
             // accepted as no batches, and the count of 5 isn't held against it.
             p.boneBatches.clear();
             o.batchCount = 5;
             o.batchBlock = Bytes{};
         },
         ""},
        {"palette of 256",
         [&](ModelPart&, VertexBufferOptions& o) {
             // One batch over both triangles and all four vertices. 256 entries fill the record's
             // palette exactly, so this is the largest size that passes.
             o.batchCount = 1;
             o.batchBlock = batchRecord(2, 256, 0, 4);
         },
         ""},
    };
    for (const Case& c : cases) {
        ModelPart part = skinPart();
        VertexBufferOptions options;
        c.change(part, options);
        EXPECT_EQ(errorText([&] { parseModel(onePartFile(part, options)); }), c.error) << c.what;
    }
}

}  // namespace
