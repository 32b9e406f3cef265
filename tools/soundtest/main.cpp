// vorel-soundtest: plays sounds of the game archive through the software mixer and the default
// audio output, named by archive path or by their row in the sound-effect table.
#include "assets/archive.hpp"
#include "assets/audio.hpp"
#include "assets/sound_tables.hpp"
#include "assets/table.hpp"
#include "audio/mixer.hpp"
#include "audio/sound_player.hpp"
#include "cli/strict.hpp"

#include <SDL.h>

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <exception>
#include <iostream>
#include <locale>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Plays the requested sounds together and waits until they end or the time is up. Table ids are
// first resolved to paths and gains, then paths from the command line join the same list at full
// gain. The output device is opened paused, each sound is decoded and handed to the mixer, and
// only then does playback start. From there the audio callback pulls samples from the mixer while
// the main thread polls it, both under one mutex.
const char* const kUsage =
    "usage: vorel-soundtest [--qar F] [--names CSV] [--seconds S] [--id N]... [sounds/<name>.bwav]...";
// The mixer and the device are both set to this rate; the callback does no conversion between
// them.
constexpr int kRate = 48000;
constexpr double kLoopSeconds = 10.0;  // how long a looping sound is given when no time is
// Added to the longest duration when no time is given: a sound of 1.5 seconds gets a limit of 1.7.
constexpr double kTailSeconds = 0.2;

struct Options {
    std::string qar = vorel::assets::kDefaultArchivePath;
    std::string names = vorel::assets::kDefaultNameIndexPath;
    double seconds = -1.0;  // negative: not given
    std::vector<std::uint32_t> ids;
    std::vector<std::string> paths;
};

// The list holds table entries before plain paths, whatever their order on the command line.
struct PlayEntry {
    std::string path;
    float gain = 1.0f;
};

// What the audio callback shares with the main thread.
struct AudioLink {
    vorel::audio::Mixer mixer{kRate};
    std::mutex mutex;
};

Options parseArguments(int argc, char** argv) {
    if (argc < 2) throw std::runtime_error(kUsage);
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--qar") {
            options.qar = strict::nextValue(argc, argv, i);
        } else if (arg == "--names") {
            options.names = strict::nextValue(argc, argv, i);
        } else if (arg == "--seconds") {
            // Negative numbers are let through and act like a missing option, since run uses the
            // value only from 0 upwards.
            options.seconds = strict::real(strict::nextValue(argc, argv, i), -DBL_MAX, DBL_MAX);
        } else if (arg == "--id") {
            // The limits are those of a 32-bit unsigned number, so a value within them survives
            // the cast.
            options.ids.push_back(static_cast<std::uint32_t>(strict::integer(strict::nextValue(argc, argv, i), 0, 4294967295LL)));
        } else if (!arg.empty() && arg[0] == '-') {
            strict::reject("unknown option", arg);
        } else {
            options.paths.push_back(arg);
        }
    }
    if (options.ids.empty() && options.paths.empty()) throw std::runtime_error(kUsage);
    return options;
}

// One line per index, all printed before any sound is loaded.
void addEffects(vorel::assets::VaskArchive& archive, const std::vector<std::uint32_t>& ids,
                std::vector<PlayEntry>& list) {
    const vorel::assets::Table table = archive.parseRequired("tables/tablessoundfx.bxls", vorel::assets::parseTable);
    const std::vector<vorel::assets::SoundEffect> effects = vorel::assets::parseSoundEffects(table);
    for (const std::uint32_t id : ids) {
        const vorel::assets::SoundEffect* effect = vorel::assets::findSoundEffect(effects, id);
        if (!effect) throw std::runtime_error("no sound effect with id " + std::to_string(id));
        // A row that exists but names no sound gets its own message, apart from an id that has no
        // row.
        if (effect->name.empty()) throw std::runtime_error("sound effect " + std::to_string(id) + " has no sound");
        const std::uint32_t volume = vorel::audio::effectVolumePercent(*effect);
        std::cout << "id " << id << ' ' << effect->name << ", volume " << volume << "%\n" << std::flush;
        // The percentage becomes a factor, so a volume of 80 plays with gain 0.8.
        list.push_back({vorel::assets::soundEffectPath(*effect), static_cast<float>(volume) / 100.0f});
    }
}

std::string describe(const std::string& path, const vorel::assets::Sound& sound, double duration) {
    std::ostringstream line;
    line.imbue(std::locale::classic());
    line << path << ": " << static_cast<std::int32_t>(sound.sampleRate) << " Hz, " << sound.channels.size()
         << " channel(s), " << duration << " s";
    if (sound.loops) line << ", loops from frame " << sound.loopStart;
    line << '\n';
    return line.str();
}

