/*
 * Reports what level files hold to C callers, through callbacks or returned text. One export walks
 * a single level from memory, object by object; another opens an archive, parses the levels its
 * name index lists and adds up class and script function use before reporting. Two smaller exports
 * list the handled script functions and name the decoder for a path. Bodies run inside the guards,
 * so an exception ends as a failure result, or for the void export just as the thread's last
 * error.
 */
#include "assets/archive.hpp"
#include "assets/level.hpp"
#include "assets/object_classes.hpp"
#include "assets/path_name_hash.hpp"
#include "capi/boundary.hpp"
#include "assets/file_decoder.hpp"
#include "runtime/script/native_catalogue.hpp"

#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace vorel::capi;

// Sums for one object class across the census. The behaviour bits are the union over its objects,
// so a bit set on a single object shows for the class. Levels are a set of names: three objects in
// one level add 3 to objects but 1 to levels.
struct ClassTotals {
    std::uint32_t behaviours = 0;
    std::uint64_t objects = 0;
    std::uint64_t withBehaviour = 0;
    std::set<std::string> levels;
};

struct FunctionTotals {
    std::uint64_t calls = 0;
    std::set<std::string> levels;
};

// The size test must come first: with a text shorter than the suffix, the unsigned subtraction
// would wrap round to a huge position.
bool endsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

extern "C" {

// Each object is announced before its own parameters, so the caller can tie a parameter to the
// latest object. The names and block pointers belong to locals of this call; a callback that wants
// to keep them must copy them.
VOREL_API int vorel_level_walk(const void* data, size_t size, vorel_object_callback onObject,
                               vorel_param_callback onParam, void* user) {
    return guarded(-1, [&] {
        requireCallback(onObject != nullptr && onParam != nullptr);
        const vorel::assets::Level level = vorel::assets::parseLevel(copyBlock(data, size));
        // Taken before the first callback, so a count too large for an int fails with nothing
        // reported.
        const int count = countResult(level.objects.size());
        std::vector<const void*> starts;
        std::vector<size_t> lengths;
        for (const vorel::assets::LevelObject& object : level.objects) {
            onObject(object.className.c_str(), object.name.c_str(), object.roomName.c_str(), user);
            for (const vorel::assets::LevelParam& param : object.params) {
                // The two arrays are reused from one parameter to the next, with starts[i] and
                // lengths[i] describing the same block.
                starts.clear();
                lengths.clear();
                for (const std::vector<std::uint8_t>& block : param.blocks) {
                    starts.push_back(block.data());
                    lengths.push_back(block.size());
                }
                // A vector that is cleared but has held blocks before may still return a non-null
                // data(), so a parameter without blocks passes null explicitly.
                const bool none = param.blocks.empty();
                onParam(param.nameHash, param.type, param.value, param.blocks.size(), none ? nullptr : starts.data(),
                        none ? nullptr : lengths.data(), user);
            }
        }
        return count;
    });
}

VOREL_API int vorel_level_census(const char* archivePath, const char* namesPath, int mainOnly,
                                 vorel_class_callback onClass, vorel_function_callback onFunction, void* user) {
    return guarded(-1, [&] {
        requireCallback(onClass != nullptr && onFunction != nullptr);
        const std::string archiveName = copyText(archivePath);
        const std::string indexName = copyText(namesPath);
        vorel::assets::VaskArchive archive(archiveName);
        archive.loadNames(indexName);
        const vorel::assets::ClassLookup classes = vorel::assets::archiveClassLookup(archive);
        // The wider suffix also matches the narrower one's files: with mainOnly 0, both x.blvl and
        // x_main.blvl are counted.
        const std::string suffix = mainOnly != 0 ? "_main.blvl" : ".blvl";

        std::map<std::string, ClassTotals> classTotals;
        std::map<std::string, FunctionTotals> functionTotals;
        std::size_t counted = 0;
        for (const std::string& name : archive.names()) {
            // rfind with position 0 can match at the very start alone, which makes it a prefix
            // test.
            if (name.rfind("levels/levels/", 0) != 0 || !endsWith(name, suffix)) continue;
            // The index and the archive can disagree; a listed level the archive lacks is
            // reported rather than quietly left out of the totals.
            const vorel::assets::Level level = archive.parseRequired(name, vorel::assets::parseLevel);
            for (const vorel::assets::LevelObject& object : level.objects) {
                // The lookup may give no level for a class; the object's bits are then worked out
                // against an empty one, and it still counts in the totals.
                const vorel::assets::Level* classLevel = classes(object.className);
                const std::uint32_t bits =
                    classLevel ? vorel::assets::objectBehaviours(object, *classLevel)
                               : vorel::assets::objectBehaviours(object, vorel::assets::Level{});
                ClassTotals& totals = classTotals[object.className];
                totals.behaviours |= bits;
                ++totals.objects;
                if (bits != 0) ++totals.withBehaviour;
                totals.levels.insert(name);
            }
            for (const vorel::assets::LevelScript& script : level.scripts) {
                for (const vorel::assets::ScriptCall& call : script.calls) {
                    // Calls are grouped by lower-cased command, so spellings that differ in ASCII
                    // case share one total. Class names above are grouped exactly as written.
                    FunctionTotals& totals = functionTotals[vorel::assets::lowerAscii(call.command)];
                    ++totals.calls;
                    totals.levels.insert(name);
                }
            }
            ++counted;
        }
        const int result = countResult(counted);

        // Only a census that counted everything reports, so a failure makes no callback.
        for (const auto& [className, totals] : classTotals) {
            const std::string behaviours = vorel::assets::behaviourNames(totals.behaviours);
            onClass(className.c_str(), behaviours.c_str(), totals.objects, totals.withBehaviour,
                    static_cast<uint32_t>(totals.levels.size()), user);
        }
        // Functions follow after all classes, and both maps iterate in sorted name order, so the
        // report's order doesn't depend on the order of the archive's names.
        for (const auto& [function, totals] : functionTotals) {
            onFunction(function.c_str(), vorel::runtime::scriptFunctionSupport(function), totals.calls,
                       static_cast<uint32_t>(totals.levels.size()), user);
        }
        return result;
    });
}

VOREL_API void vorel_script_handlers(vorel_name_callback onName, void* user) {
    guardedVoid([&] {
        requireCallback(onName != nullptr);
        for (const std::string& name : vorel::runtime::handledScriptFunctions()) onName(name.c_str(), user);
    });
}

// The text lives in a per-thread string, so the pointer stays good until the same thread's next
// successful call here, and other threads don't disturb it. A null path gives null.
VOREL_API const char* vorel_file_decoder(const char* path) {
    thread_local std::string decoder;
    return guarded<const char*>(nullptr, [&] {
        decoder = vorel::assets::fileDecoder(copyText(path));
        return decoder.c_str();
    });
}

}  // extern "C"
