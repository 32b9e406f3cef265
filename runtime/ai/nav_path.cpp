/*
 * Plans a route in two backward searches: over grids from the goal to the start, then over the
 * start grid's cells from its exit to the start cell. navFindPath locates both ends, resets gate
 * state and calls navSearchGrids, which settles grids with navGridStep and passes to navBuildLegs
 * for the cells. The record carries costs, back pointers and open lists between them, and
 * following back pointers leads toward the goal. Both searches follow D*: a node has a cost h and
 * a sorting key k, and k below h marks a cost that has risen.
 */
#include "runtime/ai/nav_path.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace vorel::runtime {

namespace {

// Costs are stored in 16 bits. Clamping keeps a large sum from wrapping into a cheap one: 65000 +
// 1000 stays at 65535 instead of becoming 464.
constexpr int kMaxCost = 65535;
// The searches' steps are bounded by what they can visit, so that a table that never
// settles ends the search at once rather than after millions of steps: a fresh search
// settles each grid once; a repair, or the cell search behind the line to the exit, may
// raise a node and lower it again.
constexpr std::size_t kRepairVisits = 2;
// Limits how often navBuildLegs may close a link without an exit and look for another neighbour.
constexpr int kMaxRelinks = 64;

int saturate(int value) { return std::clamp(value, 0, kMaxCost); }

// Link slots in order, up to the first empty one.
template <typename Visit>
void forEachLink(const assets::NavGrid& grid, Visit visit) {
    for (std::size_t slot = 0; slot < grid.links.size(); ++slot) {
        if (grid.links[slot] == assets::kNavNoLink) return;
        visit(static_cast<int>(slot), grid.links[slot]);
    }
}

// Gives the lowest slot that links to the id, or -1 when none does before the first empty slot.
int slotNaming(const assets::NavGrid& grid, std::uint16_t id) {
    int found = -1;
    forEachLink(grid, [&](int slot, std::uint16_t link) {
        if (found < 0 && link == id) found = slot;
    });
    return found;
}

// The grid's gate entries the search may read: as many as its flags count and its state holds.
std::size_t usableGateCount(const assets::NavGrid& grid, const NavGridState& state) {
    return std::min<std::size_t>(navGateCount(grid), state.gates.size());
}

// The gate entry a portal cell names; null when its index is past the grid's entries.
const std::array<std::uint8_t, 4>* cellGate(const assets::NavGrid& grid, const NavGridState& state,
                                            std::uint8_t cell) {
    // The entry number is the top five bits of the cell byte, so it can reach 31 even when the
    // grid has fewer entries.
    const std::size_t index = navCellEntry(cell);
    return index < usableGateCount(grid, state) ? &state.gates[index] : nullptr;
}

// The range test comes first because shifting a 32-bit mask by 32 or more is undefined; such an
// ability counts as not held.
bool abilityIn(std::uint8_t ability, std::uint32_t mask) { return ability < 32 && ((mask >> ability) & 1u) != 0; }

// The half extent is rounded down to whole cells: start 2 and extent 5 give 4. The world origin is
// left out because callers use only differences.
float gridCentreAxis(std::uint16_t start, std::uint16_t extent, float scale) {
    return static_cast<float>(start + extent / 2) * scale;
}

// Takes the id out before it is inserted again under a new key, so that it stands in the list
// once.
void removeFromGridOpen(NavPathRecord& record, std::uint16_t id) {
    const auto at = std::find(record.gridOpen.begin(), record.gridOpen.end(), id);
    if (at != record.gridOpen.end()) record.gridOpen.erase(at);
}

void removeFromCellOpen(NavPathRecord& record, std::uint8_t cell) {
    const auto at = std::find(record.cellOpen.begin(), record.cellOpen.end(), cell);
    if (at != record.cellOpen.end()) record.cellOpen.erase(at);
}

// Both tags mean that the node is queued; for grids, the stale one also says that the entry cell
// has yet to be worked out.
bool isOpen(std::uint8_t tag) { return tag == kNavOpenStale || tag == kNavOpen; }

// Null also for a grid that does not fit or has zero width, so callers may divide by the width and
// index the cells.
const assets::NavGrid* startGridOf(const NavWorld& world, const NavPathRecord& record) {
    const assets::NavGrid* grid = navGridById(world, record.startGrid);
    return grid && navGridFits(*grid) && grid->width > 0 ? grid : nullptr;
}

void ensureTables(const NavWorld& world, NavPathRecord& record) {
    const std::size_t total = navTotalGrids(world);
    // Tables only grow here, so nodes may hold values from an earlier search; navSearchGrids
    // resets their tags before using them.
    if (record.gridNodes.size() < total) record.gridNodes.resize(total);
    if (record.entryCells.size() < total) record.entryCells.resize(total);
}

// Entry cell of X once its back pointer's entry cell is known.
bool entryCellFrom(NavWorld& world, NavPathRecord& record, std::uint16_t id) {
    const assets::NavGrid* grid = navGridById(world, id);
    const NavGridNode* node = navGridNode(record, id);
    if (!grid || !node || !navGridFits(*grid)) return false;
    const std::uint16_t back = node->back;
    const NavGridNode* backNode = navGridNode(record, back);
    // The fallback entry when no portal decides it. With at most 256 cells it is at most 128 and
    // fits a byte.
    const int middle = grid->width * grid->depth / 2;
    // A root, or a grid whose back pointer leads to an unvisited one, has no neighbour to aim at:
    // the goal grid takes the goal cell, others their middle.
    if (id == back || !backNode || backNode->tag == kNavNew) {
        record.entryCells[id] = static_cast<std::uint8_t>(id == record.goalGrid ? record.goalCell : middle);
        return true;
    }
    const assets::NavGrid* backGrid = navGridById(world, back);
    const NavGridState* state = navGridStateById(world, id);
    if (!backGrid || !state || grid->width == 0 || backGrid->width == 0) return false;
    const int backEntry = record.entryCells[back];
    // Entry cells are compared in world columns and rows. A back grid at x 10 with width 4 and
    // entry cell 6 gives column 2, so bx is 12, and row 1.
    const int bx = backGrid->x + backEntry % backGrid->width;
    const int bz = backGrid->z + backEntry / backGrid->width;
    // Which of the (at most 32) entries a portal can name lead to B, decided once.
    std::array<bool, 32> namesBack{};
    const std::size_t gates = std::min<std::size_t>(usableGateCount(*grid, *state), namesBack.size());
    for (std::size_t e = 0; e < gates; ++e) namesBack[e] = grid->links[state->gates[e][0] & 0x0F] == back;
    int best = -1;
    long long bestScore = 0;
    const int width = grid->width;
    for (const std::uint8_t cell : state->portals) {
        const std::uint8_t byte = grid->cells[cell];
        // The current cell byte is checked again because the portal list dates from the build. The
        // entry number is at most 31, so it stays inside the table.
        if (!navCellPortal(byte) || !namesBack[navCellEntry(byte)]) continue;
        const long long dx = grid->x + static_cast<int>(cell) % width - bx;
        const long long dz = grid->z + static_cast<int>(cell) / width - bz;
        // Squared distance to the neighbour's entry cell; the nearest portal wins, and the earlier
        // cell on a tie.
        const long long score = dx * dx + dz * dz;
        if (best < 0 || score < bestScore) {
            best = static_cast<int>(cell);
            bestScore = score;
        }
    }
    record.entryCells[id] = static_cast<std::uint8_t>(best >= 0 ? best : middle);
    return true;
}

}  // namespace

