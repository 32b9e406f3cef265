/*
 * Exercises the code that stores a save: finding its folder from APPDATA, and replacing a file so
 * that a reader finds either the old bytes or the new. A replacement makes a temporary file beside
 * the target, writes, syncs and closes it, and then renames it over the target. The tests swap
 * single steps of that path through FileCalls, count them with CallLog and look at the folder
 * afterwards. Others fork a child that is limited, paused or killed at a chosen or random moment,
 * and judge the outcome in the parent.
 */
#include "save/save_folder.hpp"
#include "save/save_image.hpp"

#include "tests/support/error_text.hpp"
#include "tests/support/save_writer.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <set>
#include <sys/resource.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace vorel::testsupport {
namespace {

namespace fs = std::filesystem;

std::string message(int code) { return std::system_category().message(code); }

std::vector<std::string> folderNames(const fs::path& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    // Directory order is unspecified. Once sorted, savegame.dat comes before its temporaries,
    // which is why tests can take names[1] as the temporary file.
    std::sort(names.begin(), names.end());
    return names;
}

// Sets an environment variable for one test and puts the old value back afterwards.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // Copied before the change, because the pointer from getenv may not survive a setenv.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }

private:
    // Not a copy: the name has to outlive the object, as the string literals used here do.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(SaveFolder, FollowsAppData) {
    TempDir dir;
    {
        const ScopedEnv env("APPDATA", dir.path().c_str());
        EXPECT_EQ(save::saveDirectory(), (dir.path() / "vorel").string());
        EXPECT_EQ(save::defaultSavePath(), (dir.path() / "vorel" / "savegame.dat").string());
        EXPECT_FALSE(fs::exists(dir.path() / "vorel"));  // named, not made
    }
    // A null pointer unsets the variable. An empty value is refused in the same way, instead of
    // giving a path with no folder in front.
    for (const char* value : {static_cast<const char*>(nullptr), ""}) {
        const ScopedEnv env("APPDATA", value);
        EXPECT_EQ(errorText([] { save::saveDirectory(); }), "APPDATA is not set");
        EXPECT_EQ(errorText([] { save::defaultSavePath(); }), "APPDATA is not set");
    }
}

TEST(SaveFolder, DefaultImageStoredUnderAppData) {
    TempDir dir;
    const ScopedEnv env("APPDATA", dir.path().c_str());
    save::store(save::defaultSavePath(), save::SaveImage());

    const fs::path folder = dir.path() / "vorel";
    EXPECT_EQ(folderNames(folder), std::vector<std::string>{"savegame.dat"});
    const Bytes file = readFileBytes((folder / "savegame.dat").string());
    ASSERT_EQ(file.size(), 42644u);
    EXPECT_EQ(std::string(file.begin() + 8, file.begin() + 24), "KOLV_ENGINE_SAVE");
    const std::uint32_t stored = file[0] | file[1] << 8 | file[2] << 16 | std::uint32_t{file[3]} << 24;
    // The checksum covers the 42620 bytes after the 24-byte header, 42644 in all. zlib inverts its
    // result at the end; the exclusive or takes that inversion back, so the stored value is the
    // CRC without that last step.
    EXPECT_EQ(stored, static_cast<std::uint32_t>(crc32(0L, file.data() + 24, 42620)) ^ 0xFFFFFFFFu);
}

// Records the calls a replacement makes and fails the ones a case names.
struct CallLog {
    int creates = 0;
    int writes = 0;
    int syncs = 0;
    int closes = 0;
    int moves = 0;
    int removes = 0;
    std::vector<std::string> created;
};

