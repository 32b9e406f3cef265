/*
 * Takes each stud from waiting through flying to banked. update() tests waiting studs against the
 * player's point, reports new pickups by index and steers flying ones toward target. When a flight
 * ends it calls bank(), which raises the shared total and queues an entry for takeBanked() to hand
 * over. The free functions at the end turn ticks, a player pose or a screen pixel into a sprite
 * frame, a pickup point and a world point.
 */
#include "runtime/props/studs.hpp"

#include "runtime/script/script_arguments.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vorel::runtime {

namespace {

float distance(const std::array<float, 3>& a, const std::array<float, 3>& b) {
    const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

std::int32_t pickupWait(float d) {
    // At distance 4 this is 2.5 / 0.23 = 10.8, so 10 updates. From about 8.4 outward the clamp
    // holds it at 30, so a far stud is still looked at again.
    return std::clamp<std::int32_t>(saturatedInt32((d - kPickupReach) / 0.23f), 0, 30);
}

StudField::StudField(const std::vector<StudSpawn>& spawns) {
    studs.reserve(spawns.size());
    for (const StudSpawn& spawn : spawns) {
        Stud stud;
        stud.kind = spawn.kind;
        stud.group = spawn.group;
        stud.position = {spawn.position[0], spawn.position[1] + 0.56f, spawn.position[2]};
        // update() skips hidden studs, so a grouped stud can't be collected until its state is set
        // to waiting.
        stud.state = spawn.group == 0 ? StudState::waiting : StudState::hidden;
        studs.push_back(stud);
    }
}

std::vector<StudCollected> StudField::update(float dt, const std::array<float, 3>& point) {
    std::vector<StudCollected> collected;
    for (std::size_t i = 0; i < studs.size(); ++i) {
        Stud& stud = studs[i];
        if (stud.state == StudState::waiting) {
            const std::int32_t before = stud.countdown;
            stud.countdown = before - 1;
            // The value before the decrement decides: a countdown of 10 tests on the tenth update
            // from now, while 0 and 1 both test on the next one.
            if (before > 1) continue;
            const float d = distance(stud.position, point);
            if (d < kPickupReach) {
                stud.state = StudState::flying;
                stud.timer = 1;
                collected.push_back({i, stud.kind, kStudCollectSounds[stud.kind & 3]});
            } else {
                stud.countdown = pickupWait(d);
            }
        } else if (stud.state == StudState::flying) {
            stud.timer -= dt;
            // Written as a negation so that a NaN timer also ends the flight.
            if (!(stud.timer > 0)) {
                stud.state = StudState::banked;
                bank(stud.kind);
            } else if (target) {
                // The share of the remaining way to cover now. With dt at 1/30 it grows from 1/29
                // to 1 at the last step, which lands the stud on the target even if the target
                // moved.
                const float share = 1 / (stud.timer * 30);
                for (int c = 0; c < 3; ++c) stud.position[c] += ((*target)[c] - stud.position[c]) * share;
            }
        }
    }
    return collected;
}

void StudField::bank(StudKind kind) {
    // The sum is 64-bit, so it can't wrap before the cap applies. A stud banked at the cap still
    // queues an entry.
    total = std::min(total + kStudValues[kind & 3], kStudTotalLimit);
    banked.push_back({kind, total});
}

std::vector<StudBanked> StudField::takeBanked() { return std::exchange(banked, {}); }

std::size_t StudField::count(StudState state) const {
    return static_cast<std::size_t>(std::count_if(studs.begin(), studs.end(), [&](const Stud& s) { return s.state == state; }));
}

std::uint32_t studSpriteFrame(std::uint32_t ticks) { return ticks / 200 % 16; }

std::array<float, 3> studPickupPoint(float x, float y, float z, float heading) {
    return {x + 0.08f * std::sin(heading), y + 1.153f, z + 0.08f * std::cos(heading)};
}

std::array<float, 3> unprojectTopScreen(float px, float py, float depth, const std::array<float, 3>& camera, float yaw,
                                        float pitch, float verticalFieldOfView) {
    const float cy = std::cos(yaw), sy = std::sin(yaw), cp = std::cos(pitch), sp = std::sin(pitch);
    // With yaw and pitch 0 the camera looks along +z, with right +x and up +y; positive pitch
    // looks up.
    const std::array<float, 3> forward{cp * sy, sp, cp * cy};
    const std::array<float, 3> right{cy, 0, -sy};
    const std::array<float, 3> up{-sy * sp, cp, -sp * cy};
    const float t = std::tan(verticalFieldOfView / 2);
    // Pixel 200 is the centre and gives 0, 400 the right edge; 1.6666666 is the 400:240 aspect.
    // Depth is measured along forward, not along the slanted ray.
    const float a = (px / 200 - 1) * depth * t * 1.6666666f;
    const float b = (1 - py / 120) * depth * t;
    std::array<float, 3> out{};
    for (int c = 0; c < 3; ++c) out[c] = camera[c] + depth * forward[c] + a * right[c] + b * up[c];
    return out;
}

}  // namespace vorel::runtime
