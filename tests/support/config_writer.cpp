#include "tests/support/config_writer.hpp"

namespace vorel::testsupport {

namespace {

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

}  // namespace vorel::testsupport
