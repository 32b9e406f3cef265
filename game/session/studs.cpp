// The level's placed studs: the groups scripts enable, the spinning sprites of the waiting and
// flying studs (with the dropped studs' sprites after them), and the glow pass the scanner's
// view asks for.
#include "game/session/level_session.hpp"

namespace game_level {

void LevelSession::loadStudPasses() {
    // Every level draws studs, so a missing sheet is a broken archive, not an absent feature.
    studSprites.emplace(archive);
    glowPass.emplace();
}

// A request with a non-zero switch lets the hidden studs of its group wait for the player; a
// zero switch changes nothing (studs once shown stay).
void LevelSession::enableStudGroups() {
    for (const vorel::runtime::StudGroupRequest& request : runner.progress.takeStudGroupRequests()) {
        if (request.enabled == 0) continue;
        for (vorel::runtime::Stud& stud : studs.studs) {
            if (stud.group == request.group && stud.state == vorel::runtime::StudState::hidden) {
                stud.state = vorel::runtime::StudState::waiting;
            }
        }
    }
}

void LevelSession::drawStuds(const std::array<float, 16>& view, const std::array<float, 16>& viewProjection) {
    if (!studSprites) return;
    std::vector<vorel::render::StudSprite> sprites;
    for (const vorel::runtime::Stud& stud : studs.studs) {
        if (stud.state != vorel::runtime::StudState::waiting && stud.state != vorel::runtime::StudState::flying) continue;
        sprites.push_back({stud.position[0], stud.position[1], stud.position[2], vorel::runtime::kStudTint[stud.kind & 3]});
    }
    studDrops.appendSprites(sprites);
    // The clock in ticks of 1/3000 s, wrapping at 32 bits as the frame counter does.
    const auto ticks = static_cast<std::uint32_t>(static_cast<std::uint64_t>(levelTime * 3000.0));
    studSprites->draw(view, viewProjection, sprites, vorel::runtime::studSpriteFrame(ticks), 0.19f);
}

void LevelSession::applyGlow(const vorel::render::PixelRect& region, float strength, float spread) {
    if (glowPass) glowPass->apply(region, vorel::runtime::glowComposite(strength, spread));
}

}  // namespace game_level
