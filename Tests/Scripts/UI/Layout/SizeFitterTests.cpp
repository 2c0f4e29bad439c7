// The content size fitter in the layout pass (a wrapping element whose
// preferred height depends on its width) and the aspect ratio fitter's
// immediate rect updates in its five modes.
#include "Scripts/UI/Layout/SizeFitters.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Scripts/UI/Layout/LayoutRebuilder.h"
#include "Scripts/UI/Layout/LayoutRects.h"
#include "Tests/Scripts/UI/Layout/LayoutTestSupport.h"

#include <cmath>
#include <limits>

using namespace UITests;
using namespace UIScripts;
using VorlaEngineScripts::RectTransformScript;
using VorlaEngineScripts::Vector2Script;

namespace
{
// A text of 45 glyphs 10 wide on lines 20 high: 450 wide on one line.
struct WrappingText
{
    UIBehaviourScript base;
};
constexpr float kTextWidth = 450.0f;

RectTransformScript* RectOfScript(WrappingText* self)
{
    return AsRectTransform(VorlaEngineScripts::GetTransform(&self->base.base.base.base));
}
float TextPreferredWidth(WrappingText*) { return 300.0f; }
float TextPreferredHeight(WrappingText* self)
{
    const float width = RectSize(RectOfScript(self), 0);
    return width > 0.0f ? std::ceil(kTextWidth / width) * 20.0f : 0.0f;
}
float NoOpinion(WrappingText*) { return -1.0f; }
int32_t Priority(WrappingText*) { return 0; }
void Nothing(WrappingText*) {}

constexpr uint32_t kMember = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodFinal | kDravikMethodNewSlot;
constexpr uint32_t kGetter = kMember | kDravikMethodSpecialName;
const DravikMethodDefinition kTextMethods[] = {
    {"CalculateLayoutInputHorizontal", "System.Void", "", kMember, DravikInstanceThunkFor<&Nothing>},
    {"CalculateLayoutInputVertical", "System.Void", "", kMember, DravikInstanceThunkFor<&Nothing>},
    {"get_minWidth", "System.Single", "", kGetter, DravikInstanceThunkFor<&NoOpinion>},
    {"get_preferredWidth", "System.Single", "", kGetter, DravikInstanceThunkFor<&TextPreferredWidth>},
    {"get_flexibleWidth", "System.Single", "", kGetter, DravikInstanceThunkFor<&NoOpinion>},
    {"get_minHeight", "System.Single", "", kGetter, DravikInstanceThunkFor<&NoOpinion>},
    {"get_preferredHeight", "System.Single", "", kGetter, DravikInstanceThunkFor<&TextPreferredHeight>},
    {"get_flexibleHeight", "System.Single", "", kGetter, DravikInstanceThunkFor<&NoOpinion>},
    {"get_layoutPriority", "System.Int32", "", kGetter, DravikInstanceThunkFor<&Priority>},
};
const char* const kTextInterfaces[] = {"VorlaEngine.UI.ILayoutElement"};
const DravikClassDefinition kClasses[] = {
    {"UITests", "WrappingText", "VorlaEngine.UI.UIBehaviour", kDravikClassPublic, sizeof(WrappingText), {}, kTextMethods, {}, kTextInterfaces},
};

struct FitterFixture : LayoutFixture
{
    void SetUp() override
    {
        LayoutFixture::SetUp();
        static const bool registered = dravik_image_add_classes(dravik_image_register("ScriptingTests.dll"), kClasses);
        (void)registered;
    }
    Vector2Script Size(GameObject& go)
    {
        const VorlaEngineScripts::RectScript r = RectOfTransform(RectOf(go));
        return {r.m_Width, r.m_Height};
    }
};

TEST_F(FitterFixture, APreferredFitMeasuresTheHeightAtTheWidthJustSet)
{
    GameObject& text = Object("text");
    SetSize(text, {200, 10});
    AddScript(text, TestClass("WrappingText"));
    auto* fitter = reinterpret_cast<ContentSizeFitterScript*>(AddUI(text, "ContentSizeFitter"));
    fitter->m_VerticalFit = 2;
    ForceRebuildLayoutImmediate(RectOf(text));
    EXPECT_EQ(Size(text).x, 200.0f) << "an unconstrained axis is left alone";
    EXPECT_EQ(Size(text).y, 60.0f) << "three lines at 200";

    fitter->m_HorizontalFit = 2;
    ForceRebuildLayoutImmediate(RectOf(text));
    EXPECT_EQ(Size(text).x, 300.0f);
    EXPECT_EQ(Size(text).y, 40.0f) << "two lines at the fitted 300";
}

TEST_F(FitterFixture, AFitModeSetToItsValueMarksNothing)
{
    GameObject& fitted = Object("fitted");
    auto* fitter = AddUI(fitted, "ContentSizeFitter");
    Pass();
    int32_t mode = 0;
    CallOn(fitter, "set_horizontalFit", {&mode});
    EXPECT_TRUE(QueuedRoots().empty());
    mode = 1;
    CallOn(fitter, "set_horizontalFit", {&mode});
    EXPECT_EQ(QueuedRoots(), (std::vector<RectTransformScript*>{RectOf(fitted)}));
}

TEST_F(FitterFixture, TheAspectRatioFitterSizesItsRectAtOnce)
{
    struct Case
    {
        const char* name;
        int32_t mode;
        float ratio;
        Vector2Script start;
        Vector2Script expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"width controls height", 1, 2.0f, {300, 10}, {300, 150}},
        {"height controls width", 2, 2.0f, {10, 100}, {200, 100}},
        {"fit in parent", 3, 16.0f / 9.0f, {10, 10}, {1000, 562.5f}},
        {"envelope parent", 4, 16.0f / 9.0f, {10, 10}, {1777.7778f, 1000}},
        {"ratio 0 leaves the rect", 1, 0.0f, {300, 10}, {300, 10}},
        {"a negative ratio leaves the rect", 3, -1.0f, {10, 10}, {10, 10}},
        {"NaN leaves the rect", 4, nan, {10, 10}, {10, 10}},
    };
    for (const Case& c : cases)
    {
        GameObject& parent = Object("parent");
        SetSize(parent, {1000, 1000});
        GameObject& child = Object(c.name, &parent);
        SetSize(child, c.start);
        DravikObject* fitter = AddUI(child, "AspectRatioFitter");
        float ratio = c.ratio;
        int32_t mode = c.mode;
        CallOn(fitter, "set_aspectRatio", {&ratio});
        CallOn(fitter, "set_aspectMode", {&mode});
        EXPECT_FLOAT_EQ(Size(child).x, c.expected.x) << c.name;
        EXPECT_FLOAT_EQ(Size(child).y, c.expected.y) << c.name;
    }
}

