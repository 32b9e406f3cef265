/*
 * Finds the reader for a file by comparing the lower-cased path with a table of endings. Plain
 * extensions settle most formats, while .txt and .bin files need a longer ending with part of the
 * file or folder name, since those extensions cover several formats.
 */
#include "assets/file_decoder.hpp"

#include "assets/path_name_hash.hpp"

#include <string_view>

namespace vorel::assets {

namespace {

// Both views refer to string literals, which last for the whole program. Patterns must be in lower
// case, or they could not match a lowered path.
struct Rule {
    std::string_view pattern;
    std::string_view decoder;
};

// Walked in order; the first path ending wins.
constexpr Rule kRules[] = {
    {".btga", "decodeTexture"},
    {".bpng", "decodeTexture"},
    {".bdds", "decodeTexture"},
    {".bfnmdl", "parseModel"},
    {".bfnanm", "parseAnimation"},
    {".bfnskl", "parseSkeleton"},
    {".bfnnav", "parseNav"},
    {".bwav", "decodeSound"},
    {".blvl", "parseLevel"},
    {".loc", "parseLocalisation"},
    {".bstxt", "parseManifest"},
    {".bxaml", "parseLayout"},
    {".bxls", "parseTable"},
    {".srt", "parseSubtitles"},
    {".tnf", "parseFont"},
    {".bprt", "parseParticleDefs"},
    {".cam", "parseConfigText"},
    {"localisation/extended_chars_utf8.txt", "extendedCharacters"},
    {"options3ds.txt", "parseConfigText"},
    {"levels/triggers.txt", "parseConfigText"},
    {"levels/kotriggers.txt", "parseConfigText"},
    {"levels/scriptfns.txt", "parseConfigText"},
    {"levels/gescriptfns.txt", "parseConfigText"},
    {"pregen/collectables_level1.bin", "parseCollectableLists"},
    {"pregen/collectables_level2.bin", "parseCollectableLists"},
    {"pregen/collectables_level3.bin", "parseCollectableLists"},
    {"pregen/collectables_level4.bin", "parseCollectableLists"},
    {"pregen/collectables_level5.bin", "parseCollectableLists"},
    {"pregen/collectables_level6.bin", "parseCollectableLists"},
    {"pregen/collectables_level7.bin", "parseCollectableLists"},
    {"pregen/levelobjectscount.bin", "parseLevelObjectCounts"},
    {"_traffic.bin", "parsePregenSpawns"},
    {"_pedestrians.bin", "parsePregenSpawns"},
};

}  // namespace

std::string fileDecoder(const std::string& path) {
    const std::string lower = lowerAscii(path);
    // The view borrows from the local string above, which therefore has to stay alive through the
    // loop.
    const std::string_view text(lower);
    for (const Rule& rule : kRules) {
        // The size test comes first because the subtraction would wrap for a path shorter than the
        // pattern. "Levels/Triggers.TXT" yields parseConfigText; "notes.txt" matches no rule.
        if (text.size() >= rule.pattern.size() && text.substr(text.size() - rule.pattern.size()) == rule.pattern)
            return std::string(rule.decoder);
    }
    return "";
}

}  // namespace vorel::assets
