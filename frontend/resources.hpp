#pragma once

#include "assets/archive.hpp"
#include "assets/table.hpp"
#include "assets/texture.hpp"
#include "assets/xaml.hpp"
#include "frontend/bitmap_text.hpp"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vorel::frontend {

// The 2D interface's access to the game data. Every getter but `bytes` reads and parses its
// entry once and keeps it until this object goes away; the references it returns stay valid
// that long. A failed parse keeps nothing, so the next call tries again. Must not outlive
// the archive.
class Resources {
public:
    explicit Resources(assets::VaskArchive& archive);
    Resources(const Resources&) = delete;
    Resources& operator=(const Resources&) = delete;

    bool has(const std::string& path) const;
    // The entry's decoded bytes, read anew on every call; "not in archive: <path>" when the
    // name index does not know it.
    std::vector<std::uint8_t> bytes(const std::string& path);
    // What `reader` makes of the entry's bytes, read anew on every call; a fault of the
    // reader names the entry and the archive as the archive's own parse does.
    template <typename Parse>
    auto parse(const std::string& path, Parse&& reader) {
        return archive.parseRequired(path, reader);
    }

    const assets::Image& image(const std::string& path);
    // A ".loc" table: key to stored (undecoded) text.
    const std::map<std::uint32_t, std::string>& table(const std::string& path);
    // The decoded text of a key of a ".loc" table; empty for a key the table lacks.
    std::string textForKey(const std::string& path, std::uint32_t key);
    std::string text(const std::string& path, const std::string& name);
    // "fonts/<name>.tnf" with its page "fonts/<name>.btga".
    const BitmapFont& font(const std::string& name);
    const assets::UiLayout& layout(const std::string& path);
    // A ".bxls" data table with all its sheets.
    const assets::Table& dataTable(const std::string& path);
    const assets::TableSheet& dataSheet(const std::string& path, std::size_t sheet);
    std::string tableText(const std::string& path, std::size_t sheet, std::size_t row, std::size_t column);
    std::uint32_t tableRows(const std::string& path, std::size_t sheet);
    // The characters of "localisation/extended_chars_utf8.txt", read on the first call.
    const std::vector<std::string>& extendedCharacters();

    assets::VaskArchive& archive;

private:
    std::map<std::string, assets::Image> images_;
    std::map<std::string, BitmapFont> fonts_;
    std::map<std::string, assets::UiLayout> layouts_;
    std::map<std::string, std::map<std::uint32_t, std::string>> tables_;
    std::map<std::string, assets::Table> dataTables_;
    std::vector<std::string> extended_;
    bool extendedLoaded_ = false;
};

}  // namespace vorel::frontend
