// vorel-fmv: plays one movie file in a window with its sound and the game's subtitles drawn
// in the game's bitmap font, or saves one frame of it (with its subtitle) as a BMP file and
// reports what that frame shows.
#include "assets/archive.hpp"
#include "assets/subtitles.hpp"
#include "assets/text.hpp"
#include "assets/texture.hpp"
#include "cli/strict.hpp"
#include "movie/decoder.hpp"
#include "render/screenshot.hpp"

#include <SDL.h>

#include <cmath>
#include <cstdint>
#include <deque>
#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

// Thrown by run as the error text when no video path was given.
const char* const kUsage =
    "usage: vorel-fmv VIDEO.moflex [--subtitles FILE.srt | --lang us] [--screenshot out.bmp --time SECONDS] "
    "[--no-audio]";

// Rate the device is opened with in run. kSoundBytesPerSecond has to change together with it,
// because play turns byte counts into seconds.
constexpr int kSoundRate = 22050;
constexpr double kSoundBytesPerSecond = 88200.0;  // 22050 Hz, 2 channels, 2 bytes a sample
// At 88200 bytes a second this is 35280 bytes. play reads ahead until that much is queued and
// starts the device once it is reached.
constexpr double kSoundAhead = 0.4;                // seconds of sound kept queued
// Limit on decoded pictures waiting in play. It is tested before each read, and a full queue is
// also a reason to start the sound.
constexpr std::size_t kFramesAhead = 24;
// How far the clock must pass the last picture's time before a movie played without sound ends.
constexpr double kSilentFrameStep = 1.0 / 30.0;

// An empty string means that the option was not given, so an empty value on the command line
// counts as absent.
struct Options {
    std::string video;
    std::string subtitles;
    std::string language;
    std::string screenshot;
    std::string archive = vorel::assets::kDefaultArchivePath;
    std::string names = vorel::assets::kDefaultNameIndexPath;
    std::string font = "frontendfont";
    double time = 0;
    bool audio = true;
};

// Call this straight after the SDL call that failed, since SDL_GetError only holds the latest
// message.
[[noreturn]] void failSdl() { throw std::runtime_error(SDL_GetError()); }

// Options may come in any order and a repeated one overwrites the earlier value. An argument
// without a leading dash is the video, and the last such argument wins.
Options parseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--subtitles") {
            options.subtitles = strict::nextValue(argc, argv, i);
        } else if (arg == "--lang") {
            options.language = strict::nextValue(argc, argv, i);
        } else if (arg == "--screenshot") {
            options.screenshot = strict::nextValue(argc, argv, i);
        } else if (arg == "--time") {
            // lowest() is the most negative double; min() would be the smallest positive one and
            // would refuse zero. A time before the first frame is allowed and makes saveScreenshot
            // fall back to that frame.
            options.time = strict::real(strict::nextValue(argc, argv, i), std::numeric_limits<double>::lowest(),
                                        std::numeric_limits<double>::max());
        } else if (arg == "--no-audio") {
            options.audio = false;
        } else if (arg == "--qar") {
            options.archive = strict::nextValue(argc, argv, i);
        } else if (arg == "--names") {
            options.names = strict::nextValue(argc, argv, i);
        } else if (arg == "--font") {
            options.font = strict::nextValue(argc, argv, i);
        } else if (!arg.empty() && arg[0] == '-') {
            // Only the first character is tested, so a video whose name begins with a dash has to
            // be given with a folder, as in "./-clip.moflex".
            strict::reject("unknown option", arg);
        } else {
            options.video = arg;
        }
    }
    return options;
}

// Binary mode keeps line endings and every other byte as stored. An empty file gives an empty
// vector, not an error.
std::vector<std::uint8_t> readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("cannot read " + path);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) throw std::runtime_error("cannot read " + path);
    return bytes;
}

// The movie's name: the path after its last "/" and before its last ".".
std::string movieBaseName(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    // Looked for after the folders are cut off, so a dot in a folder name does not count.
    // "a.b/intro.en.moflex" gives "intro.en", and a name without a dot stays whole.
    const std::size_t dot = base.find_last_of('.');
    if (dot != std::string::npos) base.erase(dot);
    return base;
}

