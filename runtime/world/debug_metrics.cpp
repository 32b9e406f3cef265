/*
 * Turns frame end times and the process's own Linux counters into the text lines of a debug
 * overlay. Each frame() call stores the gap since the previous call as one sample of a sliding
 * one-second window. readout() reduces that window to figures and adds memory and CPU load, which
 * it samples at most once a second and otherwise repeats from the stored values. Both line
 * builders start from the same block of shared lines. Times passed in must share one scale and not
 * run backwards, since intervals are plain subtractions.
 */
#include "runtime/world/debug_metrics.hpp"

#include <sys/resource.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>

namespace vorel::runtime {

namespace {

// Each overlay line is built as if into a 96-character buffer: at most 95 characters.
constexpr std::size_t kLineLimit = 95;

std::string limited(std::string line) {
    if (line.size() > kLineLimit) line.resize(kLineLimit);
    return line;
}

// A fixed-point number the way "%.<digits>f" writes it, whatever the C locale says.
std::string fixed(double value, int digits) {
    // The longest finite double has 309 digits before the point, so the sign, the point and the
    // few decimals used here still fit. to_chars writes no terminating null, hence the string is
    // built from the returned end pointer.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, digits);
    if (result.ec != std::errc{}) return "?";
    return std::string(buffer, result.ptr);
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The figure of one "<key> <digits> kB" line, or nothing when the line has another form.
std::optional<std::uint32_t> statusFigure(const std::string& text, const std::string& key) {
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        if (line.compare(0, key.size(), key) == 0) {
            std::size_t at = key.size();
            while (at < line.size() && isBlank(line[at])) ++at;
            const std::size_t digitsAt = at;
            std::uint64_t value = 0;
            while (at < line.size() && line[at] >= '0' && line[at] <= '9') {
                value = value * 10 + static_cast<std::uint64_t>(line[at] - '0');
                // Checked after each digit, so the 64-bit value stays far from overflow however
                // many digits follow. 4294967295 is accepted, 4294967296 gives nothing.
                if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
                ++at;
            }
            if (at == digitsAt) return std::nullopt;
            const std::size_t gapAt = at;
            while (at < line.size() && isBlank(line[at])) ++at;
            // At least one blank must part the number from its unit: "VmRSS: 123kB" is rejected.
            if (at == gapAt) return std::nullopt;
            if (line.substr(at) != "kB") return std::nullopt;
            return static_cast<std::uint32_t>(value);
        }
        if (end == text.size()) break;
        start = end + 1;
    }
    return std::nullopt;
}

std::vector<std::string> readoutLines(const DebugReadout& r) {
    std::vector<std::string> lines;
    lines.push_back(limited("FPS " + fixed(static_cast<double>(r.frames), 0)));
    lines.push_back(limited("FRAME MS LAST " + fixed(r.lastMs, 1) + " AVG " + fixed(r.averageMs, 1)));
    lines.push_back(limited("FRAME MS MIN " + fixed(r.minMs, 1) + " MAX " + fixed(r.maxMs, 1)));
    if (r.memory.valid) {
        lines.push_back(limited("MEM MB " + fixed(r.memory.currentKb / 1024.0, 1) + " PEAK " +
                                fixed(r.memory.peakKb / 1024.0, 1)));
    } else {
        lines.push_back("MEM MB N/A");
    }
    lines.push_back(r.cpuValid ? limited("CPU " + fixed(r.cpuPercent, 1) + " %") : std::string("CPU ..."));
    return lines;
}

}  // namespace

// Trimming happens only here, so the old figures stay if no frames arrive. With a new sample at
// 10.0, those stamped 9.0 or earlier go and one at 9.01 stays; the number left is therefore the
// frame rate. The newest sample is never removed.
void FrameTimeWindow::add(double time, double duration) {
    samples.push_back({time, duration});
    while (samples.size() > 1 && samples.front().time <= time - 1.0) samples.pop_front();
}

DebugReadout FrameTimeWindow::stats() const {
    DebugReadout r;
    if (samples.empty()) return r;
    r.frames = static_cast<std::uint32_t>(std::min<std::size_t>(samples.size(), std::numeric_limits<std::uint32_t>::max()));
    r.lastMs = samples.back().duration * 1000.0;
    double sum = 0.0;
    double least = samples.front().duration;
    double most = samples.front().duration;
    for (const Sample& s : samples) {
        sum += s.duration;
        least = std::min(least, s.duration);
        most = std::max(most, s.duration);
    }
    r.averageMs = sum * 1000.0 / static_cast<double>(samples.size());
    r.minMs = least * 1000.0;
    r.maxMs = most * 1000.0;
    return r;
}

// The first call only stores a baseline. A call less than a second later returns without moving
// it, so short intervals add up until they span a full second. CPU time of 0.5 s over 2 s gives 25
// percent; several busy threads can go above 100.
void CpuMeter::sample(double time, double cpuSeconds) {
    if (hasLast) {
        if (time - lastTime < 1.0) return;
        percent = (cpuSeconds - lastCpu) / (time - lastTime) * 100.0;
        valid = true;
    }
    lastTime = time;
    lastCpu = cpuSeconds;
    hasLast = true;
}

void DebugMetrics::frame() { frame(steadySeconds()); }

void DebugMetrics::frame(double now) {
    if (hasLastFrameTime) window.add(now, now - lastFrameTime);
    lastFrameTime = now;
    hasLastFrameTime = true;
}

void DebugMetrics::setVisible(bool on) {
    // Only the change from hidden to shown resets anything. An old CPU baseline would average the
    // load over the hidden time, and clearing hasProcessSample makes the next readout() sample at
    // once. The frame window is kept, as frame() fills it whether or not the overlay is visible.
    if (on && !visible) {
        memory.valid = false;
        cpu = CpuMeter{};
        hasProcessSample = false;
    }
    visible = on;
}

DebugReadout DebugMetrics::readout() { return readout(steadySeconds()); }

DebugReadout DebugMetrics::readout(double now) {
    // The first readout after a reset yields only a CPU baseline, so cpuValid stays false until a
    // second sample at least a second later. The limit matches the one in CpuMeter::sample, which
    // would ignore an earlier sample.
    if (!hasProcessSample || now - lastProcessSample >= 1.0) {
        memory = currentProcessMemory();
        cpu.sample(now, processCpuSeconds());
        lastProcessSample = now;
        hasProcessSample = true;
    }
    DebugReadout r = window.stats();
    r.memory = memory;
    r.cpuPercent = cpu.percent;
    r.cpuValid = cpu.valid;
    return r;
}

double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double processCpuSeconds() {
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0) return 0.0;
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 0.000001;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

ProcessMemory currentProcessMemory() {
    std::ifstream file("/proc/self/status", std::ios::binary);
    if (!file) return {};
    // Read to the end through iterators because files under /proc report a size of 0. The extra
    // parentheses keep the line from being parsed as a function declaration.
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) return {};
    return parseProcessStatus(text);
}

