/*
 * Splits a pooled container into blocks and hands them out pool by pool. parsePooled checks the
 * header and works out where each block lies; PoolCursor groups those blocks by pool and counts
 * how many were taken from each. A pool must be pushed before a block can be taken, and the top of
 * the stack decides which pool serves it. BlockReader adds the copying of bytes and a final check
 * that nothing was left over.
 */
#include "assets/pooled.hpp"

#include "assets/archive.hpp"

#include <stdexcept>

namespace vorel::assets {

namespace {

// These are -16, -15 and -14 read as unsigned words, which is why a match can be cast straight to
// Pool.
bool isMarker(std::uint32_t word) { return word >= 0xFFFFFFF0u && word <= 0xFFFFFFF2u; }

}  // namespace

std::vector<Block> parsePooled(const std::vector<std::uint8_t>& bytes) {
    if (bytes.size() < 8) throw std::runtime_error("truncated resource header");
    const std::uint32_t word0 = readU32(bytes, 0);
    const std::uint64_t headerSize = readU32(bytes, 4);
    const std::uint64_t wordCount = word0 >> 8;
    // The size check above keeps the subtraction from wrapping. Together the last two conditions
    // place the whole word list inside the file, so the loop below can read it without further
    // checks.
    if ((word0 & 0xFF) != 0 || wordCount == 0 || headerSize < 4 * wordCount || headerSize > bytes.size() - 8) {
        throw std::runtime_error("not a pooled resource header");
    }

    struct Listed {
        Pool pool;
        std::uint64_t size;
    };
    std::vector<Listed> listed;
    bool havePool = false;
    Pool current = Pool::Static;
    for (std::uint64_t i = 0; i < wordCount; ++i) {
        const std::uint32_t word = readU32(bytes, 8 + 4 * i);
        if (isMarker(word)) {
            current = static_cast<Pool>(static_cast<std::int32_t>(word));
            havePool = true;
        } else if (!havePool || word >= 0x80000000u) {
            throw std::runtime_error("block size before pool marker or negative size");
        } else {
            listed.push_back({current, word});
        }
    }

    std::vector<Block> blocks;
    blocks.reserve(listed.size());
    std::uint64_t o = 8 + 4 * wordCount;
    auto place = [&](const Listed& item) {
        // The offset never passes the end of the file, so comparing with the bytes left cannot
        // overflow, whatever size is listed.
        if (item.size > bytes.size() - o) throw std::runtime_error("block outside file");
        blocks.push_back({item.pool, o, item.size});
        o += item.size;
    };
    // Static blocks are placed first even when listed later. For the words Static, 16, Main, 32,
    // Static, 8 the data starts at 28: the static blocks take 28 and 44, the header must end at
    // 52, and the main block runs from 52 to 84.
    for (const Listed& item : listed) {
        if (item.pool == Pool::Static) place(item);
    }
    if (o != 8 + headerSize) throw std::runtime_error("static (-16) data does not fill header");
    for (const Listed& item : listed) {
        if (item.pool != Pool::Static) place(item);
    }
    if (o != bytes.size()) throw std::runtime_error("blocks do not end at end of file");
    return blocks;
}

PoolCursor::PoolCursor(const std::vector<std::uint8_t>& bytes) {
    // The lists are not changed after this, so the pointers next() returns stay valid as long as
    // the cursor.
    for (const Block& block : parsePooled(bytes)) pools_[block.pool].push_back(block);
}

PoolCursor::~PoolCursor() = default;

void PoolCursor::push(Pool pool) { stack_.push_back(pool); }

const Block* PoolCursor::next() {
    if (stack_.empty()) throw std::runtime_error("no current pool");
    const Pool pool = stack_.back();
    const auto found = pools_.find(pool);
    // The count belongs to the pool and not to the stack entry, so a pool that is popped and
    // pushed again resumes where it stopped.
    std::uint64_t& k = taken_[pool];
    if (found == pools_.end() || k >= found->second.size()) throw std::runtime_error("pool exhausted");
    const Block* block = &found->second[k];
    ++k;
    return block->size == 0 ? nullptr : block;
}

void PoolCursor::pop() {
    if (stack_.empty()) throw std::runtime_error("pool stack underflow");
    stack_.pop_back();
}

bool PoolCursor::exhausted() const {
    for (const auto& [pool, blocks] : pools_) {
        // A pool that was never asked for a block has no count yet and is treated as 0 taken.
        const auto taken = taken_.find(pool);
        if ((taken == taken_.end() ? 0 : taken->second) < blocks.size()) return false;
    }
    return true;
}

namespace detail {

std::vector<std::uint8_t> BlockReader::next() {
    const Block* block = cursor_.next();
    if (!block) return {};
    const auto begin = bytes_.begin() + static_cast<std::ptrdiff_t>(block->offset);
    return std::vector<std::uint8_t>(begin, begin + static_cast<std::ptrdiff_t>(block->size));
}

void BlockReader::finish(const std::string& kind) const {
    if (!cursor_.exhausted()) throw std::runtime_error("unconsumed " + kind + " blocks");
}

std::string cString(const std::vector<std::uint8_t>& block) {
    std::size_t end = 0;
    while (end < block.size() && block[end] != 0) ++end;
    return std::string(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(end));
}

}  // namespace detail

}  // namespace vorel::assets
