/*
 * Keeps a save file as one fixed-size block of bytes, edits it in place and moves it to and from
 * disk. load reads the bytes and runs validate on them. Edits to slots or options leave the stored
 * checksum stale until seal rewrites the 24-byte header. store seals its own copy first, so its
 * callers need not. setAsideUnreadable has to run before store, which replaces a damaged file
 * without looking at it.
 */
#include "save/save_image.hpp"

#include "save/save_folder.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <unistd.h>

namespace vorel::save {

namespace {

namespace fs = std::filesystem;

// "cannot open PATH: CAUSE": what is in the save file's place, and why it cannot be read.
std::runtime_error cannotOpen(const std::string& path, int code) {
    return std::runtime_error("cannot open " + path + ": " + std::system_category().message(code));
}

constexpr std::size_t kSignatureOffset = 8;
constexpr std::size_t kSignatureSize = 16;

const std::array<std::uint32_t, 256>& crcTable() {
    // Built on the first call and shared by later ones. Each entry is its index run through eight
    // steps of the reflected polynomial: 128 is shifted down to 1 in seven steps, and the eighth
    // makes it 0xEDB88320.
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> built{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            built[i] = c;
        }
        return built;
    }();
    return table;
}

std::uint32_t readLe(const std::uint8_t* at, int width) {
    std::uint32_t value = 0;
    // The cast comes before the shift because a byte promotes to signed int, where a high byte
    // shifted by 24 could overflow. Bytes 0x94 0xA6 with width 2 give 0xA694, which is 42644. The
    // width can be at most 4.
    for (int i = 0; i < width; ++i) value |= static_cast<std::uint32_t>(at[i]) << (8 * i);
    return value;
}

void requireSlot(std::size_t index) {
    // Guards the two-entry offset table and also the paired volume bytes, which are indexed 0 and
    // 1 as well.
    if (index >= 2) throw std::out_of_range("save slot index");
}

}  // namespace

SaveImage::SaveImage() : bytes_(kSaveFileSize, 0) { seal(); }

std::optional<SaveImage> SaveImage::fromBytes(const std::vector<std::uint8_t>& bytes) {
    // Longer input is accepted and cut to the file size. The header is copied as it stands, so a
    // damaged file still gives an image, and only validate tells whether it is good.
    if (bytes.size() < kSaveFileSize) return std::nullopt;
    SaveImage image;
    std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(kSaveFileSize), image.bytes_.begin());
    return image;
}

int SaveImage::validate() const {
    if (std::memcmp(bytes_.data() + kSignatureOffset, kSaveSignature, kSignatureSize) != 0) return kSaveBadSignature;
    if (storedChecksum() != checksum(bytes_.data() + kChecksumStart, kSaveFileSize - kChecksumStart)) {
        return kSaveBadChecksum;
    }
    // Size and version lie before byte 24, outside the checksummed range, so a matching checksum
    // says nothing about them and they are compared separately.
    if (storedSize() != kSaveFileSize || storedVersion() != kSaveVersion) return kSaveBadChecksum;
    return kSaveValid;
}

void SaveImage::seal() {
    // Only the header is cleared. The checksum starts at byte 24, so it does not depend on the
    // header fields written here, but it must be taken after the last edit to options or slots.
    std::fill(bytes_.begin(), bytes_.begin() + kChecksumStart, 0);
    std::memcpy(bytes_.data() + kSignatureOffset, kSaveSignature, kSignatureSize);
    detail::putU16(bytes_.data() + 4, kSaveFileSize);
    detail::putU16(bytes_.data() + 6, kSaveVersion);
    detail::putU32(bytes_.data(), checksum(bytes_.data() + kChecksumStart, kSaveFileSize - kChecksumStart));
}

void SaveImage::resetOptions(std::uint8_t language) {
    std::uint8_t* block = options();
    std::fill(block, block + kOptionsSize, 0);
    // Byte 2 is 0xFF, which lastSlot reads as no slot. Byte 3 holds the option bits, here 0 and 5.
    // Bytes 4 and 5 are the sound volumes and 6 and 7 the music volumes. The image is not sealed
    // here.
    const std::uint8_t start[8] = {0x8A, language, 0xFF, 0x21, 10, 10, 8, 8};
    std::copy(std::begin(start), std::end(start), block);
}

std::uint32_t SaveImage::storedChecksum() const { return readLe(bytes_.data(), 4); }
std::uint16_t SaveImage::storedSize() const { return static_cast<std::uint16_t>(readLe(bytes_.data() + 4, 2)); }
std::uint16_t SaveImage::storedVersion() const { return static_cast<std::uint16_t>(readLe(bytes_.data() + 6, 2)); }

std::uint8_t* SaveImage::slot(std::size_t index) {
    requireSlot(index);
    return bytes_.data() + kSlotOffsets[index];
}

const std::uint8_t* SaveImage::slot(std::size_t index) const {
    requireSlot(index);
    return bytes_.data() + kSlotOffsets[index];
}

SlotView SaveImage::slotView(std::size_t index) const { return SlotView{slot(index), kSlotSize}; }

std::optional<std::uint8_t> SaveImage::lastSlot() const {
    const std::uint8_t last = options()[2];
    if (last >= 2) return std::nullopt;
    return last;
}

void SaveImage::setOptionBit(int bit, bool on) {
    if (bit < 0 || bit >= 8) return;
    std::uint8_t& bits = options()[3];
    // Bit 5 gives the mask 0x20: switching it on turns 0x01 into 0x21, and switching it off turns
    // that back, with the other bits kept.
    const auto mask = static_cast<std::uint8_t>(1u << bit);
    bits = on ? static_cast<std::uint8_t>(bits | mask) : static_cast<std::uint8_t>(bits & ~mask);
}