// The first cue in file order that shows at t. Milliseconds are compared as whole numbers
// kept in a double, so a time far outside any cue cannot overflow an integer.
const vorel::assets::SubtitleCue* cueAt(const std::vector<vorel::assets::SubtitleCue>& cues, double seconds) {
    // 1.9996 s becomes 1999 ms. A cue from 1000 to 2000 shows at 1000 and no longer at 2000, so of
    // two cues that meet there only the later one matches.
    const double ms = std::trunc(seconds * 1000.0);
    for (const vorel::assets::SubtitleCue& cue : cues)
        if (cue.startMs <= ms && ms < cue.endMs) return &cue;
    // A non-null result points into the caller's vector and is valid only as long as that vector
    // is left unchanged.
    return nullptr;
}

// Ties SDL_Quit to a scope. run declares it before the window, renderer, textures and audio
// device, so those are released first. If SDL_Init fails the constructor throws and the destructor
// does not run.
struct SdlSession {
    explicit SdlSession(std::uint32_t systems) {
        if (SDL_Init(systems) != 0) failSdl();
    }
    ~SdlSession() { SDL_Quit(); }
    SdlSession(const SdlSession&) = delete;
    SdlSession& operator=(const SdlSession&) = delete;
};

struct WindowFreer {
    void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
};
struct RendererFreer {
    void operator()(SDL_Renderer* renderer) const { SDL_DestroyRenderer(renderer); }
};
struct TextureFreer {
    void operator()(SDL_Texture* texture) const { SDL_DestroyTexture(texture); }
};
struct SurfaceFreer {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using TexturePointer = std::unique_ptr<SDL_Texture, TextureFreer>;
using SurfacePointer = std::unique_ptr<SDL_Surface, SurfaceFreer>;

// Owns an opened device. Id 0 is what SDL returns on failure and also stands for "no sound" here,
// so nothing is closed then. Copying is forbidden because two owners would close the same id
// twice.
struct AudioDevice {
    SDL_AudioDeviceID id = 0;
    AudioDevice() = default;
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;
    ~AudioDevice() {
        if (id != 0) SDL_CloseAudioDevice(id);
    }
};

// Draws subtitle cues in the game's bitmap font, centred near the bottom of the picture with
// a one-pixel black shadow.
class SubtitleRenderer {
public:
    // Reads the character list and the font from the archive, then turns the font's picture into a
    // texture of the given renderer. The texture belongs to that renderer, so this object has to
    // be destroyed before it.
    SubtitleRenderer(SDL_Renderer* renderer, vorel::assets::VaskArchive& archive, const std::string& fontName)
        : extended_(archive.parseRequired("localisation/extended_chars_utf8.txt", vorel::assets::extendedCharacters)),
          font_(archive.parseRequired("fonts/" + fontName + ".tnf", vorel::assets::parseFont)) {
        const vorel::assets::Image image = archive.parseRequired("fonts/" + fontName + ".btga", vorel::assets::decodeTexture);
        // The surface borrows the pixels of image without copying them, so image must live until
        // the texture has been made from it. SDL wants a non-const pointer, but the pixels are
        // only read. The format names a packed 32-bit value, which means the bytes R, G, B, A on a
        // little-endian machine.
        SurfacePointer surface(SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(image.rgba.data()),
                                                                  image.width, image.height, 32, image.width * 4,
                                                                  SDL_PIXELFORMAT_ABGR8888));
        if (!surface) failSdl();
        texture_.reset(SDL_CreateTextureFromSurface(renderer, surface.get()));
        if (!texture_) failSdl();
        SDL_SetTextureBlendMode(texture_.get(), SDL_BLENDMODE_BLEND);
    }

    // run hands this list to the subtitle parser, so cues are parsed with the same characters that
    // draw lays out.
    const std::vector<std::string>& extended() const { return extended_; }

