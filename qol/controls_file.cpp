/*
 * Converts between the controls text and lists of named entries, and replaces the controls file on
 * disk. Reading lets vorel::readBindings parse the text into codes, then turns the codes back into
 * names. Writing checks the entries, builds the text, parses it again as a test and only then
 * hands it to vorel::save::replaceFile. The file calls are wrapped on the way, so that a failure
 * can be reported by the step that failed. Key names carry blanks towards the key resolver and
 * underscores in the entries and the text.
 */
#include "qol/controls_file.hpp"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace qol {

namespace {

// The comparison is exact, so "up" is not accepted for "Up".
bool isActionName(const std::string& name) {
    for (int i = 0; i < vorel::kActionCount; ++i) {
        if (name == vorel::actionName(static_cast<vorel::Action>(i))) return true;
    }
    return false;
}

std::string underscoresToBlanks(std::string name) {
    for (char& c : name) {
        if (c == '_') c = ' ';
    }
    return name;
}

std::string blanksToUnderscores(std::string name) {
    for (char& c : name) {
        if (c == ' ') c = '_';
    }
    return name;
}

// A key name that a controls line can carry: one word once its blanks are written as '_', and
// nothing the reader would take as a comment or a word break. The vertical tab and form feed
// break words as well, so they are refused along with tab, CR and LF.
bool validKeyName(const std::string& name, const KeyResolver& resolveKey) {
    // The name is expected with blanks, as the resolver takes it. Blanks at either end or two in a
    // row are refused, while "Left Shift" passes these tests and is left to the resolver.
    if (name.empty() || name.front() == ' ' || name.back() == ' ') return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (c == '#' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f') return false;
        if (c == ' ' && i + 1 < name.size() && name[i + 1] == ' ') return false;
    }
    return resolveKey(name) != 0;
}

bool hasWordBreak(const std::string& name) {
    for (const char c : name) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f') return true;
    }
    return false;
}

// Why an entry cannot be written, or "" when it can.
std::string unwritableReason(const BindingEntry& e, const KeyResolver& resolveKey) {
    if (!isActionName(e.action)) return "unknown action";
    if (e.mode != "hold" && e.mode != "toggle") return "mode must be hold or toggle";
    if (e.source == "key") {
        // The entry holds the name as it stands in the file, such as Left_Shift, so it is turned
        // into the resolver's form first.
        if (!validKeyName(underscoresToBlanks(e.name), resolveKey)) return "unknown or unwritable key name";
    } else if (e.source == "pad") {
        // Button 0 is a real controller button, so failure is a negative number here, whereas 0
        // means failure for mouse buttons below.
        if (vorel::padButtonCode(e.name) < 0) return "unknown pad button";
    } else if (e.source == "mouse") {
        if (vorel::mouseButtonCode(e.name) == 0) return "unknown mouse button";
    } else {
        return "the file format has no source " + e.source;
    }
    // A key entry with a real blank, "Left Shift", passes the key test above but would add a fifth
    // word to its line, so the raw name is tested as well.
    if (hasWordBreak(e.name)) return "code contains whitespace";
    return "";
}

// Which step of a replacement failed, so that the failure can be told in the controls file's
// own words.
struct Watched {
    // The path last passed to createNew, kept for the error messages because the caller of
    // replaceFile knows only the final path.
    std::string temporary;
    enum class Step { None, Open, Write, Replace } failed = Step::None;
};

vorel::save::FileCalls watch(const vorel::save::FileCalls& inner, Watched& w) {
    // Starts from a copy, so calls not wrapped below go straight through. The lambdas hold inner
    // and w by reference, and both must outlive the returned calls.
    vorel::save::FileCalls calls = inner;
    calls.createNew = [&inner, &w](const std::string& path, int& handle) {
        w.temporary = path;
        const int code = inner.createNew(path, handle);
        // Success sets the step back to None, so an earlier failed attempt to create a file is
        // forgotten once a later one works.
        w.failed = code == 0 ? Watched::Step::None : Watched::Step::Open;
        return code;
    };
    calls.write = [&inner, &w](int handle, const std::uint8_t* data, std::size_t size, std::size_t& written) {
        const int code = inner.write(handle, data, size, written);
        if (code != 0) w.failed = Watched::Step::Write;
        return code;
    };
    calls.sync = [&inner, &w](int handle) {
        const int code = inner.sync(handle);
        // A failed sync counts as a failed write, since the data may not have reached the disk.
        if (code != 0) w.failed = Watched::Step::Write;
        return code;
    };
    calls.close = [&inner, &w](int handle) {
        const int code = inner.close(handle);
        // A close that fails during clean-up must not replace the step that failed first. On its
        // own it counts as a write failure.
        if (code != 0 && w.failed == Watched::Step::None) w.failed = Watched::Step::Write;
        return code;
    };
    calls.moveReplace = [&inner, &w](const std::string& from, const std::string& to) {
        const int code = inner.moveReplace(from, to);
        if (code != 0) w.failed = Watched::Step::Replace;
        return code;
    };
    return calls;
}

}  // namespace

// The names come in the order of the Action values, so a position in the list equals the value of
// its action.
std::vector<std::string> controlActions() {
    std::vector<std::string> out;
    for (int i = 0; i < vorel::kActionCount; ++i) out.emplace_back(vorel::actionName(static_cast<vorel::Action>(i)));
    return out;
}