std::uint8_t& SaveImage::volume(std::size_t base, std::size_t index) {
    requireSlot(index);
    // The index is already below 2, so the subtraction cannot wrap, while base + index could for a
    // huge base. With index 1 the largest base allowed is 538, which reaches the block's last
    // byte, 539. The reference returned lets a caller write a value without the limit of 10 that
    // the setters apply.
    if (base >= kOptionsSize - index) throw std::out_of_range("option byte index");
    return options()[base + index];
}

std::uint8_t SaveImage::soundVolume(std::size_t index) const {
    requireSlot(index);
    return options()[4 + index];
}

std::uint8_t SaveImage::musicVolume(std::size_t index) const {
    requireSlot(index);
    return options()[6 + index];
}

void SaveImage::setSoundVolume(std::size_t index, std::uint8_t value) {
    requireSlot(index);
    options()[4 + index] = std::min<std::uint8_t>(value, 10);
}

void SaveImage::setMusicVolume(std::size_t index, std::uint8_t value) {
    requireSlot(index);
    options()[6 + index] = std::min<std::uint8_t>(value, 10);
}

std::uint32_t checksum(const std::uint8_t* data, std::size_t length) {
    const std::array<std::uint32_t, 256>& table = crcTable();
    std::uint32_t crc = 0xFFFFFFFFu;
    // The low byte of the register, mixed with the next data byte, picks the table entry. Zero
    // bytes of input leave the start value 0xFFFFFFFF.
    for (std::size_t i = 0; i < length; ++i) crc = (crc >> 8) ^ table[(crc ^ data[i]) & 0xFF];
    return crc;
}

std::uint8_t languageForSystem(std::uint8_t code) {
    static constexpr std::uint8_t kLanguages[9] = {2, 4, 3, 5, 1, 12, 6, 8, 9};
    // The table starts at code 2, so code 7 reads entry 5 and gives 12. Codes outside 2 to 10 fall
    // back to 1.
    if (code >= 2 && code <= 10) return kLanguages[code - 2];
    return 1;
}

LoadedSave load(const std::string& path) {
    LoadedSave result;
    // Non-blocking, so that a pipe at the path cannot stall the read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // Saved before the status query, which may itself change errno and so spoil the cause in
        // the message.
        const int code = errno;
        std::error_code error;
        // A missing file is an ordinary result, not an error: exists stays false and the status
        // stays kSaveBadSignature.
        if (fs::status(path, error).type() == fs::file_type::not_found) return result;
        throw cannotOpen(path, code);
    }
    result.exists = true;
    std::vector<std::uint8_t> bytes(kSaveFileSize);
    std::size_t got = 0;
    while (got < kSaveFileSize) {
        // One read may return fewer bytes than asked for, so reading goes on until the image is
        // full or the file ends. An interrupted read is retried. Bytes past the image size are
        // never read.
        const ssize_t n = ::read(fd, bytes.data() + got, kSaveFileSize - got);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            // A folder opens but does not read: it is a path that exists and cannot be read.
            const int code = errno;
            ::close(fd);
            throw cannotOpen(path, code);
        }
    }
    ::close(fd);
    // A short file is reported as existing but without an image, which lets setAsideUnreadable
    // tell it from a missing one.
    if (got < kSaveFileSize) return result;
    result.image = SaveImage::fromBytes(bytes);
    // The image is kept even when validation fails, so callers must look at the status and not
    // just at whether there is an image.
    result.status = result.image->validate();
    return result;
}

void store(const std::string& path, SaveImage image) {
    image.seal();
    fs::path folder = fs::path(path).parent_path();
    // A bare file name has an empty parent path, which stands for the current folder.
    if (folder.empty()) folder = ".";
    fs::create_directories(folder);
    replaceFile(path, image.data(), kSaveFileSize);
}

namespace {

constexpr int kKeptNames = 1000;

// Renames without ever replacing what is at the new name: EEXIST when it is taken. File
// systems without such a rename get a hard link and the removal of the old name instead.
int moveWithoutReplacing(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
    // Creating a link also fails with EEXIST when the name is taken, so the fallback cannot
    // overwrite an earlier copy either.
    if (::link(from.c_str(), to.c_str()) != 0) return errno;
    return ::unlink(from.c_str()) == 0 ? 0 : errno;
}

}  // namespace

std::optional<std::string> setAsideUnreadable(const std::string& path) {
    std::error_code error;
    // Checked before load, which would throw for a folder. The error_code form makes a failed
    // status query count as no regular file instead of throwing.
    if (!fs::is_regular_file(fs::status(path, error))) return std::nullopt;
    const LoadedSave loaded = load(path);
    if (!loaded.exists || (loaded.status == kSaveValid && loaded.image)) return std::nullopt;
    for (int n = 1; n <= kKeptNames; ++n) {
        const std::string kept = path + ".unreadable" + (n == 1 ? std::string() : "-" + std::to_string(n));
        const int code = moveWithoutReplacing(path, kept);
        if (code == 0) return kept;
        // Only a taken name moves on to the next number. Any other failure would repeat for the
        // following names, so it ends the search.
        if (code != EEXIST) {
            throw std::runtime_error("cannot keep " + path + " as " + kept + ": " + std::system_category().message(code));
        }
    }
    throw std::runtime_error("cannot keep " + path + " as " + path + ".unreadable-" + std::to_string(kKeptNames) + ": " +
                             std::system_category().message(EEXIST));
}

std::string defaultSavePath() { return (fs::path(saveDirectory()) / "savegame.dat").string(); }

}  // namespace vorel::save
