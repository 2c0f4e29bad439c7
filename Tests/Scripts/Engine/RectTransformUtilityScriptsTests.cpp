// The rect-transform utility's script-side arithmetic: screen rays without a
// camera, points in a rectangle's plane and the layout flips.
#include "Scripts/Engine/RectTransformUtilityScripts.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Transform/RectTransform.h"
#include "Tests/Scripts/Engine/EngineScriptTestSupport.h"

using namespace VorlaEngineScripts;

namespace
{
// Every object made through NewRect is listed in objects and destroyed in TearDown, so a test can
// hold plain references to its rects and must not delete them itself.
struct RectTransformUtilityTest : EngineScriptTests::BatchDeleteTest
{
    std::vector<GameObject*> objects;

    void TearDown() override
    {
        // Newest first: a child can only be made after its parent exists, so it is destroyed
        // before that parent.
        for (auto it = objects.rbegin(); it != objects.rend(); ++it)
            DestroyObjectHighLevel(*it);
        BatchDeleteTest::TearDown();
    }
    UI::RectTransform& NewRect(UI::RectTransform* parent = nullptr)
    {
        GameObject& go = *static_cast<GameObject*>(Object::Produce(TypeOf<GameObject>(), TypeOf<GameObject>(), 0, kMemBaseObject, kCreateObjectDefault));
        go.Reset();
        auto* rect = static_cast<UI::RectTransform*>(
            Object::Produce(TypeOf<UI::RectTransform>(), TypeOf<UI::RectTransform>(), 0, kMemBaseObject, kCreateObjectDefault));
        rect->Reset();
        go.AddComponentInternal(rect);
        // The parent is set while the object is still inactive; activation comes once the
        // component and its place in the hierarchy are settled.
        if (parent != nullptr)
            rect->SetParent(parent, Transform::kSetParentKeepLocalPose);
        go.Activate();
        objects.push_back(&go);
        return *rect;
    }
    static RectTransformScript* Script(UI::RectTransform& rect)
    {
        return reinterpret_cast<RectTransformScript*>(Scripting::ScriptingWrapperFor(&rect));
    }
};

// Both components go into one vector so that a single exact comparison covers them and a failure
// prints the pair.
std::vector<float> Values(Vector2f v)
{
    return {v.x, v.y};
}

TEST_F(RectTransformUtilityTest, WithoutACameraTheRayStartsBehindTheScreenAlongZ)
{
    const RayScript ray = RectTransformUtilityScreenPointToRay(nullptr, {10.0f, 20.0f});
    EXPECT_EQ(std::vector<float>({ray.m_Origin.x, ray.m_Origin.y, ray.m_Origin.z}), std::vector<float>({10.0f, 20.0f, -100.0f}));
    EXPECT_EQ(std::vector<float>({ray.m_Direction.x, ray.m_Direction.y, ray.m_Direction.z}), std::vector<float>({0.0f, 0.0f, 1.0f}));

    UI::RectTransform& rect = NewRect();
    rect.SetLocalPosition(Vector3f(100.0f, 50.0f, 7.0f));
    Vector2Script local{};
    EXPECT_TRUE(RectTransformUtilityScreenPointToLocalPointInRectangle(Script(rect), {110.0f, 45.0f}, nullptr, local));
    // The ray starts at z -100 and meets the rectangle's plane at z 7, straight ahead at (110,
    // 45). With no rotation or scale the local point is that hit minus the position, so for a
    // position of (100, 50) it is (10, -5).
    const Vector3f position = rect.GetPosition();
    EXPECT_NEAR(local.x, 110.0f - position.x, 1e-3f);
    EXPECT_NEAR(local.y, 45.0f - position.y, 1e-3f);
}

TEST_F(RectTransformUtilityTest, FlippingOnAnAxisMirrorsPivotPositionAndAnchors)
{
    UI::RectTransform& rect = NewRect();
    UI::RectTransform& child = NewRect(&rect);
    for (UI::RectTransform* r : {&rect, &child})
    {
        r->SetPivot(Vector2f(0.2f, 0.5f));
        r->SetAnchoredPosition(Vector2f(30.0f, 5.0f));
        r->SetAnchorMin(Vector2f(0.1f, 0.0f));
        r->SetAnchorMax(Vector2f(0.3f, 1.0f));
    }
    // Axis 0 with positioning not kept and children included. A mirrored value is 1 - v, and the
    // anchors also trade places so that min stays below max: 0.1 and 0.3 become 1 - 0.3 = 0.7 and
    // 1 - 0.1 = 0.9.
    RectTransformUtilityFlipLayoutOnAxis(Script(rect), 0, false, true);
    for (UI::RectTransform* r : {&rect, &child})
    {
        EXPECT_NEAR(r->GetPivot().x, 0.8f, 1e-6f);
        EXPECT_EQ(r->GetPivot().y, 0.5f);
        EXPECT_EQ(Values(r->GetAnchoredPosition()), std::vector<float>({-30.0f, 5.0f}));
        EXPECT_NEAR(r->GetAnchorMin().x, 0.7f, 1e-6f);
        EXPECT_NEAR(r->GetAnchorMax().x, 0.9f, 1e-6f);
        EXPECT_EQ(r->GetAnchorMax().y, 1.0f);
    }

    // A pivot of 0.5 is its own mirror image, so the anchored position carries this check: without
    // keeping, its y would turn from 5 to -5.
    RectTransformUtilityFlipLayoutOnAxis(Script(rect), 1, true, false);
    EXPECT_EQ(rect.GetPivot().y, 0.5f);
    EXPECT_EQ(Values(rect.GetAnchoredPosition()), std::vector<float>({-30.0f, 5.0f})) << "kept positioning";

    // Swapping the axes exchanges x and y, so (-30, 5) becomes (5, -30) and the anchor minimum of
    // 0.7 moves from x to y.
    RectTransformUtilityFlipLayoutAxes(Script(child), false, false);
    EXPECT_EQ(Values(child.GetAnchoredPosition()), std::vector<float>({5.0f, -30.0f}));
    EXPECT_NEAR(child.GetAnchorMin().y, 0.7f, 1e-6f);

    // A null rect must be accepted quietly; there is nothing to compare, the calls only have to
    // return.
    RectTransformUtilityFlipLayoutOnAxis(nullptr, 0, false, true);
    RectTransformUtilityFlipLayoutAxes(nullptr, false, true);
}
} // namespace
