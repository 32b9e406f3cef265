#include "render/draw_order.hpp"
#include "render/frame_state.hpp"
#include "render/frame_stats.hpp"
#include "render/program.hpp"
#include "render/reflection.hpp"
#include "render/render_math.hpp"
#include "render/scene_impl.hpp"

#include <epoxy/gl.h>

#include <algorithm>
#include <bit>
#include <type_traits>

namespace vorel::render {

namespace {

// Blend factors of the material state (the handheld's factor numbering).
constexpr GLenum picaFactors[] = {GL_ZERO,      GL_ONE,           GL_SRC_COLOR,          GL_ONE_MINUS_SRC_COLOR,
                                   GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR, GL_SRC_ALPHA,  GL_ONE_MINUS_SRC_ALPHA,
                                   GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA};
// Blend factors of the material record's bytes 8 and 9.
constexpr GLenum factors[] = {GL_ZERO,      GL_ONE,           GL_SRC_COLOR,          GL_ONE_MINUS_SRC_COLOR,
                               GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_DST_COLOR,    GL_ONE_MINUS_DST_COLOR,
                               GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA};
constexpr GLenum equations[] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX};
constexpr GLenum functions[] = {GL_NEVER, GL_ALWAYS, GL_EQUAL, GL_NOTEQUAL, GL_LESS, GL_LEQUAL, GL_GREATER, GL_GEQUAL};

// An index past a table's end takes its last entry.
template <std::size_t N>
GLenum pick(const GLenum (&table)[N], std::uint32_t index) {
    return table[std::min<std::size_t>(index, N - 1)];
}

constexpr int kStages = 6;

template <typename T>
struct IsFloatArray : std::false_type {};
template <std::size_t N>
struct IsFloatArray<std::array<float, N>> : std::true_type {};

// Equality for the values PartDrawer remembers: floats bit for bit, so that a change between
// 0 and -0 or to a NaN still reaches GL.
template <typename T>
bool same(const T& a, const T& b) {
    if constexpr (std::is_same_v<T, float>) {
        return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
    } else if constexpr (IsFloatArray<T>::value) {
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (!same(a[i], b[i])) return false;
        }
        return true;
    } else {
        return a == b;
    }
}

// A value last handed to GL during this draw; unknown until first set.
template <typename T>
struct Last {
    bool known = false;
    T value{};

    bool change(const T& next) {
        if (known && same(value, next)) return false;
        known = true;
        value = next;
        return true;
    }
};

struct Blend {
    bool on = false;
    GLenum equation = GL_FUNC_ADD;
    GLenum source = GL_ONE;
    GLenum destination = GL_ZERO;
};

// What selects a lit part's lighting terms; the light set and eye stay fixed during a draw.
struct LightingKey {
    std::uint32_t configuration = 0;
    std::array<std::uint8_t, 4> colour{};
    std::array<std::uint8_t, 4> secondColour{};
    bool materialFlag = false;

    bool operator==(const LightingKey&) const = default;
};

// Kept small: the sorted draw visits these in key order, not in memory order.
struct Queued {
    const Instance* instance = nullptr;
    DrawPart* part = nullptr;
};

// One draw of the scene: the program's uniform locations, looked up by name once per draw
// rather than once per part, and the state already handed to GL, so that parts sharing a
// material do not set it again.
class PartDrawer {
public:
    PartDrawer(SceneImpl& scene, unsigned program, bool cullingWasOn, bool sky)
        : scene_(scene), program_(program), cullingWasOn_(cullingWasOn), sky_(sky) {
        const auto at = [program](const char* name) { return glGetUniformLocation(program, name); };
        mvp_ = at("mvp");
        model_ = at("model");
        instanceFade_ = at("instanceFade");
        instanceTint_ = at("instanceTint");
        stageCount_ = at("stageCount");
        hasNormal_ = at("hasNormal");
        alphaReference_ = at("alphaReference");
        fogOn_ = at("fogOn");
        stageWords_ = at("stageWords");
        stageConstant_ = at("stageConstant");
        bufferBits_ = at("bufferBits");
        unitUv_ = at("unitUv");
        unitMode_ = at("unitMode");
        cubeOn_ = at("cubeOn");
        eyePosition_ = at("eyePosition");
        lightingOn_ = at("lightingOn");
    }

