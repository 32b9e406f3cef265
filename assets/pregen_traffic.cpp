/*
 * Reads a level's spawn points and the cell tree over them, and finds the leaf cell for a
 * position. The points come first in the file, because the leaves name them by index and each
 * index is checked against the list. readCell then builds the tree depth first into one flat list,
 * where children are linked by index. findPregenSpawnCell walks that list from the root and picks
 * one of four children at each step.
 */
#include "assets/pregen_traffic.hpp"

#include "assets/archive.hpp"

#include <bit>
#include <stdexcept>

namespace vorel::assets {

namespace {

constexpr std::uint64_t kPointSize = 24;
constexpr std::uint64_t kSkippedSplitBytes = 80;

// Reads fields in file order and fails with the file kind in front of the message. It keeps a
// reference to the bytes, so they must outlive it.
class Reader {
public:
    Reader(const std::vector<std::uint8_t>& bytes, const char* what) : bytes_(bytes), what_(what) {}

    [[noreturn]] void fail(const std::string& message) const {
        throw std::runtime_error(std::string(what_) + ": " + message);
    }

    std::uint64_t position() const { return pos_; }
    // Cannot wrap, because the position only moves after need() has confirmed that the bytes are
    // there.
    std::uint64_t remaining() const { return bytes_.size() - pos_; }

    // Every field is checked before it is read, so a short file names the first missing field.
    void need(std::uint64_t count) const {
        if (remaining() < count) fail("truncated at byte " + std::to_string(pos_));
    }

    std::uint32_t u32() {
        need(4);
        const std::uint32_t v = readU32(bytes_, pos_);
        pos_ += 4;
        return v;
    }

    std::uint16_t u16() {
        need(2);
        const std::uint16_t v = readU16(bytes_, pos_);
        pos_ += 2;
        return v;
    }

    // The stored bits are taken as they are, so infinities and NaN pass through unchecked.
    float f32() { return std::bit_cast<float>(u32()); }

    void skip(std::uint64_t count) {
        need(count);
        pos_ += count;
    }

private:
    const std::vector<std::uint8_t>& bytes_;
    const char* what_;
    std::uint64_t pos_ = 0;
};

const char* messagePrefix(PregenSpawnKind kind) {
    return kind == PregenSpawnKind::Traffic ? "pregen traffic file" : "pregen pedestrians file";
}

// Recursion is bounded by the depth check; every cell consumes at least its 20-byte record,
// so the cell count is bounded by the file size.
std::int32_t readCell(Reader& reader, PregenSpawns& spawns, std::uint32_t capacity, std::uint32_t depth) {
    if (depth > kPregenMaxCellDepth) {
        reader.fail("cell tree deeper than " + std::to_string(kPregenMaxCellDepth) + " levels");
    }
    const auto index = static_cast<std::int32_t>(spawns.cells.size());
    // Taking the slot before the children are read gives a parent a lower index than its whole
    // subtree, which validChild relies on. A root with four leaves becomes cell 0 and the leaves 1
    // to 4.
    spawns.cells.emplace_back();

    PregenSpawnCell cell;
    cell.size = reader.u16();
    const std::uint16_t count = reader.u16();
    cell.minX = reader.f32();
    cell.minZ = reader.f32();
    cell.extra = reader.u32();
    cell.split = reader.u32();

    if (count > 0) {
        // Checked before the reserve and before the first index is read, so an oversized list is
        // reported as such and not as a truncated file.
        if (count > capacity) {
            reader.fail("cell list of " + std::to_string(count) + " points exceeds the reader's " +
                        std::to_string(capacity));
        }
        cell.pointIndices.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint16_t point = reader.u16();
            // Later users can index the points without a range check, since a parsed tree holds no
            // index outside the list.
            if (point >= spawns.points.size()) {
                reader.fail("cell list names point " + std::to_string(point) + " of " +
                            std::to_string(spawns.points.size()));
            }
            cell.pointIndices.push_back(point);
        }
    } else if (cell.split != 0) {
        // Reached only when the cell lists no points and its split word is not 0. A cell with
        // points is a leaf whatever its split word says, and one with neither keeps its four -1
        // links as an empty leaf.
        reader.skip(kSkippedSplitBytes);
        // Each child's subtree is read to its end before the next child starts, so the order of
        // these calls is the file order.
        for (std::int32_t& child : cell.children) child = readCell(reader, spawns, capacity, depth + 1);
    }

