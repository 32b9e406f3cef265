/*
 * Checks how placed objects turn into collision entries, using small archives put together for the
 * occasion. Models and class levels are serialised and read back through the archive, while the
 * level that places the objects is built in memory. The helpers build parameters, bounds and
 * models, and tables of cases then pair them with the expected entry. The candidate walks are
 * tested apart from the placed-object state, then the normal walk, which adds that state, and
 * finally the walk into objects held by class levels. Each test builds its own fixtures, so none
 * depends on another having run.
 */
#include "assets/object_collision.hpp"

#include "assets/archive.hpp"
#include "assets/level.hpp"
#include "assets/model.hpp"
#include "assets/path_name_hash.hpp"
#include "assets/placements.hpp"
#include "tests/support/archive_writer.hpp"
#include "tests/support/bytes.hpp"
#include "tests/support/error_text.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/model_writer.hpp"
#include "tests/support/scene_fixture.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using vorel::assets::CollisionBox;
using vorel::assets::CollisionItem;
using vorel::assets::Level;
using vorel::assets::LevelBound;
using vorel::assets::LevelObject;
using vorel::assets::LevelParam;
using vorel::assets::LevelScript;
using vorel::assets::Model;
using vorel::assets::ModelMesh;
using vorel::assets::ObjectCollision;
using vorel::assets::PlacedObjectState;
using vorel::assets::VaskArchive;
using vorel::testsupport::entryError;
using vorel::testsupport::ArchiveWriter;
using vorel::testsupport::Bytes;
using vorel::testsupport::errorText;
using vorel::testsupport::gridCollision;
using vorel::testsupport::levelFile;
using vorel::testsupport::levelFloatParam;
using vorel::testsupport::levelIntParam;
using vorel::testsupport::levelTextParam;
using vorel::testsupport::levelVec3Param;
using vorel::testsupport::modelFile;
using vorel::testsupport::TempDir;

using Vec3 = std::array<float, 3>;
using Matrix = std::array<float, 16>;
using Names = std::vector<std::string>;

// Elements 12 to 14 hold the translation and elements 0 to 2 the image of the x axis; the position
// and axis checks further down index matrices on that basis.
constexpr Matrix kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

Matrix translation(float x, float y, float z) {
    Matrix m = kIdentity;
    m[12] = x;
    m[13] = y;
    m[14] = z;
    return m;
}

// ---------------------------------------------------------------------------------------------
// Fixture kit

using vorel::testsupport::FixtureArchive;

// The class name doubles as the path of the class file, so it has to match the one passed to
// addClass. Parameters given here belong to the object and stand in for the class's value of the
// same name.
LevelObject object(const std::string& className, const std::string& name, std::vector<LevelParam> params = {},
                   std::uint8_t flags = 0) {
    LevelObject o;
    o.className = className;
    o.name = name;
    o.roomName = "room1";
    o.params = std::move(params);
    o.flags = flags;
    return o;
}

// The extent is a half size: a bound of {4, 5, 6} is expected back as the half extent {4, 5, 6},
// not halved again.
LevelBound bound(const std::string& name, Vec3 centre, Vec3 extent) {
    LevelBound b;
    b.name = name;
    b.centre = centre;
    b.extent = extent;
    b.shape = 3;
    return b;
}

// Filled by position in the tests, as in {placed(), {}, inside, {"other"}}, so the order of these
// members matters. The defaults let a case stop after the last part it needs.
struct ClassContent {
    std::vector<LevelParam> params;
    std::vector<LevelBound> bounds = {};
    std::vector<LevelObject> objects = {};
    std::vector<std::string> scripts = {};
};

Level classLevel(const ClassContent& content) {
    Level level;
    level.params = content.params;
    level.bounds = content.bounds;
    level.objects = content.objects;
    for (const std::string& name : content.scripts) {
        LevelScript script;
        // A script is given its name's hash and no text, so the walk has to recognise a "startup"
        // script by hash.
        script.nameHash = vorel::assets::nameHash(name);
        level.scripts.push_back(script);
    }
    return level;
}

// Serialises the class instead of handing over the Level, so the walks read it through the archive
// and the level parser, as they would a real class file.
void addClass(ArchiveWriter& writer, const std::string& className, const ClassContent& content) {
    writer.add("levels/" + className + ".blvl", levelFile(classLevel(content)));
}

// Placement parameters every placed class declares, each replaceable by the object.
std::vector<LevelParam> placed(std::vector<LevelParam> more = {}) {
    // Zero position and orientation put an object that overrides neither at the origin, unturned.
    // Declaring them matters as much as their values: an object placed directly in the level by a
    // class without initialposition gives no entry.
    more.push_back(levelVec3Param("initialposition", {0, 0, 0}));
    more.push_back(levelVec3Param("initialorientation", {0, 0, 0}));
    return more;
}

// A model of one node over one mesh: the mesh box is offset ± extent.
Model boxModel(Vec3 offset, Vec3 extent) {
    // The single node points at mesh 0 and no node matrix is set, so the model's bounds come out
    // as exactly the mesh box.
    Model model;
    model.nodeNames = {"body"};
    model.nodeMeshes = {0};
    ModelMesh mesh;
    mesh.offset = offset;
    mesh.extent = extent;
    model.meshes = {mesh};
    return model;
}

// The grid item of two by two unit squares: its root box spans x and z from 0 to 2.
CollisionItem gridItem() { return gridCollision(2, 2, false); }
// From 0 to 2 on x and z gives centre 1 and half extent 1. The grid lies in the plane y = 0, so
// its half height is 0, and the cases that take the item's root box expect that 0 to stay, without
// the 0.05 minimum that model boxes get.
constexpr Vec3 kGridCentre{1, 0, 1};
constexpr Vec3 kGridHalf{1, 0, 1};

