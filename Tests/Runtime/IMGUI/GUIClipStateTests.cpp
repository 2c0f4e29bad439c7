// The GUI clip stack: clips cut to their parents with the cut moved into the
// scroll, mouse values local to the innermost clip, the refused operations
// with their messages, the repaint projection against an Eigen pixel
// projection of the display, and the clip texture with its matrix.
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/IMGUI/GUIClipState.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Tests/Runtime/UI/CanvasTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Values for InputEvent::type, one for each way the clip code treats an event here: an ordinary
// mouse event, the wheel whose delta is left alone, the repaint that writes to the device, and the
// two types that may end a call with clips still pushed.
constexpr int kMouseDown = 0;
constexpr int kScrollWheel = 6;
constexpr int kRepaint = 7;
constexpr int kIgnore = 11;
constexpr int kUsed = 12;

// The state under test rewrites mousePosition and delta inside the event it is given, so the cases
// build a fresh event instead of sharing one.
InputEvent EventAt(int type, Vector2f position, Vector2f delta = Vector2f(0, 0))
{
    InputEvent event;
    event.type = type;
    event.mousePosition = position;
    event.delta = delta;
    return event;
}

// Compares with gtest's float tolerance of four units in the last place. A mismatch is reported at
// the line in here, not at the caller, so look at the printed values to tell which rectangle
// failed.
void ExpectRect(const Rectf& actual, const Rectf& expected)
{
    EXPECT_FLOAT_EQ(actual.x, expected.x);
    EXPECT_FLOAT_EQ(actual.y, expected.y);
    EXPECT_FLOAT_EQ(actual.width, expected.width);
    EXPECT_FLOAT_EQ(actual.height, expected.height);
}

// The z factor has to be given because it decides whether the matrix can be inverted: with z = 0
// it is singular, which is how the refused matrix further down is made.
Matrix4x4f Scaled(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetScale(Vector3f(x, y, z));
    return m;
}
} // namespace

// The parent is (0, 0, 60, 40). In the first case the child spans x from -20 to 80 and is cut to 0
// to 60; its scroll becomes -20 - 0 = -20, so content keeps its place although the clip now starts
// 20 further right.
TEST(GUIClipState, AChildIsCutToItsParentAndTheCutMovesIntoItsScroll)
{
    struct Case
    {
        Rectf child;
        Rectf screenRect;
        Vector2f scroll;
        // In the child's own coordinates, so it starts at minus the scroll: -(-20) = 20 in the
        // first case. When the cut leaves no width or no height it is all zeros, whatever the
        // scroll is.
        Rectf visible;
    };
    const Case cases[] = {
        // Sticks out left and right: cut to (0, 10, 60, 30), the 20 cut off on the left scrolls.
        {Rectf(-20, 10, 100, 50), Rectf(0, 10, 60, 30), Vector2f(-20, 0), Rectf(20, 0, 60, 30)},
        // Entirely right of the parent: no width, nothing visible.
        {Rectf(70, 5, 10, 10), Rectf(70, 5, 0, 10), Vector2f(0, 0), Rectf(0, 0, 0, 0)},
        // Above the parent: cut at the top edge, the bottom kept, never negative.
        {Rectf(5, -30, 10, 20), Rectf(5, 0, 10, 0), Vector2f(0, -30), Rectf(0, 0, 0, 0)},
    };
    for (const Case& c : cases)
    {
        GUIClipState state;
        InputEvent event = EventAt(kMouseDown, Vector2f(0, 0));
        state.BeginOnGUI(event);
        state.Push(event, Rectf(0, 0, 60, 40), Vector2f(0, 0), Vector2f(0, 0));
        // The render offset (3, 4) is not zero, yet the expected cut, scroll and visible rectangle
        // do not contain it: it is carried along for drawing only.
        state.Push(event, c.child, Vector2f(0, 0), Vector2f(3, 4));
        ASSERT_EQ(state.GetClips().size(), 2u);
        const GUIClip& clip = state.GetClips().back();
        ExpectRect(clip.screenRect, c.screenRect);
        // The physical rectangle stays uncut. It equals the pushed one here because the parent
        // sits at the origin without scroll.
        ExpectRect(clip.physicalRect, c.child);
        EXPECT_FLOAT_EQ(clip.scrollOffset.x, c.scroll.x);
        EXPECT_FLOAT_EQ(clip.scrollOffset.y, c.scroll.y);
        EXPECT_FLOAT_EQ(clip.globalScrollOffset.x, c.scroll.x);
        EXPECT_FLOAT_EQ(clip.renderOffset.x, 3);
        ExpectRect(state.GetVisibleRect(), c.visible);
        // Both pushes need their pop before EndOnGUI, which logs an error for a mouse event that
        // still has clips on the stack. The reference to the top clip must not be used from here
        // on.
        state.Pop(event);
        state.Pop(event);
        state.EndOnGUI(event);
    }
}

