/*
 * Checks how a model part's 96-byte material record, with its texture roles and an optional
 * override, becomes the combiner stages and draw switches that materialState returns. Tests fill a
 * MaterialValues, turn it into a part, run the translation and compare the result with tables.
 * Together the cases pin its order: mode, lighting, texture, alpha and unit fields first, then the
 * stages, then the alpha test, and last blend, depth, cull and fog. A translation that stops on
 * the way leaves the later fields at their defaults. The last test covers whiteMaterialPart, whose
 * edited record goes back through materialState.
 */
#include "assets/material.hpp"

#include "tests/support/material_writer.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

using vorel::assets::materialState;
using vorel::assets::MaterialOverride;
using vorel::assets::MaterialState;
using vorel::assets::ModelPart;
using vorel::assets::TevStage;
using vorel::assets::whiteMaterialPart;
using namespace vorel::testsupport;

// Fills only the record and the texture roles. The texture count lives in the record, apart from
// the roles, so a case can give fewer roles than textures: with a count of 3 and roles {1}, the
// two slots without a role act as main.
ModelPart part(const MaterialValues& values, const std::vector<std::uint8_t>& roles = {}) {
    ModelPart p;
    p.material = materialBytes(values);
    p.textureExtra = textureRoles(roles);
    return p;
}

// The arguments follow the field order of TevStage. Constant and scale default to 0, so a table
// row can leave them out.
TevStage stage(std::uint32_t source, std::uint32_t operand, std::uint32_t combiner, std::uint32_t constant = 0,
               std::uint32_t scale = 0) {
    return TevStage{source, operand, combiner, constant, scale};
}

// Prints stages in hex and in the argument order of stage(), so the output of a failed comparison
// can be matched by eye with the expected table.
std::string describe(const std::vector<TevStage>& stages) {
    std::string text;
    // Five values of at most 8 hex digits, with brackets, spaces and the terminator, need 48 bytes
    // at most.
    char line[96];
    for (const TevStage& s : stages) {
        std::snprintf(line, sizeof line, "(%x %x %x %x %x) ", s.source, s.operand, s.combiner, s.constant, s.scale);
        text += line;
    }
    return text;
}

// A material with no lighting stages and no texture stage: the mode stage alone.
MaterialValues plain() {
    MaterialValues v;
    // Without this the default lighting adds a stage of its own. The alpha 5 case in StageLists
    // keeps that default and ends with two stages before the alpha step, where alpha 2 starts from
    // one.
    v.lighting = 13;
    return v;
}

TEST(MaterialState, RecordShorterThan96BytesGivesTheDefaults) {
    // These values would change the state if they were read, so a result equal to MaterialState{}
    // shows that a short record is refused whole, even at 95 bytes, one short of complete.
    MaterialValues rich;
    rich.combinerMode = 1;
    rich.lighting = 4;
    rich.texture = 6;
    rich.textureCount = 3;
    rich.alphaTest = true;
    rich.blendDestination = 1;
    const Bytes full = materialBytes(rich);
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{95}}) {
        ModelPart p;
        p.material.assign(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(size));
        EXPECT_EQ(materialState(p), MaterialState{}) << size;
    }
    // Later tests rely on these values to tell that a translation stopped early. They are not what
    // a record of zeros gives: blendSource is 1 here but 0 for the "all zero" row of
    // BlendDepthCullAndFog, and depthWrite is true here but false there.
    const MaterialState defaults;
    EXPECT_FALSE(defaults.supported);
    EXPECT_TRUE(defaults.stages.empty());
    EXPECT_EQ(defaults.units, (std::array<std::int32_t, 3>{-1, -1, -1}));
    EXPECT_EQ(defaults.blendSource, 1u);
    EXPECT_TRUE(defaults.depthTest && defaults.depthWrite && defaults.fog);
    EXPECT_EQ(defaults.cull, 1u);
}

TEST(MaterialState, UnknownCombinerModeStopsAfterTheFields) {
    // The mode is the low five bits of its byte, so 0x24 reads as 4 and is refused just as a plain
    // 4 is.
    for (const std::uint8_t mode : {std::uint8_t{4}, std::uint8_t{31}, std::uint8_t{0x24}}) {
        MaterialValues v;
        v.combinerMode = mode;
        v.lighting = 1;
        v.texture = 6;
        v.alphaMode = 3;
        v.textureCount = 2;
        v.alphaTest = true;
        v.alphaReference = 9;
        v.blendDestination = 1;
        v.cull = 2;
        const MaterialState state = materialState(part(v));
        EXPECT_FALSE(state.supported) << int{mode};
        EXPECT_EQ(state.mode, mode & 0x1Fu);
        EXPECT_EQ(state.lighting, 1u);
        EXPECT_EQ(state.texture, 6u);
        EXPECT_EQ(state.alpha, 3u);
        EXPECT_TRUE(state.reflection);
        EXPECT_TRUE(state.lightingOn);
        // Texture 6 is a reflection mode, so two textures fill the slots backwards, unit 1 and
        // then unit 0. The units are worked out before the mode is refused.
        EXPECT_EQ(state.units, (std::array<std::int32_t, 3>{1, 0, -1}));
        EXPECT_TRUE(state.stages.empty());
        // Nothing past the stages was read.
        EXPECT_FALSE(state.alphaTest);
        EXPECT_EQ(state.alphaReference, 0);
        EXPECT_FALSE(state.additive);
        // A cull byte of 2 would give 0, so 1 shows that the default was left alone.
        EXPECT_EQ(state.cull, 1u);
    }
}

