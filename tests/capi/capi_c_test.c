/* libvorel_assets_c as a C program uses it: the header, the shared library and the fixture
   files written by vorel-capi-fixtures into the folder given as the only argument. */
#include "capi/vorel_assets.h"

#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <zlib.h>

/* A failed check adds to this count and lets the test go on, so one run can report several
   failures; main turns a nonzero count into exit status 1. It is a plain int without a lock, so
   code run on other threads stores its result for the main thread to check after joining. */
static int failures = 0;
static const char* fixtures = ".";

#define CHECK(condition)                                                        \
    do {                                                                        \
        if (!(condition)) {                                                     \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            ++failures;                                                         \
        }                                                                       \
    } while (0)

/* The actual value is evaluated once into a_, so a call passed in is not repeated for the message.
   NULL counts as a failure and never reaches strcmp. */
#define CHECK_TEXT(actual, expected)                                                        \
    do {                                                                                    \
        const char* a_ = (actual);                                                          \
        if (a_ == NULL || strcmp(a_, (expected)) != 0) {                                    \
            fprintf(stderr, "%s:%d: got \"%s\", expected \"%s\"\n", __FILE__, __LINE__,    \
                    a_ ? a_ : "(null)", (expected));                                        \
            ++failures;                                                                     \
        }                                                                                   \
    } while (0)

typedef struct {
    unsigned char* data;
    size_t size;
} Blob;

/* Reads a whole fixture into memory that the caller frees. A fixture that cannot be opened or read
   in full ends the process with status 2, which keeps a missing fixture apart from a failed check
   (status 1). */
static Blob load(const char* name) {
    char path[4096];
    Blob blob = {NULL, 0};
    FILE* file;
    long size;
    snprintf(path, sizeof path, "%s/%s", fixtures, name);
    file = fopen(path, "rb");
    if (!file) {
        fprintf(stderr, "cannot open fixture %s\n", path);
        exit(2);
    }
    fseek(file, 0, SEEK_END);
    size = ftell(file);
    fseek(file, 0, SEEK_SET);
    blob.size = (size_t)size;
    /* malloc(0) may return NULL, which the next test would take for a failure, so an empty file
       still gets one byte. */
    blob.data = malloc(blob.size ? blob.size : 1);
    if (!blob.data || fread(blob.data, 1, blob.size, file) != blob.size) {
        fprintf(stderr, "cannot read fixture %s\n", path);
        exit(2);
    }
    fclose(file);
    return blob;
}

/* Builds the value from single bytes, so neither alignment nor the host's byte order matters: 78
   56 34 12 gives 0x12345678. The casts before the shifts keep a high top byte from overflowing a
   signed int. */
