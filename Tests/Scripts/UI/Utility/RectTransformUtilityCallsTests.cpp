// The rect-transform utility's native calls reached from the script side:
// rectangle hits on an overlay (no camera) and snapping without a canvas.
// The snapping itself is checked with the canvas's own tests.
#include "Scripts/Engine/RectTransformUtilityScripts.h"

#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Transform/RectTransform.h"
#include "Tests/Scripts/UI/UITestSupport.h"

using namespace UITests;
using namespace VorlaEngineScripts;

namespace
{
struct RectTransformUtilityCallsTest : ::testing::Test
{
    void SetUp() override
    {
        InitializeBatchDelete();
        EnsureUIClasses();
    }
    void TearDown() override { CleanupBatchDelete(); }
};

TEST_F(RectTransformUtilityCallsTest, OverlayHitsFollowTheRectanglesWorldCorners)
{
    GameObject& go = NewUIObject("hit");
    auto* rect = static_cast<UI::RectTransform*>(go.QueryComponent<Transform>());
    rect->SetSizeDelta(Vector2f(100, 50));
    rect->SetLocalPosition(Vector3f(100, 200, 0));   // corners (50, 175) and (150, 225)
    struct Case
    {
        Vector2Script point;
        bool inside;
    };
    const Case cases[] = {
        {{100, 200}, true}, {{149, 224}, true}, {{51, 176}, true}, {{151, 200}, false}, {{100, 226}, false}, {{49, 174}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RectTransformUtilityRectangleContainsScreenPoint(RectOf(go), c.point, nullptr), c.inside) << c.point.x << "," << c.point.y;
    EXPECT_FALSE(RectTransformUtilityRectangleContainsScreenPoint(nullptr, {100, 200}, nullptr));

    // No canvas: nothing snaps.
    const Vector2Script point = RectTransformUtilityPixelAdjustPoint({10.3f, 4.7f}, &RectOf(go)->base, nullptr);
    EXPECT_EQ(point.x, 10.3f);
    EXPECT_EQ(point.y, 4.7f);
    const RectScript r = RectTransformUtilityPixelAdjustRect(RectOf(go), nullptr);
    EXPECT_EQ(r.m_XMin, -50.0f);
    EXPECT_EQ(r.m_YMin, -25.0f);
    EXPECT_EQ(r.m_Width, 100.0f);
    EXPECT_EQ(r.m_Height, 50.0f);
    const RectScript none = RectTransformUtilityPixelAdjustRect(nullptr, nullptr);
    EXPECT_EQ(none.m_Width, 0.0f);
    DestroyNow(go);
}
} // namespace
