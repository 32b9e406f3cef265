/*
 * Maps HUD parts to layout element names and collects the names to hide for a given part set.
 */
#include "frontend/hud_parts.hpp"

namespace vorel::frontend {

const std::set<std::string>& hudPartLayoutElements(HudPart part) {
    // Static sets outlive the call, so the returned references stay valid.
    static const std::set<std::string> kPortrait{"UI_HUD_3DS"};
    static const std::set<std::string> kHearts{"UI_Hearts"};
    static const std::set<std::string> kStuds{"Stud_Count", "CombatStud_Count", "UI_Stud"};
    static const std::set<std::string> kNone;
    switch (part) {
    case HudPart::Portrait: return kPortrait;
    case HudPart::Hearts: return kHearts;
    case HudPart::Studs: return kStuds;
    default: return kNone;
    }
}

std::set<std::string> hudHiddenLayoutElements(HudPartSet parts) {
    std::set<std::string> hidden;
    for (unsigned p = 0; p <= 4; ++p) {
        // A set bit keeps its part visible: parts = 5 has bits 0 and 2 set, so only UI_Hearts is
        // hidden.
        if ((parts >> p) & 1u) continue;
        const std::set<std::string>& names = hudPartLayoutElements(static_cast<HudPart>(p));
        hidden.insert(names.begin(), names.end());
    }
    return hidden;
}

}  // namespace vorel::frontend
