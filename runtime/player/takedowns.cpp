/*
 * Takes a character through being thrown, knocked, stunned and recovering, one state number at a
 * time, with clips and times from the takedown tables. A request only marks the next state;
 * `update` takes it up by running `exit` on the old state and `enter` on the new one, then runs
 * `hook`, which may ask for a further state for the following update. The timing row picked when a
 * throw begins stays in the character and supplies the clips of the knock states after it.
 * `update` and `handOver` report what changed in a TakedownStep, and the arrestable list is passed
 * in by the caller.
 */
#include "runtime/player/takedowns.hpp"

#include "runtime/props/prop_params.hpp"

#include <algorithm>

namespace vorel::runtime {

namespace {

bool knockState(std::uint16_t state) { return state >= 290 && state <= 318; }

bool heldWithoutClip(std::uint16_t state) { return (state >= 304 && state <= 306) || state == 311 || state == 312; }

// The states of stunnedTakedownState plus 318, which loops its clip too but gets its time in
// `enter` instead of from a timer row.
bool loopedStunState(std::uint16_t state) {
    return (state >= 291 && state <= 303 && state % 2 == 1) || state == 308 || state == 309 || state == 316 ||
           state == 318;
}

// The entry of a timer row that gives a stunned state its time.
std::optional<std::size_t> timerEntry(std::uint16_t state) {
    // 309 has no entry because stateTime draws its time between entries 1 and 2. 316 has none
    // either and gets 0, which `hook` does not count down.
    switch (state) {
    case 291: return 3;
    case 293: return 5;
    case 295: return 8;
    case 297: return 4;
    case 299: return 6;
    case 301: return 9;
    case 303: return 7;
    case 308: return 0;
    default: return std::nullopt;
    }
}

// A row past the end of a short table gives no time.
float stateTime(const TakedownTables& tables, std::uint8_t row, std::uint16_t state,
                const std::function<std::uint32_t()>& random) {
    const std::array<float, 12>* entries = row < tables.timerRows.size() ? &tables.timerRows[row] : nullptr;
    if (state == kStatePutDown) {
        // The number is drawn before the row is checked, so the random sequence advances the same
        // with a missing row. With entries 2 and 4 and a draw of 0.5 the time is 3.
        const float r = random ? takedownRandom(random()) : 0.0f;
        if (entries == nullptr) return 0;
        return (*entries)[1] + ((*entries)[2] - (*entries)[1]) * r;
    }
    const auto entry = timerEntry(state);
    if (!entry || entries == nullptr) return 0;
    return (*entries)[*entry];
}

std::uint8_t cellByte(const assets::TableSheet& sheet, std::uint64_t row, std::uint64_t column) {
    return static_cast<std::uint8_t>(assets::tableValue(sheet, row, column).raw);
}

std::uint16_t cellWord(const assets::TableSheet& sheet, std::uint64_t row, std::uint64_t column) {
    return static_cast<std::uint16_t>(assets::tableValue(sheet, row, column).raw);
}

std::uint64_t rowsOf(const assets::TableSheet& sheet) {
    // A negative row count becomes 0; cast directly it would turn into a huge unsigned loop bound.
    return static_cast<std::uint64_t>(std::max<std::int32_t>(sheet.rows, 0));
}

}  // namespace

void TakedownCharacter::setMode(std::uint8_t value) {
    // Outside a takedown the current mode moves up to bits 3-5; inside one the bits already saved
    // are kept, so a chain of knock states still returns to the mode from before the first. Mode 2
    // becomes 17 on setMode(1), stays 17 on a second call, and restoreMode gives 2.
    const std::uint8_t back = inTakedown != 0 ? static_cast<std::uint8_t>(mode & 0x38)
                                              : static_cast<std::uint8_t>((mode & 7) << 3);
    mode = static_cast<std::uint8_t>(back | (value & 7));
}

void TakedownCharacter::restoreMode() { mode = static_cast<std::uint8_t>(mode >> 3 & 7); }

const TakedownTimingRow* TakedownCharacter::timing(const TakedownTables& tables) const {
    return timingRow < tables.timingRows.size() ? &tables.timingRows[timingRow] : nullptr;
}

// An empty string marks a free slot, and the first one is taken. A name already listed is not
// looked for, so adding it again uses another slot. False means that all 8 are in use.
bool ArrestableList::add(const std::string& name) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (!names[i].empty()) continue;
        names[i] = name;
        timers[i] = -1;
        return true;
    }
    return false;
}

