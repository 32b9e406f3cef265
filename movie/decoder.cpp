#include "movie/decoder.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <array>
#include <fstream>
#include <mutex>
#include <stdexcept>

namespace vorel::movie {

namespace {

constexpr int kOutputRate = 22050;
constexpr std::size_t kBytesPerSampleFrame = 4;  // two channels of 16 bits
constexpr double kUntimedFrameStep = 1.0 / 30.0;
constexpr std::size_t kHeaderBytes = 29;

struct InputCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct CodecFreer {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct ResamplerFreer {
    void operator()(SwrContext* context) const { swr_free(&context); }
};
struct ScalerFreer {
    void operator()(SwsContext* context) const { sws_freeContext(context); }
};
struct PacketFreer {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FrameFreer {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};

using CodecPointer = std::unique_ptr<AVCodecContext, CodecFreer>;

// FFmpeg's description of an error code.
std::string reason(int code) {
    std::array<char, 64> text{};
    av_strerror(code, text.data(), text.size());
    return text.data();
}

[[noreturn]] void fail(const std::string& what, int code) {
    throw std::runtime_error(what + ": " + reason(code));
}

// Movies for the stereoscopic screen carry a fixed mark in their first 29 bytes. A file that
// cannot be read here has no eye pairs; opening it for real reports why.
bool hasEyePairHeader(const std::string& path) {
    std::array<unsigned char, kHeaderBytes> header{};
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    file.read(reinterpret_cast<char*>(header.data()), static_cast<std::streamsize>(header.size()));
    if (static_cast<std::size_t>(file.gcount()) != header.size()) return false;
    return header[0] == 0x4C && header[1] == 0x32 && header[14] == 3 && header[15] == 0x0D && header[28] == 0;
}

// FFmpeg writes its own notes to standard error (a container guessed from a clip whose name
// suggests another, a damaged packet it skipped); every failure that matters reaches the
// caller as an exception, so the library's log stays off. Set before the first open.
void quietLibraryLog() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

// A fault met once the file is open: the file's name in front of the fault, since a failed
// movie is often reported far from where it was opened.
[[noreturn]] void failIn(const std::string& path, const std::string& what) {
    throw std::runtime_error(path + ": " + what);
}

[[noreturn]] void failIn(const std::string& path, const std::string& what, int code) {
    failIn(path, what + ": " + reason(code));
}

CodecPointer openDecoder(const std::string& path, AVFormatContext* input, int index) {
    const AVStream* stream = input->streams[index];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (codec == nullptr) failIn(path, "no decoder for stream " + std::to_string(index));
    CodecPointer context(avcodec_alloc_context3(codec));
    if (!context) failIn(path, "cannot open decoder", AVERROR(ENOMEM));
    int result = avcodec_parameters_to_context(context.get(), stream->codecpar);
    if (result >= 0) result = avcodec_open2(context.get(), codec, nullptr);
    if (result < 0) failIn(path, "cannot open decoder", result);
    return context;
}

// Size of one picture in the caller's layout; the chroma planes round odd sizes up.
std::size_t pictureBytes(PixelFormat format, int width, int height) {
    const auto w = static_cast<std::size_t>(width);
    const auto h = static_cast<std::size_t>(height);
    if (format == PixelFormat::Rgba) return w * h * 4;
    const std::size_t cw = (w + 1) / 2;
    const std::size_t ch = (h + 1) / 2;
    return w * h + 2 * cw * ch;
}

}  // namespace

struct Decoder::Impl {
    std::string path;
    PixelFormat format = PixelFormat::Rgba;
    // Declared in the order they are made, so they are freed in reverse: frame, packet,
    // scaler, resampler, audio decoder, video decoder, input.
    std::unique_ptr<AVFormatContext, InputCloser> input;
    CodecPointer video;
    CodecPointer audio;
    std::unique_ptr<SwrContext, ResamplerFreer> resampler;
    std::unique_ptr<SwsContext, ScalerFreer> scaler;
    std::unique_ptr<AVPacket, PacketFreer> packet;
    std::unique_ptr<AVFrame, FrameFreer> frame;
    bool eyePairs = false;
    std::uint64_t videoFrames = 0;
    int videoStream = -1;
    int audioStream = -1;
    int width = 0;
    int height = 0;
    bool finished = false;
    // The source the scaler was made for. A stream may change its picture size or format on
    // the way; the scaler is then made again for the new source, always to the movie's size,
    // so it never reads past a smaller picture nor writes past the frame's buffer.
    int scalerWidth = 0;
    int scalerHeight = 0;
    int scalerFormat = AV_PIX_FMT_NONE;