ProcessMemory parseProcessStatus(const std::string& text) {
    const auto current = statusFigure(text, "VmRSS:");
    const auto peak = statusFigure(text, "VmHWM:");
    ProcessMemory m;
    if (current) m.currentKb = *current;
    if (peak) m.peakKb = *peak;
    m.valid = current.has_value() && peak.has_value();
    return m;
}

std::vector<std::string> debugOverlayLines(const DebugReadout& readout, const DebugGameValues& values) {
    std::vector<std::string> lines = readoutLines(readout);
    lines.push_back(readout.gpuValid ? limited("GPU MS " + fixed(readout.gpuMs, 2)) : std::string("GPU MS N/A"));
    lines.push_back(readout.drawsValid ? "DRAWS " + std::to_string(readout.draws) : std::string("DRAWS N/A"));
    lines.push_back(limited("UPDATES/S " + fixed(static_cast<double>(values.updatesPerSecond), 0)));
    lines.push_back(limited("LEVEL " + values.level));
    if (values.hasPlayer) {
        lines.push_back(limited("POS " + fixed(values.position[0], 2) + " " + fixed(values.position[1], 2) + " " +
                                fixed(values.position[2], 2)));
        lines.push_back(limited("HEADING " + fixed(values.heading, 1) + " DEG"));
    } else {
        lines.push_back("NO PLAYER");
    }
    lines.push_back("SCRIPT THREADS " + std::to_string(values.scriptThreads));
    // Left out altogether when unknown, so the number of lines varies.
    if (values.roomsKnown) lines.push_back("ROOMS LOADED " + std::to_string(values.roomsLoaded));
    return lines;
}

std::vector<std::string> debugFrontEndLines(const DebugReadout& readout, const std::string& screen) {
    std::vector<std::string> lines = readoutLines(readout);
    std::string name = screen;
    for (char& c : name) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    lines.push_back(limited("FRONT END " + name));
    return lines;
}

}  // namespace vorel::runtime