    // Wraps the cue to seven eighths of the width and stacks the lines so that the last one ends 8
    // pixels above the bottom. With height 240, line height 16 and two lines, top starts at 240 -
    // 8 - 32 = 200 and the second line is at 216. All sizes are in picture pixels, not window
    // pixels.
    void draw(SDL_Renderer* renderer, const vorel::assets::SubtitleCue& cue, int width, int height) const {
        // A text's width is the right edge of its last glyph. The centring below uses the same
        // rule, so wrapping and placing agree.
        const auto measure = [this](const std::string& text) -> std::int32_t {
            const std::vector<vorel::assets::PlacedGlyph> glyphs = vorel::assets::layoutText(font_, text, extended_);
            if (glyphs.empty()) return 0;
            return glyphs.back().x + glyphs.back().glyph.width;
        };
        const std::vector<std::string> lines = vorel::assets::wrapSubtitleLines(cue.lines, width * 7 / 8, measure);
        // With a height of zero every line would land on the same row.
        const int lineHeight = font_.lineHeight == 0 ? 1 : font_.lineHeight;
        int top = height - 8 - lineHeight * static_cast<int>(lines.size());
        for (const std::string& line : lines) {
            const std::vector<vorel::assets::PlacedGlyph> glyphs = vorel::assets::layoutText(font_, line, extended_);
            if (!glyphs.empty()) {
                const int lineWidth = glyphs.back().x + glyphs.back().glyph.width;
                const int left = (width - lineWidth) / 2;
                // The shadow has to come first, or it would cover the glyphs. Shade 0 turns the
                // font black and 255 leaves its own colours.
                drawGlyphs(renderer, glyphs, left + 1, top + 1, 0);
                drawGlyphs(renderer, glyphs, left, top, 255);
            }
            // Done for lines without glyphs too, so an empty line still takes up its row.
            top += lineHeight;
        }
    }

private:
    // The colour modulation multiplies red, green and blue but not alpha, so the shadow keeps the
    // exact shape of the glyphs. It stays set on the texture, which is why each call sets it anew.
    void drawGlyphs(SDL_Renderer* renderer, const std::vector<vorel::assets::PlacedGlyph>& glyphs, int left, int top,
                    std::uint8_t shade) const {
        SDL_SetTextureColorMod(texture_.get(), shade, shade, shade);
        for (const vorel::assets::PlacedGlyph& placed : glyphs) {
            const SDL_Rect source{placed.glyph.x, placed.glyph.y, placed.glyph.width, placed.glyph.height};
            // Source and target have the same size, so glyphs are not scaled here; SDL's logical
            // size does the scaling to the window.
            const SDL_Rect target{left + placed.x, top, placed.glyph.width, placed.glyph.height};
            SDL_RenderCopy(renderer, texture_.get(), &source, &target);
        }
    }

    std::vector<std::string> extended_;
    vorel::assets::Font font_;
    TexturePointer texture_;
};

// Everything one frame is drawn with.
struct Screen {
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    const SubtitleRenderer* subtitles = nullptr;
    const std::vector<vorel::assets::SubtitleCue>* cues = nullptr;
    int width = 0;
    int height = 0;

    // The pixels are three planes without gaps: Y at full size, then U and V at half size rounded
    // up. For 400x240 the Y plane has 96000 bytes and U and V 24000 each, so V starts at 120000.
    // The rounding matters for odd sizes: a width of 401 needs 201 chroma bytes a row.
    void upload(const vorel::movie::VideoFrame& frame) const {
        const int chromaWidth = (width + 1) / 2;
        const std::size_t luma = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
        const std::size_t chroma = static_cast<std::size_t>(chromaWidth) * static_cast<std::size_t>((height + 1) / 2);
        const std::uint8_t* y = frame.pixels.data();
        if (SDL_UpdateYUVTexture(texture, nullptr, y, width, y + luma, chromaWidth, y + luma + chroma, chromaWidth) != 0)
            failSdl();
    }

