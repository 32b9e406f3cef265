/*
 * Runs the materials program as a child process on small archives built in a temporary folder and
 * compares its exit code, standard output and error text in full. The part builders feed model(),
 * modelFile() turns the result into an archive entry inside modelArchive(), and Fixture::run()
 * puts the archive and name index in front of the arguments under test. Without model paths the
 * program prints a histogram, with them one report after another. The expected texts are literals,
 * so a change to a builder must be carried into the report strings and the histogram counts
 * together.
 */
#include "assets/model.hpp"

#include "tests/support/archive_writer.hpp"
#include "tests/support/error_text.hpp"
#include "tests/support/material_writer.hpp"
#include "tests/support/model_writer.hpp"
#include "tests/support/process.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace vorel::testsupport {
namespace {

const std::string kTool = VOREL_MATERIALS;
const std::string kUsage = "usage: vorel-materials <qar> <csv> [model path ...]\n";

// The vertex flags are derived from the part's own material bytes instead of being passed in, so
// the two cannot disagree. With roles left out, textureRoles() gets an empty list.
assets::ModelPart part(const MaterialValues& values, std::vector<std::string> textures,
                       const std::vector<std::uint8_t>& roles = {}) {
    assets::ModelPart p;
    p.material = materialBytes(values);
    // Reads p.material, so the bytes must be in place by now; moved up a line it would derive the
    // flags from a default material.
    p.vertexFlags = assets::vertexFlags(p.material);
    p.textures = std::move(textures);
    p.textureExtra = textureRoles(roles);
    return p;
}

// Untextured, unlit, alpha tested; blend factors 4 and 5 and depth index 3 show the tables.
assets::ModelPart plainPart() {
    // In the report these values come out translated: blend 4 and 5 print as 6 and 7, depth
    // function 3 as 4 and cull 1 as 2, while the alpha reference 128 is printed unchanged.
    MaterialValues v;
    v.lighting = 13;
    v.alphaTest = true;
    v.alphaReference = 128;
    v.blendSource = 4;
    v.blendDestination = 5;
    v.depthFunction = 3;
    v.depthWrite = true;
    v.cull = 1;
    return part(v, {});
}

// Two textures read backwards for a reflection, no depth test, last stage doubled.
assets::ModelPart reflectionPart() {
    // The report lists the texture names in this order but the units as 1 0, the reverse. Depth
    // function 6 prints as depth 1 test 0, the alpha value 0x80 becomes the top byte of stage 0's
    // constant 80ffffff, and doubleLast gives stage 1 its scale 1.
    MaterialValues v;
    v.combinerMode = 2;
    v.lighting = 13;
    v.texture = 6;
    v.alphaMode = 4;
    v.alphaValue = 0x80;
    v.uvSets = 1;
    v.textureCount = 2;
    v.depthFunction = 6;
    v.doubleLast = true;
    return part(v, {"env", "shine"}, {0, 1});
}

// Lighting mode 8 is not drawable; the record still has a texture and vertex colours.
assets::ModelPart unsupportedPart() {
    // The report marks this part UNSUPPORTED after the colour field but still prints its state and
    // one stage, and the program is expected to exit with 0.
    MaterialValues v;
    v.lighting = 8;
    v.textureCount = 1;
    v.vertexColour = true;
    v.depthWrite = true;
    return part(v, {"one"});
}

// Six stages with two buffer latches, additive blending.
assets::ModelPart sixStagePart() {
    // The buffer field prints as hexadecimal a, binary 1010: two bits for the two latches.
    // doubleLast is not set here, so the scale 1 on stage 4 does not come from it.
    MaterialValues v;
    v.lighting = 4;
    v.texture = 7;
    v.textureCount = 1;
    v.blendDestination = 1;
    return part(v, {"cube"}, {2});
}

// Each inner vector becomes one mesh, in the order given. The argument is taken by value so that
// the loop can move the parts out of it.
assets::Model model(std::vector<std::vector<assets::ModelPart>> meshes) {
    assets::Model m;
    for (auto& parts : meshes) {
        assets::ModelMesh mesh;
        mesh.parts = std::move(parts);
        m.meshes.push_back(std::move(mesh));
    }
    return m;
}

// Three parts from the first mesh, then the one from the second, with no line to mark where the
// mesh changes.
const std::string kReportA =
    "models/a.bfnmdl\n"
    " part textures:\n"
    "  mode 0 lighting 13 texture 0 alpha 0 textures 0 colour 0 | alpha test 1 ref 128 | blend 0 6 7 | "
    "depth 4 test 1 write 1 | cull 2 | buffer 0 | units -1 -1 -1\n"
    "    stage 0 source 00e0000e operand 00000000 combiner 00010000 constant 00ffffff scale 0\n"
    " part textures: env shine\n"
    "  mode 2 lighting 13 texture 6 alpha 4 textures 2 colour 0 | alpha test 0 ref 0 | blend 0 0 0 | "
    "depth 1 test 0 write 0 | cull 1 | buffer 0 | units 1 0 -1 reflection\n"
    "    stage 0 source 00e30034 operand 00000000 combiner 00010002 constant 80ffffff scale 0\n"
    "    stage 1 source 000f0f43 operand 00000020 combiner 00000008 constant 00000000 scale 1\n"
    " part textures: one\n"
    "  mode 0 lighting 8 texture 0 alpha 0 textures 1 colour 1 UNSUPPORTED | alpha test 0 ref 0 | blend 0 1 0 | "
    "depth 0 test 1 write 1 | cull 1 | buffer 0 | units 0 -1 -1\n"
    "    stage 0 source 00000003 operand 00000000 combiner 00000000 constant 00ffffff scale 0\n"
    " part textures: cube\n"
    "  mode 0 lighting 4 texture 7 alpha 0 textures 1 colour 0 | alpha test 0 ref 0 | blend 0 0 1 | "
    "depth 5 test 1 write 0 | cull 1 | buffer a | units 0 -1 -1 reflection\n"
    "    stage 0 source 00e0000e operand 00000000 combiner 00010000 constant 00ffffff scale 0\n"
    "    stage 1 source 000f0f03 operand 00000000 combiner 00000002 constant 00000000 scale 0\n"
    "    stage 2 source 000f0d1f operand 00000000 combiner 00000009 constant 00000000 scale 0\n"
    "    stage 3 source 000f0f33 operand 00000000 combiner 00000001 constant 00000000 scale 0\n"
    "    stage 4 source 000f00fe operand 00000002 combiner 00000001 constant 00000000 scale 1\n"
    "    stage 5 source 000f0d0f operand 00000000 combiner 00000008 constant 00000000 scale 0\n";

// The heading repeats the path as it was typed, not the entry's own spelling models/b.bfnmdl. The
// rest equals the first part of kReportA because both come from plainPart().
const std::string kReportB =
    "MODELS/B.bfnmdl\n"
    " part textures:\n"
    "  mode 0 lighting 13 texture 0 alpha 0 textures 0 colour 0 | alpha test 1 ref 128 | blend 0 6 7 | "
    "depth 4 test 1 write 1 | cull 2 | buffer 0 | units -1 -1 -1\n"
    "    stage 0 source 00e0000e operand 00000000 combiner 00010000 constant 00ffffff scale 0\n";

struct Fixture : ArchiveFolder {
    using ArchiveFolder::ArchiveFolder;

