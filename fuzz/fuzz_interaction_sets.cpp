// The interaction loaders over whatever level parses (super build-its, fast-travel pads with a
// few updates, rescue cats), the level doubling as the class level of its own objects, and the
// ability table over the same bytes read as a data table.
#include "assets/level.hpp"
#include "assets/path_name_hash.hpp"
#include "assets/table.hpp"
#include "runtime/interactions/ability_table.hpp"
#include "runtime/interactions/cat_rescue.hpp"
#include "runtime/interactions/fast_travel.hpp"
#include "runtime/interactions/super_buildits.hpp"
#include "tests/support/archive_writer.hpp"
#include "tests/support/scene_fixture.hpp"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

namespace {

// No models: every super build-it is without a zone.
vorel::assets::VaskArchive& emptyArchive() {
    static vorel::testsupport::FixtureArchive archive{vorel::testsupport::ArchiveWriter{}};
    return archive.archive();
}

void abilities(const std::vector<std::uint8_t>& bytes) {
    try {
        vorel::runtime::AbilityTable table;
        table.load(vorel::assets::parseTable(bytes));
        for (int ability = -1; ability < 66; ++ability) {
            static_cast<void>(table.startsLocked(ability));
            static_cast<void>(table.characterHas(0, ability));
        }
    } catch (const std::exception&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1 << 16) return 0;
    const std::vector<std::uint8_t> bytes(data, data + size);
    abilities(bytes);
    vorel::assets::Level level;
    try {
        level = vorel::assets::parseLevel(bytes);
    } catch (const std::exception&) {
        return 0;
    }
    if (level.objects.size() > 64) return 0;  // the loaders walk the level once per object
    // Classes whose names end in '!' have no class level.
    const auto lookup = [&level](const std::string& name) -> const vorel::assets::Level* {
        return !name.empty() && name.back() == '!' ? nullptr : &level;
    };
    vorel::assets::PlacedObjectState state;

    vorel::runtime::SuperBuilditSet buildits;
    buildits.load(emptyArchive(), level, lookup);
    vorel::runtime::applySuperBuilditLink(buildits, state);
    vorel::runtime::SuperBuilditInput use;
    use.enabled = true;
    use.usePressed = true;
    for (int i = 0; i < 3; ++i) static_cast<void>(buildits.update(state, use));
    static_cast<void>(vorel::runtime::superBuilditRecords(buildits));

    vorel::runtime::FastTravelPads pads;
    pads.load(level, lookup);
    vorel::runtime::FastTravelInput input;
    input.dt = 0.5f;
    input.free = true;
    input.usePressed = true;
    vorel::runtime::FastTravelPlayer player;
    for (const vorel::runtime::FastTravelPad& pad : pads.pads) static_cast<void>(pads.arrive(vorel::assets::nameHash(pad.owner)));
    for (int i = 0; i < 4; ++i) static_cast<void>(pads.update(state, input, player));

    vorel::runtime::CatRescueSet cats;
    cats.load(level, lookup);
    static_cast<void>(cats.update(0.1f));
    static_cast<void>(cats.cats());
    return 0;
}