TEST(MaterialState, FieldsAndSwitches) {
    // The two switches depend on separate fields: lightingOn on the lighting value, reflection on
    // texture 5, 6 or 7. The loop does not check supported, because the switches are set even for
    // lighting 8, which is refused later.
    const struct {
        std::uint8_t lighting, texture;
        bool lightingOn, reflection;
    } cases[] = {
        {0, 0, false, false}, {1, 1, true, false},  {2, 2, true, false},  {3, 5, false, true},
        {4, 6, true, true},   {5, 7, true, true},   {8, 0, false, false}, {9, 0, true, false},
        {13, 0, false, false}, {15, 0, false, false},
    };
    for (const auto& c : cases) {
        MaterialValues v;
        v.lighting = c.lighting;
        v.texture = c.texture;
        const MaterialState state = materialState(part(v));
        EXPECT_EQ(state.lightingOn, c.lightingOn) << int{c.lighting};
        EXPECT_EQ(state.reflection, c.reflection) << int{c.texture};
    }
    // Only the low bits of each mode byte count.
    MaterialValues v;
    // Lighting and texture keep four bits and alpha keeps three: 0xF3 & 0xF is 3, 0xF5 & 0xF is 5,
    // and 0xF9 & 7 is 1.
    v.lighting = 0xF3;
    v.texture = 0xF5;
    v.alphaMode = 0xF9;
    const MaterialState state = materialState(part(v));
    EXPECT_EQ(state.lighting, 3u);
    EXPECT_EQ(state.texture, 5u);
    EXPECT_EQ(state.alpha, 1u);
}

TEST(MaterialState, TextureUnitsFollowTheTextureCount) {
    // Without reflection, slot i holds unit i. With reflection it holds count - 1 - i, so five
    // textures give 4, 3, 2. Slots past the count hold -1, and textures past the third get no slot
    // in either order.
    const struct {
        std::uint8_t count, texture;
        std::array<std::int32_t, 3> units;
    } cases[] = {
        {0, 0, {-1, -1, -1}}, {1, 0, {0, -1, -1}}, {2, 1, {0, 1, -1}}, {5, 0, {0, 1, 2}},
        {1, 5, {0, -1, -1}},  {2, 5, {1, 0, -1}},  {5, 6, {4, 3, 2}},  {7, 7, {6, 5, 4}},
    };
    for (const auto& c : cases) {
        MaterialValues v = plain();
        v.textureCount = c.count;
        v.texture = c.texture;
        EXPECT_EQ(materialState(part(v)).units, c.units) << int{c.count} << " " << int{c.texture};
    }
}