NavGridNode* navGridNode(NavPathRecord& record, std::uint16_t id) {
    return id < record.gridNodes.size() ? &record.gridNodes[id] : nullptr;
}

const NavGridNode* navGridNode(const NavPathRecord& record, std::uint16_t id) {
    return id < record.gridNodes.size() ? &record.gridNodes[id] : nullptr;
}

// Whether a cell may be entered depends on the record: avoided cells need noAvoid, special ones
// need bit 0 of passageAbilities.
bool navCellWalkable(const NavPathRecord& record, std::uint8_t cell) {
    switch (navCellKind(cell)) {
    case kNavCellFree: return true;
    case kNavCellAvoid: return record.noAvoid;
    case kNavCellSpecial: return (record.passageAbilities & 1u) != 0;
    default: return false;
    }
}

// The search runs backwards, so `from` is the cell the character would step into, and its kind
// sets the cost. Stepping from an avoided cell onto a free one therefore costs the normal amount,
// while going from a free cell into an avoided one is priced as blocked.
int navCellStepCost(const NavPathRecord& record, std::uint8_t from, std::uint8_t to, int direction) {
    const std::uint8_t kind = navCellKind(from);
    if (kind == kNavCellAvoid && !record.noAvoid) {
        return navCellKind(to) == kNavCellAvoid ? kNavGatedCost : kNavBlockedCost;
    }
    if (kind == kNavCellBlocked || (kind == kNavCellSpecial && (record.passageAbilities & 1u) == 0)) {
        return kNavBlockedCost;
    }
    return kNavDirections[static_cast<std::size_t>(direction)].cost;
}

void navResetGrids(NavWorld& world) {
    for (NavWorldRoom& room : world.rooms) {
        for (std::size_t g = 0; g < room.mesh.grids.size() && g < room.states.size(); ++g) {
            NavGridState& state = room.states[g];
            // All links start closed, and only those named by a gate entry with no kind bits open
            // again. Byte 0x43 opens slot 3, while 0x13 leaves it closed.
            state.closedLinks = 0xFFFFFFFFu;
            const bool expired = world.clock - state.stamp > 2.0f;
            const std::size_t count = usableGateCount(room.mesh.grids[g], state);
            for (std::size_t e = 0; e < count; ++e) {
                std::array<std::uint8_t, 4>& gate = state.gates[e];
                if ((gate[0] & kNavGateKindBits) != 0) continue;
                state.closedLinks &= ~(1u << (gate[0] & 31));
                // A disabled gate comes back once the grid's stamp is more than 2 behind the
                // clock. Until then its link bit is open, but navEdgeCost skips the entry.
                if (expired) gate[0] = static_cast<std::uint8_t>(gate[0] & ~kNavGateDisabled);
            }
        }
    }
}

