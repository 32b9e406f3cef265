#pragma once

// The collision benchmarks' world: 300 terrain patches of 1-unit squares with gentle hills
// and two crossing walls each, laid out 20 to a row.

#include "runtime/world/collision_world.hpp"
#include "tests/support/collision_fixture.hpp"

#include <cmath>
#include <cstdint>
#include <vector>

namespace vorel::bench {

inline constexpr int kPatchEntries = 300;
inline constexpr int kPatchesPerRow = 20;

struct PatchWorld {
    runtime::CollisionWorld world;
    float width = 0;  // of the whole world along x
    float depth = 0;
};

// The terrain's height at (x, z), where it lies on a grid point.
inline float patchHeight(float x, float z) {
    return 0.4f * std::sin(x * 0.3f) * std::cos(z * 0.2f);
}

// Patches of `columns` x `rows` squares: 300 x (2 x columns x rows + 8) triangles.
inline PatchWorld patchWorld(std::uint32_t columns, std::uint32_t rows) {
    PatchWorld out;
    for (int e = 0; e < kPatchEntries; ++e) {
        const float x0 = static_cast<float>(e % kPatchesPerRow) * columns;
        const float z0 = static_cast<float>(e / kPatchesPerRow) * rows;
        // The fixture's box tree splits triangles by list order, so the walls go first and
        // stand at the corner where the first row starts: every leaf stays a compact box.
        std::vector<testsupport::FixtureTriangle> triangles;
        const float cx = x0 + 1.5f, cz = z0 + 1.5f;
        for (const auto& w : {testsupport::wall(cx - 1.5f, cz, cx + 1.5f, cz, -0.5f, 2.5f),
                              testsupport::wall(cx, cz + 1.5f, cx, cz - 1.5f, -0.5f, 2.5f)}) {
            triangles.insert(triangles.end(), w.begin(), w.end());
        }
        const auto ground = testsupport::terrain(x0, z0, 1, columns, rows, [&](std::uint32_t ix, std::uint32_t iz) {
            return patchHeight(x0 + ix, z0 + iz);
        });
        triangles.insert(triangles.end(), ground.begin(), ground.end());
        runtime::CollisionWorld::Entry entry;
        entry.item = testsupport::collisionItem(triangles);
        entry.layer = 1;
        entry.defaultEnabled = true;
        out.world.entries.push_back(std::move(entry));
    }
    out.width = static_cast<float>(kPatchesPerRow * columns);
    out.depth = static_cast<float>((kPatchEntries / kPatchesPerRow) * rows);
    return out;
}

}  // namespace vorel::bench
