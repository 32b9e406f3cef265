// The class lookup over an archive built in a temp folder, and the classification of
// objects and class names.
#include "assets/object_classes.hpp"

#include "assets/path_name_hash.hpp"
#include "tests/support/archive_writer.hpp"
#include "tests/support/error_text.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <filesystem>

namespace {

using namespace vorel::assets;
using namespace vorel::testsupport;

// A class is stored as a level of its own, and its kind is the integer ObjectType in the first
// parameter list. The other lists stay empty.
Level classWithKind(std::int32_t kind) {
    Level level;
    level.params = {levelIntParam("ObjectType", kind)};
    return level;
}

Bytes classFile(std::int32_t kind) { return levelFile(classWithKind(kind)); }

// A copy of a level file whose first byte breaks the container header, same size.
Bytes broken(Bytes file) {
    // The file must not be empty. Keeping its size lets a test swap good and broken archives on
    // disk under a VaskArchive that is already open.
    file[0] = 1;
    return file;
}

// googletest builds a new fixture for each test, so each one starts with its own folder and no
// cached classes.
class ClassLookupTest : public ::testing::Test {
protected:
    // Writes the archive and its index; returns the archive path.
    std::string write(const ArchiveWriter& writer) {
        // A second call in the same test replaces paths, so expected messages built from
        // paths.first afterwards name the newer archive.
        paths = writer.writeTo(dir.path().string());
        return paths.first;
    }

