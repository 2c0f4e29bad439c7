/*
 * Drives an InputManager by hand through fake frames and checks what its axes, keys, mouse,
 * joysticks and key names report. Input goes in through the Set calls, an update turns it into
 * axis values, and InputEndFrame then drops what belonged to that frame, so the order of these
 * calls decides what a check sees. Tests that need a time step inside ProcessInput install a
 * global source for it and remove it at the end. The last test runs two managers side by side, one
 * free to leave settled axes alone and one forced to update, and compares the results bit for bit.
 */
#include "Runtime/Input/InputManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace
{
// A fresh manager per test, advanced at 60 frames per second.
class InputManagerTest : public ::testing::Test
{
protected:
    static constexpr float kDt = 1.0f / 60.0f;

    // Updates before ending the frame, because InputEndFrame clears the press and release marks
    // that UpdateAxes reads. It calls UpdateAxes directly, so the time step is kDt and not the
    // installed source, and joystick row 0 is not rebuilt.
    void Frame()
    {
        input.UpdateAxes(kDt);
        input.InputEndFrame();
    }
    // Being const, this picks the const GetAxes, so a look at an axis does not count as handing
    // the axes out for change. The reference goes stale if the axes are cleared or rebuilt.
    const InputAxis& Axis(int index) const { return input.GetAxes()[index]; }

    InputManager input{kMemInput, kCreateObjectDefault};
};
} // namespace

