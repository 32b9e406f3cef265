// What the player's attacks need of the level's characters: the attack and combat tables, the
// player's attack entity, one attack record per character, the characters as candidates of
// each update, the line test, and the hooks that hand hits and fight starts on.
#include "game/session/level_session.hpp"

#include "assets/level.hpp"
#include "assets/path_name_hash.hpp"
#include "assets/printable_text.hpp"
#include "assets/sound_tables.hpp"
#include "assets/table.hpp"
#include "runtime/player/fall_arrest.hpp"
#include "runtime/world/room_number.hpp"

#include <bit>
#include <iostream>

namespace game_level {

namespace {

// A fight move's clip path is this folder, the clip's name from the rig's carry animations, then
// "_pelmin.bfnanm".
constexpr const char* kClipFolder = "models/char_pelmin/class_generic/";
// The row of the first character sheet that holds the player's own abilities and class byte. A
// sheet with fewer than ten rows leaves both at zero.
constexpr std::uint64_t kPlayerRow = 9;
constexpr std::uint8_t kCharacterKind = 27;
// Set in a record's attackFlags while it has a usable box; appendAttackCharacters turns the bit
// into the candidate's hasBox of 0 or 1.
constexpr std::uint16_t kHasBox = 0x200;

// An empty result is no error here: loadAttackCharacters then leaves whatever that table would
// have filled at its default.
std::optional<vorel::assets::Table> tableIfPresent(vorel::assets::VaskArchive& files, const char* path) {
    return files.parseIfPresent(path, vorel::assets::parseTable);
}

// An integer parameter: its stored integer, or a float one truncated toward zero and kept to
// 32 bits as the level readers convert floats (NaN and infinities read 0, values past the
// range wrap), so no value of the file reaches an undefined conversion.
int intParam(const vorel::assets::LevelObject& object, const vorel::assets::Level* classLevel, const char* name,
             int fallback) {
    if (classLevel == nullptr) return fallback;
    // The lookup takes both the placed object and its class level, which is why a missing class
    // level has already returned the fallback.
    const vorel::assets::LevelParam* param =
        vorel::assets::effectiveParam(object, *classLevel, vorel::assets::nameHash(name));
    if (param == nullptr) return fallback;
    // The 32 stored bits are read as signed, so 0xFFFFFFFF gives -1.
    if (param->type == 5 || param->type == vorel::assets::kParamInteger) return static_cast<std::int32_t>(param->value);
    if (param->type == vorel::assets::kParamFloat) {
        // The stored bits are reinterpreted as a float before truncation, not converted as an
        // integer: the bits 0x40200000 are 2.5 and give 2.
        return static_cast<std::int32_t>(vorel::assets::truncatedLowBits(std::bit_cast<float>(param->value), 32));
    }
    // A parameter stored as some other type counts as absent.
    return fallback;
}

// The eight ability bytes at byte 15 of the row; none past the sheet or in narrow rows.
std::array<std::uint8_t, 8> rowAbilities(const vorel::assets::TableSheet& sheet, std::uint64_t row) {
    std::array<std::uint8_t, 8> bits{};
    // The last byte read is 15 + 7 = 22, so a row needs a stride of at least 23. The sign of rows
    // is tested first because a negative count cast to unsigned would pass for a huge one.
    if (sheet.rows < 0 || row >= static_cast<std::uint64_t>(sheet.rows) || sheet.stride <= 22) return bits;
    for (std::size_t i = 0; i < bits.size(); ++i) bits[i] = sheet.rowData[row * sheet.stride + 15 + i];
    return bits;
}

}  // namespace

// Rebuilds the attack state from the archive, and starts by resetting it so a repeated load does
// not pile up records. Character records need a character sheet, while fight moves and hooks are
// set up without one. The player's rig has to be loaded beforehand for the fight moves' clips to
// be added.
void LevelSession::loadAttackCharacters(vorel::assets::VaskArchive& files) {
    attackCharacters.clear();
    attackTables = vorel::runtime::PlayerAttackTables{};
    playerEntity = vorel::runtime::playerAttackEntity();
    const std::optional<vorel::assets::Table> characterTable = tableIfPresent(files, "tables/tablescharacters.bxls");
    if (const std::optional<vorel::assets::Table> combat = tableIfPresent(files, "tables/tablescombat.bxls")) {
        attackTables.fightMoves = vorel::runtime::fightMoves(*combat);
    }
    // Derived from the fight moves, so it must follow their loading; without a combat table it
    // works on an empty list.
    attackTables.abilities = vorel::runtime::fightMoveAbilities(attackTables.fightMoves);
    std::optional<vorel::assets::SoundTables> soundTables;
    if (const std::optional<vorel::assets::Table> sounds = tableIfPresent(files, "tables/tablessoundfx.bxls")) {
        soundTables = vorel::assets::parseSoundTables(*sounds);
    }

    if (characterTable && !characterTable->sheets.empty()) {
        const vorel::assets::TableSheet& sheet = characterTable->sheets.front();
        playerEntity.abilities = rowAbilities(sheet, kPlayerRow);
        // The class is byte 23 of the player's row, one past the ability bytes, so this needs a
        // stride of at least 24 where the abilities manage with 23.
        attackTables.playerClass = sheet.rows > static_cast<std::int32_t>(kPlayerRow) && sheet.stride > 23
                                       ? sheet.rowData[kPlayerRow * sheet.stride + 23]
                                       : 0;
        for (const vorel::assets::CharacterObject& character : drawables.characters) {
            const vorel::assets::Placement& placement = character.placement;
            // A placement whose object index lies outside the level has no parameters to read, so
            // it gets no record.
            if (placement.objectIndex >= level.objects.size()) continue;
            const vorel::assets::LevelObject& object = level.objects[placement.objectIndex];
            const vorel::assets::Level* classLevel = classLookup(object.className);
            // The number picks the character's row in the sheet. With no parameter it is 192,
            // which a shorter sheet lacks, and the record then keeps zero abilities and its
            // default sound and row flag.
            const int number = intParam(object, classLevel, "CharacterEnum", 192);
            AttackCharacter record;
            // The lowercase name is the key for every later lookup of this character: disabled
            // state, world matrix, air state, script flags and takedown mode.
            record.name = vorel::assets::lowerAscii(placement.name);
            record.room = placement.roomName.empty() ? -1 : vorel::runtime::roomNumber(placement.roomName);
            record.badGuy = intParam(object, classLevel, "AIBadGuy", 0) != 0;
            record.boss = intParam(object, classLevel, "Boss_IsBoss", 0) != 0;
            vorel::runtime::AttackEntity& entity = record.entity;
            entity.kind = kCharacterKind;
            entity.attackFlags = kHasBox;
            if (record.badGuy) entity.flags |= vorel::runtime::kHostileFlag;
            if (record.boss) entity.flags |= vorel::runtime::kCharacterLikeFlag;
            if (classLevel != nullptr) {
                record.box = vorel::runtime::characterEntityBox(
                    *classLevel, intParam(object, classLevel, "BoundCollision", 1) != 0);
            }
            // One nonzero half extent is enough to count as a box. Without a class level no box
            // was computed, and the attack flags are cleared as well.
            const bool hasBox = record.box.halfExtents != std::array<float, 3>{};
            if (classLevel == nullptr || !hasBox) entity.attackFlags = 0;
            // Going through 32 unsigned bits turns a negative number into a large row: -1 becomes
            // 4294967295, which rowAbilities rejects as past the sheet.
            const auto row = static_cast<std::uint64_t>(static_cast<std::uint32_t>(number));
            entity.abilities = rowAbilities(sheet, row);
            // This range check also guards the direct read of rowData below, which has no row
            // check of its own.
            if (number >= 0 && number < sheet.rows) {
                const std::int32_t category = vorel::assets::characterSoundCategory(*characterTable, row);
                // The category indexes the character sounds, so a negative one or one past the
                // list leaves the fall arrest sound at its default.
                if (soundTables && category >= 0 &&
                    static_cast<std::size_t>(category) < soundTables->characterSounds.size()) {
                    record.fallArrestSound =
                        vorel::runtime::fallArrestSoundId(soundTables->characterSounds[static_cast<std::size_t>(category)]);
                }
                // Bit 0 of byte 28, which exists only when the stride is at least 29.
                record.rowFlag = sheet.stride >= 29 && (sheet.rowData[row * sheet.stride + 28] & 1u) != 0;
            }
            attackCharacters.push_back(std::move(record));
        }
    }

    // The fight moves' own clips join the attack clips; a move whose clip file is missing
    // cannot be played and is skipped.
    if (player && player->carryAnimations) {
        game_player::PlayerRig& rig = *player;
        for (const vorel::runtime::FightMove& move : attackTables.fightMoves) {
            // Two moves that share a clip add it once, as the second finds it already among the
            // attack clips.
            if (attackClips.find(move.clip) != nullptr) continue;
            const std::string path = std::string(kClipFolder) + rig.carryAnimations->name(move.clip) + "_pelmin.bfnanm";
            if (files.find(path) == nullptr) continue;
            // The rig may hold this clip already, and its copy is then reused instead of parsing
            // the file again. Either way the entry exists when at() reads it below.
            if (rig.clips.count(move.clip) == 0) {
                rig.clips.emplace(move.clip, files.parseRequired(path, vorel::assets::parseAnimation));
            }
            attackClips.clips.push_back(vorel::runtime::makeAttackClip(move.clip, rig.clips.at(move.clip)));
        }
    }

    // Hits on characters reach the hit rules; a hit nobody delivered would leave every
    // character untouched by the player's blows.
    if (!characterHitHook) {
        // Installed only while no hook is set, so one supplied earlier replaces both the log line
        // and the call to characterHit, and a later load keeps it.
        characterHitHook = [this](const CharacterHit& hit) {
            std::cout << "attack: hit character " << vorel::assets::printableText(hit.name) << " (message 0, damage "
                      << hit.damage << ", kind " << hit.kind << ") at update " << updates << '\n';
            characterHit(hit.name, vorel::runtime::characterHitFromPlayer(static_cast<int>(hit.damage),
                                                                          static_cast<std::uint8_t>(hit.kind)));
        };
    }
    if (!fightStartHook) {
        fightStartHook = [this](const CharacterFightStart& start) {
            std::cout << "attack: fight move " << start.move << " on character "
                      << vorel::assets::printableText(start.name) << " (state "
                      << start.state << ") at update " << updates << '\n';
        };
    }
    // Resetting attackTables at the top dropped its line test, so it has to be installed again on
    // each load.
    installAttackFacts();
    std::cout << "attack: " << attackCharacters.size() << " characters, " << attackTables.fightMoves.size()
              << " fight moves\n";
}

void LevelSession::installAttackFacts() {
    // Captures the session and reads its collision at the time of the call, so the session must
    // stay at the same address while the tables are in use.
    attackTables.lineClear = [this](const vorel::runtime::AttackBody& body,
                                    const std::vector<vorel::runtime::AttackCandidate>& candidates,
                                    std::uint64_t index) {
        return vorel::runtime::attackLineClear(collision, body, candidates, index);
    };
}

// Adds to the caller's list without clearing it, so a character's candidate index depends on what
// was there before.
void LevelSession::appendAttackCharacters(std::vector<vorel::runtime::AttackCandidate>& candidates) {
    if (!characters) return;
    for (const AttackCharacter& record : attackCharacters) {
        // Disabled characters and those in rooms not shown are left out, so an attack has no
        // candidate to strike for them.
        if (objectState.isDisabled(record.name) || !roomShown(record.room)) continue;
        const std::optional<std::array<float, 16>> world = characters->world(record.name);
        if (!world) continue;
        vorel::runtime::AttackCandidate candidate;
        candidate.body = vorel::runtime::attackBody(*world, record.box.centre, record.box.halfExtents);
        // The entity is copied, so the height, grounding and target mode set below last for this
        // list only and the stored record stays as loaded.
        candidate.entity = record.entity;
        candidate.hasBox = (record.entity.attackFlags & kHasBox) != 0 ? 1 : 0;
        // Where the character stands: a fight move needs both feet on the same ground.
        candidate.entity.y = (*world)[13];
        const auto air = airStates.find(record.name);
        // A character with no air state counts as grounded; one with a state is grounded only
        // while onGround is nonzero.
        candidate.entity.grounded = air == airStates.end() || air->second.onGround != 0 ? 1 : 0;
        if (const vorel::runtime::ObjectNativeFlags* flags = runner.objectNatives.flags(record.name)) {
            // Only a flag that was explicitly set to false changes the mode; an unset one leaves
            // the record's value.
            if (flags->targetableSet && !flags->targetable) candidate.entity.targetMode = 1;
        }
        // Comes after the script flag on purpose of order: a takedown mode, when there is one,
        // overrides the 1 set above.
        if (const std::optional<std::uint8_t> mode = characterTakedownTargetMode(record.name)) {
            candidate.entity.targetMode = *mode;
        }
        candidate.name = record.name;
        candidates.push_back(std::move(candidate));
    }
}

// The step holds indices, so candidates must be the same list, in the same order, that the step
// was computed from. The fight start is handed on before the hits.
void LevelSession::deliverAttackCharacterMessages(const vorel::runtime::AttackStep& step,
                                                  const std::vector<vorel::runtime::AttackCandidate>& candidates) {
    if (step.hasFight != 0 && step.fightTarget < candidates.size()) {
        CharacterFightStart start;
        start.candidate = step.fightTarget;
        start.name = candidates[step.fightTarget].name;
        // Fight kind 2 reports state 255 and other kinds 227.
        start.state = step.fightKind == 2 ? 255 : 227;
        start.move = step.fightMove;
        if (fightStartHook) fightStartHook(start);
    }
    for (const vorel::runtime::AttackHit& hit : step.hits) {
        // Only hits with code 0 go on, matching the "message 0" in the default hook's log line.
        if (hit.code != 0 || hit.candidate >= candidates.size()) continue;
        const vorel::runtime::AttackCandidate& candidate = candidates[hit.candidate];
        // The list can hold candidates that are not characters, and their hits are not for this
        // hook.
        if (!vorel::runtime::isAttackCharacter(candidate.entity)) continue;
        // The hit is filled by position, so the order of CharacterHit's members matters here: the
        // default hook reads the last two as damage and kind.
        if (characterHitHook) characterHitHook({hit.candidate, candidate.name, hit.struck, hit.light});
    }
}

}  // namespace game_level
