/*
 * Runs one music stream as a small state machine that update steps. New tracks go through request,
 * which either closes the stream and opens the track directly or, when crossfading over a current
 * track, parks it in the pending fields until update has faded the old one to silence and
 * startPending asks again. `currentTrack`, `streamOpen` and `fading` vary separately: a track can
 * be current with no stream open, and a stream can still be fading out with no current track. The
 * free functions only compute choices and open nothing.
 */
#include "runtime/script/music_block.hpp"

#include <algorithm>
#include <cmath>

namespace vorel::runtime {

namespace {

std::uint8_t moodTrack(const assets::MusicSet& set, std::uint32_t slot) { return slot == 0 ? set.first : set.second; }

}  // namespace

void MusicBlock::startTrack(std::uint32_t track, bool flag, bool crossfade, float trackVolume) {
    overridden = true;
    request(track, flag, crossfade, trackVolume);
}

void MusicBlock::request(std::uint32_t track, bool flag, bool crossfade, float trackVolume) {
    // The old and new tracks do not overlap, as there is one stream. A further crossfade request
    // during the fade-out replaces the waiting track.
    if (crossfade && currentTrack != 0) {
        // The current track fades out first; update starts this one once it is silent.
        fading = true;
        targetVolume = 0;
        pending = true;
        pendingTrack = track;
        pendingStreamFlag = flag;
        pendingCrossfade = true;
        pendingVolume = trackVolume;
        return;
    }
    closeStream();
    currentTrack = 0;
    if (track == 0) return;
    streamFlag = flag;
    // Set before the open, so the number is recorded even when the track fails to start.
    currentTrack = track;
    pending = false;
    pendingTrack = 0;
    targetVolume = trackVolume;
    streamOpen = streams->open(track, flag);
    if (!streamOpen) return;
    // No track is current on this path, so the new one rises from silence.
    if (crossfade) {
        streams->setVolume(0);
        fading = true;
        targetVolume = trackVolume;
        volume = 0;
    } else {
        streams->setVolume(trackVolume);
        // Volume and target now agree, so a `fading` flag left from before clears at the next
        // update.
        volume = trackVolume;
    }
}

void MusicBlock::stopNow() {
    closeStream();
    currentTrack = 0;
}

void MusicBlock::fadeOut(float rate) {
    fading = true;
    targetVolume = 0;
    // The test also turns NaN into 0.02, about 50 steps from full volume. The rate is kept, so
    // later crossfades use it too.
    fadeRate = rate > 0 ? rate : 0.02f;
}

void MusicBlock::moodRoute(std::uint32_t mood, bool flag, bool crossfade, float trackVolume) {
    if (overridden || !levelSet) return;
    const MoodTrackChoice choice = chooseMoodTrack(*levelSet, mood, currentTrack);
    moodSlot = choice.slot;
    if (choice.stop) {
        // The open stream fades out and update closes it.
        if (currentTrack != 0) {
            fading = true;
            targetVolume = 0;
        }
        // Cleared while the stream still sounds, so a later request does not queue behind this
        // fade but closes the stream and opens its track directly.
        currentTrack = 0;
    } else if (choice.change) {
        if (!crossfade) {
            closeStream();
            currentTrack = 0;
        }
        request(choice.track, flag, crossfade, trackVolume);
    }
}

void MusicBlock::update(float dt, float stepsPerSecond) {
    if (streamOpen && streams->finished()) {
        closeStream();
        currentTrack = 0;
        // With the old track over there is nothing left to fade, so a waiting track starts now.
        if (fading) startPending();
        return;
    }
    if (!streamOpen) {
        if (fading) startPending();
        return;
    }
    if (!fading) return;
    // A rate of 0.02 at 30 steps per second and a dt of 1/60 gives 0.01. A negative dt counts as
    // one whole step.
    float step = dt < 0 ? fadeRate : fadeRate * stepsPerSecond * dt;
    if (std::isnan(step)) step = fadeRate;  // an endless rate over no time still arrives
    if (volume < targetVolume) {
        volume += step;
        if (volume >= targetVolume) {
            volume = targetVolume;
            fading = false;
        }
    } else {
        volume -= step;
        if (volume <= targetVolume) {
            volume = targetVolume;
            fading = false;
        }
    }
    if (volume >= 1) {
        streams->setVolume(1);
        volume = 1;
        return;
    }
    const float v = std::max(volume, 0.0f);
    streams->setVolume(v);
    volume = v;
    // Silence reached on the way to 0 ends the old track; a fade-in also passes low volumes but
    // has a target above 0.
    if (targetVolume == 0 && v == 0) {
        closeStream();
        startPending();
    }
}

void MusicBlock::apply(const MusicRequest& music) {
    switch (music.kind) {
    case MusicRequest::Kind::Start: startTrack(music.track, music.streamFlag, music.crossfade, music.volume); break;
    case MusicRequest::Kind::Stop: stopNow(); break;
    case MusicRequest::Kind::FadeOut: fadeOut(music.fadeRate); break;
    // Only lifts the override: the script's track plays on until moodRoute picks something else.
    case MusicRequest::Kind::Automatic: overridden = false; break;
    }
}

void MusicBlock::closeStream() {
    // The output is told to close only while a stream is open, so repeated calls do nothing.
    if (streamOpen) streams->close();
    streamOpen = false;
}

// With nothing pending this requests track 0, which only closes an open stream.
void MusicBlock::startPending() {
    // With a track still current, a crossfade request would park itself again instead of opening.
    currentTrack = 0;
    request(pendingTrack, pendingStreamFlag, pendingCrossfade, pendingVolume);
    // request returns early for track 0 without clearing this, so it is cleared here.
    pending = false;
    pendingTrack = 0;
}

std::optional<assets::MusicSet> musicSetOfLevel(const assets::SoundTables& tables, std::uint8_t set) {
    if (set >= tables.musicSets.size()) return std::nullopt;
    return tables.musicSets[set];
}

MoodTrackChoice chooseMoodTrack(const assets::MusicSet& set, std::uint32_t mood, std::uint32_t currentTrack) {
    MoodTrackChoice choice;
    choice.slot = mood % 2;
    std::uint32_t id = moodTrack(set, choice.slot);
    if (id == 255) {
        choice.stop = true;
        return choice;
    }
    // With first 0 and second 7, mood 0 ends up in slot 1 with track 7.
    if (id == 0) {
        choice.slot = 1 - choice.slot;
        id = moodTrack(set, choice.slot);
    }
    // A track that is already current is left to play on, with `change` false.
    if (id != currentTrack) {
        choice.track = id;
        choice.change = true;
    }
    return choice;
}

LevelStartMusicPlan levelStartMusic(const assets::SoundTables& tables, std::uint8_t level, std::uint32_t currentTrack) {
    LevelStartMusicPlan plan;
    plan.level = level;
    const std::optional<assets::MusicSet> set = musicSetOfLevel(tables, level);
    if (!set) return plan;
    if (set->first == 255) {
        plan.stop = true;
        return plan;
    }
    plan.slot = set->first == 0 ? 1 : 0;
    const std::uint32_t id = moodTrack(*set, plan.slot);
    if (id != currentTrack) {
        plan.track = id;
        plan.change = true;
        // A number past the name list still gives a plan, with the name left empty.
        if (id < tables.musicNames.size()) plan.trackName = tables.musicNames[id];
    }
    return plan;
}

}  // namespace vorel::runtime
