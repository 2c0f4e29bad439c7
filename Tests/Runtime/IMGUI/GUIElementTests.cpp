// A legacy GUI element's hit test over its screen rectangle.
#include "Tests/Runtime/GameCode/PlayerObjectTestSupport.h"
#include "Tests/Runtime/IMGUI/IMGUITestSupport.h"
#include "Tests/Runtime/UI/CanvasTestSupport.h"

#include <gtest/gtest.h>

// Pins the hit test as half-open on both axes: a rectangle at (10, 20) sized 30 x 40 takes x from
// 10 up to but not including 40, and y from 20 up to but not including 60.
TEST(GUIElement, TheNearEdgesHitAndTheFarEdgesMiss)
{
    canvastests::EnsureCanvasClasses();
    TestGUIElement* element = NewPlayerTestObject<TestGUIElement>();
    ASSERT_NE(element, nullptr);
    element->screenRect = Rectf(10, 20, 30, 40);
    struct Case
    {
        Vector2f point;
        bool hit;
    };
    // Each missing point leaves the rectangle on one axis only, so a single wrong edge shows up by
    // itself.
    for (const Case& c : {Case{Vector2f(10, 20), true}, Case{Vector2f(39.9f, 59.9f), true},
                          Case{Vector2f(40, 30), false}, Case{Vector2f(15, 60), false}, Case{Vector2f(9.9f, 30), false},
                          Case{Vector2f(15, 19.9f), false}})
        EXPECT_EQ(element->HitTest(c.point, Rectf(0, 0, 100, 100)), c.hit) << c.point.x << "," << c.point.y;
    EXPECT_TRUE(TypeOf<GUIElement>()->IsAbstract());
    DestroySingleObject(element);
}