    TempDir dir;
    // The first is the archive, which error texts quote; the second is the name index handed to
    // loadNames.
    std::pair<std::string, std::string> paths;
};

TEST_F(ClassLookupTest, LoadsEachClassOnceByExactName) {
    ArchiveWriter writer;
    // The lookup is asked for "props/prop_crate" and supplies the "levels/" prefix and ".blvl"
    // suffix itself.
    writer.add("levels/props/prop_crate.blvl", classFile(5));
    VaskArchive archive(write(writer));
    archive.loadNames(paths.second);
    const ClassLookup lookup = archiveClassLookup(archive);

    const Level* crate = lookup("props/prop_crate");
    ASSERT_NE(crate, nullptr);
    EXPECT_EQ(objectKind(LevelObject{}, *crate), 5);
    // Comparing pointers rather than contents is what proves that the second call was answered
    // from the cache.
    EXPECT_EQ(lookup("props/prop_crate"), crate);

    // Letter case: the archive search ignores it, the cache does not.
    const Level* upper = lookup("Props/Prop_Crate");
    ASSERT_NE(upper, nullptr);
    // Each spelling owns a separate Level, so pointer equality says that the names match exactly,
    // not merely that the class is the same.
    EXPECT_NE(upper, crate);
    EXPECT_EQ(objectKind(LevelObject{}, *upper), 5);
    EXPECT_EQ(lookup("Props/Prop_Crate"), upper);

    // Copies share the cache, and it outlives the copy it came from.
    ClassLookup copy = lookup;
    EXPECT_EQ(copy("props/prop_crate"), crate);
    {
        const ClassLookup scoped = copy;
        // Emptying copy must leave scoped working, since scoped was made from it. The original
        // lookup still holds the cache as well.
        copy = nullptr;
        EXPECT_EQ(scoped("props/prop_crate"), crate);
    }

    // A cached class is not read again: break the file on disk and ask once more.
    ArchiveWriter broke;
    broke.add("levels/props/prop_crate.blvl", broken(classFile(5)));
    // The name must be the one writeTo used, or the good file would stay in place. The uncached
    // spelling further down proves that the swap took effect, and so that the two hits before it
    // did not touch the disk.
    dir.write("kolv_vale3ds.qar", broke.archive());
    EXPECT_EQ(lookup("props/prop_crate"), crate);
    EXPECT_EQ(lookup("Props/Prop_Crate"), upper);
    // ... while an uncached spelling reads the broken file.
    EXPECT_EQ(errorText([&] { lookup("PROPS/PROP_CRATE"); }),
              "cannot read levels/props/prop_crate.blvl from " + paths.first + ": not a pooled resource header");
}

TEST_F(ClassLookupTest, MissingClassIsCachedEmpty) {
    // The archive holds the file under its key, but the first name index does not list it.
    ArchiveWriter writer;
    writer.add(ArchiveItem{"", nameHash("levels/late.blvl"), classFile(7)});
    VaskArchive archive(write(writer));
    archive.loadNames(paths.second);
    const ClassLookup lookup = archiveClassLookup(archive);

    const Level* missing = lookup("late");
    // A class that is not found yields an empty Level, not a null pointer, so callers can pass it
    // on and simply find no parameters in it.
    ASSERT_NE(missing, nullptr);
    EXPECT_TRUE(missing->params.empty() && missing->extraParams.empty() && missing->objects.empty() &&
                missing->bounds.empty() && missing->scripts.empty());
    EXPECT_EQ(effectiveParam(LevelObject{}, *missing, nameHash("ObjectType")), nullptr);

    // Once the name is known the archive would find it, but the cached answer stands.
    ArchiveWriter named;
    named.add("levels/late.blvl", classFile(7));
    // Only the index of named is written. The archive on disk is unchanged and already held the
    // class under this key.
    archive.loadNames(dir.write("named.csv", named.index()));
    EXPECT_EQ(lookup("late"), missing);
    // A new lookup has an empty cache of its own, so it searches again and finds kind 7. That
    // leaves the first lookup's cache as the only reason for the stale answer. The temporary
    // lookup lives until the end of the statement, which keeps the dereferenced pointer valid.
    EXPECT_EQ(objectKind(LevelObject{}, *archiveClassLookup(archive)("late")), 7);
}

TEST_F(ClassLookupTest, FailureCachesNothing) {
    ArchiveWriter bad;
    bad.add("levels/props/prop_lamp.blvl", broken(classFile(9)));
    ArchiveWriter good;
    good.add("levels/props/prop_lamp.blvl", classFile(9));
    // The good archive will overwrite the bad one while it is open, so the two must agree in size
    // for the entry to be found where it was.
    ASSERT_EQ(bad.archive().size(), good.archive().size());

    VaskArchive archive(write(bad));
    archive.loadNames(paths.second);
    const ClassLookup lookup = archiveClassLookup(archive);
    // The fault names the class file in front of the reader's text.
    const std::string fault =
        "cannot read levels/props/prop_lamp.blvl from " + paths.first + ": not a pooled resource header";
    EXPECT_EQ(errorText([&] { lookup("props/prop_lamp"); }), fault);
    // Asking again must raise the same error. Had the first failure left an entry in the cache,
    // this call would return something instead.
    EXPECT_EQ(errorText([&] { lookup("props/prop_lamp"); }), fault);

    // Repaired in place, the next call reads it.
    dir.write("kolv_vale3ds.qar", good.archive());
    const Level* lamp = lookup("props/prop_lamp");
    ASSERT_NE(lamp, nullptr);
    EXPECT_EQ(objectKind(LevelObject{}, *lamp), 9);

    // A parse failure of the level itself propagates the same way.
    LevelFileOptions leftover;
    // The additional block leaves the container well formed, so the failure comes from the level
    // reader after the header has been accepted.
    leftover.extraBlocks = {{Pool::Extra, {}}};
    ArchiveWriter extra;
    extra.add("levels/props/prop_odd.blvl", levelFile(Level{}, leftover));
    // This write replaces paths, so the message expected below refers to the second archive.
    VaskArchive second(write(extra));
    second.loadNames(paths.second);
    EXPECT_EQ(errorText([&] { archiveClassLookup(second)("props/prop_odd"); }),
              "cannot read levels/props/prop_odd.blvl from " + paths.first + ": unconsumed level blocks");
}

// The parameters set here are the object's own, kept apart from its class's so that tests can set
// one against the other.
LevelObject objectOf(const std::string& className, std::vector<LevelParam> params = {}) {
    LevelObject object;
    object.className = className;
    object.params = std::move(params);
    return object;
}

// Fills only the first parameter list; tests that need the second one set extraParams themselves.
Level classLevel(std::vector<LevelParam> params) {
    Level level;
    level.params = std::move(params);
    return level;
}

TEST(ObjectClasses, StudsAndSuperBuildBricks) {
    const LevelParam kind61 = levelIntParam("ObjectType", 61);
    const LevelParam kind132 = levelIntParam("ObjectType", 132);
    struct Case {
        const char* what;
        std::vector<LevelParam> classParams;
        // An own value replaces the class's: 7 over a class value of 0 stops the object being a
        // stud. When the class parameter is built with a third argument of 0, the class value
        // stands and the object stays a stud.
        std::vector<LevelParam> own;
        bool stud;
        bool brick;
    };
    // For kind 61, pickuptype 0 and 3 are studs and 4 is not; -1 fails because it is compared as a
    // large unsigned number. An absent pickuptype still means a stud, and a float counts as
    // absent. A brick needs kind 132 together with an integer 103, so there an absent or float
    // pickuptype fails. ObjectType must be an integer too.
    const Case cases[] = {
        {"stud, pickuptype 3", {kind61, levelIntParam("pickuptype", 3)}, {}, true, false},
        {"stud, pickuptype 0", {kind61, levelIntParam("pickuptype", 0)}, {}, true, false},
        {"not a stud, pickuptype 4", {kind61, levelIntParam("pickuptype", 4)}, {}, false, false},
        {"not a stud, pickuptype -1 as unsigned", {kind61, levelIntParam("pickuptype", -1)}, {}, false, false},
        {"stud, pickuptype absent", {kind61}, {}, true, false},
        {"stud, pickuptype a float", {kind61, levelFloatParam("pickuptype", 9)}, {}, true, false},
        {"kind 61 as a float", {levelFloatParam("ObjectType", 61), levelIntParam("pickuptype", 3)}, {}, false, false},
        {"object's own pickuptype", {kind61, levelIntParam("pickuptype", 0)}, {levelIntParam("pickuptype", 7)}, false, false},
        {"pickuptype fixed by the class", {kind61, levelIntParam("pickuptype", 0, 0)}, {levelIntParam("pickuptype", 7)}, true,
         false},
        {"super-build brick", {kind132, levelIntParam("pickuptype", 103)}, {}, false, true},
        {"kind 132 without pickuptype", {kind132}, {}, false, false},
        {"kind 132 with another pickuptype", {kind132, levelIntParam("pickuptype", 3)}, {}, false, false},
        {"kind 132 with a float pickuptype", {kind132, levelFloatParam("pickuptype", 103)}, {}, false, false},
        {"pickuptype 103 of another kind", {levelIntParam("ObjectType", 61), levelIntParam("pickuptype", 103)}, {}, false,
         false},
        {"object turns itself into a brick", {levelIntParam("ObjectType", 1), levelIntParam("pickuptype", 0)},
         {levelIntParam("ObjectType", 132), levelIntParam("pickuptype", 103)}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The class name is the same in every case, so the results depend on the parameters alone.
        const LevelObject object = objectOf("props/thing", c.own);
        const Level level = classLevel(c.classParams);
        EXPECT_EQ(isStudObject(object, level), c.stud);
        EXPECT_EQ(isSuperBuildBrickObject(object, level), c.brick);
    }
}

TEST(ObjectClasses, ClassNames) {
    struct Case {
        const char* name;
        bool prop;
        bool door;
        bool family;
        bool dummy;
    };
    // Matching ignores letter case. A prop needs "props/" or "koprops/" at the very start, slash
    // included, so "props" and "xprops/prop_door" fail. Door and dummy names must match to the
    // end, which rules out "prop_doorx". The family takes in the doors, whatever begins with
    // "koprops/koprop_", and the one respawnable name exactly, without a trailing 2.
    const Case cases[] = {
        {"props/prop_door", true, true, true, false},
        {"PROPS/PROP_DOOR", true, true, true, false},
        {"props/prop_doorx", true, false, false, false},
        {"koprops/koprop_door", true, true, true, false},
        {"koprops/koprop_anything", true, false, true, false},
        {"KoProps/KoProp_", true, false, true, false},
        {"koprops/other", true, false, false, false},
        {"props/prop_respawnabledestructible", true, false, true, false},
        {"props/prop_respawnabledestructible2", true, false, false, false},
        {"props/prop_crate", true, false, false, false},
        {"props", false, false, false, false},
        {"xprops/prop_door", false, false, false, false},
        {"dummy/dummycollision", false, false, false, true},
        {"Dummy/DummyCollision", false, false, false, true},
        {"dummy/dummycollision2", false, false, false, false},
        {"", false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isPropClass(c.name), c.prop);
        EXPECT_EQ(isDoorClass(c.name), c.door);
        EXPECT_EQ(isPropFamilyClass(c.name), c.family);
        EXPECT_EQ(isDummyCollisionClass(c.name), c.dummy);
    }
}

TEST(ObjectClasses, VehicleClassFile) {
    struct Case {
        const char* what;
        std::vector<LevelParam> first;
        std::vector<LevelParam> second;
        bool vehicle;
    };
    // Both lists are searched as one sequence, first list first, and the first integer ObjectType
    // settles it. A float 1 followed by 183 is a vehicle, while 5 followed by 183 is not, and a
    // float 183 is never converted.
    const Case cases[] = {
        {"first list", {levelIntParam("ObjectType", 183)}, {}, true},
        {"second list", {}, {levelIntParam("ObjectType", 183)}, true},
        {"float entries are passed over", {levelFloatParam("ObjectType", 1)}, {levelIntParam("ObjectType", 183)}, true},
        {"first integer entry decides", {levelIntParam("ObjectType", 5)}, {levelIntParam("ObjectType", 183)}, false},
        {"only a float 183", {levelFloatParam("ObjectType", 183)}, {}, false},
        {"absent", {}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Level level;
        level.params = c.first;
        level.extraParams = c.second;
        EXPECT_EQ(isVehicleClassFile(level), c.vehicle);
    }
}

TEST(ObjectClasses, Behaviours) {
    const Level plain;
    Level vehicle = classWithKind(183);
    auto bound = [](const char* name) {
        LevelBound b;
        b.name = name;
        return b;
    };
    Level withBound;
    // One matching bound is enough, wherever it stands in the list. Its name is compared whole and
    // without regard to case, so "CollisionBound2" in the next level does not count.
    withBound.bounds = {bound("UseBound"), bound("CollisionBOUND")};
    Level otherBound;
    otherBound.bounds = {bound("UseBound"), bound("CollisionBound2")};
    const Level stud = classWithKind(61);
    Level brick = classLevel({levelIntParam("ObjectType", 132), levelIntParam("pickuptype", 103)});
    // Kinds 67 and 98 set the collision bit by themselves, even under a class name that no other
    // rule matches.
    const Level kindC = classWithKind(67);
    const Level kindB = classWithKind(98);

    struct Case {
        const char* className;
        const Level* level;
        std::uint32_t bits;
    };
    // The bits add up: a door is also collidable, giving 3, and a vehicle kind on a door gives 1 +
    // 2 + 8 = 11. A collision bound counts only for a prop class, so the same level gives 1 under
    // "props/" and 0 under "chars/". The "props/" prefix alone adds nothing, which is why
    // "props/stud" is 4 and not 5.
    const Case cases[] = {
        {"props/prop_crate", &plain, 0},
        {"props/prop_crate", &withBound, 1},
        {"props/prop_crate", &otherBound, 0},
        {"koprops/koprop_barrel", &plain, 1},
        {"props/prop_respawnabledestructible", &plain, 1},
        {"props/prop_door", &plain, 1 | 2},
        {"KOPROPS/KOPROP_DOOR", &plain, 1 | 2},
        {"dummy/dummycollision", &plain, 1},
        {"chars/anything", &vehicle, 1 | 8},
        {"props/prop_door", &vehicle, 1 | 2 | 8},
        {"dummy/dummycollision", &vehicle, 1 | 8},
        {"chars/anything", &kindC, 1},
        {"chars/anything", &kindB, 1},
        {"chars/anything", &withBound, 0},
        {"pickups/stud", &stud, 4},
        {"props/stud", &stud, 4},
        {"pickups/brick", &brick, 16},
        {"", &plain, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        EXPECT_EQ(objectBehaviours(objectOf(c.className), *c.level), c.bits);
    }
}

TEST(ObjectClasses, BehaviourNamesAndPropKinds) {
    struct Case {
        std::uint32_t bits;
        const char* names;
    };
    // Names come out in rising bit order, joined by commas: 13 is 1 + 4 + 8. Bits from 32 up have
    // no name and are skipped, so 32 gives nothing, and 0xFFFFFFE2, whose low five bits are 2,
    // gives only "door".
    const Case cases[] = {{0, ""},
                          {1, "collision"},
                          {9, "collision,vehicle"},
                          {13, "collision,stud,vehicle"},
                          {16, "super-brick"},
                          {31, "collision,door,stud,vehicle,super-brick"},
                          {32, ""},
                          {0xFFFFFFE2, "door"}};
    for (const Case& c : cases) EXPECT_EQ(behaviourNames(c.bits), c.names) << c.bits;

    // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would
    // never end. Every possible kind is tried, so exactly 0, 64 and 67 may pass.
    for (int kind = 0; kind < 256; ++kind) {
        EXPECT_EQ(createsModelAsProp(static_cast<std::uint8_t>(kind)), kind == 0 || kind == 64 || kind == 67) << kind;
    }
}

}  // namespace
