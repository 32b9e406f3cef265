#pragma once

// The figures of the debug overlay: frame times over the last second, the process's memory and
// CPU load, and the text lines the overlay draws from them and from the game's own values.

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace vorel::runtime {

struct ProcessMemory {
    std::uint32_t currentKb = 0;
    std::uint32_t peakKb = 0;
    bool valid = false;
};

struct DebugReadout {
    std::uint32_t frames = 0;  // samples in the window
    double lastMs = 0.0;
    double averageMs = 0.0;
    double minMs = 0.0;
    double maxMs = 0.0;
    ProcessMemory memory;
    double cpuPercent = 0.0;  // 100 = one core fully busy
    bool cpuValid = false;
    // Filled by the caller after drawing.
    double gpuMs = 0.0;
    bool gpuValid = false;
    std::uint32_t draws = 0;
    bool drawsValid = false;
};

struct DebugGameValues {
    std::uint32_t updatesPerSecond = 0;
    std::string level;
    bool hasPlayer = false;
    std::array<float, 3> position{};
    float heading = 0.0f;  // degrees
    std::uint64_t scriptThreads = 0;
    std::uint64_t roomsLoaded = 0;
    bool roomsKnown = false;  // false: the level runs without room streaming
};

// The frames of about the last second, each with its end time and length in seconds.
struct FrameTimeWindow {
    struct Sample {
        double time = 0.0;
        double duration = 0.0;
    };
    std::deque<Sample> samples;

    void add(double time, double duration);
    // `frames`, `lastMs`, `averageMs`, `minMs` and `maxMs`; everything else stays unset.
    DebugReadout stats() const;
};

// Process CPU load from two samples at least a second apart.
struct CpuMeter {
    double lastTime = 0.0;
    double lastCpu = 0.0;
    bool hasLast = false;
    double percent = 0.0;
    bool valid = false;

    void sample(double time, double cpuSeconds);
};

class DebugMetrics {
public:
    FrameTimeWindow window;
    CpuMeter cpu;
    double lastFrameTime = 0.0;
    bool hasLastFrameTime = false;
    ProcessMemory memory;
    double lastProcessSample = 0.0;
    bool hasProcessSample = false;
    bool visible = false;

    // Records the frame that just ended, timed on the steady clock.
    void frame();
    void setVisible(bool on);
    // Samples the process at most once a second; the GPU and draw figures stay unset.
    DebugReadout readout();

    // The same at a given steady-clock time in seconds, so a run can be replayed.
    void frame(double now);
    DebugReadout readout(double now);
};

// Seconds on the steady clock.
double steadySeconds();
// User plus system CPU time of this process in seconds; 0 when the system does not give it.
double processCpuSeconds();
// Resident and peak resident memory of this process from its status text; invalid when the
// system gives none.
ProcessMemory currentProcessMemory();
// "VmRSS:" and "VmHWM:" of a process status text. Each is read from the first line that begins
// with its key as the key, a non-negative integer and "kB" with nothing after it; anything else
// leaves that figure absent, and the result is valid only when both are present.
ProcessMemory parseProcessStatus(const std::string& text);

std::vector<std::string> debugOverlayLines(const DebugReadout& readout, const DebugGameValues& values);
std::vector<std::string> debugFrontEndLines(const DebugReadout& readout, const std::string& screen);

}  // namespace vorel::runtime
