#pragma once

#include "assets/level.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorel::assets {

// Where and as what an object stands. `className` and `objectIndex` are filled only by the
// class-aware objectPlacements; the placements below read an object's own parameters.
struct Placement {
    std::string name;
    std::string roomName;
    std::string className;
    std::uint64_t objectIndex = 0;
    std::string meshName;                // "meshname"; empty when the object has none
    std::array<float, 3> position{};     // "initialposition"
    std::array<float, 3> rotation{};     // "initialorientation": degrees about x, y and z
};

// The look of a character as its character level declares it.
struct CharacterAppearance {
    std::string model;         // "meshname"
    std::string headModel;     // "HeadModel"
    std::string faceTexture;   // "FaceTexture"
    std::string lowerTexture;  // "LowerTexture"
    std::string upperTexture;  // "UpperTexture"
    std::uint32_t characterEnum = 0;  // "CharacterEnum"
};

// One placement per object with a non-empty name, in object order.
std::vector<Placement> placements(const Level& level);

// The first object named exactly "Player1Start" (letter case counts).
std::optional<Placement> playerStart(const Level& level);

// The first object whose name matches, ignoring ASCII letter case.
std::optional<Placement> objectStart(const Level& level, const std::string& name);

// Rx · Ry · Rz followed by the translation, 16 floats in column order: a point turns about
// z first, then y, then x.
std::array<float, 16> placementMatrix(const Placement& placement);

// "models/" + folder/file + ".bfnmdl"; a bare name lives in a folder of its own name.
std::string meshModelPath(const std::string& mesh);

// Read from the character level's first parameter list only.
CharacterAppearance characterAppearance(const Level& level);

}  // namespace vorel::assets
