#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vorel::assets {

// One "key(value)" line of a config block. The value is trimmed of spaces, tabs and carriage
// returns and never holds a line feed.
struct ConfigEntry {
    std::string key;
    std::string value;
    std::uint32_t line = 0;  // line on which the key starts, counted from 1
};

// A named "{ ... }" block. Entries and nested blocks live in two lists in file order; keys and
// block names may repeat and nothing is merged.
struct ConfigBlock {
    std::string name;
    std::uint32_t line = 0;  // line on which the block's name starts
    std::vector<ConfigEntry> entries;
    std::vector<ConfigBlock> blocks;

    // The first entry whose key equals the key byte for byte, or null.
    const ConfigEntry* find(const std::string& key) const;
    // Fails with "config block '<name>' has no entry '<key>'".
    const std::string& value(const std::string& key) const;
    // The value as one number; fails with "config value of '<key>' is not a number: <text>".
    double number(const std::string& key) const;
    // The value split at every comma, each piece one number.
    std::vector<double> numbers(const std::string& key) const;
};

// Blocks nested deeper than this are refused, so hostile text cannot exhaust the stack while
// parsing or destroying the tree.
inline constexpr std::uint32_t kConfigMaxNesting = 256;

// The top-level blocks of a config text in file order. Syntax faults throw
// "config text line <n>: <fault>".
std::vector<ConfigBlock> parseConfigText(const std::string& text);

// One camera record of a level's camera file.
struct CameraSetup {
    std::string block;  // name of the nested block the record came from
    std::string name;
    std::int32_t type = 0;
    double rotationY = 0.0;
    double rotationX = 0.0;
    double distance = 0.0;
    std::array<double, 3> location{};
    std::array<double, 3> lookAt{};
    std::array<double, 3> offset{};
    double fov = 0.0;
    std::array<double, 2> filters{};
    double blendTime = 0.0;
    double shakeAmp = 0.0;
    double shakeRate = 0.0;
    double shakeRoll = 0.0;
    double offset3d = 0.0;
};

// The records of a camera file: a single "CameraFollow" block without entries of its own,
// one record per nested block, every key required.
std::vector<CameraSetup> parseCameraFollow(const std::string& text);

}  // namespace vorel::assets
