/*
 * Checks what follows when a character dies, from the level data up to the flash of a character
 * that comes back. An object's parameters and its level's class defaults go through
 * characterDeathInput, and characterDeathSteps turns that input into flags for bursts, effects,
 * pieces, stud drops and coming back. Some tests run the whole path, while others fill in the
 * input by hand to reach one combination. The flash is separate: characterComeBackStep advances a
 * CharacterComeBack that the caller keeps between calls, so its results depend on how many calls
 * went before.
 */
#include "runtime/player/character_death.hpp"

#include "tests/support/level_writer.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace vorel::runtime;
namespace ts = vorel::testsupport;

// The class declares every parameter an object may set, all defaults the data would carry.
vorel::assets::Level characterClass() {
    vorel::assets::Level level;
    // All three defaults are 0, so an object that sets nothing is neither friendly nor a boss and
    // has fall-apart setting 0. Tests that need a further parameter push it onto the level they
    // get from here.
    level.params = {ts::levelIntParam("AIFriendly", 0), ts::levelIntParam("DisableFallapart", 0),
                    ts::levelIntParam("Boss_IsBoss", 0)};
    return level;
}

vorel::assets::LevelObject object(std::vector<vorel::assets::LevelParam> params) {
    vorel::assets::LevelObject o;
    o.params = std::move(params);
    return o;
}

TEST(CharacterDeath, FriendsComeBackEnemiesDropStudsAndGo) {
    const vorel::assets::Level level = characterClass();
    // Kind 149 and the class are the same here and for the enemy below; the object's AIFriendly
    // alone changes the outcome.
    const DeathSteps friendSteps =
        characterDeathSteps(characterDeathInput(149, object({ts::levelIntParam("AIFriendly", 1)}), level));
    EXPECT_TRUE(friendSteps.comesBack);
    EXPECT_FALSE(friendSteps.disappear);
    EXPECT_EQ(friendSteps.studDrop, 0);
    EXPECT_TRUE(friendSteps.burst);

    const DeathSteps enemy = characterDeathSteps(characterDeathInput(149, object({}), level));
    EXPECT_FALSE(enemy.comesBack);
    EXPECT_TRUE(enemy.disappear);
    EXPECT_TRUE(enemy.followUp);
    EXPECT_EQ(enemy.studDrop, 1);
    // The steps carry the drop as a plain number, so it is cast back to the enum before a request
    // can be built. The result may be empty, hence the assertion before it is dereferenced.
    const auto drop = characterStudDropRequest(static_cast<CharacterStudDrop>(enemy.studDrop), {1, 2, 3});
    ASSERT_TRUE(drop);
    EXPECT_EQ(drop->mode, 1);
    EXPECT_EQ(drop->value, 0u);
    EXPECT_EQ(drop->position, (std::array<float, 3>{1, 2, 3}));
    EXPECT_EQ(drop->direction, (std::array<float, 3>{}));
    EXPECT_FLOAT_EQ(drop->spread, 1.0f);
    EXPECT_FALSE(drop->useVelocity);
    EXPECT_EQ(drop->countdown, 30);
    EXPECT_TRUE(drop->slowFall);
    // The hurt drop differs from the death drop in both fields: mode 0 with value 30, against mode
    // 1 with value 0.
    const auto hurt = characterStudDropRequest(CharacterStudDrop::hurt, {});
    ASSERT_TRUE(hurt);
    EXPECT_EQ(hurt->mode, 0);
    EXPECT_EQ(hurt->value, 30u);
    EXPECT_FALSE(characterStudDropRequest(CharacterStudDrop::none, {}));

    // A friend that does not respawn stays gone.
    const DeathSteps stays = characterDeathSteps(characterDeathInput(
        149, object({ts::levelIntParam("AIFriendly", 3), ts::levelIntParam("AIRespawnIfFriendly", 0)}), [] {
            // The lambda is called on the spot to build a class whose respawn default is 1. The
            // object sets 0, so the expectations below hold only when the object's value takes
            // precedence over the class's.
            vorel::assets::Level l = characterClass();
            l.params.push_back(ts::levelIntParam("AIRespawnIfFriendly", 1));
            return l;
        }()));
    EXPECT_FALSE(stays.comesBack);
    EXPECT_TRUE(stays.disappear);
}

