// The placement, light, fog and drawable queries over whatever level parses, with the level
// doubling as the class level of its own objects so that the replace rule sees both sides.
#include "assets/archive.hpp"
#include "assets/drawables.hpp"
#include "assets/level.hpp"
#include "assets/object_placements.hpp"
#include "assets/placements.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// An archive with no entries, so every model is missing and every class must come from the
// lookup below. Written once: the archive reader opens a file.
vorel::assets::VaskArchive& emptyArchive() {
    static const std::unique_ptr<vorel::assets::VaskArchive> archive = [] {
        char path[] = "/tmp/fuzz_level_queries_XXXXXX";
        const int fd = mkstemp(path);
        if (fd < 0) std::abort();
        std::FILE* file = fdopen(fd, "wb");
        const unsigned char header[20] = {'V', 'A', 'S', 'K', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 20, 0, 0, 0};
        if (file == nullptr || std::fwrite(header, 1, sizeof header, file) != sizeof header) std::abort();
        std::fclose(file);
        auto opened = std::make_unique<vorel::assets::VaskArchive>(path);
        std::remove(path);
        return opened;
    }();
    return *archive;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vorel::assets::Level level;
    try {
        level = vorel::assets::parseLevel(std::vector<std::uint8_t>(data, data + size));
    } catch (const std::exception&) {
        return 0;
    }
    // Classes whose names have an odd length have no class level.
    const vorel::assets::ClassLookup lookup = [&level](const std::string& name) -> const vorel::assets::Level* {
        return name.size() % 2 == 0 ? &level : nullptr;
    };
    try {
        for (const vorel::assets::Placement& p : vorel::assets::placements(level)) {
            vorel::assets::placementMatrix(p);
            vorel::assets::meshModelPath(p.meshName);
            vorel::assets::objectStart(level, p.name);
        }
        vorel::assets::playerStart(level);
        vorel::assets::characterAppearance(level);
        for (const vorel::assets::Placement& p : vorel::assets::objectPlacements(level, lookup)) {
            if (p.objectIndex >= level.objects.size()) __builtin_trap();
            vorel::assets::placementMatrix(p);
        }
        vorel::assets::fogObjects(level, lookup);
        for (const vorel::assets::LightObject& light : vorel::assets::lightObjects(level, lookup)) {
            vorel::assets::placementMatrix(light.placement);
        }
        const vorel::assets::DrawableObjects d = vorel::assets::drawableObjects(emptyArchive(), level, lookup);
        // Nothing has a model here, so nothing can be a prop.
        if (!d.props.empty() || !d.superBricks.empty() || !d.markers.empty()) __builtin_trap();
    } catch (const std::exception&) {
    }
    return 0;
}