// Prices travel in the direction from `from` to `to`, using the gates of `from`. The result is the
// distance between centres, the gated cost when only an ability is lacking, or the blocked cost.
int navEdgeCost(const NavWorld& world, const NavPathRecord& record, std::uint16_t from, std::uint16_t to) {
    const assets::NavGrid* a = navGridById(world, from);
    const assets::NavGrid* b = navGridById(world, to);
    const NavGridState* state = navGridStateById(world, from);
    if (!a || !b || !state || navGridBlocked(*a) || navGridBlocked(*b)) return kNavBlockedCost;
    if ((record.routeAbilities & 1u) == 0 && (navGridGated(*a) || navGridGated(*b))) return kNavGatedCost;
    const int slot = slotNaming(*a, to);
    if (slot >= 0) {
        const std::size_t count = usableGateCount(*a, *state);
        if (((state->closedLinks >> slot) & 1u) != 0 || count == 0) return kNavBlockedCost;
        bool usable = false;
        bool lacking = false;
        for (std::size_t e = 0; e < count; ++e) {
            const auto& gate = state->gates[e];
            // The mask includes the kind bits, so an entry with either of them set cannot match a
            // slot below 16.
            if ((gate[0] & 0x3F) != slot || (gate[0] & kNavGateDisabled) != 0) continue;
            // One entry that needs no ability, or one that is held, is enough to make the link
            // usable, whatever the others need.
            if (gate[1] == 0 || abilityIn(gate[1], record.routeAbilities)) {
                usable = true;
            } else {
                lacking = true;
            }
        }
        // Keeping gated apart from blocked lets navFindPath tell a missing ability from a plain
        // dead end.
        if (!usable) return lacking ? kNavGatedCost : kNavBlockedCost;
    }
    const float dx = gridCentreAxis(a->x, a->width, world.cellSize) - gridCentreAxis(b->x, b->width, world.cellSize);
    const float dy = (static_cast<float>(a->y + a->height / 2) - static_cast<float>(b->y + b->height / 2)) / 256.0f *
                     world.heightScale;
    const float dz = gridCentreAxis(a->z, a->depth, world.cellSize) - gridCentreAxis(b->z, b->depth, world.cellSize);
    // The fraction is dropped when the distance becomes a cost: offsets 3, 0 and 4 give 5, and 5.9
    // would also give 5.
    const double distance = std::sqrt(double{dx} * dx + double{dy} * dy + double{dz} * dz);
    // A distance the cost cannot hold (or NaN from a broken room header) saturates.
    return distance < kMaxCost ? static_cast<int>(distance) : kMaxCost;
}

// Queues a grid or moves it in the queue. The key is the lower of the old and new values: a
// settled grid with h 10 inserted at 40 gets k 10 and h 40, a rise to pass on, while one inserted
// at 6 gets 6 for both, a plain improvement.
void navInsertGridNode(NavPathRecord& record, std::uint16_t id, int h) {
    NavGridNode* node = navGridNode(record, id);
    if (!node) return;
    const std::uint16_t value = static_cast<std::uint16_t>(saturate(h));
    if (node->tag == kNavNew) {
        node->k = value;
        node->tag = kNavOpenStale;
    } else if (isOpen(node->tag)) {
        node->k = std::min(node->k, value);
        removeFromGridOpen(record, id);
    } else {
        node->k = std::min(node->h, value);
        node->tag = kNavOpen;
    }
    // Set only after the key, which needs the old h of a settled node.
    node->h = value;
    const std::uint16_t key = node->k;
    // Keeps the list sorted by k, with a new id behind equal keys, so that navGridStep can take
    // the front as the cheapest.
    const auto at = std::upper_bound(record.gridOpen.begin(), record.gridOpen.end(), key,
                                     [&](std::uint16_t k, std::uint16_t other) { return k < record.gridNodes[other].k; });
    record.gridOpen.insert(at, id);
}

// Works out the entry cell of a grid and of the stale grids its back pointers lead through, since
// each depends on the one before it. False means that a lookup failed.
bool navEntryCell(NavWorld& world, NavPathRecord& record, std::uint16_t id) {
    // Walked as a list rather than by recursion: a chain of stale back pointers can be as
    // long as the world has grids.
    std::vector<std::uint16_t> chain;
    std::uint16_t current = id;
    while (true) {
        NavGridNode* node = navGridNode(record, current);
        if (!node) return false;
        // Marking the grid before following its back pointer also ends a loop: coming round again
        // meets a tag that is no longer stale.
        if (node->tag == kNavOpenStale) node->tag = kNavOpen;
        chain.push_back(current);
        const NavGridNode* back = navGridNode(record, node->back);
        if (node->back == current || !back || back->tag != kNavOpenStale) break;
        current = node->back;
    }
    // The grid nearest the goal comes first, because entryCellFrom reads the entry cell of the
    // back grid.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!entryCellFrom(world, record, *it)) return false;
    }
    return true;
}

