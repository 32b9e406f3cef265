// The scanner's screen models: reticle, markers, information panel, bottom panel and the
// render settings of the scan view.
#include "runtime/interactions/scanner_hud.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

using namespace vorel::runtime;

TEST(ScannerReticle, GlidesOntoTheLockAndShowsTheStoryboards) {
    ScannerReticle r;
    ScannerReticleInput in;
    in.fov = 31.5f;
    in.lockState = 1;
    in.lockProgress = 0.5f;
    in.hasBest = true;
    in.best = {300, 20};
    ScannerReticlePose p = r.update(in);
    EXPECT_FLOAT_EQ(p.zoom, 0.5f);
    EXPECT_EQ(p.position, (std::array<float, 2>{250, 70}));  // half way from the centre
    EXPECT_EQ(p.lockAnimation, "Ret_LockingOn");
    EXPECT_EQ(p.lockTime, 0);
    EXPECT_EQ(p.focusAnimation, "Ret_Focus");
    EXPECT_EQ(p.focusTime, 0.5f);
    in.lockState = 2;
    EXPECT_EQ(r.update(in).position, (std::array<float, 2>{300, 20}));
    in.lockState = 5;
    in.scanProgress = 0.25f;
    in.hasScan = true;
    in.scan = {100, 100};
    p = r.update(in);
    EXPECT_EQ(p.position, (std::array<float, 2>{100, 100}));
    EXPECT_TRUE(p.scanning);
    EXPECT_EQ(p.scanMeter, 0.25f);
    EXPECT_EQ(p.focusAnimation, "");
    in.lockState = 8;
    in.hasScan = false;
    p = r.update(in);
    EXPECT_EQ(p.position, (std::array<float, 2>{200, 120}));
    EXPECT_EQ(p.lockAnimation, "");
    EXPECT_EQ(p.focusTime, 0.25f);
    EXPECT_FALSE(p.scanning);
    in.lockState = 6;
    p = r.update(in);
    EXPECT_EQ(p.lockTime, 1);
    EXPECT_EQ(p.scanMeter, 1);
}

TEST(ScannerMarkers, FadeEdgesRingsAndLimits) {
    ScannerMarkers m;
    const float dt = 1.0f / 30;
    std::vector<ScannerMarkerInput> in(51, ScannerMarkerInput{true, 200, 120});
    in[0] = {true, 400, 120};   // 200 pixels from the centre
    in[1] = {true, 210, 120};   // within 20
    in[2] = {true, 200, 230};   // 110 pixels: (110 - 20) / 180 = 0.5 off
    in[3] = {false, 200, 120};
    const std::vector<ScannerMarkerPose>* poses = nullptr;
    for (int u = 0; u < 40; ++u) poses = &m.update(dt, in);
    ASSERT_EQ(poses->size(), 50u);  // the 51st record gets no marker
    EXPECT_EQ((*poses)[0].alpha, 0);
    EXPECT_EQ((*poses)[1].alpha, 1);
    EXPECT_NEAR((*poses)[2].alpha, 0.5f, 1e-6);
    EXPECT_FALSE((*poses)[3].visible);
    // Ring slots go to the visible markers in order: 15 of them, the 16th visible has none.
    int withRings = 0;
    for (std::size_t i = 0; i < poses->size(); ++i) {
        if ((*poses)[i].hasRings) ++withRings;
    }
    EXPECT_EQ(withRings, 15);
    EXPECT_TRUE((*poses)[15].hasRings);   // the 15th visible (index 3 is hidden)
    EXPECT_FALSE((*poses)[16].hasRings);  // the 16th visible
    for (const auto& p : *poses) EXPECT_LE(p.pulse, 0.459f);

    // Fading in: alpha 0 on the first frame, then 2 per second.
    ScannerMarkers f;
    std::vector<ScannerMarkerInput> one{{true, 200, 120}};
    EXPECT_EQ(f.update(dt, one)[0].alpha, 0);
    EXPECT_FLOAT_EQ(f.update(dt, one)[0].alpha, 2 * dt);
    const ScannerMarkerPose& p = f.update(dt, one)[0];
    EXPECT_TRUE(p.ringShown[0]);
    EXPECT_FALSE(p.ringShown[2]);  // its delay of 0.2 s has not run out
    EXPECT_FLOAT_EQ(p.rings[0], 2 * dt);
    EXPECT_EQ(p.rings[1], 0);
}

TEST(ScannerInfo, OpensAfterCompletionAndCloses) {
    ScannerInfo info;
    ScannerInfoInput in;
    in.reticleY = 150;
    ScannerInfoTarget target{230, 130, 100, 5};
    in.lockState = 5;
    EXPECT_EQ(info.update(in).side, 0);
    in.lockState = 6;
    in.scanTarget = target;
    in.bestTarget = target;
    ScannerInfoPose p = info.update(in);  // the completing update: about to open
    EXPECT_EQ(p.side, 0);
    EXPECT_EQ(info.state, 1);
    p = info.update(in);  // opens on the next update
    EXPECT_EQ(p.side, 1);  // reticle low on the screen: the top panel
    EXPECT_EQ(p.time, 0);
    EXPECT_EQ(p.icon, 0);  // icon 5 shows as 0
    EXPECT_EQ(p.fade, 1);
    EXPECT_EQ(p.offsetX, 30);
    EXPECT_EQ(p.offsetY, 10);
    for (int u = 0; u < 30; ++u) p = info.update(in);
    EXPECT_EQ(info.state, 3);
    EXPECT_FLOAT_EQ(p.time, 0.7f);
    in.lockState = 8;
    info.update(in);  // about to close
    p = info.update(in);
    EXPECT_TRUE(p.closing);
    int updates = 1;
    while (info.state != 0 && updates < 20) {
        p = info.update(in);
        ++updates;
    }
    EXPECT_EQ(updates, 7);  // the update that starts the closing, then 0.2 s
    EXPECT_EQ(p.side, 0);
    EXPECT_EQ(scannerInfoIcon(5, true), 5);
    EXPECT_EQ(scannerInfoIcon(4, false), 4);

    // The side is sticky: it moves only while the scan is complete, at 125 and 85.
    ScannerInfo s;
    EXPECT_EQ(s.select(124, 6), 2);
    EXPECT_EQ(s.select(126, 6), 1);
    EXPECT_EQ(s.select(86, 6), 1);
    EXPECT_EQ(s.select(85, 6), 2);
    EXPECT_EQ(s.select(239, 5), 2);
}

