#pragma once

#include <string>
#include <utility>
#include <vector>

namespace vorel::testsupport {

// A config block as values: entries as key and value text, then nested blocks.
struct ConfigTextBlock {
    std::string name;
    std::vector<std::pair<std::string, std::string>> entries;
    std::vector<ConfigTextBlock> blocks;
};

// Config text with one item per line (an entry's closing parenthesis ends its line), entries
// before nested blocks, four spaces of indent per level and a line feed after every line.
std::string writeConfigText(const std::vector<ConfigTextBlock>& blocks);

// One camera entry with every key the camera file requires, all 0 but Name; `values`
// replaces the text of the keys it names (Name, Type, Location, Filters, ...).
ConfigTextBlock cameraFollowEntry(const std::string& blockName, const std::string& name,
                                  const std::vector<std::pair<std::string, std::string>>& values = {});
// A camera file: the single "CameraFollow" block holding the entries.
std::string cameraFollowText(const std::vector<ConfigTextBlock>& entries);

}  // namespace vorel::testsupport
