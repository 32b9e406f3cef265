#include "assets/particles.hpp"

#include "assets/archive.hpp"
#include "assets/pooled.hpp"

#include <bit>
#include <stdexcept>
#include <unordered_map>

namespace vorel::assets {

namespace {

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error("particle defs: " + what); }

// The next block of the current pool; a size-0 block counts as absent.
const Block& required(PoolCursor& cursor, const std::string& what) {
    const Block* block = cursor.next();
    if (block == nullptr) fail("missing " + what);
    return *block;
}

// The u32 at the start of the next block; any bytes after it are ignored.
std::uint32_t word(const std::vector<std::uint8_t>& bytes, PoolCursor& cursor, const std::string& what) {
    const Block& block = required(cursor, what);
    if (block.size < 4) fail("short " + what);
    return readU32(bytes, block.offset);
}

float readF32(const std::vector<std::uint8_t>& bytes, std::uint64_t offset) {
    return std::bit_cast<float>(readU32(bytes, offset));
}

std::uint8_t readU8(const std::vector<std::uint8_t>& bytes, std::uint64_t offset) {
    if (offset >= bytes.size()) throw std::runtime_error("u8 read out of bounds");
    return bytes[offset];
}

// One key list of the record at `record`: the keys at `list`, as many as the byte at `count`.
std::vector<ParticleKey> keys(const std::vector<std::uint8_t>& bytes, std::uint64_t record, std::uint64_t list,
                              std::uint64_t count) {
    const std::uint8_t n = readU8(bytes, record + count);
    if (n > kParticleMaxKeys) fail("too many keys");
    std::vector<ParticleKey> out(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t at = record + list + 8 * i;
        out[i].time = readF32(bytes, at);
        for (std::size_t c = 0; c < 4; ++c) out[i].values[c] = readU8(bytes, at + 4 + c);
    }
    return out;
}

ParticleDef readDefinition(const std::vector<std::uint8_t>& bytes, std::uint64_t at,
                           const std::unordered_map<std::uint32_t, std::int32_t>& textureByHash) {
    const auto f32 = [&](std::uint64_t offset) { return readF32(bytes, at + offset); };
    const auto u8 = [&](std::uint64_t offset) { return readU8(bytes, at + offset); };

    ParticleDef def;
    def.textureHash = readU32(bytes, at + 44);
    const auto found = textureByHash.find(def.textureHash);
    def.texture = found == textureByHash.end() ? -1 : found->second;
    def.flags = readU32(bytes, at + 360);
    def.seed = readU32(bytes, at + 132);
    def.rec373 = u8(373);
    def.rec376 = u8(376);
    def.rec377 = u8(377);
    def.rec374 = u8(374);
    def.rec379 = u8(379);
    def.rec378 = u8(378);
    def.rec40 = f32(40);
    def.rec56 = f32(56);
    def.rec124 = f32(124);
    def.rec128 = f32(128);
    def.rec12 = f32(12);
    def.rec16 = f32(16);
    def.rec28 = f32(28);
    def.rec32 = f32(32);
    def.rec60 = f32(60);
    def.rec36 = f32(36);
    def.rec116 = f32(116);
    def.rec0 = {f32(0), f32(4), f32(8)};
    def.rec20 = f32(20);
    def.rec120 = f32(120);
    def.rec24 = f32(24);
    def.rec64 = f32(64);
    def.rec68 = f32(68);
    def.rec72 = f32(72);
    def.rec76 = f32(76);
    def.rec80 = f32(80);
    def.rec84 = {f32(84), f32(88), f32(92)};
    def.rec96 = f32(96);
    def.rec100 = f32(100);
    def.rec104 = f32(104);
    def.rec108 = f32(108);
    def.rec112 = f32(112);
    def.rec140 = u8(140);
    def.rec367 = u8(367);
    def.rec372 = u8(372);
    def.rec375 = u8(375);
    def.keysA = keys(bytes, at, 136, 368);
    def.keysB = keys(bytes, at, 192, 369);
    def.keysC = keys(bytes, at, 248, 370);
    def.keysD = keys(bytes, at, 304, 371);
    for (std::size_t i = 0; i < kParticleRecordSize; ++i) def.raw[i] = bytes[at + i];
    return def;
}

}  // namespace

std::uint32_t pjwHash(const std::string& name) {
    std::uint32_t h = 0;
    for (const char ch : name) {
        std::uint8_t byte = static_cast<std::uint8_t>(ch);
        if (byte >= 'A' && byte <= 'Z') byte = static_cast<std::uint8_t>(byte + 0x20);
        // Bytes above 0x7F enter as negative values; unsigned wrap-around gives the same bits.
        const std::int32_t value = static_cast<std::int8_t>(byte);
        h = (h << 4) + static_cast<std::uint32_t>(value);
        const std::uint32_t g = h & 0xF0000000u;
        if (g != 0) h = (h ^ (g >> 24)) & 0x0FFFFFFFu;
    }
    return h;
}

ParticleDefs parseParticleDefs(const std::vector<std::uint8_t>& bytes) {
    PoolCursor cursor(bytes);
    ParticleDefs defs;

    cursor.push(Pool::Main);
    defs.emitterLimit = word(bytes, cursor, "emitter limit");
    defs.particleLimit = word(bytes, cursor, "particle limit");
    const std::uint32_t textureCount = word(bytes, cursor, "texture count");
    const std::uint32_t definitionCount = word(bytes, cursor, "definition count");
    defs.headerWord4 = word(bytes, cursor, "header word 4");
    const float stored = std::bit_cast<float>(word(bytes, cursor, "header float"));
    defs.headerFloat = stored == 0.0f ? 1.0f : stored;
    cursor.pop();

    // No reserve from the count: a damaged count must fail on the missing blocks, not on an
    // allocation of its own size.
    cursor.push(Pool::Static);
    for (std::uint32_t i = 0; i < textureCount; ++i) {
        const Block& block = required(cursor, "texture name");
        const auto first = bytes.begin() + static_cast<std::ptrdiff_t>(block.offset);
        defs.textures.push_back(
            detail::cString(std::vector<std::uint8_t>(first, first + static_cast<std::ptrdiff_t>(block.size))));
    }
    cursor.pop();

    cursor.push(Pool::Extra);
    const Block& data = required(cursor, "definition data");
    cursor.pop();
    // Both factors fit in 32 bits, so the product cannot wrap in 64.
    if (data.size != std::uint64_t{definitionCount} * kParticleRecordSize)
        fail("data size is not count x record size");

    // The last name with a given hash wins, so later entries overwrite earlier ones.
    std::unordered_map<std::uint32_t, std::int32_t> textureByHash;
    for (std::size_t i = 0; i < defs.textures.size(); ++i)
        textureByHash[pjwHash(defs.textures[i])] = static_cast<std::int32_t>(i);

    // Safe now: the data block in the file already holds that many records.
    defs.definitions.reserve(definitionCount);
    for (std::uint32_t i = 0; i < definitionCount; ++i)
        defs.definitions.push_back(readDefinition(bytes, data.offset + std::uint64_t{i} * kParticleRecordSize,
                                                  textureByHash));

    if (!cursor.exhausted()) fail("unread blocks");
    return defs;
}

}  // namespace vorel::assets