// The codes fall into runs, and the cases sit mostly at the ends of each. Joystick buttons start
// at 330 for no particular joystick and at 350 for joystick 1, with 20 codes each: joystick 2
// button 3 is 350 + 20 + 3 = 373, and joystick 16 button 19 is 350 + 300 + 19 = 669.
TEST(KeyNames, TableCases)
{
    struct Case
    {
        int key;
        const char* name;
    };
    const Case cases[] = {
        {0, ""}, {8, "backspace"}, {13, "return"}, {27, "escape"}, {32, "space"}, {33, "!"}, {37, ""},
        {48, "0"}, {65, ""}, {91, "["}, {97, "a"}, {122, "z"}, {127, "delete"}, {160, "world 0"},
        {255, "world 95"}, {256, "[0]"}, {265, "[9]"}, {266, "[.]"}, {270, "[+]"}, {271, "enter"},
        {272, "equals"}, {273, "up"}, {276, "left"}, {281, "page down"}, {282, "f1"}, {296, "f15"},
        {297, ""}, {300, "numlock"}, {306, "left ctrl"}, {308, "left alt"}, {322, "undo"}, {323, "mouse 0"},
        {329, "mouse 6"}, {330, "joystick button 0"}, {349, "joystick button 19"},
        {350, "joystick 1 button 0"}, {373, "joystick 2 button 3"}, {669, "joystick 16 button 19"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(std::string(KeyToString(c.key).c_str()), c.name) << c.key;
        // Codes without a name, such as 37, 65 and 297, share the empty string, so the way back
        // from name to code holds just for named keys.
        if (c.name[0] != '\0')
        {
            EXPECT_EQ(StringToKey(c.name), c.key) << c.name;
        }
    }
    // -1 and 670 lie just outside the codes on either side and give an empty name. Names that
    // match no key, including a capital letter, give code 0.
    EXPECT_EQ(std::string(KeyToString(-1).c_str()), "");
    EXPECT_EQ(std::string(KeyToString(670).c_str()), "");
    EXPECT_EQ(StringToKey(""), 0);
    EXPECT_EQ(StringToKey("A"), 0);
    EXPECT_EQ(StringToKey("no such key"), 0);

    // Two codes with one name would make StringToKey lose one of them, and a stored button could
    // then come back as another key. insert reports false in second when the name is already in
    // the set.
    std::set<std::string> names;
    for (int key = 0; key < kKeyCodeCount; ++key)
    {
        const std::string name = KeyToString(key).c_str();
        if (!name.empty())
        {
            EXPECT_TRUE(names.insert(name).second) << name;
        }
    }
}

// Names repeat: index 0 is the keyboard Horizontal and index 9 the joystick one. The other tests
// address axes by these indices, so a change to the order of the defaults breaks them too.
TEST_F(InputManagerTest, DefaultAxesInOrder)
{
    const char* const names[] = {"Horizontal", "Vertical", "Fire1", "Fire2", "Fire3", "Jump", "Mouse X",
                                 "Mouse Y", "Mouse ScrollWheel", "Horizontal", "Vertical", "Fire1", "Fire2",
                                 "Fire3", "Jump", "Submit", "Submit", "Cancel"};
    // An assertion that stops the test, since the loop below indexes up to 17.
    ASSERT_EQ(input.GetAxes().size(), 18u);
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ(std::string(Axis(i).GetName().c_str()), names[i]) << i;
    EXPECT_EQ(Axis(0).positiveButton, StringToKey("right"));
    EXPECT_EQ(Axis(0).altNegativeButton, StringToKey("a"));
    EXPECT_TRUE(Axis(0).snap);
    EXPECT_EQ(Axis(2).altPositiveButton, kMouseButton0Key);
    EXPECT_EQ(Axis(7).type, InputAxis::kMouseMovement);
    EXPECT_EQ(Axis(7).axis, 1);
    EXPECT_FLOAT_EQ(Axis(9).dead, 0.19f);
    EXPECT_TRUE(Axis(10).invert);
    // Submit takes two entries, 15 and 16; the second one carries enter and space.
    EXPECT_EQ(Axis(16).positiveButton, StringToKey("enter"));
    EXPECT_EQ(Axis(16).altPositiveButton, StringToKey("space"));
    EXPECT_EQ(Axis(17).altPositiveButton, StringToKey("joystick button 1"));
    // 32-bit FNV-1a of the name.
    EXPECT_EQ(InputAxisNameHash(""), 0x811C9DC5u);
    // One round of the hash: (0x811C9DC5 ^ 0x61) * 0x01000193, kept to 32 bits, is 0xE40C292C.
    EXPECT_EQ(InputAxisNameHash("a"), 0xE40C292Cu);
    EXPECT_EQ(Axis(0).GetNameHash(), InputAxisNameHash("Horizontal"));

    // Emptying the list first shows that Reset builds the defaults anew and does not append to
    // what is there.
    input.GetAxes().clear();
    input.Reset();
    EXPECT_EQ(input.GetAxes().size(), 18u);
}

// A key has a held state and two marks, pressed and released, that last until InputEndFrame. With
// both changes in one frame the key ends up not held, yet both marks are set.
TEST_F(InputManagerTest, KeyStateWithinAFrame)
{
    const int space = StringToKey("space");
    input.SetKeyState(space, true);
    input.SetKeyState(space, false);
    EXPECT_FALSE(input.GetKey(space));
    EXPECT_TRUE(input.GetKeyDown(space));
    EXPECT_TRUE(input.GetKeyUp(space));
    // A press and release between two frames still moves the axis.
    input.UpdateAxes(kDt);
    EXPECT_FLOAT_EQ(input.GetAxisRaw("Jump"), 1.0f);
    input.InputEndFrame();
    EXPECT_FALSE(input.GetKeyDown(space));
    EXPECT_FALSE(input.GetKeyUp(space));

    // A second press of a key that is already held, as key repeat sends it, must not set the
    // pressed mark again.
    input.SetKeyState(space, true);
    input.InputEndFrame();
    input.SetKeyState(space, true);
    EXPECT_FALSE(input.GetKeyDown(space));
    // Codes outside the range are dropped on writing and read as not held, so callers may pass
    // them without a check.
    input.SetKeyState(670, true);
    input.SetKeyState(-1, true);
    EXPECT_FALSE(input.GetKey(670));
}

// Follows the keyboard axis through its ramp, where sensitivity and gravity both move it by 3 per
// second, or 0.05 a frame. The raw value skips the ramp and is -1, 0 or 1 from the keys alone.
TEST_F(InputManagerTest, HorizontalRisesFallsAndSnaps)
{
    const int right = StringToKey("right");
    const int left = StringToKey("left");
    input.SetKeyState(right, true);
    Frame();
    EXPECT_NEAR(Axis(0).GetValue(), 3.0f * kDt, 1e-6f);
    // 31 frames at 0.05 would give 1.55; the value is clamped to 1.
    for (int i = 0; i < 30; ++i)
        Frame();
    EXPECT_FLOAT_EQ(Axis(0).GetValue(), 1.0f);
    EXPECT_FLOAT_EQ(Axis(0).GetValueRaw(), 1.0f);

    // Release lets gravity take one step, from 1 to 0.95, while the raw value drops to 0 at once.
    input.SetKeyState(right, false);
    Frame();
    EXPECT_NEAR(Axis(0).GetValue(), 1.0f - 3.0f * kDt, 1e-6f);
    EXPECT_FLOAT_EQ(Axis(0).GetValueRaw(), 0.0f);

    // The opposite key snaps a positive value to 0 first.
    input.SetKeyState(left, true);
    // The snap uses up this whole frame: the value goes from 0.95 to exactly 0, and the first step
    // to -0.05 comes in the next one.
    Frame();
    EXPECT_FLOAT_EQ(Axis(0).GetValue(), 0.0f);
    Frame();
    EXPECT_NEAR(Axis(0).GetValue(), -3.0f * kDt, 1e-6f);
    // Both directions held cancel to a raw 0, but that is not the same as no key held: gravity
    // stays off and the value keeps its -0.05.
    input.SetKeyState(right, true);
    Frame();
    EXPECT_NEAR(Axis(0).GetValue(), -3.0f * kDt, 1e-6f);
    EXPECT_FLOAT_EQ(Axis(0).GetValueRaw(), 0.0f);

    input.SetKeyState(right, false);
    input.SetKeyState(left, false);
    // One gravity step already covers the remaining 0.05. The further frames show that the value
    // stops at 0 and does not swing past it to the other side.
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_FLOAT_EQ(Axis(0).GetValue(), 0.0f);
}

TEST_F(InputManagerTest, FireReachesOneInTheFirstFrameAndZeroOnRelease)
{
    const int ctrl = StringToKey("left ctrl");
    input.SetKeyState(ctrl, true);
    // True before an update has run, so the answer comes from the key's pressed mark and not from
    // the axis value. It has to be asked before Frame, which clears the mark.
    EXPECT_TRUE(input.GetButtonDown("Fire1"));
    Frame();
    // Reaching 1 within 1/60 of a second takes a sensitivity of at least 60, and falling back in
    // one frame takes the same of gravity.
    EXPECT_FLOAT_EQ(Axis(2).GetValue(), 1.0f);
    input.SetKeyState(ctrl, false);
    Frame();
    EXPECT_FLOAT_EQ(Axis(2).GetValue(), 0.0f);
}

TEST_F(InputManagerTest, JoystickDeadZoneSensitivityAndInversion)
{
    struct Case
    {
        float position;
        float expected;
    };
    const Case cases[] = {{0.1f, 0.0f}, {-0.1f, 0.0f}, {0.595f, 0.5f}, {-0.595f, -0.5f}, {1.3f, 1.0f}, {-1.3f, -1.0f}};
    for (const Case& c : cases)
    {
        // Writes to joystick 1, while axis 9 reads the combined row 0. ProcessInput is needed here
        // because it does the combining before it updates the axes.
        input.SetJoystickPosition(1, 0, c.position);
        input.ProcessInput();
        EXPECT_NEAR(Axis(9).GetValue(), c.expected, 1e-5f) << c.position;
        EXPECT_FLOAT_EQ(Axis(9).GetValueRaw(), c.position);
    }
    input.SetJoystickPosition(1, 0, 0.0f);

    // Row 0 is written directly, so UpdateAxes is called on its own; ProcessInput would rebuild
    // the row from the single joysticks and lose the 0.5. The inverted result is -(0.31 / 0.81),
    // about -0.383.
    input.SetJoystickPosition(0, 1, 0.5f);
    input.UpdateAxes(kDt);
    EXPECT_NEAR(Axis(10).GetValue(), -(0.5f - 0.19f) / (1.0f - 0.19f), 1e-5f);
    EXPECT_NEAR(Axis(10).GetValue(), -0.383f, 1e-3f);
    // The inversion is undone before each update.
    input.UpdateAxes(kDt);
    EXPECT_NEAR(Axis(10).GetValue(), -0.383f, 1e-3f);
}

// Row 0 holds, for each axis, the position of the joystick that is furthest from the centre, sign
// included: of -0.7 and 0.6 it takes -0.7.
TEST_F(InputManagerTest, JoysticksCombineByLargestMagnitudeAndOutOfRangeReadsZero)
{
    input.SetJoystickPosition(2, 3, -0.7f);
    input.SetJoystickPosition(5, 3, 0.6f);
    input.SetJoystickPosition(4, 4, 0.2f);
    // Written to the combined row by hand, and gone after ProcessInput, which puts joystick 4's
    // 0.2 there.
    input.SetJoystickPosition(0, 4, 0.9f);
    input.ProcessInput();
    EXPECT_FLOAT_EQ(input.GetJoystickPosition(0, 3), -0.7f);
    // Row 0 is rebuilt each frame.
    EXPECT_FLOAT_EQ(input.GetJoystickPosition(0, 4), 0.2f);

    // Joystick 17 and axis 28 are out of range. The writes are dropped and the reads give 0, as
    // does a negative joystick.
    input.SetJoystickPosition(17, 0, 1.0f);
    input.SetJoystickPosition(1, 28, 1.0f);
    EXPECT_EQ(input.GetJoystickPosition(17, 0), 0.0f);
    EXPECT_EQ(input.GetJoystickPosition(1, 28), 0.0f);
    EXPECT_EQ(input.GetJoystickPosition(-1, 0), 0.0f);
}

// A lookup by name covers the axes that share it. With d held and the stick at -0.8 the key's 1
// wins over the stick's -0.753.
TEST_F(InputManagerTest, AxisRawTakesTheLargestMagnitude)
{
    input.SetKeyState(StringToKey("d"), true);
    input.SetJoystickPosition(0, 0, -0.8f);
    input.UpdateAxes(kDt);
    EXPECT_FLOAT_EQ(input.GetAxisRaw("Horizontal"), 1.0f);
    input.SetKeyState(StringToKey("d"), false);
    // Needed between the two updates: d was pressed in this frame, and its pressed mark would
    // still count as a press in the next update.
    input.InputEndFrame();
    input.UpdateAxes(kDt);
    // By name, a joystick's raw value has the dead zone taken off, (-0.8 + 0.19) / 0.81 or about
    // -0.753, unlike GetValueRaw on the axis, which gives the plain position.
    EXPECT_NEAR(input.GetAxisRaw("Horizontal"), (-0.8f + 0.19f) / 0.81f, 1e-5f);
    EXPECT_EQ(input.GetAxisRaw("Nothing"), 0.0f);

    input.SetKeyState(StringToKey("left"), true);
    // The negative button counts as well: left pulls Horizontal down, yet it answers as a button
    // press of that axis.
    EXPECT_TRUE(input.GetButtonDown("Horizontal"));
    EXPECT_FALSE(input.GetButtonDown("Vertical"));
}

// Mouse movement is scaled by 0.1 and not by the frame time: a delta of 10 gives 1 and -4 gives
// -0.4. The wheel axis takes the y part of the scroll, so 3 gives 0.3 and the x part of 2 does not
// show.
TEST_F(InputManagerTest, MouseAxesAndResets)
{
    input.SetMouseDelta(Vector2f(10.0f, -4.0f));
    input.SetMouseScrollDelta(Vector2f(2.0f, 3.0f));
    input.UpdateAxes(kDt);
    EXPECT_FLOAT_EQ(Axis(6).GetValue(), 1.0f);
    EXPECT_FLOAT_EQ(Axis(6).GetValueRaw(), 10.0f);
    EXPECT_FLOAT_EQ(Axis(7).GetValue(), -0.4f);
    EXPECT_FLOAT_EQ(Axis(8).GetValue(), 0.3f);

    // Mouse movement belongs to one frame; left in place it would move the axes again in the next.
    input.InputEndFrame();
    EXPECT_EQ(input.GetMouseDelta(), Vector2f(0.0f, 0.0f));

    input.SetKeyState(StringToKey("up"), true);
    input.SetJoystickPosition(3, 3, 1.0f);
    input.UpdateAxes(kDt);
    // Lets go of held keys, zeroes the axis values and centres the single joysticks, not just the
    // combined row.
    input.ResetInputAxes();
    EXPECT_FALSE(input.GetKey(StringToKey("up")));
    EXPECT_EQ(Axis(1).GetValue(), 0.0f);
    EXPECT_EQ(input.GetJoystickPosition(3, 3), 0.0f);

    EXPECT_FALSE(input.ShouldQuit());
    input.QuitApplication();
    EXPECT_TRUE(input.ShouldQuit());
    EXPECT_TRUE(input.ShouldQuitAndExit());
}

TEST(InputManager, ProcessInputUsesTheInstalledDeltaTime)
{
    InputManager input{kMemInput, kCreateObjectDefault};
    // ProcessInput takes no time step and asks this source for it: 3 per second over 0.1 seconds
    // gives 0.3 on the vertical axis.
    SetInputDeltaTimeSource([] { return 0.1f; });
    input.SetKeyState(StringToKey("up"), true);
    input.ProcessInput();
    // The source is global, so it is removed before the test ends; otherwise later tests would run
    // on 0.1 second frames.
    SetInputDeltaTimeSource(nullptr);
    EXPECT_NEAR(input.GetAxes()[1].GetValue(), 0.3f, 1e-6f);
}

// Relies on the slot being empty at the start, so a test that fills it has to clear it again.
TEST(InputManager, TheManagerInContextSlotOneIsTheOneInUse)
{
    // None before the managers load: nothing makes one on the side.
    EXPECT_EQ(GetInputManagerPtr(), nullptr);
    InputManager loaded(kMemInput, kCreateObjectDefault);
    SetManagerPtrInContext(kInputManager, &loaded);
    EXPECT_EQ(GetInputManagerPtr(), &loaded);
    EXPECT_EQ(&GetInputManager(), &loaded);
    // Must come before loaded goes out of scope, or the slot would point at a destroyed manager.
    SetManagerPtrInContext(kInputManager, nullptr);
    EXPECT_EQ(GetInputManagerPtr(), nullptr);

    // Reset rebuilds the defaults; loading back to rest.
    loaded.GetAxes().clear();
    loaded.Reset();
    EXPECT_EQ(loaded.GetAxes().size(), 18u);
    loaded.SetKeyState(StringToKey("w"), true);
    loaded.CheckConsistency();
    EXPECT_FALSE(loaded.GetKey(StringToKey("w")));
}

namespace
{
// A global, so that the time source can be a lambda without captures and each step can still
// change the frame time.
float s_FrameDelta = 0.0f;

// Stricter than ==, which takes 0 and -0 for equal. A skipped update that leaves the other zero
// behind is found this way.
bool SameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof(float)) == 0;
}
} // namespace