// Whole stage lists for materials that walk each step of the translation, worked by hand
// from the combiner encoding.
TEST(MaterialState, StageLists) {
    MaterialValues noTextures;
    noTextures.lighting = 13;

    MaterialValues noTexturesTwoStages;
    noTexturesTwoStages.combinerMode = 2;
    noTexturesTwoStages.lighting = 3;
    noTexturesTwoStages.alphaMode = 4;
    noTexturesTwoStages.alphaValue = 0x40;

    // Five textures in reflected order put units 4, 3 and 2 in the slots. A unit is read as source
    // 3 + unit, so roles 0 and 1 become sources 7 and 6, and the first stage's source word ends in
    // 67, second role before main.
    MaterialValues reflected = plain();
    reflected.combinerMode = 2;
    reflected.texture = 6;
    reflected.textureCount = 5;
    reflected.alphaMode = 4;
    reflected.alphaValue = 0x80;

    // Slots 0 and 2 both claim the main role and the later one replaces the earlier, so main is
    // source 5 and the second role is source 4. That gives the 45 at the end of the second stage.
    // No slot has role 2, so the stage added by lighting 3 reads the constant, 0xE.
    MaterialValues laterMain;
    laterMain.combinerMode = 1;
    laterMain.lighting = 3;
    laterMain.alphaMode = 1;
    laterMain.textureCount = 3;

    // Only slot 0 has a role record, and it names the second role, source 3. Slots 1 and 2 fall
    // back to main and the later wins with source 5, so the stage ends in 35.
    MaterialValues oneRecord = plain();
    oneRecord.combinerMode = 2;
    oneRecord.textureCount = 3;

    // Role 7 is ignored, not treated as main, so the main source stays the constant 0xE. Slot 1
    // has role 2 and is read as source 4 by the stage that lighting 3 adds.
    MaterialValues noRole;
    noRole.lighting = 3;
    noRole.textureCount = 2;

    MaterialValues lighting4;
    lighting4.lighting = 4;
    lighting4.textureCount = 1;

    // With the flag set, the combiner of the third stage changes from 9 to 2 and three fixed
    // shading stages follow it.
    MaterialValues lighting4Shaded = lighting4;
    lighting4Shaded.lightingStages = true;

    // The list is full at six: the mode stage, one lighting stage, three shading stages and the
    // vertex colour stage. The constant colour and texture stages are then left out without making
    // the material unsupported, and the doubling lands on the sixth stage.
    MaterialValues sixStages;
    sixStages.lightingStages = true;
    sixStages.vertexColour = true;
    sixStages.constantColourStage = true;
    sixStages.texture = 1;
    sixStages.alphaValue = 0x10;
    sixStages.alphaHigh = 1.0f;
    sixStages.doubleLast = true;

    MaterialValues shadedUnlit = plain();
    shadedUnlit.lightingStages = true;

    // Mode 1 and lighting 4 give two stages each, and the three reflection stages would make
    // seven, over the limit of six. Texture 7 still sets buffer bit 0x4 and suppresses the shading
    // stages despite the flag, so bit 0x2 stays clear.
    MaterialValues fourThenReflection;
    fourThenReflection.combinerMode = 1;
    fourThenReflection.lighting = 4;
    fourThenReflection.lightingStages = true;
    fourThenReflection.texture = 7;

    // The counterpart that fits: two stages plus three reflection stages make five.
    MaterialValues reflectionStages;
    reflectionStages.texture = 7;
    reflectionStages.textureCount = 1;
    reflectionStages.doubleLast = true;

    MaterialValues texture1 = plain();
    texture1.texture = 1;
    texture1.textureCount = 1;

    MaterialValues texture5 = plain();
    texture5.texture = 5;
    texture5.textureCount = 1;

    // With a single stage there is no second one to carry the alpha, so the alpha step appends
    // one. Compare alpha 5 below, where the lighting stage is already there and is reused.
    MaterialValues alpha2 = plain();
    alpha2.alphaMode = 2;
    alpha2.textureCount = 1;

    MaterialValues alpha7 = alpha2;
    alpha7.alphaMode = 7;

    // Role 1 makes the only texture the second source. The alpha part of the first stage therefore
    // reads source 3, while its colour part reads the constant because no slot is main.
    MaterialValues alpha5;
    alpha5.alphaMode = 5;
    alpha5.textureCount = 1;

    MaterialValues alpha3 = plain();
    alpha3.alphaMode = 3;
    alpha3.textureCount = 1;

    MaterialValues alpha6 = plain();
    alpha6.alphaMode = 6;
    alpha6.textureCount = 1;

    // The packed alpha is 1.0 - 0.25 = 0.75, stored as 0xBF or 191. It scales the alpha value on
    // the byte scale and drops the fraction: 200 * 191 / 255 is 149.8, giving 0x95 in the first
    // stage's constant. Scaling by 0.75 directly would have given 150.
    MaterialValues constantColour = plain();
    constantColour.constantColourStage = true;
    constantColour.alphaValue = 200;
    constantColour.red = 1.0f;
    constantColour.green = 0.5f;
    constantColour.blue = 0.0f;
    constantColour.alphaHigh = 1.0f;
    constantColour.alphaLow = 0.25f;

    MaterialValues mode3 = plain();
    mode3.combinerMode = 3;
    mode3.alphaValue = 0xFF;

    // In the expected stages the constant of the first one carries the alpha value in its top byte
    // and a colour in the lower three, white unless an override supplies another. An alpha value
    // of 0x40 thus gives 0x40FFFFFF.
    const struct {
        const char* label;
        MaterialValues values;
        std::vector<std::uint8_t> roles;
        std::uint32_t bufferBits;
        std::vector<TevStage> stages;
    } cases[] = {
        {"no textures: every role source is the constant", noTextures, {}, 0,
         {stage(0xE0000E, 0, 0x10000, 0xFFFFFF)}},
        {"no textures, two role sources and the third", noTexturesTwoStages, {}, 0,
         {stage(0xEE00EE, 0, 0x10002, 0x40FFFFFF), stage(0xF0F0E, 0, 9)}},
        {"five textures reflected: slots read by sources 7, 6, 5", reflected, {0, 1, 2}, 0,
         {stage(0xE60067, 0, 0x10002, 0x80FFFFFF), stage(0xF0F73, 0x20, 8)}},
        {"roles 0, 1, 0: the later main slot wins", laterMain, {0, 1, 0}, 0,
         {stage(0xE50004, 0x22, 0x10001, 0xFFFFFF), stage(0xF0F45, 0, 4, 0xFFFFFF), stage(0xF0F0E, 0, 9)}},
        {"one texture record: the other slots are main", oneRecord, {1}, 0,
         {stage(0xE00035, 0, 0x10002, 0xFFFFFF)}},
        {"a role above 2 sets no source", noRole, {7, 2}, 0,
         {stage(0xE0000E, 0, 0x10000, 0xFFFFFF), stage(0xF0F04, 0, 9)}},
        {"lighting 4 latches the buffer without the lighting-stage flag", lighting4, {2}, 0x2,
         {stage(0xE0000E, 0, 0x10000, 0xFFFFFF), stage(0xF0F03, 0, 2), stage(0xF0D1F, 0, 9)}},
        {"lighting 4 with shading stages", lighting4Shaded, {2}, 0x2,
         {stage(0xE0000E, 0, 0x10000, 0xFFFFFF), stage(0xF0F03, 0, 2), stage(0xF0D1F, 0, 2),
          stage(0xF0EFE, 0, 8, 0x7F7F7F), stage(0xF00FE, 0, 6, 0x8ECBA6), stage(0xF00DF, 0, 1)}},
        {"six stages leave no room for the constant colour or texture stage", sixStages, {}, 0x2,
         {stage(0xE0000E, 0, 0x10000, 0x10FFFFFF), stage(0xF000F, 0, 0), stage(0xF0EFE, 0, 8, 0x7F7F7F),
          stage(0xF00FE, 0, 6, 0x8ECBA6), stage(0xF00DF, 0, 1), stage(0xF000F, 0, 1, 0, 1)}},
        {"lighting 13 latches the buffer but adds no shading", shadedUnlit, {}, 0x2,
         {stage(0xE0000E, 0, 0x10000, 0xFFFFFF)}},
        {"reflection stages do not fit after four stages", fourThenReflection, {}, 0x4,
         {stage(0xE0000E, 0x22, 0x10001, 0xFFFFFF), stage(0xF0FEE, 0, 4, 0xFFFFFF), stage(0xF0F0E, 0, 2),
          stage(0xF0D1F, 0, 9)}},
        {"reflection stages after two", reflectionStages, {0}, 0x4,
         {stage(0xE00003, 0, 0x10000, 0xFFFFFF), stage(0xF000F, 0, 1), stage(0xF0F33, 0, 1),
          stage(0xF00F3, 2, 1, 0, 1), stage(0xF0D0F, 0, 8, 0, 1)}},
        {"texture mode 1", texture1, {0}, 0,
         {stage(0xE00003, 0, 0x10000, 0xFFFFFF), stage(0xF0F32, 0x20, 8)}},
        {"texture mode 5", texture5, {0}, 0,
         {stage(0xE00003, 0, 0x10000, 0xFFFFFF), stage(0xF03F3, 0x200, 4)}},
        {"alpha 2 on one stage appends a stage", alpha2, {0}, 0,
         {stage(0xE30003, 0, 0x10000, 0xFFFFFF), stage(0xF000F, 0, 0x10000)}},
        {"alpha 7 as alpha 2", alpha7, {0}, 0,
         {stage(0xE30003, 0, 0x10000, 0xFFFFFF), stage(0xF000F, 0, 0x10000)}},
        {"alpha 5 on two stages uses the second source", alpha5, {1}, 0,
         {stage(0xE3000E, 0, 0x10000, 0xFFFFFF), stage(0xF000F, 0, 0x10001)}},
        {"alpha 3", alpha3, {0}, 0, {stage(0xE030003, 0, 0x90000, 0xFFFFFF)}},
        {"alpha 6 as alpha 1", alpha6, {0}, 0, {stage(0xE30003, 0, 0x10000, 0xFFFFFF)}},
        {"constant colour stage scales the alpha value", constantColour, {}, 0,
         {stage(0xE0000E, 0, 0x10000, 0x95FFFFFF), stage(0xF0EFE, 0x200, 4, 0xBF0080FF)}},
        {"mode 3 without an override is white", mode3, {}, 0, {stage(0xE0000E, 0, 0x10000, 0xFFFFFFFF)}},
    };
    for (const auto& c : cases) {
        const MaterialState state = materialState(part(c.values, c.roles));
        EXPECT_TRUE(state.supported) << c.label;
        EXPECT_EQ(state.bufferBits, c.bufferBits) << c.label;
        EXPECT_EQ(state.stages, c.stages) << c.label << "\n  got " << describe(state.stages);
    }
}

