#pragma once

#include "tests/support/bytes.hpp"

#include <string>
#include <vector>

namespace vorel::testsupport {

// Movie clips for the tests and benchmarks, made at run time by the ffmpeg command from
// FFmpeg's own encoders and synthetic sources, and measured with ffprobe as the oracle.

// Runs ffmpeg (found on the PATH) with the arguments; throws std::runtime_error with its
// error output when it fails.
void runFfmpeg(const std::vector<std::string>& arguments);

struct ClipSpec {
    std::string picture = "testsrc";  // a lavfi video source: "testsrc", "color=red", ...
    int width = 64;
    int height = 48;
    int rate = 8;                      // frames per second
    double seconds = 1;                // length of the picture
    double soundSeconds = 0;           // 0: no sound; else a 440 Hz mono tone at 22050 Hz
    std::string videoCodec = "mpeg4";
    std::string pixelFormat;           // empty: the encoder's default
    std::string soundCodec = "pcm_s16le";
    std::string container = "nut";
    std::vector<std::string> extra;    // further output options, e.g. {"-bf", "2"}
};

// Writes the clip to `path` (any name; the container is forced) and returns the path.
std::string makeClip(const std::string& path, const ClipSpec& spec);

// The video stream's frame times in seconds from the stream's start time, per ffprobe
// (NaN for a frame without a time).
std::vector<double> probeFrameTimes(const std::string& path);

// The video stream's start time in seconds, per ffprobe (0 when it has none).
double probeStartTime(const std::string& path);

// ffprobe's reason for a file it cannot open: the text after "<path>: ".
std::string probeError(const std::string& path);

// The picture(s) of a clip as ffmpeg converts them itself: every frame of its video stream
// in the given raw pixel format ("rgba", "yuv420p"), one after another.
Bytes ffmpegPixels(const std::string& path, const std::string& pixelFormat);

// The sound of a clip as ffmpeg converts it itself: interleaved stereo s16le at 22050 Hz.
Bytes ffmpegSound(const std::string& path);

}  // namespace vorel::testsupport
