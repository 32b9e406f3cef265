#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace vorel::movie {

enum class PixelFormat {
    Yuv420p = 0,
    Rgba = 1,
};

// One decoded picture. Rgba: width x height x 4 bytes, rows top first. Yuv420p: the Y plane
// (width x height), then U and V, each ((width + 1) / 2) x ((height + 1) / 2). Every frame of a
// movie has the movie's size, whatever size the stream switches to on the way.
struct VideoFrame {
    double seconds = 0;  // presentation time from the start of the video stream
    std::vector<std::uint8_t> pixels;
};

// Turns one movie file, packet by packet, into timed pictures in the chosen layout and one
// stream of interleaved stereo signed 16-bit sound at 22050 Hz. The container is found by
// probing the file's content; movies made for the stereoscopic screen (eye pairs, told by the
// file header) keep the first picture of each pair.
class Decoder {
public:
    // Throws std::runtime_error with nothing left open when the movie cannot be played. Every
    // fault names the file: "cannot open PATH: ", "no video stream in PATH", and PATH + ": "
    // in front of the others, also those of readMore.
    Decoder(const std::string& path, PixelFormat format);
    ~Decoder();
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    int width() const;
    int height() const;
    bool hasAudio() const;
    bool eyePairs() const;
    bool finished() const;

    // Reads one packet and appends what it yields to the back of `frames` and the end of
    // `audio`. Returns false once the input has ended (the decoders are then flushed into the
    // same outputs) and on every later call. A read error of the file throws; it is not taken
    // for the end of the movie.
    bool readMore(std::deque<VideoFrame>& frames, std::vector<std::uint8_t>& audio);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vorel::movie