// A parent with scroll and render offsets: the child's cut goes into its own
// scroll on top of the pushed one, offsets add up, and popping gives the
// parent's values back.
TEST(GUIClipState, NestedClipsAddUpTheirOffsetsAndPoppingRestoresTheParent)
{
    GUIClipState state;
    InputEvent event = EventAt(kMouseDown, Vector2f(12, 11));
    state.BeginOnGUI(event);
    state.Push(event, Rectf(10, 10, 100, 100), Vector2f(-5, -7), Vector2f(1, 2));
    // The child is placed in the parent's scrolled coordinates: x = 0 + 10 - 5 = 5 and y = 0 + 10
    // - 7 = 3, so it spans 5 to 25 and 3 to 23. Cut at the parent's corner (10, 10), 15 by 13 is
    // left. The parent's render offset takes no part in this.
    state.Push(event, Rectf(0, 0, 20, 20), Vector2f(2, 3), Vector2f(3, 4));
    const GUIClip& child = state.GetClips().back();
    ExpectRect(child.screenRect, Rectf(10, 10, 15, 13));
    // The cut is 5 - 10 = -5 and 3 - 10 = -7; added to the pushed (2, 3) it gives (-3, -4). The
    // global value adds the parent's own scroll (-5, -7), giving (-8, -11).
    EXPECT_FLOAT_EQ(child.scrollOffset.x, -3);
    EXPECT_FLOAT_EQ(child.scrollOffset.y, -4);
    EXPECT_FLOAT_EQ(child.globalScrollOffset.x, -8);
    EXPECT_FLOAT_EQ(child.globalScrollOffset.y, -11);
    EXPECT_FLOAT_EQ(child.renderOffset.x, 4);
    EXPECT_FLOAT_EQ(child.renderOffset.y, 6);
    ExpectRect(state.GetVisibleRect(), Rectf(3, 4, 15, 13));
    // Local mouse = absolute - clip corner - scroll: 12 - 10 + 3 = 5 and 11 - 10 + 4 = 5. The
    // render offset (4, 6) is left out, as it is for the visible rectangle.
    EXPECT_FLOAT_EQ(event.mousePosition.x, 5);
    EXPECT_FLOAT_EQ(event.mousePosition.y, 5);
    EXPECT_TRUE(state.IsMouseInside());

    state.Pop(event);
    // Back to the parent's scroll (-5, -7), and the event is recomputed with it: 12 - 10 + 5 = 7
    // and 11 - 10 + 7 = 8. Pop therefore needs the same event that was pushed with, or its mouse
    // position would stay in the child's coordinates.
    ExpectRect(state.GetVisibleRect(), Rectf(5, 7, 100, 100));
    EXPECT_FLOAT_EQ(event.mousePosition.x, 7);
    EXPECT_FLOAT_EQ(event.mousePosition.y, 8);
    state.Pop(event);
    state.EndOnGUI(event);
}