    // picture is false until a frame has been uploaded, since the texture holds nothing to show
    // before that. The cue is looked up by the time given here, not by the time of the uploaded
    // frame.
    void draw(bool picture, double seconds) const {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        if (picture) SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        if (subtitles != nullptr) {
            if (const vorel::assets::SubtitleCue* cue = cueAt(*cues, seconds)) subtitles->draw(renderer, *cue, width, height);
        }
        SDL_RenderPresent(renderer);
    }
};

// Decodes from the start of the movie up to the asked time. With frames at 0, 0.033 and 0.067 and
// a time of 0.05, the last frame ends the search and the one at 0.033 is drawn.
void saveScreenshot(vorel::movie::Decoder& decoder, const Screen& screen, const Options& options) {
    // Only the frames that can still be chosen are kept: the first one (shown when every
    // frame is later than the asked time) and the newest one not after it.
    std::deque<vorel::movie::VideoFrame> queue;
    std::vector<std::uint8_t> sound;
    std::optional<vorel::movie::VideoFrame> first;
    std::optional<vorel::movie::VideoFrame> chosen;
    bool reached = false;
    while (!reached) {
        const bool more = decoder.readMore(queue, sound);
        // No sound is wanted for a picture, so it is dropped after each read and does not pile up.
        sound.clear();
        while (!queue.empty()) {
            vorel::movie::VideoFrame frame = std::move(queue.front());
            queue.pop_front();
            // The rest of the batch is still looked at after this turns true. With rising frame
            // times it stays true.
            reached = frame.seconds >= options.time;
            if (!first) {
                // Copied, not moved, because the same frame may still become the chosen one below.
                first = frame;
            }
            if (frame.seconds <= options.time) chosen = std::move(frame);
        }
        // Tested after the queue is emptied, so frames from the last read still count.
        if (!more) break;
    }
    if (!first) throw std::runtime_error("video has no frames");
    const vorel::movie::VideoFrame& frame = chosen ? *chosen : *first;

    screen.upload(frame);
    screen.draw(true, options.time);

    int width = 0;
    int height = 0;
    // The output has the window's size, not the movie's. With the doubled window a 400x240 movie
    // gives an 800x480 picture.
    if (SDL_GetRendererOutputSize(screen.renderer, &width, &height) != 0) failSdl();
    SurfacePointer shot(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888));
    if (!shot) failSdl();
    // Asks for the format the surface was made with and uses its own pitch, so that rows land
    // where the BMP writer expects them.
    if (SDL_RenderReadPixels(screen.renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, shot->pixels, shot->pitch) != 0)
        failSdl();
    vorel::render::saveSurfaceBmp(shot.get(), options.screenshot);

    const vorel::assets::SubtitleCue* cue = screen.cues != nullptr ? cueAt(*screen.cues, options.time) : nullptr;
    std::cout << "frame at " << frame.seconds << " s, subtitle lines: " << (cue != nullptr ? cue->lines.size() : 0)
              << ", saved " << options.screenshot << '\n';
    if (cue != nullptr)
        for (const std::string& line : cue->lines) std::cout << "  " << line << '\n';
}