// Frames without input may leave settled axes alone; each frame's values and
// raw values must still be, bit for bit, those of a manager that updates
// every axis and combines the joysticks each frame: through key presses and
// gravity back to rest, frames of no time, mouse and joystick movement,
// inverted axes, values changed by hand and a reset.
TEST(InputManager, FramesWithoutInputMatchTheFullUpdate)
{
    InputManager fast{kMemInput, kCreateObjectDefault};
    InputManager full{kMemInput, kCreateObjectDefault};
    SetInputDeltaTimeSource([] { return s_FrameDelta; });

    // change is applied once, before the first of the step's frames; what names the step in
    // failure messages.
    struct Step
    {
        const char* what;
        std::function<void(InputManager&)> change;
        int frames;
        float dt;
    };
    const int right = StringToKey("right");
    // The steps build on each other, since both managers live through the whole list. Right held
    // for 3 frames gives 0.15, gravity needs 3 frames to bring that back, and the rest of the 40
    // run with the axis at rest. With a frame time of 0 a released axis cannot fall yet, so no
    // change in value does not mean it has settled.
    const std::vector<Step> steps = {
        {"at start", [](InputManager&) {}, 5, 1.0f / 60},
        {"right held", [&](InputManager& m) { m.SetKeyState(right, true); }, 3, 1.0f / 60},
        {"right released", [&](InputManager& m) { m.SetKeyState(right, false); }, 40, 1.0f / 60},
        {"a tap", [&](InputManager& m) { m.SetKeyState(right, true); }, 1, 1.0f / 60},
        {"no time passing", [&](InputManager& m) { m.SetKeyState(right, false); }, 3, 0.0f},
        {"time again", [](InputManager&) {}, 30, 1.0f / 30},
        {"mouse moved", [](InputManager& m) { m.SetMouseDelta(Vector2f(1.0f, 0.0f)); }, 1, 1.0f / 60},
        {"mouse still", [](InputManager&) {}, 3, 1.0f / 60},
        {"scrolled by -0", [](InputManager& m) { m.SetMouseScrollDelta(Vector2f(0.0f, -0.0f)); }, 1, 1.0f / 60},
        {"joystick tilted", [](InputManager& m) { m.SetJoystickPosition(2, 0, 0.5f); }, 2, 1.0f / 60},
        {"joystick centred", [](InputManager& m) { m.SetJoystickPosition(2, 0, 0.0f); }, 3, 1.0f / 60},
        // A reset clears the joysticks: frames without input come back.
        {"reset", [](InputManager& m) { m.ResetInputAxes(); }, 3, 1.0f / 60},
        {"horizontal inverted", [](InputManager& m) { m.GetAxes()[0].invert = true; }, 3, 1.0f / 60},
        {"a value set by hand", [](InputManager& m) { m.GetAxes()[3].value = 0.5f; }, 3, 1.0f / 1000},
        {"no gravity, a value set by hand", [](InputManager& m) {
             // Without gravity the 0.25 has no pull back to 0, so this axis can stand still at a
             // value other than 0.
             m.GetAxes()[5].gravity = 0.0f;
             m.GetAxes()[5].value = 0.25f;
         }, 3, 1.0f / 60},
        {"reset after changes by hand", [](InputManager& m) { m.ResetInputAxes(); }, 3, 1.0f / 60},
    };
    for (const Step& step : steps)
    {
        step.change(fast);
        step.change(full);
        s_FrameDelta = step.dt;
        for (int frame = 0; frame < step.frames; ++frame)
        {
            fast.ProcessInput();
            // A joystick moved and back, and the axes handed out, keep the
            // full manager combining and updating.
            full.SetJoystickPosition(16, 27, 1.0f);
            full.SetJoystickPosition(16, 27, 0.0f);
            full.GetAxes();
            full.ProcessInput();
            // The const overload reads the axes without handing them out. The plain one, as called
            // on full above, would make fast do full updates too and leave nothing to compare.
            const auto& a = static_cast<const InputManager&>(fast).GetAxes();
            const auto& b = static_cast<const InputManager&>(full).GetAxes();
            for (size_t i = 0; i < a.size(); ++i)
            {
                EXPECT_TRUE(SameBits(a[i].GetValue(), b[i].GetValue()))
                    << step.what << ", frame " << frame << ", axis " << i << ": " << a[i].GetValue() << " vs " << b[i].GetValue();
                EXPECT_TRUE(SameBits(a[i].GetValueRaw(), b[i].GetValueRaw()))
                    << step.what << ", frame " << frame << ", axis " << i << " raw";
            }
            for (int k = 0; k < InputManager::kJoystickAxisCount; ++k)
                EXPECT_TRUE(SameBits(fast.GetJoystickPosition(0, k), full.GetJoystickPosition(0, k))) << step.what;
            // Ends the frame after the comparison, so that press marks and mouse movement reach
            // just the first frame of a step.
            fast.InputEndFrame();
            full.InputEndFrame();
        }
    }
    SetInputDeltaTimeSource(nullptr);
}
