/*
 * Turns archive entries into parsed images, fonts, layouts and tables, and keeps them in maps
 * keyed by path or font name. The text getters are chains over those maps: `textForKey` takes the
 * stored text from `table` and decodes it with `extendedCharacters`, while `tableText` goes
 * through `dataSheet` to `dataTable`. An exception from reading or parsing passes straight to the
 * caller and leaves the map for that entry unchanged.
 */
#include "frontend/resources.hpp"

#include "assets/text.hpp"

#include <stdexcept>
#include <utility>

namespace vorel::frontend {
namespace {

// Looks the key up and parses on a miss; nothing is stored when parsing throws.
template <typename Value, typename Parse>
const Value& cached(std::map<std::string, Value>& cache, const std::string& key, Parse&& parse) {
    const auto found = cache.find(key);
    if (found != cache.end()) return found->second;
    Value value = parse();
    // Inserting into a std::map does not move its existing nodes, so references returned earlier
    // survive later loads.
    return cache.emplace(key, std::move(value)).first->second;
}

}  // namespace

Resources::Resources(assets::VaskArchive& source) : archive(source) {}

bool Resources::has(const std::string& path) const {
    return archive.find(path) != nullptr;
}

std::vector<std::uint8_t> Resources::bytes(const std::string& path) {
    return archive.readRequired(path);
}

const assets::Image& Resources::image(const std::string& path) {
    return cached(images_, path, [&] { return archive.parseRequired(path, assets::decodeTexture); });
}

const std::map<std::uint32_t, std::string>& Resources::table(const std::string& path) {
    return cached(tables_, path, [&] { return archive.parseRequired(path, assets::parseLocalisation); });
}

std::string Resources::textForKey(const std::string& path, std::uint32_t key) {
    const std::map<std::uint32_t, std::string>& texts = table(path);
    const auto found = texts.find(key);
    // A missing key gives empty text, but a fault in loading the table itself has already thrown
    // in `table`.
    if (found == texts.end()) return {};
    return assets::decodeText(found->second, extendedCharacters());
}

std::string Resources::text(const std::string& path, const std::string& name) {
    return textForKey(path, assets::textKey(name));
}

const BitmapFont& Resources::font(const std::string& name) {
    return cached(fonts_, name, [&] {
        BitmapFont font;
        font.font = archive.parseRequired("fonts/" + name + ".tnf", assets::parseFont);
        // This fills `images_` while `cached` is working on `fonts_`, so the nested load does not
        // touch the map being searched.
        font.page = image("fonts/" + name + ".btga");
        return font;
    });
}

const assets::UiLayout& Resources::layout(const std::string& path) {
    return cached(layouts_, path, [&] { return archive.parseRequired(path, assets::parseLayout); });
}

const assets::Table& Resources::dataTable(const std::string& path) {
    return cached(dataTables_, path, [&] { return archive.parseRequired(path, assets::parseTable); });
}

const assets::TableSheet& Resources::dataSheet(const std::string& path, std::size_t sheet) {
    const assets::Table& table = dataTable(path);
    if (sheet >= table.sheets.size()) throw std::runtime_error("table sheet out of range: " + path);
    return table.sheets[sheet];
}

std::string Resources::tableText(const std::string& path, std::size_t sheet, std::size_t row, std::size_t column) {
    const assets::TableSheet& rows = dataSheet(path, sheet);
    // The sign is tested before the cast: -1 rows would become a huge unsigned count and let any
    // row through.
    if (rows.rows < 0 || row >= static_cast<std::size_t>(rows.rows)) {
        throw std::runtime_error("table row out of range: " + path);
    }
    return assets::tableValue(rows, row, column).text;
}

std::uint32_t Resources::tableRows(const std::string& path, std::size_t sheet) {
    const int rows = dataSheet(path, sheet).rows;
    return rows < 0 ? 0u : static_cast<std::uint32_t>(rows);
}

const std::vector<std::string>& Resources::extendedCharacters() {
    if (!extendedLoaded_) {
        extended_ = archive.parseRequired("localisation/extended_chars_utf8.txt", assets::extendedCharacters);
        // The flag is set after the parse, so a throw leaves the next call to try again. It also
        // keeps an empty list from being read twice.
        extendedLoaded_ = true;
    }
    return extended_;
}

}  // namespace vorel::frontend