TEST(ScannerBottom, BackButtonPanelModesAndSounds) {
    struct Case {
        bool down, held;
        float x, y;
        bool out, ready, tapped;
    };
    const Case cases[] = {
        {true, false, 32, 208, true, true, true},   {true, false, 64, 208, true, true, true},  // 32 px: inside
        {true, false, 64.1f, 208, true, true, false}, {true, true, 32, 208, true, true, false},
        {true, false, 32, 208, false, true, false}, {true, false, 32, 208, true, false, false},
        {false, false, 32, 208, true, true, false},
    };
    for (const Case& c : cases) {
        ScannerBottom b;
        b.touchHeld = c.held;
        EXPECT_EQ(b.touch({c.down, c.x, c.y, c.out, c.ready}), c.tapped) << c.x << " " << c.held;
        EXPECT_EQ(b.takeSounds(), c.tapped ? std::vector<std::int32_t>{20} : std::vector<std::int32_t>{});
    }
    // A touch that slides onto the button does not count; a new touch does.
    ScannerBottom b;
    EXPECT_FALSE(b.touch({true, 200, 100, true, true}));
    EXPECT_FALSE(b.touch({true, 32, 208, true, true}));
    EXPECT_FALSE(b.touch({false, 32, 208, true, true}));
    EXPECT_TRUE(b.touch({true, 32, 208, true, true}));
    EXPECT_EQ(b.exitButtonAnimation, "toggleOn");
    EXPECT_EQ(b.pose().exitButtonAnimation, "default");  // the panel shows nothing in mode 0

    ScannerBottom p;
    EXPECT_EQ(p.pose().mode, 0u);
    EXPECT_FALSE(p.pose().charsAnimation.has_value());
    p.follow(ScannerPhase::TakingOut, ScannerPhase::Entering, 1.0f / 30);
    EXPECT_EQ(p.takeSounds(), (std::vector<std::int32_t>{20, 17}));
    ScannerBottomPose pose = p.pose();
    EXPECT_EQ(pose.mode, 1u);
    EXPECT_EQ(pose.charsAnimation, "CharsOff");
    EXPECT_EQ(pose.charsState, "disabled");
    EXPECT_EQ(pose.exitAnimation, "ExitOnDelay");
    EXPECT_EQ(pose.audioAnimation, "AudioOnDelay");
    EXPECT_EQ(pose.exitButtonAnimation, "default");
    p.follow(ScannerPhase::Active, ScannerPhase::Exiting, 1.0f / 30);
    EXPECT_EQ(p.takeSounds(), (std::vector<std::int32_t>{17, 20}));
    pose = p.pose();
    EXPECT_EQ(pose.charsAnimation, "CharsOnDelay");
    EXPECT_EQ(pose.charsState, "default");
    EXPECT_EQ(pose.exitAnimation, "ExitOff");
    EXPECT_EQ(pose.audioState, "disabled");
    int updates = 0;
    while (p.mode == 2 && updates < 40) {
        p.follow(ScannerPhase::Exiting, ScannerPhase::Exiting, 1.0f / 30);
        ++updates;
    }
    EXPECT_EQ(updates, 16);  // 0.533 s
    EXPECT_TRUE(p.takeSounds().empty());
}

TEST(ScannerRender, ActiveAndInactive) {
    const ScannerRenderSettings on = scannerRender(true);
    EXPECT_TRUE(on.active);
    EXPECT_EQ(on.skyOverride.flags, 0x95);
    EXPECT_EQ(on.worldOverride.flags, 0xD5);
    EXPECT_EQ(on.skyOverride.mode, 3);
    EXPECT_EQ(on.worldOverride.mode, 3);
    EXPECT_EQ(on.skyOverride.lighting + on.skyOverride.texture + on.skyOverride.alpha + on.skyOverride.bits, 0);
    unsigned char bytes[4];
    std::memcpy(bytes, &on.worldOverride.colour, 4);
    EXPECT_EQ(bytes[0], 0x26);
    EXPECT_EQ(bytes[1], 0x81);
    EXPECT_EQ(bytes[2], 0xAB);
    EXPECT_EQ(bytes[3], 0xFF);
    EXPECT_EQ(on.skyOverride.colour, on.worldOverride.colour);
    EXPECT_TRUE(on.overrideSky);
    EXPECT_TRUE(on.noFog);
    EXPECT_EQ(on.glowStrength, 0.6f);
    EXPECT_EQ(on.glowSpread, 1.4f);
    const ScannerRenderSettings off = scannerRender(false);
    EXPECT_FALSE(off.active || off.overrideSky || off.noFog);
    EXPECT_EQ(off.skyOverride, vorel::assets::MaterialOverride{});
    EXPECT_EQ(off.glowStrength + off.glowSpread, 0);
}

}  // namespace
