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
#include <cstring>
#include <string>
#include <type_traits>

namespace vorel::render {

namespace {

// Puts the bytes at the start of the buffer bound to the target, whose storage holds `capacity`
// bytes; storage is made anew only when it must grow, so that a draw like the last one reuses it.
void uploadStream(GLenum target, std::size_t& capacity, const void* data, std::size_t size) {
    if (size > capacity) {
        capacity = std::max(size, capacity * 2);
        glBufferData(target, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(target, 0, static_cast<GLsizeiptr>(size), data);
}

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

// What selects a lit part's lighting terms; the light set and eye stay fixed during a draw.
struct LightingKey {
    std::uint32_t configuration = 0;
    std::uint32_t colour = 0;
    std::uint32_t secondColour = 0;
    std::int32_t materialFlag = 0;

    bool operator==(const LightingKey&) const = default;
};

std::uint32_t packColour(const std::array<std::uint8_t, 4>& c) {
    return std::uint32_t{c[0]} | std::uint32_t{c[1]} << 8 | std::uint32_t{c[2]} << 16 | std::uint32_t{c[3]} << 24;
}

std::array<std::uint8_t, 4> unpackColour(std::uint32_t c) {
    return {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c >> 16),
            static_cast<std::uint8_t>(c >> 24)};
}

MaterialBlock makeMaterialBlock(const DrawPart& part, const assets::MaterialState& state, bool white) {
    MaterialBlock b;
    b.hasMaterial = part.hasMaterial ? 1 : 0;
    b.hasNormals = part.hasNormals ? 1 : 0;
    b.stageCount = part.hasMaterial ? static_cast<int>(std::min<std::size_t>(state.stages.size(), kStages)) : 0;
    b.alphaReference = state.alphaTest ? static_cast<float>(state.alphaReference) / 255.0f : -1.0f;
    b.fog = part.hasMaterial && state.fog ? 1 : 0;
    if (part.hasMaterial && runtime::lightMask(state.lighting) != 0) {
        b.lit = 1;
        b.lightingConfiguration = state.lighting;
        b.lightingColour =
            packColour(white ? std::array<std::uint8_t, 4>{255, 255, 255, part.colour[3]} : part.colour);
        b.lightingSecondColour = packColour(part.secondColour);
        b.lightingMaterialFlag = part.materialFlag ? 1 : 0;
    }
    if (!part.hasMaterial) return b;
    for (int s = 0; s < b.stageCount; ++s) {
        const assets::TevStage& stage = state.stages[static_cast<std::size_t>(s)];
        const std::size_t at = static_cast<std::size_t>(s) * 4;
        b.stageWords[at] = static_cast<GLint>(stage.source);
        b.stageWords[at + 1] = static_cast<GLint>(stage.operand);
        b.stageWords[at + 2] = static_cast<GLint>(stage.combiner);
        b.stageWords[at + 3] = static_cast<GLint>(stage.scale);
        for (int c = 0; c < 4; ++c) {
            b.stageConstants[at + static_cast<std::size_t>(c)] =
                static_cast<float>((stage.constant >> (8 * c)) & 0xFFu) / 255.0f;
        }
    }
    b.bufferBits = static_cast<GLint>(state.bufferBits);
    for (int u = 0; u < 3; ++u) {
        const std::size_t un = static_cast<std::size_t>(u);
        b.unitUv[un] = unitUvSet(u, state.reflection, part.hasSecondUv);
        const std::int32_t slot = state.units[un];
        if (slot >= 0 && static_cast<std::size_t>(slot) < part.textures.size()) {
            const unsigned t = part.textures[static_cast<std::size_t>(slot)];
            b.unitMode[un] = unitSampling(u, state.reflection, t != 0, part.cubeSlots[static_cast<std::size_t>(slot)]);
            if (b.unitMode[un] == 1) b.textures[un] = t;
            if (b.unitMode[un] == 2) b.cube = t;
        }
    }
    b.reflection = state.reflection ? 1 : 0;
    b.depthFunction = state.depthTest ? pick(functions, state.depthFunction) : GLenum{GL_ALWAYS};
    b.depthWrite = state.depthWrite ? 1 : 0;
    b.cull = state.cull;
    return b;
}

// One draw of the scene: the program's uniform locations, looked up by name once per draw
// rather than once per part, and the state already handed to GL, so that parts sharing a
// material do not set it again.
class PartDrawer {
public:
    PartDrawer(SceneImpl& scene, std::vector<DrawRun>& runs, unsigned program, bool cullingWasOn, bool sky)
        : scene_(scene), runs_(runs), program_(program), cullingWasOn_(cullingWasOn), sky_(sky) {
        runs_.clear();
        scene_.drawCommands.clear();
        const auto at = [program](const char* name) { return glGetUniformLocation(program, name); };
        partMatricesOn_ = at("partMatricesOn");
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
        fogSet_ = currentFog() != nullptr;
    }

    // Reads the parts' matrices from the buffer bound by the caller from here on.
    void begin() { glUniform1i(partMatricesOn_, 1); }

    // Adds the part's draw to the command list, to the run before it when it is drawn in the
    // same state.
    void queue(const QueuedPart& q) {
        const Instance& instance = *q.instance;
        DrawPart& part = *q.part;
        std::uint32_t* block = &part.ownBlock;
        const assets::MaterialState* state = &part.state;
        bool white = false;
        if (part.hasMaterial) {
            if (scene_.materialOverride) {
                if (instance.whiteMaterials && part.whiteState.supported) {
                    state = &part.whiteState;
                    block = &part.whiteBlock;
                    white = true;
                } else {
                    const assets::MaterialState& overridden = scene_.overriddenState(part);
                    if (overridden.supported) {
                        state = &overridden;
                        block = &part.overriddenBlock;
                    }
                }
            } else if (instance.whiteMaterials && part.whiteState.supported) {
                state = &part.whiteState;
                block = &part.whiteBlock;
                white = true;
            }
        }
        if (*block == kNoMaterialBlock) *block = scene_.materialBlock(part, *state, white);

        DrawRun next;
        next.block = *block;
        next.blend = q.fadeByte == 255 ? part.fullFadeBlend : partBlend(part, q.fadeByte);
        next.fade = q.fade;
        next.tint = instance.tint;
        next.vertexArray = part.vertexArray;
        std::vector<DrawCommand>& commands = scene_.drawCommands;
        if (runs_.empty() || !sameRun(runs_.back(), next)) {
            next.first = static_cast<std::uint32_t>(commands.size());
            runs_.push_back(next);
        }
        ++runs_.back().count;
        commands.push_back(DrawCommand{part.indexCount, 1, part.firstIndex, part.baseVertex, q.slot});
    }

    // Sets each run's state and draws it: a run of one part with one draw, a longer run with
    // one multi-draw whose commands name each part's vertices and matrix slot.
    void issue() {
        const std::vector<DrawCommand>& commands = scene_.drawCommands;
        const bool multi = std::any_of(runs_.begin(), runs_.end(), [](const DrawRun& r) { return r.count > 1; });
        if (multi) {
            if (scene_.drawCommandBuffer == 0) {
                glGenBuffers(1, &scene_.drawCommandBuffer);
                scene_.ownedBuffers.push_back(scene_.drawCommandBuffer);
            }
            glBindBuffer(GL_DRAW_INDIRECT_BUFFER, scene_.drawCommandBuffer);
            uploadStream(GL_DRAW_INDIRECT_BUFFER, scene_.drawCommandCapacity, commands.data(),
                         commands.size() * sizeof(DrawCommand));
        }
        for (const DrawRun& run : runs_) {
            if (fadeValue_.change(run.fade)) glUniform1f(instanceFade_, run.fade);
            if (tint_.change(run.tint)) glUniform3fv(instanceTint_, 1, run.tint.data());
            setBlend(run.blend);
            if (run.block != lastBlock_) {
                setMaterial(scene_.materialBlocks[run.block]);
                lastBlock_ = run.block;
            }
            if (vertexArray_.change(run.vertexArray)) glBindVertexArray(run.vertexArray);
            countDrawCall();
            if (run.count == 1) {
                // One instance whose base instance picks the part's matrices; the vertex arrays
                // have no per-instance attributes, so the base instance moves nothing else.
                const DrawCommand& c = commands[run.first];
                glDrawElementsInstancedBaseVertexBaseInstance(
                    GL_TRIANGLES, static_cast<GLsizei>(c.count), GL_UNSIGNED_SHORT,
                    reinterpret_cast<const void*>(std::uintptr_t{c.firstIndex} * sizeof(std::uint16_t)), 1,
                    c.baseVertex, c.baseInstance);
            } else {
                glMultiDrawElementsIndirect(GL_TRIANGLES, GL_UNSIGNED_SHORT,
                                            reinterpret_cast<const void*>(std::uintptr_t{run.first} * sizeof(DrawCommand)),
                                            static_cast<GLsizei>(run.count), 0);
            }
        }
        if (multi) glBindBuffer(GL_DRAW_INDIRECT_BUFFER, 0);
    }

    void reset() {
        glUniform1i(partMatricesOn_, 0);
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
    // Draws in one run share every state the draw sets per part.
    static bool sameRun(const DrawRun& a, const DrawRun& b) {
        return a.block == b.block && a.blend == b.blend && same(a.fade, b.fade) && same(a.tint, b.tint) &&
               a.vertexArray == b.vertexArray;
    }

    void setBlend(const DrawBlend& blend) {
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
    void setLighting(const MaterialBlock& b) {
        if (b.lit == 0) {
            if (lightingOnValue_.change(false)) glUniform1i(lightingOn_, 0);
            return;
        }
        const LightingKey key{b.lightingConfiguration, b.lightingColour, b.lightingSecondColour,
                              b.lightingMaterialFlag};
        if (litTerms_.change(key)) {
            const runtime::FragmentLighting terms =
                runtime::fragmentLighting(scene_.lights, key.configuration, unpackColour(key.colour),
                                          unpackColour(key.secondColour), key.materialFlag != 0);
            uploadLighting(program_, terms, scene_.eye);
            lightingOnValue_.known = true;
            lightingOnValue_.value = true;
        } else if (lightingOnValue_.change(true)) {
            glUniform1i(lightingOn_, 1);
        }
    }

    // Units 2, 1 and 0 in that order, leaving unit 0 active.
    void bindTextures(const std::array<std::uint32_t, 3>& units) {
        for (int u = 2; u >= 0; --u) {
            const unsigned texture = units[static_cast<std::size_t>(u)];
            if (!bound_[static_cast<std::size_t>(u)].change(texture)) continue;
            activate(u);
            glBindTexture(GL_TEXTURE_2D, texture);
        }
        activate(0);
    }

    void setMaterial(const MaterialBlock& b) {
        if (stageCountValue_.change(b.stageCount)) glUniform1i(stageCount_, b.stageCount);
        if (hasNormalValue_.change(b.hasNormals != 0)) glUniform1i(hasNormal_, b.hasNormals);

        setLighting(b);

        if (alphaReferenceValue_.change(b.alphaReference)) glUniform1f(alphaReference_, b.alphaReference);
        const bool fog = b.fog != 0 && fogSet_;
        if (fogValue_.change(fog)) glUniform1i(fogOn_, fog ? 1 : 0);

        if (b.hasMaterial != 0) {
            if (wordsValue_.change(b.stageWords)) glUniform4iv(stageWords_, kStages, b.stageWords.data());
            if (constantsValue_.change(b.stageConstants)) glUniform4fv(stageConstant_, kStages, b.stageConstants.data());
            if (bufferBitsValue_.change(b.bufferBits)) glUniform1i(bufferBits_, b.bufferBits);
            if (uvValue_.change(b.unitUv)) glUniform1iv(unitUv_, 3, b.unitUv.data());
            if (modeValue_.change(b.unitMode)) glUniform1iv(unitMode_, 3, b.unitMode.data());
            if (cubeOnValue_.change(b.reflection != 0)) glUniform1i(cubeOn_, b.reflection);
            if (eyeValue_.change(scene_.eye)) glUniform3fv(eyePosition_, 1, scene_.eye.data());
            if (cubeTexture_.change(b.cube)) {
                bindCubeTexture(program_, b.cube);
                active_.change(0);
            }
            bindTextures(b.textures);

            const GLenum function = sky_ ? GLenum{GL_ALWAYS} : GLenum{b.depthFunction};
            if (depthFunction_.change(function)) glDepthFunc(function);
            const bool depthWrite = !sky_ && b.depthWrite != 0;
            if (depthWrite_.change(depthWrite)) glDepthMask(depthWrite ? GL_TRUE : GL_FALSE);
            if (cullingWasOn_) {
                const bool culling = b.cull != 0;
                if (cullOn_.change(culling)) {
                    if (culling) {
                        glEnable(GL_CULL_FACE);
                    } else {
                        glDisable(GL_CULL_FACE);
                    }
                }
                const GLenum face = b.cull == 1 ? GLenum{GL_BACK} : GLenum{GL_FRONT};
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
    std::vector<DrawRun>& runs_;
    std::uint32_t lastBlock_ = kNoMaterialBlock;
    unsigned program_;
    bool cullingWasOn_;
    bool sky_;
    bool fogSet_ = false;

    GLint partMatricesOn_ = -1, instanceFade_ = -1, instanceTint_ = -1, stageCount_ = -1, hasNormal_ = -1,
          alphaReference_ = -1, fogOn_ = -1, stageWords_ = -1, stageConstant_ = -1, bufferBits_ = -1, unitUv_ = -1,
          unitMode_ = -1, cubeOn_ = -1, eyePosition_ = -1, lightingOn_ = -1;

    Last<unsigned> vertexArray_;
    Last<float> fadeValue_;
    Last<std::array<float, 3>> tint_;
    Last<bool> blendOn_;
    Last<int> active_;
    Last<std::uint32_t> equation_;
    Last<std::pair<std::uint32_t, std::uint32_t>> factors_;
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

DrawBlend partBlend(const DrawPart& part, std::uint8_t fadeByteValue) {
    DrawBlend blend;
    if (part.hasMaterial) {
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
    return blend;
}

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
        part.overriddenBlock = kNoMaterialBlock;
    }
    return part.overriddenState;
}

std::uint32_t SceneImpl::materialBlock(const DrawPart& part, const assets::MaterialState& state, bool white) {
    const MaterialBlock block = makeMaterialBlock(part, state, white);
    static_assert(sizeof(MaterialBlock) % 4 == 0 && alignof(MaterialBlock) == 4, "a block is four-byte words only");
    std::string bytes(sizeof block, '\0');
    std::memcpy(bytes.data(), &block, sizeof block);
    const auto [at, added] =
        materialBlockNumbers.try_emplace(std::move(bytes), static_cast<std::uint32_t>(materialBlocks.size()));
    if (added) materialBlocks.push_back(block);
    return at->second;
}

void SceneImpl::drawInstances(const std::array<float, 16>& viewProjection, bool sky) {
    const unsigned program = sceneProgram();
    glUseProgram(program);
    const bool cullingWasOn = glIsEnabled(GL_CULL_FACE) == GL_TRUE;
    const bool hideAdditive = materialOverride && (materialOverride->flags & 0x40u) != 0;

    // Every part's matrices go up in one buffer, model-view-projection then world at the part's
    // slot, so that each draw names its slot instead of setting two matrix uniforms.
    // Room is made once for every part that may be drawn and filled by index, so that a draw
    // like the last one neither grows nor shrinks it.
    std::size_t most = 0;
    for (const Instance& instance : instances) {
        if (instance.visible && instance.sky == sky) most += instance.model->parts.size();
    }
    // When the buffer has room already, the matrices are written straight into it rather than
    // built on the side and copied. Invalidating the whole buffer lets GL hand out fresh storage
    // (or wait) while an earlier draw, the sky's in this frame or the last frame's, still reads
    // the old matrices. Otherwise, as on the first draw, they are built in partMatrices and the
    // upload makes the storage.
    using Matrix = std::array<float, 16>;
    const std::size_t mostBytes = 2 * most * sizeof(Matrix);
    Matrix* matrices = nullptr;
    if (most != 0 && partMatrixBuffer != 0 && mostBytes <= partMatrixCapacity) {
        matrices = static_cast<Matrix*>(glMapNamedBufferRange(partMatrixBuffer, 0,
                                                              static_cast<GLsizeiptr>(mostBytes),
                                                              GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT));
    }
    const bool mapped = matrices != nullptr;
    if (!mapped) {
        if (partMatrices.size() < 2 * most) partMatrices.resize(2 * most);
        matrices = partMatrices.data();
    }
    queued.resize(most);
    skyBlended.resize(sky ? most : 0);
    items.opaque.resize(sky ? 0 : most);
    items.blended.resize(sky ? 0 : most);
    std::size_t slots = 0;
    std::size_t queuedCount = 0;
    std::size_t skyBlendedCount = 0;
    std::size_t opaqueCount = 0;
    std::size_t blendedCount = 0;
    for (const Instance& instance : instances) {
        if (!instance.visible || instance.sky != sky) continue;
        for (DrawPart& part : instance.model->parts) {
            if (partHidden(instance, part)) continue;
            if (hideAdditive && part.hasMaterial && part.state.additive) continue;
            const float fade = partFade(instance, part);
            const std::uint8_t fadeByteValue = fadeByte(fade);
            const bool blended = part.hasMaterial && blendedPass(part.colour[3], part.blend[1], fadeByteValue);
            const QueuedPart q{&instance, &part, static_cast<std::uint32_t>(slots), fade, fadeByteValue};
            const std::array<float, 16> world = partWorld(instance, part);
            const std::array<float, 16> toClip = multiply(viewProjection, world);
            matrices[2 * slots] = toClip;
            matrices[2 * slots + 1] = world;
            ++slots;
            if (sky) {
                if (blended) {
                    skyBlended[skyBlendedCount++] = q;
                } else {
                    queued[queuedCount++] = q;
                }
                continue;
            }
            // Row 4 of view-projection times world, applied to the centre.
            const float w = toClip[3] * part.centre[0] + toClip[7] * part.centre[1] + toClip[11] * part.centre[2] +
                            toClip[15];
            const std::uint32_t depthKey = depthSortKey(w, depthRange[0], depthRange[1]);
            if (blended) {
                items.blended[blendedCount++] =
                    DrawItem{blendedItemKey(part.sortKey, part.unsortedDepth ? 0 : depthKey), queuedCount};
            } else {
                items.opaque[opaqueCount++] = DrawItem{opaqueItemKey(part.sortKey, depthKey), queuedCount};
            }
            queued[queuedCount++] = q;
        }
    }
    queued.resize(queuedCount);
    skyBlended.resize(skyBlendedCount);
    items.opaque.resize(opaqueCount);
    items.blended.resize(blendedCount);

    if (mapped) glUnmapNamedBuffer(partMatrixBuffer);
    if (slots != 0) {
        if (!mapped) {
            if (partMatrixBuffer == 0) {
                glGenBuffers(1, &partMatrixBuffer);
                ownedBuffers.push_back(partMatrixBuffer);
            }
            glBindBuffer(GL_SHADER_STORAGE_BUFFER, partMatrixBuffer);
            uploadStream(GL_SHADER_STORAGE_BUFFER, partMatrixCapacity, partMatrices.data(),
                         2 * slots * sizeof(Matrix));
        }
        // Binds the generic binding point too.
        glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, partMatrixBuffer);
    }

    PartDrawer drawer(*this, drawRuns, program, cullingWasOn, sky);
    drawer.begin();
    if (sky) {
        for (const QueuedPart& q : queued) drawer.queue(q);
        for (const QueuedPart& q : skyBlended) drawer.queue(q);
    } else {
        // Sorted where they lie; the blended items are sorted taken in reverse order, as
        // DrawList::sortedBlended does.
        sortDrawItems(items.opaque);
        std::reverse(items.blended.begin(), items.blended.end());
        sortDrawItems(items.blended);
        for (const DrawItem& item : items.opaque) drawer.queue(queued[static_cast<std::size_t>(item.index)]);
        for (const DrawItem& item : items.blended) drawer.queue(queued[static_cast<std::size_t>(item.index)]);
    }
    drawer.issue();
    drawer.reset();
}

}  // namespace vorel::render