// The log is held by reference and has to outlive the returned calls, while the calls underneath
// are copies. Faults must therefore be put into them before they are passed in; a change made
// afterwards does not reach the copies.
save::FileCalls logged(CallLog& log, save::FileCalls calls = save::posixFileCalls()) {
    save::FileCalls out;
    out.createNew = [&log, calls](const std::string& path, int& handle) {
        ++log.creates;
        log.created.push_back(path);
        return calls.createNew(path, handle);
    };
    out.write = [&log, calls](int handle, const std::uint8_t* data, std::size_t size, std::size_t& written) {
        ++log.writes;
        return calls.write(handle, data, size, written);
    };
    out.sync = [&log, calls](int handle) { ++log.syncs; return calls.sync(handle); };
    out.close = [&log, calls](int handle) { ++log.closes; return calls.close(handle); };
    out.moveReplace = [&log, calls](const std::string& from, const std::string& to) {
        ++log.moves;
        return calls.moveReplace(from, to);
    };
    out.remove = [&log, calls](const std::string& path) { ++log.removes; return calls.remove(path); };
    return out;
}

class ReplaceFile : public ::testing::Test {
protected:
    void SetUp() override { target = dir.write("savegame.dat", oldBytes); }

    void expectOldFileAlone() const {
        EXPECT_EQ(readFileBytes(target), oldBytes);
        EXPECT_EQ(folderNames(dir.path()), std::vector<std::string>{"savegame.dat"});
    }

    TempDir dir;
    const Bytes oldBytes = textBytes("the old save");
    const Bytes newBytes = Bytes(5000, 0x3C);
    std::string target;
};

