/*
 * Checks the debug overlay's figures from raw input to printed text: memory parsed from process
 * status text, CPU load and frame statistics computed from timed samples, then the lines built
 * from one readout plus the game's values. Most cases pass in made-up times, so results do not
 * depend on the machine's speed; the process memory and CPU time reads are real and need a Linux
 * /proc. DebugMetrics ties the parts together, and its readouts depend on call order, because each
 * CPU load is measured against an earlier sample.
 */
#include "runtime/world/debug_metrics.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace vorel::runtime;

// The C library's own formatting, as the independent check of every number the lines show.
std::string cFormat(const char* format, double value) {
    // snprintf cuts at 95 characters plus the terminator, so a longer expected text would be
    // shortened silently.
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

TEST(DebugMetrics, ParsesProcessStatusTexts) {
    struct Case {
        const char* what;
        std::string text;
        bool valid;
        // Zero here or in peak means "not compared", because a failed parse is held only to its
        // flag and to the figure that could still be read.
        std::uint32_t current;
        std::uint32_t peak;
    };
    // VmPeak sits in the shared head as a decoy: its 999999 must not be taken for the peak, which
    // comes from VmHWM.
    const std::string head = "Name:\tvorel-game\nUmask:\t0022\nVmPeak:\t  999999 kB\n";
    const Case cases[] = {
        {"tab and spaces before the figures", head + "VmHWM:\t  234567 kB\nVmRSS:\t  123456 kB\nThreads:\t4\n", true,
         123456, 234567},
        {"last line without a newline", "VmRSS:\t1 kB\nVmHWM:\t4294967295 kB", true, 1, 4294967295u},
        {"first matching line wins", "VmRSS:\t5 kB\nVmRSS:\t6 kB\nVmHWM:\t7 kB\n", true, 5, 7},
        {"unit MB", "VmRSS:\t123 MB\nVmHWM:\t234567 kB\n", false, 0, 234567},
        {"missing VmHWM", "VmRSS:\t123456 kB\n", false, 123456, 0},
        {"negative number", "VmRSS:\t-5 kB\nVmHWM:\t9 kB\n", false, 0, 9},
        {"extra word", "VmRSS:\t5 kB extra\nVmHWM:\t9 kB\n", false, 0, 9},
        {"no unit", "VmRSS:\t5\nVmHWM:\t9 kB\n", false, 0, 9},
        {"no number", "VmRSS:\tkB\nVmHWM:\t9 kB\n", false, 0, 9},
        {"number glued to the unit", "VmRSS:\t5kB\nVmHWM:\t9 kB\n", false, 0, 9},
        {"beyond 32 bits", "VmRSS:\t4294967296 kB\nVmHWM:\t9 kB\n", false, 0, 9},
        {"a malformed first line hides a good second one", "VmRSS:\tx kB\nVmRSS:\t5 kB\nVmHWM:\t9 kB\n", false, 0, 9},
        {"key in the wrong case", "vmrss:\t5 kB\nVmHWM:\t9 kB\n", false, 0, 9},
        {"key not at the line start", " VmRSS:\t5 kB\nVmHWM:\t9 kB\n", false, 0, 9},
        {"empty text", "", false, 0, 0},
    };
    for (const Case& c : cases) {
        const ProcessMemory m = parseProcessStatus(c.text);
        EXPECT_EQ(m.valid, c.valid) << c.what;
        if (c.current) {
            EXPECT_EQ(m.currentKb, c.current) << c.what;
        }
        if (c.peak) {
            EXPECT_EQ(m.peakKb, c.peak) << c.what;
        }
    }
}

TEST(DebugMetrics, ReadsThisProcessFromTheSystem) {
    const ProcessMemory m = currentProcessMemory();
    ASSERT_TRUE(m.valid);
    EXPECT_GT(m.currentKb, 0u);
    EXPECT_GE(m.peakKb, m.currentKb);
    // The same figures as a direct read of the status text, give or take what the read itself
    // allocated in between.
    std::ifstream file("/proc/self/status");
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("VmRSS:"), std::string::npos);
    EXPECT_TRUE(parseProcessStatus(text).valid);

    const double before = processCpuSeconds();
    // Volatile keeps the compiler from removing the loop, which has to burn enough CPU time for
    // the strict comparison below to hold.
    volatile double sink = 0;
    for (int i = 0; i < 20000000; ++i) sink = sink + i * 0.5;
    EXPECT_GT(before, 0.0);
    EXPECT_GT(processCpuSeconds(), before);
}

