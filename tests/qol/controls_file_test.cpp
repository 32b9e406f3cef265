/*
 * Checks how control bindings are read from text, formatted back to text and written to a file,
 * one line per binding with an action, an input source, an input name and a mode. Reading resolves
 * a key name to a code and names it again, so that entries come out in one spelling. Formatting
 * checks the entries, then reads its own text back, and writing puts that text in a temporary file
 * that is moved over the target. Key lookup and file operations are passed in as functions, which
 * lets a test make a chosen step fail.
 */
#include "qol/controls_file.hpp"
#include "qol/controls_ports.hpp"

#include "tests/support/controls_writer.hpp"
#include "tests/support/error_text.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <sstream>
#include <stdexcept>

namespace vorel::testsupport {
namespace {

namespace fs = std::filesystem;
using qol::BindingEntry;
using runtime::sdlKeyNamer;
using runtime::sdlKeyResolver;

// The text of the logic error (std::invalid_argument and its kin) a call throws, "" when none.
template <typename Call>
std::string logicErrorText(Call&& call) {
    // An exception outside the std::logic_error family passes through and fails the test, so a
    // data error cannot be mistaken for a caller's error.
    try {
        call();
    } catch (const std::logic_error& e) {
        return e.what();
    }
    return "";
}

// A new stream for each call makes line numbers in error messages count from 1 within the given
// text.
std::vector<BindingEntry> readEntries(const std::string& text) {
    std::istringstream in(text);
    return qol::readBindingEntries(in, sdlKeyResolver, sdlKeyNamer);
}

std::vector<std::string> folderNames(const fs::path& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    // Directory iteration has no specified order, so the names are sorted before they are
    // compared.
    std::sort(names.begin(), names.end());
    return names;
}

std::string fileText(const std::string& path) {
    const Bytes bytes = readFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

TEST(ControlsFileRead, GivesCanonicalEntries) {
    const std::string text = controlsText({
        {"Up", "key", "w", "hold", "lower case"},
        {"Walk", "key", "Left_Ctrl", "hold", ""},
        {"Start", "key", "keypad_enter", "toggle", ""},
        {"Y", "mouse", "X2", "hold", ""},
        {"A", "pad", "leftshoulder", "toggle", ""},
        {"B", "key", "space", "hold", ""},
    });
    // The fifth field of the written rows is a remark and has no place in an entry. Key names
    // change spelling on the way through: "w" resolves to a code that SDL names "W", and
    // "keypad_enter" comes back as "Keypad_Enter", with the underscore standing for SDL's blank.
    const std::vector<BindingEntry> want = {
        {"Up", "key", "W", "hold"},
        {"Walk", "key", "Left_Ctrl", "hold"},
        {"Start", "key", "Keypad_Enter", "toggle"},
        {"Y", "mouse", "X2", "hold"},
        {"A", "pad", "leftshoulder", "toggle"},
        {"B", "key", "Space", "hold"},
    };
    EXPECT_EQ(readEntries("# header\n\n" + text), want);
}

TEST(ControlsFileRead, Failures) {
    // Blank and comment lines are skipped but still counted, which makes the third line the bad
    // one. The mode is case-sensitive, so "Hold" is refused.
    EXPECT_EQ(errorText([] { readEntries("\n# c\nUp key W Hold\n"); }), "Invalid controls configuration at line 3");
    EXPECT_EQ(errorText([] { readEntries("# nothing\n"); }), "Controls configuration has no bindings");
    // An overlong "_": SDL alone would read it as the underscore key, whose name no line can hold.
    EXPECT_EQ(errorText([] { readEntries("Up key W hold\nDown key \xC1\xDF hold\n"); }),
              "Invalid controls configuration at line 2");
    std::istringstream in("Up key W hold\n");
    // The resolver turns "W" into 119, the value of SDLK_w, and the stub then has no name for it.
    // The reader must throw here, since an empty name would give an entry that cannot be written.
    EXPECT_EQ(errorText([&] { qol::readBindingEntries(in, sdlKeyResolver, [](int) { return std::string(); }); }),
              "No key name for code 119");
    // The stream was already used by the call above. That does not matter here, because the
    // missing function is what gets reported, not the state of the input.
    EXPECT_EQ(logicErrorText([&] { qol::readBindingEntries(in, {}, sdlKeyNamer); }),
              "Controls file needs a key resolver and a key namer");
    EXPECT_EQ(logicErrorText([&] { qol::readBindingEntries(in, sdlKeyResolver, {}); }),
              "Controls file needs a key resolver and a key namer");
}

TEST(ControlsFileFormat, WritesOneLinePerEntry) {
    const std::vector<BindingEntry> entries = {
        {"Up", "key", "Left_Ctrl", "hold"},
        {"DebugOverlay", "key", "F3", "toggle"},
        {"Y", "mouse", "Middle", "hold"},
        {"A", "pad", "touchpad", "toggle"},
        {"Fullscreen", "key", "Keypad_Enter", "hold"},
    };
    // Entries keep their order, fields are parted by one blank, and the last line also ends in a
    // newline.
    EXPECT_EQ(qol::formatBindingEntries(entries, sdlKeyResolver),
              "Up key Left_Ctrl hold\nDebugOverlay key F3 toggle\nY mouse Middle hold\nA pad touchpad toggle\n"
              "Fullscreen key Keypad_Enter hold\n");
}

TEST(ControlsFileFormat, RefusesWhatCannotBeWritten) {
    struct Case {
        BindingEntry entry;
        const char* reason;
    };
    // Actions, sources, modes, mouse buttons and pad buttons must match in case: "up", "Key",
    // "Toggle", "middle" and "A" on a pad all fail. In key names an underscore stands for a blank,
    // so a leading, trailing or doubled one spells no SDL name. "Left Ctrl" is a real key but has
    // its own reason, because the blank would split it into two fields.
    const Case cases[] = {
        {{"Up", "key", "Left Ctrl", "hold"}, "code contains whitespace"},
        {{"Jump", "key", "W", "hold"}, "unknown action"},
        {{"up", "key", "W", "hold"}, "unknown action"},
        {{"Up", "joystick", "a", "hold"}, "the file format has no source joystick"},
        {{"Up", "Key", "W", "hold"}, "the file format has no source Key"},
        {{"Up", "key", "W", "Toggle"}, "mode must be hold or toggle"},
        {{"Up", "key", "W", ""}, "mode must be hold or toggle"},
        {{"Up", "key", "_W", "hold"}, "unknown or unwritable key name"},
        {{"Up", "key", "Left_Ctrl_", "hold"}, "unknown or unwritable key name"},
        {{"Up", "key", "Left__Ctrl", "hold"}, "unknown or unwritable key name"},
        {{"Up", "key", "W#", "hold"}, "unknown or unwritable key name"},
        {{"Up", "key", "#", "hold"}, "unknown or unwritable key name"},
        {{"Up", "key", "NoSuchKey", "hold"}, "unknown or unwritable key name"},
        {{"Up", "key", "", "hold"}, "unknown or unwritable key name"},
        // SDL names one-character keys by the character, blanks among them; none of them
        // survives a line that the reader splits at white space.
        {{"Up", "key", "\t", "hold"}, "unknown or unwritable key name"},
        {{"Up", "key", "\v", "hold"}, "unknown or unwritable key name"},
        {{"Up", "key", "\f", "hold"}, "unknown or unwritable key name"},
        {{"Up", "pad", "A", "hold"}, "unknown pad button"},
        {{"Up", "mouse", "middle", "hold"}, "unknown mouse button"},
        {{"Up", "mouse", "Left ", "hold"}, "unknown mouse button"},
    };
    for (const Case& c : cases) {
        const BindingEntry& e = c.entry;
        SCOPED_TRACE(e.name);
        // The bad entry third, after two good ones: it is named as binding 3.
        const std::vector<BindingEntry> entries = {{"Up", "key", "W", "hold"}, {"Down", "key", "S", "hold"}, e};
        // The first row, for example, gives "Cannot write binding 3 (Up key Left Ctrl hold): code
        // contains whitespace". Counting starts at 1, and the entry is quoted as it was passed in.
        EXPECT_EQ(
            logicErrorText([&] { qol::formatBindingEntries(entries, sdlKeyResolver); }),
            "Cannot write binding 3 (" + e.action + " " + e.source + " " + e.name + " " + e.mode + "): " + c.reason);
    }
    // An empty list is refused because the reader would reject the resulting text for having no
    // bindings.
    EXPECT_EQ(logicErrorText([] { qol::formatBindingEntries({}, sdlKeyResolver); }),
              "Controls file needs at least one binding");
    EXPECT_EQ(logicErrorText([] {
                  qol::formatBindingEntries({{"Up", "key", "W", "hold"}}, {});
              }),
              "Controls file needs a key resolver");
}

TEST(ControlsFileFormat, ReadsTheTextBack) {
    // A resolver that knows the key while the entries are checked but not when the text is
    // read back: the read-back's own error comes through.
    int calls = 0;
    // The first call answers 87 and passes the check; later calls answer 0, which means unknown
    // key. The count is captured by reference so that copies of the function share it. If the
    // check phase came to resolve a key twice, the second lookup would already fail and a
    // different error would appear.
    const qol::KeyResolver flaky = [&calls](const std::string&) { return ++calls == 1 ? 87 : 0; };
    EXPECT_EQ(errorText([&] {
                  qol::formatBindingEntries({{"Up", "key", "W", "hold"}}, flaky);
              }),
              "Invalid controls configuration at line 1");
}

TEST(ControlsFileInputs, ValidatorAndNames) {
    const qol::InputValidator valid = qol::fileInputValidator(sdlKeyResolver);
    struct Case {
        const char* source;
        const char* name;
        bool ok;
    };
    // The validator takes SDL's own spelling, with blanks, where the file has underscores. So
    // "Left Ctrl" passes and "Left_Ctrl" fails, the reverse of what the formatter accepts.
    const Case cases[] = {
        {"key", "Left Ctrl", true},   {"key", "W", true},      {"key", "Left_Ctrl", false},
        {"key", "Left  Ctrl", false}, {"key", " W", false},    {"key", "", false},
        {"key", "#", false},          {"key", "Nope", false},  {"mouse", "X2", true},
        {"mouse", "middle", false},   {"mouse", "X3", false},  {"pad", "a", true},
        {"pad", "A", false},          {"gamepad", "a", false}, {"Key", "W", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " " + c.name);
        EXPECT_EQ(valid(c.source, c.name), c.ok);
    }
    // SDL reads a name up to its first NUL; a name with one inside is no key name.
    EXPECT_FALSE(valid("key", std::string("W\0X", 3)));
    // SDL would take the low bits of an overlong sequence as a key: these spell "#" and "_",
    // which a controls line cannot hold. A well-formed character names its key ("é").
    EXPECT_FALSE(valid("key", "\xC0\xA3"));
    EXPECT_FALSE(valid("key", "\xC1\xDF"));
    // A lead byte without its continuation bytes is malformed UTF-8 and is refused as well.
    EXPECT_FALSE(valid("key", "\xE9"));
    EXPECT_TRUE(valid("key", "\xC3\xA9"));
    EXPECT_EQ(logicErrorText([] { qol::fileInputValidator({}); }), "Controls file needs a key resolver");

    // The index is SDL's mouse button number, which starts at 1. Both ends of the table are out of
    // range and give an empty name.
    const char* mice[] = {"", "Left", "Middle", "Right", "X1", "X2", ""};
    for (int b = 0; b <= 6; ++b) EXPECT_EQ(qol::mouseButtonName(b), mice[b]);
    EXPECT_EQ(qol::mouseButtonName(-1), "");
    // The order matters as well as the content: the port tests address rows by position in this
    // list, such as 1 for Down, 4 for A and 12 for Walk.
    EXPECT_EQ(qol::controlActions(),
              (std::vector<std::string>{"Up", "Down", "Left", "Right", "A", "B", "X", "Y", "L", "R", "Start", "Select",
                                        "Walk", "DebugOverlay", "Fullscreen"}));
}

TEST(ControlsFileWrite, ReplacesTheFileWhole) {
    TempDir dir;
    const std::string path = dir.write("controls.cfg", std::string("# old\nUp key W hold\n"));
    const std::vector<BindingEntry> entries = {{"Down", "key", "S", "hold"}, {"Walk", "key", "Left_Ctrl", "toggle"}};
    qol::writeBindingFile(path, entries, sdlKeyResolver);
    // Nothing is merged: the old comment and the old binding for Up are both gone.
    EXPECT_EQ(fileText(path), "Down key S hold\nWalk key Left_Ctrl toggle\n");
    EXPECT_EQ(folderNames(dir.path()), std::vector<std::string>{"controls.cfg"});
    // And it reads back as the same entries.
    std::istringstream in(fileText(path));
    EXPECT_EQ(qol::readBindingEntries(in, sdlKeyResolver, sdlKeyNamer), entries);
}

TEST(ControlsFileWrite, AFailureLeavesTheOldFileAndNoTemporary) {
    const std::vector<BindingEntry> entries = {{"Down", "key", "S", "hold"}};
    const std::string old = "Up key W hold # mine\n";
    // The stages are listed in the order a write goes through them.
    enum class Fail { Create, Write, Sync, Close, Replace };
    struct Case {
        Fail fail;
        const char* start;  // the message begins with this and the target or temporary name
        bool temporaryNamed;
        const char* end;
    };
    // Failures up to the close name the temporary file, since that is the file being worked on. A
    // failed move names the target.
    const Case cases[] = {
        {Fail::Create, "Cannot open ", true, " for writing"},
        {Fail::Write, "Cannot write ", true, ""},
        {Fail::Sync, "Cannot write ", true, ""},
        {Fail::Close, "Cannot write ", true, ""},
        {Fail::Replace, "Cannot replace ", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.fail));
        TempDir dir;
        const std::string path = dir.write("controls.cfg", old);
        save::FileCalls calls = save::posixFileCalls();
        // This copy is taken before any function is replaced, so the stubs can reach the real
        // operation without calling themselves.
        const save::FileCalls real = calls;
        std::string temporary;
        // The name is recorded in every case, because the writer picks it and the expected message
        // needs it. File calls return 0 for success or an errno value.
        calls.createNew = [&](const std::string& p, int& handle) {
            temporary = p;
            return c.fail == Fail::Create ? EACCES : real.createNew(p, handle);
        };
        if (c.fail == Fail::Write)
            calls.write = [](int, const std::uint8_t*, std::size_t, std::size_t&) { return ENOSPC; };
        if (c.fail == Fail::Sync) calls.sync = [](int) { return EIO; };
        if (c.fail == Fail::Close)
            calls.close = [&](int handle) {
                // The handle is really closed before the error is reported; otherwise the test
                // would leak a descriptor.
                real.close(handle);
                return EIO;
            };
        if (c.fail == Fail::Replace) calls.moveReplace = [](const std::string&, const std::string&) { return EXDEV; };

        const std::string error = errorText([&] { qol::writeBindingFile(path, entries, sdlKeyResolver, calls); });
        // Searching backwards from position 0 makes this a prefix test. The temporary name starts
        // with the full target path, which keeps it in the same folder, and whatever follows
        // ".tmp" is left open.
        EXPECT_EQ(temporary.rfind(path + ".tmp", 0), 0u) << temporary;
        EXPECT_EQ(error, c.start + (c.temporaryNamed ? temporary : path) + c.end);
        EXPECT_EQ(fileText(path), old);
        EXPECT_EQ(folderNames(dir.path()), std::vector<std::string>{"controls.cfg"});
    }
}

TEST(ControlsFileWrite, ChecksComeBeforeAnyFile) {
    TempDir dir;
    const std::string path = (dir.path() / "controls.cfg").string();
    save::FileCalls calls = save::posixFileCalls();
    int created = 0;
    // The stub counts and refuses, so a check that came too late would show in the count.
    calls.createNew = [&](const std::string&, int&) {
        ++created;
        return EACCES;
    };
    EXPECT_EQ(logicErrorText([&] { qol::writeBindingFile(path, {}, sdlKeyResolver, calls); }),
              "Controls file needs at least one binding");
    // Any logic error will do here; the exact wording is covered by RefusesWhatCannotBeWritten.
    EXPECT_NE(logicErrorText([&] {
                  qol::writeBindingFile(path, {{"Jump", "key", "W", "hold"}}, sdlKeyResolver, calls);
              }),
              "");
    EXPECT_EQ(created, 0);
    EXPECT_TRUE(folderNames(dir.path()).empty());

    // A folder that does not exist: the temporary file cannot be made.
    const std::string missing = (dir.path() / "none" / "controls.cfg").string();
    const std::string error = errorText([&] {
        qol::writeBindingFile(missing, {{"Up", "key", "W", "hold"}}, sdlKeyResolver);
    });
    // The writer does not create the missing folder. Only the start of the message is compared,
    // because the temporary name may go on after ".tmp".
    EXPECT_EQ(error.rfind("Cannot open " + missing + ".tmp", 0), 0u) << error;
    EXPECT_TRUE(folderNames(dir.path()).empty());
}

}  // namespace
}  // namespace vorel::testsupport
