/*
 * Starts a child process with both output streams on pipes, gathers them until both close, then
 * reaps it. One poll loop serves the two pipes together, because reading one to its end first
 * could block the child on the other once that pipe is full. The same loop handles the time limit
 * and the request to end, so both are checked between reads.
 */
#include "tests/support/process.hpp"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vorel::testsupport {

namespace {

// The test program's environment with the settings' changes: "NAME=value" texts.
std::vector<std::string> environmentFor(const RunSettings& settings) {
    std::vector<std::string> out;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        bool replaced = false;
        for (const auto& [name, value] : settings.environment) {
            // The '=' is part of the comparison, so a change to PATH leaves PATHEXT alone.
            if (text.compare(0, name.size() + 1, name + "=") == 0) replaced = true;
        }
        if (!replaced) out.push_back(text);
    }
    for (const auto& [name, value] : settings.environment) {
        if (value) out.push_back(name + "=" + *value);
    }
    return out;
}

}  // namespace

ProgramResult runProgram(const std::string& program, const std::vector<std::string>& args) {
    return runProgram(program, args, RunSettings{});
}

ProgramResult runProgram(const std::string& program, const std::vector<std::string>& args, const RunSettings& settings) {
    int outPipe[2];
    int errPipe[2];
    // Closed on exec, so that a program started meanwhile from another thread does not hold
    // this one's pipes open; the dup2 of the file actions gives the child its own copies.
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    posix_spawn_file_actions_addclose(&actions, outPipe[0]);
    posix_spawn_file_actions_addclose(&actions, errPipe[0]);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> environment = environmentFor(settings);
    std::vector<char*> envp;
    // envp only points into `environment`, which therefore has to outlive the spawn call and stay
    // unresized.
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its write ends, or read would never report end of file after the child
    // exits.
    close(outPipe[1]);
    close(errPipe[1]);
    if (rc != 0) {
        close(outPipe[0]);
        close(errPipe[0]);
        throw std::runtime_error("cannot start " + program);
    }
    ProgramResult result;
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open = 2;
    char buffer[4096];
    bool asked = false;
    bool killed = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(settings.limitSeconds);
    while (open > 0) {
        int wait = -1;
        if (settings.limitSeconds > 0 && !killed) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                // The loop goes on after the kill, now without a timeout, to collect what is still
                // in the pipes.
                kill(pid, SIGKILL);
                killed = true;
            } else {
                wait = static_cast<int>(left.count());
            }
        }
        if (poll(fds, 2, wait) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // A hang-up can come with data still buffered, so the pipe is read until read returns
            // nothing.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else {
                close(fds[i].fd);
                // poll ignores negative descriptors, so the closed pipe drops out of later rounds.
                fds[i].fd = -1;
                --open;
            }
        }
        // Searching all output so far finds a text split across two reads; `asked` keeps the
        // signal to one.
        if (!asked && !settings.endAfter.empty() && result.out.find(settings.endAfter) != std::string::npos) {
            kill(pid, SIGTERM);
            asked = true;
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A death by signal, SIGTERM included, gives -1; a program that handles SIGTERM and exits
    // reports its own code.
    result.exitCode = WIFEXITED(status) && !killed ? WEXITSTATUS(status) : -1;
    return result;
}

}  // namespace vorel::testsupport
