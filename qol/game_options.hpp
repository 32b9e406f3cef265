#pragma once

namespace qol {

// The handheld game's own options as the settings menu's Game tab sees them.
class GameOptions {
public:
    virtual ~GameOptions() = default;

    virtual int sfxVolume() const = 0;     // 0..10
    virtual int musicVolume() const = 0;   // 0..10
    virtual bool invertCamera() const = 0;
    virtual int language() const = 0;      // 1..9
    virtual void setSfxVolume(int volume) = 0;
    virtual void setMusicVolume(int volume) = 0;
    virtual void setInvertCamera(bool on) = 0;
    virtual void openLanguages() = 0;
};

// The options together with their link to the running game, as the menu stores use them.
class GamePort : public GameOptions {
public:
    // The language in effect when the port was made.
    virtual int startLanguage() const = 0;
    virtual void chooseLanguage(int language) = 0;
    // Pushes changed volumes into the game.
    virtual void applied() = 0;
    // The menu is left: saves the options when they changed.
    virtual void left() = 0;
};

}  // namespace qol
