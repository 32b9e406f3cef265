// The player rides the moving platform under the feet: before the move chain the platform's
// move since the last contact (and turn, for a platform that turns its riders) becomes the
// ride offset of the next motion step; after it the link is renewed from the ground found.
#include "game/session/level_session.hpp"

#include "assets/printable_text.hpp"
#include "runtime/player/angles.hpp"

#include <cmath>
#include <iostream>

namespace game_level {

namespace {

std::optional<vorel::runtime::PlatformFrame> frameOf(const vorel::runtime::PlatformSet& set, const std::string& name) {
    return set.nodeFrame(name);
}

// Heading zero faces +Z and a quarter turn faces +X. Y stays zero, so the facing is level whatever
// the platform does.
vorel::runtime::PathVector facingOf(const game_player::PlayerRig& rig) {
    const float h = vorel::runtime::headingRadians(static_cast<std::int16_t>(rig.locomotion.heading));
    return {std::sin(h), 0.0f, std::cos(h)};
}

}  // namespace

void LevelSession::rideGroundEntity() {
    if (!player || levelPlatforms == nullptr) return;
    game_player::PlayerRig& rig = *player;
    const std::optional<vorel::runtime::PlatformFrame> frame = frameOf(levelPlatforms->platforms, groundLink.ground);
    // A jumping player is not carried, and ground without a platform frame gives nothing to ride.
    // Both leave pendingOffset as it was.
    if (rig.vertical.mode == vorel::runtime::kJumpMode || !frame) return;
    if (groundLink.oriented) {
        const vorel::runtime::GroundRide ride =
            vorel::runtime::groundEntityRideOriented(groundLink, *frame, rig.position(), facingOf(rig));
        rig.vertical.pendingOffset = ride.move;
        // Both headings turn by the same amount, so a turn the player is in the middle of keeps
        // its remaining angle. The casts wrap at a full turn: 65000 plus 1000 becomes 464.
        rig.locomotion.heading = static_cast<std::uint16_t>(rig.locomotion.heading + ride.turn);
        rig.locomotion.targetHeading = static_cast<std::int16_t>(rig.locomotion.targetHeading + ride.turn);
        return;
    }
    rig.vertical.pendingOffset = vorel::runtime::groundEntityRide(groundLink, frame->translation);
}

void LevelSession::linkGroundEntity() {
    if (!player) return;
    game_player::PlayerRig& rig = *player;
    // The offset belongs to the motion step just done. Clearing it here, before any branch, keeps
    // it from being applied a second time.
    rig.vertical.pendingOffset = {};
    // Copied because the branches below overwrite the link, and the report needs the name it had
    // before.
    const std::string old = groundLink.ground;
    const std::int32_t mode = rig.vertical.mode;
    if (mode == vorel::runtime::kJumpMode || mode == vorel::runtime::kFallMode || mode == vorel::runtime::kSlideMode) {
        groundLink = {};
    } else if (rig.vertical.liftedUnprobed != 0) {
        // The link is kept while its point moves up to the platform's present translation, so the
        // next ride does not count this movement again.
        if (levelPlatforms != nullptr) {
            if (const auto at = levelPlatforms->platforms.nodeTranslation(groundLink.ground)) groundLink.point = *at;
        }
    } else if (rig.vertical.probed != 0) {
        // Without a ground triangle there is no owner to ask for, and the name stays empty.
        const std::string name = rig.vertical.onGround != 0 && rig.vertical.groundTriangle != nullptr
                                     ? collision.ownerOf(rig.vertical.groundTriangle)
                                     : std::string();
        const std::optional<vorel::runtime::PlatformFrame> frame =
            levelPlatforms != nullptr ? frameOf(levelPlatforms->platforms, name) : std::nullopt;
        if (frame) {
            const vorel::runtime::PlatformRecord* record = levelPlatforms->platforms.find(name);
            if (record != nullptr && record->orient != 0) {
                vorel::runtime::groundEntityContactOriented(groundLink, name, *frame, rig.position(), facingOf(rig));
            } else {
                vorel::runtime::groundEntityContact(groundLink, name, frame->translation);
            }
        } else {
            // Ground that has no platform frame, such as fixed level geometry, ends the link. If
            // the player was neither lifted nor probed, no branch runs and the link stays as it
            // is.
            groundLink = {};
        }
    }
    // Only a change of name is reported. Stepping straight from one platform to another prints the
    // new one and no line for leaving the old.
    if (groundLink.ground == old) return;
    if (!groundLink.ground.empty()) {
        std::cout << "player: ground entity " << vorel::assets::printableText(groundLink.ground) << " at update "
                  << updates << '\n';
    } else {
        std::cout << "player: left ground entity " << vorel::assets::printableText(old) << " at update " << updates
                  << '\n';
    }
}

}  // namespace game_level
