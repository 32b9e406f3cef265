/*
 * Brackets a pass: the constructor reads GL switches and values, and the destructor writes them
 * back, with setSwitch turning each stored bool into an enable or disable call.
 */
#include "render/pass_state.hpp"

namespace vorel::render {

void setSwitch(GLenum capability, bool on) {
    if (on) {
        glEnable(capability);
    } else {
        glDisable(capability);
    }
}

KeptPassState::KeptPassState() {
    glGetIntegerv(GL_CURRENT_PROGRAM, &program_);
    blending_ = glIsEnabled(GL_BLEND) == GL_TRUE;
    culling_ = glIsEnabled(GL_CULL_FACE) == GL_TRUE;
    depthTest_ = glIsEnabled(GL_DEPTH_TEST) == GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites_);
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunction_);
}

KeptPassState::~KeptPassState() {
    glBindVertexArray(0);
    glBlendEquation(GL_FUNC_ADD);
    glBlendFunc(GL_ONE, GL_ZERO);
    // Clearing the depth buffer obeys this mask too, so a mask left off would also stop the next
    // depth clear.
    glDepthMask(depthWrites_);
    glDepthFunc(static_cast<GLenum>(depthFunction_));
    setSwitch(GL_DEPTH_TEST, depthTest_);
    setSwitch(GL_CULL_FACE, culling_);
    setSwitch(GL_BLEND, blending_);
    glUseProgram(static_cast<GLuint>(program_));
}

}  // namespace vorel::render
