#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace vorel::save {

// The operating-system calls a replacement is made of. Each answers 0 on success or the
// system's error code. The defaults are the POSIX calls; tests swap single ones to make a
// replacement fail at a chosen step.
struct FileCalls {
    // Creates and opens a file for writing only, failing with EEXIST when the name is taken.
    // The handle is the file's descriptor: the writer locks the file through it.
    std::function<int(const std::string& path, int& handle)> createNew;
    // Writes up to `size` bytes and reports how many it wrote.
    std::function<int(int handle, const std::uint8_t* data, std::size_t size, std::size_t& written)> write;
    std::function<int(int handle)> sync;
    std::function<int(int handle)> close;
    // Renames over the target in one step and returns once the rename is on the device.
    std::function<int(const std::string& from, const std::string& to)> moveReplace;
    std::function<int(const std::string& path)> remove;
};

FileCalls posixFileCalls();

// Replaces the file at the path with the bytes so that a crash or a full disk leaves either the
// old file or the new one: the bytes go to a fresh temporary file beside it, reach the disk,
// and the temporary file then takes the target's name in one step. The writer holds its
// temporary file locked until the rename; temporary files of this target that no writer holds
// (a killed run's) are removed first, while another writer's live one stays. Throws
// std::system_error ("cannot write TEMP: CAUSE" and the like, with the system's error code).
void replaceFile(const std::string& path, const std::uint8_t* data, std::size_t size);
void replaceFile(const std::string& path, const std::uint8_t* data, std::size_t size, const FileCalls& calls);

// Writes a file a person asked for by name (a screenshot, say) as replaceFile does, so a full
// disk or a missing folder never leaves a half-written file or harms an older one. Throws
// std::runtime_error "cannot write PATH: CAUSE", naming the file asked for, not the temporary.
void writeOutputFile(const std::string& path, const std::uint8_t* data, std::size_t size);

// The per-user save folder: $APPDATA/vorel. Not created here.
std::string saveDirectory();

}  // namespace vorel::save
