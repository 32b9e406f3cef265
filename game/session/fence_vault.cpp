// Fence vaults: B at a vaultable fence starts a vault, which then carries the player over the
// fence along the vault clip's root motion. The start is link 7 of the player move chain; an
// engaged vault is run by the climb-bar link before anything else.
#include "game/session/level_session.hpp"
#include "game/session/traversal.hpp"

#include "assets/printable_text.hpp"

#include <iostream>

namespace game_level {

// Tries to start a vault and otherwise passes the move on to the push link. Everything must hold
// at once: fences exist, the button is pressed, the player is grounded, off the zipline and not
// pushing, and the rig has both clips.
std::pair<int, float> LevelSession::movePlayerWithVault(const vorel::runtime::StickIntent& intent, bool jump,
                                                        float dt) {
    game_player::PlayerRig& rig = *player;
    if (fenceVaults.empty() || !jump || rig.vertical.mode != vorel::runtime::kGroundMode ||
        ziplineRider.state != vorel::runtime::ZiplineRider::kIdle || pushGrip.active ||
        !rigHasClips(rig, {286, 287})) {
        return movePlayerWithPush(intent, jump, dt);
    }
    const std::array<float, 3> at = rig.position();
    const auto heading = static_cast<short>(rig.locomotion.heading);
    // The callback reports disabled fences to the search. A negative result means no fence takes
    // the press, which then goes on as an ordinary one.
    const int i = vorel::runtime::fenceVaultOffer(fenceVaults, at.data(), heading,
                                                  [this](const vorel::runtime::FenceVaultObject& v) {
                                                      return objectState.isDisabled(v.name);
                                                  });
    if (i < 0) return movePlayerWithPush(intent, true, dt);
    std::cout << "fence vault: " << vorel::assets::printableText(fenceVaults[static_cast<std::size_t>(i)].name)
              << " takes the B press at update " << updates << '\n';
    const vorel::runtime::FenceVaultStep pose =
        fenceVaulter.start(fenceVaults, static_cast<unsigned long long>(i), at.data(), heading, dt);
    // Leaving ground mode also keeps this function from starting another vault while one runs. The
    // jump and the fall values are cleared so nothing from earlier movement carries into the
    // vault.
    rig.vertical.mode = vorel::runtime::kFallMode;
    rig.vertical.jump = nullptr;
    rig.vertical.fallSpeed = 0;
    rig.vertical.fallDistance = 0;
    setRigPosition(rig, pose.position);
    setRigHeading(rig, pose.heading);
    std::cout << "fence vault: player state " << static_cast<std::uint32_t>(pose.newState) << " at update " << updates
              << '\n';
    return {pose.clip, 1.0f};
}

// Needs an engaged vault: the vault index and the clip are both looked up with at(), which throws
// if either is absent.
std::pair<int, float> LevelSession::fenceVaultMovePlayer(float dt) {
    game_player::PlayerRig& rig = *player;
    const int clip = vorel::runtime::fenceVaultClip(fenceVaults.at(static_cast<std::size_t>(fenceVaulter.vault)));
    const vorel::assets::Animation& animation = rig.clips.at(clip);
    vorel::runtime::FenceVaultClipData data;
    // The root motion comes through a cache, as this runs on each update of the vault.
    data.motion = cachedRootMotion(fenceVaultMotions, rig, clip);
    data.fps = clipRate(rig, clip);
    // Frames count from zero, so a clip of 30 frames ends at 29.
    data.lastFrame = static_cast<float>(animation.frames) - 1.0f;
    const vorel::runtime::FenceVaultStep pose = fenceVaulter.update(fenceVaults, data, dt);
    rig.vertical.mode = vorel::runtime::kFallMode;
    rig.vertical.jump = nullptr;
    rig.vertical.fallDistance = 0;
    setRigPosition(rig, pose.position);
    setRigHeading(rig, pose.heading);
    // The fall speed is taken from the vault's step each time, so when the vault finishes the
    // player goes on falling with the last drop and not from rest.
    rig.vertical.fallSpeed = pose.drop;
    if (pose.entered) {
        std::cout << "fence vault: player state " << static_cast<std::uint32_t>(pose.newState) << " at update "
                  << updates << '\n';
    }
    if (pose.finished) {
        std::cout << "fence vault: fall at " << pose.position[0] << ' ' << pose.position[1] << ' ' << pose.position[2]
                  << " at update " << updates << '\n';
        // The finishing step returns clip 6 in place of the vault's own clip, with the player left
        // in fall mode.
        return {6, 1.0f};
    }
    return {pose.clip, 1.0f};
}

}  // namespace game_level