void callback(void* userdata, Uint8* stream, int bytes) {
    AudioLink& link = *static_cast<AudioLink*>(userdata);
    const std::lock_guard<std::mutex> lock(link.mutex);
    // A frame is two 4-byte floats, hence the 8: a buffer of 8192 bytes holds 1024 frames. This
    // must change along with the format or channel count requested in Device.
    link.mixer.mix(reinterpret_cast<float*>(stream), bytes > 0 ? static_cast<std::size_t>(bytes) / 8 : 0);
}

// Ties SDL's lifetime to a scope, so it is shut down on exceptions too. Copying is barred because
// a copy would shut it down a second time.
struct SdlAudio {
    SdlAudio() {
        if (SDL_Init(SDL_INIT_AUDIO) != 0) throw std::runtime_error(SDL_GetError());
    }
    ~SdlAudio() { SDL_Quit(); }
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;
};

// Closing the device waits for a running callback, so the link it uses must outlive it.
struct Device {
    explicit Device(AudioLink& link) {
        SDL_AudioSpec want{};
        want.freq = kRate;
        want.format = AUDIO_F32LSB;
        want.channels = 2;
        want.samples = 1024;
        want.callback = callback;
        want.userdata = &link;
        SDL_AudioSpec have{};
        // The last 0 allows no deviation from the requested format, so SDL converts where the
        // hardware differs and the callback can count on stereo floats. An id of 0 means failure.
        id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (id == 0) throw std::runtime_error(SDL_GetError());
    }
    ~Device() { SDL_CloseAudioDevice(id); }
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;
    SDL_AudioDeviceID id = 0;
};

// Milliseconds to wait, truncated; a time too long for the clock waits as long as it can.
std::uint64_t waitMilliseconds(double seconds) {
    const double ms = seconds * 1000.0;
    // The limit lies just below 2 to the power 64, about 1.845e19, so the cast below stays in
    // range. The negated form also catches NaN, which fails every comparison.
    if (!(ms < 1.8e19)) return UINT64_MAX;
    return ms > 0.0 ? static_cast<std::uint64_t>(ms) : 0;
}

void run(int argc, char** argv) {
    const Options options = parseArguments(argc, argv);
    vorel::assets::VaskArchive archive(options.qar);
    archive.loadNames(options.names);

    std::vector<PlayEntry> list;
    if (!options.ids.empty()) addEffects(archive, options.ids, list);
    for (const std::string& path : options.paths) list.push_back({path, 1.0f});

    // The order of these three matters, as they are destroyed in reverse: the device closes first,
    // then the link its callback uses goes, and SDL shuts down last.
    const SdlAudio sdl;
    AudioLink link;
    const Device device(link);

    // Decoding happens outside the lock; only the start of each voice holds it.
    double longest = 0.0;
    for (const PlayEntry& entry : list) {
        const auto sound = std::make_shared<const vorel::assets::Sound>(archive.parseRequired(entry.path, vorel::assets::decodeSound));
        const auto rate = static_cast<std::int32_t>(sound->sampleRate);
        // A rate of 0 or less gives a duration of 0 instead of a division by zero; 96000 frames at
        // 48000 Hz give 2 seconds.
        const double duration = rate > 0 ? static_cast<double>(sound->frames) / static_cast<double>(rate) : 0.0;
        std::cout << describe(entry.path, *sound, duration) << std::flush;
        {
            const std::lock_guard<std::mutex> lock(link.mutex);
            link.mixer.play(sound, entry.gain);
        }
        // The maximum is taken, not the sum, because the sounds play at the same time.
        longest = std::max(longest, sound->loops ? kLoopSeconds : duration);
    }

    // Unpausing after the loop makes all voices start together, however long decoding took.
    SDL_PauseAudioDevice(device.id, 0);
    const std::uint64_t start = SDL_GetTicks64();
    const std::uint64_t wait = waitMilliseconds(options.seconds >= 0.0 ? options.seconds : longest + kTailSeconds);
    // Capped so that the sum cannot wrap. A wait of UINT64_MAX added to the start time would land
    // one below it and end the loop at once.
    const std::uint64_t deadline = start + std::min(wait, UINT64_MAX - start);
    while (SDL_GetTicks64() < deadline) {
        {
            const std::lock_guard<std::mutex> lock(link.mutex);
            // The deadline is only an upper limit, even with --seconds: playback ends early once
            // the mixer has no active voice.
            if (link.mixer.activeVoices() == 0) break;
        }
        // The lock is released before the sleep; holding it would block the callback for 20 ms and
        // interrupt the sound.
        SDL_Delay(20);
    }
}

}  // namespace

int main(int argc, char** argv) {
    try {
        run(argc, argv);
    } catch (const std::exception& e) {
        std::cout.flush();
        std::cerr << "vorel-soundtest: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
