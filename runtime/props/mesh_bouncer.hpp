#pragma once

// What a prop's class level adds to the prop: its placed children (some of them spinning,
// bobbing mesh bouncers) and the drawable props nested inside it.

#include "assets/archive.hpp"
#include "assets/level.hpp"
#include "assets/object_classes.hpp"
#include "assets/placements.hpp"

#include <array>
#include <vector>

namespace vorel::runtime {

struct MeshBouncerParams {
    float revsPerMin = 0;    // "RevsPerMin"
    float bouncePerMin = 0;  // "BouncePerMin"
    float bounceAmount = 0;  // "BounceAmount"
};

struct PropChild {
    assets::Placement placement;
    bool meshBouncer = false;  // class name exactly "dummymeshbouncer"
    MeshBouncerParams bouncer;
};

// Every placement of the class level with a mesh, bouncers marked with their parameters
// (a missing or non-float parameter reads as 0).
std::vector<PropChild> propChildren(const assets::Level& classLevel, const assets::ClassLookup& classLookup);

// A part that spins about its vertical axis and bobs. Its clock wraps at 60 s, so spin and
// bob restart their phase every minute (seamless for whole turns and cycles per minute).
class MeshBouncer {
public:
    MeshBouncer(const std::array<float, 16>& base, const MeshBouncerParams& params);
    void update(float dt);
    std::array<float, 16> matrix() const;

    std::array<float, 16> base{};
    float spinRate = 0;  // radians per second
    float bobRate = 0;   // cycles per second
    float bobAmount = 0;
    float clock = 0;
};

// The drawable props placed in a prop's class level, wheels left out; none for a class level
// without objects or with a "startup" script.
std::vector<assets::Placement> nestedProps(assets::VaskArchive& archive, const assets::Level& classLevel,
                                           const assets::ClassLookup& classLookup);

}  // namespace vorel::runtime
