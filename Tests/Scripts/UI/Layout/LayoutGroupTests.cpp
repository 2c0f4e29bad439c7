// Horizontal and vertical groups sharing space by min, preferred and
// flexible sizes, children that ask to be ignored, the set-if-changed
// properties and the mark made while the layout is being rebuilt.
#include "Scripts/UI/Layout/LayoutGroup.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Transform/RectTransform.h"
#include "Scripts/UI/Core/CanvasUpdateRegistry.h"
#include "Scripts/UI/Layout/LayoutElement.h"
#include "Scripts/UI/Layout/LayoutRebuilder.h"
#include "Scripts/UI/Layout/LayoutRects.h"
#include "Scripts/UI/Layout/LayoutUtility.h"
#include "Scripts/UI/UIScriptClasses.h"
#include "Tests/Scripts/UI/Layout/LayoutTestSupport.h"

#include <algorithm>
#include <cstdio>
#include <string>

using namespace UITests;
using namespace UIScripts;
using VorlaEngineScripts::RectTransformScript;
using VorlaEngineScripts::Vector2Script;

namespace
{
// Lays out small groups and checks the children's sizes and offsets against hand-worked numbers,
// then checks which writes queue a layout root. The layout tests set fields directly and force a
// rebuild, so their results do not depend on a queued mark. The marking tests go through the
// script setters instead and run Pass first, since building a group leaves a mark that would hide
// the one under test. The last test compares printed rect values exactly and counts the events
// recorded by a behaviour on each row, so the shared event list is cleared before each rebuild it
// measures.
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
    // Padding takes 20 and the two gaps 10, so the children's minimum total is 60 + 30 = 90 and
    // the preferred total 180 + 30 = 210. At width 300 the spare 90 either shifts the block by 45
    // when centred or, with force-expand, adds 30 to each child and leaves nothing to align. At
    // width 150 each child gets (150 - 90) / (210 - 90) = half of the way from minimum to
    // preferred, so 20 and 50 give 35.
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
        // The group's own totals come from its children, padding and spacing, so they are the same
        // in every case, whatever the width or force-expand.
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
    // Otherwise the spare height, 400 - 82 = 318, would be shared out and the rows would not keep
    // their preferred 30 and 40.
    group->m_ChildForceExpandHeight = false;
    std::vector<GameObject*> rows;
    for (float preferred : {30.0f, 40.0f})
    {
        rows.push_back(&Object("row", &groupObject));
        AddElement(*rows.back())->m_PreferredHeight = preferred;
    }
    ForceRebuildLayoutImmediate(RectOf(groupObject));
    // Top padding 10, rows 30 and 40 and one gap of 2 make 82; the second row starts at 10 + 30 +
    // 2 = 42.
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
    // Keeps the shown child at its preferred 50, which is also where the second child must start
    // once it takes part.
    group->m_ChildForceExpandWidth = false;
    GameObject& shown = Object("shown", &groupObject);
    AddElement(shown)->m_PreferredWidth = 50;
    GameObject& ignored = Object("ignored", &groupObject);
    LayoutElementScript* ignoring = AddElement(ignored);
    ignoring->m_IgnoreLayout = true;
    ignoring->m_PreferredWidth = 70;
    ForceRebuildLayoutImmediate(RectOf(groupObject));
    EXPECT_EQ(LayoutUtilityGetPreferredSize(RectOf(groupObject), 0), 50.0f);
    // Counts the children gathered by the rebuild above, so it changes only after the next rebuild
    // below.
    EXPECT_EQ(LayoutGroupChildCount(&group->base), 1);

    // A second element on the same object that does not ask to be ignored brings the child back
    // in, although the first one still asks.
    AddElement(ignored)->m_IgnoreLayout = false;
    ForceRebuildLayoutImmediate(RectOf(groupObject));
    EXPECT_EQ(LayoutGroupChildCount(&group->base), 2);
    EXPECT_FLOAT_EQ(LeftInParent(ignored), 50.0f);
}