TEST(GUIClipState, MouseValuesAreLocalToTheInnermostClipUntilTheCallEnds)
{
    struct Case
    {
        int type;
        Vector2f absolute;
        Vector2f delta;
        Vector2f local;
        Vector2f localDelta;
        bool inside;
    };
    // The clip is (100, 50, 200, 100), so (110, 60) becomes (10, 10). The range is half open: the
    // corner (100, 50) itself is inside, while x = 300 and y = 150 are not.
    const Case cases[] = {
        {kMouseDown, Vector2f(110, 60), Vector2f(4, 2), Vector2f(10, 10), Vector2f(4, 2), true},
        {kMouseDown, Vector2f(100, 50), Vector2f(0, 0), Vector2f(0, 0), Vector2f(0, 0), true},
        // The right and bottom edges are outside.
        {kMouseDown, Vector2f(300, 60), Vector2f(0, 0), Vector2f(200, 10), Vector2f(0, 0), false},
        {kMouseDown, Vector2f(110, 150), Vector2f(0, 0), Vector2f(10, 100), Vector2f(0, 0), false},
        // A scroll wheel's delta is the scroll amount and stays.
        {kScrollWheel, Vector2f(110, 60), Vector2f(0, -3), Vector2f(10, 10), Vector2f(0, -3), true},
    };
    for (const Case& c : cases)
    {
        GUIClipState state;
        InputEvent event = EventAt(c.type, c.absolute, c.delta);
        state.BeginOnGUI(event);
        // At the root with the identity matrix nothing changes.
        EXPECT_FLOAT_EQ(event.mousePosition.x, c.absolute.x);
        EXPECT_FLOAT_EQ(event.mousePosition.y, c.absolute.y);
        ExpectRect(state.GetVisibleRect(), GUIClipState::kRootClipRect);
        EXPECT_TRUE(state.IsMouseInside());

        state.Push(event, Rectf(100, 50, 200, 100), Vector2f(0, 0), Vector2f(0, 0));
        EXPECT_FLOAT_EQ(event.mousePosition.x, c.local.x);
        EXPECT_FLOAT_EQ(event.mousePosition.y, c.local.y);
        EXPECT_FLOAT_EQ(event.delta.x, c.localDelta.x);
        EXPECT_FLOAT_EQ(event.delta.y, c.localDelta.y);
        EXPECT_EQ(state.IsMouseInside(), c.inside) << c.absolute.x << "," << c.absolute.y;
        // The field holds -1 for inside and 0 for outside, not 1 and 0, so it must not be compared
        // with true. It is read here after IsMouseInside has run.
        EXPECT_EQ(state.mouseInside, c.inside ? -1 : 0);

        state.Pop(event);
        // Ending the call leaves the event with the absolute position and delta it came in with,
        // so whoever handles it next does not see clip coordinates.
        state.EndOnGUI(event);
        EXPECT_FLOAT_EQ(event.mousePosition.x, c.absolute.x);
        EXPECT_FLOAT_EQ(event.mousePosition.y, c.absolute.y);
        EXPECT_FLOAT_EQ(event.delta.x, c.delta.x);
        EXPECT_FLOAT_EQ(event.delta.y, c.delta.y);
    }
}

// The delta goes through the matrix like the position, except a scroll
// wheel's, which is a scroll amount.
TEST(GUIClipState, TheUserMatrixMapsTheMouseAndSetsTheEstimate)
{
    struct Case
    {
        int type;
        Vector2f delta;
        Vector2f localDelta;
    };
    for (const Case& c : {Case{kMouseDown, Vector2f(4, 2), Vector2f(2, 1)},
                          Case{kScrollWheel, Vector2f(0, -3), Vector2f(0, -3)}})
    {
        GUIClipState state;
        InputEvent event = EventAt(c.type, Vector2f(220, 120), c.delta);
        state.BeginOnGUI(event);
        // The mouse goes through the inverse of the matrix: scale 2 turns (220, 120) into (110,
        // 60) and the delta (4, 2) into (2, 1).
        state.SetUserMatrix(event, Scaled(2, 2, 1));
        EXPECT_FLOAT_EQ(event.mousePosition.x, 110);
        EXPECT_FLOAT_EQ(event.mousePosition.y, 60);
        EXPECT_FLOAT_EQ(event.delta.x, c.localDelta.x) << c.type;
        EXPECT_FLOAT_EQ(event.delta.y, c.localDelta.y) << c.type;
        EXPECT_FLOAT_EQ(state.EstimatedPixelPerPointScale(), 2);
        // The clip's corner is subtracted after the matrix, 110 - 100 = 10 and 60 - 50 = 10. A
        // delta is a difference of two positions, so the push leaves it as it was.
        state.Push(event, Rectf(100, 50, 200, 100), Vector2f(0, 0), Vector2f(0, 0));
        EXPECT_FLOAT_EQ(event.mousePosition.x, 10);
        EXPECT_FLOAT_EQ(event.mousePosition.y, 10);
        EXPECT_FLOAT_EQ(event.delta.x, c.localDelta.x) << c.type;
        EXPECT_FLOAT_EQ(event.delta.y, c.localDelta.y) << c.type;
        EXPECT_TRUE(state.IsMouseInside());
        state.Pop(event);
        state.EndOnGUI(event);
        // The estimate falls back to 1 with the end of the call; a scale set in one call does not
        // leak out of it.
        EXPECT_FLOAT_EQ(state.EstimatedPixelPerPointScale(), 1);
        EXPECT_FLOAT_EQ(event.mousePosition.x, 220);
        EXPECT_FLOAT_EQ(event.delta.x, c.delta.x);
        EXPECT_FLOAT_EQ(event.delta.y, c.delta.y);
    }
}

