/*
 * Carries out the progress commands of level scripts on a working copy of the save slot. The
 * runner turns a call into a kind, a name and numbers, hands them to run, then passes on what came
 * back: a character change, an unlocked level or a value for a script variable. Bits of the slot
 * go through bit and setBit, which check the image's bounds, so odd script numbers cannot write
 * outside it. Nothing is saved here; saves are only counted, and other effects wait in lists and
 * flags for their readers.
 */
#include "runtime/script/progress_natives.hpp"

#include "assets/path_name_hash.hpp"
#include "runtime/script/script_arguments.hpp"
#include "runtime/script/script_runner.hpp"
#include "save/slot_layout.hpp"

#include <algorithm>
#include <bit>
#include <utility>

namespace vorel::runtime {

namespace {

namespace slot = save::slot;

// The order is the language numbering, starting at 1, and the spelling matters: GetLanguage builds
// the name of a level variable from it.
constexpr const char* kLanguages[] = {"English", "French", "Italian", "German",   "Spanish",  "Dutch",
                                      "Danish",  "Portuguese", "Russian", "Polish", "Japanese", "Korean"};

// The seven characters with a bit of their own in the party byte: 9, 19, ..., 69 are bits 0 to 6.
std::optional<unsigned> partyGroupBit(std::int32_t character) {
    // The range test comes first, so negative numbers never reach the division. 39 gives (39 - 9)
    // / 10 = bit 3; 40 leaves a remainder and has no bit.
    if (character < 9 || character > 69 || (character - 9) % 10 != 0) return std::nullopt;
    return static_cast<unsigned>((character - 9) / 10);
}

// The bit index of a number the data treats as unsigned.
std::uint64_t unsignedIndex(std::int32_t n) { return static_cast<std::uint32_t>(n); }

}  // namespace

std::optional<std::string> languageParameterName(std::uint8_t language) {
    if (language < 1 || language > 12) return std::nullopt;
    return std::string(kLanguages[language - 1]);
}

ProgressNativeState::ProgressNativeState() : image(save::kSlotSize, 0) {}

// Replaces only the image; counters, flags and waiting requests keep their values.
void ProgressNativeState::setSlotImage(std::span<const std::uint8_t> bytes) {
    image.assign(bytes.begin(), bytes.end());
    image.resize(save::kSlotSize, 0);
}

// Index 11 is bit 3 of the byte after byteOffset. The 64-bit sum keeps a huge index, such as a
// negative script number taken as unsigned, from wrapping back into the image.
bool ProgressNativeState::bit(std::uint64_t byteOffset, std::uint64_t index) const {
    const std::uint64_t at = byteOffset + index / 8;
    if (at >= image.size()) return false;
    return ((image[at] >> (index % 8)) & 1u) != 0;
}

void ProgressNativeState::setBit(std::uint64_t byteOffset, std::uint64_t index, bool value) {
    const std::uint64_t at = byteOffset + index / 8;
    if (at >= image.size()) {
        ++outOfRange;
        return;
    }
    const auto mask = static_cast<std::uint8_t>(1u << (index % 8));
    image[at] = static_cast<std::uint8_t>(value ? image[at] | mask : image[at] & ~mask);
}

bool ProgressNativeState::characterUnlocked(std::int32_t number) const {
    // 3 becomes 9 + 10 * 2 = 29. Because of this mapping, the own bits of characters 1 to 7 cannot
    // be asked for here.
    if (number >= 1 && number <= 7) number = 9 + 10 * (number - 1);
    if (number == 8) return true;
    if (static_cast<std::uint32_t>(number) >= slot::kCharacterCount) return false;
    // Each character takes two bits and the lower one means unlocked: character 29 is bit 58,
    // which is bit 2 of byte 7.
    return bit(slot::kCharacterBits, 2 * unsignedIndex(number));
}

void ProgressNativeState::unlockCharacter(std::uint32_t character) {
    const std::uint64_t pair = 2 * std::uint64_t{character};
    // The old bit must be tested before the next line sets it, or no unlock would ever count as
    // new. This field has one bit per character, not two.
    if (!bit(slot::kCharacterBits, pair) && character != 9) setBit(slot::kFirstUnlock, character, true);
    setBit(slot::kCharacterBits, pair, true);
}

void ProgressNativeState::requestSave(std::uint32_t kind) {
    ++saveRequests;
    // Written only if all four bytes fit, though the request is counted either way. The natives in
    // run raise the counter directly and leave the stored kind as it was.
    if (image.size() >= slot::kSaveRequestKind + 4) save::detail::putU32(image.data() + slot::kSaveRequestKind, kind);
}

// Handing the list over empties it, so each request is delivered once.
std::vector<StudGroupRequest> ProgressNativeState::takeStudGroupRequests() { return std::exchange(studGroupRequests, {}); }

std::uint64_t ProgressNativeState::takeStudsAdded() { return std::exchange(studsAdded, 0); }

ProgressRunResult ProgressNativeState::run(ProgressNativeKind kind, std::span<const float> numbers,
                                           const std::string& name) {
    // The unconverted number is kept beside the integer because studs, the parachute height and
    // the vehicle limit need the float.
    const float first = numbers.empty() ? 0.0f : numbers[0];
    const std::int32_t n = saturatedInt32(first);
    ProgressRunResult result;
    const auto answer = [&result](float value) {
        result.value = value;
        result.hasValue = true;
    };
    switch (kind) {
    case ProgressNativeKind::EnableStudsByGroup: {
        const float second = numbers.size() > 1 ? numbers[1] : 0.0f;
        // Only the low 8 bits of each integer are kept, so 257 becomes group 1.
        studGroupRequests.push_back({static_cast<std::uint8_t>(n),
                                     static_cast<std::uint8_t>(saturatedInt32(second))});
        break;
    }
    case ProgressNativeKind::GiveReward:
        rewards.push_back(static_cast<std::uint32_t>(n) & 0xffu);
        ++saveRequests;
        break;
    case ProgressNativeKind::UnlockAbility: setBit(slot::kAbilities, unsignedIndex(n), true); break;
    case ProgressNativeKind::LockAbility: setBit(slot::kAbilities, unsignedIndex(n), false); break;
    case ProgressNativeKind::UnlockCharacter: {
        // Every number is listed, but only the seven party characters and 16 change the image. 29
        // sets party bit 2 and, if still locked, its unlocked bit; 12 is only listed.
        unlockedCharacters.push_back(static_cast<std::uint32_t>(n));
        const std::optional<unsigned> groupBit = partyGroupBit(n);
        if (groupBit) setBit(slot::kPartyGroup, *groupBit, true);
        if ((groupBit || n == 16) && !characterUnlocked(n)) unlockCharacter(static_cast<std::uint32_t>(n));
        break;
    }
    case ProgressNativeKind::LockCharacter:
        if (const std::optional<unsigned> groupBit = partyGroupBit(n)) {
            lockedCharacters.push_back(static_cast<std::uint32_t>(n));
            // Only the party bit is cleared. The character's unlocked bit stays, so
            // GetCharacterUnlocked still answers 1 if it did before.
            setBit(slot::kPartyGroup, *groupBit, false);
        }
        break;
    case ProgressNativeKind::SetRaceInProgress:
        raceInProgress = n != 0;
        // The companion flag tells a switch set to false from one no script has touched.
        raceInProgressSet = true;
        break;
    case ProgressNativeKind::AddStuds: {
        std::uint64_t count = 0;
        // Converting a float of 2^32 or more to 32 bits is undefined, so such amounts stop at
        // 4294967295. Smaller ones lose their fraction: 2.9 adds 2.
        if (first >= 4294967296.0f) {
            count = 4294967295u;
        } else if (first > 0) {  // NaN and numbers at or below 0 add nothing
            count = static_cast<std::uint32_t>(first);
        }
        studsAdded += count;
        break;
    }
    case ProgressNativeKind::QuickSave: ++saveRequests; break;
    case ProgressNativeKind::AwardRacingCar:
        // The notice depends on the check bit; the mark, the awarded byte and the save request
        // follow on every call. Writing 1 sets bit 0, the one IsRacingCarAwarded reads.
        if (!bit(slot::kRacingCarCheck, 1)) setBit(slot::kRacingCarNotice, 1, true);
        setBit(slot::kRacingCarMark, 0, true);
        if (slot::kRacingCarAwarded < image.size()) image[slot::kRacingCarAwarded] = 1;
        ++saveRequests;
        break;
    case ProgressNativeKind::CountRacesWon: {
        const std::uint8_t races = slot::kRacesWon < image.size() ? image[slot::kRacesWon] : 0;
        // Seven bits count, races 2 to 8 as SetRaceWon numbers them: 0x8b is masked to 0x0b and
        // answers 3.
        answer(static_cast<float>(std::popcount(static_cast<unsigned>(races & 0x7fu))));
        break;
    }
    case ProgressNativeKind::IsRacingCarAwarded: answer(bit(slot::kRacingCarAwarded, 0) ? 1.0f : 0.0f); break;
    case ProgressNativeKind::SetRaceWon: {
        // Races are numbered from 2; a lower number lands beyond the image as an unsigned index.
        const std::uint64_t index = static_cast<std::uint32_t>(static_cast<std::uint32_t>(n) - 2u);
        if (slot::kRacesWon + index / 8 >= image.size()) {
            ++outOfRange;  // nothing was won, so nothing to save
        } else if (!bit(slot::kRacesWon, index)) {
            // Race 4 is index 2. Winning a race again changes nothing and asks for no save.
            setBit(slot::kRacesWon, index, true);
            ++saveRequests;
        }
        break;
    }
    case ProgressNativeKind::UnlockLevel: {
        // The low byte is read as signed: 260 is level 4 and sets bit 8, while 200 is -56, whose
        // unsigned index falls beyond the image and is only counted. Levels 9 to 127 are not
        // reported back to the runner.
        const auto level = static_cast<std::int8_t>(static_cast<std::uint8_t>(n));
        setBit(slot::kLevelBits, static_cast<std::uint32_t>(2 * std::int32_t{level}), true);
        if (level >= 0 && level <= 8) {
            result.unlockedLevel = level;
            result.hasUnlockedLevel = true;
        }
        break;
    }
    // Only the lowest bit decides, so 2 means false here, unlike the switches that test for
    // nonzero.
    case ProgressNativeKind::DisableSuperBuiltItSave: superBuiltItSaves.push_back({name, (n & 1) != 0}); break;
    case ProgressNativeKind::SetParachuteDeployHeight:
        parachuteDeployHeight = first;
        parachuteDeployHeightSet = true;
        break;
    case ProgressNativeKind::EnableSuperBricks:
        superBricksEnabled = n != 0;
        superBricksEnabledSet = true;
        break;
    case ProgressNativeKind::GetCharacterUnlocked: answer(characterUnlocked(n) ? 1.0f : 0.0f); break;
    case ProgressNativeKind::GetLanguage:
        if (const std::optional<std::string> languageName = languageParameterName(language)) {
            // The answer is a level variable's value, which only the runner can look up, so its
            // name is returned, such as "Language_English" for 1.
            result.variableName = "Language_" + *languageName;
        } else {
            answer(-1);
        }
        break;
    case ProgressNativeKind::GetPlayerNumber: answer(1); break;
    case ProgressNativeKind::IsRedBrickBought: answer(bit(slot::kRedBricksBought, unsignedIndex(n)) ? 1.0f : 0.0f); break;
    case ProgressNativeKind::UnlockScanner: scannerUnlocked = true; break;
    case ProgressNativeKind::EnableTrafficAndPedestrians:
        trafficEnabled = n != 0;
        trafficEnabledSet = true;
        break;
    case ProgressNativeKind::SetTrafficMaxVehicles: trafficMaxVehicles.push_back(first); break;
    case ProgressNativeKind::EnableTrafficPath: trafficPaths.push_back({name, n != 0}); break;
    }
    return result;
}

// ---- The runner side of the progress natives.

void ScriptRunner::progressNative(const assets::ScriptCall& call) {
    const auto kind = progressNativeKind(assets::lowerAscii(call.command));
    if (!kind) return;
    const ProgressArgumentShape shape = progressNativeShape(*kind);
    const std::vector<std::string>& a = call.args;
    const std::size_t inputs = std::size_t{shape.nameFirst} + shape.numberCount;
    // A call with too few arguments is dropped whole, before anything is read or changed; its
    // result variable is not written either.
    if (a.size() < inputs + shape.resultVariable) return;
    const std::string name = shape.nameFirst ? assets::lowerAscii(a[0]) : std::string();
    std::vector<float> numbers;
    numbers.reserve(shape.numberCount);
    // The flag serves as the starting index, 1 when a name comes first. With a name and one
    // number, the number is a[1] and the result variable a[2].
    for (std::size_t i = shape.nameFirst; i < inputs; ++i) numbers.push_back(read(a[i]));

    const ProgressRunResult result = progress.run(*kind, numbers, name);
    // Comes after run because the party copies its unlock bits from the image that run has just
    // changed.
    if (*kind == ProgressNativeKind::UnlockCharacter || *kind == ProgressNativeKind::LockCharacter) {
        progressCharacterChanged(*kind, numbers.empty() ? 0.0f : numbers[0]);
    }
    if (result.hasUnlockedLevel) levelsUnlocked |= 1u << (static_cast<std::uint32_t>(result.unlockedLevel) % 32);
    if (!shape.resultVariable) return;
    // -1 stands for no answer, and remains when the named variable does not exist. A value found
    // there is cut to a signed byte, so an integer 200 becomes -56.
    float value = result.hasValue ? result.value : -1.0f;
    if (result.variableName) {
        if (const std::optional<float> named = variable(*result.variableName)) {
            value = static_cast<float>(static_cast<std::int8_t>(static_cast<std::uint8_t>(saturatedInt32(*named))));
        }
    }
    variables[assets::nameHash(a[inputs])] = value;
}

// The party natives read the progress natives' working copy of the slot.
std::span<const std::uint8_t> ScriptRunner::progressImage() const { return progress.image; }

}  // namespace vorel::runtime
