// Studs the scripts add, and the scripts' music and sound requests. Every call that reaches
// the mixer holds the audio output's mutex; without an output, or without its device, the
// requests are dropped.
#include "game/session/level_session.hpp"

#include <algorithm>

namespace game_level {

void LevelSession::takeScriptStuds() {
    // Saturating: a script may add more than the total can hold in one go.
    const std::uint64_t added = runner.progress.takeStudsAdded();
    studs.total = std::min(vorel::runtime::kStudTotalLimit, studs.total + std::min(added, vorel::runtime::kStudTotalLimit));
}

void LevelSession::applyMusicRequests() {
    const std::vector<vorel::runtime::MusicRequest> requests = runner.music.takeRequests();
    if (!audio || audio->device == 0) return;
    for (const vorel::runtime::MusicRequest& request : requests) {
        const std::lock_guard<std::mutex> lock(audio->mutex);
        audio->musicBlock->apply(request);  // a fade carries its rate per 1/30-s step
    }
}

void LevelSession::applySoundRequests() {
    const std::vector<vorel::runtime::SoundRequest> requests = runner.sound.takeRequests();
    if (!audio || audio->device == 0) return;
    using Kind = vorel::runtime::SoundRequest::Kind;
    for (const vorel::runtime::SoundRequest& request : requests) {
        const auto id = static_cast<unsigned>(request.sound);
        const auto owner = static_cast<std::uint32_t>(request.handle);
        const std::lock_guard<std::mutex> lock(audio->mutex);
        if (request.kind == Kind::Play) {
            const vorel::audio::Vec3 position = request.position;
            audio->sounds->play(id, request.hasPosition ? &position : nullptr, static_cast<unsigned short>(owner & 0xFFFF));
            continue;
        }
        if (owner > 0xFFFF) continue;  // other owners name nothing the player keeps
        const auto handle = static_cast<unsigned short>(owner);
        if (request.kind == Kind::Stop) audio->sounds->stop(id, handle, request.value);
        if (request.kind == Kind::SetVolume) audio->sounds->setVolume(id, handle, request.value);
        if (request.kind == Kind::ScaleFrequency) audio->sounds->scaleFrequency(id, handle, request.value);
    }
}

// A call that asks to play only once is dropped, unlogged, while its sound already plays for
// the same owner; otherwise it is logged, and played when there is a device to hear it.
void LevelSession::playSoundCall(const vorel::runtime::SoundCall& call) {
    const bool open = audio && audio->device != 0 && audio->sounds;
    const auto owner = static_cast<unsigned short>(call.handle);
    if (call.skipIfPlaying && open) {
        const std::lock_guard<std::mutex> lock(audio->mutex);
        if (audio->sounds->effectVoices.find(call.sound, owner) >= 0) return;
    }
    soundLog.emplace_back(updates, call.sound);
    if (!open) return;
    const std::lock_guard<std::mutex> lock(audio->mutex);
    audio->sounds->play(call.sound, &call.position, owner);
}

}  // namespace game_level
