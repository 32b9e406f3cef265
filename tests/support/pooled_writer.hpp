#pragma once

#include "assets/pooled.hpp"
#include "tests/support/bytes.hpp"

#include <vector>

namespace vorel::testsupport {

// Builds a pooled block container: blocks are listed in the order they are added, a pool
// marker is written whenever the pool changes, pool -16 blocks go inside the header and the
// rest follow it in the order added.
class PooledWriter {
public:
    PooledWriter& block(assets::Pool pool, const Bytes& data);
    // An explicit marker even when the pool does not change (to test repeated markers).
    PooledWriter& marker(assets::Pool pool);
    Bytes finish() const;

private:
    struct Item {
        bool isMarker;
        assets::Pool pool;
        Bytes data;
    };
    std::vector<Item> items_;
    bool hasPool_ = false;
    assets::Pool current_ = assets::Pool::Static;
};

}  // namespace vorel::testsupport