// At the root the visible rectangle is the whole GUI seen through the inverse
// matrix; inside a clip it is that cut to the clip. At the root the mouse also
// counts as inside where that rectangle and the root rectangle together cover
// it, as long as the two overlap.
TEST(GUIClipState, TheVisibleRectIsTheWholeGUISeenThroughTheMatrix)
{
    struct Case
    {
        Vector2f scale;
        Vector2f translate;
        bool push;
        Vector2f scroll;
        // Absolute, before the inverse matrix. With a translation of -20000 the value -15000 is
        // tested as -15000 + 20000 = 5000, and with -50000 as 35000.
        Vector2f mouse;
        Rectf visible;
        // The mean of the x and y scales: (2 + 4) / 2 = 3 for the uneven case. Translation does
        // not change it.
        float estimate;
        bool inside;
    };
    // The root rectangle is (-10000, -10000, 40000, 40000). Scale (2, 4) divides it to (-5000,
    // -2500, 20000, 10000); scale 1000 leaves (-10, -10, 40, 40), which cuts the pushed (0, 0,
    // 100, 50) to 30 by 30. A scroll of -5 then moves the result to start at 5. The right edge is
    // outside here too: -10000 + 40000 = 30000.
    const Case cases[] = {
        {Vector2f(1, 1), Vector2f(0, 0), false, Vector2f(0, 0), Vector2f(0, 0), GUIClipState::kRootClipRect, 1, true},
        {Vector2f(1, 1), Vector2f(0, 0), false, Vector2f(0, 0), Vector2f(30000, 0), GUIClipState::kRootClipRect, 1,
         false},
        {Vector2f(2, 4), Vector2f(0, 0), false, Vector2f(0, 0), Vector2f(0, 0), Rectf(-5000, -2500, 20000, 10000), 3,
         true},
        // Seen through the matrix the whole GUI is (-10, -10, 40, 40): it cuts the clip.
        {Vector2f(1000, 1000), Vector2f(0, 0), true, Vector2f(0, 0), Vector2f(0, 0), Rectf(0, 0, 30, 30), 1000, true},
        {Vector2f(1000, 1000), Vector2f(0, 0), true, Vector2f(-5, -5), Vector2f(0, 0), Rectf(5, 5, 30, 30), 1000,
         true},
        // Moved, it is (10, 10, 40, 40): the clip is cut on all sides.
        {Vector2f(1000, 1000), Vector2f(-20000, -20000), true, Vector2f(0, 0), Vector2f(0, 0), Rectf(10, 10, 40, 40),
         1000, true},
        // (10000, -10000, 40000, 40000) overlaps the root rectangle: (5000, 0) is covered by the two together.
        {Vector2f(1, 1), Vector2f(-20000, 0), false, Vector2f(0, 0), Vector2f(-15000, 0),
         Rectf(10000, -10000, 40000, 40000), 1, true},
        // (40000, -10000, 40000, 40000) does not: (35000, 0) is outside.
        {Vector2f(1, 1), Vector2f(-50000, 0), false, Vector2f(0, 0), Vector2f(-15000, 0),
         Rectf(40000, -10000, 40000, 40000), 1, false},
    };
    for (const Case& c : cases)
    {
        Matrix4x4f user = Scaled(c.scale.x, c.scale.y, 1);
        // Translation sits in column 3 and is applied after the scale, so absolute = scale * local
        // + translate. The inverse subtracts it first: (-10000 + 20000) / 1000 = 10 gives the left
        // edge of the moved case.
        user.Get(0, 3) = c.translate.x;
        user.Get(1, 3) = c.translate.y;
        GUIClipState state;
        InputEvent event = EventAt(kMouseDown, c.mouse);
        state.BeginOnGUI(event);
        state.SetUserMatrix(event, user);
        if (c.push)
            state.Push(event, Rectf(0, 0, 100, 50), c.scroll, Vector2f(0, 0));
        ExpectRect(state.GetVisibleRect(), c.visible);
        EXPECT_FLOAT_EQ(state.EstimatedPixelPerPointScale(), c.estimate);
        EXPECT_EQ(state.IsMouseInside(), c.inside) << c.mouse.x << " through " << c.translate.x;
        if (c.push)
            state.Pop(event);
        state.EndOnGUI(event);
    }
}

// This matrix is its own inverse and sends points with x = 2 to w = 0.
TEST(GUIClipState, AMouseMappedToAZeroWLandsOnTheOrigin)
{
    // Being its own inverse, the matrix lets the expected values be worked out directly: w = 0.5 *
    // x - 1. For (6, 3) that is 2, giving (3, 1.5); for (2, 5) it is 0, and the result is the
    // origin instead of infinities.
    Matrix4x4f projective(Matrix4x4f::identity);
    projective.Get(3, 0) = 0.5f;
    projective.Get(3, 3) = -1;
    struct Case
    {
        Vector2f absolute;
        Vector2f local;
    };
    for (const Case& c : {Case{Vector2f(2, 5), Vector2f(0, 0)}, Case{Vector2f(6, 3), Vector2f(3, 1.5f)}})
    {
        GUIClipState state;
        InputEvent event = EventAt(kMouseDown, c.absolute);
        state.BeginOnGUI(event);
        state.SetUserMatrix(event, projective);
        EXPECT_FLOAT_EQ(event.mousePosition.x, c.local.x) << c.absolute.x;
        EXPECT_FLOAT_EQ(event.mousePosition.y, c.local.y) << c.absolute.x;
        // Clip takes an absolute point and must agree with what was written into the event,
        // including for w = 0.
        EXPECT_FLOAT_EQ(state.Clip(c.absolute).x, c.local.x);
        state.EndOnGUI(event);
    }
}

