/*
 * Loads a cutscene's models, clips and camera from an archive and works out where things stand at
 * a given frame. loadCutscene goes from manifest lines to actors to a CutsceneContent, telling the
 * camera from the cast by the lack of a model. cutsceneClipAt picks a cast's clip and local frame,
 * and cutsceneNodeMatrices combines such a clip frame with a root matrix into one matrix per node.
 * cutsceneCamera and actorPose instead sample sub-tracks by id, giving the inputs of cameraMatrix
 * and actorMatrix. Clip frames point into the cast, which must outlive them.
 */
#include "assets/cutscene.hpp"

#include "assets/model.hpp"
#include "assets/path_name_hash.hpp"
#include "assets/pooled.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace vorel::assets {

namespace {

bool endsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string replaceSuffix(const std::string& text, const std::string& oldSuffix, const std::string& newSuffix) {
    if (text.size() < oldSuffix.size() || (!oldSuffix.empty() && !endsWith(text, oldSuffix))) return text;
    return text.substr(0, text.size() - oldSuffix.size()) + newSuffix;
}

std::string afterLastSlash(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Sub-animation track ids of the camera and of actor placement.
constexpr std::uint32_t kCameraPosition = 0x191A8DF3;
constexpr std::uint32_t kCameraRotation = 0x66C4D914;
constexpr std::uint32_t kCameraFocalLength = 0xC251F0C2;
constexpr std::uint32_t kCameraHorizontalAperture = 0x45218801;
constexpr std::uint32_t kCameraVerticalAperture = 0x00B68D33;
constexpr std::uint32_t kCameraExtra1 = 0x89AFEBA4;
constexpr std::uint32_t kCameraExtra2 = 0x041A48A8;
constexpr std::uint32_t kCameraExtra3 = 0x7D690130;

constexpr std::uint32_t kActorPosition = 0xDCD633E0;
constexpr std::uint32_t kActorHeading = 0x4F44E168;
constexpr std::uint32_t kActorScale = 0x7E190104;

// The camera field a track id fills, or null for a track the camera ignores.
float* cameraSlot(CutsceneCamera& camera, std::uint32_t id) {
    // Position and rotation each take three consecutive ids from their base: 0x191A8DF5 is
    // kCameraPosition + 2 and fills position[2].
    for (std::uint32_t c = 0; c < 3; ++c) {
        if (id == kCameraPosition + c) return &camera.position[c];
        if (id == kCameraRotation + c) return &camera.rotation[c];
    }
    switch (id) {
    case kCameraFocalLength: return &camera.focalLength;
    case kCameraHorizontalAperture: return &camera.horizontalAperture;
    case kCameraVerticalAperture: return &camera.verticalAperture;
    case kCameraExtra1: return &camera.extra1;
    case kCameraExtra2: return &camera.extra2;
    case kCameraExtra3: return &camera.extra3;
    default: return nullptr;
    }
}

// The pose field a track id fills and whether the stored value is negated (the clip tracks
// use a mirrored x axis and heading).
float* poseSlot(ActorPose& pose, std::uint32_t id, bool& negate) {
    negate = false;
    if (id == kActorPosition) {
        negate = true;
        return &pose.position[0];
    }
    if (id == kActorPosition + 1) return &pose.position[1];
    if (id == kActorPosition + 2) return &pose.position[2];
    if (id == kActorHeading) {
        negate = true;
        return &pose.heading;
    }
    for (std::uint32_t c = 0; c < 3; ++c) {
        if (id == kActorScale + c) return &pose.scale[c];
    }
    return nullptr;
}

// The largest local frame of an animation: frames - 1, 0 for an animation without frames.
std::uint32_t lastFrame(const Animation& animation) { return animation.frames == 0 ? 0 : animation.frames - 1; }

}  // namespace

std::vector<std::string> parseManifest(const std::vector<std::uint8_t>& bytes) {
    detail::BlockReader reader(bytes);
    reader.push(Pool::Extra);
    const std::vector<std::uint8_t> text = reader.next();
    reader.pop();
    reader.finish("manifest");

    std::vector<std::string> lines;
    std::string line;
    for (const std::uint8_t byte : text) {
        // A 0 byte ends the manifest, and whatever follows it is ignored.
        if (byte == 0) break;
        if (byte == '\n') {
            if (!line.empty()) lines.push_back(std::move(line));
            // A moved-from string has no guaranteed content, so it has to be cleared before the
            // next line is gathered.
            line.clear();
        } else if (byte >= 0x20 && byte <= 0x7E) {
            // Other bytes, carriage returns among them, are dropped without ending the line, so
            // files with either kind of line ending give the same lines.
            line.push_back(static_cast<char>(byte));
        }
    }
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}

std::vector<CutsceneActor> cutsceneActors(const std::vector<std::string>& lines, const std::string& folder) {
    std::vector<CutsceneActor> actors;
    // The returned reference points into `actors` and may be stale once another actor is added, so
    // each use below ends within its own statement.
    const auto actorNamed = [&actors](const std::string& name) -> CutsceneActor& {
        for (CutsceneActor& actor : actors) {
            if (actor.name == name) return actor;
        }
        actors.push_back(CutsceneActor{name, {}, {}, {}});
        return actors.back();
    };
    for (const std::string& line : lines) {
        const std::string lower = lowerAscii(line);
        const std::string path = folder + "/" + lower;
        // The first path part names the actor. In folder "f" the line "Hero/Hero.fnmdl" gives
        // actor "hero" the model "f/hero/hero.bfnmdl"; a second model line would replace it, while
        // animations add up.
        const std::string name = lower.substr(0, lower.find('/'));
        if (endsWith(path, ".fnmdl")) {
            actorNamed(name).model = replaceSuffix(path, ".fnmdl", ".bfnmdl");
        } else if (endsWith(path, ".fnskl")) {
            actorNamed(name).skeleton = replaceSuffix(path, ".fnskl", ".bfnskl");
        } else if (endsWith(path, ".fnanm")) {
            actorNamed(name).animations.push_back(replaceSuffix(path, ".fnanm", ".bfnanm"));
        }
    }
    return actors;
}

std::uint32_t cutsceneClipStart(const std::string& actorName, const std::string& path) {
    const std::string base = afterLastSlash(path);
    const std::string prefix = actorName + "_";
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    // The name must be longer than the prefix and four digits so that `after` exists. For actor
    // "hero", "hero_0120.bfnanm" gives 120, while "hero_01200.bfnanm" throws because a fifth digit
    // follows.
    if (base.size() > prefix.size() + 4 && base.compare(0, prefix.size(), prefix) == 0 &&
        std::all_of(base.begin() + static_cast<std::ptrdiff_t>(prefix.size()),
                    base.begin() + static_cast<std::ptrdiff_t>(prefix.size() + 4), isDigit)) {
        const char after = base[prefix.size() + 4];
        if (after == '.' || after == '_') {
            std::uint32_t start = 0;
            for (std::size_t i = 0; i < 4; ++i) start = start * 10 + static_cast<std::uint32_t>(base[prefix.size() + i] - '0');
            return start;
        }
    }
    throw std::runtime_error("cutscene clip name without start frame: " + path);
}

CutsceneContent loadCutscene(VaskArchive& archive, const std::string& name) {
    const std::string folder = lowerAscii("csdata/models/" + name);
    const std::vector<CutsceneActor> actors = cutsceneActors(archive.parseRequired(folder + "/manifest.bstxt", parseManifest), folder);

    CutsceneContent content;
    for (const CutsceneActor& actor : actors) {
        if (actor.animations.empty()) continue;
        if (actor.model.empty()) {
            // The camera actor; only its first animation drives the camera.
            content.camera = archive.parseRequired(actor.animations.front(), parseAnimation);
            continue;
        }
        CutsceneCast cast;
        cast.model = actor.model;
        for (const std::string& path : actor.animations) {
            const VaskEntry* entry = archive.find(path);
            if (!entry) continue;  // clips the archive lacks are left out of the cast
            // Reached only for clips that exist, so a badly named clip throws only if the archive
            // holds it.
            const std::uint32_t start = cutsceneClipStart(actor.name, path);
            cast.clips.push_back(CutsceneClip{start, archive.parse(*entry, parseAnimation)});
        }
        // The model is required, while missing clips and a missing skeleton are tolerated. Its
        // names and meshes are moved out because the model is dropped at the end of this pass.
        Model model = archive.parseRequired(actor.model, parseModel);
        cast.nodeNames = std::move(model.nodeNames);
        cast.nodeMeshes = std::move(model.nodeMeshes);
        if (!actor.skeleton.empty()) {
            if (const VaskEntry* entry = archive.find(actor.skeleton)) cast.joints = archive.parse(*entry, parseSkeleton).joints;
        }
        content.casts.push_back(std::move(cast));
    }
    if (content.camera.subTracks.empty()) throw std::runtime_error("cutscene has no camera animation: " + name);

    // The cutscene name may hold folders, and only its last part counts here: "Act1/Intro" leads
    // to "music/csaudio/intro.bwav". A cutscene without that file still loads, with `audio` not
    // filled in.
    const std::string audio = "music/csaudio/" + afterLastSlash(folder) + ".bwav";
    if (archive.find(audio)) content.audio = audio;
    return content;
}

CutsceneCamera cutsceneCamera(const Animation& camera, float normalisedTime) {
    CutsceneCamera out;
    for (const std::vector<AnimTrack>& list : camera.subTracks) {
        for (const AnimTrack& track : list) {
            // Fields without a track keep their defaults, and when two tracks share an id the
            // later one wins.
            if (float* slot = cameraSlot(out, track.id)) *slot = evaluateTrack(track, normalisedTime);
        }
    }
    return out;
}

ActorPose actorPose(const Animation& clip, float normalisedTime) {
    ActorPose out;
    for (const std::vector<AnimTrack>& list : clip.subTracks) {
        for (const AnimTrack& track : list) {
            bool negate = false;
            if (float* slot = poseSlot(out, track.id, negate)) {
                const float v = evaluateTrack(track, normalisedTime);
                *slot = negate ? -v : v;
            }
        }
    }
    return out;
}

std::array<float, 16> actorMatrix(const ActorPose& pose) {
    const float c = std::cos(pose.heading);
    const float s = std::sin(pose.heading);
    const auto& [sx, sy, sz] = pose.scale;
    const auto& [px, py, pz] = pose.position;
    // Four groups of four: the scaled and turned x, y and z axes, then the position. A heading of
    // 0 leaves only scale and position; a quarter turn sends x to -z.
    return {sx * c, 0, -sx * s, 0, 0, sy, 0, 0, sz * s, 0, sz * c, 0, px, py, pz, 1};
}

std::array<float, 16> cameraMatrix(const CutsceneCamera& camera) {
    const float sa = std::sin(camera.rotation[0]), ca = std::cos(camera.rotation[0]);
    const float sb = std::sin(camera.rotation[1]), cb = std::cos(camera.rotation[1]);
    const float sc = std::sin(camera.rotation[2]), cc = std::cos(camera.rotation[2]);
    // Places the camera in the scene and is not inverted into a view matrix. The position's x is
    // negated, as poseSlot does for actors. With no rotation the axes come out as (-1, 0, 0), (0,
    // 1, 0) and (0, 0, -1).
    return {
        -cb * cc, cb * sc, -sb, 0,
        ca * sc - sa * sb * cc, sa * sb * sc + ca * cc, sa * cb, 0,
        sa * sc + ca * sb * cc, sa * cc - ca * sb * sc, -ca * cb, 0,
        -camera.position[0], camera.position[1], camera.position[2], 1,
    };
}

double cutsceneNormalised(const Animation& animation, double frame) {
    // Treating fewer than 2 frames as 2 keeps the divisor at 1 or more.
    const double last = static_cast<double>(std::max<std::uint32_t>(animation.frames, 2) - 1);
    // Only the upper end is limited: with 61 frames, frame 30 gives 0.5 and frame 90 gives 1,
    // while a negative frame gives a negative result.
    return std::min(last, frame) / last;
}

std::optional<CutsceneClipFrame> cutsceneClipAt(const CutsceneCast& cast, double frame) {
    const CutsceneClip* playing = nullptr;
    for (const CutsceneClip& clip : cast.clips) {
        // Clips need not be sorted: the latest start not after `frame` wins, and `>=` lets the
        // later-listed of two equal starts win.
        if (clip.start <= frame && (!playing || clip.start >= playing->start)) playing = &clip;
    }
    if (!playing) return std::nullopt;
    // Past its end a clip holds its last frame. With clips starting at 0 and 100 and 21 frames in
    // the second, frame 130 gives min(30, 20) = 20.
    return CutsceneClipFrame{&playing->animation, std::min(frame - playing->start, static_cast<double>(lastFrame(playing->animation)))};
}

std::optional<CutsceneClipFrame> cutsceneRestingClip(const CutsceneCast& cast) {
    const CutsceneClip* first = nullptr;
    for (const CutsceneClip& clip : cast.clips) {
        // The strict comparison keeps the first-listed of equal starts, the opposite of
        // cutsceneClipAt.
        if (!first || clip.start < first->start) first = &clip;
    }
    if (!first) return std::nullopt;
    return CutsceneClipFrame{&first->animation, 0.0};
}

std::array<float, 16> cutsceneObjectMatrix(const Animation& animation, std::uint64_t object, double frame) {
    if (object >= animation.objectBlocks.size()) throw std::out_of_range("cutscene object index out of range");
    const std::uint32_t last = lastFrame(animation);
    // A NaN frame would make the integer frame below undefined; it poses the first frame.
    const double x = std::isnan(frame) ? 0.0 : std::clamp(frame, 0.0, static_cast<double>(last));
    // x now lies between 0 and `last`, so the cast rounds down. Frame 2.25 gives c = 2, d = 3 and
    // weights 0.75 and 0.25.
    const auto c = static_cast<std::uint32_t>(x);
    const std::uint32_t count = std::max<std::uint32_t>(animation.frames, 1);
    const std::vector<std::uint8_t>& block = animation.objectBlocks[object].first;
    const JointChannels at = decodeChannels(block, c, count);
    const float fraction = static_cast<float>(x - c);
    const std::uint32_t d = std::min(c + 1, last);  // c <= last < 2^32 - 1, so c + 1 cannot wrap
    if (fraction != 0.0f && d != c) {
        const JointChannels next = decodeChannels(block, d, count);
        return poseMatrix(blendPoses({{jointPose(at), 1.0f - fraction}, {jointPose(next), fraction}}));
    }
    return localMatrix(at);
}

std::vector<std::array<float, 16>> cutsceneNodeMatrices(const CutsceneCast& cast, const CutsceneClipFrame& clip,
                                                        const std::array<float, 16>& root) {
    std::vector<std::array<float, 16>> out;
    out.reserve(cast.nodeNames.size());
    // A clip frame made without an animation drives no node.
    std::vector<std::string> objects;
    if (clip.animation) {
        objects.reserve(clip.animation->objectNames.size());
        for (const std::string& name : clip.animation->objectNames) objects.push_back(lowerAscii(name));
    }
    // Adds one matrix per node name, in the same order, so an index into `nodeNames` also fits the
    // result. Nodes the clip does not animate get the root matrix unchanged.
    for (const std::string& node : cast.nodeNames) {
        const auto found = std::find(objects.begin(), objects.end(), lowerAscii(node));
        if (found == objects.end()) {
            out.push_back(root);
        } else {
            const auto index = static_cast<std::uint64_t>(found - objects.begin());
            // The animation pointer is set here, since a match needs a filled `objects`. The index
            // found among the names is used for `objectBlocks`, so both lists must run in
            // parallel; a name without a block throws.
            out.push_back(multiply(cutsceneObjectMatrix(*clip.animation, index, clip.frame), root));
        }
    }
    return out;
}

}  // namespace vorel::assets
