#include "render/frame_state.hpp"

#include <epoxy/gl.h>

namespace vorel::render {

namespace {

struct ActiveFog {
    FogParameters fog;
    bool set = false;
};

ActiveFog& activeFog() {
    static ActiveFog active;
    return active;
}

}  // namespace

void setFrontFace(bool clockwise) { glFrontFace(clockwise ? GL_CW : GL_CCW); }

void beginFrame(float /*brightness*/) {
    activeFog().set = false;
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LEQUAL);
}

void setFog(const FogParameters& fog) {
    ActiveFog& active = activeFog();
    active.fog = fog;
    active.set = true;
}

const FogParameters* currentFog() {
    const ActiveFog& active = activeFog();
    return active.set ? &active.fog : nullptr;
}

}  // namespace vorel::render
