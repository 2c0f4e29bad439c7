// The UI behaviour base on real components: activity, destruction and the
// engine's transform messages reaching its overrides.
#include "Scripts/UI/Events/UIBehaviour.h"

#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Transform/RectTransform.h"
#include "Tests/Scripts/UI/UITestSupport.h"

using namespace UITests;
using UIScripts::UIBehaviourScript;

namespace
{
// Puts script behaviours on live engine objects and checks that being active and being destroyed
// are told apart, and that transform changes reach the script overrides in order. The tests create
// their objects after SetUp has started batch deletion and destroy them through DestroyNow or
// leave them before TearDown ends it. Overrides write into the shared Events() list, so a test
// empties that list just before the step it measures.
struct UIBehaviourTest : ::testing::Test
{
    void SetUp() override { InitializeBatchDelete(); }
    void TearDown() override { CleanupBatchDelete(); }
};

TEST_F(UIBehaviourTest, IsDestroyedOnlyOnceTheEngineObjectIsGone)
{
    GameObject& go = NewUIObject("behaviour");
    auto* behaviour = reinterpret_cast<UIBehaviourScript*>(AddScript(go, TestClass("PlainBehaviour")));
    ASSERT_NE(behaviour, nullptr);
    EXPECT_TRUE(UIScripts::IsActive(behaviour));
    EXPECT_FALSE(UIScripts::IsDestroyed(behaviour));

    VorlaEngineScripts::SetEnabled(&behaviour->base.base, false);
    EXPECT_FALSE(UIScripts::IsActive(behaviour));
    EXPECT_FALSE(UIScripts::IsDestroyed(behaviour));
    // Enabled again first, so that the next inactive result can come from nothing but the game
    // object's own flag.
    VorlaEngineScripts::SetEnabled(&behaviour->base.base, true);
    go.SetSelfActive(false);
    EXPECT_FALSE(UIScripts::IsActive(behaviour));
    EXPECT_FALSE(UIScripts::IsDestroyed(behaviour));

    DestroyNow(go);
    EXPECT_TRUE(UIScripts::IsDestroyed(behaviour));
}

TEST_F(UIBehaviourTest, OverridesHearReparentingAndResizing)
{
    GameObject& first = NewUIObject("first");
    GameObject& second = NewUIObject("second");
    GameObject& child = NewUIObject("child", &first);
    ASSERT_NE(AddScript(child, TestClass("WatchingBehaviour")), nullptr);
    auto* rect = static_cast<UI::RectTransform*>(child.QueryComponent<Transform>());

    // Drops whatever the setup above recorded, so the string below holds just the messages of the
    // reparenting.
    Events().clear();
    rect->SetParent(second.QueryComponent<Transform>(), Transform::kSetParentKeepLocalPose);
    EXPECT_EQ(JoinedEvents(), "BeforeParentChanged,ParentChanged");

    Events().clear();
    rect->SetSizeDelta(Vector2f(40.0f, 30.0f));
    EXPECT_EQ(JoinedEvents(), "DimensionsChange");

    DestroyNow(first);
    DestroyNow(second);
}
} // namespace
