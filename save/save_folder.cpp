#include "save/save_folder.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <vector>
#include <unistd.h>

namespace vorel::save {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMaxChunk = 1073741824;
constexpr int kNameAttempts = 100;
constexpr char kAlphabet[] = "0123456789abcdefghijklmnopqrstuvwxyz";

// The text reads "WHAT PATH: CAUSE"; the code stays with the error for callers that name the
// file differently.
std::system_error systemError(const std::string& what, const std::string& path, int code) {
    return std::system_error(code, std::system_category(), what + " " + path);
}

int posixCreateNew(const std::string& path, int& handle) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return errno;
    handle = fd;
    return 0;
}

int posixWrite(int handle, const std::uint8_t* data, std::size_t size, std::size_t& written) {
    for (;;) {
        const ssize_t n = ::write(handle, data, size);
        if (n >= 0) {
            written = static_cast<std::size_t>(n);
            return 0;
        }
        if (errno != EINTR) return errno;
    }
}

int posixSync(int handle) { return ::fsync(handle) == 0 ? 0 : errno; }

int posixClose(int handle) { return ::close(handle) == 0 ? 0 : errno; }

int posixMoveReplace(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) return errno;
    // The new name lives in the folder: sync the folder too, or a power cut may bring back
    // the old entry. Some file systems cannot sync a folder; there the rename is all we get.
    fs::path folder = fs::path(to).parent_path();
    if (folder.empty()) folder = ".";
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    int code = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    if (code == EINVAL || code == ENOTSUP) code = 0;
    return code;
}

int posixRemove(const std::string& path) { return ::unlink(path.c_str()) == 0 ? 0 : errno; }

// True when the path still names the very file the descriptor has open.
bool namesOpenFile(int fd, const std::string& path) {
    struct stat open {};
    struct stat named {};
    if (::fstat(fd, &open) != 0 || ::lstat(path.c_str(), &named) != 0) return false;
    return open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

// A file system without advisory locks: writers go on unlocked, and sweeps leave every
// temporary alone, since none can be told from a live one.
bool locksUnsupported(int code) { return code == ENOLCK || code == EOPNOTSUPP || code == EINVAL; }

// A writer's hold on its temporary file: an exclusive lock on the file it writes, taken before
// the first byte and kept until the temporary has taken the target's name, so that another
// writer of the same target (a second game on the same save folder) never sweeps it away as a
// leftover. The lock is held through a duplicate of the writing handle, so it outlasts that
// handle's close, and it goes with the process: a killed run's temporary is free to sweep.
class TemporaryLock {
public:
    TemporaryLock() = default;
    TemporaryLock(const TemporaryLock&) = delete;
    TemporaryLock& operator=(const TemporaryLock&) = delete;
    ~TemporaryLock() { release(); }

    // 0 once held. ENOENT when the name no longer names the file the handle writes: a sweep
    // took it before the lock did, and the name, perhaps another writer's by now, is left
    // alone. Else the system's code.
    int take(int handle, const std::string& path) {
        release();
        const int fd = ::fcntl(handle, F_DUPFD_CLOEXEC, 0);
        if (fd < 0) return errno;
        int code = 0;
        while (::flock(fd, LOCK_EX) != 0) {
            if (errno == EINTR) continue;
            code = locksUnsupported(errno) ? 0 : errno;
            break;
        }
        if (code == 0 && !namesOpenFile(fd, path)) code = ENOENT;
        if (code != 0) {
            ::close(fd);
            return code;
        }
        fd_ = fd;
        return 0;
    }

    void release() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

// A run that was killed between writing its temporary file and the rename leaves that file
// behind, and nothing else ever removes it. Only our own names for this target go: the
// target's name, ".tmp-" and six characters of the alphabet, as plain files, and only those no
// writer holds locked: a live writer's temporary stays. A folder that cannot be listed or a
// file that cannot be removed is left for the write itself to report.
void removeLeftovers(const fs::path& folder, const std::string& name, const FileCalls& calls) {
    const std::string prefix = name + ".tmp-";
    std::vector<std::string> leftovers;
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        const std::string entryName = entry->path().filename().string();
        if (entryName.size() != prefix.size() + 6 || entryName.compare(0, prefix.size(), prefix) != 0) continue;
        if (entryName.find_first_not_of(kAlphabet, prefix.size()) != std::string::npos) continue;
        std::error_code typeError;
        if (entry->symlink_status(typeError).type() != fs::file_type::regular) continue;
        leftovers.push_back(entry->path().string());
    }
    for (const std::string& leftover : leftovers) {
        const int fd = ::open(leftover.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        // Removed while locked, and only when the name still names the file locked: another
        // sweep may have removed it and a new writer taken the name since the listing.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && namesOpenFile(fd, leftover)) calls.remove(leftover);
        ::close(fd);
    }
}

}  // namespace

FileCalls posixFileCalls() {
    return FileCalls{posixCreateNew, posixWrite, posixSync, posixClose, posixMoveReplace, posixRemove};
}

void replaceFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
    replaceFile(path, data, size, posixFileCalls());
}