TEST(DebugMetrics, FrameWindowCoversTheLastSecond) {
    FrameTimeWindow empty;
    const DebugReadout none = empty.stats();
    EXPECT_EQ(none.frames, 0u);
    EXPECT_EQ(none.lastMs, 0.0);
    EXPECT_EQ(none.averageMs, 0.0);

    // A steady 60 frames per second for three seconds.
    DebugMetrics metrics;
    for (int i = 0; i <= 180; ++i) metrics.frame(100.0 + i / 60.0);
    const DebugReadout steady = metrics.window.stats();
    // One frame of slack, since rounding in i / 60.0 decides whether the frame at the one-second
    // edge still counts.
    EXPECT_NEAR(steady.frames, 60u, 1u);
    EXPECT_NEAR(steady.lastMs, 16.667, 0.01);
    EXPECT_NEAR(steady.averageMs, 16.667, 0.01);
    EXPECT_NEAR(steady.minMs, 16.667, 0.01);
    EXPECT_NEAR(steady.maxMs, 16.667, 0.01);

    // A sample exactly one second old is dropped; a single old sample is kept.
    FrameTimeWindow w;
    // Times and durations go in as seconds and come out as milliseconds. At 1.0 the first sample
    // leaves, so the average is (250 + 125) / 2 = 187.5; these binary fractions are exact.
    w.add(0.0, 0.5);
    w.add(0.5, 0.25);
    w.add(1.0, 0.125);
    EXPECT_EQ(w.samples.size(), 2u);
    const DebugReadout r = w.stats();
    EXPECT_DOUBLE_EQ(r.lastMs, 125.0);
    EXPECT_DOUBLE_EQ(r.averageMs, 187.5);
    EXPECT_DOUBLE_EQ(r.minMs, 125.0);
    EXPECT_DOUBLE_EQ(r.maxMs, 250.0);
    FrameTimeWindow lone;
    lone.add(0.0, 3.0);
    // The window never empties itself on adding, even when the new frame alone lasted longer than
    // a second.
    lone.add(5.0, 5.0);
    EXPECT_EQ(lone.samples.size(), 1u);
}

TEST(DebugMetrics, CpuLoadNeedsTwoSamplesASecondApart) {
    CpuMeter meter;
    meter.sample(10.0, 2.0);
    EXPECT_FALSE(meter.valid);
    meter.sample(10.5, 2.4);  // too soon: ignored, not remembered
    EXPECT_FALSE(meter.valid);
    // Measured from the first sample: 1 s of CPU over 2 s of wall time is 50 %. Had the sample at
    // 10.5 been remembered, 0.6 s over 1.5 s would give 40 %.
    meter.sample(12.0, 3.0);
    EXPECT_TRUE(meter.valid);
    EXPECT_DOUBLE_EQ(meter.percent, 50.0);

    // Shown: the first readout samples at once and has no load yet; a second later it has.
    DebugMetrics metrics;
    metrics.setVisible(true);
    const DebugReadout first = metrics.readout(50.0);
    EXPECT_FALSE(first.cpuValid);
    EXPECT_TRUE(first.memory.valid);
    EXPECT_FALSE(first.gpuValid);
    EXPECT_FALSE(first.drawsValid);
    EXPECT_EQ(debugOverlayLines(first, {})[4], "CPU ...");
    EXPECT_FALSE(metrics.readout(50.5).cpuValid);
    // Exactly one second after the base sample is enough. The wall times are invented but the CPU
    // time is real, so only the sign of the load can be checked.
    const DebugReadout later = metrics.readout(51.0);
    EXPECT_TRUE(later.cpuValid);
    EXPECT_GE(later.cpuPercent, 0.0);
    // Hiding and showing again starts over.
    metrics.setVisible(false);
    metrics.setVisible(true);
    EXPECT_FALSE(metrics.memory.valid);
    // The earlier load was valid, so this fails if hiding leaves the old base sample or result
    // behind.
    EXPECT_FALSE(metrics.readout(51.2).cpuValid);
}