TEST_F(ReplaceFile, ReplacesThroughAUniqueTemporaryFile) {
    CallLog log;
    save::replaceFile(target, newBytes.data(), newBytes.size(), logged(log));
    EXPECT_EQ(readFileBytes(target), newBytes);
    EXPECT_EQ(folderNames(dir.path()), std::vector<std::string>{"savegame.dat"});
    ASSERT_EQ(log.created.size(), 1u);
    const std::string prefix = target + ".tmp-";
    const std::string name = log.created[0];
    // The random part is six characters from digits and lower-case letters. The sweep tests
    // further down build look-alike names from this rule, so a change here affects them too.
    ASSERT_EQ(name.size(), prefix.size() + 6);
    EXPECT_EQ(name.substr(0, prefix.size()), prefix);
    EXPECT_EQ(name.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyz", prefix.size()), std::string::npos);
    EXPECT_EQ(log.syncs, 1);
    EXPECT_EQ(log.closes, 1);
    EXPECT_EQ(log.moves, 1);
    EXPECT_EQ(log.removes, 0);
}

TEST_F(ReplaceFile, ZeroBytesMakeNoWriteCall) {
    CallLog log;
    // An empty replacement skips only the write: the file is still made, synced and moved, and the
    // null pointer is never handed to a write call.
    save::replaceFile(target, nullptr, 0, logged(log));
    EXPECT_EQ(readFileBytes(target), Bytes{});
    EXPECT_EQ(log.writes, 0);
    EXPECT_EQ(log.syncs, 1);
    EXPECT_EQ(log.moves, 1);
}

TEST_F(ReplaceFile, ShortWritesAdvanceByWhatWasWritten) {
    save::FileCalls calls = save::posixFileCalls();
    const auto write = calls.write;
    calls.write = [write](int handle, const std::uint8_t* data, std::size_t size, std::size_t& written) {
        return write(handle, data, std::min<std::size_t>(size, 7), written);
    };
    CallLog log;
    save::replaceFile(target, newBytes.data(), newBytes.size(), logged(log, calls));
    EXPECT_EQ(readFileBytes(target), newBytes);
    // Rounded up: 714 writes of 7 bytes make 4998 and one more carries the last 2, so 715.
    EXPECT_EQ(log.writes, (5000 + 6) / 7);
}

TEST_F(ReplaceFile, EveryFailedStepLeavesTheOldFile) {
    struct Case {
        const char* name;
        std::function<void(save::FileCalls&)> breakIt;
        std::string expected;  // the path in the text: "tmp" for the temporary file, else the target
        int code;
    };
    const Case cases[] = {
        {"write fails midway",
         [](save::FileCalls& calls) {
             auto write = calls.write;
             // Held through a shared pointer because the calls are copied into the log wrapper,
             // and each copy has to count on the same number. The third write fails after 2000 of
             // the 5000 bytes.
             auto count = std::make_shared<int>(0);
             calls.write = [write, count](int h, const std::uint8_t* d, std::size_t s, std::size_t& w) {
                 if (++*count == 3) return ENOSPC;
                 return write(h, d, std::min<std::size_t>(s, 1000), w);
             };
         },
         "cannot write tmp", ENOSPC},
        {"write makes no progress",
         [](save::FileCalls& calls) {
             // Success with nothing written must end as EIO, or the write loop would never finish.
             calls.write = [](int, const std::uint8_t*, std::size_t, std::size_t& w) { w = 0; return 0; };
         },
         "cannot write tmp", EIO},
        {"sync fails", [](save::FileCalls& calls) { calls.sync = [](int) { return EIO; }; }, "cannot sync tmp", EIO},
        {"close fails",
         [](save::FileCalls& calls) {
             auto close = calls.close;
             // The real handle is closed before the failure is reported, so the test leaks none. A
             // failed close must not be repeated: the number may already belong to another file.
             calls.close = [close](int h) { close(h); return EBADF; };
         },
         "cannot close tmp", EBADF},
        {"move fails",
         [](save::FileCalls& calls) { calls.moveReplace = [](const std::string&, const std::string&) { return EXDEV; }; },
         "cannot replace target", EXDEV},
    };
    for (const Case& c : cases) {
        save::FileCalls calls = save::posixFileCalls();
        c.breakIt(calls);
        CallLog log;
        const std::string error = errorText([&] { save::replaceFile(target, newBytes.data(), newBytes.size(), logged(log, calls)); });
        ASSERT_EQ(log.created.size(), 1u) << c.name;
        // Splits the expected text at its last space: "cannot write tmp" becomes "cannot write"
        // and tmp, and tmp then stands for the random path that the log recorded.
        const std::string what = std::string(c.expected).substr(0, std::string(c.expected).rfind(' '));
        const std::string path = std::string(c.expected).ends_with("tmp") ? log.created[0] : target;
        EXPECT_EQ(error, what + " " + path + ": " + message(c.code)) << c.name;
        EXPECT_EQ(log.closes, 1) << c.name;
        EXPECT_EQ(log.removes, 1) << c.name;
        expectOldFileAlone();
    }
}

TEST_F(ReplaceFile, CreationFailures) {
    // A folder that does not exist: nothing is made.
    const std::string missing = (dir.path() / "missing" / "savegame.dat").string();
    CallLog log;
    const std::string error = errorText([&] { save::replaceFile(missing, newBytes.data(), newBytes.size(), logged(log)); });
    // Only a name that is taken is worth another try; a missing folder stops at the first attempt.
    ASSERT_EQ(log.creates, 1);
    EXPECT_EQ(error, "cannot create " + log.created[0] + ": " + message(ENOENT));
    EXPECT_EQ(log.removes, 0);

    // Every name taken: a hundred names, then the last one in the error.
    save::FileCalls taken = save::posixFileCalls();
    taken.createNew = [](const std::string&, int&) { return EEXIST; };
    CallLog takenLog;
    const std::string takenError =
        errorText([&] { save::replaceFile(target, newBytes.data(), newBytes.size(), logged(takenLog, taken)); });
    ASSERT_EQ(takenLog.creates, 100);
    EXPECT_EQ(takenError, "cannot create " + takenLog.created.back() + ": " + message(EEXIST));
    // Names are random and may repeat, so the test asks for over 90 different ones, not 100.
    EXPECT_GT(std::set<std::string>(takenLog.created.begin(), takenLog.created.end()).size(), 90u);

    // A name taken once: the next name is tried.
    save::FileCalls once = save::posixFileCalls();
    auto first = std::make_shared<bool>(true);
    once.createNew = [first, create = once.createNew](const std::string& path, int& handle) {
        if (*first) {
            *first = false;
            return EEXIST;
        }
        return create(path, handle);
    };
    CallLog onceLog;
    save::replaceFile(target, newBytes.data(), newBytes.size(), logged(onceLog, once));
    EXPECT_EQ(onceLog.creates, 2);
    EXPECT_EQ(readFileBytes(target), newBytes);
}

TEST_F(ReplaceFile, ATargetThatCannotBeReplacedKeepsItsPlace) {
    const fs::path folderTarget = dir.path() / "occupied";
    fs::create_directories(folderTarget / "inside");
    const std::string path = folderTarget.string();
    // A file cannot be renamed over a folder, so the last step fails with the real calls. Only the
    // start of the text is checked, which leaves the error number open.
    const std::string error = errorText([&] { save::replaceFile(path, newBytes.data(), newBytes.size()); });
    EXPECT_EQ(error.rfind("cannot replace " + path + ": ", 0), 0u) << error;
    EXPECT_TRUE(fs::is_directory(folderTarget / "inside"));
    EXPECT_EQ(folderNames(dir.path()), (std::vector<std::string>{"occupied", "savegame.dat"}));
}

// The write of a store runs into the file-size limit in a child process: the store fails, the
// old file stays whole and the temporary file is gone.
TEST_F(ReplaceFile, FileSizeLimitInTheMiddleOfAStore) {
    save::SaveImage newImage;
    newImage.slot(0)[5] = 9;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Without this the signal's default action would end the child at the limit; ignored, it
        // lets the write return EFBIG.
        std::signal(SIGXFSZ, SIG_IGN);
        // 10000 bytes is less than the 42644 of a save, so the limit is met after part of the file
        // is written.
        const rlimit limit{10000, 10000};
        setrlimit(RLIMIT_FSIZE, &limit);
        const std::string error = errorText([&] { save::store(target, newImage); });
        // _exit skips destructors and exit handlers, so the child does not clean up the folder
        // that the parent still checks. A failed assertion in the child would not reach the parent
        // either; the exit status carries the result.
        _exit(error.rfind("cannot write ", 0) == 0 && error.ends_with(message(EFBIG)) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    expectOldFileAlone();
}

// The process dies half-way through writing: the target still holds the old bytes. Only the
// temporary file, which no reader looks at, is left half-written.
TEST_F(ReplaceFile, KilledWhileWriting) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        save::FileCalls calls = save::posixFileCalls();
        calls.write = [write = calls.write](int h, const std::uint8_t* d, std::size_t s, std::size_t& w) {
            // Half of the 5000 bytes go out before the kill. SIGKILL cannot be caught, so no
            // cleanup code runs in the child.
            const int code = write(h, d, s / 2, w);
            kill(getpid(), SIGKILL);
            return code;
        };
        save::replaceFile(target, newBytes.data(), newBytes.size(), calls);
        _exit(3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(readFileBytes(target), oldBytes);
    const std::vector<std::string> names = folderNames(dir.path());
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[1].rfind("savegame.dat.tmp-", 0), 0u);
}

// A run killed between writing its temporary file and the rename leaves that file beside the
// save; the next replacement of the same target removes it. Only files of exactly our naming
// for this target go: names that merely look alike, other targets' temporaries, a folder and
// a link stay.
TEST_F(ReplaceFile, TemporaryFilesOfAKilledRunAreRemovedByTheNextWrite) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        save::FileCalls calls = save::posixFileCalls();
        calls.moveReplace = [](const std::string&, const std::string&) {
            kill(getpid(), SIGKILL);
            return 0;
        };
        save::replaceFile(target, newBytes.data(), newBytes.size(), calls);
        _exit(3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    std::vector<std::string> names = folderNames(dir.path());
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[1].rfind("savegame.dat.tmp-", 0), 0u);
    EXPECT_EQ(readFileBytes((dir.path() / names[1]).string()), newBytes);  // whole, but never renamed
    // The part after the dash fits the naming, so this is a second leftover beside the killed
    // child's, and two removals are expected.
    dir.write("savegame.dat.tmp-zz9zz9", textBytes("an older run's"));

    // Each name but the target's own breaks the rule in one way: another target, no random part,
    // capitals, five characters, an underscore, seven characters, another ending, a letter in
    // front.
    std::vector<std::string> kept = {"other.dat.tmp-abc123",   "savegame.dat",
                                     "savegame.dat.tmp",       "savegame.dat.tmp-ABC123",
                                     "savegame.dat.tmp-abc12", "savegame.dat.tmp-abc12_",
                                     "savegame.dat.tmp-abc1234", "savegame.dat.unreadable",
                                     "xsavegame.dat.tmp-abc123"};
    for (const std::string& name : kept) {
        if (name != "savegame.dat") dir.write(name, textBytes("not ours"));
    }
    // These two names fit the rule exactly, with six characters after the dash, so only the file
    // type can spare them.
    fs::create_directory(dir.path() / "savegame.dat.tmp-folder");
    fs::create_symlink("savegame.dat", dir.path() / "savegame.dat.tmp-link00");
    kept.push_back("savegame.dat.tmp-folder");
    kept.push_back("savegame.dat.tmp-link00");
    std::sort(kept.begin(), kept.end());

    CallLog log;
    const Bytes newest = Bytes(300, 0x5D);
    save::replaceFile(target, newest.data(), newest.size(), logged(log));
    EXPECT_EQ(readFileBytes(target), newest);
    EXPECT_EQ(folderNames(dir.path()), kept);
    EXPECT_EQ(log.removes, 2);
    for (const std::string& name : kept) {
        // symlink_status looks at the link itself; following it would lead to savegame.dat and its
        // new bytes.
        if (name.starts_with("savegame.dat.tmp-") && fs::is_regular_file(fs::symlink_status(dir.path() / name))) {
            EXPECT_EQ(readFileBytes((dir.path() / name).string()), textBytes("not ours")) << name;
        }
    }
}

