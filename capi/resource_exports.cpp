/*
 * Decodes textures, sounds, fonts, localised text and skinning poses for C callers. Textures and
 * sounds become heap handles: the caller decodes, asks for sizes and data, then frees. The other
 * exports keep nothing between calls; they parse the copied input, then fill the caller's array,
 * call back per text or return a value. Array sizes are checked before the first write, where a
 * capacity is passed.
 */
#include "assets/anim.hpp"
#include "assets/audio.hpp"
#include "assets/text.hpp"
#include "assets/texture.hpp"
#include "capi/boundary.hpp"

#include <array>
#include <cstring>
#include <map>
#include <utility>

// Image and sound handles are the decoded values themselves, read-only once made.
struct vorel_image : vorel::assets::Image {
    // Takes the decoded value by move, so the pixel data isn't copied a second time on its way
    // into the handle.
    explicit vorel_image(vorel::assets::Image&& image) : Image(std::move(image)) {}
};
struct vorel_sound : vorel::assets::Sound {
    explicit vorel_sound(vorel::assets::Sound&& sound) : Sound(std::move(sound)) {}
};

namespace {

using namespace vorel::capi;

constexpr const char* kNullImage = "null image handle";
constexpr const char* kNullSound = "null sound handle";

}  // namespace

extern "C" {

VOREL_API vorel_image* vorel_texture_decode(const void* data, size_t size) {
    return guarded<vorel_image*>(nullptr,
                                 [&] { return new vorel_image(vorel::assets::decodeTexture(copyBlock(data, size))); });
}

// Writes width, height, format, faces and mips in that order. On a null handle the array is left
// untouched, and as nothing is returned the thread's last error is the one sign of it.
VOREL_API void vorel_texture_info(const vorel_image* image, int32_t out[5]) {
    guardedVoid([&] {
        const vorel_image& value = handle(image, kNullImage);
        requireOutput(out);
        const int32_t fields[5] = {value.width, value.height, value.format, value.faces, value.mips};
        std::memcpy(out, fields, sizeof fields);
    });
}

// The pointer leads into the handle's own storage, so it must not be used after
// vorel_texture_free.
VOREL_API const uint8_t* vorel_texture_rgba(const vorel_image* image) {
    return guarded<const uint8_t*>(nullptr, [&] { return handle(image, kNullImage).rgba.data(); });
}

VOREL_API void vorel_texture_free(vorel_image* image) { delete image; }

VOREL_API vorel_sound* vorel_sound_decode(const void* data, size_t size) {
    return guarded<vorel_sound*>(nullptr,
                                 [&] { return new vorel_sound(vorel::assets::decodeSound(copyBlock(data, size))); });
}

// Fills seven words; the fifth and sixth are the channel and encoding counts, which bound the
// index for vorel_sound_channel and vorel_sound_encoding.
VOREL_API void vorel_sound_info(const vorel_sound* sound, uint32_t out[7]) {
    guardedVoid([&] {
        const vorel_sound& value = handle(sound, kNullSound);
        requireOutput(out);
        const uint32_t words[7] = {value.sampleRate,
                                   value.loops ? 1u : 0u,
                                   value.loopStart,
                                   value.frames,
                                   static_cast<uint32_t>(value.channels.size()),
                                   static_cast<uint32_t>(value.encodings.size()),
                                   value.version};
        std::memcpy(out, words, sizeof words);
    });
}

// An index past the end returns -1 without setting a message, so a caller can step through until
// it sees -1.
VOREL_API int vorel_sound_encoding(const vorel_sound* sound, size_t index) {
    return guarded(-1, [&] {
        const vorel_sound& value = handle(sound, kNullSound);
        return index < value.encodings.size() ? static_cast<int>(value.encodings[index]) : -1;
    });
}

// The samples belong to the sound handle and go when it is freed. An index past the last channel
// gives null without a message.
VOREL_API const int16_t* vorel_sound_channel(const vorel_sound* sound, size_t index) {
    return guarded<const int16_t*>(nullptr, [&]() -> const int16_t* {
        const vorel_sound& value = handle(sound, kNullSound);
        return index < value.channels.size() ? value.channels[index].data() : nullptr;
    });
}

VOREL_API void vorel_sound_free(vorel_sound* sound) { delete sound; }

// A null text fails and returns 0xFFFFFFFF.
VOREL_API uint32_t vorel_text_key(const char* text) {
    return guarded<uint32_t>(0xFFFFFFFFu, [&] { return vorel::assets::textKey(copyText(text)); });
}

// The output is the line height followed by five values per glyph: its placed x, then the glyph's
// x, y, width and height. Capacity counts int32_t values, not bytes. The result is the number of
// glyphs; an empty layout returns 0 but still needs one slot for the line height.
VOREL_API int vorel_font_layout(const void* font, size_t fontSize, const char* text, const void* extChars,
                                size_t extSize, int32_t* out, size_t capacity) {
    return guarded(-1, [&] {
        requireOutput(out);
        const vorel::assets::Font parsed = vorel::assets::parseFont(copyBlock(font, fontSize));
        const std::vector<std::string> extended = vorel::assets::extendedCharacters(copyBlock(extChars, extSize));
        const std::vector<vorel::assets::PlacedGlyph> glyphs =
            vorel::assets::layoutText(parsed, copyText(text), extended);
        const int n = countResult(glyphs.size());
        // 5 n + 1 without overflow: n is far below size_t's range, but the caller's capacity
        // decides, so compare by division.
        if (capacity < 1 || (capacity - 1) / 5 < glyphs.size()) fail("output buffer too small");
        // Three glyphs need 16 values: capacity 16 passes as 15 / 5 = 3, while 15 fails as 14 / 5
        // = 2. Capacity 0 is refused before the subtraction can wrap.
        out[0] = parsed.lineHeight;
        for (std::size_t i = 0; i < glyphs.size(); ++i) {
            int32_t* const at = out + 1 + 5 * i;
            at[0] = glyphs[i].x;
            at[1] = glyphs[i].glyph.x;
            at[2] = glyphs[i].glyph.y;
            at[3] = glyphs[i].glyph.width;
            at[4] = glyphs[i].glyph.height;
        }
        return n;
    });
}

VOREL_API int vorel_loc_decode(const void* loc, size_t locSize, const void* extChars, size_t extSize,
                               vorel_text_callback onText, void* user) {
    return guarded(-1, [&] {
        requireCallback(onText != nullptr);
        // The character list is read first, so its faults are the ones reported first.
        const std::vector<std::string> extended = vorel::assets::extendedCharacters(copyBlock(extChars, extSize));
        const std::map<std::uint32_t, std::string> texts = vorel::assets::parseLocalisation(copyBlock(loc, locSize));
        // Texts arrive in ascending key order and are decoded one at a time, so if one fails, the
        // callbacks for the keys before it have already run and the result is still -1.
        for (const auto& [key, stored] : texts) {
            const std::string utf8 = vorel::assets::decodeText(stored, extended);
            // The UTF-8 text is a temporary of this pass through the loop; the callback must copy
            // it to keep it.
            onText(key, utf8.c_str(), user);
        }
        // Success is 0, not the number of texts; the caller counts callbacks if it needs that.
        return 0;
    });
}

// Writes 16 floats per matrix, one matrix after another in the order skinMatrices returns them,
// and returns the number of matrices. Capacity counts floats.
VOREL_API int vorel_skin_matrices(const void* skeleton, size_t skeletonSize, const void* animation,
                                  size_t animationSize, double time, float* out, size_t capacity) {
    return guarded(-1, [&] {
        requireOutput(out);
        const vorel::assets::Skeleton rig = vorel::assets::parseSkeleton(copyBlock(skeleton, skeletonSize));
        const vorel::assets::Animation clip = vorel::assets::parseAnimation(copyBlock(animation, animationSize));
        const std::vector<std::array<float, 16>> matrices = vorel::assets::skinMatrices(rig, clip, time);
        const int n = countResult(matrices.size());
        // Dividing avoids overflow in 16 times the count, and rounding down rejects a partial
        // matrix: for three matrices, capacity 47 gives 2 and fails, 48 gives 3 and passes.
        if (capacity / 16 < matrices.size()) fail("output buffer too small");
        for (std::size_t i = 0; i < matrices.size(); ++i) std::memcpy(out + 16 * i, matrices[i].data(), 16 * sizeof(float));
        return n;
    });
}

}  // extern "C"