// Settles the cheapest open grid and updates its neighbours. False tells the caller to stop,
// either because nothing is left open or because an entry cell could not be worked out.
bool navGridStep(NavWorld& world, NavPathRecord& record) {
    if (record.gridOpen.empty()) return false;
    const std::uint16_t x = record.gridOpen.front();
    record.gridOpen.erase(record.gridOpen.begin());
    NavGridNode& node = record.gridNodes[x];
    node.tag = kNavClosed;
    // Only a root points to itself, and its entry is the goal cell.
    if (node.back == x) {
        record.entryCells[x] = static_cast<std::uint8_t>(record.goalCell);
    } else if (!navEntryCell(world, record, x)) {
        return false;
    }
    const assets::NavGrid* grid = navGridById(world, x);
    if (!grid) return !record.gridOpen.empty();
    const int kOld = node.k;
    // A grid linked to itself is no neighbour: the goal would raise its own cost through the
    // link, hand its back pointer to a grid that leads back to it, and the search would pass
    // the same costs round that loop for good.
    if (kOld < node.h) {
        forEachLink(*grid, [&](int, std::uint16_t y) {
            const NavGridNode* other = navGridNode(record, y);
            // The cost has risen, so a cheaper way is sought first, among visited neighbours whose
            // cost is below the old key.
            if (y == x || !other || other->tag == kNavNew || other->h >= kOld) return;
            // Priced from x to y, the way the character would travel, with y's remaining cost
            // added.
            const int sum = saturate(other->h + navEdgeCost(world, record, x, y));
            if (sum < node.h) {
                node.back = y;
                node.h = static_cast<std::uint16_t>(sum);
            }
        });
    }
    // A grid with a key this high is settled but passes no cost on, so the search does not spread
    // through it.
    if (kOld < kNavWallKey) {
        const bool lower = kOld == node.h;
        forEachLink(*grid, [&](int, std::uint16_t y) {
            NavGridNode* other = navGridNode(record, y);
            if (y == x || !other) return;
            // The reverse of the lookup above: the neighbour would travel into x, so its own gates
            // decide.
            const int c = navEdgeCost(world, record, y, x);
            const int t = saturate(node.h + c);
            const auto reopen = [&](int h) {
                other->back = x;
                navInsertGridNode(record, y, h);
                // A new back pointer makes the old entry cell invalid, so the grid goes back to
                // stale and navEntryCell works it out again.
                if (other->tag == kNavOpen) other->tag = kNavOpenStale;
            };
            if (lower) {
                // A settled cost spreads to an unvisited neighbour, to one that already depends on
                // x but holds another sum, and to one that gets cheaper through x.
                if (other->tag == kNavNew || (other->back == x && t != other->h) || (other->back != x && t < other->h)) {
                    reopen(t);
                }
            } else if (other->tag == kNavNew) {
                reopen(t);
            } else if (other->back == x) {
                if (t != other->h) reopen(t);
            } else if (t < other->h) {
                // x could improve this neighbour, but its own cost has just risen. Queuing x again
                // with k equal to h lets it spread as a settled cost on a later step.
                navInsertGridNode(record, x, node.h);
            } else if (other->tag == kNavClosed && kOld < other->h && saturate(c + other->h) < node.h) {
                // This settled neighbour might lower x, so it is queued again to offer its cost on
                // its own turn.
                navInsertGridNode(record, y, other->h);
            }
        });
    }
    return !record.gridOpen.empty();
}

// Picks the portal cell through which to leave the start grid for the next one on the route. True
// with exitCell still kNavNone means that no portal qualified; navBuildLegs then closes the link
// and looks for another neighbour.
bool navSelectExitCell(NavWorld& world, NavPathRecord& record) {
    record.exitCell = kNavNone;
    const NavGridNode* startNode = navGridNode(record, record.startGrid);
    if (!startNode) return false;
    const std::uint16_t n = startNode->back;
    const NavGridNode* nNode = navGridNode(record, n);
    const assets::NavGrid* start = navGridById(world, record.startGrid);
    const assets::NavGrid* next = navGridById(world, n);
    if (n == record.startGrid || !nNode || !start || !next) return false;
    // The score below needs the next grid's entry cell, which may not be worked out yet.
    if (nNode->tag == kNavOpenStale && !navEntryCell(world, record, n)) return false;
    const NavGridState* state = navGridStateById(world, record.startGrid);
    const NavGridState* nextState = navGridStateById(world, n);
    if (!state || !nextState || start->width == 0 || next->width == 0) return false;
    if (!navGridFits(*start) || !navGridFits(*next)) return false;
    if (start->cells.empty()) return true;
    const int entry = record.entryCells[n];
    const long long ex = next->x + entry % next->width;
    const long long ez = next->z + entry / next->width;
    const int startColumn = record.startCell % start->width;
    const int startRow = record.startCell / start->width;
    // The landing cell is tested only while the next grid's stamp is at most 1 behind the clock.
    const bool checkCrossing = world.clock - nextState->stamp <= 1.0f;
    int best = -1;
    long long bestScore = 0;
    for (const std::uint8_t cell : state->portals) {
        const std::uint8_t byte = start->cells[cell];
        if (!navCellPortal(byte) || !navCellWalkable(record, byte)) continue;
        const auto* gate = cellGate(*start, *state, byte);
        if (!gate || start->links[(*gate)[0] & 0x0F] != n || ((*gate)[0] & kNavGateDisabled) != 0) continue;
        const int column = static_cast<int>(cell) % start->width;
        const int row = static_cast<int>(cell) / start->width;
        if (checkCrossing) {
            // Gate bytes 2 and 3 are signed column and row steps across the border. Start x 10,
            // column 3, step 1 and next x 14 give column 0 of the next grid; byte 0xFF means -1.
            const int nc = start->x + column + static_cast<std::int8_t>((*gate)[2]) - next->x;
            const int nr = start->z + row + static_cast<std::int8_t>((*gate)[3]) - next->z;
            if (nc < 0 || nr < 0 || nc >= next->width || nr >= next->depth) continue;
            if (!navCellWalkable(record, next->cells[static_cast<std::size_t>(nr * next->width + nc)])) continue;
        }
        const long long dc = column - startColumn, dr = row - startRow;
        const long long wx = start->x + column - ex, wz = start->z + row - ez;
        // Adds the squared distances to the start cell and to the next grid's entry: a portal 3
        // cells from one and 1 from the other scores 9 + 1 = 10.
        long long score = dc * dc + dr * dr + wx * wx + wz * wz;
        const std::uint8_t ability = (*gate)[1];
        // A portal needing an ability that is not held stays possible but counts as 500 cells
        // further, squared, so it wins only when the usable ones are far worse or absent.
        if (ability != 0 && !abilityIn(ability, record.routeAbilities)) score += 250000;
        if (best < 0 || score < bestScore) {
            best = static_cast<int>(cell);
            bestScore = score;
        }
    }
    if (best >= 0) record.exitCell = static_cast<std::uint16_t>(best);
    return true;
}

