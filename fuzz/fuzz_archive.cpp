// A whole archive file: open it from an in-memory file, then read every entry.
#include "assets/archive.hpp"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int fd = memfd_create("archive", 0);
    if (fd < 0) return 0;
    if (write(fd, data, size) == static_cast<ssize_t>(size)) {
        try {
            vorel::assets::VaskArchive archive("/proc/self/fd/" + std::to_string(fd));
            for (std::size_t i = 0; i < archive.entries().size() && i < 16; ++i) {
                try {
                    const vorel::assets::VaskEntry entry = archive.entries()[i];
                    // The reader's own cap is 64 MiB; larger sizes only make each run slower.
                    if (entry.size > (1u << 20)) continue;
                    std::uint64_t stored = 0;
                    const std::vector<std::uint8_t> bytes = archive.read(entry, &stored);
                    if (bytes.size() != entry.size) __builtin_trap();
                } catch (const std::runtime_error&) {
                }
            }
        } catch (const std::runtime_error&) {
        }
    }
    close(fd);
    return 0;
}
