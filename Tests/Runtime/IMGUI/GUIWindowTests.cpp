// Which GUI window an event goes to, how a click moves focus and order, and
// the window rectangles automatic layout reads and moves; no window function
// runs here.
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIWindow.h"
#include "Runtime/Input/InputEvent.h"
#include "Tests/Runtime/UI/CanvasTestSupport.h"
#include "Tests/Support/GUIWindowDeclare.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Repaints of the clip state reach the device: the recording one.
class GUIWindowTest : public canvastests::CanvasDeviceTest
{
protected:
    void SetUp() override
    {
        CanvasDeviceTest::SetUp();
        GetEternalGUIState() = EternalGUIState();
    }
    // Front (1) at (0, 0, 100, 100), back (2) at (50, 50, 100, 100) in plain
    // GUI coordinates, and (3) declared under a GUI matrix scaling by 2, so
    // that its (200, 10, 20, 20) covers (400, 20) to (440, 60) on the display.
    static void DeclareThree(GUIState& state)
    {
        guiwindows::DeclareWindow(state, 0, {1, Rectf(0, 0, 100, 100)});
        guiwindows::DeclareWindow(state, 0, {2, Rectf(50, 50, 100, 100)});
        Matrix4x4f scale;
        scale.SetScale(Vector3f(2, 2, 1));
        state.clipState.SetUserMatrix(*state.currentEvent, scale);
        guiwindows::DeclareWindow(state, 0, {3, Rectf(200, 10, 20, 20)});
        state.clipState.SetUserMatrix(*state.currentEvent, Matrix4x4f::identity);
        state.windowState->SortWindows();
    }

    static void SetEvent(GUIState& state, int type, Vector2f mouse)
    {
        state.currentEvent->type = type;
        state.currentEvent->mousePosition = mouse;
        state.currentEvent->delta = Vector2f(0, 0);
        state.clipState.BeginOnGUI(*state.currentEvent);
    }

    static std::string Order(const GUIState& state)
    {
        std::string out;
        for (const IMGUI::GUIWindow* window : state.windowState->windows)
            out += std::to_string(window->id) + "@" + std::to_string(window->depth) + " ";
        return out;
    }
};
} // namespace

// A click in the back window alone brings it to index 0 with focus; in the
// overlap the front one keeps the front; outside all clears the focus and
// leaves the order. Edges: left and top inside, right and bottom outside;
// each window is hit in the coordinates of the matrix it was declared under.
TEST_F(GUIWindowTest, AMouseDownFocusesTheWindowUnderItAndBringsItToTheFront)
{
    struct Case
    {
        Vector2f mouse;
        int receiver;
        int focused;
        const char* order;
    };
    const Case cases[] = {
        {{120, 120}, 2, 2, "2@0 1@1 3@2 "},
        {{75, 75}, 1, 1, "1@0 2@1 3@2 "},
        {{300, 300}, 0, -1, "1@0 2@1 3@2 "},
        {{50, 50}, 1, 1, "1@0 2@1 3@2 "},
        {{100, 60}, 2, 2, "2@0 1@1 3@2 "},
        {{99.5f, 150}, 0, -1, "1@0 2@1 3@2 "},
        {{430, 50}, 3, 3, "3@0 1@1 2@2 "},
        {{210, 15}, 0, -1, "1@0 2@1 3@2 "},
    };
    for (const Case& c : cases)
    {
        GUIState state(0);
        DeclareThree(state);
        state.windowState->focusedWindow = 2;
        SetEvent(state, InputEvent::kMouseDown, c.mouse);
        IMGUI::GUIWindow* receiver = IMGUI::SelectReceivingWindow(state, false);
        EXPECT_EQ(receiver != nullptr ? receiver->id : 0, c.receiver) << c.mouse.x << "," << c.mouse.y;
        EXPECT_EQ(state.windowState->focusedWindow, c.focused) << c.mouse.x << "," << c.mouse.y;
        EXPECT_EQ(Order(state), c.order) << c.mouse.x << "," << c.mouse.y;
    }
}

// Mouse events go under the mouse unless a control holds it (then to the
// focused window); keys and the rest go to the focused window; a counting
// modal window takes all of them; Repaint and Layout go to none.
TEST_F(GUIWindowTest, EachEventTypeGoesToItsWindowAndAModalWindowTakesThemAll)
{
    struct Case
    {
        int type;
        int captured;
        bool modal, ignoreModal;
        int receiver;
    };
    const Case cases[] = {
        {1, 0, false, false, 2}, {2, 0, false, false, 2}, {3, 0, false, false, 2},
        {1, 7, false, false, 1}, {3, 7, false, false, 1},
        {4, 0, false, false, 1}, {5, 0, false, false, 1}, {13, 0, false, false, 1},
        {6, 0, false, false, 2}, {9, 0, false, false, 2}, {10, 0, false, false, 2}, {15, 0, false, false, 2},
        {7, 0, false, false, 0}, {8, 0, false, false, 0},
        {0, 0, true, false, 9}, {1, 7, true, false, 9}, {4, 0, true, false, 9}, {6, 0, true, false, 9},
        {7, 0, true, false, 0}, {8, 0, true, false, 0},
        {4, 0, true, true, 1}, {2, 0, true, true, 2},
    };
    for (const Case& c : cases)
    {
        GUIState state(0);
        DeclareThree(state);
        if (c.modal)
            guiwindows::DeclareWindow(state, 0, {9, Rectf(500, 500, 10, 10), "", nullptr, nullptr, nullptr, false, true});
        state.windowState->focusedWindow = 1;
        state.eternalState->capturedControl = c.captured;
        SetEvent(state, c.type, Vector2f(120, 120));
        IMGUI::GUIWindow* receiver = IMGUI::SelectReceivingWindow(state, c.ignoreModal);
        EXPECT_EQ(receiver != nullptr ? receiver->id : 0, c.receiver) << c.type << " " << c.captured << c.modal << c.ignoreModal;
        EXPECT_EQ(state.windowState->focusedWindow, c.type == 0 ? 9 : 1) << c.type;
    }
}

