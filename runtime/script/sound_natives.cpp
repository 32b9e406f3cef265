/*
 * Turns script sound calls into queued records and small state tables; nothing is played here.
 * ScriptRunner::soundNative sorts a call's arguments into numbers and one object name, then
 * SoundNativeState::run queues a request or updates the registered sounds or vehicle tables.
 * Requests wait in call order until takeRequests empties the queue. Calls that name an object get
 * their voice handle from ownerOf, so a later stop by the same name reaches the voice that an
 * earlier play started, as long as the scene ids stay the same.
 */
#include "runtime/script/sound_natives.hpp"

#include "assets/path_name_hash.hpp"
#include "runtime/script/script_arguments.hpp"
#include "runtime/script/script_runner.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vorel::runtime {

namespace {

// An unsigned conversion kept to `bits` bits: NaN and negatives give 0, values at or above
// 2^31 all ones.
std::uint32_t unsignedLowBits(float value, unsigned bits) {
    if (std::isnan(value) || value < 0) return 0;
    return saturatedLowBits(value, bits);
}

// The sound number is saturated here, but the handle is stored as given, so each caller decides
// whether to narrow it to 16 bits first. The position stays unset; only playAt fills it in.
SoundRequest request(SoundRequest::Kind kind, float sound, std::int32_t handle, float value = 0) {
    SoundRequest r;
    r.kind = kind;
    r.sound = saturatedInt32(sound);
    r.handle = handle;
    r.value = value;
    return r;
}

}  // namespace

// The same out-of-range handle ends differently by kind: 65537 becomes voice 1 for a play, while a
// stop, volume or frequency request gets no voice at all. Callers must therefore handle an empty
// result.
std::optional<std::uint16_t> SoundRequest::voiceHandle() const {
    if (kind == Kind::Play) return static_cast<std::uint16_t>(static_cast<std::uint32_t>(handle) & 0xffffu);
    if (handle < 0 || handle > 0xffff) return std::nullopt;
    return static_cast<std::uint16_t>(handle);
}

void SoundNativeState::run(SoundNativeKind kind, std::span<const float> numbers, std::span<const std::string> names,
                           const PositionQuery& position) {
    // Arguments the caller left out read as 0 and as the empty name.
    static const std::string kNoName;
    auto number = [&](std::size_t i) { return i < numbers.size() ? numbers[i] : 0.0f; };
    auto name = [&](std::size_t i) -> const std::string& { return i < names.size() ? names[i] : kNoName; };
    // A play at an object's position; the handle is settled before the position is asked
    // for, so an object gets its handle even when it cannot be found.
    auto playAt = [&](const std::string& object, float sound, std::int32_t handle) {
        SoundRequest r = request(SoundRequest::Kind::Play, sound, handle);
        // An empty query is tested first, because calling an empty std::function would throw. The
        // query writes straight into the request, which is discarded if the lookup fails.
        if (!position || !position(object, r.position.data())) {
            // The counter stops at its maximum instead of wrapping to 0, so a non-zero count
            // remains proof that plays were dropped.
            if (positionMisses < UINT32_MAX) ++positionMisses;
            return;
        }
        r.hasPosition = true;
        requests.push_back(r);
    };
    switch (kind) {
    case SoundNativeKind::PlaySound:
        requests.push_back(request(SoundRequest::Kind::Play, number(0),
                                   static_cast<std::int32_t>(saturatedLowBits(number(1), 16))));
        break;
    case SoundNativeKind::PlaySoundGo: {
        // A negative third argument means "use the object's own handle". The sign is tested on the
        // signed value because the 16-bit form below can no longer be negative.
        const std::int32_t given = saturatedInt32(number(2));
        const std::int32_t handle =
            given < 0 ? ownerOf(name(1)) : static_cast<std::int32_t>(saturatedLowBits(number(2), 16));
        playAt(name(1), number(0), handle);
        break;
    }
    case SoundNativeKind::PlaySoundAtObject: playAt(name(0), number(1), ownerOf(name(0))); break;
    case SoundNativeKind::StopSound:
        // The handle keeps its full signed range here, unlike in PlaySound, so that voiceHandle
        // can reject one outside 0 to 65535 instead of folding it onto another voice.
        requests.push_back(request(SoundRequest::Kind::Stop, number(0), saturatedInt32(number(1)), number(2)));
        break;
    case SoundNativeKind::StopSoundGo:
        requests.push_back(request(SoundRequest::Kind::Stop, number(0), ownerOf(name(1)), number(2)));
        break;
    case SoundNativeKind::RegisterSound: {
        const RegisteredSound entry{static_cast<std::uint16_t>(unsignedLowBits(number(0), 16)),
                                    static_cast<std::uint8_t>(unsignedLowBits(number(1), 8))};
        // Only an exact pair counts as a repeat: sound 7 with tag 1 and sound 7 with tag 2 are
        // both kept, in order of first registration.
        const bool listed = std::any_of(registered.begin(), registered.end(), [&](const RegisteredSound& r) {
            return r.sound == entry.sound && r.tag == entry.tag;
        });
        if (!listed) registered.push_back(entry);
        break;
    }
    case SoundNativeKind::ScaleSoundFrequency:
        requests.push_back(
            request(SoundRequest::Kind::ScaleFrequency, number(0), saturatedInt32(number(1)), number(2)));
        break;
    case SoundNativeKind::SetSoundVolume:
        requests.push_back(request(SoundRequest::Kind::SetVolume, number(0), saturatedInt32(number(1)), number(2)));
        break;
    case SoundNativeKind::VehicleStopSounds: stoppedVehicles.push_back(name(0)); break;
    case SoundNativeKind::VehicleEnableDrivingMusic: drivingMusic[name(0)] = number(1) != 0; break;
    }
}

