// The session's vehicles: the vehicle data table, the runner's vehicle set loaded from the
// level, and its settling once the startup scripts have asked for their states.
#include "game/session/level_session.hpp"

#include "assets/table.hpp"

namespace game_level {

void LevelSession::loadVehicleTable() {
    const auto table = archive.parseIfPresent("tables/tablescharacters.bxls", vorel::assets::parseTable);
    if (!table) return;
    vehicleRows = vorel::runtime::parseVehicleTable(*table);
    for (const vorel::runtime::VehicleTableRow& row : vehicleRows) vehicleNames.push_back(row.name);
}

void LevelSession::loadVehicleSet() { vehicles->set().load(level, classLookup, vehicleRows); }

void LevelSession::settleVehicles() { vehicles->set().settle(); }

}  // namespace game_level