TEST_F(FitterFixture, TheSameRatioAgainAnInactiveFitterAndTheFirstFrameUpdate)
{
    GameObject& child = Object("child");
    SetSize(child, {300, 10});
    auto* fitter = reinterpret_cast<AspectRatioFitterScript*>(AddUI(child, "AspectRatioFitter"));
    fitter->m_AspectMode = 1;
    fitter->m_AspectRatio = 2.0f;
    EXPECT_TRUE(fitter->m_DelayedSetDirty) << "enabling asks for the next update";
    CallOn(fitter, "Update");
    EXPECT_EQ(Size(child).y, 150.0f);
    EXPECT_FALSE(fitter->m_DelayedSetDirty);

    CallOn(fitter, "Update");
    fitter->m_AspectMode = 0;
    SetSize(child, {300, 10});
    fitter->m_AspectMode = 1;
    float same = 2.0f;
    CallOn(fitter, "set_aspectRatio", {&same});
    EXPECT_EQ(Size(child).y, 10.0f) << "neither a later update nor the same ratio sizes again";

    child.SetSelfActive(false);
    float other = 3.0f;
    CallOn(fitter, "set_aspectRatio", {&other});
    EXPECT_EQ(fitter->m_AspectRatio, 3.0f);
    EXPECT_EQ(Size(child).y, 10.0f) << "an inactive fitter stores only";
    child.SetSelfActive(true);
}
} // namespace
