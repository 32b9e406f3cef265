// The combat rules' readers of game data: the fight moves and the takedown tables over a data
// table, and the attack clip over an animation. The first byte picks the reader. A table or
// animation that parses may still lack cells (a std::runtime_error naming the fault is the
// answer); an animation that parses must always give an attack clip.
#include "assets/anim.hpp"
#include "assets/table.hpp"
#include "runtime/player/attack_targets.hpp"
#include "runtime/player/character_air.hpp"
#include "runtime/player/player_attack.hpp"
#include "runtime/player/takedowns.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > 65536) return 0;
    const std::vector<std::uint8_t> bytes(data + 1, data + size);
    if (data[0] % 2 == 0) {
        vorel::assets::Table table;
        try {
            table = vorel::assets::parseTable(bytes);
        } catch (const std::exception&) {
            return 0;
        }
        try {
            const std::vector<vorel::runtime::FightMove> moves = vorel::runtime::fightMoves(table);
            if (moves.size() > 8) std::abort();
            static_cast<void>(vorel::runtime::fightMoveAbilities(moves));
        } catch (const std::runtime_error&) {
        }
        try {
            static_cast<void>(vorel::runtime::takedownTables(table));
        } catch (const std::runtime_error&) {
        }
        return 0;
    }
    vorel::assets::Animation animation;
    try {
        animation = vorel::assets::parseAnimation(bytes);
    } catch (const std::exception&) {
        return 0;
    }
    const vorel::runtime::AttackClip clip = vorel::runtime::makeAttackClip(122, animation);
    if (clip.rootForward.size() != std::size_t{clip.length} + 1 || !(clip.rate > 0)) std::abort();
    for (std::uint32_t n = 0; n <= clip.length + 1 && n < 4096; ++n) static_cast<void>(clip.passes(clip.hitFrames, n));
    vorel::runtime::CharacterAir air;
    vorel::runtime::sampleFallAllowed(air, animation, 0.5f);
    return 0;
}
