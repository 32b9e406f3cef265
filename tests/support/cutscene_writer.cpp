/*
 * Turns cutscene values into the files of an archive: a manifest, the actors' models, skeletons
 * and clips, and a sound. addCutscene drives the work; it takes the manifest text from
 * cutsceneManifestLines and runs each actor's line through cutsceneFilePath, so a stored file's
 * name follows from the line that lists it. The stored flags leave a file out while its line
 * remains. The last two functions build the simple animations that such clips need.
 */
#include "tests/support/cutscene_writer.hpp"

#include "assets/path_name_hash.hpp"
#include "tests/support/anim_writer.hpp"
#include "tests/support/model_writer.hpp"
#include "tests/support/pooled_writer.hpp"

#include <utility>

namespace vorel::testsupport {

Bytes manifestFile(const Bytes& text) { return PooledWriter().block(assets::Pool::Extra, text).finish(); }

Bytes manifestFile(const std::vector<std::string>& lines) {
    Bytes text;
    for (const std::string& line : lines) {
        putText(text, line, false);
        // The last line gets its line feed too: "a" and "b" become "a\nb\n".
        text.push_back('\n');
    }
    return manifestFile(text);
}

std::string cutsceneFolder(const std::string& name) { return assets::lowerAscii("csdata/models/" + name); }

std::string cutsceneFilePath(const std::string& name, const std::string& line) {
    std::string path = cutsceneFolder(name) + "/" + assets::lowerAscii(line);
    // ".fnxxx" -> ".bfnxxx" for the three actor file kinds.
    for (const char* suffix : {".fnmdl", ".fnskl", ".fnanm"}) {
        const std::string s = suffix;
        if (path.size() >= s.size() && path.compare(path.size() - s.size(), s.size(), s) == 0) {
            // Inserts just after the dot: "x.fnmdl" has 7 characters and the suffix 6, so the "b"
            // goes in at index 2 and gives "x.bfnmdl". The path is already lower-cased, so a line
            // ending in ".FNMDL" matches as well.
            path.insert(path.size() - s.size() + 1, "b");
            break;
        }
    }
    return path;
}

std::vector<std::string> cutsceneManifestLines(const CutsceneValues& cutscene) {
    std::vector<std::string> lines;
    for (const CutsceneActorValues& actor : cutscene.actors) {
        if (!actor.modelLine.empty()) lines.push_back(actor.modelLine);
        if (!actor.skeletonLine.empty()) lines.push_back(actor.skeletonLine);
        for (const CutsceneClipValues& clip : actor.clips) lines.push_back(clip.line);
    }
    lines.insert(lines.end(), cutscene.otherLines.begin(), cutscene.otherLines.end());
    return lines;
}

ArchiveWriter& addCutscene(ArchiveWriter& writer, const CutsceneValues& cutscene) {
    // A given manifest replaces only the text. The files below are still written from the actors,
    // so the two may differ.
    writer.add(cutsceneFolder(cutscene.name) + "/manifest.bstxt",
               cutscene.manifest ? *cutscene.manifest : manifestFile(cutsceneManifestLines(cutscene)));
    for (const CutsceneActorValues& actor : cutscene.actors) {
        if (!actor.modelLine.empty() && actor.modelStored) {
            writer.add(cutsceneFilePath(cutscene.name, actor.modelLine), modelFile(actor.model));
        }
        if (!actor.skeletonLine.empty() && actor.skeletonStored) {
            writer.add(cutsceneFilePath(cutscene.name, actor.skeletonLine), skeletonFile(actor.joints));
        }
        for (const CutsceneClipValues& clip : actor.clips) {
            if (clip.stored) writer.add(cutsceneFilePath(cutscene.name, clip.line), animationFile(clip.animation));
        }
    }
    if (cutscene.sound) {
        const std::string folder = cutsceneFolder(cutscene.name);
        // Only the part after the last slash counts: both "cs01" and "A/CS01" give
        // "music/csaudio/cs01.bwav".
        writer.add("music/csaudio/" + folder.substr(folder.rfind('/') + 1) + ".bwav", *cutscene.sound);
    }
    return writer;
}

assets::AnimTrack lineTrack(std::uint32_t id, float from, float to) {
    assets::AnimTrack track{id, {}};
    if (from == to) {
        track.keys.push_back(assets::CurveKey{0.0f, 0.0f, 0.0f, from, 0.0f, 0.0f});
        return track;
    }
    // With both tangent lengths equal to the key spacing the curve at s (g = 1 - s) is
    // g^3 a + g^2 s out + g s^2 in + s^3 b; out = 2a + b and in = a + 2b make it
    // (a g + b s)(g + s)^2 = a g + b s, the straight line.
    track.keys.push_back(assets::CurveKey{0.0f, 0.0f, 0.0f, from, 1.0f, 2 * from + to});
    track.keys.push_back(assets::CurveKey{1.0f, 1.0f, from + 2 * to, to, 0.0f, 0.0f});
    return track;
}

assets::Animation curveAnimation(std::uint32_t frames, std::vector<assets::AnimTrack> tracks) {
    assets::Animation animation;
    animation.frames = frames;
    // The four sub lists run in parallel, one entry per sub-animation, so each gets exactly one
    // here.
    animation.subTracks.push_back(std::move(tracks));
    animation.subAspects.push_back(0);
    animation.subBlocks.emplace_back();
    animation.subTargets.emplace_back();
    return animation;
}

}  // namespace vorel::testsupport
