#pragma once

// The gameplay camera of a level: the follow camera, the level's camera records and the
// director camera's shots enter a short stack of weighted entries, newest first; each new
// entry fades in over the older ones, and the blend is smoothed by two filter ramps.

#include "assets/level.hpp"
#include "runtime/player/camera_pose.hpp"
#include "runtime/player/camera_records.hpp"
#include "runtime/player/follow_camera.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorel::runtime {

// A smoothing factor that eases toward its target.
struct FilterRamp {
    float value = 1;
    float target = 1;
    float rate = 1;
    bool active = false;

    // Rate 1 jumps to the target; any other rate eases toward it by `step`.
    void set(float newTarget, float newRate);
    void step();
};

// The smoothing factor of a record filter byte: 0.3 for 0, else (1 - 0.02 f)².
float poseFilterFactor(std::uint8_t filter);

class CameraRig {
public:
    using Vec3 = std::array<float, 3>;

    static constexpr std::int32_t kRecordsEntry = 0;
    static constexpr std::int32_t kFollowEntry = 1;
    static constexpr std::int32_t kDirectorEntry = 2;
    static constexpr std::size_t kMaxEntries = 4;

    struct Entry {
        std::int32_t kind = kFollowEntry;
        CameraRecordSet set;  // records entries
        float progress = 0;   // 0..1
        float rate = 0;       // progress per second; 0 is instant
        float weight = 0;
        RecordPose pose;
        bool frozen = false;  // the pose is no longer re-evaluated
    };

    // A camera file that does not parse throws the parser's error.
    CameraRig(const assets::Level& level, const std::string& cameraText);
    // The selector points into the rig.
    CameraRig(const CameraRig&) = delete;
    CameraRig& operator=(const CameraRig&) = delete;

    void reset(const Vec3& position, float yaw, float heading);
    // The director camera's pose and its new requests, before `update`.
    void setDirector(const RecordPose& director, std::vector<DirectorRequest> requests);
    void snapFollow(const Vec3& position, float heading) { follow.snap(position, heading); }
    void update(const FollowCameraInput& in);
    // Radians, of the output pose's field of view.
    float verticalFieldOfView() const;

    void push(Entry entry, bool clear);
    void mergeOldestTwo();
    RecordPose entryPose(const Entry& entry, const Vec3& subject) const;
    RecordPose weightedPose(const std::vector<Entry>& list) const;

    FollowCamera follow;
    CameraRecords records;
    CameraRecordSelector selector;
    std::vector<Entry> entries;  // newest first
    RecordPose pose;             // the output
    RecordPose heldPose;         // the previous output, shown while a blocker record applies
    RecordPose directorPose;
    std::vector<DirectorRequest> directorRequests;
    std::vector<DirectorRequest> deferredRequests;  // end requests wait one update
    FilterRamp eyeRamp;
    FilterRamp lookRamp;

private:
    Entry newEntry(std::int32_t kind, float rate) const;
    void setRamps(float eye, float look);
    void followTakesOver(const FollowCameraInput& in, bool keep, float rate, bool clear);
    void handleDirectorRequest(const DirectorRequest& request, const FollowCameraInput& in);
};

// The camera manager's mode, switched by bullet time.
enum class CameraMode : std::uint8_t { gameplay = 0, rotFixedPreset = 1 };

struct CameraManagerModes {
    struct Change {
        CameraMode from = CameraMode::gameplay;
        CameraMode to = CameraMode::gameplay;
        bool changed = false;
    };

    CameraMode requested = CameraMode::gameplay;
    CameraMode current = CameraMode::gameplay;
    CameraMode previous = CameraMode::gameplay;
    bool changed = false;

    // Takes the requested mode when it differs from the current one.
    Change update();
};

// Bullet-time mode call 1 asks for gameplay, 2 for the fixed-rotation preset.
std::optional<CameraMode> bulletTimeRequestedMode(std::uint8_t call);
const char* cameraModeName(CameraMode mode);

}  // namespace vorel::runtime
