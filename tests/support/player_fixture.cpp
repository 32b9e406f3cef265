/*
 * Writes a player character and its tables into an archive for tests. addPlayerCharacter stores
 * levels, body, skeleton, head and clips, whose names and paths must agree, since the levels refer
 * to models and textures by name. addPlayerTables and characterAnimationTable build tables where
 * characters, weapons and clip names are found by row index, so they also fill the rows before the
 * one wanted.
 */
#include "tests/support/player_fixture.hpp"

#include "assets/level.hpp"
#include "render/character.hpp"
#include "tests/support/anim_writer.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/model_writer.hpp"
#include "tests/support/save_writer.hpp"
#include "tests/support/scene_fixture.hpp"
#include "tests/support/table_writer.hpp"

namespace vorel::testsupport {
namespace {

constexpr const char* kClipFolder = "models/char_pelmin/class_police/";
constexpr const char* kBaseClipNames[] = {"idle", "walk", "run", "sprint", "fall", "land", "fallland", "jump", "jump_run"};

assets::Level characterLevel(const std::string& mesh, const std::string& head, const std::string& face,
                             const std::string& lower, const std::string& upper, std::uint32_t character) {
    assets::Level level;
    level.params = {levelTextParam("meshname", mesh),        levelTextParam("HeadModel", head),
                    levelTextParam("FaceTexture", face),     levelTextParam("LowerTexture", lower),
                    levelTextParam("UpperTexture", upper),   levelIntParam("CharacterEnum", static_cast<std::int32_t>(character))};
    return level;
}

}  // namespace

Bytes playerClipFile(const PlayerClip& clip) {
    assets::Animation animation;
    animation.frames = clip.frames;
    animation.rateIndex = clip.rateIndex;
    animation.tracks = clip.tracks;
    return animationFile(animation);
}

void addPlayerCharacter(ArchiveWriter& writer, const PlayerCharacterSpec& spec) {
    writer.add(render::kBaseAppearanceLevel,
               levelFile(characterLevel("char_base", "head_base", "Base_Face.btga", "Base_Legs.btga", "Base_Torso.btga", 0)));
    writer.add("levels/chars/char_police.blvl",
               levelFile(characterLevel("char_police", spec.headModel, "police_face.btga", "police_legs.btga",
                                        "police_torso.btga", spec.characterEnum)));
    const MaterialValues m = plainTextureMaterial();
    // The material names base_legs.btga, which is the base level's LowerTexture but for case,
    // while the picture stored below is police_legs.btga, the police level's LowerTexture. The
    // body thus gets its picture through the swap from one to the other.
    writer.add(kPoliceBodyModel, modelFile(meshModel({{quadPart(m, {"base_legs.btga"}, {-0.5f, 0, 0.5f, 1.5f})}})));
    // Parents are given by index and come before their children. The first offset counts from the
    // model's origin and the second from the parent: Head is at height 2, which is Spine's 1 plus
    // 1.
    writer.add("models/char_police/char_police.bfnskl",
               skeletonFile({translatedJoint("root", -1, {0, 0, 0}, {0, 0, 0}),
                             translatedJoint("Spine", 0, {0, 1, 0}, {0, 1, 0}),
                             translatedJoint("Head", 1, {0, 2, 0}, {0, 1, 0})}));
    writer.add("models/char_police/textures/police_legs.btga", solidTexture({20, 30, 160, 255}));
    const std::string head = "models/" + spec.headModel + "/" + spec.headModel;
    // Spans heights 1.5 to 2, so the head starts where the body quad ends.
    writer.add(head + ".bfnmdl", modelFile(meshModel({{quadPart(m, {"base_face.btga"}, {-0.25f, 1.5f, 0.25f, 2})}})));
    writer.add("models/" + spec.headModel + "/textures/police_face.btga", solidTexture({230, 190, 150, 255}));

    // Only these nine names are looked up, so an entry of spec.clips under another name is not
    // written. A given clip wins over the built-in one, for the jumps too.
    for (const char* name : kBaseClipNames) {
        const auto given = spec.clips.find(name);
        if (given != spec.clips.end()) {
            writer.add(kClipFolder + std::string(name) + "_pelmin.bfnanm", playerClipFile(given->second));
        } else if (std::string(name).rfind("jump", 0) == 0) {
            // The prefix test takes in both jump and jump_run; the root goes through heights 0, 1,
            // 2, 1, 0.
            writer.add(kClipFolder + std::string(name) + "_pelmin.bfnanm",
                       animationFile(rootMotionAnimation({{0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {0, 1, 0}, {0, 0, 0}}, 1)));
        } else {
            writer.add(kClipFolder + std::string(name) + "_pelmin.bfnanm", playerClipFile({}));
        }
    }
}

void addPlayerTables(ArchiveWriter& writer, const PlayerTablesSpec& spec) {
    writer.add("tables/tablessoundfx.bxls", soundEffectTable(spec.effects, {}, spec.characterSounds));
    // Character 2 gives three rows, so back() is row 2 and rows 0 and 1 keep their defaults.
    std::vector<CharactersTableRow> characters(spec.character + 1);
    characters.back().soundCategory = spec.soundCategory;
    characters.back().meleeWeapon = spec.meleeWeapon;
    writer.add("tables/tablescharacters.bxls", writeTable({charactersSheet(characters)}));
    // The characters table above still names the melee weapon; just the weapons table is left out.
    if (!spec.weapons) return;
    TableSheetSpec weapons;
    weapons.types.assign(7, 1);
    // Weapon 1 gives two rows, so back() is the weapon's own row; cells not set below stay 0.
    weapons.rows.assign(spec.meleeWeapon + 1u, std::vector<TableCell>(7, TableCell(0)));
    weapons.rows.back()[5] = TableCell(std::uint32_t{spec.hitSound});
    weapons.rows.back()[6] = TableCell(std::uint32_t{spec.swingSound});
    writer.add("tables/tablesweapons.bxls", writeTable({weapons}));
}

Bytes characterAnimationTable(const std::map<int, std::string>& names, const std::vector<std::array<int, 3>>& carryRows) {
    // Takes up sheet 0, so that the names land in sheet 1 and the carry rows in sheet 2.
    TableSheetSpec filler;
    filler.types = {1};
    filler.rows = {{0}};
    TableSheetSpec nameSheet;
    nameSheet.types = {1, 5};
    // The map is ordered, so its last key is the highest id; an empty map gives -1 and no name
    // rows.
    const int last = names.empty() ? -1 : names.rbegin()->first;
    for (int id = 0; id <= last; ++id) {
        const auto name = names.find(id);
        // Gaps get a row too, which keeps the row index equal to the id: names for 0 and 3 make
        // four rows, with 1 and 2 empty.
        nameSheet.rows.push_back({id, name != names.end() ? name->second : std::string()});
    }
    // Columns 1 to 7 of a carry row: the clip, then its mode-1 replacement at 4 and its mode-2
    // replacement at 6; the rest 625 (no replacement).
    TableSheetSpec carry;
    carry.types.assign(8, 1);
    // An entry {10, 20, 625} becomes {0, 10, 625, 625, 20, 625, 625, 625}: clip 10, replaced by 20
    // in mode 1 and by nothing in mode 2.
    for (const auto& row : carryRows) carry.rows.push_back({0, row[0], 625, 625, row[1], 625, row[2], 625});
    return writeTable({filler, nameSheet, carry});
}

}  // namespace vorel::testsupport