// The cell counterpart of navInsertGridNode, with the same key rule. The order also counts the
// distance to the start cell, which draws the search toward it.
void navInsertCellNode(const NavWorld& world, NavPathRecord& record, int cell, int h) {
    if (cell < 0 || cell >= static_cast<int>(kNavMaxGridCells)) return;
    NavCellNode& node = record.cellNodes[static_cast<std::size_t>(cell)];
    const std::uint16_t value = static_cast<std::uint16_t>(saturate(h));
    if (node.tag == kNavNew) {
        node.k = value;
    } else if (isOpen(node.tag)) {
        node.k = std::min(node.k, value);
        removeFromCellOpen(record, static_cast<std::uint8_t>(cell));
    } else {
        node.k = std::min(node.h, value);
    }
    node.tag = kNavOpenStale;
    node.h = value;
    int heuristic = 0;
    const assets::NavGrid* grid = navGridById(world, record.startGrid);
    if (grid && grid->width != 0 && record.startCell != kNavNone) {
        // Straight distance in cells, rounded down: 3 columns and 4 rows away give 5, so a key of
        // 12 is filed under 17.
        const int dc = cell % grid->width - record.startCell % grid->width;
        const int dr = cell / grid->width - record.startCell / grid->width;
        heuristic = static_cast<int>(std::sqrt(static_cast<double>(dr * dr + dc * dc)));
    }
    node.f = static_cast<std::uint16_t>(saturate(node.k + heuristic));
    const auto before = [&](std::uint8_t other) {
        const NavCellNode& o = record.cellNodes[other];
        // Sorted by f, then by k; a cell equal in both goes behind those already there.
        return o.f < node.f || (o.f == node.f && o.k <= node.k);
    };
    const auto at = std::partition_point(record.cellOpen.begin(), record.cellOpen.end(), before);
    record.cellOpen.insert(at, static_cast<std::uint8_t>(cell));
}

// Lays one cell of the line from the exit: gives it the cost through `from`, settles it if it can
// be walked on, and opens its unvisited neighbours. Returns the cell, which is the next call's
// `from`, or -1 when it falls outside the grid.
int navProcessCell(const NavWorld& world, NavPathRecord& record, int column, int row, int from, int step) {
    const assets::NavGrid* grid = startGridOf(world, record);
    if (!grid || column < 0 || row < 0 || column >= grid->width || row >= grid->depth) return -1;
    if (from < 0 || static_cast<std::size_t>(from) >= grid->cells.size()) return -1;
    const int cell = row * grid->width + column;
    const std::uint8_t fromKind = navCellKind(grid->cells[static_cast<std::size_t>(from)]);
    int cost = step;
    // The kind of `from` overrides the step cost, since the character would enter that cell on the
    // way to the exit.
    if (fromKind == kNavCellAvoid && !record.noAvoid) cost = kNavGatedCost;
    if (fromKind == kNavCellSpecial && (record.passageAbilities & 1u) == 0) cost = kNavGatedCost;
    if (fromKind == kNavCellBlocked) cost = kNavBlockedCost;
    navInsertCellNode(world, record, cell, cost + record.cellNodes[static_cast<std::size_t>(from)].h);
    NavCellNode& node = record.cellNodes[static_cast<std::size_t>(cell)];
    const std::uint8_t byte = grid->cells[static_cast<std::size_t>(cell)];
    if (navCellWalkable(record, byte)) {
        // A walkable line cell is settled at once, without waiting for its turn in the queue.
        // Another stays open for navCellStep to handle.
        removeFromCellOpen(record, static_cast<std::uint8_t>(cell));
        node.tag = kNavClosed;
    }
    // Set after the insertion, replacing the pointer it may have got as a neighbour. For the exit,
    // `from` is the cell itself, which makes it the root.
    node.back = static_cast<std::uint8_t>(from);
    for (std::size_t d = 0; d < kNavDirections.size(); ++d) {
        const int qc = column + kNavDirections[d].column;
        const int qr = row + kNavDirections[d].row;
        if (qc < 0 || qr < 0 || qc >= grid->width || qr >= grid->depth) continue;
        const int q = qr * grid->width + qc;
        NavCellNode& other = record.cellNodes[static_cast<std::size_t>(q)];
        // Cells already visited keep their cost; the next cell of the line is opened here and then
        // priced again by its own call.
        if (other.tag != kNavNew) continue;
        other.back = static_cast<std::uint8_t>(cell);
        const int c = navCellStepCost(record, byte, grid->cells[static_cast<std::size_t>(q)], static_cast<int>(d));
        navInsertCellNode(world, record, q, c + node.h);
    }
    return cell;
}

