/*
 * Turns a level's camera bounds into records and works out from them how the camera stands for a
 * given position. The constructor gathers the bounds and then lays the camera text's settings over
 * them. queryCameraRecords returns the records around a position with their weights, and
 * CameraRecordSelector::update compares each answer with the previous one to tell a new camera
 * from a gradual blend. The pose, fade and filter functions read such a set. Sets hold indices, so
 * they mean something only for the record list they were made from.
 */
#include "runtime/player/camera_records.hpp"

#include "assets/config_text.hpp"
#include "assets/path_name_hash.hpp"
#include "runtime/script/script_arguments.hpp"

#include <algorithm>
#include <cmath>

namespace vorel::runtime {

namespace {

using Vec3 = std::array<float, 3>;

// A bound with this matrixIndex has no matrix; the constructor treats an index past the matrix
// list the same way.
constexpr std::uint8_t kNoTransform = 255;

bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// A camera-file number cut toward zero, saturating (NaN gives 0), before it is cut to a
// field's width.
std::int32_t cutNumber(double value) { return saturatedInt32(static_cast<float>(value)); }

float clampedSeconds(double value, float top) {
    // NaN counts as no blend rather than reaching the rig's rate as NaN.
    if (std::isnan(value)) return 0;
    // Clamped before narrowing, so even a huge value becomes `top`.
    return static_cast<float>(std::clamp(value, 0.0, static_cast<double>(top)));
}

void configure(CameraRecord& record, const assets::CameraSetup& setup) {
    // Replaces all earlier flags. Only the low 16 bits of the type survive.
    record.flags = static_cast<std::uint16_t>(static_cast<std::uint32_t>(setup.type) | kRecordConfigured);
    for (int a = 0; a < 3; ++a) {
        record.eye[a] = static_cast<float>(setup.location[a]);
        // Keeps the low byte and reads it as signed: 100 stays 100, but 200 becomes -56.
        record.lookOffset[a] = static_cast<std::int8_t>(static_cast<std::uint8_t>(cutNumber(setup.offset[a]) & 0xFF));
    }
    // Wraps instead of clamping: 59.9 becomes 59 and 300 becomes 44. The two filters below are
    // clamped to 0 to 50.
    record.fieldOfView = static_cast<std::uint8_t>(cutNumber(setup.fov) & 0xFF);
    record.eyeFilter = static_cast<std::uint8_t>(std::clamp(cutNumber(setup.filters[0]), 0, 50));
    record.lookFilter = static_cast<std::uint8_t>(std::clamp(cutNumber(setup.filters[1]), 0, 50));
    record.fadeSeconds = clampedSeconds(setup.blendTime, 20);
    record.depthOffset = static_cast<float>(setup.offset3d);
}

// The position in the record's own frame: relative to its centre along its transform's axes
// when it has one, then less its offset.
Vec3 localPoint(const CameraRecord& record, const Vec3& p) {
    Vec3 q = p;
    if (record.hasTransform) {
        const Vec3 d{p[0] - record.centre[0], p[1] - record.centre[1], p[2] - record.centre[2]};
        const auto& t = record.transform;
        // Projects on the transform's axis columns, which undoes its rotation as long as the axes
        // have unit length.
        for (int a = 0; a < 3; ++a) q[a] = t[4 * a] * d[0] + t[4 * a + 1] * d[1] + t[4 * a + 2] * d[2];
    }
    // A record without a transform carries its position in `offset`, so this step alone centres
    // the point for it.
    for (int a = 0; a < 3; ++a) q[a] -= record.offset[a];
    return q;
}

// Expects a point from localPoint. Shape 2 is a sphere of radius h[0], 4 and 6 are upright
// cylinders, the rest boxes. The cylinders exclude their surface, while the others include it.
bool inside(const CameraRecord& record, const Vec3& q) {
    const Vec3& h = record.halfExtents;
    switch (record.shape) {
    case 2: return std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]) <= h[0];
    case 4:
    case 6: return std::sqrt(q[0] * q[0] + q[2] * q[2]) < h[0] && std::fabs(q[1]) < h[1];
    default: return std::fabs(q[0]) <= h[0] && std::fabs(q[1]) <= h[1] && std::fabs(q[2]) <= h[2];
    }
}