// Two writers of one target, as two games on one save folder: a child is half-way through its
// replacement, its temporary file written to but not yet renamed, when this process replaces
// the same target. The sweep removes a stale temporary that no writer holds and leaves the
// child's alone; the child then finishes, and its bytes are the file's.
TEST_F(ReplaceFile, AnotherWritersLiveTemporaryOutlivesTheSweep) {
    int ready[2];
    int go[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(go), 0);
    const Bytes childBytes = Bytes(2000, 0x6A);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        save::FileCalls calls = save::posixFileCalls();
        bool paused = false;
        calls.write = [&, write = calls.write](int h, const std::uint8_t* d, std::size_t s, std::size_t& w) {
            const int code = write(h, d, paused ? s : s / 2, w);
            char byte = 1;
            // Only the first write stops here: 1000 of 2000 bytes are out, and the child keeps its
            // temporary open until a byte arrives on go. ::write and ::read are the system calls;
            // plain write names the captured function.
            if (!paused && (::write(ready[1], &byte, 1) != 1 || ::read(go[0], &byte, 1) != 1)) _exit(4);
            paused = true;
            return code;
        };
        const std::string error = errorText([&] { save::replaceFile(target, childBytes.data(), childBytes.size(), calls); });
        _exit(error.empty() ? 0 : 5);
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    std::vector<std::string> names = folderNames(dir.path());
    ASSERT_EQ(names.size(), 2u);
    const std::string live = names[1];
    ASSERT_EQ(live.rfind("savegame.dat.tmp-", 0), 0u);
    // The child's name is random, so the stale one is picked to differ from it; the same name
    // would overwrite the live file.
    const std::string stale = live == "savegame.dat.tmp-zz9zz9" ? "savegame.dat.tmp-zz8zz8" : "savegame.dat.tmp-zz9zz9";
    dir.write(stale, textBytes("a killed run's"));

    CallLog log;
    const Bytes newest = Bytes(300, 0x5D);
    save::replaceFile(target, newest.data(), newest.size(), logged(log));
    EXPECT_EQ(readFileBytes(target), newest);
    // One removal, the stale file. The child's temporary fits the naming just as well, and only
    // the hold of its living writer sets it apart.
    EXPECT_EQ(log.removes, 1);
    EXPECT_EQ(folderNames(dir.path()), (std::vector<std::string>{"savegame.dat", live}));

    ASSERT_EQ(write(go[1], &byte, 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);  // its rename found its temporary
    EXPECT_EQ(readFileBytes(target), childBytes);
    EXPECT_EQ(folderNames(dir.path()), std::vector<std::string>{"savegame.dat"});
    for (const int fd : {ready[0], ready[1], go[0], go[1]}) close(fd);
}

// A sweep by another writer can take a temporary in the moment between its making and its
// lock, and a third writer can then make a file of the same name. That file is not ours: it is
// neither written to, renamed nor removed, and the write goes on under a new name.
TEST_F(ReplaceFile, ATemporarySweptBeforeItsLockIsLeftToItsNewOwner) {
    save::FileCalls calls = save::posixFileCalls();
    auto first = std::make_shared<std::string>();
    calls.createNew = [first, create = calls.createNew](const std::string& path, int& handle) {
        const int code = create(path, handle);
        // Plays both other writers after the first successful create: the path is unlinked and
        // made again, so the open handle and the name now belong to different files. The stored
        // path also serves as the mark that this has been done.
        if (code == 0 && first->empty()) {
            *first = path;
            ::unlink(path.c_str());
            std::FILE* other = std::fopen(path.c_str(), "wb");
            if (other == nullptr) return errno;
            std::fputs("another writer's", other);
            std::fclose(other);
        }
        return code;
    };
    CallLog log;
    save::replaceFile(target, newBytes.data(), newBytes.size(), logged(log, calls));
    EXPECT_EQ(readFileBytes(target), newBytes);
    ASSERT_EQ(log.creates, 2);
    EXPECT_EQ(log.removes, 0);
    // Both handles are closed, the abandoned one too, while no removal is made, since the first
    // name now belongs to another writer.
    EXPECT_EQ(log.closes, 2);
    EXPECT_EQ(readFileBytes(*first), textBytes("another writer's"));
}

// A child stores two different images in turn until it is killed at a random moment; the file
// is always one of them, whole and valid.
TEST_F(ReplaceFile, KilledAtRandomMoments) {
    save::SaveImage a;
    a.slot(0)[0] = 0xAA;
    // Sealed so that bytes() holds the checksum and can be compared with the file.
    a.seal();
    save::SaveImage b;
    // The images differ in the first byte of slot 0 and the last byte of slot 1, so a file mixed
    // from both matches neither.
    b.slot(1)[21039] = 0xBB;
    b.seal();
    // Stored before the first fork, so a child killed before its first store still leaves a whole
    // file to read.
    save::store(target, a);
    std::mt19937 random(12345);
    for (int round = 0; round < 12; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (unsigned i = 0;; ++i) save::store(target, i % 2 ? a : b);
        }
        // The seed is fixed, so the waits are the same in each run, from 200 to 20199
        // microseconds; where they hit the child still varies.
        std::this_thread::sleep_for(std::chrono::microseconds(200 + random() % 20000));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        const Bytes file = readFileBytes(target);
        EXPECT_TRUE(file == a.bytes() || file == b.bytes()) << "round " << round << ", " << file.size() << " bytes";
    }
}

}  // namespace
}  // namespace vorel::testsupport
