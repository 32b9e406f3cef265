// Camera records from a fuzzed level and camera file: the bounds come from the first bytes,
// the rest is the camera text. Whatever the values (NaN, huge, negative sizes, transforms
// out of range), construction either throws the parser's error or gives records that query,
// select, blend and drive the rig without fault.
#include "assets/level.hpp"
#include "runtime/player/camera_records.hpp"
#include "runtime/player/camera_rig.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <string>

namespace {

float floatAt(const std::uint8_t* p) {
    float f = 0;
    std::memcpy(&f, p, sizeof f);
    return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    constexpr std::size_t kBoundBytes = 20;
    const std::size_t bounds = std::min<std::size_t>(data[0] % 9, (size - 1) / kBoundBytes);
    vorel::assets::Level level;
    std::array<float, 16> matrix{};
    matrix[0] = matrix[5] = matrix[10] = matrix[15] = 1;
    level.boundMatrices = {matrix};
    static const char* const kNames[] = {"Camera1", "CameraFocus", "CameraBlocker", "CameraLookAt", "camera2", "Camera3"};
    for (std::size_t b = 0; b < bounds; ++b) {
        const std::uint8_t* p = data + 1 + b * kBoundBytes;
        vorel::assets::LevelBound bound;
        bound.name = kNames[p[0] % 6];
        bound.shape = p[1] % 8;
        bound.matrixIndex = p[2] % 3 == 0 ? 0 : (p[2] % 3 == 1 ? 255 : 7);
        bound.flag = p[3] & 1;
        bound.centre = {floatAt(p + 4), 0, floatAt(p + 8)};
        bound.extent = {floatAt(p + 12), 2, floatAt(p + 12)};
        bound.value = floatAt(p + 16);
        level.bounds.push_back(bound);
    }
    const std::size_t used = 1 + bounds * kBoundBytes;
    const std::string text(reinterpret_cast<const char*>(data + used), std::min<std::size_t>(size - used, 4096));
    try {
        vorel::runtime::CameraRig rig(level, text);
        rig.reset({0, 0, 0}, 0, 0);
        vorel::runtime::FollowCameraInput in;
        in.dt = 1.0f / 30;
        for (std::size_t i = 0; i < bounds; ++i) {
            const auto& bound = level.bounds[i];
            in.position = {bound.centre[0], 0, bound.centre[2]};
            if (i % 2 == 1) rig.setDirector(rig.pose, {{static_cast<std::int32_t>(i % 4 == 1 ? 0 : 1), 0.5f, i % 3 == 0}});
            rig.update(in);
            const auto set = vorel::runtime::queryCameraRecords(rig.records, in.position);
            (void)vorel::runtime::evaluateRecordPose(rig.records, set, in.position);
            (void)vorel::runtime::recordFadeSeconds(rig.records, set);
        }
        if (rig.entries.size() > vorel::runtime::CameraRig::kMaxEntries) __builtin_trap();
    } catch (const std::exception&) {
    }
    return 0;
}