TEST(MaterialState, UnsupportedModesKeepWhatWasBuilt) {
    // The alpha test is requested here so that finding it off afterwards shows that the
    // translation stopped before reading it.
    MaterialValues lighting8;
    lighting8.lighting = 8;
    lighting8.alphaTest = true;

    // The buffer bit is set before this lighting value is refused, so it survives in the result.
    MaterialValues lighting10Shaded;
    lighting10Shaded.lighting = 10;
    lighting10Shaded.lightingStages = true;

    // Starting from plain() keeps the lighting acceptable, so the texture value alone causes the
    // refusal.
    const auto withTexture = [](std::uint8_t texture) {
        MaterialValues v = plain();
        v.texture = texture;
        return v;
    };

    const struct {
        const char* label;
        MaterialValues values;
        std::uint32_t bufferBits;
    } cases[] = {
        {"lighting 8", lighting8, 0},          {"lighting 10, shading flag", lighting10Shaded, 0x2},
        {"texture 3", withTexture(3), 0},      {"texture 4", withTexture(4), 0},
        {"texture 8", withTexture(8), 0},      {"texture 15", withTexture(15), 0},
    };
    // In a completed plain material the alpha step turns this stage into source 0xE0000E with
    // combiner 0x10000, so the bare 0xE and 0 mark an early stop.
    for (const auto& c : cases) {
        const MaterialState state = materialState(part(c.values));
        EXPECT_FALSE(state.supported) << c.label;
        EXPECT_EQ(state.bufferBits, c.bufferBits) << c.label;
        // The mode stage as built, without the alpha step that never ran.
        EXPECT_EQ(state.stages, std::vector<TevStage>{stage(0xE, 0, 0, 0xFFFFFF)}) << c.label;
        EXPECT_FALSE(state.alphaTest) << c.label;
    }
}

