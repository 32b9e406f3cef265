/*
 * Lets C callers read an archive through an opaque handle. Opening puts the archive object on the
 * heap and closing deletes it; the calls in between find an entry by its position in the table.
 * Failures come back as null, 0 or -1, with the message kept for the calling thread.
 */
#include "assets/archive.hpp"
#include "capi/boundary.hpp"

#include <cstring>

// The archive handle is the archive itself; C callers only ever see its address.
struct vorel_archive : vorel::assets::VaskArchive {
    using VaskArchive::VaskArchive;
};

namespace {

using namespace vorel::capi;

constexpr const char* kNullArchive = "null archive handle";

// Writes the low byte first whatever the host's byte order, so 0x01020304 is stored as 04 03 02
// 01.
void putU32(unsigned char* out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(value >> (8 * i));
}

}  // namespace

extern "C" {

VOREL_API vorel_archive* vorel_qar_open(const char* path) {
    return guarded<vorel_archive*>(nullptr, [&] { return new vorel_archive(copyText(path)); });
}

VOREL_API void vorel_qar_close(vorel_archive* archive) { delete archive; }

VOREL_API size_t vorel_qar_count(vorel_archive* archive) {
    return guarded<size_t>(0, [&] { return handle(archive, kNullArchive).entries().size(); });
}

// The caller's buffer must hold 16 bytes, since no capacity is passed to check against.
VOREL_API int vorel_qar_entry(vorel_archive* archive, size_t index, void* out) {
    return guarded(-1, [&] {
        const auto& entries = handle(archive, kNullArchive).entries();
        requireOutput(out);
        // A position past the table is how callers find the end, so it is no error.
        if (index >= entries.size()) return -1;
        const vorel::assets::VaskEntry& entry = entries[index];
        unsigned char record[16];
        putU32(record, entry.crc);
        putU32(record + 4, entry.offset);
        putU32(record + 8, entry.size);
        // Just the low five flag bits reach the caller: 0x25 is reported as 0x05.
        putU32(record + 12, entry.flags & 0x1Fu);
        std::memcpy(out, record, sizeof record);
        return 0;
    });
}

VOREL_API int vorel_qar_read(vorel_archive* archive, size_t index, void* out, size_t capacity, uint64_t* stored) {
    return guarded(-1, [&] {
        vorel_archive& source = handle(archive, kNullArchive);
        requireOutput(out);
        if (index >= source.entries().size()) fail("entry index out of range");
        const std::vector<std::uint8_t> bytes = source.read(source.entries()[index], stored);
        if (bytes.size() > capacity) fail("output buffer too small");
        // An empty vector's data() may be null, which memcpy must not be given even for 0 bytes.
        if (!bytes.empty()) std::memcpy(out, bytes.data(), bytes.size());
        return 0;
    });
}

}  // extern "C"
