/*
 * Checks that input events own their command names, that the GUI event queue keeps its order, and
 * how the cursor record and joystick manager start out. The queue tests tag events through
 * `button` to tell which one comes back. Queues are local to each test, whereas the cursor and
 * joystick checks read state behind global accessors, so earlier changes to it would show here.
 */
#include "Runtime/Input/GUIEventManager.h"

#include "Runtime/Input/Cursors.h"
#include "Runtime/Input/VirtualJoystickManager.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(InputEvent, InitAndCopiesOwnTheirCommandName)
{
    InputEvent event;
    event.type = InputEvent::kMouseDown;
    event.button = 2;
    event.SetCommandName("Copy");
    event.Init(3);
    EXPECT_EQ(event.type, InputEvent::kIgnore);
    EXPECT_EQ(event.button, 0);
    EXPECT_EQ(event.displayIndex, 3);
    EXPECT_EQ(event.commandName, nullptr);

    event.SetCommandName("Paste");
    {
        // The inner scope destroys both copies before the last check, so a shared name buffer
        // would already be freed there.
        InputEvent copy(event);
        ASSERT_NE(copy.commandName, event.commandName);
        EXPECT_STREQ(copy.commandName, "Paste");
        InputEvent assigned;
        assigned.SetCommandName("Old");
        assigned = event;
        EXPECT_STREQ(assigned.commandName, "Paste");
        // Self-assignment must not release the name before copying it.
        assigned = assigned;
        EXPECT_STREQ(assigned.commandName, "Paste");
    }
    EXPECT_STREQ(event.commandName, "Paste");
}

TEST(GUIEventManager, FirstInFirstOutWithIndexedAccess)
{
    GUIEventManager queue;
    InputEvent untouched;
    untouched.button = 9;
    EXPECT_FALSE(queue.PopEvent(untouched));
    EXPECT_EQ(untouched.button, 9);

    for (int i = 0; i < 200; ++i)
    {
        InputEvent e;
        e.Init(i % 2);
        e.button = i;
        queue.QueueEvent(e);
    }
    EXPECT_EQ(queue.GetEventCount(), 200);
    // Dropping index 1 moves button 2 into its place and leaves button 0 at the front for the pop.
    queue.RemoveEventAtIndex(1);
    EXPECT_EQ(queue.GetEventAtIndex(1).button, 2);
    InputEvent e;
    ASSERT_TRUE(queue.PopEvent(e));
    EXPECT_EQ(e.button, 0);
    queue.ClearEvents();
    EXPECT_EQ(queue.GetEventCount(), 0);
    EXPECT_FALSE(queue.PopEvent(e));
}

TEST(GUIEventManager, LastEventForADisplaySearchesFromTheNewest)
{
    GUIEventManager queue;
    // Display 0 gets buttons 0 and 2; a search from the oldest would return 0.
    const int displays[] = {0, 1, 0};
    for (int i = 0; i < 3; ++i)
    {
        InputEvent e;
        e.Init(displays[i]);
        e.button = i;
        queue.QueueEvent(e);
    }
    ASSERT_NE(queue.GetLastEventForDisplay(0), nullptr);
    EXPECT_EQ(queue.GetLastEventForDisplay(0)->button, 2);
    EXPECT_EQ(queue.GetLastEventForDisplay(1)->button, 1);
    EXPECT_EQ(queue.GetLastEventForDisplay(2), nullptr);
    EXPECT_EQ(&GetGUIEventManager(), &GetGUIEventManager());
}

TEST(Cursors, InitializeWithoutATextureOnlyMakesTheRecord)
{
    Cursors::InitializeCursors(nullptr, Vector2f(1.0f, 2.0f));
    const Cursors::CursorManager* manager = Cursors::GetCursorManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_FALSE(manager->changed);
    EXPECT_EQ(manager->defaultCursor.textureInstanceID, 0);
}

TEST(VirtualJoystickManager, StartsEmpty)
{
    const VirtualJoystickManager& manager = GetVirtualJoystickManager();
    EXPECT_TRUE(manager.joystickNames.empty());
    EXPECT_TRUE(manager.joystickProperties.empty());
    float f;
    // Copies the bytes because the word holds a float's bit pattern: -2.0f is 0xC0000000, which a
    // numeric conversion would not give back.
    std::memcpy(&f, &manager.secondWord, sizeof(f));
    EXPECT_EQ(f, -2.0f);
    EXPECT_EQ(manager.firstWord, 0u);
}