TEST(MaterialState, BlendDepthCullAndFog) {
    // Applies one change to a fresh plain() record, so each row differs from the "all zero" row
    // only through the fields it sets.
    const auto with = [](auto change) {
        MaterialValues v = plain();
        change(v);
        return v;
    };
    // Several fields are translated, not copied. Depth 0 becomes 5, and cull 0, 1 and 2 become 1,
    // 2 and 0. Blend factors 4 and 5 trade places with 6 and 7, while others such as 9 and 2 pass
    // through. Fog goes off in two ways, through the no-fog bit or through destination 1, and only
    // the second also sets additive.
    const struct {
        const char* label;
        MaterialValues values;
        std::uint32_t equation, source, destination, depthFunction;
        bool depthTest, depthWrite;
        std::uint32_t cull;
        bool fog, additive;
    } cases[] = {
        {"all zero", plain(), 0, 0, 0, 5, true, false, 1, true, false},
        {"equation 4, factors 9 and 2",
         with([](MaterialValues& v) { v.blendEquation = 4; v.blendSource = 9; v.blendDestination = 2; }), 4, 9, 2,
         5, true, false, 1, true, false},
        {"factors 4 and 5 swap with 6 and 7",
         with([](MaterialValues& v) { v.blendSource = 4; v.blendDestination = 5; }), 0, 6, 7, 5, true, false, 1,
         true, false},
        {"factors 6 and 7", with([](MaterialValues& v) { v.blendSource = 6; v.blendDestination = 7; }), 0, 4, 5,
         5, true, false, 1, true, false},
        {"destination 1 is additive and unfogged", with([](MaterialValues& v) { v.blendDestination = 1; }), 0, 0, 1,
         5, true, false, 1, false, true},
        {"no-fog bit", with([](MaterialValues& v) { v.noFog = true; }), 0, 0, 0, 5, true, false, 1, false, false},
        {"depth 1 with writes", with([](MaterialValues& v) { v.depthFunction = 1; v.depthWrite = true; }), 0, 0, 0,
         6, true, true, 1, true, false},
        {"depth 2", with([](MaterialValues& v) { v.depthFunction = 2; }), 0, 0, 0, 7, true, false, 1, true, false},
        {"depth 3", with([](MaterialValues& v) { v.depthFunction = 3; }), 0, 0, 0, 4, true, false, 1, true, false},
        {"depth 4", with([](MaterialValues& v) { v.depthFunction = 4; }), 0, 0, 0, 2, true, false, 1, true, false},
        {"depth 5", with([](MaterialValues& v) { v.depthFunction = 5; }), 0, 0, 0, 0, true, false, 1, true, false},
        {"depth 6 turns the test off", with([](MaterialValues& v) { v.depthFunction = 6; }), 0, 0, 0, 1, false,
         false, 1, true, false},
        {"depth 7", with([](MaterialValues& v) { v.depthFunction = 7; }), 0, 0, 0, 0, true, false, 1, true, false},
        {"cull 1", with([](MaterialValues& v) { v.cull = 1; }), 0, 0, 0, 5, true, false, 2, true, false},
        {"cull 2", with([](MaterialValues& v) { v.cull = 2; }), 0, 0, 0, 5, true, false, 0, true, false},
        {"cull 3", with([](MaterialValues& v) { v.cull = 3; }), 0, 0, 0, 5, true, false, 0, true, false},
    };
    for (const auto& c : cases) {
        const MaterialState state = materialState(part(c.values));
        EXPECT_TRUE(state.supported) << c.label;
        EXPECT_EQ(state.blendEquation, c.equation) << c.label;
        EXPECT_EQ(state.blendSource, c.source) << c.label;
        EXPECT_EQ(state.blendDestination, c.destination) << c.label;
        EXPECT_EQ(state.depthFunction, c.depthFunction) << c.label;
        EXPECT_EQ(state.depthTest, c.depthTest) << c.label;
        EXPECT_EQ(state.depthWrite, c.depthWrite) << c.label;
        EXPECT_EQ(state.cull, c.cull) << c.label;
        EXPECT_EQ(state.fog, c.fog) << c.label;
        EXPECT_EQ(state.additive, c.additive) << c.label;
    }
}

