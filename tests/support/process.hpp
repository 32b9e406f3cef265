#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vorel::testsupport {

struct ProgramResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// What a run may need beyond its arguments.
struct RunSettings {
    // Variables set (with a value) or removed (without one) for the program only.
    std::vector<std::pair<std::string, std::optional<std::string>>> environment;
    // Once standard output holds this text the program is asked to end with SIGTERM: for
    // programs that run until their window closes. Empty: never.
    std::string endAfter;
    // Seconds after which the program is killed (exit code -1); 0: no limit.
    int limitSeconds = 0;
};

// Runs a program with the given arguments (no shell involved) and collects what it writes.
ProgramResult runProgram(const std::string& program, const std::vector<std::string>& args);
ProgramResult runProgram(const std::string& program, const std::vector<std::string>& args, const RunSettings& settings);

}  // namespace vorel::testsupport
