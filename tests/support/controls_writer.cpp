/*
 * Writes the lines in the order given; the words are not checked, so an empty one still leaves its
 * blank.
 */
#include "tests/support/controls_writer.hpp"

namespace vorel::testsupport {

std::string controlsText(const std::vector<ControlsLine>& lines) {
    std::string text;
    for (const ControlsLine& line : lines) {
        text += line.action + " " + line.source + " " + line.name + " " + line.mode;
        if (!line.comment.empty()) text += " # " + line.comment;
        text += "\n";
    }
    return text;
}

}  // namespace vorel::testsupport
