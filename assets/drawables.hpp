#pragma once

#include "assets/archive.hpp"
#include "assets/level.hpp"
#include "assets/object_classes.hpp"
#include "assets/placements.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vorel::assets {

// A stud or another pickup of a stud class.
struct StudObject {
    std::uint32_t pickupType = 0;         // "pickuptype"
    std::array<float, 3> position{};
    std::uint32_t disabledOnStartUp = 0;  // "DisabledOnStartUp", 0 to 255
    std::uint32_t groupOrder = 0;         // "GroupOrder", 0 to 255
    std::string name;
    std::string roomName;
};

// A super-build brick; its placement is also in `props`, at `propIndex`.
struct SuperBrickObject {
    std::array<float, 3> position{};
    std::uint16_t value = 0;  // "SuperBuildValue"
    std::uint64_t propIndex = 0;
    std::string name;
    std::string roomName;
};

// A level character built from the small-figure model.
struct CharacterObject {
    Placement placement;
    CharacterAppearance appearance;
    std::string hatModel;           // "HatModel"
    std::string animationClass;     // "AnimationClass" lower-cased; class_generic by default
    std::string cutsceneCharacter;  // "CSCharacter"
};

// A level's placements sorted by what the game does with them, with what was left out
// counted by reason. Every vector keeps the placements' order.
struct DrawableObjects {
    std::vector<Placement> props;  // super-build bricks included
    std::vector<SuperBrickObject> superBricks;
    std::vector<CharacterObject> characters;
    std::vector<StudObject> studs;
    std::uint64_t withoutModel = 0;      // the model file is not in the archive
    std::uint64_t otherSkeletal = 0;     // a "char_" mesh skipped by its object type
    std::uint64_t customCharacters = 0;  // figures whose "CharacterEnum" is 1 to 8
    std::uint64_t markerObjects = 0;     // "props/map_" classes, with or without a model
    std::vector<Placement> markers;      // map markers whose model exists
    // The placements counted in withoutModel, so a caller can tell which meshes are missing.
    std::vector<Placement> withoutModelPlacements;
};

// Reads the archive for model existence (models are not read) and, through the lookup, for
// class levels; changes nothing. Lookup and class-level errors pass through.
DrawableObjects drawableObjects(VaskArchive& archive, const Level& level, const ClassLookup& lookup);
// The same over a fresh archiveClassLookup, so each class level is parsed at most once.
DrawableObjects drawableObjects(VaskArchive& archive, const Level& level);

}  // namespace vorel::assets