// A repaint allows hover only when no window lies under the mouse, never
// with a modal window; a layout clears every window's declared flag, the
// modal window's only when it counts.
TEST_F(GUIWindowTest, RepaintDecidesHoverAndLayoutForgetsTheDeclarations)
{
    struct Case
    {
        Vector2f mouse;
        bool modal;
        bool hover;
    };
    for (const Case& c : {Case{{300, 300}, false, true}, Case{{10, 10}, false, false}, Case{{300, 300}, true, false}})
    {
        GUIState state(0);
        DeclareThree(state);
        if (c.modal)
            guiwindows::DeclareWindow(state, 0, {9, Rectf(500, 500, 10, 10), "", nullptr, nullptr, nullptr, false, true});
        SetEvent(state, 7, c.mouse);
        state.eternalState->mouseHoverAllowed = !c.hover;
        EXPECT_EQ(IMGUI::SelectReceivingWindow(state, false), nullptr);
        EXPECT_EQ(state.eternalState->mouseHoverAllowed, c.hover) << c.mouse.x << " " << c.modal;
    }

    for (bool ignoreModal : {false, true})
    {
        GUIState state(0);
        DeclareThree(state);
        guiwindows::DeclareWindow(state, 0, {9, Rectf(500, 500, 10, 10), "", nullptr, nullptr, nullptr, false, true});
        SetEvent(state, 8, Vector2f(0, 0));
        EXPECT_EQ(IMGUI::SelectReceivingWindow(state, ignoreModal), nullptr);
        for (const IMGUI::GUIWindow* window : state.windowState->windows)
            EXPECT_FALSE(window->used) << window->id;
        EXPECT_EQ(state.windowState->modalWindow->used, ignoreModal);
    }
}

// Sorting is by depth and then numbers the windows by place, equal depths
// keeping their order.
TEST_F(GUIWindowTest, SortingOrdersByDepthAndRenumbers)
{
    GUIState state(0);
    for (int id : {1, 2, 3, 4})
        guiwindows::DeclareWindow(state, 0, {id, Rectf(0, 0, 10, 10)});
    const int depths[] = {5, -1, 5, 3};
    for (int i = 0; i < 4; ++i)
        state.windowState->windows[i]->depth = depths[i];
    state.windowState->SortWindows();
    EXPECT_EQ(Order(state), "2@0 4@1 1@2 3@3 ");
    EXPECT_FALSE(state.windowState->needsSorting);
}

TEST_F(GUIWindowTest, WindowRectanglesAreFoundByIDAndMovedOnlyWhenTheyDiffer)
{
    GUIState state(0);
    EXPECT_EQ(IMGUI::GetWindowRect(state, 1), Rectf(0, 0, 0, 0)) << "no window state";
    IMGUI::MoveWindowFromLayout(state, 1, Rectf(1, 2, 3, 4));
    EXPECT_EQ(state.windowState, nullptr);
    EXPECT_EQ(IMGUI::GetFocusedWindow(state), nullptr);

    DeclareThree(state);
    guiwindows::DeclareWindow(state, 0, {9, Rectf(500, 500, 10, 10), "", nullptr, nullptr, nullptr, false, true});
    EXPECT_EQ(IMGUI::GetWindowRect(state, 2), Rectf(50, 50, 100, 100));
    EXPECT_EQ(IMGUI::GetWindowRect(state, 9), Rectf(500, 500, 10, 10)) << "the modal window";
    EXPECT_EQ(IMGUI::GetWindowRect(state, 4), Rectf(0, 0, 0, 0));

    IMGUI::MoveWindowFromLayout(state, 2, Rectf(50, 50, 100, 100));
    EXPECT_FALSE(state.windowState->windows[1]->moved) << "same rectangle";
    IMGUI::MoveWindowFromLayout(state, 2, Rectf(50, 50, 120, 90));
    EXPECT_TRUE(state.windowState->windows[1]->moved);
    EXPECT_EQ(IMGUI::GetWindowRect(state, 2), Rectf(50, 50, 120, 90));
    IMGUI::MoveWindowFromLayout(state, 9, Rectf(0, 0, 5, 5));
    EXPECT_TRUE(state.windowState->modalWindow->moved);
    IMGUI::MoveWindowFromLayout(state, 4, Rectf(0, 0, 5, 5));

    // The next declaration hands the layout's rectangle back once.
    EXPECT_EQ(guiwindows::DeclareWindow(state, 0, {2, Rectf(50, 50, 100, 100)}).position, Rectf(50, 50, 120, 90));
    EXPECT_EQ(guiwindows::DeclareWindow(state, 0, {2, Rectf(50, 50, 100, 100)}).position, Rectf(50, 50, 100, 100));

    state.windowState->focusedWindow = 3;
    ASSERT_NE(IMGUI::GetFocusedWindow(state), nullptr);
    EXPECT_EQ(IMGUI::GetFocusedWindow(state)->id, 3);
    state.windowState->focusedWindow = 9;
    EXPECT_EQ(IMGUI::GetFocusedWindow(state), state.windowState->modalWindow);
    state.windowState->focusedWindow = -1;
    EXPECT_EQ(IMGUI::GetFocusedWindow(state), nullptr);
}
