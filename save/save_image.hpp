#pragma once

#include "save/slot_layout.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorel::save {

inline constexpr std::size_t kSaveFileSize = 42644;
inline constexpr std::uint16_t kSaveVersion = 30;
inline constexpr std::size_t kChecksumStart = 24;  // the checksum covers the rest of the file
inline constexpr std::size_t kOptionsOffset = 24;
inline constexpr std::size_t kOptionsSize = 540;
inline constexpr std::size_t kSlotOffsets[2] = {564, 21604};
inline constexpr char kSaveSignature[] = "KOLV_ENGINE_SAVE";  // 16 characters, stored unterminated

// Validation results.
inline constexpr int kSaveValid = 0;
inline constexpr int kSaveBadSignature = 3;  // also a missing or short file
inline constexpr int kSaveBadChecksum = 4;   // also a wrong size or version field

// The whole save file in memory: always exactly kSaveFileSize bytes.
class SaveImage {
public:
    SaveImage();  // all zero, then sealed

    static std::optional<SaveImage> fromBytes(const std::vector<std::uint8_t>& bytes);

    int validate() const;
    void seal();
    void resetOptions(std::uint8_t language);

    std::uint32_t storedChecksum() const;
    std::uint16_t storedSize() const;
    std::uint16_t storedVersion() const;

    std::uint8_t* slot(std::size_t index);
    const std::uint8_t* slot(std::size_t index) const;
    SlotView slotView(std::size_t index) const;

    std::optional<std::uint8_t> lastSlot() const;
    void setOptionBit(int bit, bool on);
    std::uint8_t& volume(std::size_t base, std::size_t index);
    std::uint8_t soundVolume(std::size_t index) const;
    std::uint8_t musicVolume(std::size_t index) const;
    void setSoundVolume(std::size_t index, std::uint8_t value);
    void setMusicVolume(std::size_t index, std::uint8_t value);

    // The file's bytes; the size never changes.
    std::uint8_t* data() { return bytes_.data(); }
    const std::uint8_t* data() const { return bytes_.data(); }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    // The 540-byte options block (file offset 24).
    std::uint8_t* options() { return bytes_.data() + kOptionsOffset; }
    const std::uint8_t* options() const { return bytes_.data() + kOptionsOffset; }

private:
    std::vector<std::uint8_t> bytes_;
};

struct LoadedSave {
    bool exists = false;
    int status = kSaveBadSignature;
    std::optional<SaveImage> image;
};

// The save file's CRC: the CRC-32 register over the bytes without the final inversion.
std::uint32_t checksum(const std::uint8_t* data, std::size_t length);

// The game's language for a handheld system language code.
std::uint8_t languageForSystem(std::uint8_t code);

// Throws std::runtime_error "cannot open PATH: CAUSE" for a path that exists and cannot be read
// (a folder, a file without read permission).
LoadedSave load(const std::string& path);
// Seals a copy of the image and replaces the file at the path with it, making missing folders.
void store(const std::string& path, SaveImage image);
// Before a write replaces it: a file at the path that is not a valid save (cut short, zeroed,
// one byte changed) may still hold a person's progress, so it is moved aside beside it, to
// PATH.unreadable, or PATH.unreadable-2 and on when that name is taken; an earlier kept copy
// is never overwritten. Gives the name the file now has; nothing when the path holds no file
// or a valid save (a folder there is left for the write to report). Throws std::runtime_error
// ("cannot open PATH: CAUSE" for a file that cannot be read, "cannot keep PATH as KEPT:
// CAUSE" for one that cannot be moved), so that nothing is written over it.
std::optional<std::string> setAsideUnreadable(const std::string& path);
std::string defaultSavePath();

}  // namespace vorel::save