TEST(GUIClipState, RefusedOperationsLogAndLeaveTheStateAsItWas)
{
    GUIClipState state;
    InputEvent event = EventAt(kMouseDown, Vector2f(10, 10));
    state.BeginOnGUI(event);
    {
        LogCapture log;
        state.Pop(event);
        EXPECT_EQ(log.Count("Invalid GUIClip stack popping"), 1u);
        EXPECT_TRUE(state.GetClips().empty());
    }
    {
        // A scale of 3 is set first, so that the checks can tell the kept matrix from both the
        // refused scale of 2 and the identity.
        state.SetUserMatrix(event, Scaled(3, 3, 1));
        LogCapture log;
        state.SetUserMatrix(event, Scaled(2, 2, 0));
        EXPECT_EQ(log.Count("Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be invertible. "
                            "Did you scale by 0 on Z-axis?"),
                  1u);
        EXPECT_FLOAT_EQ(state.GetUserMatrix().Get(0, 0), 3);
        // The combined matrix and the estimate are derived from the user matrix, so a refusal has
        // to come before either is updated; otherwise the three would disagree.
        EXPECT_FLOAT_EQ(state.GetCombinedMatrix().Get(0, 0), 3);
        EXPECT_FLOAT_EQ(state.EstimatedPixelPerPointScale(), 3);
    }
    // Unbalanced pushes: complained about and emptied, but not for Ignore and Used events.
    struct Case
    {
        int type;
        size_t messages;
    };
    // The order of the cases matters because they share one state. The mouse event ends with an
    // emptied stack; Ignore leaves its clip behind for the Used call to drop at its start; Used
    // leaves one for the block after the loop.
    for (const Case& c : {Case{kMouseDown, 1}, Case{kIgnore, 0}, Case{kUsed, 0}})
    {
        InputEvent other = EventAt(c.type, Vector2f(10, 10));
        {
            // Starting a call drops the matrix and what an Ignore call left on the stack, silently.
            LogCapture begin;
            state.BeginOnGUI(other);
            EXPECT_EQ(begin.Text(), "");
        }
        EXPECT_TRUE(state.GetClips().empty()) << c.type;
        EXPECT_FLOAT_EQ(state.GetUserMatrix().Get(0, 0), 1);
        // With the scale of 3 still in force, the first pass would give 10 / 3 here, so this also
        // shows that the matrix is reset before the mouse is mapped.
        EXPECT_FLOAT_EQ(other.mousePosition.x, 10);
        state.Push(other, Rectf(0, 0, 50, 50), Vector2f(0, 0), Vector2f(0, 0));
        LogCapture log;
        state.EndOnGUI(other);
        EXPECT_EQ(log.Count("GUI Error: You are pushing more GUIClips than you are popping. Make sure they are "
                            "balanced)"),
                  c.messages)
            << c.type;
        // The stack is emptied exactly in the case that logs. For the other two types the clip
        // stays until the next BeginOnGUI or EndThroughException.
        EXPECT_EQ(state.GetClips().empty(), c.messages == 1u);
    }
    {
        ASSERT_FALSE(state.GetClips().empty());
        LogCapture log;
        // Takes no event, so it clears the stack without putting mouse values back, and unlike
        // EndOnGUI it stays silent about clips that were not popped.
        state.EndThroughException();
        EXPECT_TRUE(state.GetClips().empty());
        EXPECT_EQ(log.Text(), "");
    }
}