std::string mouseButtonName(int button) {
    const char* word = vorel::mouseButtonWord(button);
    // The null for an unknown button becomes an empty text, because building a std::string from
    // null is undefined.
    return word ? word : "";
}

// Key names must arrive with blanks, the form ControlsTab::assignInput passes on; no underscores
// are converted here. The resolver is moved into the returned function, which can therefore
// outlive this call.
InputValidator fileInputValidator(KeyResolver resolveKey) {
    if (!resolveKey) throw std::invalid_argument("Controls file needs a key resolver");
    return [resolveKey = std::move(resolveKey)](const std::string& source, const std::string& name) {
        if (source == "key") return validKeyName(name, resolveKey);
        if (source == "pad") return vorel::padButtonCode(name) >= 0;
        if (source == "mouse") return vorel::mouseButtonCode(name) != 0;
        return false;
    };
}

std::vector<BindingEntry> readBindingEntries(std::istream& in, const KeyResolver& resolveKey, const KeyNamer& nameKey) {
    // Checked before the stream is touched, so a missing function consumes no input.
    if (!resolveKey || !nameKey) throw std::invalid_argument("Controls file needs a key resolver and a key namer");
    const std::vector<vorel::Binding> bindings = vorel::readBindings(in, resolveKey);
    std::vector<BindingEntry> entries;
    entries.reserve(bindings.size());
    for (const vorel::Binding& b : bindings) {
        // Names are rebuilt from the codes, not taken from the text. If the resolver accepts two
        // names for one key, the entry carries the one that nameKey gives.
        BindingEntry e;
        e.action = vorel::actionName(b.action);
        e.mode = b.mode == vorel::kToggle ? "toggle" : "hold";
        if (b.source == vorel::Source::Mouse) {
            e.source = "mouse";
            e.name = mouseButtonName(b.code);
            if (e.name.empty()) throw std::runtime_error("Unknown mouse button code: " + std::to_string(b.code));
        } else if (b.source == vorel::Source::Pad) {
            const char* name = vorel::padButtonName(b.code);
            if (!name) throw std::runtime_error("Unknown pad button code: " + std::to_string(b.code));
            e.source = "pad";
            e.name = name;
        } else {
            e.source = "key";
            // Underscores keep the name a single word, so the entry can be written back to a line
            // unchanged.
            e.name = blanksToUnderscores(nameKey(b.code));
            if (e.name.empty()) throw std::runtime_error("No key name for code " + std::to_string(b.code));
        }
        entries.push_back(std::move(e));
    }
    return entries;
}

std::vector<BindingEntry> readBindingEntryFile(const std::string& path, const KeyResolver& resolveKey,
                                               const KeyNamer& nameKey, const std::string& cannotOpen) {
    std::vector<BindingEntry> entries;
    // entries is assigned only after the whole text has been converted; a bad line throws before
    // that.
    vorel::readControlsFile(path, cannotOpen,
                            [&](std::istream& in) { entries = readBindingEntries(in, resolveKey, nameKey); });
    return entries;
}

std::string formatBindingEntries(const std::vector<BindingEntry>& entries, const KeyResolver& resolveKey) {
    if (!resolveKey) throw std::invalid_argument("Controls file needs a key resolver");
    // readBindings throws for a text that binds nothing, so an empty list could be written but
    // never loaded again.
    if (entries.empty()) throw std::invalid_argument("Controls file needs at least one binding");
    std::string text;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const BindingEntry& e = entries[i];
        const std::string reason = unwritableReason(e, resolveKey);
        if (!reason.empty()) {
            // Entries are counted from 1 in the message, so index 0 is reported as binding 1.
            throw std::invalid_argument("Cannot write binding " + std::to_string(i + 1) + " (" + e.action + " " +
                                        e.source + " " + e.name + " " + e.mode + "): " + reason);
        }
        // Gives a line such as "A mouse X1 toggle".
        text += e.action + " " + e.source + " " + e.name + " " + e.mode + "\n";
    }
    std::istringstream back(text);
    // Parsing the result with the real reader catches a text it would refuse or count differently
    // before it reaches the disk. Only the number of bindings is compared, not their contents.
    if (vorel::readBindings(back, resolveKey).size() != entries.size()) {
        throw std::logic_error("Written controls would not read back");
    }
    return text;
}

void writeBindingFile(const std::string& path, const std::vector<BindingEntry>& entries,
                      const KeyResolver& resolveKey) {
    writeBindingFile(path, entries, resolveKey, vorel::save::posixFileCalls());
}

void writeBindingFile(const std::string& path, const std::vector<BindingEntry>& entries, const KeyResolver& resolveKey,
                      const vorel::save::FileCalls& calls) {
    // Formatting comes first, so an entry that cannot be written throws before any file call is
    // made and the present file stays as it is.
    const std::string text = formatBindingEntries(entries, resolveKey);
    Watched w;
    // w and calls both live until this function returns, as the references held by the wrapped
    // calls require.
    const vorel::save::FileCalls watched = watch(calls, w);
    try {
        vorel::save::replaceFile(path, reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), watched);
    } catch (const std::runtime_error&) {
        switch (w.failed) {
        case Watched::Step::Open: throw std::runtime_error("Cannot open " + w.temporary + " for writing");
        case Watched::Step::Write: throw std::runtime_error("Cannot write " + w.temporary);
        case Watched::Step::Replace: throw std::runtime_error("Cannot replace " + path);
        case Watched::Step::None: break;
        }
        // No wrapped call reported a failure, so the original exception goes on with its own text.
        throw;
    }
}

}  // namespace qol
