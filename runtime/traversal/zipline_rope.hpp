#pragma once

// Zipline ropes and anchor poles: each line shown as a textured camera-facing strip between
// its anchors, and each anchor's pole turned to face along its line.

#include "assets/level.hpp"
#include "runtime/traversal/rope_draw.hpp"
#include "runtime/traversal/zipline.hpp"

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace vorel::runtime {

struct ZiplineRope {
    std::string texture;  // lower-cased "RopeTexture"; empty: no rope
    float width = 0.03f;  // "RenderWidth": the strip's reach to each side of the line
    bool fadeNearCamera = false;
};

// One rope per anchor, same index.
std::vector<ZiplineRope> loadZiplineRopes(const assets::Level& level,
                                          const std::function<const assets::Level*(const std::string&)>& lookup,
                                          const std::vector<ZiplineAnchor>& anchors);
// By the camera's distance from the line through the anchors: 255 from 5 on, -1 (too close to
// draw) up to 2, a fade in between.
int ziplineRopeAlpha(const ZiplineAnchor& a, const ZiplineAnchor& b, const float* camera);
std::array<RopeVertex, 4> ziplineRopeStrip(const float* from, const float* to, float width, const float* view,
                                           unsigned char alpha);
std::vector<RopeDraw> ziplineRopeDraws(const std::vector<ZiplineAnchor>& anchors, const std::vector<ZiplineRope>& ropes,
                                       const float* cameraPosition, const float* viewDirection,
                                       const ZiplineFilter& filter);
// The pole's node matrix: the placement for an unlinked anchor, else the anchor's own frame at
// its position.
std::array<float, 16> ziplineAnchorNode(const ZiplineAnchor& anchor, const std::array<float, 16>& placementMatrix);

}  // namespace vorel::runtime