// The interior of the 16 texel clip texture runs from 1/16 = 0.0625 to 15/16 = 0.9375. For a width
// of 200 the x scale is 0.875 / 200 = 0.004375 and the offset 0.0625 - 40 * 0.004375 = -0.1125, so
// x = 140 lands on 0.5.
TEST(GUIClipState, TheClipTextureMatrixPutsTheRectangleOnTheOpaqueInterior)
{
    const Rectf rect(40, 20, 200, 100);
    const Matrix4x4f m = GUIClipTextureMatrixFor(rect);
    struct Case
    {
        Vector2f point;
        Vector2f uv;
    };
    for (const Case& c : {Case{Vector2f(40, 20), Vector2f(0.0625f, 0.0625f)},
                          Case{Vector2f(240, 120), Vector2f(0.9375f, 0.9375f)},
                          Case{Vector2f(140, 70), Vector2f(0.5f, 0.5f)}})
    {
        const Vector3f uv = m.MultiplyPoint3(Vector3f(c.point.x, c.point.y, 5));
        EXPECT_NEAR(uv.x, c.uv.x, 1e-6);
        EXPECT_NEAR(uv.y, c.uv.y, 1e-6);
        // The input z of 5 is not carried through; z comes out as 1.
        EXPECT_FLOAT_EQ(uv.z, 1);
    }
    // An empty rectangle gives an infinite scale. A negative size counts as empty as well: plain
    // division by -1 would give a finite -0.875.
    EXPECT_TRUE(std::isinf(GUIClipTextureMatrixFor(Rectf(0, 0, 0, 10)).Get(0, 0)));
    EXPECT_TRUE(std::isinf(GUIClipTextureMatrixFor(Rectf(0, 0, 10, -1)).Get(1, 1)));
}

namespace
{
// The projection reads the factor of display 0's GUI state.
class GUIClipRepaintTest : public canvastests::CanvasDeviceTest
{
protected:
    void SetUp() override
    {
        // The base fixture goes first, and the state of display 0 has to exist before a test sets
        // its pixelsPerPoint or repaints. TearDown undoes this in the opposite order, with the
        // base last.
        canvastests::CanvasDeviceTest::SetUp();
        InitGUIState(0);
    }
    void TearDown() override
    {
        CleanupGUIState(0);
        CleanupGlobalGUIState();
        canvastests::CanvasDeviceTest::TearDown();
    }
};
} // namespace

// A point drawn in the clip's local coordinates lands on the display pixel of
// its absolute position (through the GUI matrix, times the points-to-pixels
// factor), by an orthographic pixel projection of the whole display with y down.
TEST_F(GUIClipRepaintTest, DrawingInsideTheClipLandsOnTheDisplayPixelsOfItsAbsolutePosition)
{
    const int W = 1125, H = 2436;
    SetScreenSize(W, H);
    struct Case
    {
        float scale;
        Vector2f translate;
        float pixelsPerPoint;
        Rectf clip;
        Vector2f scroll;
        // Drawing moves back by it.
        Vector2f render = Vector2f(0, 0);
        // Without a clip the root stands in: local is absolute.
        bool push = true;
    };
    const Case cases[] = {
        {1, Vector2f(0, 0), 1, Rectf(100, 50, 200, 100), Vector2f(0, 0)},
        {2, Vector2f(30, -7), 1, Rectf(100, 50, 200, 100), Vector2f(0, 0)},
        {1, Vector2f(0, 0), 3, Rectf(10, 20, 300, 400), Vector2f(-15, -25)},
        {1.5f, Vector2f(4, 9), 2, Rectf(60, 80, 120, 90), Vector2f(-5, 0)},
        {1.5f, Vector2f(4, 9), 2, Rectf(60, 80, 120, 90), Vector2f(-5, 0), Vector2f(7, -11)},
        {2, Vector2f(30, -7), 3, Rectf(0, 0, 0, 0), Vector2f(0, 0), Vector2f(0, 0), false},
    };
    for (const Case& c : cases)
    {
        // Set before BeginOnGUI, because the projection is computed during the calls below and a
        // later change of the factor would not be in it.
        GetSpecificGUIState(0).pixelsPerPoint = c.pixelsPerPoint;
        Matrix4x4f user = Scaled(c.scale, c.scale, 1);
        user.Get(0, 3) = c.translate.x;
        user.Get(1, 3) = c.translate.y;

        // An arbitrary viewport, so that the check for (0, 0, W, H) further down passes only if
        // the repaint has set it.
        Device().SetViewport(RectT<int>(7, 8, 9, 10));
        GUIClipState state;
        InputEvent event = EventAt(kRepaint, Vector2f(0, 0));
        state.BeginOnGUI(event);
        state.SetUserMatrix(event, user);
        if (c.push)
            state.Push(event, c.clip, c.scroll, c.render);

        // Maps x from 0 to W onto -1 to 1 and y from 0 to H onto 1 to -1, which is y down. In
        // depth, z = 1 gives -1 and z = -100 gives 1, so GUI content at z = 0 ends up at -99/101.
        Eigen::Matrix4d pixels = Eigen::Matrix4d::Zero();
        pixels(0, 0) = 2.0 / W;
        pixels(1, 1) = -2.0 / H;
        pixels(2, 2) = -2.0 / 101.0;
        pixels(0, 3) = -1;
        pixels(1, 3) = 1;
        pixels(2, 3) = -99.0 / 101.0;
        pixels(3, 3) = 1;
        Eigen::Matrix4d userE = Eigen::Matrix4d::Identity();
        userE(0, 0) = userE(1, 1) = c.scale;
        userE(0, 3) = c.translate.x;
        userE(1, 3) = c.translate.y;
        const Matrix4x4f& projection = Device().GetProjectionMatrix();
        for (const Vector2f local : {Vector2f(0, 0), Vector2f(17, 33), Vector2f(c.clip.width, c.clip.height)})
        {
            // The inverse of the mouse mapping, with the render offset subtracted on top. For the
            // case with render (7, -11), local (0, 0) is (60 - 5 - 7, 80 + 0 + 11) = (48, 91); the
            // matrix makes it (76, 145.5) and the factor 2 gives pixel (152, 291).
            const Eigen::Vector4d absolute(local.x + c.clip.x + c.scroll.x - c.render.x,
                                           local.y + c.clip.y + c.scroll.y - c.render.y, 0, 1);
            Eigen::Vector4d pixel = userE * absolute;
            // The factor comes after the GUI matrix, so it multiplies the translation as well: 30
            // points at factor 3 are 90 pixels. Depth and w are left alone.
            pixel.head<2>() *= c.pixelsPerPoint;
            const Eigen::Vector4d expected = pixels * pixel;
            for (int r = 0; r < 3; ++r)
            {
                double got = 0;
                const double p[4] = {local.x, local.y, 0, 1};
                for (int k = 0; k < 4; ++k)
                    got += projection.Get(r, k) * p[k];
                // One pixel is 2 / 1125 wide and 2 / 2436 high in this space, so the tolerance is
                // about a hundredth of a pixel.
                EXPECT_NEAR(got, expected(r), 1e-5) << "scale " << c.scale << " row " << r << " at " << local.x;
            }
        }
        EXPECT_EQ(Device().GetViewport().x, 0);
        EXPECT_EQ(Device().GetViewport().y, 0);
        EXPECT_EQ(Device().GetViewport().width, W);
        EXPECT_EQ(Device().GetViewport().height, H);
        // The view matrix must be exactly the identity: the GUI matrix, the clip's corner and its
        // offsets are all folded into the projection, and anything left in the view would be
        // applied on top.
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(Device().GetViewMatrix().m_Data[i], Matrix4x4f::identity.m_Data[i]);

        // The clip texture matrix follows the visible rectangle.
        ExpectRect(GetGUIClipRect(), state.GetVisibleRect());
        // Compared bit for bit below, which works because both sides come from the same function
        // and the same rectangle.
        const Matrix4x4f expectedClip = GUIClipTextureMatrixFor(state.GetVisibleRect());
        const Matrix4x4f& builtin =
            Device().GetBuiltinParamValues().GetMatrixParam(static_cast<BuiltinShaderMatrixParam>(14));
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(builtin.m_Data[i], expectedClip.m_Data[i]) << i;
        if (c.push)
            state.Pop(event);
        state.EndOnGUI(event);
    }
}

