/*
 * Builds repeatable inputs for the traffic character grid: poses, characters and the box sets a
 * grid layout is made from. Characters start in fedCharacter, and scatteredCharacters then gives
 * each one a turned frame and a raised box. For grids, shapeBoxesOver and roomBoxesOver feed
 * gridLayoutOver, and fedGrid puts a feed on that layout and updates it once. No state outlives a
 * call.
 */
#include "tests/support/traffic_feed_fixture.hpp"

#include <cmath>

namespace vorel::testsupport {

using runtime::AiPose;
using runtime::AiVector;

AiPose identityFrame(const AiVector& position) { return {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, position}}; }

AiPose turnedFrame(float radians, const AiVector& position) {
    const float c = std::cos(radians), s = std::sin(radians);
    return {{{c, 0, -s}, {0, 1, 0}, {s, 0, c}, position}};
}

runtime::TrafficFedCharacter fedCharacter(std::uint32_t id, const AiVector& position, const AiVector& half,
                                          std::uint8_t classByte) {
    runtime::TrafficFedCharacter character;
    character.id = id;
    character.frame = identityFrame(position);
    character.boxHalfExtents = half;
    character.classByte = classByte;
    return character;
}

std::vector<runtime::TrafficFedCharacter> scatteredCharacters(std::uint32_t count, const AiVector& low,
                                                              const AiVector& high, std::uint32_t seed,
                                                              std::uint32_t firstId) {
    std::uint32_t state = seed;
    // Each draw advances the state, wrapping modulo 2^32, and keeps its top 24 bits, which a float
    // holds exactly, so the result lies in [0, 1). Seed 0 works too: the first draw is 3960563 /
    // 16777216, about 0.236.
    const auto unit = [&state] {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / 16777216.0f;
    };
    std::vector<runtime::TrafficFedCharacter> out;
    for (std::uint32_t k = 0; k < count; ++k) {
        AiVector p{};
        for (int i = 0; i < 3; ++i) p[i] = low[i] + (high[i] - low[i]) * unit();
        runtime::TrafficFedCharacter character = fedCharacter(firstId + k, p);
        // A character takes four draws, x, y, z and then the angle; an extra draw or another order
        // would change the whole scatter for a given seed.
        character.frame = turnedFrame(6.2831853f * unit(), p);
        // The lift equals the default half height of 0.9, so the box stands on the position.
        character.boxCentre = {0, 0.9f, 0};
        out.push_back(character);
    }
    return out;
}

std::vector<runtime::TrafficWorldBox> shapeBoxesOver(const AiVector& low, const AiVector& high) {
    // Two boxes: the first sets the lower corner, the second reaches past the upper one.
    std::vector<runtime::TrafficWorldBox> out(2);
    // On an axis from 0 to 8 these boxes span 0 to 4 and 4 to 12, while the room box of
    // roomBoxesOver spans -4 to 8; the two sets share 0 to 8.
    for (int i = 0; i < 3; ++i) {
        const float size = high[i] - low[i];
        out[0].centre[i] = low[i] + 0.25f * size;
        out[0].halfExtents[i] = 0.25f * size;
        out[1].centre[i] = high[i];
        out[1].halfExtents[i] = 0.5f * size;
    }
    return out;
}

std::vector<runtime::TrafficWorldBox> roomBoxesOver(const AiVector& low, const AiVector& high) {
    runtime::TrafficWorldBox box;
    for (int i = 0; i < 3; ++i) {
        const float size = high[i] - low[i];
        box.centre[i] = low[i] + 0.25f * size;
        box.halfExtents[i] = 0.75f * size;  // from low - 0.5 size to high
    }
    return {box};
}

runtime::TrafficGridLayout gridLayoutOver(const AiVector& low, const AiVector& high) {
    return runtime::buildTrafficGridLayout(shapeBoxesOver(low, high), roomBoxesOver(low, high));
}

runtime::TrafficCharacterFeed fedGrid(const AiVector& low, const AiVector& high,
                                      const std::vector<runtime::TrafficFedCharacter>& characters) {
    runtime::TrafficCharacterFeed feed(gridLayoutOver(low, high));
    feed.update(characters);
    return feed;
}

}  // namespace vorel::testsupport