// How deep the local point q lies in the record: the horizontal distance from q to where the
// ray from the record's centre through q (2 x the reach long) leaves the record's box, or to
// the ray's end when it does not leave it. Measured in the record's own frame, so a record
// weighs the same wherever the level puts it.
float recordWeight(const CameraRecord& record, const Vec3& q) {
    float dx = q[0], dz = q[2];
    const float flat = std::sqrt(dx * dx + dz * dz);
    if (flat > 1.1920929e-7f) {
        dx /= flat;
        dz /= flat;
    } else {
        // At the very centre there is no direction to follow, so +z is taken.
        dx = 0;
        dz = 1;
    }
    const float reach = 2 * record.weightReach;
    const float rx = dx * reach, rz = dz * reach;
    // 1 is the end of the ray; a side of the box further along than that is not reached.
    float best = 1;
    bool found = false;
    const float halfX = record.halfExtents[0], halfZ = record.halfExtents[2];
    if (rx != 0) {
        const float t = halfX / std::fabs(rx);
        // The crossing counts only where it lies within the z extent; otherwise the ray leaves
        // through a z side, which the next block finds.
        if (t < best && std::fabs(rz * t) <= halfZ) {
            best = t;
            found = true;
        }
    }
    if (rz != 0) {
        const float t = halfZ / std::fabs(rz);
        if (t < best && std::fabs(rx * t) <= halfX) {
            best = t;
            found = true;
        }
    }
    const float ex = found ? rx * best : rx;
    const float ez = found ? rz * best : rz;
    // With half extents of 4 and a reach of 10, a point at x = 1 weighs 4 - 1 = 3 and one at x =
    // 3.5 weighs 0.5. The weight thus runs down to zero at the box's side, so a blend changes
    // smoothly as a record is left.
    return std::sqrt((ex - q[0]) * (ex - q[0]) + (ez - q[2]) * (ez - q[2]));
}

bool validIndex(const CameraRecords& records, std::int32_t index) {
    return index >= 0 && static_cast<std::size_t>(index) < records.records.size();
}

const CameraRecord* firstRecord(const CameraRecords& records, const CameraRecordSet& set) {
    // Gives null for an empty set and for an index that names no record, so callers need their own
    // fallback.
    if (set.indices.empty() || !validIndex(records, set.indices[0])) return nullptr;
    return &records.records[static_cast<std::size_t>(set.indices[0])];
}

bool sharesIndex(const CameraRecordSet& a, const CameraRecordSet& b) {
    for (const std::int32_t i : a.indices) {
        if (std::find(b.indices.begin(), b.indices.end(), i) != b.indices.end()) return true;
    }
    return false;
}

CameraRecordSet noRecord() { return {{kRoomRecord}, {1}}; }

}  // namespace

CameraRecords::CameraRecords(const assets::Level& level, const std::string& cameraText) {
    for (std::size_t b = 0; b < level.bounds.size(); ++b) {
        const assets::LevelBound& bound = level.bounds[b];
        // The prefix test is case-sensitive, unlike the matching of setup names further down.
        if (bound.name.rfind("Camera", 0) != 0 || contains(bound.name, "LookAt")) continue;
        CameraRecord record;
        record.name = bound.name;
        record.focus = contains(bound.name, "Focus");
        record.blocker = contains(bound.name, "Blocker");
        record.shape = bound.shape;
        record.enabled = bound.flag != 0;
        // Skipped bounds make record positions differ from bound positions; setBoundsEnabled needs
        // the original one.
        record.boundIndex = static_cast<std::int64_t>(b);
        record.weightReach = bound.value;
        record.halfExtents = bound.extent;
        if (bound.matrixIndex == kNoTransform || bound.matrixIndex >= level.boundMatrices.size()) {
            record.offset = bound.centre;
            // Spheres and cylinders without a matrix use their first extent on all axes, so such a
            // cylinder's half height equals its radius.
            if (record.shape == 2 || record.shape == 4) {
                record.halfExtents[1] = record.halfExtents[0];
                record.halfExtents[2] = record.halfExtents[0];
            }
        } else {
            record.hasTransform = true;
            record.transform = level.boundMatrices[bound.matrixIndex];
            // Shifts the record's own copy of the matrix. `centre` is read afterwards so that it
            // includes the shift.
            for (int a = 0; a < 3; ++a) record.transform[12 + a] += bound.centre[a];
            record.centre = {record.transform[12], record.transform[13], record.transform[14]};
        }
        records.push_back(std::move(record));
    }
    // Records that no setup names keep their defaults and lack kRecordConfigured.
    if (cameraText.empty()) return;
    for (const assets::CameraSetup& setup : assets::parseCameraFollow(cameraText)) {
        if (setup.block != "Bound") continue;
        const std::string wanted = assets::lowerAscii(setup.name);
        for (CameraRecord& record : records) {
            if (assets::lowerAscii(record.name) == wanted) {
                configure(record, setup);
                // Only the first record of a name is configured. A later setup with the same name
                // overwrites the earlier one.
                break;
            }
        }
    }
}