// Reads ahead, picks the picture that fits the clock and draws it, until the movie ends or the
// user quits. With a device the clock is the sound already taken by it, which keeps picture and
// sound together; with id 0 it is the performance counter.
void play(vorel::movie::Decoder& decoder, const Screen& screen, SDL_AudioDeviceID device) {
    const bool withSound = device != 0;
    const std::uint64_t frequency = SDL_GetPerformanceFrequency();
    const std::uint64_t start = SDL_GetPerformanceCounter();
    const auto secondsSince = [frequency](std::uint64_t from) {
        return static_cast<double>(SDL_GetPerformanceCounter() - from) / static_cast<double>(frequency);
    };

    std::deque<vorel::movie::VideoFrame> queue;
    std::vector<std::uint8_t> sound;
    vorel::movie::VideoFrame current;
    bool shown = false;
    // Bytes handed to the device so far. Less what is still pending, this is the sound played:
    // 132300 queued and 44100 pending give 88200, or 1 second.
    std::uint64_t totalQueued = 0;
    bool started = false;
    // Once the decoder has finished and the device has played every byte, the sound clock
    // stands still; frames of a picture that runs longer than its sound then go on against
    // the performance counter, counted from the moment the sound ran out.
    std::optional<std::uint64_t> soundRanOutAt;
    // Clock value at the moment the sound ran out. If it ended at 12.0 s, half a second later t is
    // 12.5.
    double soundEnd = 0;

    bool quit = false;
    while (!quit) {
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0) {
            if (event.type == SDL_QUIT) quit = true;
            if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE) quit = true;
        }

        // Stops at whichever limit comes first, pictures or sound. Without a device only the
        // number of pictures counts.
        while (!decoder.finished() && queue.size() < kFramesAhead &&
               (!withSound || SDL_GetQueuedAudioSize(device) / kSoundBytesPerSecond < kSoundAhead)) {
            decoder.readMore(queue, sound);
            if (withSound && !sound.empty()) {
                // SDL_QueueAudio copies the bytes, so the buffer can be reused at once.
                if (SDL_QueueAudio(device, sound.data(), static_cast<std::uint32_t>(sound.size())) != 0) failSdl();
                totalQueued += sound.size();
            }
            sound.clear();
        }

        double t = 0;
        // Read once per pass, so that the start test, the clock and the end test below all work
        // from the same amount.
        const std::uint32_t pending = withSound ? SDL_GetQueuedAudioSize(device) : 0;
        if (!withSound) {
            t = secondsSince(start);
        } else {
            // SDL opens devices paused. Enough queued sound is the usual reason to start; a
            // finished decoder covers sound shorter than 0.4 s, and a full picture queue stops the
            // reading, so waiting for more sound would then never end. Until the start t stays 0.
            if (!started && (pending / kSoundBytesPerSecond >= kSoundAhead || decoder.finished() ||
                             queue.size() >= kFramesAhead)) {
                SDL_PauseAudioDevice(device, 0);
                started = true;
            }
            if (started) {
                t = static_cast<double>(totalQueued - pending) / kSoundBytesPerSecond;
                // An empty queue before the decoder has finished is only a gap: the clock then
                // stands still until more sound is queued.
                if (decoder.finished() && pending == 0) {
                    if (!soundRanOutAt) {
                        soundRanOutAt = SDL_GetPerformanceCounter();
                        soundEnd = t;
                    }
                    t = soundEnd + secondsSince(*soundRanOutAt);
                }
            }
        }

        if (!queue.empty() && (!shown || t >= queue.front().seconds)) {
            bool took = false;
            // The first picture is taken whatever its time. After that all pictures already due
            // are taken and only the newest is uploaded: with 1.00, 1.03 and 1.07 waiting at t =
            // 1.05, the one at 1.03 is shown and 1.00 is skipped.
            while (!queue.empty() && ((!shown && !took) || t >= queue.front().seconds)) {
                current = std::move(queue.front());
                queue.pop_front();
                took = true;
            }
            shown = true;
            screen.upload(current);
        }

        // Drawn on each pass even without a new picture, because a subtitle can begin or end
        // between two frames.
        screen.draw(shown, t);

        // pending alone is enough with sound, since the test below also waits for the picture
        // queue to empty. Without sound a last picture at 9.97 s stays until t is past about
        // 10.003 s.
        const bool drained = withSound ? pending == 0 : t > current.seconds + kSilentFrameStep;
        if (decoder.finished() && queue.empty() && drained) quit = true;
        // Keeps the loop from using a whole processor core when presenting does not wait for the
        // display.
        SDL_Delay(4);
    }
}