    void draw(const Queued& q, const std::array<float, 16>& viewProjection) {
        const Instance& instance = *q.instance;
        DrawPart& part = *q.part;
        const std::array<float, 16> world = partWorld(instance, part);
        const std::array<float, 16> mvp = multiply(viewProjection, world);
        glUniformMatrix4fv(mvp_, 1, GL_FALSE, mvp.data());
        glUniformMatrix4fv(model_, 1, GL_FALSE, world.data());
        const float fade = partFade(instance, part);
        if (fadeValue_.change(fade)) glUniform1f(instanceFade_, fade);
        if (tint_.change(instance.tint)) glUniform3fv(instanceTint_, 1, instance.tint.data());

        setBlend(part, fade);

        bool white = false;
        const assets::MaterialState* state = &part.state;
        if (part.hasMaterial) {
            if (scene_.materialOverride) {
                if (instance.whiteMaterials && part.whiteState.supported) {
                    state = &part.whiteState;
                    white = true;
                } else {
                    const assets::MaterialState& overridden = scene_.overriddenState(part);
                    if (overridden.supported) state = &overridden;
                }
            } else if (instance.whiteMaterials && part.whiteState.supported) {
                state = &part.whiteState;
                white = true;
            }
        }
        drawPart(part, *state, white);
    }

    void reset() {
        glDisable(GL_BLEND);
        glUniform1f(instanceFade_, 1.0f);
        glUniform3f(instanceTint_, 1.0f, 1.0f, 1.0f);
        glDepthMask(GL_TRUE);
        glDepthFunc(GL_LEQUAL);
        glUniform1i(stageCount_, 0);
        glUniform1f(alphaReference_, -1.0f);
        glUniform1i(lightingOn_, 0);
        if (cullingWasOn_) {
            glEnable(GL_CULL_FACE);
            glCullFace(GL_BACK);
        }
        glActiveTexture(GL_TEXTURE0);
        glBindVertexArray(0);
    }

private:
    void setBlend(const DrawPart& part, float fade) {
        Blend blend;
        if (part.hasMaterial) {
            const std::uint8_t fadeByteValue = fadeByte(fade);
            const std::uint8_t alpha = drawAlpha(part.colour[3], fadeByteValue);
            const auto [src, dst] = drawBlendIndices(part.blend[0], part.blend[1], alpha);
            const assets::MaterialState& own = part.state;
            if (fadeByteValue < 255) {
                // The shader has multiplied the colour by the fade already.
                blend = {true, GL_FUNC_ADD, GL_ONE, dst == 1 ? GLenum{GL_ONE} : GLenum{GL_ONE_MINUS_SRC_ALPHA}};
            } else if (src != part.blend[0] || dst != part.blend[1]) {
                blend = {true, pick(equations, own.blendEquation), pick(factors, src), pick(factors, dst)};
            } else if (own.blendSource != 1 || own.blendDestination != 0 || own.blendEquation != 0) {
                blend = {true, pick(equations, own.blendEquation), pick(picaFactors, own.blendSource),
                         pick(picaFactors, own.blendDestination)};
            }
        }
        if (blendOn_.change(blend.on)) {
            if (blend.on) {
                glEnable(GL_BLEND);
            } else {
                glDisable(GL_BLEND);
            }
        }
        if (!blend.on) return;
        if (equation_.change(blend.equation)) glBlendEquation(blend.equation);
        if (factors_.change({blend.source, blend.destination})) glBlendFunc(blend.source, blend.destination);
    }

    void activate(int unit) {
        if (active_.change(unit)) glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
    }

