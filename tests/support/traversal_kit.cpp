/*
 * Builds small levels out of traversal fixtures, and the clips a player's rig needs to use them.
 * Each add function describes a class level with its parameters and bounds, registers it in the
 * TraversalLevel the first time it is needed, and places an object of that class by name.
 * addTraversalClips is separate and fills a clip map that the caller owns. Bounds are given as a
 * centre relative to the object and half sizes.
 */
#include "tests/support/traversal_kit.hpp"

#include "tests/support/anim_fixture.hpp"
#include "tests/support/anim_writer.hpp"
#include "tests/support/level_writer.hpp"

#include <algorithm>

namespace vorel::testsupport {

namespace {

bool has(std::initializer_list<int> ids, int id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

void addClass(TraversalLevel& level, const std::string& name, const assets::Level& classLevel) {
    // The first definition under a name stays. Later calls still build their class level, but it
    // is discarded, so everything that varies between objects must go into the object or into a
    // different class name.
    if (level.classes.levels.count(name) == 0) level.classes.add(name, classLevel);
}

}  // namespace

void addTraversalClips(std::map<int, assets::Animation>& clips, std::initializer_list<int> ids, std::initializer_list<int> rising,
                       float rise) {
    for (int id : ids) {
        // An id listed only in rising gets no clip, because just the ids in the first list are
        // visited. Clips already stored under a visited id are replaced.
        if (!has(rising, id)) {
            clips[id] = clipWithSubAnimations(30, 1, {});
            continue;
        }
        std::vector<std::array<double, 3>> positions;
        // Thirty frames have 29 steps between them, so dividing by 29 makes frame 0 start at 0 and
        // frame 29 reach the full rise; with a rise of 1, frame 14 is at about 0.483.
        for (int f = 0; f < 30; ++f) positions.push_back({0.0, rise * f / 29.0, 0.0});
        clips[id] = rootMotionAnimation(positions, 1);
    }
}

void addZipline(TraversalLevel& level, const std::string& upper, std::array<float, 3> upperAt,
                const std::string& lower, std::array<float, 3> lowerAt) {
    if (level.classes.levels.count("zipanchor") == 0) {
        level.classes.addTyped("zipanchor", 101,
                               {levelIntParam("GrappleLineType", 1), levelReferenceParam("TargetTightropeAnchor", ""),
                                levelFloatParam("ZipLineSpeed", 7.0f), levelIntParam("FaceTowards", 0)},
                               {levelBound("UseBound", {0, 0, 0}, {1, 1, 1}),
                                levelBound("walkbound", {0, 0, 1}, {0.5f, 0.5f, 0.5f})});
    }
    // The class leaves the target empty and each anchor overrides it with the other's name. The
    // link is by name, so the upper anchor can refer to the lower one before that is placed.
    level.level.objects.push_back(
        placedObject("zipanchor", upper, upperAt, {levelReferenceParam("TargetTightropeAnchor", lower)}));
    level.level.objects.push_back(
        placedObject("zipanchor", lower, lowerAt, {levelReferenceParam("TargetTightropeAnchor", upper)}));
}

void addGrabBrick(TraversalLevel& level, const std::string& name, std::array<float, 3> at) {
    assets::Level c;
    c.extraParams = {levelIntParam("ObjectType", 20)};
    c.params = {levelIntParam("IsTopBrick", 0)};
    // The single 0 in the name gives the two-digit forms AdjacentBrick01 to AdjacentBrick08.
    for (int k = 1; k <= 8; ++k) c.params.push_back(levelIntParam("AdjacentBrick0" + std::to_string(k), 0));
    c.bounds = {levelBound("GrabBound", {0, 0, 0.3f}, {0.5f, 0.3f, 0.3f})};
    addClass(level, "grabbrick", c);
    level.level.objects.push_back(placedObject("grabbrick", name, at));
}

void addClimbBar(TraversalLevel& level, const std::string& name, std::array<float, 3> at, bool acrobat) {
    assets::Level c;
    c.extraParams = {levelIntParam("ObjectType", 7), levelIntParam("ObjectType", 29)};
    c.params = {levelIntParam("AcrobatPole", acrobat ? 1 : 0), levelIntParam("ATTR_SFX_GRAB", 0),
                levelIntParam("PrimaryNextBar", 0), levelIntParam("PrimaryPrevBar", 0)};
    c.bounds = {levelBound("GrabBound", {0, 2, 0}, {1.5f, 0.1f, 0.1f})};
    // The AcrobatPole flag sits in the class, and addClass keeps one class level per name, so the
    // two kinds need separate names to appear in the same level.
    const std::string className = acrobat ? "acrobatpole" : "climbbar";
    addClass(level, className, c);
    level.level.objects.push_back(placedObject(className, name, at));
}

void addPole(TraversalLevel& level, const std::string& name, std::array<float, 3> at) {
    assets::Level c;
    c.extraParams = {levelIntParam("ObjectType", 5), levelIntParam("ObjectType", 187)};
    c.params = {levelFloatParam("ATTR_CharacterSnapToOffset", 0.7f), levelIntParam("CanDismount", 0)};
    // The collision box runs from y 0 to 10 and to z 0.1. The use box covers z 0.4 to 1.6, so a
    // gap of 0.3 lies between them.
    c.bounds = {levelBound("CollisionBound", {0, 5, 0}, {0.1f, 5, 0.1f}),
                levelBound("UseBound", {0, 1, 1}, {0.5f, 1.5f, 0.6f})};
    addClass(level, "pole", c);
    level.level.objects.push_back(placedObject("pole", name, at));
}

void addLadder(TraversalLevel& level, const std::string& name, std::array<float, 3> at) {
    assets::Level c;
    c.params = {levelIntParam("ObjectType", 56), levelIntParam("StartFurled", 0), levelIntParam("FaceTowards", 0),
                levelIntParam("UseStartActive", 1), levelIntParam("CanDismount", 1)};
    // The use box starts at the ladder's own plane and covers z 0 to 1.6, with y from -0.5 to 2.5,
    // so only the lower part of the 6 high ladder is inside it.
    c.bounds = {levelBound("CollisionBound", {0, 3, 0}, {0.5f, 3, 0.1f}),
                levelBound("UseBound", {0, 1, 0.8f}, {0.6f, 1.5f, 0.8f})};
    addClass(level, "ladder", c);
    level.level.objects.push_back(placedObject("ladder", name, at));
}

void addFenceVault(TraversalLevel& level, const std::string& name, std::array<float, 3> at) {
    assets::Level c;
    c.params = {levelIntParam("ObjectType", 189), levelIntParam("VaultType", 0), levelIntParam("FaceTowards", 0)};
    // The box is centred on the fence and reaches 1.5 to both sides along z, so it covers an
    // approach from the front and from behind.
    c.bounds = {levelBound("UseBound", {0, 0, 0}, {2, 2, 1.5f})};
    addClass(level, "fencevault", c);
    level.level.objects.push_back(placedObject("fencevault", name, at));
}

}  // namespace vorel::testsupport
