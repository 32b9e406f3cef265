#pragma once

#include <cstdint>
#include <memory>

// Draw-call counting and GPU frame time for the debug overlay.
namespace vorel::render {

// Adds one to the process-wide draw-call counter. Called once before each counted draw call.
void countDrawCall();

struct FrameStats {
    std::int32_t drawCalls = 0;
    bool hasGpuTime = false;
    double gpuMilliseconds = 0;
};

// Times frames with a ring of four GL_TIME_ELAPSED queries, so a result is read only once it
// has arrived, typically one to three frames late. begin() also resets the draw-call counter.
class GpuFrameTimer {
public:
    GpuFrameTimer();
    ~GpuFrameTimer();
    GpuFrameTimer(const GpuFrameTimer&) = delete;
    GpuFrameTimer& operator=(const GpuFrameTimer&) = delete;
    GpuFrameTimer(GpuFrameTimer&&) = delete;
    GpuFrameTimer& operator=(GpuFrameTimer&&) = delete;

    void begin();
    FrameStats end();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace vorel::render
