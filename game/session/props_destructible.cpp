// Props that attacks knock about and break, bounce pads that throw the player back up, and
// props a script destroys: their loading, the hits of the player's attacks, the landing
// bounce and the destroy message.
#include "game/session/level_session.hpp"

#include "assets/object_collision.hpp"
#include "assets/placements.hpp"
#include "assets/printable_text.hpp"
#include "runtime/props/destroy_reaction.hpp"
#include "runtime/props/prop_destroy_effects.hpp"

#include <iostream>

namespace game_level {

namespace {

// The handheld's slot that holds while the jump button is down: a held jump bounces higher.
constexpr std::size_t kPadJumpHeld = 7;

}  // namespace

// Connects attacks, landings and script destroy messages to the props they concern. Hits collected
// in attackHits become messages for the wobbly props, and the outcome that comes back is turned
// into script events, sounds, debris and studs, or into a destroy call on the runner. Landings
// reach a bounce pad through the owner of the ground triangle under the player. The lookups by
// name draw on what the two loaders filled.
void LevelSession::loadScriptDestroyProps(vorel::assets::VaskArchive& files) {
    // Gives no box when modelBounds fails, so a partly filled one never reaches the smasher. The
    // archive is captured by reference, so this must not be kept beyond the call.
    const auto smashBoxOf = [&files](const vorel::assets::Placement& placement)
        -> std::optional<vorel::runtime::SmashBox> {
        vorel::runtime::SmashBox box;
        if (!vorel::assets::modelBounds(files, vorel::assets::meshModelPath(placement.meshName), box.centre.data(),
                                        box.halfExtents.data())) {
            return std::nullopt;
        }
        return box;
    };
    propSmasher.loadScriptDestroyed(level, classLookup, placedProps, smashBoxOf);
}

void LevelSession::loadDestructibleProps(vorel::assets::VaskArchive& files) {
    wobblyProps.load(files, level, classLookup);
    bouncers.load(level, classLookup);
    std::cout << "wobbly props: " << wobblyProps.props.size() << ", bouncers: " << bouncers.bouncers.size() << '\n';
}

// Returns true when a wobbly prop answered to the name, even if it ignored the hit, and false only
// when deliver gave no outcome.
bool LevelSession::deliverPropHit(const std::string& name, const vorel::runtime::WobbleHitMessage& message) {
    const std::optional<vorel::runtime::WobbleOutcome> outcome = wobblyProps.deliver(name, message);
    if (!outcome) return false;
    if (outcome->hit.ignored) return true;
    // The event and the sound come before the destroy test, so the hit that breaks a prop raises
    // them as well.
    runner.fireObjectEvent("objecthit", name);
    playPropSound(outcome->sound, outcome->soundPosition);
    if (!outcome->hit.destroy) {
        if (effects.loaded && outcome->debris) {
            const vorel::runtime::DebrisLineQuery line = debrisLineStandIn();
            effects.debris.burst(*outcome->debris, line, line);
        }
        std::cout << "prop " << vorel::assets::printableText(name) << ": hit, health " << outcome->hit.health
                  << " at update " << updates << '\n';
        if (const std::optional<std::uint8_t> mode = dropStuds(outcome->studs)) {
            std::cout << "prop " << vorel::assets::printableText(name) << ": stud drop mode " << static_cast<int>(*mode)
                      << " count " << outcome->studs->value << '\n';
        }
        return true;
    }
    // The script side's destroy hook plays the destruction effects.
    runner.destroyEntity(name);
    std::cout << "prop " << vorel::assets::printableText(name) << ": destroyed at update " << updates << '\n';
    return true;
}

void LevelSession::deliverAttackHits() {
    for (const auto& [name, hit] : attackHits) {
        if (hit.code != 0) continue;
        vorel::runtime::WobbleHitMessage message;
        message.kind = 1;
        message.sender = 1;
        message.attack = 27;
        // One entry makes one message: a struck value of 2 is delivered as a single hit with
        // damage 2, not as two hits.
        message.damage = static_cast<std::int32_t>(hit.struck);
        deliverPropHit(name, message);
    }
}

// Weighs the posture passed in against the mode the player has now. Posture 2 with mode 0 and a
// ground triangle goes on to look for a pad; posture 0 with mode 0 returns and leaves the bounce
// memory untouched.
void LevelSession::bounceOnLanding(std::int32_t posture, float fallSpeed) {
    if (!player || bouncers.bouncers.empty()) return;
    const bool wasInAir = posture == 1 || posture == 2;
    const std::int32_t mode = player->vertical.mode;
    if (!wasInAir || (mode != 0 && mode != 3) || player->vertical.groundTriangle == nullptr) return;
    const std::string& owner = collision.ownerOf(player->vertical.groundTriangle);
    const vorel::runtime::BouncerParams* bouncer = owner.empty() ? nullptr : bouncers.find(owner);
    // Landing on ground that is no pad clears the memory, so a later pad starts without the
    // bounces before it.
    if (bouncer == nullptr) {
        bounceMemory = {};
        return;
    }
    const bool held = pad.slot(kPadJumpHeld).value > 0;
    const vorel::runtime::BounceLaunch launch = vorel::runtime::bounceLaunch(*bouncer, bounceMemory, fallSpeed, held);
    vorel::runtime::startBounceFlight(player->vertical, launch);
    playPropSound(bouncer->sfx, player->position());
    std::cout << "bounce: " << vorel::assets::printableText(owner) << " launches at "
              << static_cast<double>(launch.speed) << " at update " << updates << '\n';
}

void LevelSession::propDestroyMessage(const std::string& name) {
    const std::optional<vorel::runtime::SmashedProp> data = propSmasher.destroyData(name);
    if (!data) return;
    propDestroyedEffects(*data);
    const std::optional<std::uint8_t> kind = runner.objectNatives.kindOf(name);
    // The effects above play for every prop with destroy data; the sound also needs a known kind
    // whose effect set is not Set1.
    if (!kind || vorel::runtime::destroyEffectSet(*kind) == vorel::runtime::DestroyEffectSet::Set1) return;
    const vorel::runtime::DebrisVector at =
        vorel::runtime::propEffectCentre(data->prop.bounds.centre, data->prop.matrix);
    playPropSound(static_cast<std::uint16_t>(data->destroyEffects.sound), at);
}

}  // namespace game_level
