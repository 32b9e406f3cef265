/*
 * Turns trees of named blocks into indented config text for tests. A recursive writer appends each
 * block to one shared string, entries first and nested blocks after them, before the closing
 * brace. The camera helpers sit on top of it: one builds a block from a full list of default keys,
 * the other wraps such blocks in one outer block and passes them to the writer.
 */
#include "tests/support/config_writer.hpp"

namespace vorel::testsupport {

namespace {

// At depth 1 the name and closing brace stand 4 spaces in and the entries 8. Names and values go
// in as they are, without escaping.
void writeBlock(std::string& out, const ConfigTextBlock& block, std::size_t depth) {
    const std::string indent(4 * depth, ' ');
    out += indent + block.name + " {\n";
    for (const auto& [key, value] : block.entries) out += indent + "    " + key + "(" + value + ")\n";
    for (const ConfigTextBlock& nested : block.blocks) writeBlock(out, nested, depth + 1);
    out += indent + "}\n";
}

}  // namespace

std::string writeConfigText(const std::vector<ConfigTextBlock>& blocks) {
    std::string out;
    for (const ConfigTextBlock& block : blocks) writeBlock(out, block, 0);
    return out;
}

ConfigTextBlock cameraFollowEntry(const std::string& blockName, const std::string& name,
                                  const std::vector<std::pair<std::string, std::string>>& values) {
    ConfigTextBlock entry{blockName,
                          {{"Name", name},
                           {"Type", "0"},
                           {"RotationY", "0"},
                           {"RotationX", "0"},
                           {"Distance", "0"},
                           {"Location", "0,0,0"},
                           {"Lookat", "0,0,0"},
                           {"Offset", "0,0,0"},
                           {"FOV", "0"},
                           {"Filters", "0,0"},
                           {"BlendTime", "0"},
                           {"ShakeAmp", "0"},
                           {"ShakeRate", "0"},
                           {"ShakeRoll", "0"},
                           {"3DOffset", "0"}},
                          {}};
    // Values are replaced in place, so the key order above is kept. A key that is not in that list
    // adds nothing, and the last value wins when a key is given twice.
    for (const auto& [key, value] : values) {
        for (auto& item : entry.entries) {
            if (item.first == key) item.second = value;
        }
    }
    return entry;
}

std::string cameraFollowText(const std::vector<ConfigTextBlock>& entries) {
    return writeConfigText({{"CameraFollow", {}, entries}});
}

}  // namespace vorel::testsupport