void ArrestableList::remove(const std::string& name) {
    for (std::string& slot : names) {
        // Only the first match is freed. The slot's timer keeps its value until `add` sets it back
        // to -1.
        if (slot == name) {
            slot.clear();
            return;
        }
    }
}

bool ArrestableList::contains(const std::string& name) const {
    // Free slots hold empty strings, so without the first test an empty name would be found in any
    // list with room.
    return !name.empty() && std::find(names.begin(), names.end(), name) != names.end();
}

std::size_t ArrestableList::size() const {
    return static_cast<std::size_t>(std::count_if(names.begin(), names.end(), [](const std::string& n) { return !n.empty(); }));
}

TakedownTables takedownTables(const assets::Table& table) {
    TakedownTables tables;
    if (!table.sheets.empty()) {
        const assets::TableSheet& sheet = table.sheets[0];
        for (std::uint64_t row = 0; row < rowsOf(sheet); ++row) {
            tables.moveRowsA.push_back(cellByte(sheet, row, 4));
            tables.moveRowsB.push_back(cellByte(sheet, row, 5));
        }
    }
    if (table.sheets.size() > 2) {
        const assets::TableSheet& sheet = table.sheets[2];
        // Row order is kept, because the move rows of sheet 0 and the characters' row numbers
        // index these vectors directly.
        for (std::uint64_t row = 0; row < rowsOf(sheet); ++row) {
            TakedownTimingRow timing;
            timing.clip1 = cellWord(sheet, row, 1);
            timing.clip2 = cellWord(sheet, row, 2);
            timing.clip3 = cellWord(sheet, row, 3);
            timing.arrestClip = cellWord(sheet, row, 4);
            timing.cuffedClip = cellWord(sheet, row, 5);
            timing.arrestDamage = cellByte(sheet, row, 6);
            timing.extra = cellByte(sheet, row, 7);
            tables.timingRows.push_back(timing);
        }
    }
    if (table.sheets.size() > 5) {
        const assets::TableSheet& sheet = table.sheets[5];
        for (std::uint64_t row = 0; row < rowsOf(sheet); ++row) {
            std::array<float, 12> times{};
            for (std::uint64_t column = 0; column < times.size(); ++column) {
                times[column] = assets::tableValue(sheet, row, column + 1).asFloat();
            }
            tables.timerRows.push_back(times);
        }
    }
    return tables;
}

std::pair<std::uint8_t, std::uint8_t> takedownTimingOf(const assets::LevelObject& object,
                                                       const assets::Level& classLevel) {
    const std::int32_t stun = propInteger(propParam(object, classLevel, "HitTimingStun")).value_or(0);
    const std::int32_t arrestable = propInteger(propParam(object, classLevel, "HitTimingArrestable")).value_or(1);
    // The cast keeps the low 8 bits, so -1 becomes row 255, which stateTime treats as no time if
    // the table is shorter than that.
    return {static_cast<std::uint8_t>(stun), static_cast<std::uint8_t>(arrestable)};
}

// Uses the low 16 bits and gives a value from 0 up to but not including 1: 0x8000 gives 0.5.
float takedownRandom(std::uint32_t r) { return static_cast<float>(r & 0xFFFF) / 65536.0f; }

bool stunnedTakedownState(std::uint16_t state) {
    return (state >= 291 && state <= 303 && state % 2 == 1) || state == 308 || state == 309 || state == 316;
}

