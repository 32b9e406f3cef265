/*
 * Gives the front-end tests their shared pieces: the game data from an archive built in the test,
 * a movie host that counts what is asked of it, and a ready configuration. A test builds a
 * FrontData, passes its resources() and perhaps a FakeHost to a FrontEnd, and must keep both alive
 * as long as they are used.
 */
#pragma once

#include "frontend/front_end.hpp"
#include "frontend/movie_host.hpp"
#include "frontend/resources.hpp"
#include "tests/support/front_end_fixture.hpp"
#include "tests/support/ui_fixture.hpp"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vorel::frontend::testing {

// The fixture archive opened with its resources.
class FrontData {
public:
    explicit FrontData(const testsupport::FrontEndFixture& fixture = testsupport::frontEndFixture()) {
        for (const auto& [name, bytes] : fixture.entries) archive_.add(name, bytes);
        // The entries are all added before the archive is opened for the resources. archive_ is
        // declared first, so it is also destroyed last, after the resources made from it.
        resources_ = std::make_unique<Resources>(archive_.open());
    }
    Resources& resources() { return *resources_; }
    assets::VaskArchive& archive() { return archive_.open(); }

private:
    testsupport::UiArchive archive_;
    std::unique_ptr<Resources> resources_;
};

// A movie host that plays `length` advances of each movie it is asked for, with a picture of
// the size given and (unless `pixels` is false) solid pixels of one colour.
class FakeHost : public PictureHost {
public:
    bool open(const std::string& name, const std::string& suffix) override {
        // Recorded before the throw, so a failed open still shows up in the list.
        opened.emplace_back(name, suffix);
        if (throwOnOpen) throw std::runtime_error("cannot open " + name);
        played = 0;
        picture.rgba.clear();
        return found;
    }
    bool advance(double seconds) override {
        // Counts the refused call too: with length 4, the fifth call returns false and leaves
        // advances at 5 and played at 4.
        ++advances;
        if (played >= length) return false;
        ++played;
        time += seconds;
        if (pixels) {
            // Sized from the picture on each advance, so a test may change width and height
            // beforehand. 64 x 48 needs 12288 bytes.
            picture.rgba.assign(static_cast<std::size_t>(picture.width) * picture.height * 4, 0);
            for (std::size_t i = 0; i < picture.rgba.size(); i += 4) {
                picture.rgba[i] = colour[0];
                picture.rgba[i + 1] = colour[1];
                picture.rgba[i + 2] = colour[2];
                picture.rgba[i + 3] = 255;
            }
        }
        return true;
    }
    double frameSeconds() const override { return time; }
    const assets::Image& frame() const override { return picture; }
    std::vector<std::uint8_t> takeAudio() override { return {1, 2, 3, 4}; }

    std::vector<std::pair<std::string, std::string>> opened;
    bool found = true;
    bool throwOnOpen = false;
    bool pixels = true;
    int length = 10;
    int played = 0;
    int advances = 0;
    // Runs on over the host's whole life, as open() resets played but not this.
    double time = 0;
    std::uint8_t colour[3] = {11, 22, 33};
    assets::Image picture{64, 48, 0, 1, 0, {}};
};

inline FlowConfig config(bool askLanguage, std::vector<SlotSummary> slots = {}, int language = 1) {
    FlowConfig c;
    c.askLanguage = askLanguage ? 1 : 0;
    c.language = language;
    // With these flags, A leads through prompt pages 1, 6 and 7.
    c.saveFlags = {1, 0, 0, 0};
    c.slotCount = 2;
    c.slots = std::move(slots);
    return c;
}

}  // namespace vorel::frontend::testing