TEST_F(LayoutFixture, PropertiesMarkOnlyRealChangesAndPaddingComparesByObject)
{
    GameObject& groupObject = Object("group");
    auto* group = AddGroup(groupObject, "HorizontalLayoutGroup");
    // Empties the queue of the mark left by adding the group, so that an empty queue afterwards
    // means the setter marked nothing.
    Pass();
    float spacing = 0.0f;
    // A float argument is passed by address, while the padding below is an object reference and is
    // passed as the pointer itself. Setting 0 again is no change and queues nothing.
    CallOn(group, "set_spacing", {&spacing});
    EXPECT_TRUE(QueuedRoots().empty());
    spacing = 5.0f;
    CallOn(group, "set_spacing", {&spacing});
    EXPECT_EQ(QueuedRoots(), (std::vector<RectTransformScript*>{RectOf(groupObject)}));
    Pass();

    CallOn(group, "set_padding", {group->base.m_Padding});
    EXPECT_TRUE(QueuedRoots().empty());
    // A different object counts as a change whatever its values, and the group keeps that very
    // object rather than copying its values into the old one.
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
    // The setter runs inside the pass that follows: the new value is stored at once, but no root
    // is left queued.
    SetSpacingDuringLayout(group, 8.0f);
    Pass();
    EXPECT_EQ(group->m_Spacing, 8.0f);
    EXPECT_TRUE(QueuedRoots().empty()) << "not marked inside the pass";

    // The test steps the delayed mark by hand in place of frames. The first MoveNext returns true
    // and only waits; the second queues the root and returns false, ending the iterator.
    DravikObject* delayed = NewDelayedSetDirty(RectOf(groupObject));
    DravikClass* iterator = dravik_object_get_class(delayed);
    EXPECT_TRUE(UnboxBool(Call(iterator, "MoveNext", delayed).result));
    EXPECT_TRUE(QueuedRoots().empty());
    EXPECT_FALSE(UnboxBool(Call(iterator, "MoveNext", delayed).result));
    EXPECT_EQ(QueuedRoots(), (std::vector<RectTransformScript*>{RectOf(groupObject)}));
    // Clears the root just queued, so the disposed iterator below can be seen to queue nothing.
    Pass();

    DravikObject* disposed = NewDelayedSetDirty(RectOf(groupObject));
    Call(iterator, "MoveNext", disposed);
    // Disposing while it waits cancels the mark: the next MoveNext returns false without reaching
    // it.
    Call(iterator, "Dispose", disposed);
    EXPECT_FALSE(UnboxBool(Call(iterator, "MoveNext", disposed).result));
    EXPECT_TRUE(QueuedRoots().empty());
    EXPECT_EQ(Call(iterator, "Reset", disposed).ExceptionClass(), "System.NotSupportedException");
}

// Every value a rebuild writes to a row's rect transform, printed exactly.
std::string Placement(GameObject& row)
{
    UI::RectTransform& rect = *row.QueryComponent<UI::RectTransform>();
    // The order matters, because the expected strings list the pairs the same way: both anchors,
    // anchored position, size delta, local position, then rect size.
    const Vector2f values[] = {rect.GetAnchorMin(), rect.GetAnchorMax(), rect.GetAnchoredPosition(), rect.GetSizeDelta(),
                               Vector2f(rect.GetLocalPosition().x, rect.GetLocalPosition().y), rect.GetRect().GetSize()};
    std::string out;
    char text[64];
    for (const Vector2f& v : values)
    {
        // Nine significant digits are enough to tell any two different floats apart, so a
        // difference in the last bit fails, where EXPECT_FLOAT_EQ would let it pass.
        std::snprintf(text, sizeof(text), "(%.9g %.9g)", v.x, v.y);
        out += text;
    }
    return out;
}

size_t DimensionChanges()
{
    // Counts over all rows and since the last clear of the event list, not per row.
    return static_cast<size_t>(std::count(Events().begin(), Events().end(), "DimensionsChange"));
}