// The cell version of navGridStep, with up to eight neighbours in place of links and no entry
// cells to work out.
bool navCellStep(const NavWorld& world, NavPathRecord& record) {
    const assets::NavGrid* grid = startGridOf(world, record);
    if (record.cellOpen.empty() || !grid) return false;
    const std::uint8_t x = record.cellOpen.front();
    record.cellOpen.erase(record.cellOpen.begin());
    NavCellNode& node = record.cellNodes[x];
    node.tag = kNavClosed;
    const int kOld = node.k;
    const int column = x % grid->width;
    const int row = x / grid->width;
    const std::uint8_t byte = grid->cells[x];
    const auto forEachNeighbour = [&](auto visit) {
        for (std::size_t d = 0; d < kNavDirections.size(); ++d) {
            const int qc = column + kNavDirections[d].column;
            const int qr = row + kNavDirections[d].row;
            if (qc < 0 || qr < 0 || qc >= grid->width || qr >= grid->depth) continue;
            const int y = qr * grid->width + qc;
            visit(static_cast<std::uint8_t>(y), static_cast<int>(d));
        }
    };
    if (kOld < node.h) {
        forEachNeighbour([&](std::uint8_t y, int d) {
            const NavCellNode& other = record.cellNodes[y];
            if (other.tag == kNavNew || other.h >= kOld) return;
            // Here the step runs from the neighbour to x, so the direction is mirrored: the
            // directions must be listed so that d and 7 - d are opposite.
            const int sum = saturate(other.h + navCellStepCost(record, grid->cells[y], byte, 7 - d));
            if (sum < node.h) {
                node.back = y;
                node.h = static_cast<std::uint16_t>(sum);
            }
        });
    }
    if (kOld < kNavWallKey) {
        const bool lower = kOld == node.h;
        forEachNeighbour([&](std::uint8_t y, int d) {
            NavCellNode& other = record.cellNodes[y];
            const int c = navCellStepCost(record, byte, grid->cells[y], d);
            const int t = saturate(node.h + c);
            const auto reopen = [&] {
                other.back = x;
                navInsertCellNode(world, record, y, t);
            };
            if (lower) {
                if (other.tag == kNavNew || (other.back == x && t != other.h) || (other.back != x && t < other.h)) reopen();
            } else if (other.tag == kNavNew) {
                reopen();
            } else if (other.back == x) {
                if (t != other.h) reopen();
            } else if (t < other.h) {
                // As with grids, x waits for another turn with k equal to h before it may improve
                // this neighbour.
                navInsertCellNode(world, record, x, node.h);
            } else if (other.tag == kNavClosed && kOld < other.h && saturate(c + other.h) < node.h) {
                navInsertCellNode(world, record, y, other.h);
            }
        });
    }
    return !record.cellOpen.empty();
}

// Gives each cell on the way from the start the last cell of its straight run. In width 8, the
// chain 0, 1, 2, 10, 18 turns at 2, so 0 and 1 end at 2, while 2, 10 and 18 end at 18.
void navMarkStraightRuns(NavPathRecord& record) {
    if (record.startCell >= kNavMaxGridCells) return;
    // The chain from the start toward the root, each cell once.
    std::vector<std::uint8_t> chain;
    std::array<bool, kNavMaxGridCells> seen{};
    std::uint8_t cell = static_cast<std::uint8_t>(record.startCell);
    // Stops at the root, which points to itself, and also at any loop in the back pointers.
    while (!seen[cell]) {
        seen[cell] = true;
        chain.push_back(cell);
        const std::uint8_t back = record.cellNodes[cell].back;
        if (back == cell) break;
        cell = back;
    }
    // The grid width is the offset of the step one row down.
    const int width = std::max<int>(record.neighbourOffsets[6], 1);
    const auto stepOf = [&](std::size_t i) {
        const int from = chain[i], to = chain[i + 1];
        return std::pair<int, int>(to % width - from % width, to / width - from / width);
    };
    const std::uint8_t last = chain.back();
    std::uint8_t end = last;
    record.cellNodes[last].runEnd = last;
    // Walked from the root back to the start, so the end of the run ahead is known when a cell is
    // reached; a change of step makes the turning cell the new end.
    for (std::size_t i = chain.size() - 1; i-- > 0;) {
        if (i + 2 < chain.size() && stepOf(i) != stepOf(i + 1)) end = chain[i + 1];
        record.cellNodes[chain[i]].runEnd = end;
    }
}

