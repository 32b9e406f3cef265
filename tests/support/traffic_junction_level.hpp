#pragma once

// Levels with traffic junctions: "props/traffic_junction" objects naming their input and
// output paths and their lights, and the light objects with the paths they control.

#include "assets/level.hpp"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace vorel::testsupport {

struct TrafficLightSpec {
    unsigned number = 1;  // the junction's "TrafficLight%02u"
    std::string name;     // the light object, class "props/traffic_light"
    std::vector<std::string> paths;
    std::string slave;  // empty: no "SlaveLight"
    std::vector<std::string> slavePaths;
};

struct TrafficJunctionSpec {
    std::string name;
    std::optional<std::array<float, 3>> position = std::array<float, 3>{};  // none: no "initialposition"
    std::vector<std::string> inputs;   // "InputPath01", ... in order
    std::vector<std::string> outputs;  // "OutputPath01", ...
    std::vector<TrafficLightSpec> lights;
};

// Appends the junction object and its light objects to the level.
void addTrafficJunction(assets::Level& level, const TrafficJunctionSpec& spec);

// A level of straight roads of `length` meeting at `centre`, two lanes each (4 apart), ending
// 10 from the centre: "<prefix>InW" drives +x into it, "<prefix>OutE" leaves it +x, and so on
// for E, S (drives +z) and N; with a junction "<prefix>J" joining all four. `roads` picks the
// arms by letter ("WESN" for a crossroads).
assets::Level crossroadsLevel(const std::string& prefix, std::array<float, 3> centre, const std::string& roads = "WESN",
                              float length = 20.0f);

}  // namespace vorel::testsupport