std::optional<std::uint16_t> putdownRequest(const CharacterHitTarget& target, const TakedownCharacter& character) {
    if (target.kind == 159 || target.boss != 0) return std::nullopt;
    const std::uint16_t s = target.state;
    // States 304-307 and 310-312 are not in this test, so a character in one of them can still be
    // put down.
    if ((s >= 290 && s <= 303) || s == 308 || s == 309 || (s >= 313 && s <= 318)) return std::nullopt;
    return character.putDownHeld != 0 ? kStatePutDownHeld : kStatePutDown;
}

void CharacterTakedownStates::startFightMove(int move) {
    // The move is stored now but read in `enter`, when the next `update` takes up the request.
    fightMove = move;
    request(kStateThrown);
}

void CharacterTakedownStates::request(std::uint16_t next) {
    // There is one slot: a second request before the next `update` replaces the first.
    requested = next;
    requestPending = 1;
}

TakedownStep CharacterTakedownStates::update(TakedownCharacter& character, CharacterHitTarget& target,
                                             const TakedownTables& tables, ArrestableList& list,
                                             const std::string& name, bool clipDone, float dt,
                                             const std::function<std::uint32_t()>& random) {
    TakedownStep step;
    // `exit` does nothing for the thrown state, so the takedown flag and the mode are put back
    // here when the clip ends.
    if (state == kStateThrown && clipDone && character.removed == 0) {
        character.inTakedown = 0;
        character.restoreMode();
        if (character.useRowsB != 0) {
            exit(character, list, name, step);
            state = kStateIdle;
            target.state = kStateIdle;
        } else {
            // The copy carries the thrown state, so the decision rests on kind, boss and
            // putDownHeld and not on whatever state the target holds by now.
            CharacterHitTarget thrown = target;
            thrown.state = kStateThrown;
            if (const auto next = putdownRequest(thrown, character)) request(*next);
        }
    }
    if (requestPending != 0) {
        requestPending = 0;
        // `exit` reads `state` to decide what to undo, so it must run before the new number is
        // stored, and `enter` after it.
        exit(character, list, name, step);
        state = requested;
        target.state = requested;
        enter(character, target, tables, list, name, random, step);
        // `clipDone` spoke of the previous clip. Left true, it would let `hook` finish a state
        // such as 290 in the same update that started its clip.
        if (step.clipValid != 0) clipDone = false;
    }
    hook(character, target, clipDone, dt, step);
    if (step.nextValid != 0) request(step.nextState);
    return step;
}

void CharacterTakedownStates::enter(TakedownCharacter& character, CharacterHitTarget& target,
                                    const TakedownTables& tables, ArrestableList& list, const std::string& name,
                                    const std::function<std::uint32_t()>& random, TakedownStep& step) {
    // With no timing row clipValid stays 0, so `update` hands `clipDone` to `hook` unchanged.
    const auto playRowClip = [&](std::uint16_t TakedownTimingRow::*clip, bool loop) {
        if (const TakedownTimingRow* row = character.timing(tables)) {
            step.clip = row->*clip;
            step.clipValid = 1;
            step.loopClip = loop ? 1 : 0;
        }
    };
    if (state == kStateThrown) {
        const std::vector<std::uint8_t>& rows = character.useRowsB != 0 ? tables.moveRowsB : tables.moveRowsA;
        // A move outside the table keeps the character's previous timing row.
        if (fightMove >= 0 && static_cast<std::size_t>(fightMove) < rows.size()) {
            character.timingRow = rows[static_cast<std::size_t>(fightMove)];
        }
        playRowClip(&TakedownTimingRow::clip1, false);
    } else if (knockState(state)) {
        if (heldWithoutClip(state)) {
            step.notIdle = 1;
        } else if (loopedStunState(state)) {
            playRowClip(&TakedownTimingRow::clip2, true);
        } else if (state == kStateRecovering || state == kStateKnockedOut) {
            playRowClip(&TakedownTimingRow::clip3, false);
        } else {
            playRowClip(&TakedownTimingRow::clip1, false);
        }
        if (state == 318) character.timer = 2;
    }
    if (state == kStateThrown || knockState(state)) {
        // setMode must come before the flag is set: it saves the current mode only while
        // inTakedown is still 0.
        character.setMode(1);
        character.inTakedown = 1;
    }
    if (stunnedTakedownState(state)) {
        // In state 309 each call draws its own random number, stun time first, so both the order
        // and the count of calls affect the random sequence.
        const float stunTime = stateTime(tables, character.stunRow, state, random);
        const float arrestableTime = stateTime(tables, character.arrestableRow, state, random);
        character.timer = stunTime;
        const TakedownTimingRow* row = character.timing(tables);
        if (row != nullptr && row->arrestDamage != 0) {
            step.arrestHealthBefore = target.arrestHealth;
            step.arrestHealthReported = 1;
            step.hadArrestHealth = target.arrestHealth != 0 ? 1 : 0;
            changeArrestHealth(target, -static_cast<int>(row->arrestDamage));
            // Once arrest health is used up the longer or shorter arrestable time replaces the
            // stun time. A full list is only reported: the character still gets the time and
            // becameArrestable.
            if (target.arrestHealth == 0 && character.noArrest == 0) {
                character.timer = arrestableTime;
                character.arrestableTimer = arrestableTime;
                if (!list.add(name)) step.arrestableListFull = 1;
                character.restoreMode();
                step.becameArrestable = 1;
            }
        }
    }
    if (state != kStateIdle) step.notIdle = 1;
}