TEST(CharacterDeath, WhatTheDeathShows) {
    struct Case {
        const char* what;
        // Filled in directly, without characterDeathInput, so a row can combine fields without
        // finding parameters that produce them.
        CharacterDeathInput input;
        std::array<std::uint8_t, 4> shown;  // burst, colourBurst, effect, pieces
    };
    CharacterDeathInput breaks;
    breaks.breaksApart = 1;
    CharacterDeathInput plain;
    CharacterDeathInput coloured;
    coloured.hasSmashColour = 1;
    // Built from the input that breaks apart, so its row shows setting 1 overriding that: the
    // burst goes from 1 to 0 and pieces from 0 to 1. The smash colour adds the colour burst.
    CharacterDeathInput setting1 = breaks;
    setting1.fallApartSetting = 1;
    setting1.hasSmashColour = 1;
    // Settings 2 and 3 each start from an input that would otherwise show something, so the rows
    // of zeros come from the setting.
    CharacterDeathInput setting2 = breaks;
    setting2.fallApartSetting = 2;
    CharacterDeathInput setting3 = coloured;
    setting3.fallApartSetting = 3;
    CharacterDeathInput gone = breaks;
    gone.gone = 1;
    const std::vector<Case> cases = {
        {"breaks apart", breaks, {1, 0, 1, 0}},
        {"falls to pieces", plain, {0, 0, 1, 1}},
        {"pieces with colour", coloured, {0, 1, 1, 1}},
        {"setting 1", setting1, {0, 1, 1, 1}},
        {"setting 2", setting2, {0, 0, 0, 0}},
        {"setting 3", setting3, {0, 0, 0, 0}},
        {"gone", gone, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // The flags are compared as numbers in the order burst, colourBurst, effect, pieces, so a
        // row in the table must keep that order.
        const DeathSteps steps = characterDeathSteps(c.input);
        EXPECT_EQ(steps.burst, c.shown[0]) << c.what;
        EXPECT_EQ(steps.colourBurst, c.shown[1]) << c.what;
        EXPECT_EQ(steps.effect, c.shown[2]) << c.what;
        EXPECT_EQ(steps.pieces, c.shown[3]) << c.what;
    }
    // A character that is gone shows nothing but still has a stud drop, number 2, where the
    // ordinary enemy in the first test has number 1.
    EXPECT_EQ(characterDeathSteps(gone).studDrop, 2);
    CharacterDeathInput kept = plain;
    // This one field, set on an otherwise default input, is enough to make the character come
    // back.
    kept.keepB = 1;
    EXPECT_TRUE(characterDeathSteps(kept).comesBack);

    const vorel::assets::Level level = characterClass();
    EXPECT_EQ(characterDeathInput(149, object({ts::levelIntParam("DisableFallapart", 2)}), level).fallApartSetting, 2);
    // 6 is 110 in binary and its low two bits are 10, which is 2. Clamping to the highest setting
    // tested, 3, would have given 3 instead.
    EXPECT_EQ(characterDeathInput(149, object({ts::levelIntParam("DisableFallapart", 6)}), level).fallApartSetting, 2);
    // A real value is truncated, not rounded: 2.9 becomes 2, where rounding would select setting
    // 3.
    EXPECT_EQ(characterDeathInput(149, object({ts::levelFloatParam("DisableFallapart", 2.9f)}), level).fallApartSetting, 2);
}

TEST(CharacterDeath, BreakingApartByKindAndParameters) {
    vorel::assets::Level level = characterClass();
    // Both parameters must be declared in the class before the rows can set them on an object.
    // Their defaults of 0 leave the rows that omit them unaffected.
    level.params.push_back(ts::levelIntParam("CharacterEnum", 0));
    level.params.push_back(ts::levelIntParam("IsPelmin", 0));
    struct Case {
        const char* what;
        std::uint8_t kind;
        std::vector<vorel::assets::LevelParam> params;
        std::uint8_t breaks;
    };
    // The rows work in pairs that differ in one fact. Kind 50 breaks apart only once it is a boss,
    // and kind 121 only with IsPelmin set, while a CharacterEnum of 145 cancels breaking apart for
    // a character and for a boss alike.
    const std::vector<Case> cases = {
        {"character", 27, {}, 1},
        {"character 145", 149, {ts::levelIntParam("CharacterEnum", 145)}, 0},
        {"boss of another kind", 50, {ts::levelIntParam("Boss_IsBoss", 1)}, 1},
        {"boss 145", 50, {ts::levelIntParam("Boss_IsBoss", 1), ts::levelIntParam("CharacterEnum", 145)}, 0},
        {"kind 121", 121, {}, 0},
        {"kind 121 pelmin", 121, {ts::levelIntParam("IsPelmin", 1)}, 1},
        {"other kind", 50, {}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(characterDeathInput(c.kind, object(c.params), level).breaksApart, c.breaks) << c.what;
    // Without the parameter a character breaks apart.
    EXPECT_EQ(characterDeathInput(27, object({}), characterClass()).breaksApart, 1);
}

TEST(CharacterDeath, SmashColoursAndBurst) {
    vorel::assets::Level level = characterClass();
    // These zeros are declarations, so that objects may set the values; the bare class below omits
    // them to show what happens when a parameter does not exist at all.
    level.params.push_back(ts::levelVec3Param("SmashDebrisColour", {0, 0, 0}));
    level.params.push_back(ts::levelVec3Param("SmashDebrisColour2", {0, 0, 0}));
    level.params.push_back(ts::levelVec3Param("DebrisColour", {0, 0, 0}));
    level.params.push_back(ts::levelFloatParam("DebrisAmount", 0));
    level.params.push_back(ts::levelFloatParam("DebrisRatio", 0));
    vorel::assets::Level bare = characterClass();
    const CharacterDeathInput none = characterDeathInput(149, object({}), bare);
    EXPECT_FALSE(none.hasSmashColour);
    const CharacterDeathInput one =
        characterDeathInput(149, object({ts::levelVec3Param("SmashDebrisColour", {255, 16, 1})}), level);
    EXPECT_TRUE(one.hasSmashColour);
    // The colour is packed with red in the lowest byte and a full top byte: red 255 is FF, green
    // 16 is 10 and blue 1 is 01, giving FF 01 10 FF from the top down.
    EXPECT_EQ(one.smashColour, 0xFF0110FFu);
    const CharacterDeathInput two = characterDeathInput(
        149, object({ts::levelVec3Param("SmashDebrisColour", {255, 16, 1}), ts::levelVec3Param("SmashDebrisColour2", {1, 2, 3})}),
        level);
    EXPECT_EQ(two.smashColour2, 0xFF030201u);
    vorel::assets::Level onlyFirst = characterClass();
    onlyFirst.params.push_back(ts::levelVec3Param("SmashDebrisColour", {255, 16, 1}));
    // With no second colour declared, the second takes the value of the first. The object is empty
    // here, so this also shows a class value being used as the colour.
    EXPECT_EQ(characterDeathInput(149, object({}), onlyFirst).smashColour2, 0xFF0110FFu);

    // Without debris parameters the two colours passed in go through unchanged, the amount is 2
    // and the ratio 0.
    const DebrisBurst defaults = characterSmashBurst({0x11, 0x22}, object({}), bare, {4, 5, 6});
    EXPECT_EQ(defaults.amount, 2);
    EXPECT_EQ(defaults.colour, 0x11u);
    EXPECT_EQ(defaults.colour2, 0x22u);
    EXPECT_FLOAT_EQ(defaults.ratio, 0.0f);
    EXPECT_FLOAT_EQ(defaults.spread, 1.0f);
    EXPECT_EQ(defaults.position, (std::array<float, 3>{4, 5, 6}));
    const DebrisBurst set = characterSmashBurst(
        {0x11, 0x22},
        object({ts::levelFloatParam("DebrisAmount", 6.7f), ts::levelVec3Param("DebrisColour", {10, 20, 30}),
                ts::levelFloatParam("DebrisRatio", 0.25f)}),
        level, {});
    // 6.7 is truncated to 6.
    EXPECT_EQ(set.amount, 6);
    // 10, 20 and 30 are 0A, 14 and 1E in hex, packed with red lowest. DebrisColour replaces the
    // first colour alone, so the second keeps the 0x22 passed in.
    EXPECT_EQ(set.colour, 0xFF1E140Au);
    EXPECT_EQ(set.colour2, 0x22u);
    EXPECT_FLOAT_EQ(set.ratio, 0.25f);
    // A negative amount gives the same 2 as a missing parameter, not 0 and not a negative count.
    EXPECT_EQ(characterSmashBurst({0, 0}, object({ts::levelFloatParam("DebrisAmount", -3)}), level, {}).amount, 2);
}

TEST(CharacterDeath, ComeBackFlashes) {
    // Middle bytes 31 + 32 v, v rising 0..7 then falling over each 16 steps; white at 136.
    for (int step = 0; step < 256; ++step) {
        const std::uint32_t colour = characterComeBackColour(static_cast<std::uint8_t>(step));
        // Step 136 agrees with the formula below: its phase is 8, v is 15 - 8 = 7, and 31 + 32 * 7
        // = 255 fills both middle bytes.
        if (step == 136) {
            EXPECT_EQ(colour, 0xFFFFFFFFu);
            continue;
        }
        const int phase = step % 16;
        // Phases 7 and 8 both give 7, and phases 15 and 0 both give 0, so the colour holds for two
        // steps at each turn. Step 9, for example, has v = 6 and a middle byte of 31 + 192 = 223.
        const int v = phase < 8 ? phase : 15 - phase;
        const std::uint32_t middle = static_cast<std::uint32_t>(31 + 32 * v);
        EXPECT_EQ(colour, 0xFF0000FFu | middle << 8 | middle << 16) << step;
    }
    CharacterComeBack back;
    std::vector<std::uint32_t> colours;
    int flashing = 0;
    // 200 calls run well past the flash, which covers steps 65 to 135, or 71 calls. No finish was
    // requested, so none of the calls may report one, even after the flashing stops.
    for (int i = 0; i < 200; ++i) {
        const ComeBackStep step = characterComeBackStep(back, false, 27);
        EXPECT_FALSE(step.finished);
        if (step.flashing) {
            ++flashing;
            ASSERT_TRUE(step.hasColour);
            colours.push_back(step.colour);
        }
    }
    EXPECT_EQ(flashing, 71);
    // The colour is taken one step ahead: 66 has phase 2, so the middle bytes are 31 + 64 = 95, or
    // 5F.
    EXPECT_EQ(colours.front(), 0xFF5F5FFFu);  // step 65 shows the colour of 66
    EXPECT_EQ(colours.back(), 0xFFFFFFFFu);   // step 135 shows white

    CharacterComeBack quiet;
    // 70 calls reach past step 65, where kind 27 gets its first colour, so a colour for kind 159
    // would have shown up by then.
    for (int i = 0; i < 70; ++i) EXPECT_FALSE(characterComeBackStep(quiet, false, 159).hasColour);

    // A requested finish waits for step 64, or ends a flash at once.
    CharacterComeBack early;
    early.finishRequested = 1;
    int finishedAt = -1;
    for (int i = 0; i < 70 && finishedAt < 0; ++i) {
        const ComeBackStep step = characterComeBackStep(early, true, 27);
        if (step.finished) {
            finishedAt = i;
            EXPECT_TRUE(step.finishFlag);
        }
    }
    EXPECT_EQ(finishedAt, 64);
    // Finishing uses up the request; left set, it would still be pending for the next come-back.
    EXPECT_FALSE(early.finishRequested);
    CharacterComeBack late;
    // Step 100 lies inside the flash. The call that finishes no longer counts as flashing, so no
    // further colour is shown.
    late.step = 100;
    late.finishRequested = 1;
    const ComeBackStep ended = characterComeBackStep(late, false, 27);
    EXPECT_TRUE(ended.finished);
    EXPECT_FALSE(ended.flashing);
}

TEST(CharacterDeath, AfterDeath) {
    // The middle 5 has no effect when the other two values are 0, whereas {0, 2, 1} below gives 3,
    // one more than its middle value.
    EXPECT_EQ(characterAfterDeath({0, 5, 0}), 0);
    EXPECT_EQ(characterAfterDeath({1, 0, 0}), 1);
    EXPECT_EQ(characterAfterDeath({0, 2, 1}), 3);
}

}  // namespace