// The rows' rects and the dimension changes each rebuild sends, as the rect
// setters gave them when each set value was set on its own: a first rebuild
// moves every row, a second one changes nothing, and a row moved through the
// plain transform interface is put back.
TEST_F(LayoutFixture, RebuildsPlaceRowsExactlyAndNotifyOnlyRealChanges)
{
    struct Case
    {
        const char* className;
        bool controlWidth, controlHeight;
        int32_t alignment;
        std::vector<std::string> placements;
        // The total over the four rows in the first rebuild.
        size_t firstChanges;
    };
    // In the vertical case the preferred heights 30, 32, 34 and 31 plus padding 9 and gaps 7.5
    // make 143.5 of 290. The spare 146.5 goes to the two flexible rows, 73.25 each, so row 0 is
    // 103.25 high. Across, flexible rows fill the inner 302 and the others keep their preferred
    // width. The horizontal case does not control height, so rows keep their own and are centred.
    const Case cases[] = {
        {"VerticalLayoutGroup",
         true,
         true,
         0,
         {"(0 1)(0 1)(154 -58.625)(302 103.25)(-1 86.375)(302 103.25)", "(0 1)(0 1)(19 -128.75)(32 32)(-136 16.25)(32 32)",
          "(0 1)(0 1)(63.4000015 -179.425003)(302 107.25)(-91.5999985 -34.4250031)(302 107.25)",
          "(0 1)(0 1)(18.5 -272.5)(31 31)(-136.5 -127.5)(31 31)"},
         24},
        {"HorizontalLayoutGroup",
         true,
         false,
         4,
         {"(0 1)(0 1)(59.875 -147.5)(113.75 100)(-95.125 -2.5)(113.75 100)", "(0 1)(0 1)(135.25 -147.5)(32 100)(-19.75 -2.5)(32 100)",
          "(0 1)(0 1)(177.300003 -127.5)(117.75 100)(22.3000031 17.5)(117.75 100)",
          "(0 1)(0 1)(289.5 -147.5)(31 17)(134.5 -2.5)(31 17)"},
         20},
    };
    for (const Case& c : cases)
    {
        GameObject& groupObject = Object(c.className);
        SetSize(groupObject, {310, 290});
        auto* group = AddGroup(groupObject, c.className);
        SetPadding(&group->base, 3, 5, 7, 2);
        group->m_Spacing = 2.5f;
        group->m_ChildForceExpandWidth = false;
        group->m_ChildForceExpandHeight = false;
        group->m_ChildControlWidth = c.controlWidth;
        group->m_ChildControlHeight = c.controlHeight;
        group->base.m_ChildAlignment = c.alignment;
        std::vector<GameObject*> rows;
        for (int i = 0; i < 4; ++i)
        {
            rows.push_back(&Object("row", &groupObject));
            // This behaviour supplies the events DimensionChanges counts.
            AddScript(*rows.back(), TestClass("WatchingBehaviour"));
            LayoutElementScript* element = AddElement(*rows.back());
            element->m_MinWidth = element->m_MinHeight = 20.0f + float(i % 3);
            element->m_PreferredWidth = element->m_PreferredHeight = 30.0f + float(i * 7 % 5);
            element->m_FlexibleWidth = element->m_FlexibleHeight = i % 2 == 0 ? 1.0f : 0.0f;
        }
        // An off-centre pivot must change the row's position values but not the rect it covers: in
        // the vertical case its left edge stays at 3 and the anchored x becomes 3 + 0.2 * 302 =
        // 63.4.
        rows[2]->QueryComponent<UI::RectTransform>()->SetPivot(Vector2f(0.2f, 0.7f));
        // The horizontal group replaces the width 41 with the preferred 31 but leaves the height
        // 17, as it does not control heights.
        SetSize(*rows[3], {41, 17});
        Events().clear();
        ForceRebuildLayoutImmediate(RectOf(groupObject));
        EXPECT_EQ(DimensionChanges(), c.firstChanges) << c.className;
        for (size_t i = 0; i < rows.size(); ++i)
            EXPECT_EQ(Placement(*rows[i]), c.placements[i]) << c.className << " row " << i;
        Events().clear();
        ForceRebuildLayoutImmediate(RectOf(groupObject));
        EXPECT_EQ(DimensionChanges(), 0u) << c.className;

        UI::RectTransform& moved = *rows[1]->QueryComponent<UI::RectTransform>();
        // Changes only the position, so putting the row back must restore the same strings without
        // a dimension change.
        moved.SetLocalPosition(Vector3f(11, -13, 0));
        Events().clear();
        ForceRebuildLayoutImmediate(RectOf(groupObject));
        EXPECT_EQ(DimensionChanges(), 0u) << c.className;
        for (size_t i = 0; i < rows.size(); ++i)
            EXPECT_EQ(Placement(*rows[i]), c.placements[i]) << c.className << " row " << i << " after the move";
    }
}
} // namespace