void CharacterTakedownStates::hook(TakedownCharacter& character, const CharacterHitTarget& target, bool clipDone,
                                   float dt, TakedownStep& step) {
    const auto next = [&](std::uint16_t s) {
        step.nextState = s;
        step.nextValid = 1;
    };
    // Knock states are paired, the even one playing once and the odd one after it holding the
    // stun: 290 leads to 291, 302 to 303, 315 to 316.
    const bool evenKnock = state >= 290 && state <= 302 && state % 2 == 0;
    if (evenKnock || state == 315 || state == 317) {
        if (clipDone) next(static_cast<std::uint16_t>(state + 1));
    } else if (state == 307 || state == 310) {
        // 307 leads to 308, or to 311 when putDownHeld is set; 310 leads to 311 either way.
        if (clipDone) next(character.putDownHeld != 0 ? kStatePutDownHeld : static_cast<std::uint16_t>(state + 1));
    } else if ((stunnedTakedownState(state) && state != 316) || state == 318) {
        // 316 is left out and matches no other branch, so it lasts until something outside `hook`
        // requests a state or hands over.
        if (target.arrestHealth == 0 && character.noArrest != 0) {
            next(kStateKnockedOut);
        } else {
            character.timer -= dt;
            if (character.timer <= 0) next(kStateRecovering);
        }
    } else if (state == kStateRecovering || state == kStateKnockedOut) {
        if (clipDone) next(kStateIdle);
    }
}

void CharacterTakedownStates::exit(TakedownCharacter& character, ArrestableList& list, const std::string& name,
                                   TakedownStep& step) {
    // Held states keep the takedown flag and the saved mode, so the next knock state's setMode
    // does not overwrite the mode to return to.
    if (!knockState(state) || heldWithoutClip(state)) return;
    character.inTakedown = 0;
    character.restoreMode();
    // `state` is still the one being left. Leaving 316 does not take the name off the list.
    if (stunnedTakedownState(state) && state != 316 && list.contains(name)) {
        list.remove(name);
        step.leftArrestableList = 1;
    }
    if (state == kStateKnockedOut) step.knockedOutEnded = 1;
}

TakedownStep CharacterTakedownStates::handOver(std::uint16_t next, TakedownCharacter& character,
                                               CharacterHitTarget& target, ArrestableList& list,
                                               const std::string& name) {
    // Neither `enter` nor `hook` runs for the new state, so it gets no clip or timer here, and a
    // request still waiting is dropped.
    TakedownStep step;
    exit(character, list, name, step);
    state = next;
    target.state = next;
    requestPending = 0;
    return step;
}

}  // namespace vorel::runtime
