// Feeds arbitrary bytes to the animation reader and, once a clip is read, follows its event
// channels the way the player rig does: clip sounds (payload records, step tracks, chances
// drawn from the generator), the hand-item track and the lever timing. None of that may fail
// or produce an endless clip, whatever the payloads and keys hold.
#include "assets/anim.hpp"
#include "runtime/interactions/hand_items.hpp"
#include "runtime/interactions/lever_use.hpp"
#include "runtime/traversal/clip_sounds.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <vector>

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 65536) return 0;
    const std::vector<std::uint8_t> bytes(data, data + size);
    vorel::assets::Animation clip;
    try {
        clip = vorel::assets::parseAnimation(bytes);
    } catch (const std::exception&) {
        return 0;
    }
    try {
        vorel::runtime::ClipSounds sounds;
        sounds.tracked.assign(4096, true);
        vorel::runtime::CharacterSounds table;
        for (std::size_t i = 0; i < table.ids.size(); ++i) table.ids[i] = static_cast<std::uint16_t>(i * 7);
        vorel::runtime::GameRandom random(1);
        std::vector<vorel::runtime::SoundCall> calls;
        std::vector<vorel::runtime::SoundStop> stops;
        vorel::runtime::HandItemTrack hand;
        vorel::runtime::HandItemSet items;
        sounds.restart(clip, 0);
        for (float t : {0.0f, 0.1f, 0.25f, 0.5f, 0.75f, 1.0f, 0.2f, -1.0f, 2.0f}) {
            sounds.update(clip, t, {0, 0, 0}, table, random, calls, stops);
            if (const auto event = hand.update(clip, t, t == 0.5f)) items.apply(*event);
        }
        for (const auto& call : calls) check(call.sound != 0);
        for (const auto& stop : stops) check(stop.sound != 0);
        check(items.items.size() <= 1);
        const vorel::runtime::LeverClipTiming timing = vorel::runtime::leverClipTiming(clip);
        check(std::isfinite(timing.length) && timing.length >= 0);
    } catch (...) {
        std::abort();
    }
    return 0;
}