Model modelWithItem() {
    // The mesh box differs from the grid's root box in both centre and size, so a case can tell
    // which of the two the walk used: {0, 0.5, 0} with {2, 0.5, 2} for the model, {1, 0, 1} with
    // {1, 0, 1} for the item.
    Model model = boxModel({0, 0.5f, 0}, {2, 0.5f, 2});
    model.collisionItems = {gridItem()};
    return model;
}

// No item, two named boxes; the first is moved by its matrix.
Model modelWithBoxes() {
    // The expected centre of the first box is {11, 2, 3}, its own {1, 2, 3} moved 10 along x. The
    // second box is a copy and keeps that matrix, so choosing it by mistake would give {3, -7,
    // -7}.
    Model model = boxModel({0, 0, 0}, {1, 1, 1});
    CollisionBox first;
    first.name = "first";
    first.centre = {1, 2, 3};
    first.halfExtent = {4, 5, 6};
    first.matrix = translation(10, 0, 0);
    CollisionBox second = first;
    second.name = "second";
    second.centre = {-7, -7, -7};
    model.collisionBoxes = {first, second};
    return model;
}

// The models every object-collision fixture archive holds, by mesh name.
std::map<std::string, Model> fixtureModels() {
    // The name "gone" must stay out of this map, since the missing-model cases rely on it. "mesh"
    // and "mesh2" have equal content under different paths, which the item-sharing test needs.
    return {
        {"box", boxModel({0, 1, 0}, {0.5f, 1, 0.25f})},
        {"door", boxModel({0, 1, 0}, {0.5f, 1, 0.1f})},  // 1.0 wide on x
        {"thin", boxModel({0, 1, 0}, {0.2f, 1, 0.01f})},
        {"flat", boxModel({2, 1, 3}, {1, 0, 1})},
        {"mesh", modelWithItem()},
        {"mesh2", modelWithItem()},
        {"boxes", modelWithBoxes()},
    };
}

void addModels(ArchiveWriter& writer) {
    for (const auto& [mesh, model] : fixtureModels()) writer.add(vorel::assets::meshModelPath(mesh), modelFile(model));
}

// Neither value is zero, so an entry that fell back to the class's default position or orientation
// would not match the expected matrix.
constexpr Vec3 kPosition{1, 2, 3};
constexpr Vec3 kRotation{0, 90, 0};

// Uses the library's own placementMatrix, so comparing with it proves which position and rotation
// reached the entry, not that the matrix arithmetic is right. The nested-object test checks the
// arithmetic against literal numbers.
Matrix placedAt(Vec3 position, Vec3 rotation) {
    vorel::assets::Placement p;
    p.position = position;
    p.rotation = rotation;
    return vorel::assets::placementMatrix(p);
}

// The object's counterpart to placed(): the same two parameters with kPosition and kRotation,
// which replace the class's zeros.
std::vector<LevelParam> at(std::vector<LevelParam> more = {}) {
    more.push_back(levelVec3Param("initialposition", kPosition));
    more.push_back(levelVec3Param("initialorientation", kRotation));
    return more;
}

// Keeps the order of the list, so comparing with a Names literal also checks the order in which
// the walk visits objects.
Names namesOf(const std::vector<ObjectCollision>& list) {
    Names out;
    for (const ObjectCollision& c : list) out.push_back(c.name);
    return out;
}

// The tolerance is absolute. Near 11, the largest coordinate in the tables, neighbouring floats
// are about 9.5e-7 apart, so a result may be off by one step there and no more.
void expectVec(const Vec3& actual, const Vec3& expected, const char* what) {
    for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(actual[k], expected[k], 1e-6) << what << "[" << k << "]";
}

// ---------------------------------------------------------------------------------------------
// Placed-object state

TEST(PlacedObjectState, QueriesLowerCaseTheName) {
    // The keys are put in as lower case while the queries below use mixed case, so a match depends
    // on the query folding its argument.
    PlacedObjectState state;
    state.hidden = {"ghost"};
    state.disabled = {"sleeper"};
    state.collisionSwitches = {{"wall", false}, {"gate", true}};

    // The last two columns ask the same question with either default. A row with a switch gives
    // the same answer in both; a row without one repeats the default.
    struct Row {
        const char* name;
        bool hidden;
        bool disabled;
        bool collisionOnWhenDefaultOn;
        bool collisionOnWhenDefaultOff;
    };
    const Row rows[] = {
        {"Ghost", true, true, true, false},       // a hidden name is disabled too
        {"SLEEPER", false, true, true, false},    // merely disabled is not hidden
        {"WaLL", false, false, false, false},     // switched off beats either default
        {"gate", false, false, true, true},       // switched on beats either default
        {"nobody", false, false, true, false},    // no switch: the default
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(state.isHidden(row.name), row.hidden);
        EXPECT_EQ(state.isDisabled(row.name), row.disabled);
        // Hidden and disabled names still get the plain default here: "Ghost" yields true, then
        // false. collisionEnabled therefore says nothing about visibility, and code that filters
        // objects has to ask isDisabled as well.
        EXPECT_EQ(state.collisionEnabled(row.name, true), row.collisionOnWhenDefaultOn);
        EXPECT_EQ(state.collisionEnabled(row.name, false), row.collisionOnWhenDefaultOff);
    }

    const PlacedObjectState empty;
    EXPECT_FALSE(empty.isHidden("x"));
    EXPECT_FALSE(empty.isDisabled("x"));
    EXPECT_TRUE(empty.collisionEnabled("x", true));
}

// ---------------------------------------------------------------------------------------------
// Model queries

