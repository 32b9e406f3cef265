/*
 * Collects blocks and pool markers in call order and lays them out only in finish(), which leaves
 * the writer unchanged and so can be called again.
 */
#include "tests/support/pooled_writer.hpp"

namespace vorel::testsupport {

PooledWriter& PooledWriter::marker(assets::Pool pool) {
    items_.push_back({true, pool, {}});
    hasPool_ = true;
    current_ = pool;
    return *this;
}

PooledWriter& PooledWriter::block(assets::Pool pool, const Bytes& data) {
    // current_ starts as Static, so without hasPool_ a first Static block would get no marker.
    if (!hasPool_ || current_ != pool) marker(pool);
    items_.push_back({false, pool, data});
    return *this;
}

Bytes PooledWriter::finish() const {
    Bytes words;
    Bytes inHeader;
    Bytes after;
    std::uint32_t count = 0;
    for (const Item& item : items_) {
        // Markers count as entries too: one 8-byte Static block gives count 2, stored as 0x200,
        // and a header size of 8 + 8 = 16.
        ++count;
        if (item.isMarker) {
            putU32(words, static_cast<std::uint32_t>(static_cast<std::int32_t>(item.pool)));
            continue;
        }
        putU32(words, static_cast<std::uint32_t>(item.data.size()));
        putBytes(item.pool == assets::Pool::Static ? inHeader : after, item.data);
    }
    Bytes out;
    putU32(out, count << 8);
    putU32(out, static_cast<std::uint32_t>(words.size() + inHeader.size()));
    putBytes(out, words);
    putBytes(out, inHeader);
    putBytes(out, after);
    return out;
}

}  // namespace vorel::testsupport
