/*
 * Turns level objects into placements, and placements into transforms and model paths. The list of
 * all named objects and the two searches for a single object go through placementOf, which matches
 * parameters by name hash, so parameter names are found in any ASCII letter case. The character's
 * look is read from the level's own parameters instead of an object's.
 */
#include "assets/placements.hpp"

#include "assets/archive.hpp"
#include "assets/path_name_hash.hpp"
#include "assets/pooled.hpp"

#include <cmath>

namespace vorel::assets {

namespace {


// From the object's own parameters only: a placed object's class defaults are not seen here.
Placement placementOf(const LevelObject& object) {
    // The hashes are computed on the first call and kept, since this runs once for each object.
    static const std::uint32_t meshHash = nameHash("meshname");
    static const std::uint32_t positionHash = nameHash("initialposition");
    static const std::uint32_t orientationHash = nameHash("initialorientation");

    Placement out;
    out.name = object.name;
    out.roomName = object.roomName;
    for (const LevelParam& p : object.params) {
        // A parameter without data is passed over, which leaves the field at its default and keeps
        // front() off an empty list. When a name occurs twice, the later usable value wins.
        if (p.blocks.empty() || p.blocks.front().empty()) continue;
        const std::vector<std::uint8_t>& block = p.blocks.front();
        if (p.nameHash == meshHash) {
            if (p.type == kParamText) out.meshName = detail::cString(block);
        } else if (p.nameHash == positionHash) {
            if (const auto v = vectorValue(&p)) out.position = *v;
        } else if (p.nameHash == orientationHash) {
            if (const auto v = vectorValue(&p)) out.rotation = *v;
        }
    }
    return out;
}

}  // namespace

std::vector<Placement> placements(const Level& level) {
    std::vector<Placement> out;
    for (const LevelObject& object : level.objects) {
        if (!object.name.empty()) out.push_back(placementOf(object));
    }
    return out;
}

std::optional<Placement> playerStart(const Level& level) {
    for (const LevelObject& object : level.objects) {
        if (object.name == "Player1Start") return placementOf(object);
    }
    return std::nullopt;
}

std::optional<Placement> objectStart(const Level& level, const std::string& name) {
    // Both sides are lowered, so "PLAYER1START" finds an object that playerStart would accept only
    // as "Player1Start".
    const std::string wanted = lowerAscii(name);
    for (const LevelObject& object : level.objects) {
        if (lowerAscii(object.name) == wanted) return placementOf(object);
    }
    return std::nullopt;
}

std::array<float, 16> placementMatrix(const Placement& p) {
    constexpr float kRadiansPerDegree = 0.017453294f;
    const float rx = p.rotation[0] * kRadiansPerDegree;
    const float ry = p.rotation[1] * kRadiansPerDegree;
    const float rz = p.rotation[2] * kRadiansPerDegree;
    const float sx = std::sin(rx), cx = std::cos(rx);
    const float sy = std::sin(ry), cy = std::cos(ry);
    const float sz = std::sin(rz), cz = std::cos(rz);
    // Each source line below is one column, with the translation in elements 12 to 14. For a
    // rotation of (0, 0, 90) the first column is about (0, 1, 0), so the x axis turns onto +y.
    return {
        cy * cz, sx * sy * cz + cx * sz, sx * sz - cx * sy * cz, 0.0f,
        -cy * sz, cx * cz - sx * sy * sz, sx * cz + cx * sy * sz, 0.0f,
        sy, -sx * cy, cx * cy, 0.0f,
        p.position[0], p.position[1], p.position[2], 1.0f,
    };
}

std::string meshModelPath(const std::string& mesh) {
    std::string path = mesh;
    for (char& c : path) {
        if (c == '\\') c = '/';
    }
    path = lowerAscii(path);
    // Separators must be unified before this test, or "Cars\Van" would count as a bare name. It
    // gives "models/cars/van.bfnmdl", while "Van" gives "models/van/van.bfnmdl".
    if (path.find('/') == std::string::npos) path = path + "/" + path;
    return "models/" + path + ".bfnmdl";
}

CharacterAppearance characterAppearance(const Level& level) {
    static const std::uint32_t enumHash = nameHash("CharacterEnum");

    CharacterAppearance out;
    out.model = stringParam(level.params, "meshname");
    out.headModel = stringParam(level.params, "HeadModel");
    out.faceTexture = stringParam(level.params, "FaceTexture");
    out.lowerTexture = stringParam(level.params, "LowerTexture");
    out.upperTexture = stringParam(level.params, "UpperTexture");
    for (const LevelParam& p : level.params) {
        if (p.nameHash == enumHash && p.type == kParamInteger) out.characterEnum = p.value;
    }
    return out;
}

}  // namespace vorel::assets
