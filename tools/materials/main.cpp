// vorel-materials: shows how the models of the game data would be drawn. With only the
// archive and its name index it counts the distinct material descriptions of every model
// part; with model paths it lists each part's textures, drawing state and combiner stages.
#include "assets/archive.hpp"
#include "assets/material.hpp"
#include "assets/model.hpp"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Reads models from the archive and derives a drawing state for each of their parts. Two arguments
// lead to a count of equal part descriptions over the whole archive, more arguments to a detailed
// report per model path. Both routes use the same description text, so a line of the count can be
// matched with the parts in a report. Too few arguments give exit status 2, a missing path or a
// standard exception gives 1.
const char* const kUsage = "usage: vorel-materials <qar> <csv> [model path ...]";
// Picks the models out of the archive's names for the count. Paths given as arguments are not
// tested against it.
const std::string kModelSuffix = ".bfnmdl";

// printf into a string. The program never calls setlocale, so numbers print in the "C"
// locale whatever the environment says.
__attribute__((format(printf, 1, 2))) std::string format(const char* pattern, ...) {
    std::va_list args;
    va_start(args, pattern);
    // The measuring call uses up args, so the writing call needs a copy taken before it.
    std::va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, pattern, args);
    va_end(args);
    // A negative length, which is how vsnprintf reports failure, gives an empty string.
    std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    // The extra byte in the size is for the terminator, which falls on the one the string already
    // keeps behind its text. Without it the last character would be cut off.
    if (length > 0) std::vsnprintf(text.data(), text.size() + 1, pattern, again);
    va_end(again);
    return text;
}

// Byte i of the raw record, 0 past its end (a parsed model's records always hold 96 bytes).
std::uint8_t materialByte(const vorel::assets::ModelPart& part, std::size_t index) {
    return index < part.material.size() ? part.material[index] : 0;
}

// This text is also the key of the count, so parts that differ only in something not printed here
// fall into one group. Adding a field splits groups.
std::string partDescription(const vorel::assets::ModelPart& part, const vorel::assets::MaterialState& state) {
    const std::uint8_t byte10 = materialByte(part, 10);
    // Two fields come straight from byte 10: bits 3 to 5 as textures and bit 6 as colour. A byte
    // of 0x50 prints "textures 2" and "colour 1".
    return format("mode %u lighting %u texture %u alpha %u textures %u colour %u%s", state.mode, state.lighting,
                  state.texture, state.alpha, unsigned{(byte10 >> 3) & 7u}, unsigned{(byte10 >> 6) & 1u},
                  state.supported ? "" : " UNSUPPORTED");
}

vorel::assets::Model readModel(vorel::assets::VaskArchive& archive, const std::string& path) {
    return archive.parseRequired(path, vorel::assets::parseModel);
}

bool endsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

void histogram(vorel::assets::VaskArchive& archive) {
    std::map<std::string, std::size_t> counts;
    std::size_t total = 0;
    for (const std::string& name : archive.names()) {
        if (!endsWith(name, kModelSuffix)) continue;
        const vorel::assets::Model model = readModel(archive, name);
        for (const vorel::assets::ModelMesh& mesh : model.meshes) {
            for (const vorel::assets::ModelPart& part : mesh.parts) {
                // A description seen for the first time starts at 0 and is raised to 1. The total
                // grows in step, so it equals the sum of the counts.
                ++counts[partDescription(part, vorel::assets::materialState(part))];
                ++total;
            }
        }
    }
    // Nothing is printed until every model has been read, so a model that fails leaves no partial
    // count. The map keeps its keys sorted, so lines come in order of description and not of
    // frequency.
    std::string out = format("parts %zu\n", total);
    for (const auto& [description, count] : counts) out += format("%7zu %s\n", count, description.c_str());
    std::cout << out << std::flush;
}

std::string modelReport(const std::string& path, const vorel::assets::Model& model) {
    std::string out = path + "\n";
    for (const vorel::assets::ModelMesh& mesh : model.meshes) {
        for (const vorel::assets::ModelPart& part : mesh.parts) {
            out += " part textures:";
            for (const std::string& texture : part.textures) out += " " + texture;
            out += "\n";
            const vorel::assets::MaterialState state = vorel::assets::materialState(part);
            // Flags print as 0 or 1 and the buffer bits in hex without a prefix. The temporary
            // description lives until the whole call has ended, so its c_str pointer holds long
            // enough.
            out += format("  %s | alpha test %d ref %u | blend %u %u %u | depth %u test %d write %d | cull %u | "
                          "buffer %x | units %d %d %d%s\n",
                          partDescription(part, state).c_str(), state.alphaTest ? 1 : 0,
                          unsigned{state.alphaReference}, state.blendEquation, state.blendSource,
                          state.blendDestination, state.depthFunction, state.depthTest ? 1 : 0,
                          state.depthWrite ? 1 : 0, state.cull, state.bufferBits, state.units[0], state.units[1],
                          state.units[2], state.reflection ? " reflection" : "");
            for (std::size_t s = 0; s < state.stages.size(); ++s) {
                const vorel::assets::TevStage& stage = state.stages[s];
                // Stage words are padded to eight hex digits so that they line up from stage to
                // stage.
                out += format("    stage %zu source %08x operand %08x combiner %08x constant %08x scale %x\n", s,
                              stage.source, stage.operand, stage.combiner, stage.constant, stage.scale);
            }
        }
    }
    return out;
}

int run(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << kUsage << '\n';
        return 2;
    }
    vorel::assets::VaskArchive archive(argv[1]);
    archive.loadNames(argv[2]);
    // argc includes the program name, so 3 means the archive and the index alone.
    if (argc == 3) {
        histogram(archive);
        return 0;
    }
    for (int i = 3; i < argc; ++i) {
        const std::string path = argv[i];
        // Reports already printed stay; the missing one ends the run.
        if (!archive.find(path)) {
            std::cerr << "not in archive: " << path << '\n';
            return 1;
        }
        // The report is complete before it is written, so a model that fails to parse prints none
        // of its lines.
        const std::string report = modelReport(path, readModel(archive, path));
        std::cout << report << std::flush;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::cout.flush();
        std::cerr << e.what() << '\n';
        return 1;
    }
}
