#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorel::assets {

// One typed parameter. `value` holds an integer, float bits or a block switch, by type; the
// value blocks follow in file order (a size-0 block still counts as the parameter's block).
struct LevelParam {
    std::uint32_t nameHash = 0;
    std::uint16_t flags = 0;  // bit value 2: an object may replace the class value
    std::uint16_t type = 0;
    std::uint32_t value = 0;
    std::vector<std::vector<std::uint8_t>> blocks;
};

struct ScriptCall {
    std::string command;
    std::vector<std::string> args;
};

struct LevelScript {
    std::uint32_t nameHash = 0;
    std::vector<ScriptCall> calls;
};

struct LevelTrigger {
    std::string objectName;
    std::string scriptName;
    std::string event;
    std::string boundName;
    std::string extraName;
    std::uint32_t nameHash = 0;
};

struct LevelPath {
    std::uint32_t nameHash = 0;
    std::uint8_t type = 0;  // 0 smooth curve through the points, 1 straight segments
    bool closed = false;
    float value = 0;
    std::string name;
    std::vector<std::array<float, 3>> points;
    std::vector<std::array<float, 4>> rotations;
    std::vector<std::array<float, 4>> rotationControls;
};

struct LevelBound {
    std::string name;
    std::array<float, 3> centre{};
    std::array<float, 3> extent{};  // sphere radius, or half sizes along x, y, z
    std::uint8_t matrixIndex = 255;  // 255: no orientation matrix
    std::uint8_t shape = 0;          // 2 sphere, 3 box, 4 and 6 upright cylinder
    std::uint8_t flag = 0;
    std::uint8_t extraByte = 0;
    float value = 0;
    std::string roomName;  // empty: active in every room
};

struct RoomLinks {
    std::int32_t room = 0;
    std::uint32_t nameHash = 0;
    std::vector<std::array<std::uint32_t, 3>> links;
};

struct LevelObject {
    std::string className;
    std::string name;
    std::string roomName;
    std::vector<LevelParam> params;  // the object's first list, then its second
    std::uint8_t flags = 0;
};

struct NavRoom {
    std::string name;
    std::array<std::uint32_t, 5> roomValues{};
    std::array<std::uint16_t, 4> entryValues{};
    std::uint16_t roomIndex = 0;
};

struct Level {
    std::vector<LevelPath> paths;
    std::vector<LevelTrigger> triggers;
    std::vector<RoomLinks> roomLinks;
    std::vector<LevelParam> params;
    std::vector<LevelParam> extraParams;
    std::vector<LevelScript> scripts;
    std::vector<LevelObject> objects;
    std::vector<LevelBound> bounds;
    std::vector<std::array<float, 16>> boundMatrices;
    std::vector<NavRoom> navRooms;
};

// Parameter value types (`LevelParam::type`).
inline constexpr std::uint16_t kParamFloat = 0;
inline constexpr std::uint16_t kParamText = 1;
inline constexpr std::uint16_t kParamVector = 2;
inline constexpr std::uint16_t kParamReference = 4;
inline constexpr std::uint16_t kParamInteger = 7;

// The three floats of a type-2 parameter whose first block holds at least 12 bytes (a
// position, an angle triple or a colour); nothing for a null, another type or a short block.
std::optional<std::array<float, 3>> vectorValue(const LevelParam* param);

// A float of the data truncated toward zero, keeping the low `bits` bits (at most 32) of that
// integer as a wrapping conversion would; NaN and infinities give 0. The one rule for every
// float parameter the data turns into an integer, byte or colour component.
std::uint32_t truncatedLowBits(float value, unsigned bits);

// A whole level, class level or character level from its decoded bytes; throws on any fault.
Level parseLevel(const std::vector<std::uint8_t>& bytes);

// The parameter rule that every query of a placed object shares: the class level declares a
// parameter (first list, then second); an object's own value counts only where the class
// parameter's flags carry bit value 2. A name the class does not declare gives null. Types are
// not compared: the caller treats a wrong type as absent. The pointer points into the object
// or the class level and lives as long as they do.
const LevelParam* effectiveParam(const LevelObject& object, const Level& classLevel, std::uint32_t nameHash);
// The text of the effective parameter of that name when it is of type 1 with a block; else "".
std::string effectiveString(const LevelObject& object, const Level& classLevel, const std::string& name);
// The text of the first type-1 parameter of that name (with a block) in one list; else "".
std::string stringParam(const std::vector<LevelParam>& params, const std::string& name);

// The name hash an object reference (type 4, exactly one block of at least 8 bytes) holds at
// block offset 4; 0 for anything else.
std::uint32_t objectReferenceHash(const LevelParam& param);
// The effective "ObjectType" integer when it is of type 7, else 0.
std::int32_t objectKind(const LevelObject& object, const Level& classLevel);
// The effective "CSCharacter" text.
std::string objectCutsceneCharacter(const LevelObject& object, const Level& classLevel);
// The level's "ShadowRadius" float, when its first declaration is of type 0.
std::optional<float> levelShadowRadius(const Level& level);
// The level's "BackgroundColour" (red, green, blue); black when absent or malformed.
std::array<std::uint8_t, 3> levelBackgroundColour(const Level& level);

}  // namespace vorel::assets
