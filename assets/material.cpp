/*
 * Turns a part's 96-byte material record, with optional forced fields, into texture-combiner
 * stages and the blend, depth, cull and alpha-test state. The stages are built front to back: base
 * colour, lighting, vertex colour, constant colour, then the texture effect, within a limit of
 * six. Alpha is worked into the first stages afterwards, and doubling goes onto whichever stage
 * ends up last, so this order matters. A mode, lighting or texture value without a case returns
 * early with `supported` still false. The white variant edits a copy of the record instead of
 * building stages itself.
 */
#include "assets/material.hpp"

#include "assets/archive.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

namespace vorel::assets {

namespace {

constexpr std::size_t kMaterialSize = 96;

// Light-kind mask per lighting mode; a mode with mask 0 is drawn unlit.
constexpr std::array<std::uint32_t, 16> kLightingByM2{0, 4, 15, 0, 4, 15, 15, 15, 0, 15, 0, 0, 0, 0, 0, 0};
constexpr std::array<std::uint32_t, 5> kBlendEquations{0, 1, 2, 3, 4};
// Indexed by record bytes 8 and 9. Entries 4 to 7 are two exchanged pairs, so byte 4 gives 6 and
// byte 6 gives 4.
constexpr std::array<std::uint32_t, 10> kBlendFactors{0, 1, 2, 3, 6, 7, 4, 5, 8, 9};
constexpr std::array<std::uint32_t, 8> kDepthFunctions{5, 6, 7, 4, 2, 0, 1, 0};

// Combiner source selectors.
constexpr std::uint32_t kConstantSource = 0xE;
constexpr std::uint32_t kFirstTextureSource = 3;

bool bit(std::uint8_t byte, unsigned index) { return ((byte >> index) & 1u) != 0; }

double floatAt(const std::vector<std::uint8_t>& bytes, std::uint64_t offset) {
    return static_cast<double>(std::bit_cast<float>(readU32(bytes, offset)));
}

// One colour channel: the nearest 255th, clamped. A NaN has no nearest value; it reads as 0
// rather than reaching a float-to-integer conversion that is undefined for it.
std::uint32_t channel(double value) {
    // Adding a half before flooring rounds to nearest: 0.5 scales to 127.5, becomes 128.0 and
    // gives 128.
    const double scaled = std::floor(value * 255.0 + 0.5);
    if (!(scaled > 0.0)) return 0;
    if (scaled >= 255.0) return 255;
    return static_cast<std::uint32_t>(scaled);
}

// The material's constant colour as one RGBA word, red in the low byte.
std::uint32_t packedColour(const std::vector<std::uint8_t>& m) {
    const std::uint32_t red = channel(floatAt(m, 48));
    const std::uint32_t green = channel(floatAt(m, 52));
    const std::uint32_t blue = channel(floatAt(m, 56));
    // Alpha is the difference of two stored floats: 1.0 minus 0.25 leaves 0.75, which channel()
    // turns into 191.
    const std::uint32_t alpha = channel(floatAt(m, 60) - floatAt(m, 68));
    return red | green << 8 | blue << 16 | alpha << 24;
}

void append(MaterialState& state, std::uint32_t source, std::uint32_t operand, std::uint32_t combiner,
            std::uint32_t constant = 0, std::uint32_t scale = 0) {
    state.stages.push_back(TevStage{source, operand, combiner, constant, scale});
}

// Role of texture slot s from byte 7 of its 8-byte record; a slot without a record is main.
std::uint8_t textureRole(const std::vector<std::uint8_t>& textureExtra, std::size_t slot) {
    const std::size_t at = slot * 8 + 7;
    return at < textureExtra.size() ? textureExtra[at] : 0;
}

}  // namespace

MaterialState materialState(const ModelPart& part, const MaterialOverride& forced) {
    MaterialState state;
    const std::vector<std::uint8_t>& m = part.material;
    if (m.size() < kMaterialSize) return state;

    // The masks apply to forced values too, which keeps `lighting` inside the 16 entries of
    // kLightingByM2.
    state.mode = (forced.flags & 0x01 ? forced.mode : m[1]) & 0x1Fu;
    state.lighting = (forced.flags & 0x02 ? forced.lighting : m[2]) & 0xFu;
    state.texture = (forced.flags & 0x04 ? forced.texture : m[3]) & 0xFu;
    state.alpha = (forced.flags & 0x08 ? forced.alpha : m[5]) & 7u;
    const bool vertexColourStage = forced.flags & 0x10 ? bit(forced.bits, 0) : bit(m[10], 6);
    const bool lightingStages = (forced.flags & 0x80) != 0 || bit(m[13], 1);
    const bool constantColourStage = bit(m[12], 6);
    state.reflection = state.texture == 5 || state.texture == 6 || state.texture == 7;
    state.lightingOn = kLightingByM2[state.lighting] != 0;

    // Reflection materials list their textures backwards.
    const std::uint32_t h = (m[10] >> 3) & 7u;
    // Only three units exist, but h itself stays unclamped for the reversed numbering. With h = 2
    // a reflection material puts slot 1 on unit 0 and slot 0 on unit 1, and unit 2 stays -1.
    const std::uint32_t count = std::min<std::uint32_t>(h, 3);
    for (std::uint32_t j = 0; j < count; ++j) {
        state.units[j] = static_cast<std::int32_t>(state.reflection ? h - 1 - j : j);
    }

    // A role that no slot fills keeps the constant selector. When two slots share a role, the
    // later one wins.
    std::uint32_t main = kConstantSource;
    std::uint32_t second = kConstantSource;
    std::uint32_t third = kConstantSource;
    for (std::uint32_t s = 0; s < count; ++s) {
        // The selector must follow the unit chosen above: with h = 3 reversed, slot 0 sits on unit
        // 2 and needs selector 5, which is h + 2 - 0.
        const std::uint32_t source = state.reflection ? h + 2 - s : kFirstTextureSource + s;
        switch (textureRole(part.textureExtra, s)) {
        case 0: main = source; break;
        case 1: second = source; break;
        case 2: third = source; break;
        default: break;
        }
    }
    const std::uint32_t v = main;
    const std::uint32_t w = second;
    const std::uint32_t x = third;

    switch (state.mode) {
    case 0: append(state, v, 0, 0, 0xFFFFFF); break;
    case 1:
        append(state, w, 0x22, 1, 0xFFFFFF);
        append(state, v | w << 4 | 0xF0F00, 0, 4, 0xFFFFFF);
        break;
    case 2: append(state, v | w << 4, 0, 2, 0xFFFFFF); break;
    case 3: append(state, kConstantSource, 0, 0, forced.flags & 0x01 ? forced.colour & 0xFFFFFFu : 0xFFFFFFu); break;
    default: return state;
    }

    const std::size_t beforeLighting = state.stages.size();
    // Keeps the base colour in the combiner buffer as lighting starts. Modes 0, 2 and 3 have one
    // stage by now and set bit 1; mode 1 has two and sets bit 2.
    if (lightingStages) state.bufferBits = 1u << beforeLighting;
    switch (state.lighting) {
    case 0: append(state, 0xF000F, 0, 1); break;
    case 1: append(state, 0xF0F10, 0, 9); break;
    case 2:
    case 5:
    case 6:
    case 7:
    case 9: append(state, 0xF00F1, 0, 1); break;
    case 3: append(state, x | 0xF0F00, 0, 9); break;
    case 4:
        append(state, x | 0xF0F00, 0, 2);
        append(state, 0xF0D1F, 0, 9);
        state.bufferBits |= 1u << beforeLighting;
        break;
    case 13: break;
    default: return state;
    }

    // Three stages are added here, so at most three may exist already. Mode 1 with lighting 4 has
    // four and skips this.
    if (lightingStages && state.lighting != 13 && state.stages.size() <= 3) {
        TevStage& last = state.stages.back();
        if (last.combiner == 1) {
            last.combiner = 0;
        } else if (last.combiner == 9) {
            last.combiner = 2;
        }
        append(state, 0xF0EFE, 0, 8, 0x7F7F7F);
        append(state, 0xF00FE, 0, 6, 0x8ECBA6);
        append(state, 0xF00DF, 0, 1, 0);
    }

    if (vertexColourStage && state.stages.size() <= 5) append(state, 0xF000F, 0, 1);
    if (constantColourStage && state.stages.size() <= 5) append(state, 0xF0EFE, 0x200, 4, packedColour(m));

    switch (state.texture) {
    case 0: break;
    case 1:
    case 2:
        if (state.stages.size() <= 5) append(state, v << 4 | 0xF0F02, 0x20, 8);
        break;
    case 5:
        if (state.stages.size() <= 5) append(state, v << 8 | 0xF00F3, 0x200, 4);
        break;
    case 6:
        if (state.stages.size() <= 5) append(state, v << 4 | 0xF0F03, 0x20, 8);
        break;
    case 7:
        if (state.stages.size() <= 3) {
            const std::size_t k = state.stages.size();
            append(state, 0xF0F33, 0, 1);
            append(state, v | 0xF00F0, 2, 1, 0, 1);
            append(state, 0xF0D0F, 0, 8);
            state.bufferBits |= 1u << k;
        }
        break;
    default: return state;
    }

    std::uint32_t alphaValue = m[19];
    // Both factors are at most 255, so the result still fits a byte: 200 with a constant alpha of
    // 128 gives 100.
    if (constantColourStage) alphaValue = alphaValue * (packedColour(m) >> 24) / 255;
    state.stages.front().constant |= alphaValue << 24;

    // OR works because every mode leaves the first stage's alpha bits zero. Source 3 gives
    // 0xE30000: that source as first selector, the constant as second.
    const auto alphaFrom = [&](std::uint32_t source) {
        TevStage& first = state.stages.front();
        first.source |= source << 16 | 0xE00000;
        first.combiner |= 0x10000;
    };
    switch (state.alpha) {
    case 0:
        state.stages.front().source |= 0xE00000;
        state.stages.front().combiner |= 0x10000;
        break;
    case 1:
    case 6: alphaFrom(v); break;
    case 3:
        state.stages.front().source |= v << 16 | 0xE000000;
        state.stages.front().combiner |= 0x90000;
        break;
    case 4: alphaFrom(w); break;
    case 2:
    case 5:
    case 7:
        // These cases also change stages[1], so a material with a single stage first gets a second
        // one.
        if (state.stages.size() == 1) append(state, 0xF000F, 0, 0);
        alphaFrom(state.alpha == 5 ? w : v);
        state.stages[1].combiner |= 0x10000;
        break;
    default: break;
    }

    const bool doubled = forced.flags & 0x20 ? bit(forced.bits, 1) : bit(m[11], 5);
    // Overwrites the scale of the final stage, so it has to run after every append, including the
    // one in the alpha switch.
    state.stages.back().scale = doubled ? 1 : 0;

    state.alphaTest = bit(m[11], 4);
    state.alphaReference = m[6];

    // Bytes 7 to 9 index tables. A value past their end leaves `supported` false and the blend,
    // depth and cull defaults in place, although the stages are already filled.
    if (m[7] < kBlendEquations.size() && m[8] < kBlendFactors.size() && m[9] < kBlendFactors.size()) {
        state.blendEquation = kBlendEquations[m[7]];
        state.blendSource = kBlendFactors[m[8]];
        state.blendDestination = kBlendFactors[m[9]];
        state.depthFunction = kDepthFunctions[m[11] & 7u];
        state.depthTest = (m[11] & 7u) != 6;
        state.depthWrite = bit(m[11], 3);
        state.fog = !bit(m[11], 6) && m[9] != 1;
        state.additive = m[9] == 1;
        switch (m[12] & 3u) {
        case 0: state.cull = 1; break;
        case 1: state.cull = 2; break;
        default: state.cull = 0; break;
        }
        state.supported = true;
    }
    return state;
}

MaterialState materialState(const ModelPart& part) { return materialState(part, MaterialOverride{}); }

ModelPart whiteMaterialPart(const ModelPart& part) {
    ModelPart white;
    // Copied rather than derived again, because the edited mode byte could make vertexFlags()
    // choose a different layout from the one the vertices are stored in.
    white.vertexFlags = part.vertexFlags;
    white.textures = part.textures;
    white.material = part.material;
    white.materialExtra = part.materialExtra;
    white.textureExtra = part.textureExtra;
    if (white.material.size() >= kMaterialSize) {
        std::vector<std::uint8_t>& m = white.material;
        m[1] = 3;
        m[16] = 255;
        m[17] = 255;
        m[18] = 255;
        // Clears the texture count in bits 3 to 5 and keeps the other bits: 0x5A becomes 0x42. No
        // texture unit is then assigned.
        m[10] = static_cast<std::uint8_t>(m[10] & ~0x38u);
        m[11] = static_cast<std::uint8_t>(m[11] | 0x80u);
    }
    return white;
}

}  // namespace vorel::assets
