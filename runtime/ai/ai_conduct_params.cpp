/*
 * Turns level object parameters into conduct parameters, and table rows into combat facts, then
 * fits the first to the second. aiConductParamsOf starts from the struct's defaults and overwrites
 * a number only when its parameter can be read, so a sparse object still yields a full set.
 * aiCombatFacts needs only the two tables and a character index, and leaves a fact at 0 when its
 * row or bytes are out of range. applyAiCombatFacts comes last, because it narrows the configured
 * behaviour to the attacks the facts allow.
 */
#include "runtime/ai/ai_conduct_params.hpp"

#include "assets/archive.hpp"
#include "assets/path_name_hash.hpp"
#include "runtime/props/prop_params.hpp"

#include <bit>
#include <optional>

namespace vorel::runtime {

namespace {

// Each reader leaves the field as it is when the parameter is missing or of another type.
struct ParamReader {
    // Both members are references, so a reader must not outlive the object and class level it was
    // built from.
    const assets::LevelObject& object;
    const assets::Level& classLevel;

    const assets::LevelParam* find(const char* name) const { return propParam(object, classLevel, name); }
    // Integers as they are, floats truncated toward zero through 32 bits.
    std::optional<std::int32_t> integer(const char* name) const { return propInteger(find(name)); }
    // The value goes through unsigned before the mask, so negatives keep their low bits: -1 with
    // mask 7 stores 7.
    void masked(const char* name, std::uint8_t& field, std::uint32_t mask) const {
        if (const auto v = integer(name)) field = static_cast<std::uint8_t>(static_cast<std::uint32_t>(*v) & mask);
    }
    // Differs from masked with mask 1, which looks at bit 0 alone: a parameter of 2 gives 1 here
    // but 0 there.
    void flag(const char* name, std::uint8_t& field) const {
        if (const auto v = integer(name)) field = *v != 0 ? 1 : 0;
    }
    void real(const char* name, float& field) const {
        if (const auto v = propFloat(find(name))) field = *v;
    }
    std::string text(const char* name) const { return assets::effectiveString(object, classLevel, name); }
    // Two int32 (low, high) in the first block: base low, spread high - low (1 when equal),
    // both kept as their low 8 bits.
    void range(const char* name, std::uint8_t& base, std::uint8_t& spread) const {
        const assets::LevelParam* p = find(name);
        // Two 32-bit values need 8 bytes; a shorter block leaves both defaults in place.
        if (!p || p->blocks.empty() || p->blocks.front().size() < 8) return;
        const std::uint32_t low = assets::readU32(p->blocks.front(), 0);
        const std::uint32_t high = assets::readU32(p->blocks.front(), 4);
        base = static_cast<std::uint8_t>(low);
        // Low 60 and high 90 give base 60 and spread 30, which fireDelay turns into 60 to 89
        // updates.
        spread = high == low ? 1 : static_cast<std::uint8_t>(high - low);
    }
};

}  // namespace

AiConductParams aiConductParamsOf(const assets::LevelObject& object, const assets::Level& classLevel) {
    const ParamReader read{object, classLevel};
    AiConductParams p;
    if (const auto v = read.integer("AIViewDistance")) p.viewDistance = static_cast<std::int16_t>(*v);
    read.real("AIMeleeFireDistance", p.meleeFireDistance);
    read.real("AIFireDistance", p.fireDistance);
    p.rangeBound = read.text("AIRangeBound");
    read.masked("AIDontTarget", p.dontTarget, 7);
    read.masked("AIIgnorePlayer", p.ignorePlayer, 1);
    read.masked("AISeesInvisibleChars", p.seesInvisible, 1);
    read.masked("AIFriendly", p.friendly, 1);
    // The local starts at 1 so that a missing parameter still ends at the default speed of 0.23
    // after scaling.
    float runSpeed = 1.0f;
    read.real("AIRunSpeed", runSpeed);
    p.runSpeed = runSpeed * 0.23f;
    read.flag("ReturnToSpawnPoint", p.returnToSpawnPoint);
    read.flag("AIMillAbout", p.millAbout);
    const assets::LevelParam* path = read.find("AIPatrolPath");
    // Hash 0 means no path, so hasPatrolPath is derived from the hash and the two cannot disagree.
    p.patrolPath = path ? assets::objectReferenceHash(*path) : 0;
    p.hasPatrolPath = p.patrolPath != 0 ? 1 : 0;
    read.masked("AIDontRun", p.dontRun, 1);
    read.masked("AIPatrolAlertOnLOS", p.patrolAlertOnLOS, 1);
    p.idleReturn.sleepClip = read.text("AISleepAnim");
    p.idleReturn.wakeClip = read.text("AISleepAnimWake");
    if (const auto v = read.integer("Wait_Time")) p.idleReturn.waitTime = *v;
    read.flag("AIBadGuy", p.badGuy);
    read.flag("Boss_IsBoss", p.boss);
    read.masked("CharacterEnum", p.characterEnum, 0xFF);
    read.masked("AICombatBehaviour", p.combatBehaviour, 7);
    read.masked("AIDontVorel", p.dontVorel, 1);
    read.masked("AILineOfSight", p.lineOfSight, 1);
    read.masked("AIDontFaceTarget", p.dontFaceTarget, 1);
    read.range("AIMeleeFireDelay", p.meleeFireDelayBase, p.meleeFireDelaySpread);
    read.range("AIRangedFireDelay", p.rangedFireDelayBase, p.rangedFireDelaySpread);
    read.masked("AITargetDelay", p.targetDelay, 0xFF);
    return p;
}

std::uint8_t aiStartRequest(const AiConductParams& params) {
    // A patrol path wins over milling about, and millAbout alone starts only a friendly character
    // in state 9.
    if (params.hasPatrolPath) return 14;
    if (params.friendly && params.millAbout) return 9;
    return 0;
}

AiCombatFacts aiCombatFacts(const assets::Table& characters, const assets::Table& weapons, std::uint32_t characterEnum) {
    AiCombatFacts facts;
    if (characters.sheets.empty()) return facts;
    const assets::TableSheet& sheet = characters.sheets.front();
    // Byte 24 is the highest one read from the row, hence a stride of at least 25. Negative row
    // counts are ruled out before the cast, which would make them huge.
    if (sheet.rows < 0 || characterEnum >= static_cast<std::uint32_t>(sheet.rows) || sheet.stride <= 24) return facts;
    const std::uint8_t* row = sheet.rowData.data() + characterEnum * sheet.stride;
    facts.melee = (row[17] & 0x08) != 0 && row[23] != 0 ? 1 : 0;
    facts.windUp = (row[21] >> 6) & 1;
    facts.extraFact = (row[22] >> 7) & 1;
    const std::uint8_t w = row[24];
    // Returning here keeps the melee, windUp and extraFact results already stored; only ranged
    // stays 0.
    if ((row[17] & 0x10) == 0 || w == 0 || weapons.sheets.empty()) return facts;
    const assets::TableSheet& weaponSheet = weapons.sheets.front();
    // The index is a signed byte in the data: 128 and above name no weapon.
    if (static_cast<std::int8_t>(w) <= 0 || weaponSheet.rows < 0 || w >= weaponSheet.rows || weaponSheet.stride <= 23) {
        return facts;
    }
    const std::uint8_t* weapon = weaponSheet.rowData.data() + w * weaponSheet.stride;
    // Bytes 22 and 23 form a little-endian number r. Zero grants ranged outright; 1 to 63 must be
    // set in the character's bit field that starts at byte 15. For r = 10 that is bit 2 of byte
    // 16, and r = 63 reaches bit 7 of byte 22, still inside the checked stride.
    const std::uint32_t r = weapon[22] | (std::uint32_t{weapon[23]} << 8);
    if (r == 0) facts.ranged = 1;
    else if (r <= 63) facts.ranged = (row[15 + (r >> 3)] >> (r & 7)) & 1;
    return facts;
}

// Behaviour 0 resolves to what the facts permit, 1 and 2 fall to 3 when their fact is missing, and
// 3 to 7 pass through whatever the facts say.
std::uint8_t aiCombatBehaviour(std::uint8_t behaviour, bool melee, bool ranged) {
    switch (behaviour & 7) {
    case 0:
        if (melee && ranged) return 0;
        if (ranged) return 1;
        if (melee) return 2;
        return 3;
    case 1: return ranged ? 1 : 3;
    case 2: return melee ? 2 : 3;
    default: return behaviour & 7;
    }
}

std::uint8_t applyAiCombatFacts(AiConductParams& params, const AiCombatFacts& facts) {
    params.melee = facts.melee;
    params.ranged = facts.ranged;
    params.windUp = facts.windUp;
    params.extraFact = facts.extraFact;
    // The resolved value replaces the configured one, so a second call starts from the narrowed
    // result: 0 with melee alone becomes 2, and later facts with ranged alone then give 3, not 1.
    params.combatBehaviour = aiCombatBehaviour(params.combatBehaviour, facts.melee != 0, facts.ranged != 0);
    return params.combatBehaviour;
}

}  // namespace vorel::runtime
