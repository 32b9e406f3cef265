#pragma once

// The look of a build-it: each brick's flight from the pile into the finished object, and the
// jiggle of the unbuilt bricks while the player stands by.

#include "assets/anim.hpp"
#include "assets/archive.hpp"
#include "assets/model.hpp"
#include "runtime/props/prop_nodes.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vorel::runtime {

struct BuilditBrick {
    std::uint64_t node = 0;  // the model node that draws the brick
    NodePose from;           // in the pile
    NodePose to;             // in the finished object
};

struct BuilditBricks {
    std::vector<BuilditBrick> bricks;  // in model node order

    // "models/<f>/<f>_buildit.bfnanm" with f the lower-cased folder of the model name.
    static std::string animationPath(const std::string& modelName);
    static BuilditBricks of(const assets::Model& model, const assets::Animation* animation);
    // No bricks when the model is not in the archive.
    static BuilditBricks load(assets::VaskArchive& archive, const std::string& modelName);

    // Moves every brick's end pose into the given frame (applied after the pose).
    void buildAt(const std::array<float, 16>& frame);
    // Throws std::out_of_range past the last brick.
    std::array<float, 16> matrix(std::uint64_t n, float t) const;
};

struct BuilditWobbleBrick {
    float amplitude = 0;
    float speed = 0;   // degrees per update
    float phase = 0;   // degrees
    float offset = 0;  // vertical offset drawn
};

struct BuilditWobbleHit {
    std::uint64_t brick = 0;
    float factor = 0;
};

struct BuilditWobble {
    std::vector<BuilditWobbleBrick> bricks;
    bool wasActive = false;

    BuilditWobble() = default;
    BuilditWobble(std::uint64_t count, const std::function<float()>& random);

    // One update: masked-off bricks rest, the others jiggle while `active`.
    std::vector<BuilditWobbleHit> update(bool active, const std::vector<bool>& mask,
                                         const std::function<float()>& random);
};

}  // namespace vorel::runtime