    ProgramResult run(std::vector<std::string> args) const {
        // args is a copy, so the caller's list stays as it was. The program takes the archive and
        // the name index by position, hence in front and in this order.
        args.insert(args.begin(), {qar, names});
        return runProgram(kTool, args);
    }
};

// Model a: one mesh of three parts and a second mesh of one; model b: one part alike the
// first of a; model c: ten more of those in one mesh.
Fixture modelArchive(std::vector<std::pair<std::string, Bytes>> more = {}) {
    more.emplace_back("models/a.bfnmdl",
                      modelFile(model({{plainPart(), reflectionPart(), unsupportedPart()}, {sixStagePart()}})));
    more.emplace_back("models/b.bfnmdl", modelFile(model({{plainPart()}})));
    // The parentheses matter: vector(10, part) is ten copies of one part, and the braces around it
    // make them a single mesh.
    more.emplace_back("models/c.bfnmdl", modelFile(model({std::vector<assets::ModelPart>(10, plainPart())})));
    // Must stay out of the part count; its three bytes are no model, so parsing it would end the
    // run with an error.
    more.emplace_back("textures/not_a_model.btga", Bytes{1, 2, 3});
    return Fixture(more);
}

// Wrong usage exits with 2, while the input failures in the tests below exit with 1.
TEST(MaterialsCommandLine, FewerThanTwoArgumentsIsTheUsage) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"a.qar"}}) {
        const ProgramResult result = runProgram(kTool, args);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.err, kUsage);
        EXPECT_EQ(result.out, "");
    }
}