TEST(MaterialState, BlendBytesOutOfRangeLeaveTheDrawSwitchesAtTheirDefaults) {
    // Each of the first three rows puts one byte just past its limit: equations end at 4 and
    // factors at 9, which the previous test accepts. Only the first element names its type, since
    // the others are converted to the type deduced from it.
    for (const auto& [equation, source, destination] :
         {std::array<std::uint8_t, 3>{5, 0, 0}, {0, 10, 0}, {0, 0, 10}, {255, 255, 255}}) {
        MaterialValues v = plain();
        v.blendEquation = equation;
        v.blendSource = source;
        v.blendDestination = destination;
        v.alphaTest = true;
        v.alphaReference = 0x7F;
        // Depth, fog and cull all ask for something other than the default, so the comparisons
        // below would show it if they were still read after the blend bytes are refused.
        v.depthFunction = 6;
        v.noFog = true;
        v.cull = 2;
        v.doubleLast = true;
        const MaterialState state = materialState(part(v));
        const std::string label = std::to_string(equation) + " " + std::to_string(source) + " " +
                                  std::to_string(destination);
        EXPECT_FALSE(state.supported) << label;
        // The alpha step and the doubling come before the blend bytes are checked, so the stage is
        // complete and has a scale of 1.
        EXPECT_EQ(state.stages, std::vector<TevStage>{stage(0xE0000E, 0, 0x10000, 0xFFFFFF, 1)}) << label;
        EXPECT_TRUE(state.alphaTest) << label;
        EXPECT_EQ(state.alphaReference, 0x7F) << label;
        const MaterialState defaults;
        EXPECT_EQ(state.blendEquation, defaults.blendEquation) << label;
        EXPECT_EQ(state.blendSource, defaults.blendSource) << label;
        EXPECT_EQ(state.blendDestination, defaults.blendDestination) << label;
        EXPECT_EQ(state.depthFunction, defaults.depthFunction) << label;
        EXPECT_EQ(state.depthTest, defaults.depthTest) << label;
        EXPECT_EQ(state.depthWrite, defaults.depthWrite) << label;
        EXPECT_EQ(state.cull, defaults.cull) << label;
        EXPECT_EQ(state.fog, defaults.fog) << label;
        EXPECT_EQ(state.additive, defaults.additive) << label;
    }
}

// The constant colour reaches the constant colour stage as one packed word; with an alpha
// value of 255 the first stage carries the packed alpha too.
TEST(MaterialState, PackedConstantColour) {
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    // Red is the lowest byte, then green, blue and alpha, where alpha is alphaHigh - alphaLow.
    // Values are limited to 0..1 and rounded to the nearest 255th: 0.5 is 127.5 and gives 0x80.
    // Rounding works on the float as stored: 0.7f lies just under 0.7, so it gives 178 (0xB2) and
    // not 179. In the last row infinity minus infinity is not a number, so alpha becomes 0.
    const struct {
        const char* label;
        float red, green, blue, alphaHigh, alphaLow;
        std::uint32_t packed;
    } cases[] = {
        {"worked example", 1.0f, 0.5f, 0.0f, 1.0f, 0.25f, 0xBF0080FF},
        {"clamped", 2.0f, -1.0f, 1.0f / 255.0f, 0.5f, 0.0f, 0x800100FF},
        {"nearest 255th of the stored float", 0.3f, 0.7f, 0.1f, 0.2f, 0.0f, 0x331AB24D},
        {"negative alpha difference", 0.0f, 0.0f, 0.0f, 0.25f, 1.0f, 0x00000000},
        {"infinities", inf, -inf, 0.0f, inf, 0.0f, 0xFF0000FF},
        {"not a number reads as 0", nan, 1.0f, nan, inf, inf, 0x0000FF00},
    };
    for (const auto& c : cases) {
        MaterialValues v = plain();
        v.constantColourStage = true;
        // An alpha value of 255 makes the scaling neutral, so the first stage must show the packed
        // alpha unchanged.
        v.alphaValue = 255;
        v.red = c.red;
        v.green = c.green;
        v.blue = c.blue;
        v.alphaHigh = c.alphaHigh;
        v.alphaLow = c.alphaLow;
        const MaterialState state = materialState(part(v));
        // ASSERT leaves the test on a mismatch, which keeps the index 1 below in range.
        ASSERT_EQ(state.stages.size(), 2u) << c.label;
        EXPECT_EQ(state.stages[1].constant, c.packed) << c.label << std::hex << " got " << state.stages[1].constant;
        EXPECT_EQ(state.stages[0].constant >> 24, c.packed >> 24) << c.label;
    }
}

