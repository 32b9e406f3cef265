// Bottom-screen map files: parse, then place markers through whatever matrix the bytes hold
// (zero, huge and non-finite weights included), as the minimap and the marker field do.
#include "frontend/level_map.hpp"
#include "frontend/map_markers.hpp"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 256) return 0;
    try {
        const vorel::frontend::MapFile file = vorel::frontend::parseMapFile({data, data + size});
        vorel::frontend::MapProjection projection;
        projection.file = file;
        projection.zoom = 1.55f;
        // The record follows from the input's length, not from one of its bytes, so the whole
        // input stays file data: 7 bytes give 7 % 3 = 1.
        projection.record = static_cast<int>(size % 3);
        projection.present = true;
        // The second point is passed again as the first coordinate pair below, so one pass has
        // both pairs equal and no distance between them. The third overflows a float when squared.
        const float points[][2] = {{0, 0}, {file.extra[0], file.extra[1]}, {1e30f, -1e30f}, {file.extra[2], 0}};
        std::vector<vorel::frontend::MapMarkerSource> sources;
        for (const auto& p : points) {
            const auto placement = vorel::frontend::placeMapMarker(projection, points[1][0], points[1][1], file.extra[2],
                                                                   p[0], p[1]);
            (void)vorel::frontend::roundedCoordinate(placement.x);
            (void)vorel::frontend::roundedCoordinate(placement.edgeY);
            (void)vorel::frontend::arrowRotation(placement);
            (void)vorel::frontend::mapPositionOnMap(projection, 0, 0, 0, p[0], p[1]);
            sources.push_back({static_cast<int>(sources.size()), p[0], p[1]});
        }
        vorel::frontend::MapMarkerField field;
        // Both calls go to one field, so the second starts from the state the first left. It also
        // takes its first argument from the file instead of a fixed 1/30.
        field.advance(1.0f / 30, projection, 0, 0, file.extra[0], sources);
        field.advance(file.halfWidth, projection, file.extra[1], 0, 0, sources);
    } catch (const std::exception&) {
    }
    return 0;
}