// Sets everything up in an order that also gives the right teardown: locals are destroyed in
// reverse, so the audio device and textures go before the renderer, window and SDL itself.
void run(int argc, char** argv) {
    const Options options = parseOptions(argc, argv);
    if (options.video.empty()) throw std::runtime_error(kUsage);

    // Opened first because the window, logical size and texture all need the movie's size.
    vorel::movie::Decoder decoder(options.video, vorel::movie::PixelFormat::Yuv420p);
    const int width = decoder.width();
    const int height = decoder.height();

    // Opened only when subtitles are asked for, so a plain movie plays without the game's archive.
    // A file given with --subtitles needs it as well, for the font.
    std::unique_ptr<vorel::assets::VaskArchive> archive;
    if (!options.subtitles.empty() || !options.language.empty()) {
        archive = std::make_unique<vorel::assets::VaskArchive>(options.archive);
        archive->loadNames(options.names);
    }

    const bool screenshot = !options.screenshot.empty();
    const bool sound = options.audio && !screenshot;
    SdlSession sdl(sound ? SDL_INIT_VIDEO | SDL_INIT_AUDIO : SDL_INIT_VIDEO);

    const std::unique_ptr<SDL_Window, WindowFreer> window(SDL_CreateWindow(
        "vorel-fmv", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width * 2, height * 2, SDL_WINDOW_RESIZABLE));
    if (!window) failSdl();

    std::unique_ptr<SDL_Renderer, RendererFreer> renderer;
    // Screenshots skip this and use the software renderer below, which is also the fallback when
    // no accelerated one can be made.
    if (!screenshot) renderer.reset(SDL_CreateRenderer(window.get(), -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC));
    if (!renderer) renderer.reset(SDL_CreateRenderer(window.get(), -1, SDL_RENDERER_SOFTWARE));
    if (!renderer) failSdl();
    // Drawing goes on in movie pixels while SDL scales to the window and keeps the aspect ratio
    // when it is resized.
    if (SDL_RenderSetLogicalSize(renderer.get(), width, height) != 0) failSdl();

    std::optional<SubtitleRenderer> subtitles;
    const TexturePointer texture(
        SDL_CreateTexture(renderer.get(), SDL_PIXELFORMAT_IYUV, SDL_TEXTUREACCESS_STREAMING, width, height));
    if (!texture) failSdl();

    std::vector<vorel::assets::SubtitleCue> cues;
    // The renderer comes before the cues because parse takes its character list. When both
    // --subtitles and --lang are given, the file wins.
    if (archive) {
        subtitles.emplace(renderer.get(), *archive, options.font);
        const auto parse = [&](const std::vector<std::uint8_t>& text) {
            return vorel::assets::parseSubtitles(text, subtitles->extended());
        };
        // A fault of the cues names their file: the one given, or the archive's entry.
        if (!options.subtitles.empty()) {
            const std::vector<std::uint8_t> text = readFile(options.subtitles);
            try {
                cues = parse(text);
            } catch (const std::runtime_error& error) {
                throw std::runtime_error(options.subtitles + ": " + error.what());
            }
        } else {
            // For "movies/intro.moflex" and the language "us" this is "cutscenes/intro_us.srt".
            const std::string name = "cutscenes/" + movieBaseName(options.video) + "_" + options.language + ".srt";
            const vorel::assets::VaskEntry* entry = archive->find(name);
            if (entry == nullptr) throw std::runtime_error("no subtitles for this video and language: " + name);
            cues = archive->parse(*entry, parse);
        }
    }

    AudioDevice device;
    if (sound && decoder.hasAudio()) {
        // Zeroing leaves the callback null, which SDL requires for SDL_QueueAudio to work.
        SDL_AudioSpec wanted{};
        wanted.freq = kSoundRate;
        wanted.format = AUDIO_S16LSB;
        wanted.channels = 2;
        wanted.samples = 1024;
        SDL_AudioSpec obtained{};
        // The 0 at the end allows no changes to the format: SDL converts for the hardware itself,
        // so the byte rate used by play's clock holds.
        device.id = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
        if (device.id == 0) failSdl();
    }

    const Screen screen{renderer.get(), texture.get(), subtitles ? &*subtitles : nullptr, &cues, width, height};
    if (screenshot) {
        saveScreenshot(decoder, screen, options);
    } else {
        play(decoder, screen, device.id);
    }
}

}  // namespace

int main(int argc, char** argv) {
    try {
        run(argc, argv);
    } catch (const std::exception& e) {
        // Puts the normal output out before the error, so the two appear in order.
        std::cout.flush();
        std::cerr << "vorel-fmv: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
