// Level characters (not the player) jumping into the seats of boardable vehicles and out again
// when a script asks: the runtime's entry state is fed each update, asked for a character's
// place and whether it may board, and its steps are applied to the characters, the vehicle set
// and the log. Characters who got out are handed to the arrest after a crash.
#include "game/session/level_session.hpp"

#include "assets/printable_text.hpp"

#include <cmath>
#include <iostream>

namespace game_level {
namespace {

constexpr float kTwoPi = 6.28318530718f;

const char* eventName(vorel::runtime::BoardingEventKind kind) {
    switch (kind) {
    case vorel::runtime::BoardingEventKind::JumpInStarted: return "jump in started";
    case vorel::runtime::BoardingEventKind::Entered: return "entered";
    case vorel::runtime::BoardingEventKind::Exiting: return "exiting";
    case vorel::runtime::BoardingEventKind::Left: return "left";
    }
    return "?";
}

}  // namespace

std::array<float, 16> characterHeadingMatrix(std::uint16_t heading, const std::array<float, 3>& position) {
    const float a = static_cast<float>(heading) * kTwoPi / 65536.0f;
    const float c = std::cos(a), s = std::sin(a);
    return {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, position[0], position[1], position[2], 1};
}

vorel::runtime::CharacterAboard LevelSession::characterAboard(const std::string& name) const {
    vorel::runtime::CharacterAboard aboard;
    if (!characters) return aboard;
    const std::optional<std::array<float, 16>> world = characters->world(name);
    if (!world) return aboard;
    const std::array<float, 16>& m = *world;
    aboard.position = {m[12], m[13], m[14]};
    aboard.heading = static_cast<std::uint16_t>(std::lroundf(std::atan2(m[8], m[10]) * 65536.0f / kTwoPi));
    bool inAction = true;
    if (aiCore != nullptr) {
        if (const vorel::runtime::AiCharacter* character = aiCore->core().character(name)) {
            inAction = character->enabled.value_or(true);
        }
    }
    aboard.canBoard = !objectState.isDisabled(name) && inAction;
    return aboard;
}

bool LevelSession::characterHiddenInVehicle(const std::string& name) const {
    return characterVehicles && characterVehicles->hidden(name);
}

void LevelSession::stepCharacterVehicles(float dt) {
    if (!characterVehicles || !player) return;
    const vorel::runtime::BoardingInput input = boardingInput(dt);
    const std::vector<vorel::runtime::CharacterVehicleStep> steps = characterVehicles->update(
        boardingVehicles, [this](const std::string& name) { return characterAboard(name); }, input.ticks,
        input.groundHeight);
    for (const vorel::runtime::CharacterVehicleStep& step : steps) applyCharacterVehicleStep(step);
}

// The vehicle set's state follows any occupant: a character getting in asks for the driven
// state (5) as the player does, and getting out for what follows it, as the game has it.
void LevelSession::applyCharacterVehicleStep(const vorel::runtime::CharacterVehicleStep& step) {
    for (const vorel::runtime::BoardingEvent& event : step.step.events) {
        std::cout << "character " << vorel::assets::printableText(step.character) << ": vehicle "
                  << vorel::assets::printableText(boardingVehicles.at(event.vehicle).name) << ' '
                  << eventName(event.kind) << " at update " << updates << '\n';
        const std::uint64_t index = boardingRecordIndices[event.vehicle];
        if (event.kind == vorel::runtime::BoardingEventKind::Entered) vehicles->set().playerEntered(index);
        if (event.kind == vorel::runtime::BoardingEventKind::Exiting) vehicles->set().playerExited(index);
    }
    if (step.step.held && characters) {
        characters->place(step.character, characterHeadingMatrix(step.step.heading, step.step.position));
    }
    for (const vorel::runtime::CharacterLeftVehicle& left : characterVehicles->takeLeft()) {
        std::cout << "character " << vorel::assets::printableText(left.character) << ": left vehicle "
                  << vorel::assets::printableText(left.vehicle) << " at " << left.position[0]
                  << ' ' << left.position[1] << ' ' << left.position[2] << " at update " << updates << '\n';
        characterLeftVehicle(left);
    }
}

void LevelSession::characterBoardingRequest(vorel::runtime::BoardingRequestKind kind, const std::string& who,
                                            const std::string& vehicle) {
    if (!characterVehicles || !player || !characters || !characters->world(who)) return;
    std::optional<vorel::runtime::CharacterVehicleStep> step;
    if (kind == vorel::runtime::BoardingRequestKind::Board) {
        for (std::size_t row = 0; row < boardingVehicles.size() && !step; ++row) {
            if (boardingVehicles[row].name != vehicle) continue;
            step = characterVehicles->jumpIn(who, row, boardingVehicles, characterAboard(who));
        }
    } else {
        step = characterVehicles->jumpOut(who, boardingVehicles, characterAboard(who), boardingInput(0).groundHeight);
    }
    if (step) applyCharacterVehicleStep(*step);
}

}  // namespace game_level
