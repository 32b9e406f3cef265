#pragma once

#include <string>
#include <vector>

namespace vorel::testsupport {

struct ProgramResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs a program with the given arguments (no shell involved) and collects what it writes.
ProgramResult runProgram(const std::string& program, const std::vector<std::string>& args);

}  // namespace vorel::testsupport
