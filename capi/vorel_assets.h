#ifndef VOREL_ASSETS_H
#define VOREL_ASSETS_H
/*
 * The C interface of the vorel asset library: the game data readers for programs written
 * in other languages.
 *
 * Conventions of every function:
 * - Input blocks (pointer and byte size) and texts are copied before they are read; nothing
 *   keeps a pointer to caller memory after a call. A size of 0 is an empty block.
 * - A failing call returns -1 or NULL and keeps its message as the calling thread's last
 *   error (vorel_last_error). A successful call leaves the last error as it was. A NULL
 *   handle, output pointer or callback, and a NULL text where a text is expected, are
 *   failures too.
 * - Output buffers are written only when the whole result fits; capacities count elements
 *   of the buffer's type.
 * - Handles belong to the caller until passed to the matching close or free function.
 *   Pointers into a handle live as long as the handle. Texts given to callbacks are valid
 *   during the callback only; callbacks run on the calling thread before the call returns.
 * - An archive handle must not be used by two threads at once; image and sound handles are
 *   read-only and may be shared.
 */

#include <stddef.h>
#include <stdint.h>

#if defined(__GNUC__) || defined(__clang__)
#define VOREL_API __attribute__((visibility("default")))
#else
#define VOREL_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct vorel_archive vorel_archive;
typedef struct vorel_image vorel_image;
typedef struct vorel_sound vorel_sound;

typedef void (*vorel_text_callback)(uint32_t key, const char* text, void* user);
typedef void (*vorel_object_callback)(const char* className, const char* name, const char* room, void* user);
typedef void (*vorel_param_callback)(uint32_t nameHash, uint16_t type, uint32_t value, size_t count,
                                     const void* const* values, const size_t* lengths, void* user);
typedef void (*vorel_class_callback)(const char* className, const char* behaviours, uint64_t objects,
                                     uint64_t withBehaviour, uint32_t levels, void* user);
typedef void (*vorel_function_callback)(const char* name, int support, uint64_t calls, uint32_t levels,
                                        void* user);
typedef void (*vorel_name_callback)(const char* name, void* user);

/* The calling thread's last failure message; "" before the first failure. */
VOREL_API const char* vorel_last_error(void);

/* Archives (.qar). Entries are addressed by their position in the entry table. */
VOREL_API vorel_archive* vorel_qar_open(const char* path);
VOREL_API void vorel_qar_close(vorel_archive* archive);
VOREL_API size_t vorel_qar_count(vorel_archive* archive);
/* Writes 16 little-endian bytes: name key, data offset, size, flags (u32 each). An index not
   below the count returns -1 without touching the last error. */
VOREL_API int vorel_qar_entry(vorel_archive* archive, size_t index, void* out);
/* Decodes the whole entry into out; stored (may be NULL) receives the archive bytes the
   entry occupies. */
VOREL_API int vorel_qar_read(vorel_archive* archive, size_t index, void* out, size_t capacity, uint64_t* stored);

/* Textures (.btga, .bpng) as RGBA8. info: width, height (all faces), format, faces, mips. */
VOREL_API vorel_image* vorel_texture_decode(const void* data, size_t size);
VOREL_API void vorel_texture_info(const vorel_image* image, int32_t out[5]);
VOREL_API const uint8_t* vorel_texture_rgba(const vorel_image* image);
VOREL_API void vorel_texture_free(vorel_image* image);

/* Sounds (.bwav) as 16-bit channels. info: sample rate, loop, loop start, frames, channel
   count, encoding count, version. */
VOREL_API vorel_sound* vorel_sound_decode(const void* data, size_t size);
VOREL_API void vorel_sound_info(const vorel_sound* sound, uint32_t out[7]);
VOREL_API int vorel_sound_encoding(const vorel_sound* sound, size_t index);
VOREL_API const int16_t* vorel_sound_channel(const vorel_sound* sound, size_t index);
VOREL_API void vorel_sound_free(vorel_sound* sound);

/* Localisation key of a text name; all bits set for a NULL text. */
VOREL_API uint32_t vorel_text_key(const char* text);

/* Lays a UTF-8 text out in a bitmap font: out[0] is the line height, then x, atlas x,
   atlas y, width, height per glyph. Returns the glyph count. */
VOREL_API int vorel_font_layout(const void* font, size_t fontSize, const char* text, const void* extChars,
                                size_t extSize, int32_t* out, size_t capacity);

/* Calls onText with every text of a localisation table as UTF-8, in ascending key order. */
VOREL_API int vorel_loc_decode(const void* loc, size_t locSize, const void* extChars, size_t extSize,
                               vorel_text_callback onText, void* user);

/* One column-order 4x4 matrix per joint at a time in animation frames. Returns the joint
   count. */
VOREL_API int vorel_skin_matrices(const void* skeleton, size_t skeletonSize, const void* animation,
                                  size_t animationSize, double time, float* out, size_t capacity);

/* Calls back for every object of a level (.blvl) and each of its parameters. Returns the
   object count. */
VOREL_API int vorel_level_walk(const void* data, size_t size, vorel_object_callback onObject,
                               vorel_param_callback onParam, void* user);

/* Counts object classes and script functions over the levels of an archive. Returns the
   number of levels counted. */
VOREL_API int vorel_level_census(const char* archivePath, const char* namesPath, int mainOnly,
                                 vorel_class_callback onClass, vorel_function_callback onFunction, void* user);

/* Calls onName with every script word and native name the script machine handles. */
VOREL_API void vorel_script_handlers(vorel_name_callback onName, void* user);

/* The name of the reader that decodes a file, from its path; "" when none. The text stays
   valid until this thread's next call. */
VOREL_API const char* vorel_file_decoder(const char* path);

#ifdef __cplusplus
}
#endif

#endif