void CameraRecords::setBoundsEnabled(const std::vector<std::uint8_t>& enabled) {
    for (CameraRecord& record : records) {
        // A record whose bound lies past the end of the list keeps its current setting.
        if (record.boundIndex >= 0 && static_cast<std::size_t>(record.boundIndex) < enabled.size()) {
            record.enabled = enabled[static_cast<std::size_t>(record.boundIndex)] != 0;
        }
    }
}

CameraRecordSet queryCameraRecords(const CameraRecords& records, const std::array<float, 3>& position) {
    std::vector<std::int32_t> members;
    std::vector<Vec3> local;
    for (std::size_t i = 0; i < records.records.size(); ++i) {
        const CameraRecord& record = records.records[i];
        if (!record.enabled) continue;
        const Vec3 q = localPoint(record, position);
        if (!inside(record, q)) continue;
        // `members` and `local` run in parallel, so an entry must be added to or erased from both.
        members.push_back(static_cast<std::int32_t>(i));
        local.push_back(q);
    }
    if (members.empty()) return noRecord();

    // A later record that overlaps a kept one by 0.5 or less on some axis is dropped.
    const auto place = [&](std::int32_t i, int a) {
        const CameraRecord& r = records.records[static_cast<std::size_t>(i)];
        // The position is in `offset` without a transform and in `centre` with one, so the sum
        // serves both.
        return r.offset[a] + r.centre[a];
    };
    // Record order decides who stays, as only the later one of a pair is dropped. After an erase k
    // stands still, because the next member has moved into its place.
    for (std::size_t j = 0; j < members.size(); ++j) {
        for (std::size_t k = j + 1; k < members.size();) {
            const CameraRecord& rj = records.records[static_cast<std::size_t>(members[j])];
            const CameraRecord& rk = records.records[static_cast<std::size_t>(members[k])];
            float least = 0;
            for (int a = 0; a < 3; ++a) {
                // Half extents 2 and 3 with centres 4.6 apart overlap by 0.4, which is too little.
                // The extents are compared along world axes, without the records' rotation.
                const float overlap =
                    rj.halfExtents[a] + rk.halfExtents[a] - std::fabs(place(members[j], a) - place(members[k], a));
                least = a == 0 ? overlap : std::min(least, overlap);
            }
            if (least <= 0.5f) {
                members.erase(members.begin() + static_cast<std::ptrdiff_t>(k));
                local.erase(local.begin() + static_cast<std::ptrdiff_t>(k));
            } else {
                ++k;
            }
        }
    }

    for (std::size_t j = 0; j < members.size(); ++j) {
        const CameraRecord& record = records.records[static_cast<std::size_t>(members[j])];
        // The first focus or blocker record takes the camera alone. Those dropped by the overlap
        // pass no longer count.
        if (record.focus || record.blocker) return {{members[j]}, {1}};
    }

    CameraRecordSet set{members, std::vector<float>(members.size(), 1.0f)};
    if (members.size() < 2) return set;
    float sum = 0;
    for (std::size_t j = 0; j < members.size(); ++j) {
        set.weights[j] = recordWeight(records.records[static_cast<std::size_t>(members[j])], local[j]);
        sum += set.weights[j];
    }
    // Happens when the point sits on the edge of every record. Written this way the test also
    // catches NaN, and the division below stays valid.
    if (!(sum > 0)) return {{members[0]}, {1}};
    // Weights of 3 and 1 become 0.75 and 0.25.
    for (float& w : set.weights) w /= sum;
    return set;
}

std::int32_t CameraRecordSelector::update(const std::array<float, 3>& position) {
    const CameraRecordSet next = records != nullptr ? queryCameraRecords(*records, position) : noRecord();
    // An empty `current`, as before the first set is stored, always goes on to count as a change.
    if (!current.indices.empty() && sharesIndex(current, next)) {
        changed = false;
        // The same records with new weights: the blend moves on, and the previous `change` value
        // is returned again.
        if (next.indices == current.indices) {
            current = next;
            if (next.indices.size() > 1) pushed = next;
            return change;
        }
        // Going from {3} to {3, 5} shares record 3 with the last pushed set, so it is taken over
        // without reporting a change.
        if (sharesIndex(next, pushed)) {
            pushed = next;
            current = next;
            return change;
        }
    }
    changed = true;
    if (next.indices.size() == 1 && next.indices[0] == kRoomRecord) {
        // 1 reports leaving all records and 2 a new set of them. `pushed` is not touched here and
        // still holds the last record set.
        change = 1;
        current = next;
    } else {
        change = 2;
        pushed = next;
        current = next;
    }
    return change;
}

