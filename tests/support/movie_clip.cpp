/*
 * Makes and measures short clips by running the ffmpeg and ffprobe commands as child processes.
 * makeClip turns a ClipSpec into one argument list, the probe functions read values back from
 * ffprobe's text output, and the pixel and sound functions have ffmpeg decode to a raw file that
 * is then read whole. No state is kept between calls; the clip's path is all that links them.
 * runFfmpeg and probe turn a non-zero exit into a std::runtime_error with the tool's error text.
 */
#include "tests/support/movie_clip.hpp"

#include "tests/support/process.hpp"
#include "tests/support/temp_dir.hpp"

#include <cmath>
#include <limits>
#include <sstream>
#include <stdexcept>

namespace vorel::testsupport {

namespace {

// env looks the tool up on the PATH, so the tool's name goes first, ahead of its own arguments.
ProgramResult runTool(const std::string& tool, const std::vector<std::string>& arguments) {
    std::vector<std::string> all{tool};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return runProgram("/usr/bin/env", all);
}

// Empty lines are dropped, so output without values gives an empty vector, a case probeStartTime
// tests for.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) out.push_back(line);
    }
    return out;
}

// Seventeen significant digits let a double survive the trip through text; the stream's default of
// six would turn 1.2345678 into 1.23457.
std::string number(double value) {
    std::ostringstream out;
    out.precision(17);
    out << value;
    return out.str();
}

// A value ffprobe prints: a number, or "N/A".
double probeValue(const std::string& text) {
    if (text == "N/A") return std::numeric_limits<double>::quiet_NaN();
    std::size_t used = 0;
    const double value = std::stod(text, &used);
    // stod stops at the first character it cannot use, so "0.5x" would pass as 0.5 without this
    // length check.
    if (used != text.size()) throw std::runtime_error("unexpected ffprobe value: " + text);
    return value;
}

std::vector<std::string> probe(const std::string& path, const std::string& entries) {
    const ProgramResult result = runTool("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries", entries,
                                                     "-of", "default=noprint_wrappers=1:nokey=1", path});
    if (result.exitCode != 0) throw std::runtime_error("ffprobe failed: " + result.err);
    return lines(result.out);
}

}  // namespace

void runFfmpeg(const std::vector<std::string>& arguments) {
    std::vector<std::string> all{"-nostdin", "-v", "error", "-y"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    const ProgramResult result = runTool("ffmpeg", all);
    if (result.exitCode != 0) throw std::runtime_error("ffmpeg failed: " + result.err);
}

std::string makeClip(const std::string& path, const ClipSpec& spec) {
    // A lavfi source takes its first option after '=' and later ones after ':', so "testsrc"
    // becomes "testsrc=size=64x48" and "color=red" becomes "color=red:size=64x48".
    const char joint = spec.picture.find('=') == std::string::npos ? '=' : ':';
    std::vector<std::string> arguments{"-f", "lavfi", "-i",
                                       spec.picture + joint + "size=" + std::to_string(spec.width) + "x" +
                                           std::to_string(spec.height) + ":rate=" + std::to_string(spec.rate) +
                                           ":duration=" + number(spec.seconds)};
    if (spec.soundSeconds > 0) {
        arguments.insert(arguments.end(), {"-f", "lavfi", "-i",
                                           "sine=frequency=440:sample_rate=22050:duration=" + number(spec.soundSeconds)});
    }
    // ffmpeg applies options to the next file named, so the output options start only after the
    // last input.
    arguments.insert(arguments.end(), {"-c:v", spec.videoCodec});
    if (!spec.pixelFormat.empty()) arguments.insert(arguments.end(), {"-pix_fmt", spec.pixelFormat});
    if (spec.soundSeconds > 0) arguments.insert(arguments.end(), {"-c:a", spec.soundCodec});
    arguments.insert(arguments.end(), spec.extra.begin(), spec.extra.end());
    arguments.insert(arguments.end(), {"-f", spec.container, path});
    runFfmpeg(arguments);
    return path;
}

double probeStartTime(const std::string& path) {
    const std::vector<std::string> start = probe(path, "stream=start_time");
    // A missing time counts as 0 instead of NaN, because probeFrameTimes subtracts this value from
    // each frame time.
    return start.empty() || start[0] == "N/A" ? 0.0 : probeValue(start[0]);
}

std::vector<double> probeFrameTimes(const std::string& path) {
    const double origin = probeStartTime(path);
    std::vector<double> times;
    for (const std::string& line : probe(path, "frame=best_effort_timestamp_time")) times.push_back(probeValue(line) - origin);
    return times;
}

// The exit code is not checked, since a failing ffprobe is the expected case; only a missing
// "<path>: " line throws.
std::string probeError(const std::string& path) {
    const ProgramResult result = runTool("ffprobe", {"-v", "error", path});
    const std::string prefix = path + ": ";
    for (const std::string& line : lines(result.err))
        if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
    throw std::runtime_error("ffprobe gave no reason for " + path + ": " + result.err);
}

Bytes ffmpegPixels(const std::string& path, const std::string& pixelFormat) {
    TempDir folder;
    const std::string out = (folder.path() / "pixels.raw").string();
    // passthrough stops ffmpeg from repeating or dropping frames to even out the rate, so the
    // output holds one picture per decoded frame.
    runFfmpeg({"-i", path, "-map", "0:v:0", "-fps_mode", "passthrough", "-f", "rawvideo", "-pix_fmt", pixelFormat, "-sws_flags", "bilinear", out});
    return readFileBytes(out);
}

Bytes ffmpegSound(const std::string& path) {
    TempDir folder;
    const std::string out = (folder.path() / "sound.raw").string();
    runFfmpeg({"-i", path, "-map", "0:a:0", "-f", "s16le", "-ac", "2", "-ar", "22050", out});
    return readFileBytes(out);
}

}  // namespace vorel::testsupport
