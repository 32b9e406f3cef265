#pragma once

// Super build-its: large constructions paid for with super bricks. The loader finds them placed
// directly or one level inside an instance of another class; the update offers the prompt in
// their zones, opens the build dialog and steps each one's state; script messages and the save
// records change or restore that state.

#include "assets/archive.hpp"
#include "assets/level.hpp"
#include "assets/object_collision.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vorel::runtime {

class ScriptRunner;

inline constexpr const char* kSuperBuilditClass = "props/prop_superbuildit";
// Added to the model's half sizes to make the use zone; type 12 shrinks it instead.
inline constexpr std::array<float, 3> kSuperBuilditZoneMargin{0.5f, 0.2f, 0.5f};
inline constexpr std::array<float, 3> kSuperBuilditZoneMarginType12{-1.5f, 0.2f, -1.5f};

struct SuperBuilditObject {
    std::string name;          // lower-cased; "instance.inner" inside an instance
    std::string instanceName;  // empty for one placed directly
    std::uint32_t value = 0;
    std::int32_t type = 0;
    std::int32_t textKey = -1;
    std::string movie;
    std::uint16_t builtSound = 0;
    std::string revealProp;
    std::string useObject;
    std::string hideObject;
    std::string completeTrigger;
    std::string instanceTrigger;
    std::string meshName;
    std::array<float, 16> matrix{};
    std::array<float, 3> zoneCentre{};
    std::array<float, 3> zoneHalfExtents{};
    bool hasZone = false;
    std::uint16_t appliedState = 0;  // 0 nothing applied yet
    std::uint16_t state = 2;         // 1 off, 2 ready, 3 built, 4 asking
    bool built = false;
    bool saveDisabled = false;
    bool saved = true;
    bool usable = true;
    bool promptShown = false;
};

struct SuperBuilditPrompt {
    std::int32_t type = 0;
    std::uint32_t value = 0;
    std::size_t index = 0;
    bool affordable = false;
};

enum class SuperBuilditActionKind : std::uint32_t {
    PromptShown = 0,
    PromptHidden = 1,
    DialogOpened = 2,
    BuildAccepted = 3,
    Built = 4,
};

struct SuperBuilditAction {
    std::uint32_t kind = 0;  // a SuperBuilditActionKind
    std::size_t index = 0;
    bool duringPlay = false;  // kind 4 only

    bool operator==(const SuperBuilditAction&) const = default;
};

struct SuperBuilditInput {
    std::array<float, 3> position{};
    bool enabled = false;
    bool busy = false;
    bool usePressed = false;
    std::uint32_t bricks = 0;
};

struct SuperBuilditSpend {
    std::uint32_t bricks = 0;
    std::uint32_t builds = 0;

    bool operator==(const SuperBuilditSpend&) const = default;
};

class SuperBuilditSet {
public:
    std::vector<SuperBuilditObject> objects;
    std::optional<SuperBuilditPrompt> prompt;
    std::optional<std::size_t> shownPrompt;
    bool questionPending = false;
    std::int32_t givenAnswer = 0;  // 1 no, 2 yes; named apart from answer(), which sets it

    void load(assets::VaskArchive& archive, const assets::Level& level,
              const std::function<const assets::Level*(const std::string&)>& classLookup);
    const SuperBuilditObject* find(const std::string& name) const;
    SuperBuilditObject* findMutable(const std::string& name);
    static bool inZone(const SuperBuilditObject& object, const float* point);

    std::vector<SuperBuilditAction> update(const assets::PlacedObjectState& state, const SuperBuilditInput& input);
    void stepState(std::size_t index, std::vector<SuperBuilditAction>& actions);
    void answer(int value);
};

SuperBuilditSpend applySuperBuilditActions(const SuperBuilditSet& set, const std::vector<SuperBuilditAction>& actions,
                                           assets::PlacedObjectState& state, ScriptRunner& runner);
// Hides what each build will reveal, from the start of the level.
void applySuperBuilditLink(const SuperBuilditSet& set, assets::PlacedObjectState& state);
std::string superBuilditPicture(const std::vector<std::string>& pictures, int index);

// Saved state of one super build-it.
struct SuperBuilditRecord {
    std::uint32_t nameKey = 0;
    std::uint8_t saveByte = 0;  // bit 0: built

    bool operator==(const SuperBuilditRecord&) const = default;
};

struct SuperBuilditMessageResult {
    bool handled = false;
};

SuperBuilditMessageResult superBuilditMessage(SuperBuilditObject& object, std::uint8_t message,
                                              assets::PlacedObjectState& state,
                                              const std::function<std::optional<float>(const std::string&)>& lookup);
void disableSuperBuilditSave(SuperBuilditObject& object, bool off);
std::uint8_t superBuilditSaveByte(const SuperBuilditObject& object);
std::vector<SuperBuilditRecord> superBuilditRecords(const SuperBuilditSet& set);
// How many super build-its the records restored.
std::size_t restoreSuperBuildits(SuperBuilditSet& set, const std::vector<SuperBuilditRecord>& records,
                                 assets::PlacedObjectState& state, ScriptRunner& runner);

}  // namespace vorel::runtime
