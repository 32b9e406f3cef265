/*
 * Writes particle definition files from plain values in three steps: records are serialised field
 * by field, gathered with the header words and texture names into separate blocks, and packed by
 * pool. particleDefsFile runs the last two steps together, while a test can call them apart and
 * alter a block in between.
 */
#include "tests/support/particle_writer.hpp"

#include "tests/support/pooled_writer.hpp"

namespace vorel::testsupport {

ParticleRecordValues& ParticleRecordValues::setKeys(std::size_t list, const std::vector<ParticleKeyValues>& keyList) {
    // The at() calls throw std::out_of_range for a list above 3 or an eighth key; the count is set
    // only after every key fits. Slots beyond a shorter new list keep their earlier values.
    for (std::size_t i = 0; i < keyList.size(); ++i) keys.at(list).at(i) = keyList[i];
    keyCounts.at(list) = static_cast<std::uint8_t>(keyList.size());
    return *this;
}

// Fields must be written in offset order, since nothing here seeks or pads; a missing or reordered
// one moves everything after it.
Bytes particleRecord(const ParticleRecordValues& v) {
    Bytes out;
    for (float f : v.rec0) putF32(out, f);
    for (float f : {v.rec12, v.rec16, v.rec20, v.rec24, v.rec28, v.rec32, v.rec36, v.rec40}) putF32(out, f);
    putU32(out, v.textureHash);
    for (std::uint8_t b : v.bytes48) putU8(out, b);
    for (float f : {v.rec56, v.rec60, v.rec64, v.rec68, v.rec72, v.rec76, v.rec80}) putF32(out, f);
    for (float f : v.rec84) putF32(out, f);
    for (float f : {v.rec96, v.rec100, v.rec104, v.rec108, v.rec112, v.rec116, v.rec120, v.rec124, v.rec128})
        putF32(out, f);
    putU32(out, v.seed);
    // All seven slots are written whatever the count says. A slot takes 8 bytes and a list 56, so
    // list 1 starts at 136 + 56 = 192.
    for (const auto& list : v.keys) {
        for (const ParticleKeyValues& key : list) {
            putF32(out, key.time);
            for (std::uint8_t b : key.values) putU8(out, b);
        }
    }
    putU32(out, v.flags);
    for (std::uint8_t b : v.bytes364) putU8(out, b);
    putU8(out, v.rec367);
    for (std::uint8_t b : v.keyCounts) putU8(out, b);
    for (std::uint8_t b : {v.rec372, v.rec373, v.rec374, v.rec375, v.rec376, v.rec377, v.rec378, v.rec379})
        putU8(out, b);
    return out;
}

ParticleDefsBlocks particleDefsBlocks(const ParticleDefsValues& v) {
    ParticleDefsBlocks blocks;
    // The texture and definition counts come from the vectors, so the header agrees with the
    // blocks until a test edits them.
    const std::array<std::uint32_t, 5> words = {v.emitterLimit, v.particleLimit,
                                                static_cast<std::uint32_t>(v.textures.size()),
                                                static_cast<std::uint32_t>(v.definitions.size()), v.headerWord4};
    for (std::size_t i = 0; i < words.size(); ++i) putU32(blocks.header[i], words[i]);
    putF32(blocks.header[5], v.headerFloat);
    for (const std::string& name : v.textures) {
        Bytes block;
        putText(block, name);
        blocks.names.push_back(block);
    }
    for (const ParticleRecordValues& def : v.definitions) putBytes(blocks.data, particleRecord(def));
    return blocks;
}

Bytes assembleParticleDefs(const ParticleDefsBlocks& blocks) {
    PooledWriter writer;
    for (const Bytes& block : blocks.header) writer.block(assets::Pool::Main, block);
    for (const Bytes& block : blocks.names) writer.block(assets::Pool::Static, block);
    writer.block(assets::Pool::Extra, blocks.data);
    for (const auto& [pool, block] : blocks.extra) writer.block(pool, block);
    return writer.finish();
}

Bytes particleDefsFile(const ParticleDefsValues& values) { return assembleParticleDefs(particleDefsBlocks(values)); }

}  // namespace vorel::testsupport