static uint32_t le32(const unsigned char* p) {
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

/* ------------------------------------------------------------------------------------------ */
/* Per-thread last error */

static pthread_barrier_t barrier;

/* Reads the message in a thread that has made no failing call of its own, while the thread that
   started it already has an error set. */
static void* freshThread(void* result) {
    *(int*)result = strcmp(vorel_last_error(), "") == 0;
    return NULL;
}

/* One thread's input and result. The main thread reads ok only after the join, so it needs no
   lock. */
typedef struct {
    const char* path;
    char expected[256];
    int ok;
} FailingThread;

/* Both threads fail, wait until the other has failed too, then read their own message. */
static void* failingThread(void* argument) {
    FailingThread* t = argument;
    snprintf(t->expected, sizeof t->expected, "cannot open archive: %s", t->path);
    t->ok = vorel_qar_open(t->path) == NULL;
    /* Neither thread reads its message until both opens are done. With one message shared by the
       process, the later failure would have replaced the earlier one and one comparison would
       fail. */
    pthread_barrier_wait(&barrier);
    t->ok = t->ok && strcmp(vorel_last_error(), t->expected) == 0;
    /* Keeps each thread alive until the other has read its message too, so no thread ends during
       the other's comparison. */
    pthread_barrier_wait(&barrier);
    return NULL;
}

static void testErrorsPerThread(void) {
    pthread_t thread;
    int fresh = 0;
    /* Both structs live in this stack frame, which is sound because the threads are joined before
       the function returns. */
    FailingThread a = {"first-missing.qar", "", 0};
    FailingThread b = {"second-missing.qar", "", 0};
    pthread_t ta, tb;

    /* This failure sets the main thread's message, which the last check of this function expects
       to find unchanged. */
    CHECK(vorel_qar_open("missing.qar") == NULL);
    CHECK_TEXT(vorel_last_error(), "cannot open archive: missing.qar");
    pthread_create(&thread, NULL, freshThread, &fresh);
    pthread_join(thread, NULL);
    CHECK(fresh);
    /* The other threads' failures leave this thread's message alone. */
    pthread_barrier_init(&barrier, NULL, 2);
    pthread_create(&ta, NULL, failingThread, &a);
    pthread_create(&tb, NULL, failingThread, &b);
    pthread_join(ta, NULL);
    pthread_join(tb, NULL);
    pthread_barrier_destroy(&barrier);
    CHECK(a.ok);
    CHECK(b.ok);
    CHECK_TEXT(vorel_last_error(), "cannot open archive: missing.qar");
}

/* ------------------------------------------------------------------------------------------ */
/* Archive */

static void testArchive(void) {
    char path[4096];
    vorel_archive* archive;
    Blob file = load("three.qar");
    Blob first = load("three.0.bin");
    unsigned char record[16];
    unsigned char* buffer;
    uint64_t stored = 0;
    const char* name = "data/first.bin"; /* the index lower-cases names; keys are of that form */

    snprintf(path, sizeof path, "%s/three.qar", fixtures);
    archive = vorel_qar_open(path);
    CHECK(archive != NULL);
    if (!archive) return;
    CHECK(vorel_qar_count(archive) == 3);

    /* The record is four little-endian 32-bit words, checked in turn: CRC-32 of the name, offset
       in the archive file, size, and flags. */
    CHECK(vorel_qar_entry(archive, 0, record) == 0);
    CHECK(le32(record) == (uint32_t)crc32(0L, (const Bytef*)name, (uInt)strlen(name)));
    /* The fixture writer reckons the first entry's offset as 20 + 12 * 3 = 56, and its 100 bytes
       have to end within the file. */
    CHECK(le32(record + 4) + first.size <= file.size);
    CHECK(memcmp(file.data + le32(record + 4), first.data, first.size) == 0);
    CHECK(le32(record + 8) == first.size);
    CHECK(le32(record + 12) == 0);

    /* One byte short: nothing written, but the stored size is reported. */
    buffer = malloc(first.size);
    /* The fill makes a stray write visible: the entry's first byte is 3 and its last is 99 * 7 + 3
       = 696, or 0xB8 as a byte, so neither end matches 0xAB. */
    memset(buffer, 0xAB, first.size);
    CHECK(vorel_qar_read(archive, 0, buffer, first.size - 1, &stored) == -1);
    CHECK_TEXT(vorel_last_error(), "output buffer too small");
    CHECK(stored == first.size);
    CHECK(buffer[0] == 0xAB && buffer[first.size - 1] == 0xAB);
    /* The stored size is optional: NULL is passed for it and the read still has to succeed. */
    CHECK(vorel_qar_read(archive, 0, buffer, first.size, NULL) == 0);
    CHECK(memcmp(buffer, first.data, first.size) == 0);

    /* A marker value: a bad index has to leave the stored size alone, unlike the short buffer
       above, which reports it. */
    stored = 77;
    CHECK(vorel_qar_read(archive, 3, buffer, first.size, &stored) == -1);
    CHECK_TEXT(vorel_last_error(), "entry index out of range");
    CHECK(stored == 77);
    /* The end of the table is no error: the last error stays. */
    CHECK(vorel_qar_entry(archive, 3, record) == -1);
    CHECK_TEXT(vorel_last_error(), "entry index out of range");

    vorel_qar_close(archive);
    /* Closing NULL has to do no harm, so callers can close without testing first. */
    vorel_qar_close(NULL);
    free(buffer);
    free(first.data);
    free(file.data);
}

/* ------------------------------------------------------------------------------------------ */
/* File decoders */

static void testFileDecoder(void) {
    /* Pairs of path and expected decoder name. Some paths mix upper and lower case, so the lookup
       must not depend on the case used. */
    static const char* const cases[][2] = {
        {"Levels/A/B.BLVL", "parseLevel"},
        {"levels/other.txt", ""},
        {"levels/kotriggers.txt", "parseConfigText"},
        {"anywhere/x_TRAFFIC.bin", "parsePregenSpawns"},
        {"pregen/collectables_level8.bin", ""},
    };
    size_t i;
    for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) CHECK_TEXT(vorel_file_decoder(cases[i][0]), cases[i][1]);
    /* A null path has to come back as NULL plus an error text, with no exception crossing into C.
       The text is the wording of libstdc++, so this check is tied to that library. */
    CHECK(vorel_file_decoder(NULL) == NULL);
    CHECK_TEXT(vorel_last_error(), "basic_string: construction from null is not valid");
}

/* ------------------------------------------------------------------------------------------ */
/* Resources */

