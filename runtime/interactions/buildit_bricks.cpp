/*
 * Turns the mesh nodes of a model into bricks that fly from one pose to another, and computes the
 * small hops of bricks whose progress is not yet 1. Both poses come from the first and last frame
 * of the animation track that matches the node's name, or from the node itself without one.
 * buildAt moves the end poses, so it has to run before matrix is asked for a flight that ends
 * there. The wobble is separate state, advanced one step per update under a mask taken from the
 * object's progress.
 */
#include "runtime/interactions/buildit_bricks.hpp"

#include "assets/path_name_hash.hpp"
#include "assets/placements.hpp"
#include "runtime/interactions/buildits.hpp"

#include <cmath>
#include <numbers>

namespace vorel::runtime {

namespace {

float sinDegrees(float degrees) {
    return static_cast<float>(std::sin(static_cast<double>(degrees) * std::numbers::pi / 180.0));
}

// With random() between 0 and 1, a brick starts at 0 to 180 degrees, hops 0.2 to 0.5 high and
// advances 15 to 25 degrees per update, so the bricks don't move in step.
BuilditWobbleBrick freshWobble(const std::function<float()>& random) {
    BuilditWobbleBrick b;
    b.phase = 180.0f * random();
    b.amplitude = 0.3f * random() + 0.2f;
    b.speed = 10.0f * random() + 15.0f;
    return b;
}

}  // namespace

std::string BuilditBricks::animationPath(const std::string& modelName) {
    // Without a slash, find gives npos and the whole name is the folder; "Car/Body" gives
    // models/car/car_buildit.bfnanm.
    const std::string folder = assets::lowerAscii(modelName.substr(0, modelName.find('/')));
    return "models/" + folder + "/" + folder + "_buildit.bfnanm";
}

BuilditBricks BuilditBricks::of(const assets::Model& model, const assets::Animation* animation) {
    const PropNodes nodes = PropNodes::of(model);
    const bool animated = animation && animation->frames > 0 && !animation->objectNames.empty();
    BuilditBricks result;
    for (std::uint64_t i = 0; i < nodes.meshes.size(); ++i) {
        // Skipped nodes make brick numbers differ from node numbers, so each brick keeps its node
        // index.
        if (nodes.meshes[i] < 0) continue;
        BuilditBrick brick{i, nodePoseOf(nodes.matrices[i]), {}};
        brick.to = brick.from;
        if (animated && i < model.nodeNames.size()) {
            const std::string name = assets::lowerAscii(model.nodeNames[i]);
            for (std::uint64_t t = 0; t < animation->objectNames.size(); ++t) {
                if (assets::lowerAscii(animation->objectNames[t]) != name) continue;
                brick.from = nodePoseOf(assets::objectAnimationMatrix(*animation, t, 0));
                brick.to = nodePoseOf(assets::objectAnimationMatrix(*animation, t, animation->frames - 1));
                break;
            }
        }
        result.bricks.push_back(brick);
    }
    return result;
}

BuilditBricks BuilditBricks::load(assets::VaskArchive& archive, const std::string& modelName) {
    const assets::VaskEntry* entry = archive.find(assets::meshModelPath(modelName));
    if (!entry) return {};
    const assets::Model model = archive.parse(*entry, assets::parseModel);
    if (const assets::VaskEntry* anim = archive.find(animationPath(modelName))) {
        const assets::Animation animation = archive.parse(*anim, assets::parseAnimation);
        return of(model, &animation);
    }
    return of(model, nullptr);
}

// Each call multiplies onto the previous end pose, so calling it twice applies the frame twice.
void BuilditBricks::buildAt(const std::array<float, 16>& frame) {
    for (BuilditBrick& brick : bricks) brick.to = nodePoseOf(assets::multiply(nodeMatrixOf(brick.to), frame));
}

std::array<float, 16> BuilditBricks::matrix(std::uint64_t n, float t) const {
    const BuilditBrick& brick = bricks.at(n);
    return nodeFlight(brick.from, brick.to, t);
}

BuilditWobble::BuilditWobble(std::uint64_t count, const std::function<float()>& random) {
    bricks.reserve(count);
    for (std::uint64_t i = 0; i < count; ++i) bricks.push_back(freshWobble(random));
}

std::vector<BuilditWobbleHit> BuilditWobble::update(bool active, const std::vector<bool>& mask,
                                                    const std::function<float()>& random) {
    std::vector<BuilditWobbleHit> hits;
    int wraps = 0;
    for (std::uint64_t i = 0; i < bricks.size(); ++i) {
        BuilditWobbleBrick& b = bricks[i];
        if (i >= mask.size() || !mask[i]) {
            b.offset = 0;
        } else if (active) {
            b.offset = sinDegrees(b.phase) * b.amplitude;
            b.phase += b.speed;
            if (b.phase > 180.0f) {
                // A phase of 170 with speed 20 reaches 190 and wraps to 10. At most three wraps
                // per update report a hit, but the others still draw a new height and speed.
                if (++wraps <= 3) hits.push_back({i, 1.1f - 0.2f * random()});
                b.phase -= 180.0f;
                b.amplitude = 0.3f * random() + 0.2f;
                b.speed = 10.0f * random() + 15.0f;
            }
        } else if (wasActive) {
            b.offset = 0;
        }
    }
    wasActive = active;
    return hits;
}

void BuilditSet::updateWobble(BuilditObject& object, const float* playerPosition) {
    const BuilditState& s = object.state;
    if (s.state != s.next || (s.state != 2 && s.state != 8)) return;
    std::vector<bool> mask(s.progress.size());
    for (std::size_t i = 0; i < mask.size(); ++i) {
        // In state 8 the brick in flight is masked out, which holds its offset at 0.
        const bool flying = s.state == 8 && static_cast<std::int64_t>(i) == s.brick;
        mask[i] = !flying && s.progress[i] != 1.0f;
    }
    const bool active = object.hasZone && inZone(object, playerPosition);
    object.wobble.update(active, mask, [this] { return randomUnit(); });
}

}  // namespace vorel::runtime
