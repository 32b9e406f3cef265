#pragma once

// Fixed cameras placed by the level: bounds named "Camera..." give camera records, the
// level's camera file configures them, and while the subject stands inside some of them the
// rig blends their poses.

#include "assets/level.hpp"
#include "runtime/player/camera_pose.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vorel::runtime {

// Record flag bits.
inline constexpr std::uint16_t kRecordEyeAbsoluteX = 0x1;  // 0x2, 0x4: y, z
inline constexpr std::uint16_t kRecordLookFollowsX = 0x8;  // 0x10, 0x20: y, z
inline constexpr std::uint16_t kRecordConfigured = 0x80;   // set for every configured record
inline constexpr std::uint16_t kRecordLookFromEye = 0x400;

struct CameraRecord {
    std::string name;
    bool focus = false;    // the name holds "Focus": wins alone
    bool blocker = false;  // the name holds "Blocker": holds the previous pose
    std::uint16_t flags = 0;
    std::array<float, 3> eye{};
    std::array<std::int8_t, 3> lookOffset{};
    std::uint8_t fieldOfView = 43;  // degrees
    float fadeSeconds = 0.85f;
    float depthOffset = 5;
    std::uint8_t eyeFilter = 32;
    std::uint8_t lookFilter = 28;
    std::uint8_t shape = 0;  // 2 sphere, 4 and 6 upright cylinder, else box
    bool enabled = false;
    std::int64_t boundIndex = 0;
    float weightReach = 0;
    std::array<float, 3> offset{};  // the bound's position when it has no transform
    std::array<float, 3> halfExtents{};
    bool hasTransform = false;
    std::array<float, 16> transform{};  // column order, the bound's position in its translation
    std::array<float, 3> centre{};      // the transform's translation
};

class CameraRecords {
public:
    // One record per qualifying bound, in bound order; a non-empty camera file that does not
    // parse throws the parser's error.
    CameraRecords(const assets::Level& level, const std::string& cameraText);

    // Records whose bound lies inside the vector follow its byte (non-zero: enabled).
    void setBoundsEnabled(const std::vector<std::uint8_t>& enabled);

    std::vector<CameraRecord> records;
};

// Record indexes with weights summing to 1; the single index kRoomRecord means none applies.
struct CameraRecordSet {
    std::vector<std::int32_t> indices;
    std::vector<float> weights;

    bool operator==(const CameraRecordSet&) const = default;
};

inline constexpr std::int32_t kRoomRecord = -1;

// The records around a position, thinned, and weighted by how deep the position lies in each.
CameraRecordSet queryCameraRecords(const CameraRecords& records, const std::array<float, 3>& position);

// Remembers the current record set and reports when it changes.
struct CameraRecordSelector {
    const CameraRecords* records = nullptr;
    std::int32_t change = 0;  // 1: became the no-record set, 2: became a set of records
    bool changed = false;     // this update
    CameraRecordSet current;
    CameraRecordSet pushed;  // the set that last counted as a change

    std::int32_t update(const std::array<float, 3>& position);
};

// The weighted pose of a set at the subject's position; all zero for an empty set.
RecordPose evaluateRecordPose(const CameraRecords& records, const CameraRecordSet& set,
                              const std::array<float, 3>& subject);
// The mean fade time of the set's records; 0 for an empty set.
float recordFadeSeconds(const CameraRecords& records, const CameraRecordSet& set);
// The first record's filters (a record's defaults when the set names none).
std::uint8_t recordEyeFilter(const CameraRecords& records, const CameraRecordSet& set);
std::uint8_t recordLookFilter(const CameraRecords& records, const CameraRecordSet& set);
bool blocksCamera(const CameraRecords& records, const CameraRecordSet& set);

}  // namespace vorel::runtime