TEST(MaterialState, OverrideForcesSingleFields) {
    MaterialValues record;
    record.combinerMode = 1;
    record.lighting = 0;
    record.vertexColour = true;
    record.alphaMode = 4;
    record.alphaValue = 0x80;
    record.doubleLast = true;
    const MaterialState plainState = materialState(part(record));

    // Value bytes without their flags change nothing.
    MaterialOverride unflagged;
    unflagged.mode = 3;
    unflagged.lighting = 5;
    unflagged.texture = 6;
    unflagged.alpha = 2;
    unflagged.bits = 3;
    unflagged.colour = 0x123456;
    // Comparing the whole state shows that a value without its flag has no effect anywhere, not
    // just in the field it belongs to.
    EXPECT_EQ(materialState(part(record), unflagged), plainState);
    EXPECT_EQ(materialState(part(record), MaterialOverride{}), plainState);

    // The override values are masked as record bytes are: 0x23 gives mode 3, 0x14 lighting 4, 0x15
    // texture 5 and 0xFF alpha 7. The other columns must keep the record's 1, 0, 0 and 4.
    const struct {
        const char* label;
        MaterialOverride forced;
        std::uint32_t mode, lighting, texture, alpha;
    } fields[] = {
        {"mode, masked to five bits", {0x01, 0x23, 0, 0, 0, 0, 0}, 3, 0, 0, 4},
        {"lighting, masked to four bits", {0x02, 0, 0x14, 0, 0, 0, 0}, 1, 4, 0, 4},
        {"texture, masked to four bits", {0x04, 0, 0, 0x15, 0, 0, 0}, 1, 0, 5, 4},
        {"alpha, masked to three bits", {0x08, 0, 0, 0, 0xFF, 0, 0}, 1, 0, 0, 7},
    };
    for (const auto& f : fields) {
        const MaterialState state = materialState(part(record), f.forced);
        EXPECT_EQ(state.mode, f.mode) << f.label;
        EXPECT_EQ(state.lighting, f.lighting) << f.label;
        EXPECT_EQ(state.texture, f.texture) << f.label;
        EXPECT_EQ(state.alpha, f.alpha) << f.label;
    }

    MaterialValues bare = plain();
    // For flags 0x10 and 0x20 the bits value decides on or off: its bit 0 is the vertex colour
    // stage and bit 1 the doubling, so each can also be forced off. Flag 0x80 turns the lighting
    // stages on with no value of its own. The forced colour loses its top byte, because that place
    // belongs to the record's alpha value: 0xFFAB8126 becomes 0x80AB8126 when the alpha value is
    // 0x80.
    const struct {
        const char* label;
        MaterialValues values;
        MaterialOverride forced;
        std::uint32_t bufferBits;
        std::vector<TevStage> stages;
    } cases[] = {
        {"mode 3 takes its constant from the colour", bare, {0x01, 3, 0, 0, 0, 0, 0xFFAB8126}, 0,
         {stage(0xE0000E, 0, 0x10000, 0xAB8126)}},
        {"vertex colour stage forced on", bare, {0x10, 0, 0, 0, 0, 1, 0}, 0,
         {stage(0xE0000E, 0, 0x10000, 0xFFFFFF), stage(0xF000F, 0, 1)}},
        {"vertex colour stage forced off", [] { MaterialValues v = plain(); v.vertexColour = true; return v; }(),
         {0x10, 0, 0, 0, 0, 2, 0}, 0, {stage(0xE0000E, 0, 0x10000, 0xFFFFFF)}},
        {"doubling forced on", bare, {0x20, 0, 0, 0, 0, 2, 0}, 0, {stage(0xE0000E, 0, 0x10000, 0xFFFFFF, 1)}},
        {"doubling forced off", [] { MaterialValues v = plain(); v.doubleLast = true; return v; }(),
         {0x20, 0, 0, 0, 0, 1, 0}, 0, {stage(0xE0000E, 0, 0x10000, 0xFFFFFF)}},
        {"lighting stages forced on", [] { MaterialValues v; v.lighting = 2; return v; }(),
         {0x80, 0, 0, 0, 0, 0, 0}, 0x2,
         {stage(0xE0000E, 0, 0x10000, 0xFFFFFF), stage(0xF00F1, 0, 0), stage(0xF0EFE, 0, 8, 0x7F7F7F),
          stage(0xF00FE, 0, 6, 0x8ECBA6), stage(0xF00DF, 0, 1)}},
        // Flags 0xD5: mode, texture, vertex colour and lighting stages forced, bit 6 unused.
        {"the scanner's world override", record, {0xD5, 3, 0, 0, 0, 0, 0xFFAB8126}, 0x2,
         {stage(0xEE000E, 0, 0x10000, 0x80AB8126), stage(0xF000F, 0, 0), stage(0xF0EFE, 0, 8, 0x7F7F7F),
          stage(0xF00FE, 0, 6, 0x8ECBA6), stage(0xF00DF, 0, 1, 0, 1)}},
    };
    for (const auto& c : cases) {
        const MaterialState state = materialState(part(c.values), c.forced);
        EXPECT_TRUE(state.supported) << c.label;
        EXPECT_EQ(state.bufferBits, c.bufferBits) << c.label;
        EXPECT_EQ(state.stages, c.stages) << c.label << "\n  got " << describe(state.stages);
    }
}