// Scene ids take precedence over extra handles. A name resolved before the scene's ids are moved
// in can therefore change its handle afterwards.
std::uint16_t SoundNativeState::ownerOf(const std::string& name) {
    if (const std::optional<std::uint16_t> id = entityIds.find(name)) return *id;
    const auto [at, added] = extraHandles.try_emplace(name, 0);
    // The entry is already in the map, hence the minus one: the first new name gets 0x4000 and the
    // second 0x4001. The numbering relies on entries staying in the map, since erasing one would
    // let a later name repeat a handle.
    if (added) at->second = static_cast<std::uint16_t>(kFirstExtraSoundHandle + extraHandles.size() - 1);
    return at->second;
}

// A vehicle no script has mentioned reads as disabled, and asking does not add an entry.
bool SoundNativeState::drivingMusicEnabled(const std::string& vehicle) const {
    const auto found = drivingMusic.find(vehicle);
    return found != drivingMusic.end() && found->second;
}

// The exchange leaves an empty queue behind, so each request is handed over once.
std::vector<SoundRequest> SoundNativeState::takeRequests() { return std::exchange(requests, {}); }

// ---- The runner's sound group.

void ScriptRunner::soundNative(const assets::ScriptCall& call) {
    const auto kind = soundNativeKind(assets::lowerAscii(call.command));
    if (!kind) return;
    const std::size_t count = soundNativeArguments(*kind);
    // A call with too few arguments is dropped before any argument is evaluated; extra arguments
    // are ignored.
    if (call.args.size() < count) return;
    const int object = soundNativeObjectArgument(*kind);
    std::array<float, 3> numbers{};
    std::array<std::string, 3> names;
    // Both arrays keep the argument's original index. For PlaySoundGo the name sits in names[1]
    // and numbers[1] stays 0, which is the layout run indexes by.
    for (std::size_t i = 0; i < count && i < numbers.size(); ++i) {
        if (static_cast<int>(i) == object) {
            names[i] = assets::lowerAscii(call.args[i]);
        } else {
            numbers[i] = read(call.args[i]);
        }
    }
    sound.run(*kind, numbers, names, objectPosition);
}

}  // namespace vorel::runtime
