#include "runtime/interactions/touch_map_buttons.hpp"

namespace vorel::runtime {

TouchPhase nextTouchPhase(TouchPhase previous, bool touching) {
    const bool down = previous == TouchPhase::pressed || previous == TouchPhase::held;
    if (touching) return down ? TouchPhase::held : TouchPhase::pressed;
    return down ? TouchPhase::released : TouchPhase::none;
}

const MapButtonInfo* mapButtonInfo() {
    static constexpr MapButtonInfo kButtons[kMapButtonCount] = {
        {"buttonScan", "buttonIcon_scan", 0.0f, 0},
        {"buttonExit", "buttonIcon_exit", 0.0f, 0},
        {"buttonChars", "buttonIcon_chars", 0.0f, 0},
        {"buttonAudio", "buttonIcon_audio", 0.0f, 0},
        {"buttonRedBricks", "buttonIcon_redbricks", 0.0f, 0},
        {"buttonFreeplay", "buttonIcon_freeplay", 0.0f, 0},
        {"buttonHint", "buttonIcon_hint", 0.0f, 0},
        {"area_0", "icon_RizivaDoreZidov", 64.0f, 1},
        {"area_1", "icon_ZirizuzodOvudez", 64.0f, 1},
        {"area_2", "icon_Auburn", 64.0f, 1},
        {"area_3", "icon_ZeveVuzuzod", 64.0f, 1},
        {"area_4", "icon_RoruviRizaro", 64.0f, 1},
        {"area_5", "icon_DuradiriDudUvur", 64.0f, 1},
        {"area_exit", "icon_AreaExit", 64.0f, 1},
    };
    return kButtons;
}

}  // namespace vorel::runtime
