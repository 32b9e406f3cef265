#include "capi/boundary.hpp"

#include <cstring>
#include <stdexcept>

namespace vorel::capi {

std::string& lastError() {
    thread_local std::string message;
    return message;
}

void setLastError(const char* message) noexcept {
    try {
        lastError().assign(message);
    } catch (...) {
        // Out of memory while keeping the message: leave the thread's old message rather
        // than let anything escape into the caller.
    }
}

void fail(const char* message) { throw std::runtime_error(message); }

std::vector<std::uint8_t> copyBlock(const void* data, std::size_t size) {
    if (size == 0) return {};
    if (!data) fail("null data pointer");
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    return std::vector<std::uint8_t>(bytes, bytes + size);
}

std::string copyText(const char* text) {
    if (!text) fail("basic_string: construction from null is not valid");
    return std::string(text);
}

}  // namespace vorel::capi

extern "C" VOREL_API const char* vorel_last_error(void) { return vorel::capi::lastError().c_str(); }
