#pragma once

#include <string>
#include <vector>

namespace vorel::testsupport {

// One line of a controls text: the four words and an optional trailing comment.
struct ControlsLine {
    std::string action;
    std::string source;
    std::string name;
    std::string mode;
    std::string comment;
};

// The controls text: "action source name mode" with single blanks, then " # comment" when the
// line has one, and a line feed after every line.
std::string controlsText(const std::vector<ControlsLine>& lines);

}  // namespace vorel::testsupport
