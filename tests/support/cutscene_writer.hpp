#pragma once

#include "assets/anim.hpp"
#include "assets/model.hpp"
#include "tests/support/archive_writer.hpp"
#include "tests/support/bytes.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorel::testsupport {

// A .bstxt manifest: a pooled container whose pool -14 holds the text as its one block.
Bytes manifestFile(const Bytes& text);
// The lines joined by line feeds.
Bytes manifestFile(const std::vector<std::string>& lines);

// One clip of an actor: its manifest line (for example "Hero/hero_0000.fnanm") and the
// animation stored under the file the line names.
struct CutsceneClipValues {
    std::string line;
    assets::Animation animation;
    bool stored = true;  // false: listed in the manifest, left out of the archive
};

// One actor. A camera actor has no model line and its first clip drives the camera.
struct CutsceneActorValues {
    std::string modelLine;  // for example "Hero/Hero.fnmdl"; empty: no model line
    assets::Model model;
    bool modelStored = true;
    std::string skeletonLine;  // empty: no skeleton line
    std::vector<assets::Joint> joints;
    bool skeletonStored = true;
    std::vector<CutsceneClipValues> clips;
};

struct CutsceneValues {
    std::string name;  // the cutscene name as a caller passes it
    std::vector<CutsceneActorValues> actors;
    std::vector<std::string> otherLines;  // written after the actors' lines
    std::optional<Bytes> sound;           // stored as "music/csaudio/" + the folder's last part + ".bwav"
    std::optional<Bytes> manifest;        // stored in place of the written manifest
};

// The folder "csdata/models/<lower-cased name>" and the archive path of a manifest line's
// file in it (".fnmdl", ".fnskl", ".fnanm" become ".bfnmdl", ".bfnskl", ".bfnanm").
std::string cutsceneFolder(const std::string& name);
std::string cutsceneFilePath(const std::string& name, const std::string& line);

// Every actor's lines in order (model, skeleton, clips), then the other lines.
std::vector<std::string> cutsceneManifestLines(const CutsceneValues& cutscene);

// Adds the manifest, every stored model, skeleton and clip, and the sound.
ArchiveWriter& addCutscene(ArchiveWriter& writer, const CutsceneValues& cutscene);

// A track whose value goes from `from` at time 0 to `to` at time 1 in a straight line (its
// tangents make the curve linear), or a single key holding `from` when both are equal.
assets::AnimTrack lineTrack(std::uint32_t id, float from, float to);

// An animation of `frames` frames whose one sub-animation holds the tracks, as a cutscene's
// camera or clip carries them.
assets::Animation curveAnimation(std::uint32_t frames, std::vector<assets::AnimTrack> tracks);

}  // namespace vorel::testsupport
