#include "game/save_progress.hpp"

#include <gtest/gtest.h>

namespace {

TEST(SaveProgress, TheSceneNameIsTheLevelFilesFolder) {
    struct Case {
        const char* path;
        const char* scene;
    } cases[] = {
        {"a", "a"},
        {"a/b", "a"},
        {"x/a/b.blvl", "a"},
        {"levels/levels/lvl_00_policestation/lvl_00_policestation_main.blvl", "lvl_00_policestation"},
        {"levels/levels/T/t_main.blvl", "T"},  // as written; the levels table lookup ignores case
        {"/b.blvl", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(game_save::sceneNameOf(c.path), c.scene) << c.path;
}

TEST(SaveProgress, TheTargetIsTheGivenSaveOrTheUserDefault) {
    game_options::Options options;
    options.save = "mine.dat";
    EXPECT_EQ(game_save::saveTarget(options), "mine.dat");
}

}  // namespace