static void testResources(void) {
    Blob texture = load("texture.btga");
    Blob pixels = load("texture.rgba");
    Blob sound = load("sound.bwav");
    Blob samples = load("sound.pcm");
    Blob skeleton = load("skeleton.bfnskl");
    Blob animation = load("anim.bfnanm");
    vorel_image* image = vorel_texture_decode(texture.data, texture.size);
    vorel_sound* decoded = vorel_sound_decode(sound.data, sound.size);
    int32_t info[5];
    uint32_t words[7];
    float at[320], wrapped[320], untouched[320];
    size_t c, s;

    CHECK(image != NULL);
    if (image) {
        vorel_texture_info(image, info);
        CHECK(info[0] == 16 && info[1] == 16 && info[2] == 0 && info[3] == 1 && info[4] == 2);
        CHECK(pixels.size == 16 * 16 * 4);
        CHECK(memcmp(vorel_texture_rgba(image), pixels.data, pixels.size) == 0);
    }
    vorel_texture_free(image);
    vorel_texture_free(NULL);

    CHECK(decoded != NULL);
    if (decoded) {
        vorel_sound_info(decoded, words);
        /* The version expected is that of the first part, as the second is written with
           0x02020000. The 6 is the frame count of the longer part. */
        CHECK(words[0] == 22050 && words[1] == 1 && words[2] == 2 && words[3] == 6 && words[4] == 4 &&
              words[5] == 2 && words[6] == 0x02010000);
        for (c = 0; c < 4; ++c) {
            const int16_t* channel = vorel_sound_channel(decoded, c);
            CHECK(channel != NULL);
            for (s = 0; channel && s < 6; ++s) {
                /* The samples of channel c start after c blocks of 6 samples: c = 2, s = 1 is at
                   byte 2 * (6 * 2 + 1) = 26. */
                const unsigned char* p = samples.data + 2 * (6 * c + s);
                CHECK(channel[s] == (int16_t)(uint16_t)(p[0] | p[1] << 8));
            }
        }
        CHECK(vorel_sound_channel(decoded, 4) == NULL);
    }
    vorel_sound_free(decoded);
    vorel_sound_free(NULL);

    /* 20 joints of 16 floats fill the 320 exactly. The clip has 10 frames, so 13.25 wraps round to
       3.25; both times are exact in binary, which allows the bytewise comparison below. */
    CHECK(vorel_skin_matrices(skeleton.data, skeleton.size, animation.data, animation.size, 3.25, at, 320) == 20);
    CHECK(vorel_skin_matrices(skeleton.data, skeleton.size, animation.data, animation.size, 13.25, wrapped, 320) == 20);
    CHECK(memcmp(at, wrapped, sizeof at) == 0);
    CHECK(at[12] == 3.25f); /* the root moves one unit along x per frame */
    memset(untouched, 0, sizeof untouched);
    /* One float short of 320: the call has to fail before it writes anything, which the zero fill
       shows. */
    CHECK(vorel_skin_matrices(skeleton.data, skeleton.size, animation.data, animation.size, 3.25, untouched, 319) == -1);
    CHECK_TEXT(vorel_last_error(), "output buffer too small");
    for (s = 0; s < 320; ++s) CHECK(untouched[s] == 0.0f);

    free(texture.data);
    free(pixels.data);
    free(sound.data);
    free(samples.data);
    free(skeleton.data);
    free(animation.data);
}

/* ------------------------------------------------------------------------------------------ */
/* Script handlers */

typedef struct {
    char* expected; /* handlers.txt, one name a line */
    /* Start of the line the next call must match. It becomes NULL at the first mismatch, so each
       later call counts as a mismatch too. */
    char* next;
    int calls;
    int mismatches;
} HandlerWalk;

static void onHandler(const char* name, void* user) {
    HandlerWalk* walk = user;
    char* end = walk->next ? strchr(walk->next, '\n') : NULL;
    ++walk->calls;
    /* Lengths are compared first, because the line ends in a newline and not a zero: without that,
       the name "ab" would match the line "abc". */
    if (!end || (size_t)(end - walk->next) != strlen(name) || memcmp(walk->next, name, strlen(name)) != 0) {
        ++walk->mismatches;
        walk->next = NULL;
        return;
    }
    walk->next = end + 1;
}

static void testScriptHandlers(void) {
    Blob text = load("handlers.txt");
    HandlerWalk walk;
    int lines = 0;
    size_t i;
    /* realloc takes over text.data, so only walk.expected is freed. The extra byte holds the zero
       that strchr needs to stop at. */
    walk.expected = realloc(text.data, text.size + 1);
    walk.expected[text.size] = 0;
    walk.next = walk.expected;
    walk.calls = 0;
    walk.mismatches = 0;
    for (i = 0; i < text.size; ++i) lines += walk.expected[i] == '\n';
    vorel_script_handlers(onHandler, &walk);
    /* Sets a floor, so that an empty or badly cut list cannot pass just because both sides agree. */
    CHECK(lines > 48);
    CHECK(walk.calls == lines);
    CHECK(walk.mismatches == 0);
    /* The walk has to end on the terminator, with each expected line used up. */
    CHECK(walk.next != NULL && *walk.next == 0);
    free(walk.expected);
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: capi_c_test <fixture folder>\n");
        return 2;
    }
    /* Must be set before the tests run, since load and testArchive build their paths from it. */
    fixtures = argv[1];
    testErrorsPerThread();
    testArchive();
    testFileDecoder();
    testResources();
    testScriptHandlers();
    if (failures) fprintf(stderr, "%d checks failed\n", failures);
    return failures ? 1 : 0;
}