TEST(WhiteMaterialPart, KeepsTheMaterialDataAndDrawsWhite) {
    MaterialValues v;
    v.combinerMode = 1;
    v.lighting = 2;
    v.texture = 6;
    v.textureCount = 3;
    v.uvSets = 2;
    v.vertexColour = true;
    v.depthFunction = 3;
    // Bytes 16 to 18 start with values other than 255 so that their replacement shows, and the
    // marker in the last byte proves that the rest of the record is carried over.
    v.raw = {{16, 1}, {17, 2}, {18, 3}, {95, 0x5A}};
    ModelPart source = part(v, {0, 1, 2});
    source.vertexFlags = 0xCC;
    // The geometry, centre and extent are given contents so that the checks below can tell a
    // cleared field from one that was never filled.
    source.vertices.resize(3);
    source.indices = {0, 1, 2};
    source.textures = {"a", "b", "c"};
    source.materialExtra = {9, 8, 7};
    source.centre = {1.0f, 2.0f, 3.0f};
    source.extent = {4.0f, 5.0f, 6.0f};
    source.boneBatches.resize(1);

    const ModelPart white = whiteMaterialPart(source);
    EXPECT_EQ(white.vertexFlags, 0xCCu);
    EXPECT_EQ(white.textures, source.textures);
    EXPECT_EQ(white.materialExtra, source.materialExtra);
    EXPECT_EQ(white.textureExtra, source.textureExtra);
    EXPECT_TRUE(white.vertices.empty());
    EXPECT_TRUE(white.indices.empty());
    EXPECT_TRUE(white.boneBatches.empty());
    EXPECT_EQ(white.centre, (std::array<float, 3>{}));
    EXPECT_EQ(white.extent, (std::array<float, 3>{}));

    // The expected record is the source with only these edits, so comparing all the bytes also
    // catches a change anywhere else. Bytes 10 and 11 are edited by mask and must keep their other
    // bits.
    Bytes expected = source.material;
    expected[1] = 3;
    expected[16] = expected[17] = expected[18] = 255;
    expected[10] = static_cast<std::uint8_t>(expected[10] & ~0x38u);
    expected[11] = static_cast<std::uint8_t>(expected[11] | 0x80u);
    EXPECT_EQ(white.material, expected);

    // Translating the edited record shows the effect: no slot has a unit although the source had
    // three textures, and the first stage takes its colour from the constant, 0xE. Mode 3 without
    // an override makes that constant white.
    const MaterialState state = materialState(white);
    EXPECT_TRUE(state.supported);
    EXPECT_EQ(state.mode, 3u);
    EXPECT_EQ(state.units, (std::array<std::int32_t, 3>{-1, -1, -1}));
    EXPECT_EQ(state.stages.front().source & 0xFFFu, 0xEu);

    // A record too short to draw is carried unchanged.
    ModelPart shortPart;
    // The fill is neither 3 nor 255, so an edit to byte 1 or to bytes 16 to 18 would be noticed.
    shortPart.material.assign(40, 0x11);
    EXPECT_EQ(whiteMaterialPart(shortPart).material, shortPart.material);
}

}  // namespace