    // Lighting terms are uploaded when a lit part needs other terms than the last lit part;
    // unlit parts in between only switch "lightingOn", which leaves those terms in place.
    void setLighting(const DrawPart& part, const assets::MaterialState& state, bool white) {
        if (!part.hasMaterial || runtime::lightMask(state.lighting) == 0) {
            if (lightingOnValue_.change(false)) glUniform1i(lightingOn_, 0);
            return;
        }
        LightingKey key;
        key.configuration = state.lighting;
        key.colour = white ? std::array<std::uint8_t, 4>{255, 255, 255, part.colour[3]} : part.colour;
        key.secondColour = part.secondColour;
        key.materialFlag = part.materialFlag;
        if (litTerms_.change(key)) {
            const runtime::FragmentLighting terms = runtime::fragmentLighting(
                scene_.lights, key.configuration, key.colour, key.secondColour, key.materialFlag);
            uploadLighting(program_, terms, scene_.eye);
            lightingOnValue_.known = true;
            lightingOnValue_.value = true;
        } else if (lightingOnValue_.change(true)) {
            glUniform1i(lightingOn_, 1);
        }
    }

    // Units 2, 1 and 0 in that order, leaving unit 0 active.
    void bindTextures(const std::array<unsigned, 3>& units) {
        for (int u = 2; u >= 0; --u) {
            const unsigned texture = units[static_cast<std::size_t>(u)];
            if (!bound_[static_cast<std::size_t>(u)].change(texture)) continue;
            activate(u);
            glBindTexture(GL_TEXTURE_2D, texture);
        }
        activate(0);
    }

