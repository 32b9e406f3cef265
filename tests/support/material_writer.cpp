/*
 * Packs named material settings into a 96-byte record and builds the matching block of texture
 * roles, as input for tests. Several small fields share a byte, so they are masked and shifted
 * into their bits.
 */
#include "tests/support/material_writer.hpp"

namespace vorel::testsupport {

namespace {

std::uint8_t flag(bool on, unsigned bit) { return on ? static_cast<std::uint8_t>(1u << bit) : 0; }

}  // namespace

Bytes materialBytes(const MaterialValues& values) {
    Bytes m(96, 0);
    m[0] = values.skinning & 3u;
    m[1] = values.combinerMode;
    m[2] = values.lighting;
    // Masking stops an oversized value from spilling into its neighbour: one UV set, one texture
    // and vertex colour give 1 | 8 | 64 = 0x49.
    m[3] = values.texture;
    m[5] = values.alphaMode;
    m[6] = values.alphaReference;
    m[7] = values.blendEquation;
    m[8] = values.blendSource;
    m[9] = values.blendDestination;
    m[10] = static_cast<std::uint8_t>((values.uvSets & 7u) | (values.textureCount & 7u) << 3 |
                                      flag(values.vertexColour, 6));
    m[11] = static_cast<std::uint8_t>((values.depthFunction & 7u) | flag(values.depthWrite, 3) |
                                      flag(values.alphaTest, 4) | flag(values.doubleLast, 5) |
                                      flag(values.noFog, 6));
    m[12] = static_cast<std::uint8_t>((values.cull & 3u) | flag(values.constantColourStage, 6));
    m[13] = flag(values.lightingStages, 1);
    m[19] = values.alphaValue;
    setF32(m, 48, values.red);
    setF32(m, 52, values.green);
    setF32(m, 56, values.blue);
    setF32(m, 60, values.alphaHigh);
    setF32(m, 68, values.alphaLow);
    // Raw bytes can override the named fields; an offset of 96 or more throws.
    for (const auto& [at, byte] : values.raw) m.at(at) = byte;
    return m;
}

Bytes textureRoles(const std::vector<std::uint8_t>& roles) {
    Bytes out;
    for (std::uint8_t role : roles) {
        out.insert(out.end(), 7, 0);
        out.push_back(role);
    }
    return out;
}

}  // namespace vorel::testsupport
