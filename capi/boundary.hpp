#pragma once

// The rules every export follows: inputs are copied before use, no exception crosses into
// the caller, and a failure's message stays with the calling thread.

#include "capi/vorel_assets.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <limits>
#include <string>
#include <vector>

namespace vorel::capi {

// The calling thread's last failure message.
std::string& lastError();
void setLastError(const char* message) noexcept;

// Throws std::runtime_error with the text.
[[noreturn]] void fail(const char* message);

// A caller block as a library-owned copy; a size of 0 never reads the pointer.
std::vector<std::uint8_t> copyBlock(const void* data, std::size_t size);
// A caller text as a library-owned copy; null fails as a std::string built from null would.
std::string copyText(const char* text);

// The handle, or a failure naming which handle was null.
template <class T>
T& handle(T* pointer, const char* message) {
    if (!pointer) fail(message);
    return *pointer;
}
// A count carried by a C int result.
inline int countResult(std::size_t n) {
    if (n > static_cast<std::size_t>(std::numeric_limits<int>::max())) fail("result count too large");
    return static_cast<int>(n);
}

inline void requireOutput(const void* out) {
    if (!out) fail("null output pointer");
}
inline void requireCallback(bool present) {
    if (!present) fail("null callback");
}

// Runs an export's body; any exception becomes `failure` and the thread's last error.
template <class Result, class Body>
Result guarded(Result failure, Body&& body) noexcept {
    try {
        return body();
    } catch (const std::exception& e) {
        setLastError(e.what());
    } catch (...) {
        setLastError("unknown failure");
    }
    return failure;
}

template <class Body>
void guardedVoid(Body&& body) noexcept {
    try {
        body();
    } catch (const std::exception& e) {
        setLastError(e.what());
    } catch (...) {
        setLastError("unknown failure");
    }
}

}  // namespace vorel::capi
