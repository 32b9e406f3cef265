/*
 * Writes traffic junctions into a level as objects with numbered text and reference parameters.
 * crossroadsLevel lays an incoming and an outgoing path for each arm, collects their names in a
 * TrafficJunctionSpec and hands it to addTrafficJunction, which appends the light objects and then
 * the junction. Paths and lights are tied to the junction by name alone, so the names in the spec
 * must match those given to the paths.
 */
#include "tests/support/traffic_junction_level.hpp"

#include "tests/support/level_writer.hpp"

#include <cstdio>

namespace vorel::testsupport {

namespace {

std::string numbered(const char* format, unsigned n) {
    char text[32];
    std::snprintf(text, sizeof text, format, n);
    return text;
}

assets::LevelObject lightObject(const std::string& name, const std::vector<std::string>& paths,
                                const std::string& slave) {
    assets::LevelObject light;
    light.className = "props/traffic_light";
    light.name = name;
    // Parameter numbers start at 1 and the vector at 0, so paths[0] becomes Path01.
    for (unsigned n = 1; n <= paths.size(); ++n) light.params.push_back(levelTextParam(numbered("Path%02u", n), paths[n - 1]));
    if (!slave.empty()) light.params.push_back(levelReferenceParam("SlaveLight", slave));
    return light;
}

}  // namespace

void addTrafficJunction(assets::Level& level, const TrafficJunctionSpec& spec) {
    assets::LevelObject junction;
    junction.className = "props/traffic_junction";
    junction.name = spec.name;
    if (spec.position) junction.params.push_back(levelVec3Param("initialposition", *spec.position));
    for (unsigned n = 1; n <= spec.inputs.size(); ++n)
        junction.params.push_back(levelTextParam(numbered("InputPath%02u", n), spec.inputs[n - 1]));
    for (unsigned n = 1; n <= spec.outputs.size(); ++n)
        junction.params.push_back(levelTextParam(numbered("OutputPath%02u", n), spec.outputs[n - 1]));
    for (const TrafficLightSpec& light : spec.lights) {
        // The number comes from the spec, not from the place in the list, so a junction can have
        // TrafficLight02 without TrafficLight01.
        junction.params.push_back(levelReferenceParam(numbered("TrafficLight%02u", light.number), light.name));
        level.objects.push_back(lightObject(light.name, light.paths, light.slave));
        // The slave is given no slave of its own, so a pair ends after two lights.
        if (!light.slave.empty()) level.objects.push_back(lightObject(light.slave, light.slavePaths, ""));
    }
    level.objects.push_back(std::move(junction));
}

assets::Level crossroadsLevel(const std::string& prefix, std::array<float, 3> centre, const std::string& roads,
                              float length) {
    assets::Level level;
    TrafficJunctionSpec junction{prefix + "J", centre, {}, {}, {}};
    const auto at = [&centre](float x, float z) { return std::array<float, 3>{centre[0] + x, centre[1], centre[2] + z}; };
    const float near = 10.0f;
    // With the default length of 20, far is 30: the W input runs from x -30 to -10 at z -2 and the
    // W output back from -10 to -30 at z 2, both relative to the centre.
    const float far = near + length;
    for (const char road : roads) {
        // (input from, input to) and (output from, output to) for each arm, right-hand traffic.
        std::array<float, 3> inFrom{}, inTo{}, outFrom{}, outTo{};
        switch (road) {
        case 'W': inFrom = at(-far, -2); inTo = at(-near, -2); outFrom = at(-near, 2); outTo = at(-far, 2); break;
        case 'E': inFrom = at(far, 2); inTo = at(near, 2); outFrom = at(near, -2); outTo = at(far, -2); break;
        case 'S': inFrom = at(2, -far); inTo = at(2, -near); outFrom = at(-2, -near); outTo = at(-2, -far); break;
        // Any letter other than W, E and S gets the north arm's geometry but keeps its own letter
        // in the path names.
        default: inFrom = at(-2, far); inTo = at(-2, near); outFrom = at(2, near); outTo = at(2, far); break;
        }
        const std::string in = prefix + "In" + road;
        const std::string out = prefix + "Out" + road;
        level.paths.push_back(levelPath(in, {inFrom, inTo}));
        level.paths.push_back(levelPath(out, {outFrom, outTo}));
        // Both lists grow together, so the input and output of the same number belong to the same
        // arm.
        junction.inputs.push_back(in);
        junction.outputs.push_back(out);
    }
    addTrafficJunction(level, junction);
    return level;
}

}  // namespace vorel::testsupport
