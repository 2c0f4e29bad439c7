// Horizontal and vertical groups sharing space by min, preferred and
// flexible sizes, children that ask to be ignored, the set-if-changed
// properties and the mark made while the layout is being rebuilt.
#include "Scripts/UI/Layout/LayoutGroup.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Scripts/UI/Core/CanvasUpdateRegistry.h"
#include "Scripts/UI/Layout/LayoutElement.h"
#include "Scripts/UI/Layout/LayoutRebuilder.h"
#include "Scripts/UI/Layout/LayoutRects.h"
#include "Scripts/UI/Layout/LayoutUtility.h"
#include "Scripts/UI/UIScriptClasses.h"
#include "Tests/Scripts/UI/Layout/LayoutTestSupport.h"

using namespace UITests;
using namespace UIScripts;
using VorlaEngineScripts::RectTransformScript;
using VorlaEngineScripts::Vector2Script;

namespace
{
struct GroupCase
{
    const char* name;
    float width;
    int32_t alignment;
    bool forceExpand;
    std::vector<float> widths;
    std::vector<float> lefts;
};

TEST_F(LayoutFixture, AHorizontalGroupSharesItsWidthByMinPreferredAndFlexibleSizes)
{
    const GroupCase cases[] = {
        {"upper left", 300, 0, false, {50, 60, 70}, {10, 65, 130}},
        {"middle centre", 300, 4, false, {50, 60, 70}, {55, 110, 175}},
        {"short of preferred", 150, 0, false, {35, 40, 45}, {10, 50, 95}},
        {"force-expand ignores alignment", 300, 4, true, {80, 90, 100}, {10, 95, 190}},
    };
    for (const GroupCase& c : cases)
    {
        GameObject& groupObject = Object(c.name);
        SetSize(groupObject, {c.width, 100});
        auto* group = AddGroup(groupObject, "HorizontalLayoutGroup");
        SetPadding(&group->base, 10, 10, 0, 0);
        group->m_Spacing = 5;
        group->m_ChildForceExpandWidth = c.forceExpand;
        group->m_ChildForceExpandHeight = false;
        group->base.m_ChildAlignment = c.alignment;
        std::vector<GameObject*> children;
        for (float preferred : {50.0f, 60.0f, 70.0f})
        {
            children.push_back(&Object("child", &groupObject));
            LayoutElementScript* element = AddElement(*children.back());
            element->m_MinWidth = 20;
            element->m_PreferredWidth = preferred;
        }
        ForceRebuildLayoutImmediate(RectOf(groupObject));
        EXPECT_EQ(LayoutUtilityGetMinSize(RectOf(groupObject), 0), 90.0f) << c.name;
        EXPECT_EQ(LayoutUtilityGetPreferredSize(RectOf(groupObject), 0), 210.0f) << c.name;
        for (size_t i = 0; i < children.size(); ++i)
        {
            EXPECT_FLOAT_EQ(RectSize(RectOf(*children[i]), 0), c.widths[i]) << c.name << " child " << i;
            EXPECT_FLOAT_EQ(LeftInParent(*children[i]), c.lefts[i]) << c.name << " child " << i;
        }
    }
}

TEST_F(LayoutFixture, AVerticalGroupStacksDownwardsAndFitsAcross)
{
    GameObject& groupObject = Object("column");
    SetSize(groupObject, {200, 400});
    auto* group = AddGroup(groupObject, "VerticalLayoutGroup");
    SetPadding(&group->base, 4, 6, 10, 0);
    group->m_Spacing = 2;
    group->m_ChildForceExpandHeight = false;
    std::vector<GameObject*> rows;
    for (float preferred : {30.0f, 40.0f})
    {
        rows.push_back(&Object("row", &groupObject));
        AddElement(*rows.back())->m_PreferredHeight = preferred;
    }
    ForceRebuildLayoutImmediate(RectOf(groupObject));
    EXPECT_EQ(LayoutUtilityGetPreferredSize(RectOf(groupObject), 1), 82.0f);
    EXPECT_FLOAT_EQ(TopInParent(*rows[0]), 10.0f);
    EXPECT_FLOAT_EQ(TopInParent(*rows[1]), 42.0f);
    EXPECT_FLOAT_EQ(RectSize(RectOf(*rows[1]), 1), 40.0f);
    // Force-expanded across: the inner width, 200 - 10.
    EXPECT_FLOAT_EQ(RectSize(RectOf(*rows[0]), 0), 190.0f);
    EXPECT_FLOAT_EQ(LeftInParent(*rows[0]), 4.0f);
}

TEST_F(LayoutFixture, AnIgnoringChildIsSkippedUnlessAnotherIgnorerSaysFalse)
{
    GameObject& groupObject = Object("group");
    SetSize(groupObject, {300, 100});
    auto* group = AddGroup(groupObject, "HorizontalLayoutGroup");
    group->m_ChildForceExpandWidth = false;
    GameObject& shown = Object("shown", &groupObject);
    AddElement(shown)->m_PreferredWidth = 50;
    GameObject& ignored = Object("ignored", &groupObject);
    LayoutElementScript* ignoring = AddElement(ignored);
    ignoring->m_IgnoreLayout = true;
    ignoring->m_PreferredWidth = 70;
    ForceRebuildLayoutImmediate(RectOf(groupObject));
    EXPECT_EQ(LayoutUtilityGetPreferredSize(RectOf(groupObject), 0), 50.0f);
    EXPECT_EQ(LayoutGroupChildCount(&group->base), 1);

    AddElement(ignored)->m_IgnoreLayout = false;
    ForceRebuildLayoutImmediate(RectOf(groupObject));
    EXPECT_EQ(LayoutGroupChildCount(&group->base), 2);
    EXPECT_FLOAT_EQ(LeftInParent(ignored), 50.0f);
}

TEST_F(LayoutFixture, PropertiesMarkOnlyRealChangesAndPaddingComparesByObject)
{
    GameObject& groupObject = Object("group");
    auto* group = AddGroup(groupObject, "HorizontalLayoutGroup");
    Pass();
    float spacing = 0.0f;
    CallOn(group, "set_spacing", {&spacing});
    EXPECT_TRUE(QueuedRoots().empty());
    spacing = 5.0f;
    CallOn(group, "set_spacing", {&spacing});
    EXPECT_EQ(QueuedRoots(), (std::vector<RectTransformScript*>{RectOf(groupObject)}));
    Pass();

    CallOn(group, "set_padding", {group->base.m_Padding});
    EXPECT_TRUE(QueuedRoots().empty());
    VorlaEngineScripts::RectOffsetScript* equal = NewRectOffset();
    CallOn(group, "set_padding", {equal});
    EXPECT_EQ(group->base.m_Padding, equal);
    EXPECT_EQ(QueuedRoots(), (std::vector<RectTransformScript*>{RectOf(groupObject)}));
}

TEST_F(LayoutFixture, AMarkMadeDuringTheLayoutPassWaitsOneFrame)
{
    GameObject& groupObject = Object("group");
    auto* group = AddGroup(groupObject, "HorizontalLayoutGroup");
    Pass();
    SetSpacingDuringLayout(group, 8.0f);
    Pass();
    EXPECT_EQ(group->m_Spacing, 8.0f);
    EXPECT_TRUE(QueuedRoots().empty()) << "not marked inside the pass";

    DravikObject* delayed = NewDelayedSetDirty(RectOf(groupObject));
    DravikClass* iterator = dravik_object_get_class(delayed);
    EXPECT_TRUE(UnboxBool(Call(iterator, "MoveNext", delayed).result));
    EXPECT_TRUE(QueuedRoots().empty());
    EXPECT_FALSE(UnboxBool(Call(iterator, "MoveNext", delayed).result));
    EXPECT_EQ(QueuedRoots(), (std::vector<RectTransformScript*>{RectOf(groupObject)}));
    Pass();

    DravikObject* disposed = NewDelayedSetDirty(RectOf(groupObject));
    Call(iterator, "MoveNext", disposed);
    Call(iterator, "Dispose", disposed);
    EXPECT_FALSE(UnboxBool(Call(iterator, "MoveNext", disposed).result));
    EXPECT_TRUE(QueuedRoots().empty());
    EXPECT_EQ(Call(iterator, "Reset", disposed).ExceptionClass(), "System.NotSupportedException");
}
} // namespace