    // By index: the children have grown the list since the slot was taken.
    spawns.cells[static_cast<std::size_t>(index)] = std::move(cell);
    return index;
}

// A child link the search may follow: in range and after its parent, which every parsed tree
// satisfies and which keeps a hand-built tree with a cycle from looping.
bool validChild(const PregenSpawns& spawns, std::int32_t parent, std::int32_t child) {
    return child > parent && static_cast<std::uint64_t>(child) < spawns.cells.size();
}

}  // namespace

std::uint32_t pregenSpawnCellCapacity(PregenSpawnKind kind) { return kind == PregenSpawnKind::Traffic ? 200 : 256; }

std::string pregenSpawnPath(PregenSpawnKind kind, const std::string& name) {
    if (kind == PregenSpawnKind::Traffic) return "Pregen/Traffic/" + name + "_Traffic.bin";
    return "Pregen/Pedestrians/" + name + "_Pedestrians.bin";
}

PregenSpawns parsePregenSpawns(const std::vector<std::uint8_t>& bytes, PregenSpawnKind kind) {
    Reader reader(bytes, messagePrefix(kind));
    PregenSpawns spawns;

    const std::uint32_t count = reader.u32();
    // Tested before the reserve, so a wrong count cannot ask for a huge allocation. With 100 bytes
    // left, 100 / 24 gives 4, and a count of 5 is refused.
    if (reader.remaining() / kPointSize < count) reader.fail(std::to_string(count) + " points do not fit");
    spawns.points.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        PregenSpawnPoint point;
        point.x = reader.f32();
        point.y = reader.f32();
        point.z = reader.f32();
        point.extra = reader.u32();
        point.pathId = reader.u32();
        point.pathPosition = reader.f32();
        spawns.points.push_back(point);
    }

    readCell(reader, spawns, pregenSpawnCellCapacity(kind), 0);

    // The tree must end exactly at the end of the file; leftover bytes are an error.
    if (reader.remaining() != 0) reader.fail(std::to_string(reader.remaining()) + " bytes after the cell tree");
    return spawns;
}

std::int32_t findPregenSpawnCell(const PregenSpawns& spawns, float x, float z) {
    if (spawns.cells.empty()) return -1;
    std::int32_t current = 0;
    // Each step moves to a higher index, so the walk ends within the cell count.
    for (;;) {
        const PregenSpawnCell& cell = spawns.cells[static_cast<std::size_t>(current)];
        // Points mark a leaf, so the search stops here before it looks at any child link.
        if (!cell.pointIndices.empty()) return current;
        for (const std::int32_t child : cell.children) {
            // All four links are tested before one is followed. An empty leaf holds -1 in each, so
            // a position over it gives -1.
            if (!validChild(spawns, current, child)) return -1;
        }
        const PregenSpawnCell& low = spawns.cells[static_cast<std::size_t>(cell.children[0])];
        // The dividing line is the upper edge of child 0. If that child starts at x 0 with size
        // 64, the line is at 64: x = 64 stays on the lower side and x = 65 goes to the higher one.
        const float splitX = low.minX + static_cast<float>(low.size);
        if (x > splitX) {
            const PregenSpawnCell& high = spawns.cells[static_cast<std::size_t>(cell.children[1])];
            // On the higher x side the z line comes from child 1, the lower z cell of that side,
            // and not from child 0.
            const float splitZ = high.minZ + static_cast<float>(high.size);
            current = z > splitZ ? cell.children[3] : cell.children[1];
        } else {
            const float splitZ = low.minZ + static_cast<float>(low.size);
            current = z > splitZ ? cell.children[2] : cell.children[0];
        }
    }
}

std::optional<std::vector<std::uint8_t>> readPregenSpawnFile(VaskArchive& archive, PregenSpawnKind kind,
                                                             const std::string& levelPath) {
    return archive.parseIfPresent(pregenSpawnPath(kind, levelPath), [kind](const std::vector<std::uint8_t>& bytes) {
        (void)parsePregenSpawns(bytes, kind);
        return bytes;
    });
}

}  // namespace vorel::assets
