#pragma once
// The player's character as the archive holds it: the two character levels, the police body
// and head models with a small skeleton, the nine base clips and, when asked for, the sound,
// character, weapon and animation tables and carry clips.
#include "assets/anim.hpp"
#include "tests/support/archive_writer.hpp"
#include "tests/support/bytes.hpp"
#include "tests/support/sound_table_writer.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vorel::testsupport {

inline constexpr const char* kPoliceBodyModel = "models/char_police/char_police.bfnmdl";

// One clip: `frames` frames at the rate of `rateIndex` (0 15 fps, 1 30, 2 60), holding the
// top-level tracks (footstep tracks and the like), no joint motion.
struct PlayerClip {
    std::uint32_t frames = 10;
    std::uint32_t rateIndex = 1;
    std::vector<assets::AnimTrack> tracks;
};

// "levels/chars/char_player.blvl" (the base look), "levels/chars/char_police.blvl" (mesh
// "char_police", the head model and "CharacterEnum" as given), the body with the joints root,
// spine and head, the head model, and the nine base clips under the police clip folder by name
// ("idle", "walk", ...), each from `clips` or a default PlayerClip. "jump" and "jump_run" rise
// 2 units and come back down over five frames at 30 fps.
struct PlayerCharacterSpec {
    std::uint32_t characterEnum = 2;
    std::string headModel = "head_police";
    std::map<std::string, PlayerClip> clips;
};
void addPlayerCharacter(ArchiveWriter& writer, const PlayerCharacterSpec& spec = {});

// The clip file of a player clip as the reader reads it back.
Bytes playerClipFile(const PlayerClip& clip);

// "tables/tablessoundfx.bxls" with `effects` and one character-sound row per entry of
// `characterSounds`; "tables/tablescharacters.bxls" with rows up to `character` whose row
// `character` has the sound category and melee weapon; "tables/tablesweapons.bxls" with rows
// up to the weapon, whose row holds the hit and swing sounds (columns 5 and 6).
struct PlayerTablesSpec {
    std::uint32_t character = 2;
    std::uint8_t soundCategory = 0;
    std::uint8_t meleeWeapon = 1;
    std::uint16_t hitSound = 0;
    std::uint16_t swingSound = 0;
    std::vector<SoundEffectRow> effects;
    std::vector<std::array<std::uint16_t, 34>> characterSounds;
    bool weapons = true;
};
void addPlayerTables(ArchiveWriter& writer, const PlayerTablesSpec& spec);

// "tables/tablesanimations.bxls": clip names by id in sheet 1 (ids without a name are empty),
// and one carry row per entry of `carryRows` (clip, mode-1 replacement, mode-2 replacement;
// 625 for none) in sheet 2.
Bytes characterAnimationTable(const std::map<int, std::string>& names, const std::vector<std::array<int, 3>>& carryRows);

}  // namespace vorel::testsupport