    void drawPart(const DrawPart& part, const assets::MaterialState& state, bool white) {
        // Instances of one model follow each other in the sorted order; a part drawn again in
        // the same state needs nothing but its place and fade.
        if (&part != lastPart_ || &state != lastState_ || white != lastWhite_) {
            setMaterial(part, state, white);
            lastPart_ = &part;
            lastState_ = &state;
            lastWhite_ = white;
        }
        glBindVertexArray(part.vertexArray);
        countDrawCall();
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(part.indexCount), GL_UNSIGNED_SHORT, nullptr);
    }

    void setMaterial(const DrawPart& part, const assets::MaterialState& state, bool white) {
        const int stageCount = part.hasMaterial ? static_cast<int>(std::min<std::size_t>(state.stages.size(), kStages)) : 0;
        if (stageCountValue_.change(stageCount)) glUniform1i(stageCount_, stageCount);
        if (hasNormalValue_.change(part.hasNormals)) glUniform1i(hasNormal_, part.hasNormals ? 1 : 0);

        setLighting(part, state, white);

        const float reference = state.alphaTest ? static_cast<float>(state.alphaReference) / 255.0f : -1.0f;
        if (alphaReferenceValue_.change(reference)) glUniform1f(alphaReference_, reference);
        const bool fog = part.hasMaterial && state.fog && currentFog() != nullptr;
        if (fogValue_.change(fog)) glUniform1i(fogOn_, fog ? 1 : 0);

        if (part.hasMaterial) {
            std::array<GLint, kStages * 4> words{};
            std::array<GLfloat, kStages * 4> constants{};
            for (int s = 0; s < stageCount; ++s) {
                const assets::TevStage& stage = state.stages[static_cast<std::size_t>(s)];
                const std::size_t at = static_cast<std::size_t>(s) * 4;
                words[at] = static_cast<GLint>(stage.source);
                words[at + 1] = static_cast<GLint>(stage.operand);
                words[at + 2] = static_cast<GLint>(stage.combiner);
                words[at + 3] = static_cast<GLint>(stage.scale);
                for (int c = 0; c < 4; ++c) {
                    constants[at + static_cast<std::size_t>(c)] =
                        static_cast<float>((stage.constant >> (8 * c)) & 0xFFu) / 255.0f;
                }
            }
            if (wordsValue_.change(words)) glUniform4iv(stageWords_, kStages, words.data());
            if (constantsValue_.change(constants)) glUniform4fv(stageConstant_, kStages, constants.data());
            const GLint bufferBits = static_cast<GLint>(state.bufferBits);
            if (bufferBitsValue_.change(bufferBits)) glUniform1i(bufferBits_, bufferBits);

            std::array<GLint, 3> uv{};
            std::array<GLint, 3> mode{};
            std::array<unsigned, 3> textures{};
            unsigned cube = 0;
            for (int u = 0; u < 3; ++u) {
                const std::size_t un = static_cast<std::size_t>(u);
                uv[un] = unitUvSet(u, state.reflection, part.hasSecondUv);
                const std::int32_t slot = state.units[un];
                if (slot >= 0 && static_cast<std::size_t>(slot) < part.textures.size()) {
                    const unsigned t = part.textures[static_cast<std::size_t>(slot)];
                    mode[un] = unitSampling(u, state.reflection, t != 0, part.cubeSlots[static_cast<std::size_t>(slot)]);
                    if (mode[un] == 1) textures[un] = t;
                    if (mode[un] == 2) cube = t;
                }
            }
            if (uvValue_.change(uv)) glUniform1iv(unitUv_, 3, uv.data());
            if (modeValue_.change(mode)) glUniform1iv(unitMode_, 3, mode.data());
            if (cubeOnValue_.change(state.reflection)) glUniform1i(cubeOn_, state.reflection ? 1 : 0);
            if (eyeValue_.change(scene_.eye)) glUniform3fv(eyePosition_, 1, scene_.eye.data());
            if (cubeTexture_.change(cube)) {
                bindCubeTexture(program_, cube);
                active_.change(0);
            }
            bindTextures(textures);

            const GLenum function = sky_ ? GLenum{GL_ALWAYS}
                                         : state.depthTest ? pick(functions, state.depthFunction) : GLenum{GL_ALWAYS};
            if (depthFunction_.change(function)) glDepthFunc(function);
            const bool depthWrite = !sky_ && state.depthWrite;
            if (depthWrite_.change(depthWrite)) glDepthMask(depthWrite ? GL_TRUE : GL_FALSE);
            if (cullingWasOn_) {
                const bool culling = state.cull != 0;
                if (cullOn_.change(culling)) {
                    if (culling) {
                        glEnable(GL_CULL_FACE);
                    } else {
                        glDisable(GL_CULL_FACE);
                    }
                }
                const GLenum face = state.cull == 1 ? GLenum{GL_BACK} : GLenum{GL_FRONT};
                if (culling && cullFace_.change(face)) glCullFace(face);
            }
        } else {
            const std::array<GLint, 3> none{};
            activate(0);
            if (bound_[0].change(0)) glBindTexture(GL_TEXTURE_2D, 0);
            if (modeValue_.change(none)) glUniform1iv(unitMode_, 3, none.data());
            if (cubeOnValue_.change(false)) glUniform1i(cubeOn_, 0);
        }
    }

    SceneImpl& scene_;
    const DrawPart* lastPart_ = nullptr;
    const assets::MaterialState* lastState_ = nullptr;
    bool lastWhite_ = false;
    unsigned program_;
    bool cullingWasOn_;
    bool sky_;

    GLint mvp_ = -1, model_ = -1, instanceFade_ = -1, instanceTint_ = -1, stageCount_ = -1, hasNormal_ = -1,
          alphaReference_ = -1, fogOn_ = -1, stageWords_ = -1, stageConstant_ = -1, bufferBits_ = -1, unitUv_ = -1,
          unitMode_ = -1, cubeOn_ = -1, eyePosition_ = -1, lightingOn_ = -1;

    Last<float> fadeValue_;
    Last<std::array<float, 3>> tint_;
    Last<bool> blendOn_;
    Last<int> active_;
    Last<GLenum> equation_;
    Last<std::pair<GLenum, GLenum>> factors_;
    Last<LightingKey> litTerms_;
    Last<bool> lightingOnValue_;
    Last<int> stageCountValue_;
    Last<bool> hasNormalValue_;
    Last<float> alphaReferenceValue_;
    Last<bool> fogValue_;
    Last<std::array<GLint, kStages * 4>> wordsValue_;
    Last<std::array<GLfloat, kStages * 4>> constantsValue_;
    Last<GLint> bufferBitsValue_;
    Last<std::array<GLint, 3>> uvValue_;
    Last<std::array<GLint, 3>> modeValue_;
    Last<bool> cubeOnValue_;
    Last<std::array<float, 3>> eyeValue_;
    Last<unsigned> cubeTexture_;
    std::array<Last<unsigned>, 3> bound_;
    Last<GLenum> depthFunction_;
    Last<bool> depthWrite_;
    Last<bool> cullOn_;
    Last<GLenum> cullFace_;
};

}  // namespace