    void drain(AVCodecContext* decoder, int stream, bool flushing, std::deque<VideoFrame>& frames,
               std::vector<std::uint8_t>& sound);
    void storeVideo(std::deque<VideoFrame>& frames);
    void resample(std::vector<std::uint8_t>& sound);
};

Decoder::Decoder(const std::string& path, PixelFormat format) : impl_(std::make_unique<Impl>()) {
    Impl& d = *impl_;
    d.path = path;
    d.format = format;
    d.eyePairs = hasEyePairHeader(path);

    quietLibraryLog();
    AVFormatContext* opened = nullptr;
    int result = avformat_open_input(&opened, path.c_str(), nullptr, nullptr);
    if (result < 0) fail("cannot open " + path, result);
    d.input.reset(opened);

    result = avformat_find_stream_info(d.input.get(), nullptr);
    if (result < 0) failIn(path, "cannot read stream info", result);

    d.videoStream = av_find_best_stream(d.input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    d.audioStream = av_find_best_stream(d.input.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (d.videoStream < 0) throw std::runtime_error("no video stream in " + path);
    if (d.audioStream < 0) d.audioStream = -1;

    d.video = openDecoder(path, d.input.get(), d.videoStream);
    d.width = d.video->width;
    d.height = d.video->height;

    if (d.audioStream >= 0) {
        d.audio = openDecoder(path, d.input.get(), d.audioStream);
        SwrContext* resampler = nullptr;
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        result = swr_alloc_set_opts2(&resampler, &stereo, AV_SAMPLE_FMT_S16, kOutputRate, &d.audio->ch_layout,
                                     d.audio->sample_fmt, d.audio->sample_rate, 0, nullptr);
        d.resampler.reset(resampler);
        if (result < 0) failIn(path, "cannot create resampler", result);
        result = swr_init(d.resampler.get());
        if (result < 0) failIn(path, "cannot initialise resampler", result);
    }

    d.packet.reset(av_packet_alloc());
    d.frame.reset(av_frame_alloc());
    if (!d.packet || !d.frame) throw std::bad_alloc();
}

Decoder::~Decoder() = default;

int Decoder::width() const { return impl_->width; }
int Decoder::height() const { return impl_->height; }
bool Decoder::hasAudio() const { return impl_->audio != nullptr; }
bool Decoder::eyePairs() const { return impl_->eyePairs; }
bool Decoder::finished() const { return impl_->finished; }

bool Decoder::readMore(std::deque<VideoFrame>& frames, std::vector<std::uint8_t>& audio) {
    Impl& d = *impl_;
    if (d.finished) return false;

    const int result = av_read_frame(d.input.get(), d.packet.get());
    if (result < 0) {
        // Only the end of the input ends the movie; a failing read would otherwise pass for
        // a movie that stops early.
        if (result != AVERROR_EOF) failIn(d.path, "read error", result);
        d.finished = true;
        d.drain(d.video.get(), d.videoStream, true, frames, audio);
        if (d.audio) d.drain(d.audio.get(), d.audioStream, true, frames, audio);
        return false;
    }

    struct Unreference {
        AVPacket* packet;
        ~Unreference() { av_packet_unref(packet); }
    } unreference{d.packet.get()};

    AVCodecContext* decoder = nullptr;
    if (d.packet->stream_index == d.videoStream) {
        decoder = d.video.get();
    } else if (d.audio && d.packet->stream_index == d.audioStream) {
        decoder = d.audio.get();
    }
    if (decoder != nullptr) {
        const int sent = avcodec_send_packet(decoder, d.packet.get());
        if (sent < 0 && sent != AVERROR(EAGAIN)) failIn(d.path, "decode error", sent);
        d.drain(decoder, d.packet->stream_index, false, frames, audio);
    }
    return true;
}

void Decoder::Impl::drain(AVCodecContext* decoder, int stream, bool flushing, std::deque<VideoFrame>& frames,
                          std::vector<std::uint8_t>& sound) {
    if (flushing) avcodec_send_packet(decoder, nullptr);
    while (avcodec_receive_frame(decoder, frame.get()) >= 0) {
        if (stream == videoStream) {
            storeVideo(frames);
        } else {
            resample(sound);
        }
        av_frame_unref(frame.get());
    }
}

void Decoder::Impl::storeVideo(std::deque<VideoFrame>& frames) {
    if (eyePairs) {
        const std::uint64_t index = videoFrames++;
        if (index % 2 == 1) return;
    }

    const AVFrame& picture = *frame;
    if (!scaler || picture.width != scalerWidth || picture.height != scalerHeight || picture.format != scalerFormat) {
        scaler.reset(sws_getContext(picture.width, picture.height, static_cast<AVPixelFormat>(picture.format), width,
                                    height, format == PixelFormat::Rgba ? AV_PIX_FMT_RGBA : AV_PIX_FMT_YUV420P,
                                    SWS_BILINEAR, nullptr, nullptr, nullptr));
        if (!scaler) failIn(path, "cannot create video scaler");
        scalerWidth = picture.width;
        scalerHeight = picture.height;
        scalerFormat = picture.format;
    }

    VideoFrame out;
    const std::int64_t timestamp = picture.best_effort_timestamp;
    if (timestamp != AV_NOPTS_VALUE) {
        const AVStream* stream = input->streams[videoStream];
        const std::int64_t start = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
        std::int64_t offset = 0;
        const double ticks = __builtin_sub_overflow(timestamp, start, &offset)
                                 ? static_cast<double>(timestamp) - static_cast<double>(start)
                                 : static_cast<double>(offset);
        out.seconds = static_cast<double>(stream->time_base.num) / static_cast<double>(stream->time_base.den) * ticks;
    } else {
        out.seconds = frames.empty() ? 0.0 : frames.back().seconds + kUntimedFrameStep;
    }

    out.pixels.assign(pictureBytes(format, width, height), 0);
    std::uint8_t* planes[4] = {out.pixels.data(), nullptr, nullptr, nullptr};
    int lines[4] = {width * 4, 0, 0, 0};
    if (format != PixelFormat::Rgba) {
        const int chromaWidth = (width + 1) / 2;
        const auto chromaBytes = static_cast<std::size_t>(chromaWidth) * static_cast<std::size_t>((height + 1) / 2);
        planes[1] = planes[0] + static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
        planes[2] = planes[1] + chromaBytes;
        lines[0] = width;
        lines[1] = chromaWidth;
        lines[2] = chromaWidth;
    }
    sws_scale(scaler.get(), picture.data, picture.linesize, 0, picture.height, planes, lines);
    frames.push_back(std::move(out));
}

void Decoder::Impl::resample(std::vector<std::uint8_t>& sound) {
    const int room = swr_get_out_samples(resampler.get(), frame->nb_samples);
    if (room < 0) failIn(path, "resample error", room);
    const std::size_t before = sound.size();
    sound.resize(before + kBytesPerSampleFrame * static_cast<std::size_t>(room));
    std::uint8_t* out = sound.data() + before;
    const int written = swr_convert(resampler.get(), &out, room, const_cast<const std::uint8_t**>(frame->extended_data),
                                    frame->nb_samples);
    if (written < 0) {
        sound.resize(before);
        failIn(path, "resample error", written);
    }
    sound.resize(before + kBytesPerSampleFrame * static_cast<std::size_t>(written));
}

}  // namespace vorel::movie
