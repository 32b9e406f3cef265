// Super build-its: the set loaded and restored from the save with the scene models of the
// parts they reveal, the per-update step with its spending, sound and log lines, the hold of
// the build question and the completion movie, script messages, the save records, and the
// prompt and the question on the top screen.
#include "game/session/level_session.hpp"

#include "assets/path_name_hash.hpp"
#include "assets/printable_text.hpp"
#include "assets/table.hpp"
#include "frontend/pages.hpp"
#include "frontend/super_build_prompt.hpp"

#include <algorithm>
#include <iostream>

namespace game_level {
namespace {

constexpr const char* kPictureTable = "tables/tablessuperbuildit.bxls";
constexpr const char* kGameText = "localisation/gametext_uk.loc";
// Searched for a build's name only when the game text has none.
constexpr const char* kHintText = "localisation/hinttext_uk.loc";
constexpr const char* kSystemText = "localisation/systemtext_uk.loc";
constexpr std::uint32_t kQuestionText = 0x968ebefd;
constexpr std::uint32_t kQuestionYes = 0xd12f028b;
constexpr std::uint32_t kQuestionNo = 0x994b0cc9;
constexpr std::uint32_t kFreeCostText = 0xc415b30d;
constexpr std::uint32_t kBuyText = 0x473818f3;
constexpr std::uint32_t kTooFewText = 0x8580a309;
constexpr int kAnswerNo = 1;
constexpr int kAnswerYes = 2;

// Tests the press edge instead of the held value, so that keeping a button down does not count as
// a new press.
bool pressed(const vorel::runtime::PadDevice& pad, std::size_t slot) { return pad.slot(slot).pressEdge > 0; }

}  // namespace

// The set has to be loaded first, because the link, the restore and the save records all work on
// it. The revealed parts come last and need the scene to exist.
void LevelSession::loadSuperBuildits() {
    superBuildits.load(archive, level, classLookup);
    vorel::runtime::applySuperBuilditLink(superBuildits, objectState);

    // Records of one data byte are the super build-its'; every other record belongs to
    // something else saved for the level.
    std::vector<vorel::runtime::SuperBuilditRecord> saved;
    for (const vorel::save::ObjectRecord& record : levelState.savedRecords) {
        if (record.data.size() == 1) saved.push_back({record.id, record.data[0]});
    }
    const std::size_t restored = vorel::runtime::restoreSuperBuildits(superBuildits, saved, objectState, runner);
    if (restored > 0) std::cout << "super build-its restored from the saved state: " << restored << '\n';
    // Done right after the restore, so the live records already show the restored states before
    // the first update.
    rebuildSuperBuilditRecords();

    if (const auto pictures = archive.parseIfPresent(kPictureTable, vorel::assets::parseTable)) {
        const vorel::assets::Table& table = *pictures;
        // The table is optional, and the picture names are taken from the second column of its
        // first sheet. Every row is pushed, so a position in the list equals the row number in the
        // sheet.
        if (!table.sheets.empty() && table.sheets[0].columns.size() > 1) {
            const vorel::assets::TableSheet& sheet = table.sheets[0];
            for (std::int32_t row = 0; row < sheet.rows; ++row) {
                superBuilditPictures.push_back(vorel::assets::tableValue(sheet, static_cast<std::uint64_t>(row), 1).text);
            }
        }
    }

    // The parts a super build-it reveals stand inside its parent's class level: each is added in
    // the parent's frame, once, and shown or hidden with its own name and its parent's.
    for (const vorel::runtime::SuperBuilditObject& object : superBuildits.objects) {
        if (object.instanceName.empty()) continue;
        const std::optional<vorel::assets::Placement> start = vorel::assets::objectStart(level, object.instanceName);
        if (!start) continue;
        const vorel::assets::Level* parentClass = nullptr;
        for (const vorel::assets::LevelObject& candidate : level.objects) {
            // instanceName is compared with a lowercased name, so it must be lowercase itself. The
            // loop does not stop at a match: if several objects share the name, the class of the
            // last one is used.
            if (vorel::assets::lowerAscii(candidate.name) == object.instanceName) {
                parentClass = classLookup(candidate.className);
            }
        }
        if (parentClass == nullptr) continue;
        const std::array<float, 16> parentMatrix = vorel::assets::placementMatrix(*start);
        for (const vorel::assets::Placement& part : vorel::assets::objectPlacements(*parentClass, classLookup)) {
            // Part names are built as parent, dot, part, all lowercase: a part "Door" in parent
            // "shed" becomes "shed.door". That full name must equal the object's own name or its
            // reveal prop for the part to be added.
            const std::string partName = object.instanceName + "." + vorel::assets::lowerAscii(part.name);
            if (partName != object.name && partName != object.revealProp) continue;
            // The instance count before the call is taken as the id of the new model, which holds
            // as long as addModel appends. Nothing may add an instance between these two steps.
            const std::uint64_t id = scene->instances();
            const std::array<float, 16> matrix =
                vorel::assets::multiply(vorel::assets::placementMatrix(part), parentMatrix);
            if (scene->addModel(vorel::assets::meshModelPath(part.meshName), matrix, {}, {}, -1)) {
                // Recorded only when the model was added. Both names are kept because
                // updateSuperBuildits() checks the part and its parent to decide visibility.
                superBuilditModels.push_back({partName, object.instanceName, id});
            }
        }
    }
    std::cout << "super build-its: " << superBuildits.objects.size() << '\n';
}

// The list is cleared and refilled from the set, so a record put there by other code would be
// lost. Each record carries exactly one data byte, which is how loadSuperBuildits() recognises it
// again.
void LevelSession::rebuildSuperBuilditRecords() {
    levelState.liveRecords.clear();
    for (const vorel::runtime::SuperBuilditRecord& record : vorel::runtime::superBuilditRecords(superBuildits)) {
        levelState.liveRecords.push_back({record.nameKey, {record.saveByte}});
    }
}

// Returns all requests made so far in their original order, not just the new ones, because
// updateSuperBuilditSaves() uses a position in this list as its cursor.
std::vector<std::pair<std::string, std::uint8_t>> LevelSession::superBuilditSaveSwitches() const {
    std::vector<std::pair<std::string, std::uint8_t>> requests;
    requests.reserve(runner.progress.superBuiltItSaves.size());
    for (const vorel::runtime::ObjectSuperBuiltItSave& request : runner.progress.superBuiltItSaves) {
        requests.emplace_back(request.object, request.disable ? 1 : 0);
    }
    return requests;
}

void LevelSession::updateSuperBuilditSaves() {
    const std::vector<std::pair<std::string, std::uint8_t>> saveSwitches = superBuilditSaveSwitches();
    // The cursor lives on between updates, so each request is applied once: with 3 handled and 5
    // in the list, entries 3 and 4 are applied and the cursor ends at 5. A request for an unknown
    // name is passed over but still counted. Removing entries from the runner's list without
    // lowering the cursor would make later ones go unnoticed.
    for (; superBuilditSaveRequests < saveSwitches.size(); ++superBuilditSaveRequests) {
        const auto& [name, on] = saveSwitches[superBuilditSaveRequests];
        if (vorel::runtime::SuperBuilditObject* object = superBuildits.findMutable(vorel::assets::lowerAscii(name))) {
            vorel::runtime::disableSuperBuilditSave(*object, on != 0);
        }
    }
    // Takes only messages of kind 8 that name an object in this set. The name is lowercased for
    // the lookup, as it is in deliverSuperBuilditMessage().
    const std::vector<vorel::runtime::ObjectClassMessage> resets =
        runner.objectNatives.takeMessagesIf([this](const vorel::runtime::ObjectClassMessage& message) {
            return message.kind == 8 && superBuildits.find(vorel::assets::lowerAscii(message.object)) != nullptr;
        });
    for (const vorel::runtime::ObjectClassMessage& message : resets) deliverSuperBuilditMessage(message.object, 8);
    // Comes after the save switches and the resets, so the records include the effect of both.
    rebuildSuperBuilditRecords();
}

void LevelSession::deliverSuperBuilditMessage(const std::string& name, std::uint8_t message) {
    // An unknown name is ignored without a log line, so callers may pass the name of any object.
    vorel::runtime::SuperBuilditObject* object = superBuildits.findMutable(vorel::assets::lowerAscii(name));
    if (object == nullptr) return;
    const vorel::runtime::SuperBuilditMessageResult result = vorel::runtime::superBuilditMessage(
        *object, message, objectState,
        [this](const std::string& variable) { return runner.variable(vorel::assets::nameHash(variable)); });
    if (result.handled) {
        std::cout << "super build-it " << vorel::assets::printableText(name) << ": message " << unsigned{message}
                  << " at update " << updates << '\n';
    }
}

// Save switches and resets are applied first, so the step works on current states. The set then
// answers with a list of actions; their effects on the set, the object states and the runner are
// applied before the loop below handles prompt, movie, sound and log.
void LevelSession::updateSuperBuildits(const float* position, float dt) {
    updateSuperBuilditSaves();
    // A non-zero carry phase counts as carrying even when the mode is 0. Carrying both clears
    // enabled and sets busy.
    const bool carrying = carry.carryingMode() != 0 || carry.phase != 0;
    vorel::runtime::SuperBuilditInput input;
    input.position = {position[0], position[1], position[2]};
    input.enabled = !carrying && worldObjectUseOpen() && !builditPlayer.building &&
                    player->vertical.mode == vorel::runtime::kGroundMode && !playerSeated();
    input.busy = carrying;
    // This is the held value, true for as long as the button is down, whereas the question is
    // answered on a press edge.
    input.usePressed = pad.slot(vorel::runtime::kPadA).value > 0;
    input.bricks = superBrickCount;
    // Kept for the log, since the spending below lowers the count before the prompt line is
    // written.
    const std::uint32_t bricksBefore = superBrickCount;

    const std::vector<vorel::runtime::SuperBuilditAction> actions = superBuildits.update(objectState, input);
    const vorel::runtime::SuperBuilditSpend spend =
        vorel::runtime::applySuperBuilditActions(superBuildits, actions, objectState, runner);
    // Only affordable builds are offered, so the spending never passes the count; the counts
    // stay at 0 rather than wrap should it ever.
    superBrickCount -= std::min(spend.bricks, superBrickCount);
    // The HUD keeps its own number, which can differ from the session's, so it is clamped
    // separately: with 10 owned, 8 shown and 10 spent, both end at 0.
    if (hud) hud->superBricks.value -= std::min(spend.bricks, hud->superBricks.value);
    for (std::uint32_t i = 0; i < spend.builds; ++i) runner.progress.requestSave(superBrickCount);
    // Advanced before the actions are handled, so a prompt shown or hidden in this update starts
    // from exactly 0 and not from dt.
    superBuilditPromptTime += dt;

    for (const vorel::runtime::SuperBuilditAction& action : actions) {
        if (action.index >= superBuildits.objects.size()) continue;
        const vorel::runtime::SuperBuilditObject& object = superBuildits.objects[action.index];
        const std::string& name = object.name;
        switch (action.kind) {
        case 0:
            superBuilditPromptShown = true;
            superBuilditPromptTime = 0;
            std::cout << "super build-it " << vorel::assets::printableText(name) << ": prompt shown at update "
                      << updates << " (needs " << object.value << ", has " << bricksBefore << ")\n";
            break;
        case 1:
            superBuilditPromptShown = false;
            superBuilditPromptTime = 0;
            std::cout << "super build-it " << vorel::assets::printableText(name) << ": prompt hidden at update "
                      << updates << '\n';
            break;
        case 2: std::cout << "super build-it " << vorel::assets::printableText(name) << ": dialog opened at update "
                          << updates << '\n'; break;
        case 3:
            // Cleared first, so that a build with no movie, or one that fails to open or to give a
            // first step, never holds the game. When the flag ends up true, holdForSuperBuildit()
            // advances the movie from then on.
            superBuilditMoviePlaying = false;
            if (!object.movie.empty() && movies->open(vorel::assets::lowerAscii(object.movie))) {
                superBuilditMoviePlaying = movies->advance(dt);
            }
            std::cout << "super build-it " << vorel::assets::printableText(name) << ": movie "
                      << vorel::assets::printableText(object.movie)
                      << (superBuilditMoviePlaying ? "" : " (not found)") << " at update " << updates << '\n';
            break;
        case 4:
            // Played at once: the rig's own sound list is emptied at the start of the next
            // player step, before it would be heard.
            if (object.builtSound != 0 && player) {
                vorel::runtime::SoundCall call;
                call.sound = object.builtSound;
                call.position = {object.matrix[12], object.matrix[13], object.matrix[14]};
                call.handle = static_cast<std::int16_t>(runner.sound.ownerOf(name));
                call.skipIfPlaying = false;
                playSoundCall(call);
            }
            std::cout << "super build-it " << vorel::assets::printableText(name) << ": built at update " << updates
                      << ", super bricks "
                      << superBrickCount << ", shown count " << (hud ? hud->superBricks.value : 0u) << '\n';
            break;
        default: break;
        }
    }
    // Repeated on each update while the prompt is up, and placed after the actions so that a
    // prompt opened just now already counts.
    if (hud && superBuilditPromptShown) hud->superBricks.show();

    // Runs after the actions have changed the object states, so a part revealed in this update
    // appears without a delay. A disabled parent hides the part even if the part itself is
    // enabled.
    for (const game_super_buildit::Model& model : superBuilditModels) {
        scene->setInstanceVisible(model.instance,
                                  !objectState.isDisabled(model.name) && !objectState.isDisabled(model.parent));
    }
}

// Answers true when the question or the movie took this update. The update that brings the answer,
// or in which the movie ends, still counts as held, so false comes on a later call at the
// earliest.
bool LevelSession::holdForSuperBuildit(float dt) {
    if (superBuildits.questionPending) {
        // Both buttons at once answer yes.
        if (pressed(pad, vorel::runtime::kPadA)) {
            superBuildits.answer(kAnswerYes);
        } else if (pressed(pad, vorel::runtime::kPadB)) {
            superBuildits.answer(kAnswerNo);
        }
        if (!superBuildits.questionPending) std::cout << "super build-it dialog answered at update " << updates << '\n';
    } else if (superBuilditMoviePlaying) {
        superBuilditMoviePlaying = movies->advance(dt);
        if (!superBuilditMoviePlaying) std::cout << "super build-it movie ended at update " << updates << '\n';
    } else {
        return false;
    }
    // Held updates are counted here as well, so the update numbers in the log keep rising during a
    // question or a movie.
    ++updates;
    ++updatesThisSecond;
    return true;
}

std::int32_t LevelSession::superBuilditPlayerState() const { return fastTravel.state; }

void LevelSession::drawSuperBuildit() {
    if (superBuildits.prompt) drawSuperBuilditPrompt(*superBuildits.prompt);
    // Drawn after the prompt, so the question lies on top when both are present.
    if (superBuildits.questionPending) {
        vorel::frontend::drawWarningDialog(topCanvas, resources, resources.textForKey(kGameText, kQuestionText),
                                           resources.textForKey(kSystemText, kQuestionYes),
                                           resources.textForKey(kSystemText, kQuestionNo));
    }
}

void LevelSession::drawSuperBuilditPrompt(const vorel::runtime::SuperBuilditPrompt& prompt) {
    if (prompt.index >= superBuildits.objects.size()) return;
    const vorel::runtime::SuperBuilditObject& object = superBuildits.objects[prompt.index];
    const auto key = static_cast<std::uint32_t>(object.textKey);
    vorel::frontend::SuperBuildPromptView view;
    view.name = resources.textForKey(kGameText, key);
    // The name is looked up in the game text, then in the hint text, and a fixed string stands in
    // when both are empty, so the prompt is never drawn without a name.
    if (view.name.empty()) view.name = resources.textForKey(kHintText, key);
    if (view.name.empty()) view.name = "MISSING STRING";
    // A cost of 0 is shown as a text and any other as its number, so 12 becomes "12".
    view.cost = object.value == 0 ? resources.textForKey(kGameText, kFreeCostText) : std::to_string(object.value);
    view.prompt = resources.textForKey(kGameText, prompt.affordable ? kBuyText : kTooFewText);
    view.picture = vorel::assets::lowerAscii(vorel::runtime::superBuilditPicture(superBuilditPictures, prompt.type));
    view.canBuy = prompt.affordable;
    // open and time both come from the prompt actions in updateSuperBuildits(): time runs from the
    // last moment the prompt was shown or hidden, whichever came later.
    view.open = superBuilditPromptShown;
    view.time = superBuilditPromptTime;
    vorel::frontend::drawSuperBuildPrompt(topCanvas, resources, view);
}

}  // namespace game_level