// An active render texture, not the display, is what the clip's pixels land in.
TEST_F(GUIClipRepaintTest, WithARenderTextureActiveItsSizeIsTheTarget)
{
    // The target has to fit these limits for SetActive to succeed: 256 by 128 is below 4096, and
    // its format is marked as supported.
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.maxRenderTextureSize = 4096;
    caps.npotRenderTextureSupport = 2;
    caps.supportsRenderTextureFormat[kRTFormatARGB32] = true;
    RenderTexture* target = static_cast<RenderTexture*>(
        Object::Produce(TypeOf<RenderTexture>(), TypeOf<RenderTexture>(), 0, kMemBaseObject, kCreateObjectDefault));
    // Reset runs before the setters so that the size and format given here are the ones in effect
    // when the texture is activated.
    target->Reset();
    target->SetWidth(256);
    target->SetHeight(128);
    target->SetColorFormat(kRTFormatARGB32);
    ASSERT_TRUE(RenderTexture::SetActive(target));
    ASSERT_EQ(RenderTexture::GetActive(), target);

    GUIClipState state;
    InputEvent event = EventAt(kRepaint, Vector2f(0, 0));
    state.BeginOnGUI(event);
    state.Push(event, Rectf(10, 20, 100, 50), Vector2f(0, 0), Vector2f(0, 0));
    EXPECT_EQ(Device().GetViewport().width, 256);
    EXPECT_EQ(Device().GetViewport().height, 128);
    const Matrix4x4f& projection = Device().GetProjectionMatrix();
    // Local (0, 0) is pixel (10, 20), local (100, 50) pixel (110, 70), y down.
    const Vector3f origin = projection.MultiplyPoint3(Vector3f(0, 0, 0));
    // The viewport is now 256 by 128, so the corner is 2 * 110 / 256 - 1 = -0.140625 and 1 - 2 *
    // 70 / 128 = -0.09375. The y axis points down just as on the display.
    const Vector3f corner = projection.MultiplyPoint3(Vector3f(100, 50, 0));
    EXPECT_NEAR(origin.x, 2.0 * 10 / 256 - 1, 1e-5);
    EXPECT_NEAR(origin.y, 1 - 2.0 * 20 / 128, 1e-5);
    EXPECT_NEAR(corner.x, 2.0 * 110 / 256 - 1, 1e-5);
    EXPECT_NEAR(corner.y, 1 - 2.0 * 70 / 128, 1e-5);
    state.Pop(event);
    state.EndOnGUI(event);
    // Deactivated before it is destroyed, so that no destroyed texture stays the active target for
    // later tests.
    RenderTexture::SetActive(nullptr);
    DestroySingleObject(target);
}

