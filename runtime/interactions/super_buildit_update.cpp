/*
 * Drives the super build-its through prompt, question and building, and carries out the results on
 * the level. Each update compares the player with every object's zone, lets one object at a time
 * hold the prompt, and reports what happened as a list of actions. An object's state is the one
 * asked for and appliedState the one reached; the step between them emits the actions. The answer
 * to the dialog arrives between updates and is read by the next one. The actions should then be
 * applied to the same set, as they refer to objects by index, and the bricks to pay are returned
 * from there.
 */
#include "runtime/interactions/super_buildits.hpp"

#include "assets/path_name_hash.hpp"
#include "runtime/script/script_runner.hpp"

namespace vorel::runtime {
namespace {

// duringPlay matters for Built alone, where it decides whether bricks are charged; other kinds
// leave it false.
SuperBuilditAction action(SuperBuilditActionKind kind, std::size_t index, bool duringPlay = false) {
    return {static_cast<std::uint32_t>(kind), index, duringPlay};
}

}  // namespace

std::vector<SuperBuilditAction> SuperBuilditSet::update(const assets::PlacedObjectState& state,
                                                        const SuperBuilditInput& input) {
    std::vector<SuperBuilditAction> actions;
    std::optional<std::size_t> first;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        SuperBuilditObject& object = objects[i];
        // A disabled object is skipped before stepState, so a pending state change, even an
        // answered question, waits until it is enabled again.
        if (state.isDisabled(object.name) || (!object.instanceName.empty() && state.isDisabled(object.instanceName))) {
            // A hidden one must not keep the prompt it shows: that would block every other
            // super build-it's prompt until it came back.
            if (object.promptShown && shownPrompt == i) {
                shownPrompt.reset();
                object.promptShown = false;
                actions.push_back(action(SuperBuilditActionKind::PromptHidden, i));
            }
            continue;
        }
        // State 4 is excluded so that the prompt doesn't come back while the object's question is
        // open.
        const bool inside = input.enabled && object.usable && object.appliedState == 2 && object.state != 4 &&
                            inZone(object, input.position.data());
        if (inside) {
            prompt = SuperBuilditPrompt{object.type, object.value, i, input.bricks >= object.value};
            if (!object.promptShown) {
                // The prompt goes to an object only when nobody holds it. If objects 0 and 3
                // overlap and the player leaves 0, object 3 gets it in the same update; leaving 3
                // instead, 0 gets it on the next one, having been visited already.
                if (!shownPrompt) {
                    actions.push_back(action(SuperBuilditActionKind::PromptShown, i));
                    shownPrompt = i;
                    object.promptShown = true;
                } else if (*shownPrompt == i) {
                    object.promptShown = true;
                }
            }
            stepState(i, actions);
            if (!first) first = i;
        } else {
            if (object.promptShown) {
                if (shownPrompt == i) {
                    shownPrompt.reset();
                    actions.push_back(action(SuperBuilditActionKind::PromptHidden, i));
                }
                object.promptShown = false;
            }
            stepState(i, actions);
        }
    }
    // Only the lowest-indexed object the player stands in is considered, and it must hold the
    // prompt and be affordable. No bricks are taken yet: that waits for the Built action.
    if (first && input.usePressed && !input.busy) {
        const std::size_t f = *first;
        SuperBuilditObject& object = objects[f];
        if (object.appliedState == 2 && object.promptShown && input.bricks >= object.value && !object.built) {
            object.promptShown = false;
            // Clears the answer of an earlier dialog, which stepState would otherwise take as the
            // reply to this one.
            givenAnswer = 0;
            questionPending = true;
            object.state = 4;
            actions.push_back(action(SuperBuilditActionKind::DialogOpened, f));
            if (shownPrompt == f) {
                shownPrompt.reset();
                actions.push_back(action(SuperBuilditActionKind::PromptHidden, f));
            }
        }
    }
    return actions;
}

void SuperBuilditSet::stepState(std::size_t index, std::vector<SuperBuilditAction>& actions) {
    SuperBuilditObject& object = objects[index];
    if (object.appliedState == object.state) return;
    if (object.state == 3) {
        // An object going straight from 0 to 3 was not built in this session of play, so it is
        // reported without a charge.
        actions.push_back(action(SuperBuilditActionKind::Built, index, object.appliedState != 0));
        object.appliedState = 3;
    } else if (object.state == 4) {
        // No answer yet waits; an answer other than yes declines, so the dialog can never
        // leave a super build-it stuck in asking.
        if (givenAnswer == 0) return;
        // Accepting takes two steps: this update reports BuildAccepted and asks for state 3, and
        // the next one reports Built with duringPlay set, as appliedState is still 2.
        if (givenAnswer == 2) {
            actions.push_back(action(SuperBuilditActionKind::BuildAccepted, index));
            object.built = true;
            object.usable = false;
            object.state = 3;
        } else {
            // Declining puts both states back to 2, so the prompt can return on the next update if
            // the player is still in the zone.
            object.state = 2;
            object.appliedState = 2;
        }
    } else {
        object.appliedState = object.state;
    }
}

// Records the answer without acting on it. 2 means yes and other non-zero values decline; 0 would
// close the question but leave the object waiting.
void SuperBuilditSet::answer(int value) {
    questionPending = false;
    givenAnswer = value;
}

SuperBuilditSpend applySuperBuilditActions(const SuperBuilditSet& set, const std::vector<SuperBuilditAction>& actions,
                                           assets::PlacedObjectState& state, ScriptRunner& runner) {
    SuperBuilditSpend spend;
    for (const SuperBuilditAction& a : actions) {
        if (a.kind != static_cast<std::uint32_t>(SuperBuilditActionKind::Built)) continue;
        // at() throws if the index doesn't belong to this set.
        const SuperBuilditObject& s = set.objects.at(a.index);
        if (!s.hideObject.empty()) state.hidden.insert(s.hideObject);
        state.hidden.insert(s.name);
        // Revealing comes after hiding, so a name used for both ends up visible.
        if (!s.revealProp.empty()) state.hidden.erase(s.revealProp);
        if (!s.completeTrigger.empty()) runner.triggerObjectEnabling(s.completeTrigger);
        if (!s.useObject.empty()) state.hidden.erase(s.useObject);
        // Two builds during play worth 10 and 15, plus one of 20 that was not, give 25 bricks and
        // 2 builds.
        if (a.duringPlay) {
            if (!s.instanceTrigger.empty()) runner.triggerObjectEnabling(s.instanceTrigger);
            spend.bricks += s.value;
            spend.builds += 1;
        }
    }
    return spend;
}

// Sets the unbuilt look for every object, whether built or not. It must run before builds are
// applied or restored, or it would hide what they revealed.
void applySuperBuilditLink(const SuperBuilditSet& set, assets::PlacedObjectState& state) {
    for (const SuperBuilditObject& s : set.objects) {
        if (!s.revealProp.empty()) state.hidden.insert(s.revealProp);
        if (!s.useObject.empty()) state.hidden.insert(s.useObject);
    }
}

std::string superBuilditPicture(const std::vector<std::string>& pictures, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= pictures.size()) return {};
    return assets::lowerAscii(pictures[static_cast<std::size_t>(index)]);
}

}  // namespace vorel::runtime