// Prepares the walk inside the start grid: chooses an exit, changing the neighbour if need be,
// then tries a straight line to it and searches the cells only when that line is not walkable.
bool navBuildLegs(NavWorld& world, NavPathRecord& record) {
    assets::NavGrid* grid = navGridById(world, record.startGrid);
    NavGridState* state = navGridStateById(world, record.startGrid);
    if (!grid || !state || grid->width == 0 || !navGridFits(*grid)) return false;
    if (record.startCell >= grid->cells.size()) return false;
    const int w = grid->width;
    // Entry 6 must stay the step one row down, because navMarkStraightRuns reads the width from
    // it.
    const std::array<int, 8> offsets{-w - 1, -w, 1 - w, -1, 1, w - 1, w, w + 1};
    for (std::size_t i = 0; i < offsets.size(); ++i) record.neighbourOffsets[i] = static_cast<std::int8_t>(offsets[i]);
    // Once the stamp is more than 1 behind the clock, avoided cells become free again, in the
    // world's own mesh. Their other bits are kept.
    if (world.clock - state->stamp > 1.0f) {
        for (std::uint8_t& cell : grid->cells) {
            if (navCellKind(cell) == kNavCellAvoid) cell = static_cast<std::uint8_t>(cell & ~kNavCellKindMask);
        }
    }
    // navFindPath reads this tag as the sign of success, so a settled tag from an earlier search
    // must not survive a failure below.
    record.cellNodes[record.startCell].tag = kNavNew;
    if (record.startGrid == record.goalGrid) {
        record.exitCell = record.goalCell;
    } else if (!navSelectExitCell(world, record)) {
        return false;
    }
    NavGridNode* start = navGridNode(record, record.startGrid);
    if (!start) return false;
    // The route's next grid offers no usable exit: close its link, repair the grid search, and try
    // the neighbour it settles on.
    for (int relink = 0; record.exitCell == kNavNone; ++relink) {
        if (relink == kMaxRelinks) return false;
        const std::uint16_t back = start->back;
        const int slot = slotNaming(*grid, back);
        if (slot >= 0) state->closedLinks |= 1u << slot;
        // The raised h leaves the old cost as the key, so the next step treats the start as risen
        // and looks for another way.
        if (start->tag == kNavClosed) navInsertGridNode(record, record.startGrid, std::max<int>(start->h, kNavGatedCost));
        if (NavGridNode* backNode = navGridNode(record, back); backNode && backNode->tag == kNavClosed) {
            // Queued at its own cost, the neighbour spreads again and prices the start through the
            // link that is now closed.
            navInsertGridNode(record, back, backNode->h);
        }
        for (std::size_t steps = 0; !record.gridOpen.empty() && steps < kRepairVisits * navTotalGrids(world); ++steps) {
            // Once the start is settled, no open grid with a key at or above its cost can improve
            // it.
            if (start->tag == kNavClosed && record.gridNodes[record.gridOpen.front()].k >= start->h) break;
            if (!navGridStep(world, record)) break;
        }
        // The same neighbour again means that the repair found no other way out.
        if (start->back == back) return false;
        if (!navSelectExitCell(world, record)) return false;
    }
    if (record.exitCell >= grid->cells.size()) return false;
    for (NavCellNode& node : record.cellNodes) node.tag = kNavNew;
    record.cellOpen.clear();
    const int exit = record.exitCell;
    const int exitColumn = exit % w, exitRow = exit / w;
    // navProcessCell adds the step to the h of `from`, which is the exit itself in this first
    // call, so it must be zero.
    record.cellNodes[static_cast<std::size_t>(exit)].h = 0;
    navProcessCell(world, record, exitColumn, exitRow, exit, 0);
    const int startCell = record.startCell;
    if (startCell == exit) {
        record.cellNodes[static_cast<std::size_t>(exit)].runEnd = static_cast<std::uint8_t>(exit);
        return true;
    }
    // Bresenham's line from the exit to the start, along the longer axis.
    const int endColumn = startCell % w, endRow = startCell / w;
    const int dx = std::abs(endColumn - exitColumn), dz = std::abs(endRow - exitRow);
    const int sx = endColumn > exitColumn ? 1 : -1, sz = endRow > exitRow ? 1 : -1;
    const bool alongX = dx >= dz;
    const int major = alongX ? dx : dz, minor = alongX ? dz : dx;
    // From column 0, row 0 to column 5, row 2, the error starts at 2 and the steps are straight,
    // diagonal, straight, diagonal, straight.
    int error = major / 2;
    int column = exitColumn, row = exitRow, previous = exit;
    bool clear = true;
    for (int i = 0; i < major; ++i) {
        bool diagonal = false;
        error -= minor;
        if (error < 0) {
            error += major;
            diagonal = true;
        }
        if (alongX) {
            column += sx;
            if (diagonal) row += sz;
        } else {
            row += sz;
            if (diagonal) column += sx;
        }
        // A straight step costs 2 and a diagonal one 3, so that line adds up to 3 * 2 + 2 * 3 =
        // 12.
        previous = navProcessCell(world, record, column, row, previous, diagonal ? 3 : 2);
        if (previous < 0) return false;
        // The line goes on past an obstacle, so the start cell still gets a cost and a way back
        // for the search to improve.
        if (!navCellWalkable(record, grid->cells[static_cast<std::size_t>(previous)])) clear = false;
    }
    std::uint8_t cell = static_cast<std::uint8_t>(startCell);
    for (std::size_t i = 0; i < kNavMaxGridCells; ++i) {
        // The whole line counts as one run ending at the exit, although its steps may vary in
        // direction.
        record.cellNodes[cell].runEnd = static_cast<std::uint8_t>(exit);
        if (cell == exit) break;
        cell = record.cellNodes[cell].back;
    }
    record.cellNodes[static_cast<std::size_t>(exit)].runEnd = static_cast<std::uint8_t>(exit);
    if (clear) return true;
    // Nothing left open after the line means the search has no seed to grow from: no leg.
    if (record.cellOpen.empty()) return false;
    NavCellNode& startNode = record.cellNodes[static_cast<std::size_t>(startCell)];
    for (std::size_t steps = 0; !record.cellOpen.empty() && steps < kRepairVisits * grid->cells.size(); ++steps) {
        // Ends once the start cell is settled and the lowest estimate left is no better than its
        // cost.
        if (startNode.tag == kNavClosed && record.cellNodes[record.cellOpen.front()].f >= startNode.h) break;
        navCellStep(world, record);
    }
    if (startNode.tag != kNavClosed || startNode.h > kNavMaxPathCost) return false;
    // The search may have changed the back pointers, so the single run set above is replaced with
    // the real turns.
    navMarkStraightRuns(record);
    return true;
}