TEST(ModelBounds, NodeBoxesWithTheirMatrices) {
    // Elements 0 to 2 are (0, 1, 0) and 4 to 6 are (-1, 0, 0), so x and y swap places: half
    // extents {1, 2, 3} become {2, 1, 3}.
    const Matrix rotateZ90{0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};  // x onto y
    // The translation is left in place to make the case telling: if the matrix were applied
    // despite its zero sixteenth element, the centre's x would be 11 instead of 1.
    Matrix notStored = translation(10, 0, 0);
    notStored[15] = 0;
    const auto meshAt = [](Vec3 offset, Vec3 extent) {
        ModelMesh mesh;
        mesh.offset = offset;
        mesh.extent = extent;
        return mesh;
    };
    // On x, small spans -1 to 1 and shifted spans 4 to 6. Their union runs from -1 to 6, which
    // gives the centre 2.5 and half extent 3.5 expected in the NoBounds case.
    const ModelMesh small = meshAt({0, 0, 0}, {1, 1, 1});
    const ModelMesh shifted = meshAt({5, 0, 0}, {1, 1, 1});
    const ModelMesh offCentre = meshAt({1, 2, 3}, {0.5f, 1, 2});

    // The nodes, meshes and matrices are parallel lists indexed by node, and each mesh number is
    // an index into meshList. An empty matrix list leaves the nodes where they are. An expected
    // value of nullopt means the query returns false.
    struct Case {
        const char* what;
        Names nodes;
        std::vector<std::int32_t> meshes;
        std::vector<ModelMesh> meshList;
        std::vector<Matrix> matrices;
        std::optional<std::pair<Vec3, Vec3>> expected;  // centre, half extent
    };
    // Where a node must be ignored, it is moved far off so that counting it would show. In the
    // repeated-mesh case the second node sits at x = 50, and including it would stretch the box to
    // -1..51 instead of -1..1. The out-of-range case pairs mesh index 1 with a list of one mesh.
    const std::vector<Case> cases = {
        {"one mesh, no node matrices", {"body"}, {0}, {offCentre}, {},
         std::pair{Vec3{1, 2, 3}, Vec3{0.5f, 1, 2}}},
        {"a node matrix moves the corners", {"body"}, {0}, {offCentre}, {translation(10, 0, 0)},
         std::pair{Vec3{11, 2, 3}, Vec3{0.5f, 1, 2}}},
        {"a rotation turns the box", {"body"}, {0}, {meshAt({0, 0, 0}, {1, 2, 3})}, {rotateZ90},
         std::pair{Vec3{0, 0, 0}, Vec3{2, 1, 3}}},
        {"a sixteenth element 0 leaves the corners untransformed", {"body"}, {0}, {offCentre},
         {notStored}, std::pair{Vec3{1, 2, 3}, Vec3{0.5f, 1, 2}}},
        // The first node names its mesh NoBounds and is moved far away: it must not count, and
        // the later node over the same mesh still widens the box.
        {"NoBounds skips a node, not its mesh", {"NoBoundsHidden", "body", "later"}, {1, 0, 1}, {small, shifted},
         {translation(100, 0, 0), kIdentity, kIdentity}, std::pair{Vec3{2.5f, 0, 0}, Vec3{3.5f, 1, 1}}},
        {"only a NoBounds node", {"NoBounds"}, {0}, {small}, {}, std::nullopt},
        {"the NoBounds prefix counts letter case", {"nobounds"}, {0}, {small}, {},
         std::pair{Vec3{0, 0, 0}, Vec3{1, 1, 1}}},
        {"a mesh counts once: its second node is ignored", {"a", "b"}, {0, 0}, {small},
         {kIdentity, translation(50, 0, 0)}, std::pair{Vec3{0, 0, 0}, Vec3{1, 1, 1}}},
        {"nodes without a mesh or beyond the meshes", {"none", "beyond"}, {-1, 1}, {small}, {}, std::nullopt},
        {"no nodes", {}, {}, {small}, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Model model;
        model.nodeNames = c.nodes;
        model.nodeMeshes = c.meshes;
        model.meshes = c.meshList;
        model.nodeMatrices = c.matrices;
        ArchiveWriter writer;
        writer.add("models/m/m.bfnmdl", modelFile(model));
        FixtureArchive fixture(writer);

        // No expected box contains -9, so these values reveal whether the query wrote to its
        // outputs.
        Vec3 centre{-9, -9, -9};
        Vec3 half{-9, -9, -9};
        const bool found =
            vorel::assets::modelBounds(fixture.archive(), "models/m/m.bfnmdl", centre.data(), half.data());
        // Stops the case on a mismatch, because the branches below read the outputs according to
        // what was expected.
        ASSERT_EQ(found, c.expected.has_value());
        if (c.expected) {
            expectVec(centre, c.expected->first, "centre");
            expectVec(half, c.expected->second, "half extent");
        } else {
            EXPECT_EQ(centre, (Vec3{-9, -9, -9}));  // untouched
            EXPECT_EQ(half, (Vec3{-9, -9, -9}));
        }
    }
}

// A model has a collision box here when its first item has a tree. An item without a tree, a model
// with named boxes but no item and a path absent from the archive all return false and leave the
// outputs alone; the absent path is no error, unlike a file that fails to parse.
TEST(ModelCollisionBox, RootBoxOfTheFirstItem) {
    CollisionItem noTree;
    noTree.name = "empty";
    Model second = boxModel({0, 0, 0}, {1, 1, 1});
    // The second item has a usable root box, so a search that moved on past the treeless first
    // item would return true and fail the case.
    second.collisionItems = {noTree, gridItem()};  // only the first item counts

    ArchiveWriter writer;
    writer.add("models/item/item.bfnmdl", modelFile(modelWithItem()));
    writer.add("models/empty/empty.bfnmdl", modelFile(second));
    writer.add("models/boxes/boxes.bfnmdl", modelFile(modelWithBoxes()));
    FixtureArchive fixture(writer);

    struct Case {
        const char* path;
        bool found;
    };
    for (const Case& c : {Case{"models/item/item.bfnmdl", true}, Case{"models/empty/empty.bfnmdl", false},
                          Case{"models/boxes/boxes.bfnmdl", false}, Case{"models/gone/gone.bfnmdl", false}}) {
        SCOPED_TRACE(c.path);
        Vec3 centre{-9, -9, -9};
        Vec3 half{-9, -9, -9};
        ASSERT_EQ(vorel::assets::modelCollisionBox(fixture.archive(), c.path, centre.data(), half.data()), c.found);
        expectVec(centre, c.found ? kGridCentre : Vec3{-9, -9, -9}, "centre");
        expectVec(half, c.found ? kGridHalf : Vec3{-9, -9, -9}, "half extent");
    }
}

TEST(ModelQueries, AModelThatDoesNotParseFails) {
    const Bytes broken{1, 2, 3, 4, 5};
    ArchiveWriter writer;
    writer.add("models/bad/bad.bfnmdl", broken);
    FixtureArchive fixture(writer);
    // The reader's message is obtained by parsing the same bytes directly, so the test does not
    // repeat its wording. What it fixes is the wrapping: the entry's path and the archive's path
    // must accompany that message.
    const std::string readerError = errorText([&] { vorel::assets::parseModel(broken); });
    ASSERT_FALSE(readerError.empty());
    const std::string expected = entryError("models/bad/bad.bfnmdl", fixture.path(), readerError);
    // Left unset because both calls are expected to throw; nothing reads them afterwards.
    float c[3], h[3];
    EXPECT_EQ(errorText([&] { vorel::assets::modelBounds(fixture.archive(), "models/bad/bad.bfnmdl", c, h); }),
              expected);
    EXPECT_EQ(errorText([&] { vorel::assets::modelCollisionBox(fixture.archive(), "models/bad/bad.bfnmdl", c, h); }),
              expected);
}

// ---------------------------------------------------------------------------------------------
// The collision of the level's own objects

struct CollisionCase {
    const char* what;
    // Names the class file and also steers the rules: the same box mesh gives an entry under
    // "koprops/" and nothing under "props/".
    std::string className;
    ClassContent content;
    // Set on the object itself, so these win over the class's parameters of the same name, as when
    // Destructable 6.9 replaces the class's 0.
    std::vector<LevelParam> objectParams;
    // Expected: nothing, or the entry's default switch, model path, box and whether it has
    // the model's item.
    bool gives = true;
    // The entry's default switch. An entry that is off still comes back as a candidate but drops
    // out of the normal walk unless the state switches it on.
    bool enabled = true;
    // Stays empty for a plain prop or a dummy, whose box comes without consulting a model. For the
    // others it names the model even when the box came from the class bound or the file is
    // missing.
    std::string modelPath = {};
    Vec3 centre = {};
    Vec3 half = {};
    bool hasItem = false;
};

const std::string kBoxPath = "models/box/box.bfnmdl";
const std::string kMeshPath = "models/mesh/mesh.bfnmdl";

// Several rows turn on an object being mesh-only, meaning its bound does not count. It then gives
// an entry only if the model has an item, and that entry is off by default. For solid objects this
// follows from Destructable 6 on kind 67, a NoBoundCollisions that is not integer 0, or
// BoundCollision off. A "koprops" prop of no special kind with BoundCollision off is different: it
// keeps its box and is merely off by default.
std::vector<CollisionCase> collisionCases() {
    // Puts the mesh name in the class along with the placement parameters, so an object needs to
    // supply no more than at().
    const auto mesh = [](const char* name, std::vector<LevelParam> more = {}) {
        more.push_back(levelTextParam("meshname", name));
        return placed(std::move(more));
    };
    // Written as an integer, whereas other rows pass floats where an integer is meant. Those are
    // cut toward zero: Destructable 6.9 counts as 6 and NoBoundCollisions 0.5 as 0.
    const auto kind = [](std::int32_t k) { return levelIntParam("ObjectType", k); };
    // Equal to 0.0f in an ordinary comparison, yet the two rows expect opposite results: 0.0 is
    // off and -0.0 is on. Replacing the walk's test with a plain == 0.0f would break the second
    // row.
    const float negativeZero = -0.0f;
    // A door's half extents shrink by 0.24 on x and z, with 0.05 as the least. For the "door"
    // model x gives 0.5 - 0.24 = 0.26, while z gives 0.1 - 0.24 = -0.14 and so becomes 0.05. The
    // limit is reached at a width of 0.58, since 0.29 - 0.24 = 0.05.
    const double doorHalf = 0.5 - 0.24;
    // Boxes taken from a model are at least 0.05 in half extent: "thin" goes from 0.01 to 0.05 on
    // z, and "flat" from 0 to 0.05 on y with its centre lifted from 1 to 1.025. The item's source
    // box depends on the parameter: MeshCollision attaches the item but keeps the model's box,
    // while HasCollisionMesh and kind 98 use the item's root box. Without an item, the first
    // collision box moved by its matrix takes over.
    return {
        {"a family prop takes its model's box", "koprops/koprop_crate", {mesh("box")}, at(), true, true, kBoxPath,
         {0, 1, 0}, {0.5f, 1, 0.25f}},
        {"a prop without initialposition gives nothing", "koprops/koprop_crate",
         {{levelTextParam("meshname", "box")}}, {}, false},
        {"a plain prop without a bound does not consult its model", "props/prop_crate", {mesh("box")}, at(), false},
        {"a plain prop takes its class bound", "props/prop_crate",
         {mesh("box"), {bound("CollisionBound", {1, 2, 3}, {4, 5, 6})}}, at(), true, true, "", {1, 2, 3}, {4, 5, 6}},
        {"a solid object uses its class bound, not its model", "things/crate",
         {mesh("box", {kind(67)}),
          {bound("other", {9, 9, 9}, {9, 9, 9}), bound("COLLISIONbound", {1, 2, 3}, {4, 5, 6})}},
         at(), true, true, kBoxPath, {1, 2, 3}, {4, 5, 6}},
        {"a door 1.0 wide loses 0.24 on x and z", "props/prop_door", {mesh("door")}, at(), true, true,
         "models/door/door.bfnmdl", {0, 1, 0}, {static_cast<float>(doorHalf), 1, 0.05f}},
        {"a door thinner than 0.58 keeps 0.05", "KOPROPS/KOPROP_DOOR", {mesh("thin")}, at(), true, true,
         "models/thin/thin.bfnmdl", {0, 1, 0}, {0.05f, 1, 0.05f}},
        {"a thin model is raised to 0.05 on x and z", "koprops/koprop_crate", {mesh("thin")}, at(), true, true,
         "models/thin/thin.bfnmdl", {0, 1, 0}, {0.2f, 1, 0.05f}},
        {"a flat model gets 0.05 on y and its centre raised by 0.025", "koprops/koprop_crate", {mesh("flat")}, at(),
         true, true, "models/flat/flat.bfnmdl", {2, 1.025f, 3}, {1, 0.05f, 1}},
        {"a dummy without its own CollisionBound gives nothing", "dummy/dummycollision",
         {placed({levelVec3Param("CollisionBound", {1, 1, 1})})}, at(), false},
        {"a dummy's own CollisionBound is a box about its origin", "Dummy/DummyCollision",
         {placed({levelVec3Param("CollisionBound", {1, 1, 1}, 0)}), {bound("collisionbound", {5, 5, 5}, {5, 5, 5})}},
         at({levelVec3Param("CollisionBound", {2, 3, 4})}), true, true, "", {0, 0, 0}, {2, 3, 4}},
        {"Destructable 6.0 on kind 67 is mesh-only: without an item, nothing", "things/crate",
         {mesh("box", {kind(67), levelFloatParam("Destructable", 0)})}, at({levelFloatParam("Destructable", 6.9f)}),
         false},
        {"Destructable 6 on kind 67 is mesh-only: with an item, off by default", "things/crate",
         {mesh("mesh", {kind(67), levelIntParam("Destructable", 6), levelIntParam("HasCollisionMesh", 1)})}, at(), true,
         false, kMeshPath, kGridCentre, kGridHalf, true},
        {"kind 64 ignores Destructable", "things/crate", {mesh("box", {kind(64), levelIntParam("Destructable", 6)})},
         at(), true, true, kBoxPath, {0, 1, 0}, {0.5f, 1, 0.25f}},
        {"Destructable 7 on kind 67 stays on", "things/crate",
         {mesh("box", {kind(67), levelIntParam("Destructable", 7)})},
         at(), true, true, kBoxPath, {0, 1, 0}, {0.5f, 1, 0.25f}},
        {"NoBoundCollisions makes a solid object mesh-only", "things/crate",
         {mesh("box", {kind(67), levelFloatParam("NoBoundCollisions", 1)})}, at(), false},
        {"NoBoundCollisions 0.5 is integer 0", "things/crate",
         {mesh("box", {kind(67), levelFloatParam("NoBoundCollisions", 0.5f)})}, at(), true, true, kBoxPath, {0, 1, 0},
         {0.5f, 1, 0.25f}},
        {"BoundCollision 0.0 turns a prop off by default", "koprops/koprop_crate",
         {mesh("box", {levelFloatParam("BoundCollision", 0.0f)})}, at(), true, false, kBoxPath, {0, 1, 0},
         {0.5f, 1, 0.25f}},
        {"BoundCollision -0.0 is on", "koprops/koprop_crate",
         {mesh("box", {levelFloatParam("BoundCollision", negativeZero)})}, at(), true, true, kBoxPath, {0, 1, 0},
         {0.5f, 1, 0.25f}},
        {"BoundCollision off makes a solid object mesh-only", "things/crate",
         {mesh("box", {kind(67), levelIntParam("BoundCollision", 0)})}, at(), false},
        {"kind 98 takes the mesh and is mesh-only when its bound is off", "koprops/koprop_ramp",
         {mesh("mesh", {kind(98), levelIntParam("BoundCollision", 0)})}, at(), true, false, kMeshPath, kGridCentre,
         kGridHalf, true},
        {"kind 98 outside the prop classes gives nothing", "things/ramp", {mesh("mesh", {kind(98)})}, at(), false},
        {"MeshCollision takes the item and keeps the model's box", "koprops/koprop_crate",
         {mesh("mesh", {levelIntParam("MeshCollision", 1)})}, at(), true, true, kMeshPath, {0, 0.5f, 0},
         {2, 0.5f, 2}, true},
        {"MeshCollision 0 takes no item", "koprops/koprop_crate", {mesh("mesh", {levelIntParam("MeshCollision", 0)})},
         at(), true, true, kMeshPath, {0, 0.5f, 0}, {2, 0.5f, 2}},
        {"MeshCollision without an item takes the first collision box", "koprops/koprop_crate",
         {mesh("boxes", {levelIntParam("MeshCollision", 1)})}, at(), true, true, "models/boxes/boxes.bfnmdl",
         {11, 2, 3}, {4, 5, 6}},
        {"HasCollisionMesh 1.0 on a solid object without an item takes the first box", "things/crate",
         {mesh("boxes", {kind(64), levelFloatParam("HasCollisionMesh", 1.0f)})}, at(), true, true,
         "models/boxes/boxes.bfnmdl", {11, 2, 3}, {4, 5, 6}},
        {"HasCollisionMesh takes the item and its root box", "things/crate",
         {mesh("mesh", {kind(67), levelIntParam("HasCollisionMesh", 1)})}, at(), true, true, kMeshPath, kGridCentre,
         kGridHalf, true},
        {"a vehicle class file consults its model", "cars/van", {mesh("box", {kind(183)})}, at(), true, true, kBoxPath,
         {0, 1, 0}, {0.5f, 1, 0.25f}},
        {"an ordinary class gives nothing", "things/crate", {mesh("box", {kind(0)})}, at(), false},
        {"a missing model leaves only the class bound", "koprops/koprop_crate",
         {mesh("gone"), {bound("CollisionBound", {1, 2, 3}, {4, 5, 6})}}, at(), true, true,
         "models/gone/gone.bfnmdl", {1, 2, 3}, {4, 5, 6}},
        {"a missing model and no bound give nothing", "koprops/koprop_crate", {mesh("gone")}, at(), false},
    };
}

TEST(ObjectCollisionCandidates, OneObjectAtATime) {
    for (const CollisionCase& c : collisionCases()) {
        SCOPED_TRACE(c.what);
        // A fresh archive for each row, because many rows write a different class under the same
        // path, such as "things/crate".
        ArchiveWriter writer;
        addModels(writer);
        addClass(writer, c.className, c.content);
        FixtureArchive fixture(writer);
        Level level;
        level.objects = {object(c.className, "Thing", c.objectParams)};

        const std::vector<ObjectCollision> got = vorel::assets::objectCollisionCandidates(fixture.archive(), level);
        // Has to stop the test on failure, since got[0] is read just below.
        ASSERT_EQ(got.size(), c.gives ? 1u : 0u);
        if (!c.gives) continue;
        const ObjectCollision& e = got[0];
        EXPECT_EQ(e.name, "Thing");
        EXPECT_EQ(e.className, c.className);
        // The entry's kind is unrelated to the ObjectType parameter: it is 6 for objects of type
        // 64, 67, 98 and 183 alike.
        EXPECT_EQ(e.kind, 6u);
        EXPECT_EQ(e.enabledByDefault, c.enabled);
        EXPECT_EQ(e.modelPath, c.modelPath);
        EXPECT_EQ(e.item != nullptr, c.hasItem);
        if (e.item) {
            EXPECT_EQ(vorel::testsupport::itemDifference(*e.item, gridItem()), "");
        }
        expectVec(e.centre, c.centre, "centre");
        expectVec(e.halfExtent, c.half, "half extent");
        // Exact equality is fine here, as both sides are expected to run the same function on the
        // same position and rotation.
        EXPECT_EQ(e.matrix, placedAt(kPosition, kRotation));

        // Without a state the normal walk gives exactly the entries that are on by default.
        const auto normal = vorel::assets::objectCollisions(fixture.archive(), level, PlacedObjectState{});
        EXPECT_EQ(normal.size(), c.enabled ? 1u : 0u);
        // Nested objects are another walk's business.
        EXPECT_TRUE(vorel::assets::nestedObjectCollisionCandidates(fixture.archive(), level).empty());
    }
}

// One object for each way the state can act: left alone, hidden, disabled, switched off, off by
// default, and off by default but switched on. The same level is then walked with an empty state
// and as candidates, to separate what the state does from what the parameters do.
TEST(ObjectCollisions, TheStateDecidesInNormalModeOnly) {
    ArchiveWriter writer;
    addModels(writer);
    addClass(writer, "koprops/koprop_crate",
             {placed({levelTextParam("meshname", "box"), levelIntParam("BoundCollision", 1)})});
    FixtureArchive fixture(writer);
    // Overrides the class's BoundCollision of 1 on the object, which makes it off by default while
    // the box remains available.
    const auto off = [] { return at({levelIntParam("BoundCollision", 0)}); };
    Level level;
    level.objects = {
        object("koprops/koprop_crate", "Keep", at()),
        object("koprops/koprop_crate", "HiddenOne", at()),
        object("koprops/koprop_crate", "DisabledOne", at()),
        object("koprops/koprop_crate", "SwitchedOff", at()),
        object("koprops/koprop_crate", "OffByDefault", off()),
        object("koprops/koprop_crate", "SwitchedOn", off()),
    };
    PlacedObjectState state;
    state.hidden = {"hiddenone"};
    state.disabled = {"disabledone"};
    // The switch for "keep" agrees with its default and changes nothing. "switchedon" is the one
    // that overrules a default of off.
    state.collisionSwitches = {{"switchedoff", false}, {"switchedon", true}, {"keep", true}};

    // Hidden and disabled objects drop out although their collision is on by default, and
    // "SwitchedOn" comes in although its default is off.
    EXPECT_EQ(namesOf(vorel::assets::objectCollisions(fixture.archive(), level, state)), (Names{"Keep", "SwitchedOn"}));
    EXPECT_EQ(namesOf(vorel::assets::objectCollisions(fixture.archive(), level, PlacedObjectState{})),
              (Names{"Keep", "HiddenOne", "DisabledOne", "SwitchedOff"}));

    // The candidate walk takes no state, so all six objects appear in level order and
    // enabledByDefault carries the outcome of BoundCollision alone.
    const auto candidates = vorel::assets::objectCollisionCandidates(fixture.archive(), level);
    ASSERT_EQ(namesOf(candidates),
              (Names{"Keep", "HiddenOne", "DisabledOne", "SwitchedOff", "OffByDefault", "SwitchedOn"}));
    for (const ObjectCollision& c : candidates) {
        EXPECT_EQ(c.enabledByDefault, c.name != "OffByDefault" && c.name != "SwitchedOn") << c.name;
    }
}

// Sharing goes by model path. "A" and "B" reach the same path despite the different letter case,
// while "C" uses a model of equal content at another path and gets an item of its own.
TEST(ObjectCollisionCandidates, ObjectsOfOneModelShareOneItem) {
    ArchiveWriter writer;
    addModels(writer);
    addClass(writer, "koprops/koprop_crate",
             {placed({levelTextParam("meshname", "mesh"), levelIntParam("MeshCollision", 1)})});
    FixtureArchive fixture(writer);
    Level level;
    level.objects = {
        object("koprops/koprop_crate", "A", at()),
        object("koprops/koprop_crate", "B", at({levelTextParam("meshname", "MESH")})),  // the same path
        object("koprops/koprop_crate", "C", at({levelTextParam("meshname", "mesh2")})),
    };
    const auto first = vorel::assets::objectCollisionCandidates(fixture.archive(), level);
    ASSERT_EQ(namesOf(first), (Names{"A", "B", "C"}));
    // The use_count check and the pointer comparisons mean nothing for null items: two null
    // pointers would compare equal and pass.
    ASSERT_TRUE(first[0].item && first[2].item);
    EXPECT_EQ(first[0].item.get(), first[1].item.get());  // one parse of the model per walk
    EXPECT_NE(first[0].item.get(), first[2].item.get());
    EXPECT_EQ(first[0].item.use_count(), 2);  // the walk's cache is gone; the entries keep the item

    // A walk keeps nothing for the next one.
    const auto second = vorel::assets::objectCollisionCandidates(fixture.archive(), level);
    ASSERT_EQ(second.size(), 3u);
    // The first result is still alive at this point, so its item's address cannot have been reused
    // and differing pointers really do mean a second parse.
    EXPECT_NE(second[0].item.get(), first[0].item.get());
}

// A broken file is treated differently from a missing one. A missing model merely leaves the
// object without a model box, whereas a model or class file that does not parse ends the whole
// walk with an error naming the entry.
TEST(ObjectCollisionCandidates, FilesThatDoNotParseFailTheWalk) {
    const Bytes broken{9, 9, 9};
    const std::string modelError = errorText([&] { vorel::assets::parseModel(broken); });
    const std::string levelError = errorText([&] { vorel::assets::parseLevel(broken); });
    ASSERT_FALSE(modelError.empty());
    ASSERT_FALSE(levelError.empty());

    ArchiveWriter writer;
    addModels(writer);
    writer.add("models/bad/bad.bfnmdl", broken);
    writer.add("levels/koprops/koprop_broken.blvl", broken);
    addClass(writer, "koprops/koprop_crate", {placed({levelTextParam("meshname", "box")})});
    FixtureArchive fixture(writer);

    Level badModel;
    // The good object comes first, so the walk has already handled a valid one when it meets the
    // bad model; the error must still get out instead of a partial list.
    badModel.objects = {object("koprops/koprop_crate", "Good", at()),
                        object("koprops/koprop_crate", "Bad", at({levelTextParam("meshname", "bad")}))};
    EXPECT_EQ(errorText([&] { vorel::assets::objectCollisionCandidates(fixture.archive(), badModel); }),
              entryError("models/bad/bad.bfnmdl", fixture.path(), modelError));

    Level badClass;
    badClass.objects = {object("koprops/koprop_crate", "Good", at()), object("koprops/koprop_broken", "Bad", at())};
    const std::string classError = entryError("levels/koprops/koprop_broken.blvl", fixture.path(), levelError);
    EXPECT_EQ(errorText([&] { vorel::assets::objectCollisionCandidates(fixture.archive(), badClass); }), classError);
    // The nested walk also has to read the class file of each level object to look for inner
    // objects, so it reports the same error even though the broken class yields none.
    EXPECT_EQ(errorText([&] { vorel::assets::nestedObjectCollisionCandidates(fixture.archive(), badClass); }),
              classError);
}

// ---------------------------------------------------------------------------------------------
// Objects inside class levels

TEST(NestedObjectCollisionCandidates, PlacesInnerObjectsInTheirParent) {
    const std::string crate = "koprops/koprop_crate";
    ArchiveWriter writer;
    addModels(writer);
    addClass(writer, crate, {placed({levelTextParam("meshname", "box")})});
    addClass(writer, "koprops/koprop_loose", {{levelTextParam("meshname", "box")}});  // declares no position
    // Two of the four give entries. "Inner" has a position, "Loose" has none and falls back to its
    // parent's origin, and the two flagged objects are left out, which shows that either flag bit
    // is enough to exclude an inner object.
    const std::vector<LevelObject> inside = {
        object(crate, "Inner", {levelVec3Param("initialposition", {1, 0, 0})}),
        object("koprops/koprop_loose", "Loose"),
        object(crate, "Flag1", {}, 1),
        object(crate, "Flag2", {}, 2),
    };
    addClass(writer, "props/holder", {placed(), {}, inside});
    addClass(writer, "props/holder_free", {{}, {}, inside});  // declares no position
    // The matching script is second in the list and in mixed case, so the walk has to look past
    // the first script and match the name without regard to case.
    addClass(writer, "props/holder_startup", {placed(), {}, inside, {"other", "StartUp"}});
    addClass(writer, "props/holder_script", {placed(), {}, inside, {"other"}});
    // The class declares ObjectType 0 so that the level objects can replace it: with 65 the holder
    // is not walked, with 66 it is.
    addClass(writer, "props/holder_typed", {placed({levelIntParam("ObjectType", 0)}), {}, inside});
    FixtureArchive fixture(writer);

    // The quarter turn about y makes the order of composition visible: the inner offset must be
    // turned by the parent before the parent's position is added.
    const auto outerAt = [] {
        return std::vector<LevelParam>{levelVec3Param("initialposition", {10, 0, 0}),
                                       levelVec3Param("initialorientation", {0, 90, 0})};
    };
    Level level;
    // The holder classes have neither a mesh nor a bound, so they give no entries themselves.
    // "Unplaced" does pass an initialposition, but its class declares none, and that decides.
    level.objects = {
        object("props/holder", "Outer", outerAt()),
        object("props/holder", "Flagged", outerAt(), 1),              // flag bit 0: not walked
        object("props/holder_free", "Unplaced", outerAt()),           // no position: not walked
        object("props/holder_startup", "Scripted", outerAt()),        // a "startup" script
        object("props/holder_script", "OtherScript", outerAt()),      // any other script is fine
        object("props/holder_typed", "Kind65", {levelIntParam("ObjectType", 65)}),
        object("props/holder_typed", "Kind66", {levelIntParam("ObjectType", 66)}),
    };

    const auto nested = vorel::assets::nestedObjectCollisionCandidates(fixture.archive(), level);
    // Inner names are prefixed with the parent's name and a dot, and the list goes parent by
    // parent. The matrix checks below index it by this order: 0 and 1 belong to "Outer", 4 is
    // "Kind66.Inner".
    ASSERT_EQ(namesOf(nested), (Names{"Outer.Inner", "Outer.Loose", "OtherScript.Inner", "OtherScript.Loose",
                                      "Kind66.Inner", "Kind66.Loose"}));
    // Turned 90 degrees about y, the inner (1, 0, 0) lies at (0, 0, -1) from the outer origin.
    expectVec({nested[0].matrix[12], nested[0].matrix[13], nested[0].matrix[14]}, {10, 0, -1}, "inner position");
    // The inner object has no orientation of its own, so its x axis shows the parent's rotation
    // alone.
    expectVec({nested[0].matrix[0], nested[0].matrix[1], nested[0].matrix[2]}, {0, 0, -1}, "inner x axis");
    // Without a position of its own the object stands at its parent's origin.
    expectVec({nested[1].matrix[12], nested[1].matrix[13], nested[1].matrix[14]}, {10, 0, 0}, "loose position");
    EXPECT_EQ(nested[0].className, crate);
    EXPECT_EQ(nested[0].modelPath, kBoxPath);
    // Kind66 stands at its class's default position, the origin.
    EXPECT_EQ(nested[4].matrix[12], 1.0f);

    // The same loose object directly in the level has no position and gives nothing.
    Level flat;
    flat.objects = {object("koprops/koprop_loose", "Loose"), object(crate, "Inner", at())};
    EXPECT_EQ(namesOf(vorel::assets::objectCollisionCandidates(fixture.archive(), flat)), (Names{"Inner"}));
    // And the level's own walk does not go into class levels.
    EXPECT_TRUE(vorel::assets::objectCollisionCandidates(fixture.archive(), level).empty());
}

// A chain of classes, each holding one object of the next: objects nine class levels below the
// level object are visited, the tenth is not.
TEST(NestedObjectCollisionCandidates, StopsNineClassLevelsDown) {
    ArchiveWriter writer;
    addModels(writer);
    const auto className = [](int i) { return "koprops/koprop_c" + std::to_string(i); };
    // The chain has eleven classes, so even the tenth nested object has a class file and a model.
    // Its absence from the result is thus due to the depth limit and not to a missing class. The
    // classes are all different, which keeps the guard against self-nesting out of play.
    for (int i = 1; i <= 11; ++i) {
        ClassContent content{placed({levelTextParam("meshname", "box")})};
        if (i <= 10) content.objects = {object(className(i + 1), "K" + std::to_string(i), {})};
        addClass(writer, className(i), content);
    }
    FixtureArchive fixture(writer);
    Level level;
    level.objects = {object(className(1), "Top", at())};

    Names expected;
    std::string name = "Top";
    // The name grows on each pass and a copy of it is stored: "Top.K1", then "Top.K1.K2", up to
    // the entry ending in ".K9". "Top" itself is not expected, because the nested walk lists inner
    // objects only.
    for (int i = 1; i <= 9; ++i) expected.push_back(name += ".K" + std::to_string(i));
    EXPECT_EQ(namesOf(vorel::assets::nestedObjectCollisionCandidates(fixture.archive(), level)), expected);
}

// A class that holds an object of its own class, directly or round a loop of classes, is
// walked once per chain instead of again at every depth.
TEST(NestedObjectCollisionCandidates, ClassesThatNestThemselvesTerminate) {
    // Describes a set of classes by what each one holds. The top object is of class
    // "koprops/koprop_loop" in all cases, so that class has to be in the map.
    struct Case {
        const char* what;
        std::map<std::string, std::vector<std::pair<std::string, std::string>>> classes;  // class: (inner class, name)
        Names expected;
    };
    // An object whose class is already open further up its chain still gives an entry but is not
    // entered. In the two-class loop "Top" opens loop, "B" opens b, and "A" is listed and stops
    // there. "KOPROPS/koprop_LOOP" must count as the same class, or names such as
    // "Top.Other.Again" would appear. With the depth limit alone, the wide class would give 3 + 9
    // + ... + 3^9 = 29523 entries instead of 3.
    const std::vector<Case> cases = {
        {"a class inside itself",
         {{"koprops/koprop_loop", {{"koprops/koprop_loop", "Again"}, {"KOPROPS/koprop_LOOP", "Other"}}}},
         {"Top.Again", "Top.Other"}},
        {"two classes inside each other",
         {{"koprops/koprop_loop", {{"koprops/koprop_b", "B"}}}, {"koprops/koprop_b", {{"koprops/koprop_loop", "A"}}}},
         {"Top.B", "Top.B.A"}},
        // Many objects of the looping class: without a guard this multiplies at every depth.
        {"a wide class inside itself",
         {{"koprops/koprop_loop",
           {{"koprops/koprop_loop", "A"}, {"koprops/koprop_loop", "B"}, {"koprops/koprop_loop", "C"}}}},
         {"Top.A", "Top.B", "Top.C"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ArchiveWriter writer;
        addModels(writer);
        for (const auto& [className, inner] : c.classes) {
            // Each class also has a mesh and a position, so an object gives an entry even where
            // its contents are not walked, and the expected names show exactly where the chain was
            // cut.
            ClassContent content{placed({levelTextParam("meshname", "box")})};
            for (const auto& [innerClass, name] : inner) content.objects.push_back(object(innerClass, name));
            addClass(writer, className, content);
        }
        FixtureArchive fixture(writer);
        Level level;
        level.objects = {object("koprops/koprop_loop", "Top", at())};
        EXPECT_EQ(namesOf(vorel::assets::nestedObjectCollisionCandidates(fixture.archive(), level)), c.expected);
    }
}

}  // namespace
