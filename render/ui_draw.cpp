/*
 * Paints a UiBatch over the current framebuffer, alternating between its triangle ranges and its
 * text runs. All vertices are uploaded once; then, before each range, the texts queued ahead of it
 * go to the text renderer, and a last pass takes the remaining texts. Width and height should be
 * those the batch was built with, since its clips were limited to that window.
 */
#include "render/ui_draw.hpp"

#include "render/frame_stats.hpp"
#include "render/ui_text.hpp"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace vorel::render {

struct UiDrawImpl {
    // Made first, so a program that fails to build takes the text renderer down with it.
    UiText text;
    GLuint program = 0;
    GLuint vertexArray = 0;
    GLuint vertexBuffer = 0;
    GLint windowSizeLocation = -1;
    // Size in bytes of the buffer's storage, which only grows; smaller batches overwrite its
    // start.
    std::uint64_t capacity = 0;

    UiDrawImpl() {
        // Built before the vertex array and buffer: if this throws, the destructor body does not
        // run, and neither of them exists yet.
        program = compileUiProgram(shaders::uiDrawVertex, shaders::uiDrawFragment, "ui draw");
        windowSizeLocation = glGetUniformLocation(program, "windowSize");
        glGenVertexArrays(1, &vertexArray);
        glGenBuffers(1, &vertexBuffer);
        glBindVertexArray(vertexArray);
        glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<const void*>(offsetof(UiVertex, x)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<const void*>(offsetof(UiVertex, colour)));
        glBindVertexArray(0);
    }

    ~UiDrawImpl() {
        glDeleteBuffers(1, &vertexBuffer);
        glDeleteVertexArrays(1, &vertexArray);
        glDeleteProgram(program);
    }

    // Hands the runs from `cursor` on whose `afterRange` is at most `limit` to the text
    // renderer, then flushes once when any were handed over.
    void drawTexts(const UiBatch& batch, std::size_t& cursor, std::uint64_t limit, int w, int h) {
        bool any = false;
        // Stopping at the first later run relies on afterRange never decreasing along the list,
        // which holds for batches from buildUiBatch.
        while (cursor < batch.texts.size() && batch.texts[cursor].afterRange <= limit) {
            const UiTextRun& run = batch.texts[cursor];
            // An unclipped run carries the whole window as its clip, so the clip is passed without
            // testing clipped.
            text.draw(run.text, run.size, run.x, run.y, packUiTextColour(run.colour), &run.clip);
            ++cursor;
            any = true;
        }
        if (any) text.flush(w, h);
    }
};

UiDraw::UiDraw() : impl_(std::make_unique<UiDrawImpl>()) {}
// Defined here because destroying the unique_ptr needs the complete UiDrawImpl.
UiDraw::~UiDraw() = default;

void UiDraw::draw(const UiBatch& batch, int w, int h) {
    UiDrawImpl& s = *impl_;
    if (batch.vertices.empty() && batch.texts.empty()) return;
    if (!batch.vertices.empty()) {
        glBindVertexArray(s.vertexArray);
        glBindBuffer(GL_ARRAY_BUFFER, s.vertexBuffer);
        const std::uint64_t bytes = batch.vertices.size() * sizeof(UiVertex);
        if (bytes > s.capacity) {
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), batch.vertices.data(), GL_DYNAMIC_DRAW);
            s.capacity = bytes;
        } else {
            glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), batch.vertices.data());
        }
    }
    std::size_t cursor = 0;
    for (std::size_t i = 0; i < batch.ranges.size(); ++i) {
        const UiRange& range = batch.ranges[i];
        // Runs queued when i ranges existed belong under range i, so they are flushed first. The
        // range then sets its full state again, whatever the text renderer left behind.
        s.drawTexts(batch, cursor, i, w, h);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glViewport(0, 0, w, h);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glUseProgram(s.program);
        glUniform2f(s.windowSizeLocation, static_cast<float>(w), static_cast<float>(h));
        glBindVertexArray(s.vertexArray);
        glBindBuffer(GL_ARRAY_BUFFER, s.vertexBuffer);
        if (range.clipped) {
            glEnable(GL_SCISSOR_TEST);
            // GL counts scissor rows from the bottom: in a window 600 high, y = 20 with height 30
            // becomes 550.
            glScissor(range.x, h - range.y - range.height, range.width, range.height);
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        // A range never reaches past the vertices it was built from; a hand-made batch that
        // claims more is cut to what exists rather than read past the buffer.
        const std::uint64_t total = batch.vertices.size();
        const std::uint64_t first = std::min<std::uint64_t>(range.first, total);
        const std::uint64_t count = std::min<std::uint64_t>(range.vertexCount, total - first);
        countDrawCall();
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(first), static_cast<GLsizei>(count));
        // These are fixed values, not the caller's earlier state: depth test and culling end up
        // on, scissor and blending off.
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_BLEND);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
    }
    // Takes the texts after the last range, or all of them when the batch has no ranges.
    s.drawTexts(batch, cursor, UINT64_MAX, w, h);
}

}  // namespace vorel::render
