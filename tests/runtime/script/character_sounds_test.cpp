// Landing, stud and footstep sounds as SoundCall records. The footstep track comes from an
// animation written by the fixture kit's writer and read back by the animation reader.
#include "runtime/script/character_sounds.hpp"

#include "tests/support/anim_writer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace vorel::assets;
using namespace vorel::runtime;
using namespace vorel::testsupport;

// Gives table entry i the id 100 + i, so the id in a call tells which entry was picked: sound 107
// is entry 7.
CharacterSounds numberedSounds() {
    CharacterSounds sounds;
    for (std::size_t i = 0; i < sounds.ids.size(); ++i) sounds.ids[i] = static_cast<std::uint16_t>(100 + i);
    return sounds;
}

TEST(CharacterSounds, LandingEntriesByFallSpeedAndFlags) {
    struct Case {
        float fall;
        bool first;
        bool second;
        std::vector<std::uint16_t> entries;
    };
    // A fall of 2 puts entry 7 in front and a fall of 1 does not. The last entry is 9 if the first
    // flag is set, even when both are, else 13 for the second flag, else 5. NaN fails every
    // ordered comparison and so gives the same result as a slow fall.
    const Case cases[] = {
        {2, false, false, {7, 5}},  {2, true, false, {7, 9}},  {2, false, true, {7, 13}}, {2, true, true, {7, 9}},
        {1, false, false, {5}},     {0.5f, true, false, {9}}, {1, false, true, {13}},    {std::nanf(""), false, false, {5}},
    };
    const CharacterSounds sounds = numberedSounds();
    const std::array<float, 3> at{1, 2, 3};
    for (const Case& c : cases) {
        const std::vector<SoundCall> calls = sounds.landing(c.fall, c.first, c.second, at);
        ASSERT_EQ(calls.size(), c.entries.size()) << c.fall;
        for (std::size_t i = 0; i < calls.size(); ++i) {
            EXPECT_EQ(calls[i].sound, 100 + c.entries[i]) << c.fall << " call " << i;
            EXPECT_EQ(calls[i].position, at);
            EXPECT_EQ(calls[i].handle, 0);
            EXPECT_FALSE(calls[i].skipIfPlaying);
        }
    }
}

TEST(CharacterSounds, StudCollectCallPlaysTheKindsSound) {
    // Of the values 12, 3 and 63, the call carries the last as its sound.
    const SoundCall call = studCollectCall(StudCollected{12, 3, 63}, {4, 5, 6});
    EXPECT_EQ(call.sound, 63);
    EXPECT_EQ(call.position, (std::array<float, 3>{4, 5, 6}));
    EXPECT_EQ(call.handle, 0);
    EXPECT_FALSE(call.skipIfPlaying);
}

CurveKey key(float time, float value) {
    CurveKey k;
    k.time = time;
    k.value = value;
    return k;
}

TEST(CharacterSounds, FootstepTrackValueIsTheLastDueKey) {
    Animation written;
    written.frames = 10;
    // Another track first; then the footstep track with keys out of time order, then a
    // second footstep track that is never read.
    written.tracks = {{0x1234, {key(0, 9)}},
                      {kFootstepTrack, {key(0.2f, 1), key(0.6f, 0), key(0.4f, 3)}},
                      {kFootstepTrack, {key(0, 7)}}};
    const Animation animation = parseAnimation(animationFile(written));
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float time;
        float value;
    };
    // Due keys are taken in stored order, not time order. At 0.6 all three keys are due, and the
    // one stored last, 3 at time 0.4, wins over the 0 at time 0.6. Before 0.2, and for NaN, no key
    // is due and the value is 0.
    const Case cases[] = {{0.1f, 0}, {0.2f, 1}, {0.45f, 3}, {0.6f, 3}, {5, 3}, {inf, 3}, {-inf, 0}, {std::nanf(""), 0}};
    for (const Case& c : cases) EXPECT_EQ(footstepTrackValue(animation, c.time), c.value) << c.time;

    // Neither track has the footstep id, one missing it by 1, so a 9 here would mean that the
    // wrong track was read.
    Animation none;
    none.frames = 4;
    none.tracks = {{0x1234, {key(0, 9)}}, {kFootstepTrack + 1, {key(0, 9)}}};
    EXPECT_EQ(footstepTrackValue(parseAnimation(animationFile(none)), 1), 0.0f);
    Animation empty;
    empty.frames = 4;
    // The track is found but holds no keys, which must also read as 0.
    empty.tracks = {{kFootstepTrack, {}}};
    EXPECT_EQ(footstepTrackValue(parseAnimation(animationFile(empty)), 1), 0.0f);
}

TEST(CharacterSounds, FootstepDetectorReportsRisesAboveOneHalf) {
    FootstepDetector d;
    // The restart sets the sample to compare with. The first update rises from 0 to 1 and reports
    // a step; the second sees 1 again, a rise of 0.
    d.restart(0, 1);
    EXPECT_TRUE(d.update(1, 1));
    EXPECT_FALSE(d.update(1, 1));
    FootstepDetector small;
    small.restart(0, 1);
    EXPECT_FALSE(small.update(0.4f, 1));
    // The weight scales both samples.
    FootstepDetector weighted;
    // The track value stays at 1, so the change comes from the weight alone: first a rise of 0.45,
    // then one of 0.6.
    weighted.restart(1, 0.25f);
    EXPECT_FALSE(weighted.update(1, 0.7f));  // 0.25 -> 0.7
    EXPECT_TRUE(weighted.update(1, 1.3f));   // 0.7 -> 1.3
    // A restart reports nothing, however large the jump.
    FootstepDetector restarted;
    // The second restart replaces the stored 0 with 5, so the update that follows compares 5 with
    // 5.
    restarted.restart(0, 1);
    restarted.restart(5, 1);
    EXPECT_FALSE(restarted.update(5, 1));
}

}  // namespace