void replaceFile(const std::string& path, const std::uint8_t* data, std::size_t size, const FileCalls& calls) {
    const fs::path target(path);
    fs::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    const std::string prefix = (folder / target.filename()).string() + ".tmp-";
    if (!target.filename().empty()) removeLeftovers(folder, target.filename().string(), calls);

    std::random_device source;
    std::mt19937 generator(source());
    std::string temporary;
    int handle = -1;
    TemporaryLock lock;
    for (int attempt = 1;; ++attempt) {
        std::string suffix;
        for (int i = 0; i < 6; ++i) suffix += kAlphabet[generator() % 36];
        temporary = prefix + suffix;
        int code = calls.createNew(temporary, handle);
        if (code == 0) {
            code = lock.take(handle, temporary);
            if (code == 0) break;
            calls.close(handle);
            if (code != ENOENT) {
                calls.remove(temporary);
                throw systemError("cannot lock", temporary, code);
            }
            // Swept between its making and the lock: the name may be another writer's by now.
            if (attempt == kNameAttempts) throw systemError("cannot create", temporary, code);
            continue;
        }
        if (code != EEXIST || attempt == kNameAttempts) throw systemError("cannot create", temporary, code);
    }

    try {
        std::size_t done = 0;
        while (done < size) {
            const std::size_t chunk = std::min(kMaxChunk, size - done);
            std::size_t written = 0;
            int code = calls.write(handle, data + done, chunk, written);
            // A write that reports no progress would loop forever; count it as a failure.
            if (code == 0 && (written == 0 || written > chunk)) code = EIO;
            if (code != 0) throw systemError("cannot write", temporary, code);
            done += written;
        }
        if (const int code = calls.sync(handle); code != 0) throw systemError("cannot sync", temporary, code);
    } catch (...) {
        calls.close(handle);
        calls.remove(temporary);
        throw;
    }

    try {
        if (const int code = calls.close(handle); code != 0) throw systemError("cannot close", temporary, code);
        if (const int code = calls.moveReplace(temporary, path); code != 0) {
            throw systemError("cannot replace", path, code);
        }
    } catch (...) {
        calls.remove(temporary);
        throw;
    }
}

void writeOutputFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
    // Renaming over a device or a folder would replace the node itself (or fail only after
    // the whole image was written); such a target is refused up front.
    std::error_code ignored;
    const fs::file_status status = fs::status(path, ignored);
    if (fs::is_directory(status)) {
        throw std::runtime_error("cannot write " + path + ": " + std::system_category().message(EISDIR));
    }
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        throw std::runtime_error("cannot write " + path + ": not a regular file");
    }
    try {
        replaceFile(path, data, size);
    } catch (const std::system_error& error) {
        throw std::runtime_error("cannot write " + path + ": " + error.code().message());
    }
}

std::string saveDirectory() {
    const char* appData = std::getenv("APPDATA");
    if (appData == nullptr || *appData == '\0') throw std::runtime_error("APPDATA is not set");
    return (fs::path(appData) / "vorel").string();
}

}  // namespace vorel::save
