#pragma once

#include "qol/settings.hpp"

namespace vorel::testsupport {

// Puts the process-wide PC settings back to the defaults.
inline void resetActiveSettings() { qol::setActiveSettings(qol::Settings{}); }

// Resets the active PC settings when made and again when it goes, so a test that switches a
// feature on leaves nothing behind for the next one. Kept as a member of a test fixture.
class ActiveSettingsReset {
public:
    ActiveSettingsReset() { resetActiveSettings(); }
    ~ActiveSettingsReset() { resetActiveSettings(); }
    ActiveSettingsReset(const ActiveSettingsReset&) = delete;
    ActiveSettingsReset& operator=(const ActiveSettingsReset&) = delete;
};

// Active settings with every PC feature on.
inline void activateImproved() {
    qol::Settings s;
    s.master = qol::Master::Improved;
    qol::setActiveSettings(s);
}

}  // namespace vorel::testsupport
