/*
 * Checks that HID key usages turn into the engine's key codes, and that key presses delivered to
 * the window reach the InputManager once the handler is installed. The second test follows one key
 * from press to release over two input frames.
 */
#include "Classes/UI/HardwareKeys.h"

#include "Platform/UIKit/EventSource.h"
#include "Platform/UIKit/EventSourceInternal.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/KeyNames.h"

#include "Tests/Runtime/Input/LoadedInputManager.h"
#include <gtest/gtest.h>

TEST(HardwareKeys, UsagesMapToTheEngineKeyNames)
{
    struct Case
    {
        int usage;
        const char* name;
    };
    const Case cases[] = {
        {0x04, "a"},      {0x1D, "z"},      {0x1E, "1"},          {0x27, "0"},          {0x28, "return"},
        {0x29, "escape"}, {0x2C, "space"},  {0x2D, "-"},          {0x38, "/"},          {0x3A, "f1"},
        {0x45, "f12"},    {0x68, "f13"},    {0x4F, "right"},      {0x52, "up"},         {0x59, "[1]"},
        {0x62, "[0]"},    {0x58, "enter"},  {0xE1, "left shift"}, {0xE7, "right cmd"},
    };
    for (const Case& c : cases)
    {
        // Zero is also the answer for an unmapped usage, so a name that resolved to 0 would let
        // the next check pass on a miss.
        EXPECT_NE(StringToKey(c.name), 0) << c.name;
        EXPECT_EQ(KeyCodeForHIDUsage(c.usage), StringToKey(c.name)) << c.name;
    }
    EXPECT_EQ(KeyCodeForHIDUsage(0), 0);
    EXPECT_EQ(KeyCodeForHIDUsage(0x03), 0);
    EXPECT_EQ(KeyCodeForHIDUsage(0x1000), 0);
}

TEST(HardwareKeys, WindowKeysReachTheInputManager)
{
    LoadedInputManager loaded;
    InstallHardwareKeyHandler();
    InputManager& input = GetInputManager();
    input.InputEndFrame();
    uikit::detail::DeliverKeyPress(0x04, true);
    EXPECT_TRUE(input.GetKeyDown(StringToKey("a")));
    // Ends the frame of the press, so that the release is seen in a frame of its own.
    input.InputEndFrame();
    uikit::detail::DeliverKeyPress(0x04, false);
    EXPECT_TRUE(input.GetKeyUp(StringToKey("a")));
    EXPECT_FALSE(input.GetKey(StringToKey("a")));
    uikit::SetKeyPressHandler(nullptr);
}
