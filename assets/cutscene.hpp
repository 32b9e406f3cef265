#pragma once

#include "assets/anim.hpp"
#include "assets/archive.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorel::assets {

// One actor of a cutscene manifest with its files resolved to archive paths.
struct CutsceneActor {
    std::string name;
    std::string model;     // empty when the manifest names none: the camera actor
    std::string skeleton;  // empty when the manifest names none
    std::vector<std::string> animations;  // manifest order
};

// One clip of a cast, starting at a frame of the cutscene's time line.
struct CutsceneClip {
    std::uint32_t start = 0;
    Animation animation;
};

// One modelled actor of a loaded cutscene.
struct CutsceneCast {
    std::string model;
    std::vector<Joint> joints;  // empty when the actor has no skeleton in the archive
    std::vector<CutsceneClip> clips;
    std::vector<std::string> nodeNames;     // copied from the model
    std::vector<std::int32_t> nodeMeshes;   // copied from the model
};

// A loaded in-engine cutscene.
struct CutsceneContent {
    std::vector<CutsceneCast> casts;  // in order of the actors' first manifest line
    Animation camera;
    std::string audio;  // the sound path when the archive has it, else empty
};

// The clip of a cast playing at some moment and the frame within it. `animation` points
// into the cast it came from and is valid while that cast lives unchanged.
struct CutsceneClipFrame {
    const Animation* animation = nullptr;
    double frame = 0.0;
};

// Camera state filled from a camera animation's sub-animation tracks.
struct CutsceneCamera {
    std::array<float, 3> position{};
    std::array<float, 3> rotation{};     // radians
    float focalLength = 35.0f;           // millimetres
    float horizontalAperture = 1.41732f; // inches
    float verticalAperture = 0.945f;     // inches
    float extra1 = 0.0f;
    float extra2 = 8.0f;
    float extra3 = 0.035f;
};

// Root placement of an actor filled from a clip's sub-animation tracks.
struct ActorPose {
    std::array<float, 3> position{};
    float heading = 0.0f;  // radians about the vertical axis
    std::array<float, 3> scale{1.0f, 1.0f, 1.0f};
};

// Resolves "csdata/models/<name>/manifest.bstxt" with its actors' models, skeletons and
// clips, the camera animation and the sound; throws on any fault, returning nothing partial.
CutsceneContent loadCutscene(VaskArchive& archive, const std::string& name);

// The text lines of a manifest file.
std::vector<std::string> parseManifest(const std::vector<std::uint8_t>& bytes);

// The actors named by manifest lines, with their file paths under the folder.
std::vector<CutsceneActor> cutsceneActors(const std::vector<std::string>& lines, const std::string& folder);

// The time-line frame at which a clip starts, from its file name.
std::uint32_t cutsceneClipStart(const std::string& actorName, const std::string& path);

CutsceneCamera cutsceneCamera(const Animation& camera, float normalisedTime);
ActorPose actorPose(const Animation& clip, float normalisedTime);
std::array<float, 16> actorMatrix(const ActorPose& pose);
std::array<float, 16> cameraMatrix(const CutsceneCamera& camera);

// The frame as a fraction of the animation's last frame, capped at 1; a negative frame gives
// a negative fraction.
double cutsceneNormalised(const Animation& animation, double frame);

// The clip of the cast playing at a time-line frame, if any.
std::optional<CutsceneClipFrame> cutsceneClipAt(const CutsceneCast& cast, double frame);
// The earliest clip at its first frame, for a cast that plays nothing at the moment.
std::optional<CutsceneClipFrame> cutsceneRestingClip(const CutsceneCast& cast);
// The answer points into the cast, so a temporary cast would leave it dangling.
std::optional<CutsceneClipFrame> cutsceneClipAt(const CutsceneCast&& cast, double frame) = delete;
std::optional<CutsceneClipFrame> cutsceneRestingClip(const CutsceneCast&& cast) = delete;

// An animated object's matrix at a fractional frame; std::out_of_range for a bad index.
std::array<float, 16> cutsceneObjectMatrix(const Animation& animation, std::uint64_t object, double frame);

// One matrix per model node: the matching animated object's matrix under the root, or the
// root itself for a node that no object drives.
std::vector<std::array<float, 16>> cutsceneNodeMatrices(const CutsceneCast& cast, const CutsceneClipFrame& clip,
                                                        const std::array<float, 16>& root);

}  // namespace vorel::assets
