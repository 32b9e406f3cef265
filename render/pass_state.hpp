#pragma once

// GL state kept around a pass that draws with its own settings.

#include <epoxy/gl.h>

namespace vorel::render {

// glEnable or glDisable of the capability.
void setSwitch(GLenum capability, bool on);

// Reads, when made, the state a blended pass of the particle program changes: the program in
// use, blending, culling, the depth test, depth writes and the depth function. When it goes
// (also when the pass ends by an exception) it unbinds the vertex array, sets blending back
// to adding one times the source and restores the rest as it was read.
class KeptPassState {
public:
    KeptPassState();
    ~KeptPassState();
    KeptPassState(const KeptPassState&) = delete;
    KeptPassState& operator=(const KeptPassState&) = delete;

private:
    GLint program_ = 0;
    bool blending_ = false;
    bool culling_ = false;
    bool depthTest_ = false;
    GLboolean depthWrites_ = GL_TRUE;
    GLint depthFunction_ = GL_LEQUAL;
};

}  // namespace vorel::render