const assets::MaterialState& SceneImpl::overriddenState(DrawPart& part) {
    const assets::MaterialOverride& o = *materialOverride;
    // Bit 6 of the flags only hides additive parts, so it takes no part in the key.
    const std::uint64_t key = std::uint64_t{o.flags & 0xBFu} | std::uint64_t{o.mode} << 8 |
                              std::uint64_t{o.lighting & 0xFu} << 16 | std::uint64_t{o.texture & 0xFu} << 20 |
                              std::uint64_t{o.alpha & 7u} << 24 | std::uint64_t{o.bits & 3u} << 28 |
                              std::uint64_t{o.colour & 0xFFFFFFu} << 32;
    if (key != part.overrideKey) {
        part.overriddenState = assets::materialState(part.materialPart, o);
        part.overrideKey = key;
    }
    return part.overriddenState;
}

void SceneImpl::drawInstances(const std::array<float, 16>& viewProjection, bool sky) {
    const unsigned program = sceneProgram();
    glUseProgram(program);
    const bool cullingWasOn = glIsEnabled(GL_CULL_FACE) == GL_TRUE;
    const bool hideAdditive = materialOverride && (materialOverride->flags & 0x40u) != 0;

    std::vector<Queued> queued;
    std::vector<Queued> skyBlended;
    DrawList items;
    for (const Instance& instance : instances) {
        if (!instance.visible || instance.sky != sky) continue;
        for (DrawPart& part : instance.model->parts) {
            if (partHidden(instance, part)) continue;
            if (hideAdditive && part.hasMaterial && part.state.additive) continue;
            const float fade = partFade(instance, part);
            const bool blended = part.hasMaterial && blendedPass(part.colour[3], part.blend[1], fadeByte(fade));
            const Queued q{&instance, &part};
            if (sky) {
                (blended ? skyBlended : queued).push_back(q);
                continue;
            }
            // Row 4 of view-projection times world (summed as multiply sums it), applied to the
            // centre; the rest of the product is only needed when the part is drawn.
            const std::array<float, 16> world = partWorld(instance, part);
            std::array<float, 4> row{};
            for (std::size_t c = 0; c < 4; ++c) {
                float sum = 0.0f;
                for (std::size_t k = 0; k < 4; ++k) sum += viewProjection[4 * k + 3] * world[4 * c + k];
                row[c] = sum;
            }
            const float w = row[0] * part.centre[0] + row[1] * part.centre[1] + row[2] * part.centre[2] + row[3];
            const std::uint32_t depthKey = depthSortKey(w, depthRange[0], depthRange[1]);
            const DrawItem item{blended ? blendedItemKey(part.sortKey, part.unsortedDepth ? 0 : depthKey)
                                        : opaqueItemKey(part.sortKey, depthKey),
                                queued.size()};
            (blended ? items.blended : items.opaque).push_back(item);
            queued.push_back(q);
        }
    }

    PartDrawer drawer(*this, program, cullingWasOn, sky);
    if (sky) {
        for (const Queued& q : queued) drawer.draw(q, viewProjection);
        for (const Queued& q : skyBlended) drawer.draw(q, viewProjection);
    } else {
        for (const DrawItem& item : items.sortedOpaque()) drawer.draw(queued[static_cast<std::size_t>(item.index)], viewProjection);
        for (const DrawItem& item : items.sortedBlended()) drawer.draw(queued[static_cast<std::size_t>(item.index)], viewProjection);
    }
    drawer.reset();
}

}  // namespace vorel::render