bool navSearchGrids(NavWorld& world, NavPathRecord& record) {
    ensureTables(world, record);
    const std::size_t total = navTotalGrids(world);
    // Resetting the tags is enough, because costs and keys of an unvisited node are not read
    // before an insertion sets them.
    for (std::size_t id = 0; id < total; ++id) record.gridNodes[id].tag = kNavNew;
    record.gridOpen.clear();
    NavGridNode* goal = navGridNode(record, record.goalGrid);
    NavGridNode* start = navGridNode(record, record.startGrid);
    if (!goal || !start) return false;
    // Pointing to itself marks the goal as the root, which navGridStep tests for.
    goal->back = record.goalGrid;
    navInsertGridNode(record, record.goalGrid, 0);
    for (std::size_t steps = 0; start->tag != kNavClosed && steps < total; ++steps) {
        if (!navGridStep(world, record)) break;
    }
    // Zeroed before the legs are built, so the age test there compares the clock itself with 1.
    if (NavGridState* state = navGridStateById(world, record.startGrid)) state->stamp = 0;
    return navBuildLegs(world, record);
}

// Returns 0 when already in the goal cell, 1 without a path, 2 when a gate needs an ability, and 3
// when the record was left for the follower. followState tells the cases of 3 apart: 2 for a
// finished leg, 4 for a nearby grid to walk to, 1 when the grid may not be entered.
int navFindPath(NavWorld& world, NavPathRecord& record, const float* from, const float* to) {
    record.startGrid = kNavNone;
    record.goalGrid = kNavNone;
    record.followState = 1;
    if (world.rooms.empty()) return 1;
    // Only the start is widened, so a character slightly off the grids can be led back, while the
    // goal must lie in one.
    const NavLocation start = navLocate(world, from, 2 * record.dropTolerance, true);
    const NavLocation goal = navLocate(world, to, 2 * record.dropTolerance, false);
    record.startRoom = start.room;
    record.startGrid = start.grid;
    record.startCell = start.cell;
    record.goalRoom = goal.room;
    record.goalGrid = goal.grid;
    record.goalCell = goal.cell;
    const auto enterable = [&](const assets::NavGrid& grid) {
        return !navGridBlocked(grid) && (!navGridGated(grid) || (record.passageAbilities & 1u) != 0);
    };
    if (!start.found) {
        if (start.nearGrid < 0 || !goal.found) return 1;
        record.startGrid = static_cast<std::uint16_t>(start.nearGrid);
        const assets::NavGrid* near = navGridById(world, record.startGrid);
        if (!near) return 1;
        if (enterable(*near)) record.followState = 4;
        return 3;
    }
    const assets::NavGrid* grid = navGridById(world, record.startGrid);
    if (!goal.found || !grid) return 1;
    if (!enterable(*grid)) return 3;
    if (record.startGrid == record.goalGrid && record.startCell == record.goalCell) {
        record.followState = 0;
        return 0;
    }
    // Must come before the search, because edge costs read the link bits and gate flags set here.
    navResetGrids(world);
    navSearchGrids(world, record);
    // The return value above is not used; a settled start cell is what shows that a leg was built.
    if (record.cellNodes[record.startCell].tag == kNavClosed) {
        record.followState = 2;
        return 3;
    }
    const NavGridNode* node = navGridNode(record, record.startGrid);
    // A start grid settled below the gated cost did have a route, so no missing ability explains
    // the failure.
    if (!node || node->tag != kNavClosed || node->h < kNavGatedCost) return 1;
    const int slot = slotNaming(*grid, node->back);
    if (slot < 0) return 1;
    const NavGridState* state = navGridStateById(world, record.startGrid);
    if (!state || usableGateCount(*grid, *state) == 0) return 2;
    for (std::size_t e = 0; e < usableGateCount(*grid, *state); ++e) {
        const auto& gate = state->gates[e];
        if ((gate[0] & 0x3F) != slot) continue;
        // An entry on this link that needs nothing, or an ability in passageAbilities, means that
        // the gate is not what stops the character.
        if (gate[1] == 0 || abilityIn(gate[1], record.passageAbilities)) return 1;
    }
    return 2;
}

}  // namespace vorel::runtime