TEST_F(GUIClipRepaintTest, SettingTheClipRectMarksTheBuiltinValuesChanged)
{
    BuiltinShaderParamValues& values = Device().GetBuiltinParamValues();
    // Cleared first, so that the flag found set below can only come from SetGUIClipRect. The call
    // is static and needs no clip state or running GUI call.
    values.isDirty = false;
    const Rectf rect(5, 6, 70, 80);
    GUIStyle::SetGUIClipRect(rect);
    EXPECT_TRUE(values.isDirty);
    ExpectRect(GetGUIClipRect(), rect);
    const Matrix4x4f expected = GUIClipTextureMatrixFor(rect);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(values.GetMatrixParam(static_cast<BuiltinShaderMatrixParam>(14)).m_Data[i], expected.m_Data[i]);
}

TEST_F(GUIClipRepaintTest, OnlyARepaintTouchesTheDevice)
{
    GUIClipState state;
    InputEvent event = EventAt(kMouseDown, Vector2f(0, 0));
    // A copy, not a reference: a reference would follow the device and the comparison after the
    // push could not fail.
    const Matrix4x4f before = Device().GetProjectionMatrix();
    state.BeginOnGUI(event);
    state.Push(event, Rectf(100, 50, 200, 100), Vector2f(0, 0), Vector2f(0, 0));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(Device().GetProjectionMatrix().m_Data[i], before.m_Data[i]);
    state.Pop(event);
    state.EndOnGUI(event);
}

TEST_F(GUIClipRepaintTest, TheClipTextureIsAnOpaqueInteriorInATransparentBorderBoundGlobally)
{
    Texture2D* texture = InitializeGUIClipTexture();
    ASSERT_NE(texture, nullptr);
    // A second call hands back the same texture instead of making another, so callers may
    // initialize repeatedly.
    EXPECT_EQ(InitializeGUIClipTexture(), texture);
    EXPECT_STREQ(texture->GetName(), "VorlaGUIClip");
    EXPECT_EQ(int(texture->GetHideFlags()), 125);
    EXPECT_EQ(texture->GetDataWidth(), 16);
    EXPECT_EQ(texture->GetDataHeight(), 16);
    EXPECT_EQ(texture->GetDataFormat(), kTexFormatAlpha8);
    EXPECT_EQ(texture->GetMipmapCount(), 1);
    EXPECT_EQ(texture->GetSettings().m_FilterMode, 0);
    // Clamping matters for the clipping: points outside the rectangle map beyond the interior, and
    // past the texture's edge they keep reading the transparent border. Repeating would bring the
    // opaque interior back there.
    EXPECT_EQ(texture->GetSettings().m_WrapU, kTexWrapClamp);
    EXPECT_EQ(texture->GetSettings().m_WrapV, kTexWrapClamp);
    ImageReference view;
    ASSERT_TRUE(texture->GetWriteImageReference(&view, 0, 0));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
        {
            const bool border = x == 0 || x == 15 || y == 0 || y == 15;
            // Alpha8 has one byte per texel, so x is the byte offset within a row; rows are
            // stepped by GetRowBytes, which need not equal the width. The border is one texel
            // wide, matching the 1/16 inset of the clip texture matrix.
            EXPECT_EQ(view.GetImageData()[y * view.GetRowBytes() + x], border ? 0 : 255) << x << "," << y;
        }
    // Looked up in the shared pass properties and not on a material, so the texture is available
    // to shaders by name without each material setting it.
    const ShaderPropertySheet::TextureProperty* bound =
        g_SharedPassContext->properties.FindTextureProperty(Lumaq::FastPropertyName("_GUIClipTexture"));
    ASSERT_NE(bound, nullptr);
    EXPECT_EQ(bound->texEnv.textureID, texture->GetTextureID());
}