RecordPose evaluateRecordPose(const CameraRecords& records, const CameraRecordSet& set,
                              const std::array<float, 3>& subject) {
    RecordPose pose;
    float spread = 0;
    std::size_t used = 0;
    for (std::size_t j = 0; j < set.indices.size() && j < set.weights.size(); ++j) {
        // A skipped index's weight is not shared out among the others; with no valid index the
        // default pose is returned.
        if (!validIndex(records, set.indices[j])) continue;
        const CameraRecord& record = records.records[static_cast<std::size_t>(set.indices[j])];
        const float w = set.weights[j];
        Vec3 e{}, l{};
        for (int a = 0; a < 3; ++a) {
            // The shift steps from the X flag to Y and Z, so the three flags must be neighbouring
            // bits in that order.
            const bool absolute = (record.flags & (kRecordEyeAbsoluteX << a)) != 0;
            e[a] = record.eye[a] + (absolute ? 0 : subject[a]);
        }
        for (int a = 0; a < 3; ++a) {
            const float o = record.lookOffset[a];
            // Looking from the eye overrides the follow flags on every axis.
            if (record.flags & kRecordLookFromEye) {
                l[a] = e[a] + o;
            } else if (record.flags & (kRecordLookFollowsX << a)) {
                // A following axis adds the offset to a fixed eye; with a moving eye it looks
                // straight at the subject and the offset is ignored.
                l[a] = (record.flags & (kRecordEyeAbsoluteX << a)) ? e[a] + o : subject[a];
            } else {
                l[a] = subject[a] + o;
            }
        }
        const Vec3 d{l[0] - e[0], l[1] - e[1], l[2] - e[2]};
        for (int a = 0; a < 3; ++a) {
            pose.target[a] += w * l[a];
            pose.eye[a] += w * e[a];
        }
        pose.fieldOfView += w * static_cast<float>(record.fieldOfView);
        pose.depthOffset += w * record.depthOffset;
        spread += w * std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        ++used;
    }
    if (used > 1) {
        // Blended eyes keep the weighted viewing distance from the blended target.
        Vec3 u{pose.eye[0] - pose.target[0], pose.eye[1] - pose.target[1], pose.eye[2] - pose.target[2]};
        const float len = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
        if (len != 0) {
            for (float& c : u) c /= len;
        }
        // Averaging pulls eyes together: two at 10 on opposite sides of one target, weighted 0.75
        // and 0.25, average to a distance of 5, and this puts the eye back at 10. If eye and
        // target coincide, u is zero and they stay together.
        for (int a = 0; a < 3; ++a) pose.eye[a] = pose.target[a] + u[a] * spread;
    }
    return pose;
}

float recordFadeSeconds(const CameraRecords& records, const CameraRecordSet& set) {
    float sum = 0;
    std::size_t count = 0;
    for (const std::int32_t i : set.indices) {
        if (!validIndex(records, i)) continue;
        sum += records.records[static_cast<std::size_t>(i)].fadeSeconds;
        ++count;
    }
    // A plain mean that ignores the weights: 2 and 4 seconds give 3.
    return count == 0 ? 0 : sum / static_cast<float>(count);
}

std::uint8_t recordEyeFilter(const CameraRecords& records, const CameraRecordSet& set) {
    const CameraRecord* first = firstRecord(records, set);
    // Filters are not blended; the first record decides, and a default record supplies the value
    // when there is none.
    return first != nullptr ? first->eyeFilter : CameraRecord{}.eyeFilter;
}

std::uint8_t recordLookFilter(const CameraRecords& records, const CameraRecordSet& set) {
    const CameraRecord* first = firstRecord(records, set);
    return first != nullptr ? first->lookFilter : CameraRecord{}.lookFilter;
}

bool blocksCamera(const CameraRecords& records, const CameraRecordSet& set) {
    const CameraRecord* first = firstRecord(records, set);
    // Looking at the first record is enough, because queryCameraRecords returns a blocker as a set
    // of its own.
    return first != nullptr && first->blocker;
}

}  // namespace vorel::runtime
