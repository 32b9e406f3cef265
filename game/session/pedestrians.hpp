#pragma once
// The level's pedestrians as the session binds them: the pedestrian rules with one slot per
// pedestrian object, each slot's figure, shared rig and clips, its fade and its stream room.
// Spawning runs in the systems phase, walking and clips in the object phase; each visible
// pedestrian is posed, placed and faded in the scene.
#include "assets/anim.hpp"
#include "assets/archive.hpp"
#include "assets/drawables.hpp"
#include "assets/object_classes.hpp"
#include "assets/object_collision.hpp"
#include "game/session/pedestrian_blocking.hpp"
#include "game/session/pedestrian_fade.hpp"
#include "render/character.hpp"
#include "runtime/script/animation_slots.hpp"
#include "runtime/traffic/pedestrian_system.hpp"
#include "runtime/world/collision_world.hpp"
#include "runtime/world/game_random.hpp"
#include "runtime/world/room_streaming.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace vorel::render {
class Scene;
}

namespace game_pedestrians {

// The pedestrians' own generator, so that their choices replay apart from everyone else's.
inline constexpr std::uint32_t kPedestrianSeed = 795581761u;
// The class folder whose dodge clips stand in for a class that lacks them.
inline constexpr const char* kGenericClipClass = "class_generic";

struct SystemInputs {
    std::optional<bool> enable;
    std::array<float, 3> cameraPosition{};
    std::array<float, 3> cameraForward{};
    float seatedSpeed = 0.0f;  // of the vehicle the player sits in, else 0
    std::array<float, 3> playerPosition{};
    std::function<bool(int room)> roomShown;
    const game_pedestrian_blocking::Blocking* blocking = nullptr;
};

struct CharacterInputs {
    float dt = 0.0f;
    std::array<float, 3> playerPosition{};
    bool seated = false;
    std::uint16_t controllerState = 0;
    const vorel::runtime::CollisionWorld* world = nullptr;
    const game_pedestrian_blocking::Blocking* blocking = nullptr;
    std::array<float, 3> fadePoint{};
};

// One pedestrian as the traffic meets it.
struct PedestrianCharacter {
    std::uint64_t slot = 0;
    bool disabled = false;
    vorel::runtime::PedestrianFrame placement{};
    std::array<float, 6> box{};  // centre offset, half extents
};

class LevelPedestrians {
public:
    struct Slot {
        std::string clipClass;
        std::optional<vorel::render::CharacterInstance> instance;
        const vorel::render::CharacterRig* rig = nullptr;
        vorel::runtime::AnimationSlots animation;
        std::array<float, 3> boundsCentre{};
        std::array<float, 3> boundsHalf{};
    };
    struct Clip {
        vorel::assets::Animation animation;
        vorel::runtime::AnimationClipInfo info;
    };

    explicit LevelPedestrians(vorel::assets::VaskArchive& source) : archive(&source) {}

    // `instances` is parallel to `characters`; pedestrian objects start hidden in `state`.
    void load(const vorel::assets::Level& level, const vorel::assets::ClassLookup& classLookup,
              const std::vector<vorel::assets::CharacterObject>& characters,
              const std::vector<std::optional<vorel::render::CharacterInstance>>& instances,
              vorel::assets::PlacedObjectState& state);
    // The level must outlive the system; the room maps may be null (no streaming).
    void enterScene(const vorel::assets::Level& level, const std::string& levelPath,
                    const vorel::runtime::StreamRooms* rooms, const vorel::runtime::RoomBoxes* boxes, int room,
                    std::ostream& log);
    void updateSystem(const SystemInputs& inputs, vorel::assets::PlacedObjectState& state);
    void updateCharacters(vorel::render::Scene& scene, const CharacterInputs& inputs,
                          const vorel::assets::PlacedObjectState& state);
    std::optional<std::uint32_t> clipOf(const std::string& clipClass, vorel::runtime::PedestrianClip clip);
    bool clipFinished(std::uint64_t slot, vorel::runtime::PedestrianClip clip);
    std::vector<PedestrianCharacter> allCharacters(const vorel::assets::PlacedObjectState& state) const;
    std::vector<vorel::runtime::RoomChange> moveRooms(const vorel::runtime::StreamRooms& rooms,
                                                      const vorel::runtime::RoomBoxes& boxes, int currentRoom,
                                                      int extraRoom, const vorel::assets::PlacedObjectState& state);

    vorel::assets::VaskArchive* archive = nullptr;
    vorel::runtime::PedestrianSystem system;
    game_pedestrian_fade::SlotFades fades;
    std::vector<Slot> slots;
    std::map<std::string, vorel::render::CharacterRig> rigs;
    std::vector<Clip> clips;
    std::map<std::string, std::uint32_t> clipIndex;
    std::vector<std::uint8_t> spawnBytes;
    vorel::runtime::GameRandom random{kPedestrianSeed};
    std::int64_t clock = 0;
    vorel::runtime::ObjectRoomMover roomMover;

private:
    // The lower-cased object name of a slot.
    std::string slotName(std::uint64_t slot) const;
};

}  // namespace game_pedestrians
