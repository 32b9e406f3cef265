/*
 * Turns the music natives into queued requests instead of acting on the music at once. musicNative
 * checks the name and argument count, reads the numbers and calls run, which appends one request;
 * takeRequests later hands over the queue in call order.
 */
#include "runtime/script/music_natives.hpp"

#include "assets/path_name_hash.hpp"
#include "runtime/script/script_arguments.hpp"
#include "runtime/script/script_runner.hpp"

#include <array>
#include <utility>

namespace vorel::runtime {

void MusicNativeState::run(MusicNativeKind kind, std::span<const float> numbers) {
    const float first = numbers.empty() ? 0.0f : numbers[0];  // a number left out reads as 0
    switch (kind) {
    case MusicNativeKind::OverrideMusic: {
        // Changes at once, while the request itself waits in the queue.
        overridden = true;
        MusicRequest request;
        request.kind = MusicRequest::Kind::Start;
        request.track = saturatedLowBits(first, 16);
        request.streamFlag = true;
        request.crossfade = true;
        request.volume = 0.5f;
        requests.push_back(request);
        break;
    }
    case MusicNativeKind::AutomaticMusic: {
        overridden = false;
        MusicRequest request;
        request.kind = MusicRequest::Kind::Automatic;
        requests.push_back(request);
        break;
    }
    case MusicNativeKind::StopMusic: {
        const float seconds = first;
        MusicRequest request;
        if (seconds == 0) {
            request.kind = MusicRequest::Kind::Stop;
        } else {
            request.kind = MusicRequest::Kind::FadeOut;
            // 2 s gives 1/60 per step: 60 steps at 30 a second from full volume. A track playing
            // at 0.5 is silent in half that time.
            const float rate = 1.0f / (seconds * 30.0f);
            // A negative, infinite or NaN time has no rate of its own.
            request.fadeRate = rate > 0 ? rate : 0.02f;
        }
        requests.push_back(request);
        break;
    }
    }
}

// The exchange leaves an empty queue behind, so a request is handed out once.
std::vector<MusicRequest> MusicNativeState::takeRequests() { return std::exchange(requests, {}); }

// ---- The runner's music group.

void ScriptRunner::musicNative(const assets::ScriptCall& call) {
    const auto kind = musicNativeKind(assets::lowerAscii(call.command));
    if (!kind) return;
    const std::size_t count = musicNativeArguments(*kind);
    if (call.args.size() < count) return;
    // One place is enough, as no row of the music table asks for more than one argument;
    // automaticmusic reads none and leaves the 0.
    std::array<float, 1> numbers{};
    for (std::size_t i = 0; i < count && i < numbers.size(); ++i) numbers[i] = read(call.args[i]);
    music.run(*kind, numbers);
}

}  // namespace vorel::runtime
