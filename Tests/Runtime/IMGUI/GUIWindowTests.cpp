// Which GUI window an event goes to, how a click moves focus and order, and
// the window rectangles automatic layout reads and moves; no window function
// runs here.
#include "Runtime/GfxDevice/GfxDeviceRecording.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/GUITexture.h"
#include "Runtime/IMGUI/GUIWindow.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Tests/Runtime/GameCode/PlayerObjectTestSupport.h"
#include "Tests/Runtime/UI/CanvasTestSupport.h"
#include "Tests/Support/GUIWindowDeclare.h"
#include "Tests/Support/ScopedTestScreen.h"

#include <gtest/gtest.h>

#include <cstring>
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

    static bool SameMatrix(const Matrix4x4f& a, const Matrix4x4f& b)
    {
        for (int i = 0; i < 16; ++i)
            if (a.m_Data[i] != b.m_Data[i])
                return false;
        return true;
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

// Windows without a function, so that only the native side runs: a modal
// window keeps clicks and free mouse events from the scripts behind it, not
// keys, repaints or a drag a control holds; the caller's GUI matrix comes
// back after the search under the mouse set the windows' own.
TEST_F(GUIWindowTest, BehindAModalWindowClicksAndFreeMouseEventsBecomeIgnore)
{
    struct Case
    {
        int type;
        int captured;
        bool modal, ignoreModal;
        int after;
    };
    const Case cases[] = {
        {0, 0, true, false, 11}, {6, 0, true, false, 11}, {6, 7, true, false, 11},
        {1, 0, true, false, 11}, {2, 0, true, false, 11}, {3, 0, true, false, 11},
        {1, 7, true, false, 1},  {2, 7, true, false, 2},  {3, 7, true, false, 3},
        {4, 0, true, false, 4},  {5, 0, true, false, 5},  {12, 0, true, false, 12}, {9, 0, true, false, 9},
        {0, 0, true, true, 0},   {3, 0, true, true, 3},
        {0, 0, false, false, 0}, {7, 0, false, false, 7}, {6, 0, false, false, 6},
    };
    Matrix4x4f callers;
    callers.SetTranslate(Vector3f(3, 4, 0));
    for (const Case& c : cases)
    {
        GUIState state(0);
        DeclareThree(state);
        if (c.modal)
            guiwindows::DeclareWindow(state, 0, {9, Rectf(500, 500, 10, 10), "", nullptr, nullptr, nullptr, false, true});
        state.eternalState->capturedControl = c.captured;
        SetEvent(state, c.type, Vector2f(300, 300));
        state.clipState.SetUserMatrix(*state.currentEvent, callers);
        IMGUI::BeginWindows(state, false, c.ignoreModal);
        EXPECT_EQ(state.currentEvent->type, c.after) << c.type << " " << c.captured << c.modal << c.ignoreModal;
        EXPECT_TRUE(SameMatrix(state.clipState.GetUserMatrix(), callers)) << c.type;
    }
}

// The end of a layout pass deletes every window not declared in it (and the
// modal window when it counts), drops the focus of a deleted window, keeps
// that of a remaining one, and renumbers the rest.
TEST_F(GUIWindowTest, ALayoutPassDeletesTheUndeclaredWindowsAndTheirFocus)
{
    struct Case
    {
        int focused;
        bool modalUsed, ignoreModal;
        int focusedAfter;
        bool modalAfter;
    };
    const Case cases[] = {
        {2, true, false, -1, true},
        {3, false, false, 3, false},
        {3, false, true, 3, true},
        {9, true, false, 9, true},
    };
    for (const Case& c : cases)
    {
        GUIState state(0);
        DeclareThree(state);
        guiwindows::DeclareWindow(state, 0, {9, Rectf(500, 500, 10, 10), "", nullptr, nullptr, nullptr, false, true});
        state.windowState->windows[1]->used = false;
        state.windowState->modalWindow->used = c.modalUsed;
        state.windowState->focusedWindow = c.focused;
        SetEvent(state, 8, Vector2f(0, 0));
        IMGUI::EndWindows(state, c.ignoreModal);
        EXPECT_EQ(Order(state), "1@0 3@1 ") << c.focused << c.modalUsed << c.ignoreModal;
        EXPECT_EQ(state.windowState->focusedWindow, c.focusedAfter) << c.focused << c.modalUsed << c.ignoreModal;
        EXPECT_EQ(state.windowState->modalWindow != nullptr, c.modalAfter) << c.focused << c.modalUsed << c.ignoreModal;
        EXPECT_TRUE(state.clipState.GetClips().empty());
    }
}

// A window repainted on its own: the frame is drawn only with a style, in
// the state for (mouse over it, focused) and in the colour the window was
// declared with; the mouse over it is found through the window's matrix and
// marks the mouse used; the caller's colours, matrix, keyboard display flag
// and call state come back.
TEST_F(GUIWindowTest, ARepaintedWindowDrawsItsFrameThroughItsStyleAndRestoresTheCaller)
{
    ScriptMapper* mapper = NewPlayerTestObject<ScriptMapper>();
    m_Assets.push_back(mapper);
    Object* previous = GetManagerPtrFromContext(kScriptMapper);
    SetManagerPtrInContext(kScriptMapper, mapper);
    mapper->AddShader(NewPassShader("Hidden/Internal-GUITextureClip", 1), "Hidden/Internal-GUITextureClip");
    // A repaint sets its projection up for the screen's size.
    ScopedTestScreen screen(640, 480);
    Texture2D* background = NewPlayerTestObject<Texture2D>();
    m_Assets.push_back(background);
    background->InitTexture(16, 16, kTexFormatRGBA32, Texture2D::kNoMipmap, 1, -1, 0, kTexDim2D);

    // Only the on-hover state has a background. A script-side style holds
    // its native record after the 16-byte object header.
    GUIStyle style;
    style.m_OnHover.m_Background = background;
    alignas(16) unsigned char styleObject[32] = {};
    GUIStyle* native = &style;
    std::memcpy(styleObject + 16, &native, sizeof native);

    struct Case
    {
        bool withStyle, focused;
        Vector2f mouse;
        size_t draws;
        int mouseUsed;
    };
    // The window is (10, 10, 20, 20) under a scale of 2: (20, 20) to (60, 60)
    // on the display.
    const Case cases[] = {
        {true, true, {50, 50}, 1, 1},
        {true, false, {50, 50}, 0, 1},
        {true, true, {15, 15}, 0, 0},
        {false, true, {50, 50}, 0, 1},
    };
    for (const Case& c : cases)
    {
        GUIState state(0);
        Matrix4x4f scale;
        scale.SetScale(Vector3f(2, 2, 1));
        state.clipState.SetUserMatrix(*state.currentEvent, scale);
        state.color = ColorRGBAf(1, 1, 1, 0.5f);
        guiwindows::DeclareWindow(state, 0, {4, Rectf(10, 10, 20, 20), "", nullptr, nullptr,
                                             c.withStyle ? reinterpret_cast<ScriptingObjectPtr>(styleObject) : nullptr});
        state.windowState->focusedWindow = c.focused ? 4 : -1;

        const ColorRGBAf callersColor(0.2f, 0.4f, 0.6f, 0.8f);
        state.color = state.backgroundColor = state.contentColor = callersColor;
        state.enabled = 0;
        state.showKeyboardControl = 1;
        ObjectGUIState callersObject;
        state.currentObjectState = &callersObject;
        SetEvent(state, 7, c.mouse);
        state.clipState.SetUserMatrix(*state.currentEvent, Matrix4x4f::identity);
        state.clipState.visibleRect = Rectf(0, 0, 500, 500);
        Device().ClearRecord();
        IMGUI::EndWindows(state, false);

        const char* what = c.withStyle ? (c.focused ? "focused" : "unfocused") : "no style";
        ASSERT_EQ(Device().GetDrawnRanges().size(), c.draws) << what << " " << c.mouse.x;
        if (c.draws != 0)
        {
            const DrawBuffersRange& range = Device().GetDrawnRanges()[0];
            const VertexStreamSource& stream = Device().GetLastDrawStreams()[0];
            const GUIVertex* v = reinterpret_cast<const GUIVertex*>(
                GfxDeviceRecording::BufferBytes(stream.buffer) + size_t(range.baseVertex + range.firstVertex) * stream.stride);
            EXPECT_NEAR(v[0].color.a, 128, 1) << "the window's colour, enabled as declared";
        }
        EXPECT_EQ(state.mouseUsed, c.mouseUsed) << what << " " << c.mouse.x;
        EXPECT_EQ(state.color, callersColor);
        EXPECT_EQ(state.backgroundColor, callersColor);
        EXPECT_EQ(state.contentColor, callersColor);
        EXPECT_EQ(state.enabled, 0);
        EXPECT_TRUE(SameMatrix(state.clipState.GetUserMatrix(), Matrix4x4f::identity)) << what;
        EXPECT_EQ(state.showKeyboardControl, 1) << what;
        EXPECT_EQ(state.currentObjectState, &callersObject);
        EXPECT_EQ(state.onGUIDepth, 0);
        EXPECT_EQ(state.windowState->currentWindow, nullptr);
        EXPECT_TRUE(state.clipState.GetClips().empty());
        // The repaint lets the windows' script objects go.
        EXPECT_EQ(state.windowState->windows[0]->style.Resolve(), nullptr);
    }
    CleanupGUIStyle();
    SetManagerPtrInContext(kScriptMapper, previous);
}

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
