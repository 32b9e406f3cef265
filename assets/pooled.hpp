#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vorel::assets {

// The three pool markers of the pooled block container. Pool -16 lives inside the header;
// the other two follow it, interleaved as the header lists them.
enum class Pool : std::int32_t {
    Static = -16,
    Main = -15,
    Extra = -14,
};

struct Block {
    Pool pool = Pool::Static;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
};

// Every pool -16 block in header order, then every other block in header order.
std::vector<Block> parsePooled(const std::vector<std::uint8_t>& bytes);

class PoolCursor {
public:
    explicit PoolCursor(const std::vector<std::uint8_t>& bytes);
    ~PoolCursor();

    void push(Pool pool);
    // Null for a block of size 0; the block counts as taken either way.
    const Block* next();
    void pop();
    bool exhausted() const;

private:
    std::map<Pool, std::vector<Block>> pools_;
    std::map<Pool, std::uint64_t> taken_;
    std::vector<Pool> stack_;
};

namespace detail {

class BlockReader {
public:
    explicit BlockReader(const std::vector<std::uint8_t>& bytes) : bytes_(bytes), cursor_(bytes) {}

    void push(Pool pool) { cursor_.push(pool); }
    void pop() { cursor_.pop(); }
    // A copy of the next block of the current pool; empty for a size-0 block.
    std::vector<std::uint8_t> next();
    bool exhausted() const { return cursor_.exhausted(); }
    // Fails with "unconsumed " + kind + " blocks" when any block was left untaken.
    void finish(const std::string& kind) const;

private:
    const std::vector<std::uint8_t>& bytes_;
    PoolCursor cursor_;
};

// The bytes up to the first 0 byte, or the whole block when it holds none.
std::string cString(const std::vector<std::uint8_t>& block);

}  // namespace detail

}  // namespace vorel::assets
