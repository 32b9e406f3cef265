/*
 * Starts sound effects by id and keeps steering them while they sound. Two lists follow the
 * started voices: effectVoices leads from an effect and handle to a voice id, and liveVoices_
 * holds what is needed to work out that voice's gains and pitch again. A stop goes through the
 * first list, while volume and rate changes take the id from it and then the record from the
 * second. Voices the mixer no longer plays are dropped from a list before it is searched.
 * Positional results read `listener`, so it has to be current before play and update.
 */
#include "audio/sound_player.hpp"

#include "assets/table.hpp"

#include <algorithm>
#include <bit>
#include <stdexcept>
#include <string>

namespace vorel::audio {

namespace {

constexpr const char* kSoundTablePath = "tables/tablessoundfx.bxls";

// Places of the fields among a record's raw values (columns 2, 3, 11, 12, 13, 14, 15, 16).
constexpr std::size_t kFlagsValue = 1;        // column 3
constexpr std::size_t kVolumeValue = 4;       // column 13
constexpr std::size_t kInnerValue = 5;        // column 14
constexpr std::size_t kOuterValue = 6;        // column 15
constexpr std::size_t kStopFadeValue = 7;     // column 16, a float

}  // namespace

std::uint32_t effectFlags(const assets::SoundEffect& effect) { return effect.values[kFlagsValue]; }
std::uint32_t effectVolumePercent(const assets::SoundEffect& effect) { return effect.values[kVolumeValue]; }
std::uint32_t effectInner(const assets::SoundEffect& effect) { return effect.values[kInnerValue]; }
std::uint32_t effectOuter(const assets::SoundEffect& effect) { return effect.values[kOuterValue]; }
// The raw value holds the bits of a float, so it is reinterpreted and not converted: 0x3F800000 is
// 1.0 second.
float effectStopFade(const assets::SoundEffect& effect) { return std::bit_cast<float>(effect.values[kStopFadeValue]); }

// ---------------------------------------------------------------------------------------
// Voices per effect and handle.

void EffectVoices::prune() {
    std::erase_if(entries_, [this](const Entry& entry) { return !mixer_.playing(entry.voice); });
}

void EffectVoices::add(int voice, unsigned effect, unsigned short handle) {
    prune();
    entries_.push_back({voice, effect, handle, false});
}

// Searches twice in start order, first for an entry that is not fading, then for any match. The
// iterator lasts until entries_ next changes, so callers prune before picking, not after.
std::vector<EffectVoices::Entry>::iterator EffectVoices::pick(unsigned effect, unsigned short handle) {
    const auto matches = [&](const Entry& entry) { return entry.effect == effect && entry.handle == handle; };
    const auto sounding = std::find_if(entries_.begin(), entries_.end(),
                                       [&](const Entry& entry) { return matches(entry) && !entry.fading; });
    if (sounding != entries_.end()) return sounding;
    return std::find_if(entries_.begin(), entries_.end(), matches);
}

int EffectVoices::find(unsigned effect, unsigned short handle) {
    prune();
    const auto entry = pick(effect, handle);
    return entry == entries_.end() ? -1 : entry->voice;
}

bool EffectVoices::stop(unsigned effect, unsigned short handle, float fadeSeconds) {
    prune();
    const auto entry = pick(effect, handle);
    if (entry == entries_.end()) return false;
    mixer_.fadeOut(entry->voice, fadeSeconds);
    if (fadeSeconds > 0.0f) {
        // Marked and kept, so a second stop for the same pair reaches another voice that still
        // sounds before it comes back to this one.
        entry->fading = true;
    } else {
        entries_.erase(entry);
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// The player.

SoundPlayer::SoundPlayer(assets::VaskArchive& archive, Mixer& mixer)
    : archive_(archive), mixer_(mixer), effectVoices(mixer) {
    const assets::VaskEntry* entry = archive_.find(kSoundTablePath);
    // Without the table no effect id could be resolved, so construction fails here and play needs
    // no check for it.
    if (!entry) throw std::runtime_error(std::string("not in archive: ") + kSoundTablePath);
    const assets::Table table = archive_.parse(*entry, assets::parseTable);
    effects_ = assets::parseSoundEffects(table);
    tables = assets::parseSoundTables(table);
}

std::shared_ptr<const assets::Sound> SoundPlayer::sound(const assets::SoundEffect& effect) {
    const auto key = static_cast<std::uint32_t>(effect.id);
    if (const auto cached = cache_.find(key); cached != cache_.end()) return cached->second;
    auto decoded = std::make_shared<const assets::Sound>(archive_.parseRequired(assets::soundEffectPath(effect), assets::decodeSound));
    // Cache and caller share one decoded sound, so starting the same effect again costs a lookup
    // and no decoding.
    cache_.emplace(key, decoded);
    return decoded;
}

int SoundPlayer::play(unsigned effect, const Vec3* position, unsigned short handle) {
    const assets::SoundEffect* record = assets::findSoundEffect(effects_, effect);
    if (!record || record->name.empty()) return -1;
    const EmitterShape shape{initialVoiceVolume(effectVolumePercent(*record)), static_cast<float>(effectInner(*record)),
                             static_cast<float>(effectOuter(*record))};
    Gains gains;
    if (position) {
        gains = positionalGains(shape, listener, *position, masterVolume_);
        // Only an inaudible start is skipped; nothing is loaded for it.
        if (!(gains.left > 0.0f) && !(gains.right > 0.0f)) return -1;
    } else {
        // Unlike a positional start, a flat one at zero gain still gets a voice, which setVolume
        // can raise later while it plays.
        gains = flatGains(shape, masterVolume_);
    }
    const std::shared_ptr<const assets::Sound> decoded = sound(*record);
    const int voice = mixer_.play(decoded, gains.left, gains.right);
    prune();

    const std::uint32_t baseRate = decoded->sampleRate;
    // Boost is decided once per voice: changing `boost` later leaves this one as it is, and
    // scaleFrequency reuses the stored choice.
    const bool boosted = (effectFlags(*record) & kEffectMayBoost) != 0 && boost;
    const auto rate = static_cast<std::int32_t>(boosted ? boostedRate(baseRate) : baseRate);
    Live started;
    started.voice = voice;
    started.shape = shape;
    started.positional = position != nullptr;
    if (position) started.position = *position;
    started.baseRate = baseRate;
    started.rate = storedRate(rate, baseRate);
    started.boosted = boosted;
    liveVoices_.push_back(started);
    // Needed here because update passes over flat voices, which would otherwise miss their boost.
    // A boosted 44100 Hz sound has rate 66150 and so pitch 1.5 before doppler.
    applyPitch(started, dopplerOf(started));
    effectVoices.add(voice, effect, handle);
    return voice;
}

bool SoundPlayer::stop(unsigned effect, unsigned short handle, float fadeSeconds) {
    const assets::SoundEffect* record = assets::findSoundEffect(effects_, effect);
    if (!record || record->name.empty()) return false;
    if (fadeSeconds < 0.0f) fadeSeconds = effectStopFade(*record);
    return effectVoices.stop(effect, handle, fadeSeconds);
}

bool SoundPlayer::setVolume(unsigned effect, unsigned short handle, float volume) {
    const int voice = effectVoices.find(effect, handle);
    // When nothing matches, find gives -1, for which no record exists, as mixer ids count up from
    // 1; the result is then null.
    Live* record = live(voice);
    if (!record) return false;
    // A gain, not a percentage. It replaces the table volume in this voice's record, so later
    // updates and master volume changes build on it.
    record->shape.volume = volume;
    applyGains(*record);
    return true;
}

bool SoundPlayer::scaleFrequency(unsigned effect, unsigned short handle, float scale) {
    const int voice = effectVoices.find(effect, handle);
    Live* record = live(voice);
    if (!record) return false;
    // Starts from the base rate and not the current one, so repeated calls don't add up: 0.5 twice
    // is still half speed. A boosted 44100 Hz sound at scale 2 gets 132300, pitch 3.
    record->rate = storedRate(scaledRate(scale, record->baseRate, record->boosted), record->baseRate);
    applyPitch(*record, dopplerOf(*record));
    return true;
}

void SoundPlayer::update() {
    prune();
    for (const Live& record : liveVoices_) {
        // Neither the gains nor the pitch of a flat voice depend on the listener, so there is
        // nothing to refresh.
        if (!record.positional) continue;
        applyGains(record);
        applyPitch(record, dopplerOf(record));
    }
}

void SoundPlayer::setMasterVolume(float volume) {
    masterVolume_ = volume;
    prune();
    for (const Live& record : liveVoices_) applyGains(record);
}

void SoundPlayer::prune() {
    std::erase_if(liveVoices_, [this](const Live& record) { return !mixer_.playing(record.voice); });
}

SoundPlayer::Live* SoundPlayer::live(int voice) {
    // Pruning may move the records, so a pointer from an earlier call must not be used after this
    // one.
    prune();
    for (Live& record : liveVoices_) {
        if (record.voice == voice) return &record;
    }
    return nullptr;
}

Gains SoundPlayer::gainsOf(const Live& live) const {
    return live.positional ? positionalGains(live.shape, listener, live.position, masterVolume_)
                           : flatGains(live.shape, masterVolume_);
}

float SoundPlayer::dopplerOf(const Live& live) const {
    if (!live.positional) return 1.0f;
    const Vec3 offset{live.position[0] - listener.position[0], live.position[1] - listener.position[1],
                      live.position[2] - listener.position[2]};
    // The emitter's position is fixed at the start, so its velocity is zero and the listener's
    // movement alone shifts the pitch.
    return dopplerFactor({0.0f, 0.0f, 0.0f}, listener.velocity, offset, 1.0f);
}

bool SoundPlayer::applyGains(const Live& live) {
    const Gains gains = gainsOf(live);
    return mixer_.setGains(live.voice, gains.left, gains.right);
}

bool SoundPlayer::applyPitch(const Live& live, float factor) {
    return mixer_.setPitch(live.voice, pitchOfRate(live.rate, factor, live.baseRate));
}

}  // namespace vorel::audio
