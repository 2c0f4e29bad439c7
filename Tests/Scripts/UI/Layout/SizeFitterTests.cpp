// The content size fitter in the layout pass (a wrapping element whose
// preferred height depends on its width) and the aspect ratio fitter's
// immediate rect updates in its five modes.
#include "Scripts/UI/Layout/SizeFitters.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Scripts/UI/Layout/LayoutRebuilder.h"
#include "Scripts/UI/Layout/LayoutRects.h"
#include "Scripts/UI/UIScriptClasses.h"
#include "Tests/Scripts/UI/Layout/LayoutTestSupport.h"

#include <cmath>
#include <limits>
#include <vector>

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

TEST(LayoutFieldNames, GroupsAndFittersShowScriptsTheirFieldsUnderTheirOwnNames)
{
    EnsureUIClasses();
    const struct
    {
        const char* className;
        std::vector<const char*> fields;
    } classes[] = {
        {"LayoutGroup", {"m_RectTransform", "m_TotalMin", "m_TotalPreferred", "m_TotalFlexible", "m_RectChildList"}},
        {"ContentSizeFitter", {"m_RectTransform"}},
        {"AspectRatioFitter", {"m_RectTransform", "m_PendingUpdate"}},
    };
    for (const auto& c : classes)
        for (const char* field : c.fields)
            EXPECT_NE(dravik_class_get_field_from_name(UIClass(c.className), field), nullptr) << c.className << "." << field;
}

// The one string (and order) an attribute instance carries after its header.
struct OneStringAttributeView
{
    DravikObject header;
    DravikString* text;
    int32_t order;
};

const OneStringAttributeView* AttributeOf(DravikArray* attributes, const char* className)
{
    for (uint32_t i = 0; attributes != nullptr && i < dravik_array_length(attributes); ++i)
    {
        DravikObject* attribute = dravik_array_get_ref(attributes, i);
        if (dravik_class_get_full_name(dravik_object_get_class(attribute)) == className)
            return reinterpret_cast<const OneStringAttributeView*>(attribute);
    }
    return nullptr;
}

TEST(ComponentMenus, MasksEffectsGroupsFittersAndTheScalerCarryTheirMenuEntries)
{
    EnsureUIClasses();
    const struct
    {
        const char* className;
        const char* menu;
        int32_t order;
    } menus[] = {
        {"Mask", "UI/Mask", 13},
        {"RectMask2D", "UI/Rect Mask 2D", 13},
        {"Shadow", "UI/Effects/Shadow", 14},
        {"Outline", "UI/Effects/Outline", 15},
        {"PositionAsUV1", "UI/Effects/Position As UV1", 16},
        {"HorizontalLayoutGroup", "Layout/Horizontal Layout Group", 150},
        {"VerticalLayoutGroup", "Layout/Vertical Layout Group", 151},
        {"GridLayoutGroup", "Layout/Grid Layout Group", 152},
        {"ContentSizeFitter", "Layout/Content Size Fitter", 141},
        {"AspectRatioFitter", "Layout/Aspect Ratio Fitter", 142},
        {"CanvasScaler", "Layout/Canvas Scaler", 101},
    };
    for (const auto& m : menus)
    {
        const OneStringAttributeView* menu =
            AttributeOf(dravik_class_get_custom_attributes(UIClass(m.className)), "VorlaEngine.AddComponentMenu");
        ASSERT_NE(menu, nullptr) << m.className;
        EXPECT_EQ(dravik_string_to_utf8(menu->text), m.menu) << m.className;
        EXPECT_EQ(menu->order, m.order) << m.className;
    }
}

TEST(ComponentMenus, TheScalersStoredSettingsCarryTheirTooltipsAndItsStateItsNames)
{
    EnsureUIClasses();
    DravikClass* scaler = UIClass("CanvasScaler");
    const struct
    {
        const char* field;
        const char* tooltip;
    } tips[] = {
        {"m_UiScaleMode", "Determines how UI elements in the Canvas are scaled."},
        {"m_ReferencePixelsPerUnit",
         "If a sprite has this 'Pixels Per Unit' setting, then one pixel in the sprite will cover one unit in the UI."},
        {"m_ScaleFactor", "Scales all UI elements in the Canvas by this factor."},
        {"m_ReferenceResolution",
         "The resolution the UI layout is designed for. If the screen resolution is larger, the UI will be scaled up, and if it's "
         "smaller, the UI will be scaled down. This is done in accordance with the Screen Match Mode."},
        {"m_ScreenMatchMode",
         "A mode used to scale the canvas area if the aspect ratio of the current resolution doesn't fit the reference resolution."},
        {"m_MatchWidthOrHeight", "Determines if the scaling is using the width or height as reference, or a mix in between."},
        {"m_PhysicalUnit", "The physical unit to specify positions and sizes in."},
        {"m_FallbackScreenDPI", "The DPI to assume if the screen DPI is not known."},
        {"m_DefaultSpriteDPI",
         "The pixels per inch to use for sprites that have a 'Pixels Per Unit' setting that matches the 'Reference Pixels Per Unit' "
         "setting."},
        {"m_DynamicPixelsPerUnit", "The amount of pixels per unit to use for dynamically created bitmaps in the UI, such as Text."},
    };
    for (const auto& t : tips)
    {
        DravikField* field = dravik_class_get_field_from_name(scaler, t.field);
        ASSERT_NE(field, nullptr) << t.field;
        const OneStringAttributeView* tooltip = AttributeOf(dravik_field_get_custom_attributes(field), "VorlaEngine.TooltipAttribute");
        ASSERT_NE(tooltip, nullptr) << t.field;
        EXPECT_EQ(dravik_string_to_utf8(tooltip->text), t.tooltip) << t.field;
    }
    for (const char* name : {"m_TargetCanvas", "m_LastScaleFactor", "m_LastReferencePixelsPerUnit"})
        EXPECT_NE(dravik_class_get_field_from_name(scaler, name), nullptr) << name;
}
} // namespace
