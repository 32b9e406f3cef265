/*
 * Works out what a character following a path does next, one step per call. navFollow picks the
 * handler from record.followState: 4 walks onto the start grid, 2 follows cell runs inside a grid,
 * 3 crosses a gate into the next grid, 0 has arrived. The handlers move the record between these
 * states, so the same record must be passed in again on the next call. The returned status is 0 on
 * arrival, 2 when the way is refused, 3 to wait, 4 to walk and 5 plus the ability at a gate.
 */
#include "runtime/ai/nav_follow.hpp"

#include <cmath>
#include <numbers>

namespace vorel::runtime {

namespace {

// State 1 has no handler of its own and lands here again, so a stopped record stays stopped until
// something else sets followState.
NavFollowStep stop(NavPathRecord& record) {
    record.followState = 1;
    return {};
}

// Headings count 256 to the full turn, measured from +z towards +x: a target straight along +x
// gives 64, along -x gives -64. Negative values are not wrapped here.
NavFollowStep toward(int status, const float* position, const std::array<float, 3>& target) {
    NavFollowStep step;
    step.status = status;
    step.target = target;
    const double angle = std::atan2(double{target[0]} - position[0], double{target[2]} - position[2]);
    // A position or target that is not a number (a damaged room record or placement) faces 0
    // rather than reaching an undefined conversion.
    step.heading = std::isnan(angle) ? 0 : static_cast<int>(std::trunc(angle * 128.0 / std::numbers::pi));
    return step;
}

// Leaves followState alone, so the next call tries the same handler again.
NavFollowStep waitStep() {
    NavFollowStep step;
    step.status = 3;
    return step;
}

float floorHeight(const NavWorld& world, const assets::NavGrid& grid) {
    return static_cast<float>(grid.y) / 256.0f * world.heightScale + world.origin[1];
}

// Centre of the cell at world cell coordinates (x, z), at the grid's floor.
std::array<float, 3> cellCentre(const NavWorld& world, const assets::NavGrid& grid, int x, int z) {
    return {(static_cast<float>(x) + 0.5f) * world.cellSize + world.origin[0], floorHeight(world, grid),
            (static_cast<float>(z) + 0.5f) * world.cellSize + world.origin[2]};
}

// The character's column and row in the grid; false outside it.
bool cellOf(const NavWorld& world, const assets::NavGrid& grid, const float* position, int& column, int& row) {
    const float c = world.cellSize;
    const double x = std::trunc((position[0] - (static_cast<float>(grid.x) * c + world.origin[0])) / c);
    const double z = std::trunc((position[2] - (static_cast<float>(grid.z) * c + world.origin[2])) / c);
    // Written as a negated test so that a NaN, for which every comparison is false, is turned away
    // before the casts to int.
    if (!(x >= 0 && x < grid.width && z >= 0 && z < grid.depth)) return false;
    column = static_cast<int>(x);
    row = static_cast<int>(z);
    return true;
}

// Null when the index is past the grid's gate count or past the gates held in the state; callers
// must check.
const std::array<std::uint8_t, 4>* gateAt(const assets::NavGrid& grid, const NavGridState& state, std::size_t index) {
    return index < std::min<std::size_t>(navGateCount(grid), state.gates.size()) ? &state.gates[index] : nullptr;
}

// Ability 0 asks for nothing. Others need their own bit, so ability 3 needs the bit of value 8; 32
// and above are refused before the shift.
bool passes(const NavPathRecord& record, std::uint8_t ability) {
    return ability == 0 || (ability < 32 && ((record.passageAbilities >> ability) & 1u) != 0);
}

bool enterable(const NavPathRecord& record, const assets::NavGrid& grid) {
    return !navGridBlocked(grid) && (!navGridGated(grid) || (record.passageAbilities & 1u) != 0);
}

// Starts the crossing of a gate. The low four bits of gate byte 0 choose the link to the next
// grid, byte 1 is the ability needed, and bytes 2 and 3 are signed cell offsets to the landing
// cell.
NavFollowStep transition(NavWorld& world, NavPathRecord& record, const assets::NavGrid& grid, const float* position,
                         const std::array<std::uint8_t, 4>& gate) {
    const std::uint8_t ability = gate[1];
    const assets::NavGrid* next = navGridById(world, grid.links[gate[0] & 0x0F]);
    if (passes(record, ability) && (gate[0] & kNavGateKindBits) == 0 && next &&
        (!navGridGated(*next) || (record.passageAbilities & 1u) != 0)) {
        // A blocked grid may open again, so this waits with the record unchanged instead of giving
        // up.
        if (navGridBlocked(*next)) return waitStep();
        int column = 0, row = 0;
        if (!cellOf(world, grid, position, column, row)) return stop(record);
        record.followState = 3;
        // The offsets are signed bytes, so 255 means -1. With grid.x 10, column 7 and offset 1 the
        // target is world column 18.
        record.target = cellCentre(world, *next, grid.x + column + static_cast<std::int8_t>(gate[2]),
                                   grid.z + row + static_cast<std::int8_t>(gate[3]));
        return toward(static_cast<std::uint8_t>(5 + ability), position, record.target);
    }
    NavFollowStep step;
    step.status = 2;
    // With status 2 the heading is no direction but the reason: the number of the lacking ability,
    // or 255 for another obstacle.
    step.heading = passes(record, ability) ? 255 : ability;
    return step;
}

bool startClosedWithin(const NavPathRecord& record) {
    const NavCellNode& node = record.cellNodes[record.startCell];
    return node.tag == kNavClosed && node.h <= kNavMaxPathCost;
}

// Handles standing on the exit cell first, then moves the start cell on along its run, replans if
// the leg no longer holds, and finally heads for the end of the current run.
NavFollowStep followInGrid(NavWorld& world, NavPathRecord& record, const float* position) {
    assets::NavGrid* grid = navGridById(world, record.startGrid);
    NavGridState* state = navGridStateById(world, record.startGrid);
    if (!grid || !state || grid->width == 0 || !navGridFits(*grid)) return stop(record);
    int column = 0, row = 0;
    if (!cellOf(world, *grid, position, column, row)) return stop(record);
    const int cell = row * grid->width + column;
    const bool atGoal = record.startGrid == record.goalGrid;
    if (cell == record.exitCell) {
        // The goal cell need not be a portal, nor the goal grid have gates: standing on it
        // is arriving.
        if (atGoal) {
            record.followState = 0;
            NavFollowStep step;
            step.status = 0;
            return step;
        }
        const auto* gate = gateAt(*grid, *state, navCellEntry(grid->cells[static_cast<std::size_t>(cell)]));
        if (gate && ((*gate)[0] & kNavGateDisabled) == 0) {
            const NavGridNode* node = navGridNode(record, record.startGrid);
            // The gate must lead to the grid that the path names next, held in the node's back
            // field; otherwise the record no longer fits the place and following ends.
            if (((*gate)[0] & kNavGateKindBits) != 0 || !node || grid->links[(*gate)[0] & 0x0F] != node->back) {
                return stop(record);
            }
            return transition(world, record, *grid, position, *gate);
        }
    }
    // Reaching the end of a run makes that cell the start of the next, whose own runEnd gives the
    // new target.
    if (record.startCell < grid->cells.size() && cell == record.cellNodes[record.startCell].runEnd) {
        record.startCell = static_cast<std::uint16_t>(cell);
    }
    if (record.startCell >= grid->cells.size()) return stop(record);
    bool replan = false, mark = false;
    const NavCellNode& startNode = record.cellNodes[record.startCell];
    if (record.exitCell == kNavNone) {
        if (!startClosedWithin(record)) return stop(record);
    } else if (record.exitCell < grid->cells.size() &&
               navCellKind(grid->cells[record.exitCell]) == kNavCellSpecial) {
        if ((record.passageAbilities & 1u) == 0) {
            NavFollowStep step;
            step.status = 2;
            step.heading = 255;
            return step;
        }
        // A special exit whose start was not closed is replanned without marking the exit; a cost
        // over the limit also marks it.
        if (startNode.tag != kNavClosed) {
            if (atGoal) return stop(record);
            replan = true;
        } else if (startNode.h > kNavMaxPathCost) {
            replan = mark = true;
        }
    } else if (!startClosedWithin(record)) {
        replan = mark = true;
    }
    if (replan) {
        if (mark) {
            if (atGoal) return stop(record);
            if (record.exitCell < grid->cells.size() && navCellKind(grid->cells[record.exitCell]) == kNavCellFree) {
                // The flag goes into the world's grid, not the record, and must be set before
                // navBuildLegs runs below.
                grid->cells[record.exitCell] = static_cast<std::uint8_t>(grid->cells[record.exitCell] | kNavCellAvoid);
            }
        }
        state->stamp = world.clock;
        navBuildLegs(world, record);
        const std::uint8_t startByte = grid->cells[record.startCell];
        // Replanning found no exit, but the start cell is itself a portal, so the character
        // crosses there at once.
        if (record.exitCell == kNavNone && navCellPortal(startByte)) {
            record.exitCell = record.startCell;
            const auto* gate = gateAt(*grid, *state, navCellEntry(startByte));
            if (!gate) return stop(record);
            return transition(world, record, *grid, position, *gate);
        }
        if (!startClosedWithin(record)) return waitStep();
    }
    // Still on the exit cell, for example at a disabled gate: there is no run to walk, so wait.
    if (cell == record.exitCell) return waitStep();
    const std::uint8_t end = record.cellNodes[record.startCell].runEnd;
    // The run end is a cell number in row order: with width 8, cell 19 is column 3, row 2.
    record.target = cellCentre(world, *grid, grid->x + end % grid->width, grid->z + end / grid->width);
    return toward(4, position, record.target);
}

NavFollowStep crossGate(NavWorld& world, NavPathRecord& record, const float* position, bool lenient) {
    const assets::NavGrid* grid = navGridById(world, record.startGrid);
    const NavGridState* state = navGridStateById(world, record.startGrid);
    if (!grid || !state || record.exitCell >= grid->cells.size() || !navCellPortal(grid->cells[record.exitCell])) {
        return stop(record);
    }
    const auto* gate = gateAt(*grid, *state, navCellEntry(grid->cells[record.exitCell]));
    const std::uint8_t ability = gate ? (*gate)[1] : 0;
    const float dx = position[0] - record.target[0], dz = position[2] - record.target[2];
    // Keeps walking until within half a cell of the landing point, measured without height.
    if (std::sqrt(dx * dx + dz * dz) > 0.5f * world.cellSize) {
        return toward(static_cast<std::uint8_t>(5 + ability), position, record.target);
    }
    const NavGridNode* node = navGridNode(record, record.startGrid);
    const std::uint16_t nextId = node ? node->back : kNavNone;
    const assets::NavGrid* next = navGridById(world, nextId);
    if (!next) return stop(record);
    if (navInsideBox(position, navGridBox(world, *next))) {
        const int cell = navCellAt(world, *next, position);
        if (cell < 0) return stop(record);
        record.startCell = static_cast<std::uint16_t>(cell);
        record.startGrid = nextId;
        if (!enterable(record, *next)) return waitStep();
        navBuildLegs(world, record);
        if (record.cellNodes[record.startCell].tag != kNavClosed) return stop(record);
        record.followState = 2;
        // After a plain gate the walk goes on in this same call; after one that needed an ability
        // it waits until the next.
        return ability == 0 ? followInGrid(world, record, position) : waitStep();
    }
    // Near the landing point but outside the next grid's box: at about the right height the
    // crossing has failed, while a larger height difference may still close, so it waits.
    if (std::fabs(position[1] - record.target[1]) <= 0.999f || (lenient && ability == 0)) return stop(record);
    return waitStep();
}

NavFollowStep walkOntoGrid(NavWorld& world, NavPathRecord& record, const float* position) {
    const assets::NavGrid* grid = navGridById(world, record.startGrid);
    if (!grid) return {};
    const NavBox box = navGridBox(world, *grid);
    const int cell = navInsideBox(position, box) ? navCellAt(world, *grid, position) : -1;
    if (cell < 0) {
        const float dx = position[0] - box.centre[0], dz = position[2] - box.centre[2];
        // The box centre is reached, within about 0.32 units, yet no cell was found there, so
        // walking on would not help.
        if (dx * dx + dz * dz <= 0.1f) return stop(record);
        record.target = box.centre;
        return toward(4, position, record.target);
    }
    record.startCell = static_cast<std::uint16_t>(cell);
    // The grids are reset before the search, and the start cell is set before both because the
    // closed test below reads its node.
    navResetGrids(world);
    navSearchGrids(world, record);
    if (record.cellNodes[record.startCell].tag != kNavClosed) return stop(record);
    record.followState = 2;
    return followInGrid(world, record, position);
}

}  // namespace

NavFollowStep navFollow(NavWorld& world, NavPathRecord& record, const float* position, bool lenient) {
    switch (record.followState) {
    case 0: {
        NavFollowStep step;
        step.status = 0;
        return step;
    }
    case 2: return followInGrid(world, record, position);
    case 3: return crossGate(world, record, position, lenient);
    case 4: return walkOntoGrid(world, record, position);
    default: return stop(record);
    }
}

}  // namespace vorel::runtime
