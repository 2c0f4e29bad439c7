// The UI behaviour base on real components: activity and destruction.
#include "Scripts/UI/Events/UIBehaviour.h"

#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Tests/Scripts/UI/UITestSupport.h"

using namespace UITests;
using UIScripts::UIBehaviourScript;

namespace
{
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
    VorlaEngineScripts::SetEnabled(&behaviour->base.base, true);
    go.SetSelfActive(false);
    EXPECT_FALSE(UIScripts::IsActive(behaviour));
    EXPECT_FALSE(UIScripts::IsDestroyed(behaviour));

    DestroyNow(go);
    EXPECT_TRUE(UIScripts::IsDestroyed(behaviour));
}
} // namespace