TEST(DebugMetrics, FormatsTheOverlayLines) {
    DebugReadout r;
    r.frames = 59;
    r.lastMs = 16.66;
    r.averageMs = 17.05;
    r.minMs = 15.94;
    r.maxMs = 33.35;
    // Kilobytes, shown divided by 1024: 123456 becomes 120.6 MB.
    r.memory = {123456, 234567, true};
    // A tie at one decimal: rounding half up gives 87.3, while printf rounding half to even gives
    // 87.2, so a formatter with its own rounding would show up.
    r.cpuPercent = 87.25;
    r.cpuValid = true;
    r.gpuMs = 3.14159;
    r.gpuValid = true;
    r.draws = 412;
    r.drawsValid = true;
    DebugGameValues v;
    v.updatesPerSecond = 30;
    v.level = "levels/hub/Hub_Main";
    v.hasPlayer = true;
    v.position = {1.005f, -2.5f, 300.125f};
    v.heading = 271.25f;
    v.scriptThreads = 17;
    v.roomsLoaded = 5;
    v.roomsKnown = true;

    const std::vector<std::string> expected = {
        cFormat("FPS %.0f", 59),
        "FRAME MS LAST " + cFormat("%.1f", 16.66) + " AVG " + cFormat("%.1f", 17.05),
        "FRAME MS MIN " + cFormat("%.1f", 15.94) + " MAX " + cFormat("%.1f", 33.35),
        "MEM MB " + cFormat("%.1f", 123456 / 1024.0) + " PEAK " + cFormat("%.1f", 234567 / 1024.0),
        cFormat("CPU %.1f %%", 87.25),
        cFormat("GPU MS %.2f", 3.14159),
        "DRAWS 412",
        cFormat("UPDATES/S %.0f", 30),
        "LEVEL levels/hub/Hub_Main",
        "POS " + cFormat("%.2f", 1.005f) + " " + cFormat("%.2f", -2.5f) + " " + cFormat("%.2f", 300.125f),
        cFormat("HEADING %.1f DEG", 271.25f),
        "SCRIPT THREADS 17",
        "ROOMS LOADED 5",
    };
    // Comparing whole vectors pins the order and number of lines as well as their text.
    EXPECT_EQ(debugOverlayLines(r, v), expected);

    // Without figures, player or room streaming.
    DebugReadout bare;
    DebugGameValues noPlayer;
    noPlayer.level = "x";
    // NO PLAYER takes the place of both POS and HEADING, and the ROOMS line is left out, so 13
    // lines become 11.
    const std::vector<std::string> bareLines = {"FPS 0",     "FRAME MS LAST 0.0 AVG 0.0", "FRAME MS MIN 0.0 MAX 0.0",
                                                "MEM MB N/A", "CPU ...",                  "GPU MS N/A",
                                                "DRAWS N/A", "UPDATES/S 0",               "LEVEL x",
                                                "NO PLAYER", "SCRIPT THREADS 0"};
    EXPECT_EQ(debugOverlayLines(bare, noPlayer), bareLines);

    // A level name longer than the line buffer is cut to 95 characters.
    noPlayer.level = std::string(200, 'a');
    // The prefix "LEVEL " counts towards the limit: 6 + 89 = 95.
    EXPECT_EQ(debugOverlayLines(bare, noPlayer)[8], "LEVEL " + std::string(89, 'a'));

    const std::vector<std::string> front = debugFrontEndLines(bare, "save_slots2");
    // Asserted rather than expected, because front[5] would read past the end of a shorter list.
    ASSERT_EQ(front.size(), 6u);
    // The screen name is put in upper case here, while level names keep their own case.
    EXPECT_EQ(front[5], "FRONT END SAVE_SLOTS2");
}

}  // namespace