// Each case names one missing file and leaves the other input real, so the message can only be
// about the missing one. The third repeats the first with a model path, since report mode must
// fail the same way.
TEST(MaterialsCommandLine, UnreadableInputsFailWithoutAPrefix) {
    const Fixture fixture;  // an archive without entries
    const std::string missing = (fixture.dir.path() / "missing").string();
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{missing + ".qar", fixture.names}, "cannot open archive: " + missing + ".qar\n"},
        {{fixture.qar, missing + ".csv"}, "cannot open name index: " + missing + ".csv\n"},
        {{missing + ".qar", fixture.names, "models/a.bfnmdl"}, "cannot open archive: " + missing + ".qar\n"},
    };
    for (const auto& c : cases) {
        const ProgramResult result = runProgram(kTool, c.args);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.out, "");
    }
}

TEST(MaterialsHistogram, ArchiveWithoutModelsHasNoParts) {
    const Fixture fixture({{"textures/x.btga", Bytes{1, 2, 3}}});
    const ProgramResult result = fixture.run({});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, "parts 0\n");
}

// Models a, b and c hold 4, 1 and 10 parts, 15 together, and plainPart() occurs 1 + 1 + 10 = 12
// times. Rows are sorted as text and not by count or number, so lighting 13 comes before lighting
// 4 because '1' is below '4'.
TEST(MaterialsHistogram, CountsEachDescriptionOnceInByteOrder) {
    const Fixture fixture = modelArchive();
    const ProgramResult result = fixture.run({});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out,
              "parts 15\n"
              "     12 mode 0 lighting 13 texture 0 alpha 0 textures 0 colour 0\n"
              "      1 mode 0 lighting 4 texture 7 alpha 0 textures 1 colour 0\n"
              "      1 mode 0 lighting 8 texture 0 alpha 0 textures 1 colour 1 UNSUPPORTED\n"
              "      1 mode 2 lighting 13 texture 6 alpha 4 textures 2 colour 0\n");
}

TEST(MaterialsHistogram, OneBadModelEndsTheRun) {
    const Bytes bad{1, 2, 3, 4};
    // The reason is taken from parseModel() itself, so rewording a parser message does not break
    // this test.
    const std::string reason = errorText([&] { assets::parseModel(bad); });
    ASSERT_NE(reason, "");
    const Fixture fixture = modelArchive({{"models/bad.bfnmdl", bad}});
    const ProgramResult result = fixture.run({});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, entryError("models/bad.bfnmdl", fixture.qar, reason) + "\n");
    // The good models in the archive leave no trace: a histogram is printed for the whole archive
    // or not at all.
    EXPECT_EQ(result.out, "");
}

TEST(MaterialsReport, ListsPartsStatesAndStages) {
    const Fixture fixture = modelArchive();
    // The second path differs from its entry in upper and lower case, so this also needs a lookup
    // that ignores case.
    const ProgramResult result = fixture.run({"models/a.bfnmdl", "MODELS/B.bfnmdl"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, kReportA + kReportB);
}

// Paths are handled in argument order and the first failure ends the run. In the first case
// MODELS/B.bfnmdl follows the missing path, and its report must be absent while kReportA stays.
TEST(MaterialsReport, EarlierReportsStayWhenALaterModelFails) {
    const Bytes bad{1, 2, 3, 4};
    const std::string reason = errorText([&] { assets::parseModel(bad); });
    const Fixture fixture = modelArchive({{"models/bad.bfnmdl", bad}});
    const struct {
        const char* label;
        std::vector<std::string> args;
        std::string out, err;
    } cases[] = {
        {"missing", {"models/a.bfnmdl", "models/x.bfnmdl", "MODELS/B.bfnmdl"}, kReportA,
         "not in archive: models/x.bfnmdl\n"},
        {"missing first", {"models/x.bfnmdl", "models/a.bfnmdl"}, "", "not in archive: models/x.bfnmdl\n"},
        {"corrupt", {"MODELS/B.bfnmdl", "models/bad.bfnmdl", "models/a.bfnmdl"}, kReportB,
         entryError("models/bad.bfnmdl", fixture.qar, reason) + "\n"},
    };
    for (const auto& c : cases) {
        const ProgramResult result = fixture.run(c.args);
        EXPECT_EQ(result.exitCode, 1) << c.label;
        EXPECT_EQ(result.out, c.out) << c.label;
        EXPECT_EQ(result.err, c.err) << c.label;
    }
}

}  // namespace
}  // namespace vorel::testsupport
