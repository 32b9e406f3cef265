#include "render/frame_stats.hpp"

#include <epoxy/gl.h>

#include <array>

namespace vorel::render {

namespace {

// Counted unsigned so that a process that never shows the debug overlay (and so never resets
// it) wraps instead of overflowing.
std::uint32_t& drawCalls() {
    static std::uint32_t count = 0;
    return count;
}

constexpr int kSlots = 4;

}  // namespace

void countDrawCall() { ++drawCalls(); }

struct GpuFrameTimer::State {
    std::array<GLuint, kSlots> queries{};
    std::array<bool, kSlots> pending{};
    int slot = 0;
    bool active = false;
    bool hasTime = false;
    double lastMilliseconds = 0;

    void read(int index) {
        GLuint64 nanoseconds = 0;
        glGetQueryObjectui64v(queries[static_cast<std::size_t>(index)], GL_QUERY_RESULT, &nanoseconds);
        pending[static_cast<std::size_t>(index)] = false;
        hasTime = true;
        lastMilliseconds = static_cast<double>(nanoseconds) / 1000000.0;
    }
};

GpuFrameTimer::GpuFrameTimer() : state_(std::make_unique<State>()) {
    glGenQueries(kSlots, state_->queries.data());
}

GpuFrameTimer::~GpuFrameTimer() {
    glDeleteQueries(kSlots, state_->queries.data());
}

void GpuFrameTimer::begin() {
    State& s = *state_;
    drawCalls() = 0;
    // A query that ended four frames ago and still has not been read cannot be begun again, so
    // wait for its result instead.
    if (s.pending[static_cast<std::size_t>(s.slot)]) s.read(s.slot);
    glBeginQuery(GL_TIME_ELAPSED, s.queries[static_cast<std::size_t>(s.slot)]);
    s.active = true;
}

FrameStats GpuFrameTimer::end() {
    State& s = *state_;
    const auto calls = static_cast<std::int32_t>(drawCalls());
    if (s.active) {
        glEndQuery(GL_TIME_ELAPSED);
        s.pending[static_cast<std::size_t>(s.slot)] = true;
        s.active = false;
        s.slot = (s.slot + 1) % kSlots;
    }
    for (int step = 0; step < kSlots; ++step) {
        const int index = (s.slot + step) % kSlots;
        if (!s.pending[static_cast<std::size_t>(index)]) continue;
        GLint available = 0;
        glGetQueryObjectiv(s.queries[static_cast<std::size_t>(index)], GL_QUERY_RESULT_AVAILABLE, &available);
        if (available) s.read(index);
    }
    return FrameStats{calls, s.hasTime, s.lastMilliseconds};
}

}  // namespace vorel::render
