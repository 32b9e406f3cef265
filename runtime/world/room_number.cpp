#include "runtime/world/room_number.hpp"

#include "assets/path_name_hash.hpp"

#include <cstdint>
#include <limits>

namespace vorel::runtime {

int roomNumber(const std::string& name) {
    const std::string lower = assets::lowerAscii(name);
    if (lower.size() < 5 || lower.compare(0, 4, "room") != 0) return -1;
    std::int64_t value = 0;
    for (std::size_t i = 4; i < lower.size(); ++i) {
        const char c = lower[i];
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
        // Digits that no longer fit name no room; stop before the sum itself can overflow.
        if (value > std::numeric_limits<std::int32_t>::max()) return -1;
    }
    return static_cast<int>(value);
}

}  // namespace vorel::runtime
