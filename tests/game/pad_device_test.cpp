#include "game/pad_device.hpp"

#include <gtest/gtest.h>

#include <SDL.h>

namespace {

// SDL's virtual joysticks stand in for attached devices; no display is needed.
class PadDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) GTEST_SKIP() << SDL_GetError();
    }
    void TearDown() override {
        for (const int index : attached) SDL_JoystickDetachVirtual(index);
        attached.clear();
        if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) != 0) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
    // Attaches a virtual joystick; a game-controller one gets SDL's mapping for virtual pads.
    int attach(SDL_JoystickType type) {
        const int index = SDL_JoystickAttachVirtual(type, 6, 15, 1);
        EXPECT_GE(index, 0) << SDL_GetError();
        attached.push_back(index);
        return index;
    }

    std::vector<int> attached;
};

TEST_F(PadDeviceTest, NothingAttachedLeavesTheIdAlone) {
    PadDevice pad{nullptr, 7};
    pad.openFirst();
    EXPECT_EQ(pad.controller, nullptr);
    EXPECT_EQ(pad.instanceId, 7);
    pad.close();
    EXPECT_EQ(pad.instanceId, -1);
}

TEST_F(PadDeviceTest, OpensTheFirstGameControllerAndClosesIt) {
    attach(SDL_JOYSTICK_TYPE_FLIGHT_STICK);
    const int second = attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER);
    attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER);
    if (SDL_IsGameController(0)) GTEST_SKIP() << "this SDL maps every virtual joystick as a controller";
    ASSERT_TRUE(SDL_IsGameController(second));
    const SDL_JoystickID expected = SDL_JoystickGetDeviceInstanceID(second);

    PadDevice pad;
    pad.openFirst();
    ASSERT_NE(pad.controller, nullptr);
    EXPECT_EQ(pad.instanceId, expected);
    EXPECT_EQ(SDL_GameControllerFromInstanceID(expected), pad.controller);

    pad.close();
    EXPECT_EQ(pad.controller, nullptr);
    EXPECT_EQ(pad.instanceId, -1);
    EXPECT_EQ(SDL_GameControllerFromInstanceID(expected), nullptr) << "the controller was closed";
    pad.close();  // nothing open: nothing to do
    EXPECT_EQ(pad.instanceId, -1);
}

TEST_F(PadDeviceTest, CloseAfterTheSubsystemEndedOnlyForgets) {
    attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER);
    PadDevice pad;
    pad.openFirst();
    ASSERT_NE(pad.controller, nullptr);
    // Shutting the subsystem down closes the controller; closing it again would touch freed
    // memory, which the sanitizer build would catch.
    for (const int index : attached) SDL_JoystickDetachVirtual(index);
    attached.clear();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    pad.close();
    EXPECT_EQ(pad.controller, nullptr);
    EXPECT_EQ(pad.instanceId, -1);
}

}  // namespace
