// Automatic GUI layout on the managed runtime: trees of entries, groups and
// scroll groups built as the control layer builds them, measured through the
// classes' virtual operations. Expected numbers are worked out by hand from
// the sizes, margins, paddings and spacings of each case.
#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/Input/InputEvent.h"
#include "Scripts/Engine/GUIEventScripts.h"
#include "Scripts/Engine/GUILayoutScripts.h"
#include "Scripts/Engine/IMGUIScripts.h"
#include "Tests/Scripts/Engine/EngineScriptTestSupport.h"
#include "Tests/Support/GUIWindowDeclare.h"
#include "Tests/Support/ScopedTestScreen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using namespace VorlaEngineScripts;
using EngineScriptTests::Outcome;

// Searches the IMGUI module's image, which must already be loaded. Corlib types such as Single
// have to be looked up in their own image.
DravikClass* IMGUIClass(const char* name)
{
    return dravik_class_from_name(dravik_image_loaded("VorlaEngine.IMGUIModule.dll"), "VorlaEngine", name);
}

DravikObject* Construct(DravikClass* klass, std::initializer_list<void*> arguments = {})
{
    return EngineScriptTests::New(klass, arguments);
}

// The cases fill this by position: margin, padding, fixed width, fixed height, stretch width,
// stretch height. Reordering the fields would silently change what the brace lists below mean. A
// fixed size of 0 stands for none.
struct StyleSettings
{
    RectOffset margin;
    RectOffset padding;
    float fixedWidth = 0;
    float fixedHeight = 0;
    bool stretchWidth = false;
    bool stretchHeight = false;
};

// Writes straight into the native style behind the managed object. All six settings are assigned,
// so whatever the constructor chose for them is replaced; a style made from {} therefore does not
// stretch.
GUIStyleScript* NewStyle(const StyleSettings& settings)
{
    auto* style = reinterpret_cast<GUIStyleScript*>(Construct(IMGUIClass("GUIStyle")));
    GUIStyle& native = *style->m_Ptr;
    native.m_Margin = settings.margin;
    native.m_Padding = settings.padding;
    native.m_FixedWidth = settings.fixedWidth;
    native.m_FixedHeight = settings.fixedHeight;
    native.m_StretchWidth = settings.stretchWidth;
    native.m_StretchHeight = settings.stretchHeight;
    return style;
}

RectOffset Uniform(int32_t side)
{
    return {side, side, side, side};
}

// The four limits are floats and go in by address, while the style is an object and goes in as
// itself. With a null style the entry behaves as one of GUIStyle.none, which stretches; tests that
// need a rigid entry pass NewStyle({}).
GUILayoutEntryScript* NewEntry(float minWidth, float maxWidth, float minHeight, float maxHeight, GUIStyleScript* style)
{
    return reinterpret_cast<GUILayoutEntryScript*>(
        Construct(IMGUIClass("GUILayoutEntry"), {&minWidth, &maxWidth, &minHeight, &maxHeight, style}));
}

// Group and className have to name the same class, because the cast is unchecked. Scroll groups
// are reached through GUILayoutGroupScript as well, which works because that struct lies at their
// start.
template<class Group = GUILayoutGroupScript>
Group* NewGroup(bool vertical, GUIStyleScript* style = nullptr, float spacing = 0,
                const char* className = "GUILayoutGroup")
{
    auto* group = reinterpret_cast<Group*>(Construct(IMGUIClass(className)));
    auto* asGroup = reinterpret_cast<GUILayoutGroupScript*>(group);
    asGroup->isVertical = vertical;
    asGroup->spacing = spacing;
    // The style goes through set_style rather than into the field, because the setter also gives
    // the group the style's margins and stretch weights.
    if (style != nullptr)
        EngineScriptTests::Call(IMGUIClass("GUILayoutEntry"), "set_style", group, {style});
    return group;
}

// Takes untyped pointers so that entries, groups and scroll groups can all be added. The group
// must begin with a GUILayoutGroupScript, and the list stores the reference as given, null
// included.
void Add(void* group, void* entry)
{
    dravik_list_add(reinterpret_cast<GUILayoutGroupScript*>(group)->entries, entry);
}

// A virtual operation of GUILayoutEntry on the entry's own class.
Outcome Virtual(void* entry, const char* name, std::initializer_list<void*> arguments = {})
{
    Outcome outcome;
    // The method is found on the base class by name and argument count; the virtual invoke then
    // runs the override of the entry's real class. A group's or a script's own CalcWidth is
    // reached this way without naming its class.
    DravikMethod* method = dravik_class_get_method_from_name(IMGUIClass("GUILayoutEntry"), name, int(arguments.size()));
    EXPECT_NE(method, nullptr) << name;
    std::vector<void*> parameters(arguments);
    outcome.result = dravik_runtime_invoke_virtual(method, static_cast<DravikObject*>(entry),
                                                   parameters.empty() ? nullptr : parameters.data(), &outcome.exception);
    // An exception counts as a failure here, so the tests that expect one invoke the method
    // themselves.
    EXPECT_EQ(outcome.exception, nullptr) << name << ": " << outcome.ExceptionClass() << " " << outcome.ExceptionMessage();
    return outcome;
}

// The order matters. Each axis is measured before it is placed, because placing shares out the
// measured sums. The width comes first because a scroll group learns in SetHorizontal whether it
// needs a horizontal bar, and CalcHeight adds that bar's height.
void Measure(void* group, float x, float width, float y, float height)
{
    Virtual(group, "CalcWidth");
    Virtual(group, "SetHorizontal", {&x, &width});
    Virtual(group, "CalcHeight");
    Virtual(group, "SetVertical", {&y, &height});
}

// Returns a copy of the native record behind the margin object, so a value taken before another
// measuring pass does not follow later changes.
RectOffset OwnMargin(GUILayoutGroupScript* group)
{
    return *static_cast<RectOffset*>(group->m_Margin->m_Ptr);
}

// A null option becomes a null element of the array.
DravikArray* Options(std::initializer_list<GUILayoutOptionScript*> options)
{
    DravikArray* array = dravik_array_new(IMGUIClass("GUILayoutOption"), uint32_t(options.size()));
    uint32_t i = 0;
    for (GUILayoutOptionScript* option : options)
        dravik_array_set_ref(array, i++, option != nullptr ? &option->header : nullptr);
    return array;
}

// The value travels boxed as a Single, which is what the size options unbox. The kind is a plain
// integer passed by address.
GUILayoutOptionScript* Option(int32_t kind, float value)
{
    DravikObject* boxed = dravik_value_box(dravik_class_from_name(dravik_get_corlib(), "System", "Single"), &value);
    return reinterpret_cast<GUILayoutOptionScript*>(Construct(IMGUIClass("GUILayoutOption"), {&kind, boxed}));
}

// Stretch weights and spacing are unboxed as Int32, so they need this form. Using it for a size
// option raises an InvalidCastException when the options are applied.
GUILayoutOptionScript* IntOption(int32_t kind, int32_t value)
{
    DravikObject* boxed = dravik_value_box(dravik_class_from_name(dravik_get_corlib(), "System", "Int32"), &value);
    return reinterpret_cast<GUILayoutOptionScript*>(Construct(IMGUIClass("GUILayoutOption"), {&kind, boxed}));
}

TEST(GUILayoutGroup, HorizontalRowSumsWidthsWithOneGapPerMarginPairAndPassesOuterMarginsOn)
{
    GUIStyleScript* control = NewStyle({Uniform(4), {}});
    // The row has no style, so it adds no padding and takes its children's outer margins as its
    // own instead.
    auto* row = NewGroup(false, nullptr, 2);
    GUILayoutEntryScript* first = NewEntry(20, 20, 10, 10, control);
    GUILayoutEntryScript* second = NewEntry(30, 30, 10, 10, control);
    Add(row, first);
    Add(row, second);

    Measure(row, 0, 100, 0, 40);
    // 20 + spacing 2 + gap max(4, 4) + 30.
    EXPECT_EQ(row->childMinWidth, 56);
    EXPECT_EQ(row->childMaxWidth, 56);
    EXPECT_EQ(row->base.minWidth, 56);
    const RectOffset own = OwnMargin(row);
    EXPECT_EQ(own.left, 4);
    EXPECT_EQ(own.right, 4);
    // Equal sums: no interpolation; nothing stretches: no extra width.
    EXPECT_EQ(first->rect.m_XMin, 0);
    EXPECT_EQ(first->rect.m_Width, 20);
    // The second control starts after the first one's 20, the spacing 2 and the gap 4.
    EXPECT_EQ(second->rect.m_XMin, 26);
    EXPECT_EQ(second->rect.m_Width, 30);
    // The row keeps the 100 it was given although its children fill 56; the rest stays empty.
    EXPECT_EQ(row->base.rect.m_Width, 100);
}

TEST(GUILayoutGroup, HorizontalRowTakesTheTallestControlWithoutItsVerticalMargins)
{
    struct Case
    {
        RectOffset shortMargin, tallMargin;
        int32_t top, bottom;
    };
    // Unequal margins show that none are added to the heights, nor the
    // smallest taken off afterwards (max(15 + 20, 25 + 4) - 4 would be 31).
    const Case cases[] = {
        {{0, 0, 10, 10}, {0, 0, 10, 10}, 10, 10},
        {{0, 0, 10, 10}, {0, 0, 2, 2}, 2, 2},
    };
    for (const Case& c : cases)
    {
        auto* row = NewGroup(false);
        Add(row, NewEntry(20, 20, 15, 15, NewStyle({c.shortMargin, {}})));
        Add(row, NewEntry(20, 20, 25, 25, NewStyle({c.tallMargin, {}})));
        Virtual(row, "CalcWidth");
        Virtual(row, "CalcHeight");
        EXPECT_EQ(row->childMinHeight, 25) << c.tallMargin.top;
        EXPECT_EQ(row->childMaxHeight, 25) << c.tallMargin.top;
        // Across the row, the smallest child margin becomes the row's own: min(10, 2) = 2 in the
        // second case.
        const RectOffset own = OwnMargin(row);
        EXPECT_EQ(own.top, c.top);
        EXPECT_EQ(own.bottom, c.bottom);
    }
}

TEST(GUILayoutGroup, VerticalColumnSumsHeightsAndFitsWidthsInsideTheSmallestMargins)
{
    GUILayoutEntryScript* upper = NewEntry(20, 20, 10, 10, NewStyle({{4, 6, 4, 6}, {}}));
    GUILayoutEntryScript* lower = NewEntry(30, 30, 15, 15, NewStyle({{2, 8, 2, 8}, {}}));
    auto* column = NewGroup(true, nullptr, 3);
    Add(column, upper);
    Add(column, lower);

    Measure(column, 10, 40, 5, 100);
    // Widths: max(20 + 10, 30 + 10) less the smallest outer margins 2 and 6.
    EXPECT_EQ(column->childMinWidth, 32);
    // Heights: 10 + spacing 3 + gap max(6, 2) + 15.
    EXPECT_EQ(column->childMinHeight, 34);
    const RectOffset own = OwnMargin(column);
    EXPECT_EQ(own.left, 2);
    EXPECT_EQ(own.right, 6);
    // Along the column, the outer margins come from the ends: the first child's top 4 and the last
    // child's bottom 8. Left and right are the smallest of both children.
    EXPECT_EQ(own.top, 4);
    EXPECT_EQ(own.bottom, 8);
    // Without a style the column's own margins are given back to each child:
    // 10 - 2 + 4 for the upper one; widths are held to the fixed ones.
    EXPECT_EQ(upper->rect.m_XMin, 12);
    EXPECT_EQ(lower->rect.m_XMin, 10);
    EXPECT_EQ(upper->rect.m_Width, 20);
    EXPECT_EQ(lower->rect.m_Width, 30);
    EXPECT_EQ(upper->rect.m_YMin, 5);
    EXPECT_EQ(lower->rect.m_YMin, 5 + 10 + 3 + 6);
}

TEST(GUILayoutGroup, StyledGroupPadsByTheLargerOfPaddingAndChildMargin)
{
    GUIStyleScript* box = NewStyle({Uniform(1), {5, 7, 3, 1}});
    auto* row = NewGroup(false, box);
    GUILayoutEntryScript* control = NewEntry(20, 20, 10, 10, NewStyle({Uniform(4), {}}));
    Add(row, control);

    Measure(row, 0, 100, 0, 50);
    // The larger of padding and child margin counts on each side: max(5, 4) and max(7, 4) across,
    // max(3, 4) and max(1, 4) down. Adding the two together would make the left side 9 instead of
    // 5.
    EXPECT_EQ(row->base.minWidth, 20 + 5 + 7);
    EXPECT_EQ(row->base.minHeight, 10 + 4 + 4);
    EXPECT_EQ(control->rect.m_XMin, 5);
    EXPECT_EQ(control->rect.m_YMin, 4);
    // A styled group keeps its own margins from its style.
    EXPECT_EQ(OwnMargin(row).left, 1);
}

TEST(GUILayoutGroup, LimitsComeFromTheChildrenUnlessAMaximumOrAFixedSizeIsGiven)
{
    struct Case
    {
        const char* name;
        StyleSettings style;
        float givenMax;
        float minWidth, maxWidth;
        int32_t stretchWidth;
    };
    // A column without padding around one child of 30..50 that stretches.
    const Case cases[] = {
        {"measured", {}, 0, 30, 50, 1},
        {"stretching style adds its own weight", {{}, {}, 0, 0, true}, 0, 30, 50, 1 + 1 + 1},
        {"given maximum does not stretch", {{}, {}, 0, 0, true}, 40, 30, 40, 0},
        {"given maximum below the content", {}, 20, 30, 30, 0},
        {"fixed width", {{}, {}, 45, 0, true}, 0, 45, 45, 0},
    };
    for (const Case& c : cases)
    {
        auto* column = NewGroup(true, NewStyle(c.style));
        // Set before CalcWidth, which reads a nonzero maximum as a limit given from outside and
        // otherwise fills it in from the children.
        column->base.maxWidth = c.givenMax;
        Add(column, NewEntry(30, 50, 10, 10, NewStyle({{}, {}, 0, 0, true})));
        Virtual(column, "CalcWidth");
        EXPECT_EQ(column->base.minWidth, c.minWidth) << c.name;
        EXPECT_EQ(column->base.maxWidth, c.maxWidth) << c.name;
        EXPECT_EQ(column->base.stretchWidth, c.stretchWidth) << c.name;
    }
}

TEST(GUILayoutGroup, RowSharesItsWidthAlongTheChildren)
{
    struct Child
    {
        float minWidth, maxWidth;
        int32_t stretch;
        // The margin sides are in the order left, right, top, bottom, so {5, 0, 0, 0} is a left
        // margin of 5.
        RectOffset margin;
    };
    struct Case
    {
        const char* name;
        std::vector<Child> children;
        bool styled;
        RectOffset padding;
        float spacing;
        bool resetCoords;
        float x, width;
        std::vector<float> xs, widths;
    };
    // First case: (64 - 34) / (94 - 34) = 0.5, so 10..30 gives 20 and 20..60 gives 40. Second: 40
    // extra over a total weight of 4 is 10 each, so 10 + 10 and 20 + 30. Third: the positions run
    // 0, 2.5, 5 and are rounded to 0, 2, 5; going on from the rounded 2 would put the last one at
    // 4.
    const Case cases[] = {
        // Sums 34 and 94, 64 available after the spacing: half way.
        {"between the sums", {{10, 30, 0, {}}, {20, 60, 0, {}}}, false, {}, 4, false, 0, 68, {0, 24}, {20, 40}},
        // 40 more than the sum, shared 1 : 3.
        {"extra by weight", {{10, 10, 1, {}}, {20, 20, 3, {}}}, false, {}, 0, false, 0, 70, {0, 20}, {20, 50}},
        {"running position unrounded", {{2, 2, 0, {}}, {2, 2, 0, {}}, {2, 2, 0, {}}}, false, {}, 0.5f, false, 0, 100,
         {0, 2, 5}, {2, 2, 2}},
        // Padding 3 each side, but the first control's left margin is 5 and
        // the last one's right margin 7: 88 inside, 48 of it extra.
        {"styled row pads by the larger", {{20, 20, 0, {5, 0, 0, 0}}, {20, 20, 1, {0, 7, 0, 0}}}, true, {3, 3, 0, 0}, 0,
         false, 0, 100, {5, 25}, {20, 68}},
        {"reset coordinates", {{20, 20, 0, {}}}, false, {}, 0, true, 50, 100, {0}, {20}},
    };
    for (const Case& c : cases)
    {
        auto* row = NewGroup(false, c.styled ? NewStyle({{}, c.padding}) : nullptr, c.spacing);
        // With resetCoords the children are placed from 0 while the row's own rectangle stays at
        // x, 50 in the last case.
        row->resetCoords = c.resetCoords;
        std::vector<GUILayoutEntryScript*> entries;
        for (const Child& child : c.children)
        {
            entries.push_back(NewEntry(child.minWidth, child.maxWidth, 10, 10, NewStyle({child.margin, {}})));
            // The style can only switch stretching on or off, so a weight such as 3 is written
            // directly. It has to be there before Measure, as CalcWidth adds the weights up.
            entries.back()->stretchWidth = child.stretch;
            Add(row, entries.back());
        }
        Measure(row, c.x, c.width, 0, 40);
        EXPECT_EQ(row->base.rect.m_XMin, c.x) << c.name;
        for (size_t i = 0; i < entries.size(); ++i)
        {
            EXPECT_EQ(entries[i]->rect.m_XMin, c.xs[i]) << c.name << " " << i;
            EXPECT_EQ(entries[i]->rect.m_Width, c.widths[i]) << c.name << " " << i;
        }
    }
}

TEST(GUILayoutGroup, ColumnGivesEachChildItsWidthInsideMarginsAndPadding)
{
    struct Case
    {
        const char* name;
        bool styled;
        RectOffset padding;
        RectOffset margin;
        int32_t stretch;
        float childX, childWidth;
    };
    // A child of 20..30 in a column at x 10, 100 wide.
    const Case cases[] = {
        {"stretching child is not held to its maximum", false, {}, {}, 1, 10, 100},
        {"fixed child is", false, {}, {}, 0, 10, 30},
        {"styled: the larger of margin and padding", true, {6, 2, 0, 0}, {4, 5, 0, 0}, 1, 16, 89},
    };
    for (const Case& c : cases)
    {
        auto* column = NewGroup(true, c.styled ? NewStyle({{}, c.padding}) : nullptr);
        GUILayoutEntryScript* child = NewEntry(20, 30, 10, 10, NewStyle({c.margin, {}}));
        child->stretchWidth = c.stretch;
        Add(column, child);
        Measure(column, 10, 100, 0, 50);
        EXPECT_EQ(child->rect.m_XMin, c.childX) << c.name;
        EXPECT_EQ(child->rect.m_Width, c.childWidth) << c.name;
    }
}

TEST(GUILayoutGroup, EmptyGroupMeasuresAsItsPadding)
{
    // With no children to measure, the minimum and the maximum are both the padding: 5 + 7 = 12
    // across and 3 + 1 = 4 down, whichever way the group runs.
    for (bool vertical : {false, true})
    {
        auto* group = NewGroup(vertical, NewStyle({{}, {5, 7, 3, 1}}));
        Virtual(group, "CalcWidth");
        Virtual(group, "CalcHeight");
        EXPECT_EQ(group->base.minWidth, 12) << vertical;
        EXPECT_EQ(group->base.maxWidth, 12) << vertical;
        EXPECT_EQ(group->base.minHeight, 4) << vertical;
        EXPECT_EQ(group->base.maxHeight, 4) << vertical;
    }
}

TEST(GUILayoutGroup, SpaceAddsItsSizeWithoutSpacingOrMargins)
{
    GUIStyleScript* control = NewStyle({Uniform(4), {}});
    auto* row = NewGroup(false, nullptr, 2);
    GUILayoutEntryScript* left = NewEntry(20, 20, 10, 10, control);
    // The measuring code knows a space by this shared style object, so an equal style made with
    // NewStyle would be treated as an ordinary control.
    GUILayoutEntryScript* space = NewEntry(10, 10, 50, 50, GUILayoutUtilitySpaceStyle());
    GUILayoutEntryScript* right = NewEntry(30, 30, 10, 10, control);
    Add(row, left);
    Add(row, space);
    Add(row, right);

    Measure(row, 0, 200, 0, 40);
    // 20 + 2, the space's 10, then the gap 4 between the controls' margins + 30.
    EXPECT_EQ(row->childMinWidth, 66);
    // In placement the spacing follows the space as well: 0 + 20 + 2 = 22 for the space, then 22 +
    // 10 + 2 + gap 4 = 38 for the right control.
    EXPECT_EQ(space->rect.m_XMin, 22);
    EXPECT_EQ(right->rect.m_XMin, 38);
    // Across the row a space counts for nothing.
    EXPECT_EQ(row->childMinHeight, 10);
}

// The gap after a space is still the one between the controls around it,
// and a trailing space leaves the row's outer margin to the last control.
TEST(GUILayoutGroup, SpaceBreaksNoMarginRun)
{
    auto* row = NewGroup(false, nullptr, 2);
    GUILayoutEntryScript* left = NewEntry(20, 20, 10, 10, NewStyle({{0, 6, 0, 0}, {}}));
    GUILayoutEntryScript* space = NewEntry(10, 10, 0, 0, GUILayoutUtilitySpaceStyle());
    GUILayoutEntryScript* right = NewEntry(30, 30, 10, 10, NewStyle({{2, 5, 0, 0}, {}}));
    GUILayoutEntryScript* trailing = NewEntry(4, 4, 0, 0, GUILayoutUtilitySpaceStyle());
    for (GUILayoutEntryScript* entry : {left, space, right, trailing})
        Add(row, entry);

    Measure(row, 0, 200, 0, 40);
    // 20 + 2, 10, gap max(6, 2) + 30 + 2, 4, less one spacing.
    EXPECT_EQ(row->childMinWidth, 72);
    // The outer margins are those of the first and last real controls, 0 and 5; the trailing space
    // does not reset the right one to 0.
    EXPECT_EQ(OwnMargin(row).left, 0);
    EXPECT_EQ(OwnMargin(row).right, 5);
    EXPECT_EQ(space->rect.m_XMin, 22);
    // 22 + 10 + spacing 2 + gap 6 = 40, and the trailing space then starts at 40 + 30 + 2 = 72.
    EXPECT_EQ(right->rect.m_XMin, 40);
    EXPECT_EQ(trailing->rect.m_XMin, 72);
}

TEST(GUILayoutUtility, SpaceStyleNeverStretchesItsWidth)
{
    GUIStyleScript* space = GUILayoutUtilitySpaceStyle();
    // The space style is one shared object, so a change made to it would reach later layouts.
    // Asking for it again returns the same object with width stretching switched off, which is why
    // the check below has to follow that call.
    space->m_Ptr->m_StretchWidth = true;
    EXPECT_EQ(GUILayoutUtilitySpaceStyle(), space);
    EXPECT_FALSE(space->m_Ptr->m_StretchWidth);
}

TEST(GUILayoutGroup, PlacementRoundsHalvesToEven)
{
    struct Case
    {
        float spacing;
        float expectedX;
    };
    // The second entry lies at 2 plus the spacing, so the halves are 2.5, 3.5, 4.5 and 5.5, which
    // go to 2, 4, 4 and 6. Rounding halves up would give 3 and 5 for the first and third.
    for (const Case& c : {Case{0.5f, 2}, Case{1.5f, 4}, Case{2.5f, 4}, Case{3.5f, 6}})
    {
        // Entries that do not stretch, so that the spacing alone decides the place.
        GUIStyleScript* plain = NewStyle({});
        auto* row = NewGroup(false, nullptr, c.spacing);
        Add(row, NewEntry(2, 2, 1, 1, plain));
        GUILayoutEntryScript* second = NewEntry(2, 2, 1, 1, plain);
        Add(row, second);
        Measure(row, 0, 100, 0, 10);
        EXPECT_EQ(second->rect.m_XMin, c.expectedX) << c.spacing;
    }
}

TEST(GUILayoutUtility, RoundTakesHalvesToTheEvenNeighbour)
{
    // The comparison treats 0 and -0 as equal, so the sign of a rounded -0.5 does not matter here.
    const std::pair<float, float> cases[] = {{0.5f, 0}, {1.5f, 2}, {2.5f, 2}, {3.5f, 4}, {-0.5f, 0},
                                             {-1.5f, -2}, {2.49f, 2}, {2.51f, 3}, {-2.6f, -3}};
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(GUILayoutRound(value), expected) << value;
}

// Options work on the entry's current limits one after another, so the later one wins. A fixed
// size sets both limits and ends stretching. A minimum above the maximum raises the maximum, and a
// maximum below the minimum lowers the minimum and ends stretching on that axis.
TEST(GUILayoutEntry, OptionsApplyInOrder)
{
    using K = GUILayoutOptionKind;
    struct Case
    {
        const char* name;
        std::vector<GUILayoutOptionScript*> options;
        float minWidth, maxWidth, minHeight, maxHeight;
        int32_t stretchWidth, stretchHeight;
    };
    // The entries start at widths 40..60 and heights 10..20, stretching both ways.
    const Case cases[] = {
        {"fixed then min", {Option(K::kGUILayoutFixedWidth, 50), Option(K::kGUILayoutMinWidth, 80)}, 80, 80, 10, 20, 0, 1},
        {"min then fixed", {Option(K::kGUILayoutMinWidth, 80), Option(K::kGUILayoutFixedWidth, 50)}, 50, 50, 10, 20, 0, 1},
        {"max below min", {Option(K::kGUILayoutMaxWidth, 30)}, 30, 30, 10, 20, 0, 1},
        {"fixed height", {GUILayoutHeight(25)}, 40, 60, 25, 25, 1, 0},
        {"min height over max", {Option(K::kGUILayoutMinHeight, 35)}, 40, 60, 35, 35, 1, 1},
        {"max height", {Option(K::kGUILayoutMaxHeight, 5)}, 40, 60, 5, 5, 1, 0},
        {"stretch weights", {IntOption(K::kGUILayoutStretchWidth, 3), IntOption(K::kGUILayoutStretchHeight, 0)}, 40, 60, 10,
         20, 3, 0},
        {"no effect or unknown", {IntOption(K::kGUILayoutAlignMiddle, 1), IntOption(K::kGUILayoutSpacing, 9),
                                  Option(99, 1), nullptr},
         40, 60, 10, 20, 1, 1},
    };
    GUIStyleScript* stretching = NewStyle({{}, {}, 0, 0, true, true});
    for (const Case& c : cases)
    {
        // ApplyOptions changes the entry, so each case starts from a new one.
        GUILayoutEntryScript* entry = NewEntry(40, 60, 10, 20, stretching);
        ASSERT_EQ(entry->stretchWidth, 1);
        // The options of a case sit in a vector, which the Options helper cannot take, so the
        // array is filled by hand here.
        DravikArray* options = dravik_array_new(IMGUIClass("GUILayoutOption"), uint32_t(c.options.size()));
        for (uint32_t i = 0; i < c.options.size(); ++i)
            dravik_array_set_ref(options, i, c.options[i] != nullptr ? &c.options[i]->header : nullptr);
        Virtual(entry, "ApplyOptions", {options});
        EXPECT_EQ(entry->minWidth, c.minWidth) << c.name;
        EXPECT_EQ(entry->maxWidth, c.maxWidth) << c.name;
        EXPECT_EQ(entry->minHeight, c.minHeight) << c.name;
        EXPECT_EQ(entry->maxHeight, c.maxHeight) << c.name;
        EXPECT_EQ(entry->stretchWidth, c.stretchWidth) << c.name;
        EXPECT_EQ(entry->stretchHeight, c.stretchHeight) << c.name;
    }
}

TEST(GUILayoutEntry, AfterTheOptionsAMaximumBelowTheMinimumIsRaisedUnlessItIsZero)
{
    using K = GUILayoutOptionKind;
    struct Case
    {
        const char* name;
        float minWidth, maxWidth, minHeight, maxHeight;
        GUILayoutOptionScript* option;
        float expectedMaxWidth, expectedMaxHeight;
    };
    // In the first case the minimum option itself lifts the absent maximum to 80, while the
    // untouched height keeps its 0. In the second an unrelated option is enough to have both
    // maxima raised, 20 to 40 and 5 to 10. In the third the zeros stay, because 0 means no
    // maximum.
    const Case cases[] = {
        {"min width without a maximum", 40, 0, 10, 0, Option(K::kGUILayoutMinWidth, 80), 80, 0},
        {"maxima below the minima from the start", 40, 20, 10, 5, IntOption(K::kGUILayoutStretchWidth, 2), 40, 10},
        {"no maxima", 40, 0, 10, 0, IntOption(K::kGUILayoutStretchWidth, 2), 0, 0},
    };
    for (const Case& c : cases)
    {
        GUILayoutEntryScript* entry = NewEntry(c.minWidth, c.maxWidth, c.minHeight, c.maxHeight, nullptr);
        Virtual(entry, "ApplyOptions", {Options({c.option})});
        EXPECT_EQ(entry->maxWidth, c.expectedMaxWidth) << c.name;
        EXPECT_EQ(entry->maxHeight, c.expectedMaxHeight) << c.name;
    }
}

TEST(GUILayoutGroup, SizeOptionsMarkTheAxisTheyLimit)
{
    using K = GUILayoutOptionKind;
    struct Case
    {
        GUILayoutOptionScript* option;
        bool width, height;
    };
    const Case cases[] = {
        {Option(K::kGUILayoutFixedWidth, 50), true, false},  {Option(K::kGUILayoutFixedHeight, 50), false, true},
        {Option(K::kGUILayoutMinWidth, 50), true, false},    {Option(K::kGUILayoutMaxWidth, 50), true, false},
        {Option(K::kGUILayoutMinHeight, 50), false, true},   {Option(K::kGUILayoutMaxHeight, 50), false, true},
        {IntOption(K::kGUILayoutStretchWidth, 1), false, false},
    };
    // These flags belong to groups and make CalcWidth and CalcHeight treat the size as chosen by
    // the caller. A stretch weight is no size, so it sets neither flag.
    for (const Case& c : cases)
    {
        auto* group = NewGroup(true);
        Virtual(group, "ApplyOptions", {Options({c.option})});
        EXPECT_EQ(group->userSpecifiedWidth, c.width) << c.option->type;
        EXPECT_EQ(group->userSpecifiedHeight, c.height) << c.option->type;
    }
}

TEST(GUILayoutEntry, NullOptionsAreIgnoredAndAWronglyBoxedValueIsAnInvalidCast)
{
    GUILayoutEntryScript* entry = NewEntry(40, 60, 10, 20, nullptr);
    auto* group = NewGroup(true);
    Virtual(entry, "ApplyOptions", {nullptr});
    Virtual(group, "ApplyOptions", {nullptr});
    EXPECT_EQ(entry->minWidth, 40);
    EXPECT_FALSE(group->userSpecifiedWidth);

    // Invoked directly, since the Virtual helper would report the expected exception as a failure.
    DravikMethod* apply = dravik_class_get_method_from_name(IMGUIClass("GUILayoutEntry"), "ApplyOptions", 1);
    // The fixed width is boxed as an Int32 where a Single is expected; the value is refused, not
    // converted.
    void* arguments[] = {Options({IntOption(kGUILayoutFixedWidth, 50)})};
    DravikObject* exception = nullptr;
    dravik_runtime_invoke_virtual(apply, &entry->header, arguments, &exception);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(dravik_class_get_full_name(dravik_object_get_class(exception)), "System.InvalidCastException");
}

TEST(GUILayoutGroup, OptionsMarkUserSizesAndSetSpacing)
{
    auto* group = NewGroup(true);
    // The width goes through the same handling as a plain entry's, giving 70 for both limits; in
    // addition the group marks the width as specified and takes the spacing for itself.
    Virtual(group, "ApplyOptions", {Options({GUILayoutWidth(70), IntOption(kGUILayoutSpacing, 6)})});
    EXPECT_TRUE(group->userSpecifiedWidth);
    EXPECT_FALSE(group->userSpecifiedHeight);
    EXPECT_EQ(group->spacing, 6);
    EXPECT_EQ(group->base.minWidth, 70);
    EXPECT_EQ(group->base.maxWidth, 70);

    // A user-specified width keeps the children's margins inside the group.
    Add(group, NewEntry(20, 20, 10, 10, NewStyle({Uniform(4), {}})));
    Virtual(group, "CalcWidth");
    // Without the given width, this unstyled group would take over the child's left margin of 4.
    // Here the content needs 4 + 20 + 4 = 28, which fits, so 70 remains.
    EXPECT_EQ(OwnMargin(group).left, 0);
    EXPECT_EQ(group->base.minWidth, 70);
    EXPECT_EQ(group->base.maxWidth, 70);
}

TEST(GUILayoutGroup, DefaultsAndStyleSettings)
{
    auto* group = NewGroup(true);
    EXPECT_TRUE(group->isVertical);
    EXPECT_TRUE(group->sameSize);
    EXPECT_EQ(group->windowID, -1);
    EXPECT_EQ(group->stretchableCountX, 100);
    EXPECT_EQ(group->childMaxHeight, 100);
    EXPECT_EQ(group->base.m_Style, GUIStyleGetNone());

    // A stretch flag counts only on an axis without a fixed size: a fixed width of 30 turns the
    // horizontal weight to 0, and a fixed height of 12 does the same to the vertical one.
    const std::pair<StyleSettings, std::pair<int32_t, int32_t>> cases[] = {
        {{{}, {}, 0, 0, true, true}, {1, 1}},
        {{{}, {}, 30, 0, true, true}, {0, 1}},
        {{{}, {}, 0, 12, false, true}, {0, 0}},
    };
    // The same group is restyled in each round, so set_style has to replace the old weights and
    // margins and not add to them: the width weight goes 1, 0, 0.
    for (const auto& [settings, stretch] : cases)
    {
        GUIStyleScript* style = NewStyle(settings);
        style->m_Ptr->m_Margin = {1, 2, 3, 4};
        EngineScriptTests::Call(IMGUIClass("GUILayoutEntry"), "set_style", group, {style});
        EXPECT_EQ(group->base.stretchWidth, stretch.first);
        EXPECT_EQ(group->base.stretchHeight, stretch.second);
        EXPECT_EQ(group->base.m_Style, style);
        const RectOffset own = OwnMargin(group);
        EXPECT_EQ(own.left, 1);
        EXPECT_EQ(own.bottom, 4);
    }
}

TEST(GUIScrollGroup, ContentWiderThanTheViewGetsAHorizontalBarAndItsFullWidth)
{
    auto* scroll = NewGroup<GUIScrollGroupScript>(true, nullptr, 0, "GUIScrollGroup");
    // The bar is 15 high with a top margin of 1, so it takes 16 from the view's height when it
    // shows.
    scroll->horizontalScrollbar = NewStyle({{0, 0, 1, 0}, {}, 0, 15});
    GUILayoutEntryScript* content = NewEntry(300, 300, 50, 50, nullptr);
    Add(scroll, content);

    float x = 0, width = 200, y = 0, height = 150;
    // The steps are run one at a time because the group's limits mean different things after each
    // of them; Measure would leave just the last state to look at.
    Virtual(scroll, "CalcWidth");
    Virtual(scroll, "SetHorizontal", {&x, &width});
    EXPECT_TRUE(scroll->needsHorizontalScrollbar);
    // calcMinWidth keeps the content's measured minimum. The group's own minWidth can be lowered
    // for scrolling in between, so SetHorizontal needs this copy to decide whether the content
    // fits.
    EXPECT_EQ(scroll->calcMinWidth, 300);
    EXPECT_EQ(scroll->clientWidth, 300);
    EXPECT_EQ(content->rect.m_Width, 300);
    EXPECT_EQ(scroll->base.base.rect.m_Width, 200);
    EXPECT_EQ(scroll->base.base.minWidth, 300);
    EXPECT_EQ(scroll->base.base.maxWidth, 300);
    // The bar's height and top margin join the measured height, then the
    // scrolling minimum applies.
    Virtual(scroll, "CalcHeight");
    EXPECT_EQ(scroll->calcMinHeight, 50);
    EXPECT_EQ(scroll->base.base.maxHeight, 50 + 15 + 1);
    EXPECT_EQ(scroll->base.base.minHeight, 32);
    // The content's height fits beside the bar.
    Virtual(scroll, "SetVertical", {&y, &height});
    EXPECT_EQ(scroll->clientHeight, 150 - 16);
    EXPECT_EQ(scroll->base.base.rect.m_Height, 150);
    EXPECT_EQ(scroll->base.base.minHeight, 50);

    // Given room, the bar goes again.
    Measure(scroll, 0, 320, 0, 150);
    EXPECT_FALSE(scroll->needsHorizontalScrollbar);
    EXPECT_EQ(scroll->clientWidth, 320);
}

// The scroll view that owns a group gives it its bar styles; until it does,
// a bar that becomes needed takes no room.
TEST(GUIScrollGroup, BarsWithoutStylesTakeNoRoom)
{
    auto* scroll = NewGroup<GUIScrollGroupScript>(true, nullptr, 0, "GUIScrollGroup");
    // Stops the test here if bars exist, since the sizes below hold only for a group without bar
    // styles.
    ASSERT_EQ(scroll->horizontalScrollbar, nullptr);
    ASSERT_EQ(scroll->verticalScrollbar, nullptr);
    GUILayoutEntryScript* content = NewEntry(300, 300, 300, 300, nullptr);
    Add(scroll, content);
    // The content is larger than the view on both axes, so the client area takes the content's 300
    // x 300 and the view's 200 x 100 just clips it.
    Measure(scroll, 0, 200, 0, 100);
    EXPECT_TRUE(scroll->needsHorizontalScrollbar);
    EXPECT_EQ(scroll->clientWidth, 300);
    EXPECT_EQ(scroll->clientHeight, 300);
    EXPECT_EQ(content->rect.m_Height, 300);
}

TEST(GUIScrollGroup, ScrollingAxisAsksForASmallMinimumUnlessGivenOne)
{
    struct Case
    {
        float contentWidth;
        float givenMin, givenMax;
        float minWidth, maxWidth;
        int32_t stretchWidth;
        bool allowScroll = true;
    };
    // A scrolling axis lowers the measured minimum to 32 at most: 50 becomes 32, while 20 stays
    // 20. A given minimum replaces that, even when it is above the maximum, as in 40 against 20. A
    // given maximum stays and sets the stretch weight to 0.
    const Case cases[] = {
        {20, 0, 0, 20, 20, 1},
        {50, 0, 0, 32, 50, 1},
        {50, 40, 0, 40, 50, 1},
        {20, 40, 0, 40, 20, 1},
        {50, 0, 120, 32, 120, 0},
        // Without scrolling the given limits take part in the measuring.
        {50, 0, 120, 50, 120, 0, false},
    };
    for (const Case& c : cases)
    {
        // The content stretches (GUIStyle.none), the scroll group's style does not.
        auto* scroll = NewGroup<GUIScrollGroupScript>(true, NewStyle({}), 0, "GUIScrollGroup");
        scroll->allowHorizontalScroll = c.allowScroll;
        // Zero means not given for both limits. They are set before CalcWidth, which puts them
        // aside while the content is measured, unless scrolling is off.
        scroll->base.base.minWidth = c.givenMin;
        scroll->base.base.maxWidth = c.givenMax;
        Add(scroll, NewEntry(c.contentWidth, c.contentWidth, 10, 10, nullptr));
        Virtual(scroll, "CalcWidth");
        EXPECT_EQ(scroll->calcMinWidth, c.contentWidth);
        EXPECT_EQ(scroll->base.base.minWidth, c.minWidth) << c.contentWidth << " " << c.givenMin;
        EXPECT_EQ(scroll->base.base.maxWidth, c.maxWidth) << c.contentWidth << " " << c.givenMax;
        EXPECT_EQ(scroll->base.base.stretchWidth, c.stretchWidth) << c.givenMax;
    }
}

TEST(GUIScrollGroup, ContentTallerThanTheViewMeasuresItsFullHeight)
{
    struct Case
    {
        float contentMinWidth;
        float clientWidth;
    };
    // The width is laid out again beside the vertical bar, 200 - 12 - 3,
    // but never below what the content needs.
    for (const Case& c : {Case{40, 185}, Case{190, 190}})
    {
        auto* scroll = NewGroup<GUIScrollGroupScript>(true, nullptr, 0, "GUIScrollGroup");
        // A bar 12 wide with a left margin of 3 takes 15 from the view, leaving 200 - 15 = 185.
        scroll->verticalScrollbar = NewStyle({{3, 0, 0, 0}, {}, 12});
        GUILayoutEntryScript* content = NewEntry(c.contentMinWidth, 400, 300, 300, NewStyle({{}, {}, 0, 0, true, false}));
        Add(scroll, content);

        // The content is 300 high in a view of 100, so SetVertical finds that the bar is needed
        // and lays the width out a second time, after SetHorizontal has already run.
        Measure(scroll, 0, 200, 0, 100);
        EXPECT_EQ(scroll->clientHeight, 300) << c.contentMinWidth;
        EXPECT_EQ(content->rect.m_Height, 300) << c.contentMinWidth;
        EXPECT_EQ(scroll->base.base.rect.m_Height, 100) << c.contentMinWidth;
        // The height limits lent to the placement are given back.
        EXPECT_EQ(scroll->base.base.minHeight, 32) << c.contentMinWidth;
        // That second pass does not ask for a horizontal bar, not even for a content of 190
        // against 185. When the vertical bar is known before SetHorizontal, as in the next test,
        // the same content does need one.
        EXPECT_FALSE(scroll->needsHorizontalScrollbar) << c.contentMinWidth;
        EXPECT_EQ(scroll->clientWidth, c.clientWidth) << c.contentMinWidth;
        EXPECT_EQ(content->rect.m_Width, c.clientWidth) << c.contentMinWidth;
        EXPECT_EQ(scroll->base.base.rect.m_Width, 200) << c.contentMinWidth;
    }
}

// The owning scroll view decides the vertical bar; its width and left
// margin come off the view before the content is fitted.
TEST(GUIScrollGroup, AVerticalBarTakesItsRoomFromTheWidth)
{
    struct Case
    {
        float contentWidth;
        bool needsHorizontalScrollbar;
        float clientWidth;
    };
    // The view leaves 200 - 12 - 3 = 185. A content of 100 fits and gets the 185; one of 190 does
    // not, so it keeps its 190 and calls for the horizontal bar.
    for (const Case& c : {Case{100, false, 185}, Case{190, true, 190}})
    {
        auto* scroll = NewGroup<GUIScrollGroupScript>(true, nullptr, 0, "GUIScrollGroup");
        scroll->verticalScrollbar = NewStyle({{3, 0, 0, 0}, {}, 12});
        // Has to be set before SetHorizontal, which reads it to decide how much of the 200 is left
        // for the content.
        scroll->needsVerticalScrollbar = true;
        Add(scroll, NewEntry(c.contentWidth, c.contentWidth, 10, 10, nullptr));
        float x = 0, width = 200;
        Virtual(scroll, "CalcWidth");
        Virtual(scroll, "SetHorizontal", {&x, &width});
        EXPECT_EQ(scroll->needsHorizontalScrollbar, c.needsHorizontalScrollbar) << c.contentWidth;
        EXPECT_EQ(scroll->clientWidth, c.clientWidth) << c.contentWidth;
        EXPECT_EQ(scroll->base.base.rect.m_Width, 200) << c.contentWidth;
        // The limits are the measured ones again, not the scrolling minimum.
        EXPECT_EQ(scroll->base.base.minWidth, c.contentWidth) << c.contentWidth;
    }
}

TEST(GUILayoutUtility, FreeGroupLaysOutEachGroupAndRefusesOtherEntries)
{
    auto* windows = NewGroup(true);
    auto* floating = NewGroup(true);
    // Only the position counts here: the group stays at 15, 25 and its size is filled in by the
    // layout.
    floating->base.rect = {15, 25, 0, 0};
    floating->base.maxWidth = 70;
    floating->base.maxHeight = 30;
    Add(floating, NewEntry(60, 60, 20, 20, nullptr));
    Add(windows, floating);
    // Measuring raises this group's maximum to the content's 100 x 20, so the layout has to
    // remember the limits from before, 90 x 15, to cut it back to them.
    auto* cramped = NewGroup(true);
    cramped->base.minWidth = 80;
    cramped->base.maxWidth = 90;
    cramped->base.minHeight = 10;
    cramped->base.maxHeight = 15;
    Add(cramped, NewEntry(100, 100, 20, 20, nullptr));
    Add(windows, cramped);
    // Moved off 0 to show that the layout sets the cursor back to the start for the events that
    // follow.
    windows->cursor = 3;

    DravikClass* utility = IMGUIClass("GUILayoutUtility");
    Outcome laidOut = EngineScriptTests::Call(utility, "LayoutFreeGroup", nullptr, {windows});
    EXPECT_EQ(laidOut.exception, nullptr) << laidOut.ExceptionMessage();
    EXPECT_EQ(windows->cursor, 0);
    // Placed where it is, at its largest size within the limits it had before.
    EXPECT_EQ(floating->base.rect.m_XMin, 15);
    EXPECT_EQ(floating->base.rect.m_YMin, 25);
    EXPECT_EQ(floating->base.rect.m_Width, 70);
    EXPECT_EQ(floating->base.rect.m_Height, 30);
    // Content larger than those limits is cut to them.
    EXPECT_EQ(cramped->base.rect.m_Width, 90);
    EXPECT_EQ(cramped->base.rect.m_Height, 15);

    // The list accepts any entry, but a free group's children must be groups, so the plain entry
    // fails the cast.
    Add(windows, NewEntry(10, 10, 10, 10, nullptr));
    Outcome refused = EngineScriptTests::Call(utility, "LayoutFreeGroup", nullptr, {windows});
    EXPECT_EQ(refused.ExceptionClass(), "System.InvalidCastException");
}

// These numbers are written directly into the native event's type, so they have to match the
// values the GUI code compares it with.
constexpr int kRepaintEvent = 7;
constexpr int kLayoutEvent = 8;

// Layout on display 0 as during an OnGUI call: the master event is current,
// the screen is 1125 x 2436 pixels at 3 pixels per point.
class GUILayoutOnDisplayTest : public ::testing::Test
{
protected:
    // The module has to be set up before its state for display 0 is touched. Making the master
    // event current comes last and gives SetEventType an event to write to.
    void SetUp() override
    {
        InitializeModule_IMGUI();
        GetSpecificGUIState(0).pixelsPerPoint = 3;
        GUIEventInternalMakeMasterEventCurrent(0);
    }
    void TearDown() override { CleanupModule_IMGUI(); }

    // Changes the native event behind the current one. Begin and BeginWindow choose between a new
    // tree and the stored one by this type, so it must be set before they run.
    static void SetEventType(int type) { static_cast<InputEvent*>(GUIEventCurrent()->m_Ptr)->type = type; }
    static void Run(const char* method, std::initializer_list<void*> arguments = {})
    {
        Outcome outcome = EngineScriptTests::Call(IMGUIClass("GUILayoutUtility"), method, nullptr, arguments);
        EXPECT_EQ(outcome.exception, nullptr) << method << ": " << outcome.ExceptionClass() << " " << outcome.ExceptionMessage();
    }
    // Reads the class's static field. Begin switches what it describes to another tree, so the
    // tests fetch it again after each call instead of trusting an earlier pointer.
    static LayoutCacheScript* Current()
    {
        LayoutCacheScript* current = nullptr;
        dravik_field_static_get_value(dravik_class_get_field_from_name(IMGUIClass("GUILayoutUtility"), "current"), &current);
        return current;
    }

    // As a member it is built before SetUp and destroyed after TearDown, so the screen size holds
    // for the whole life of the module.
    ScopedTestScreen m_Screen{1125, 2436};
};

TEST_F(GUILayoutOnDisplayTest, ALayoutEventStartsTheTreeAfreshAndOtherEventsReuseIt)
{
    // Caches are stored by id and can outlive a test, so an id that other tests do not use keeps
    // their trees apart.
    int32_t id = 5100;
    SetEventType(kLayoutEvent);
    Run("Begin", {&id});
    LayoutCacheScript* cache = GUILayoutUtilitySelectIDList(id, false);
    GUILayoutGroupScript* laidOut = cache->topLevel;
    GUILayoutGroupScript* windows = cache->windows;
    // This entry marks the first tree: it must still be there after the mouse event and gone after
    // the next layout event.
    Add(laidOut, NewEntry(10, 10, 10, 10, nullptr));

    SetEventType(InputEvent::kMouseDown);
    Run("Begin", {&id});
    EXPECT_EQ(Current()->topLevel, laidOut);
    EXPECT_EQ(Current()->windows, windows);
    EXPECT_EQ(dravik_list_count(laidOut->entries), 1);

    SetEventType(kLayoutEvent);
    Run("Begin", {&id});
    GUILayoutGroupScript* fresh = Current()->topLevel;
    EXPECT_NE(fresh, laidOut);
    EXPECT_EQ(cache->topLevel, fresh);
    EXPECT_NE(Current()->windows, windows);
    EXPECT_EQ(dravik_list_count(fresh->entries), 0);
    // The new layout event leaves just the new top level in the list; groups of the old tree must
    // not be handed out again. The current state and the stored cache share this one list.
    ASSERT_EQ(dravik_list_count(cache->layoutGroups), 1);
    EXPECT_EQ(*static_cast<GUILayoutGroupScript**>(dravik_list_element_addr(cache->layoutGroups, 0)), fresh);
    EXPECT_EQ(Current()->layoutGroups, cache->layoutGroups);
}

TEST_F(GUILayoutOnDisplayTest, TheTopLevelTakesTheScreenInPointsUpToItsMaximumThenTheWindowsAreLaidOut)
{
    struct Case
    {
        const char* method;
        float width, height;
    };
    // 1125 / 3 = 375 and 2436 / 3 = 812 points; the content stretches to 100 x 20 at most.
    for (const Case& c : {Case{"Layout", 100, 20}, Case{"LayoutFromEditorWindow", 375, 812}})
    {
        // The same id serves both rounds; the layout event makes Begin start a new tree, so
        // nothing of the first round is left over.
        int32_t id = 5200;
        SetEventType(kLayoutEvent);
        Run("Begin", {&id});
        LayoutCacheScript* current = Current();
        // With GUIStyle.none the entry stretches, and its largest size caps Layout at min(375,
        // 100) by min(812, 20). The editor window variant ignores that cap and fills the screen.
        Add(current->topLevel, NewEntry(40, 100, 10, 20, nullptr));
        auto* floating = NewGroup(true);
        floating->base.rect = {7, 8, 0, 0};
        Add(current->windows, floating);
        current->windows->cursor = 2;

        Run(c.method);
        const RectScript& r = current->topLevel->base.rect;
        EXPECT_EQ(r.m_XMin, 0) << c.method;
        EXPECT_EQ(r.m_YMin, 0) << c.method;
        EXPECT_EQ(r.m_Width, c.width) << c.method;
        EXPECT_EQ(r.m_Height, c.height) << c.method;
        // The cursor was moved to 2 above, so finding 0 shows that the free windows were laid out
        // too, not just the top level.
        EXPECT_EQ(current->windows->cursor, 0) << c.method;
        EXPECT_EQ(floating->base.rect.m_XMin, 7) << c.method;
    }
}

TEST_F(GUILayoutOnDisplayTest, WindowGroupIsPlacedAtItsWindowWithinItsLimitsAndMovesIt)
{
    GUIState& state = GetSpecificGUIState(0);
    // The window must be declared in the state first, because the layout looks up its rectangle by
    // the group's windowID.
    guiwindows::DeclareWindow(state, 0, {7, Rectf(10, 20, 300, 40)});
    auto* group = NewGroup(true);
    group->isWindow = true;
    group->windowID = 7;
    // A style that does not stretch pins the group's limits to the content, so the window's 300
    // becomes 50 and its 40 becomes 60.
    GUILayoutEntryScript* content = NewEntry(50, 50, 60, 60, NewStyle({}));
    Add(group, content);

    Run("LayoutSingleGroup", {group});
    // The window's 300 x 40 held to what the content measures, 50 x 60.
    const RectScript& r = group->base.rect;
    EXPECT_EQ(r.m_XMin, 10);
    EXPECT_EQ(r.m_YMin, 20);
    EXPECT_EQ(r.m_Width, 50);
    EXPECT_EQ(r.m_Height, 60);
    EXPECT_EQ(content->rect.m_XMin, 10);
    EXPECT_EQ(content->rect.m_YMin, 20);
    // Ends the test if there is no window state, as the next lines read through it.
    ASSERT_NE(state.windowState, nullptr);
    const IMGUI::GUIWindow& window = *state.windowState->windows[0];
    EXPECT_EQ(window.position, Rectf(10, 20, 50, 60));
    // The new size was written back to the window, and the flag records that its rectangle
    // changed.
    EXPECT_TRUE(window.moved);
}

TEST_F(GUILayoutOnDisplayTest, AWindowsLayoutEventGivesItsTopLevelTheStyleIDAndOptions)
{
    int32_t id = 31;
    GUIStyleScript* style = NewStyle({{1, 2, 3, 4}, {}});
    DravikArray* options = Options({GUILayoutWidth(120), GUILayoutHeight(60)});
    SetEventType(kLayoutEvent);
    Run("BeginWindow", {&id, style, options});
    // The flag selects the window caches; the same id without it would give a script's cache and a
    // different tree.
    LayoutCacheScript* cache = GUILayoutUtilitySelectIDList(id, true);
    GUILayoutGroupScript* topLevel = cache->topLevel;
    EXPECT_EQ(topLevel->base.m_Style, style);
    EXPECT_EQ(topLevel->windowID, 31);
    EXPECT_EQ(OwnMargin(topLevel).bottom, 4);
    EXPECT_TRUE(topLevel->userSpecifiedWidth);
    EXPECT_EQ(topLevel->base.minWidth, 120);
    // The content is smaller than the 120 x 60 given by the options, so the result below comes
    // from the options and not from the content.
    Add(topLevel, NewEntry(30, 30, 10, 10, nullptr));

    // A window's top level is laid out within its own limits.
    Run("Layout");
    EXPECT_EQ(topLevel->base.rect.m_Width, 120);
    EXPECT_EQ(topLevel->base.rect.m_Height, 60);

    SetEventType(kRepaintEvent);
    // On a repaint the stored tree is reused, so the null style and options of this call are not
    // applied and the earlier style stays.
    Run("BeginWindow", {&id, nullptr, nullptr});
    EXPECT_EQ(Current()->topLevel, topLevel);
    EXPECT_EQ(topLevel->base.m_Style, style);

    // Not held to the screen's 375 points as a script's top level is.
    int32_t wide = 32;
    SetEventType(kLayoutEvent);
    Run("BeginWindow", {&wide, style, Options({GUILayoutWidth(500)})});
    Add(Current()->topLevel, NewEntry(30, 30, 10, 10, nullptr));
    Run("Layout");
    EXPECT_EQ(Current()->topLevel->base.rect.m_Width, 500);
}

TEST(GUILayoutGroup, ANullEntryIsANullReferenceNotACrash)
{
    auto* group = NewGroup(false);
    Add(group, NewEntry(10, 10, 10, 10, nullptr));
    // Put behind a valid entry, so the walk has already measured one child when it meets the null.
    dravik_list_add(group->entries, nullptr);
    DravikObject* exception = nullptr;
    dravik_runtime_invoke_virtual(dravik_class_get_method_from_name(IMGUIClass("GUILayoutEntry"), "CalcWidth", 0),
                                  &group->base.header, nullptr, &exception);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(dravik_class_get_full_name(dravik_object_get_class(exception)), "System.NullReferenceException");
}

TEST(GUILayoutUtility, SelectIDListKeepsOneCachePerScriptAndPerWindow)
{
    // The same number serves as a script id and as a window id. The two kinds are stored apart, so
    // they must not share a cache.
    LayoutCacheScript* script = GUILayoutUtilitySelectIDList(4100, false);
    LayoutCacheScript* window = GUILayoutUtilitySelectIDList(4100, true);
    EXPECT_NE(script, window);
    EXPECT_EQ(GUILayoutUtilitySelectIDList(4100, false), script);
    ASSERT_NE(script->topLevel, nullptr);
    // A new cache already lists its top level as the one open group; its windows group is separate
    // and not part of that list.
    ASSERT_EQ(dravik_list_count(script->layoutGroups), 1);
    EXPECT_EQ(*static_cast<GUILayoutGroupScript**>(dravik_list_element_addr(script->layoutGroups, 0)), script->topLevel);
    EXPECT_NE(script->windows, script->topLevel);
}

// A group kind of a script's own: its measuring override must be the one the
// tree runs.
void FixedCalcWidth(GUILayoutGroupScript* self)
{
    // Does not call the parent's version, so a width of 77 can only come from this override.
    self->base.minWidth = self->base.maxWidth = 77;
}

// Same name, no parameters and the virtual flag: this is what makes the method take the place of
// the parent's CalcWidth.
const DravikMethodDefinition kFixedGroupMethods[] = {
    {"CalcWidth", "System.Void", "", kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodHideBySig,
     DravikInstanceThunkFor<&FixedCalcWidth>},
};
// An entry kind of a script's own that empties the group it is measured in.
GUILayoutGroupScript* s_GroupToEmpty = nullptr;

// Runs while the group is still walking its entries, so the list shrinks under that walk.
// s_GroupToEmpty must point to the group being measured.
void EmptyingCalcWidth(GUILayoutEntryScript*)
{
    dravik_list_clear(s_GroupToEmpty->entries);
}

const DravikMethodDefinition kEmptyingEntryMethods[] = {
    {"CalcWidth", "System.Void", "", kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodHideBySig,
     DravikInstanceThunkFor<&EmptyingCalcWidth>},
};
// The classes add no fields, so their instance sizes are those of the parents' structs. A smaller
// size would let the parent's code write past the object.
const DravikClassDefinition kTestClasses[] = {
    {"GUILayoutTests", "FixedGroup", "VorlaEngine.GUILayoutGroup", kDravikClassPublic, sizeof(GUILayoutGroupScript), {},
     kFixedGroupMethods},
    {"GUILayoutTests", "EmptyingEntry", "VorlaEngine.GUILayoutEntry", kDravikClassPublic, sizeof(GUILayoutEntryScript), {},
     kEmptyingEntryMethods},
};

// The static local registers the image and its classes on the first call only, so the tests that
// use it can run in either order or alone.
DravikImage* TestImage()
{
    static DravikImage* image = [] {
        DravikImage* i = dravik_image_register("GUILayoutTests.dll");
        dravik_image_add_classes(i, kTestClasses);
        return i;
    }();
    return image;
}

TEST(GUILayoutGroup, DerivedGroupsOverridesRunInTheTree)
{
    DravikImage* image = TestImage();
    auto* inner = reinterpret_cast<GUILayoutGroupScript*>(Construct(dravik_class_from_name(image, "GUILayoutTests", "FixedGroup")));
    auto* outer = NewGroup(true);
    Add(outer, inner);
    // The outer group measures its child through a virtual call; calling the known group's method
    // directly would give the empty group's own width instead of 77.
    Virtual(outer, "CalcWidth");
    EXPECT_EQ(outer->childMinWidth, 77);
}

// The tree is walked again after the children are measured; a child that
// changed the entries meanwhile must not make that walk read past them.
TEST(GUILayoutGroup, EntriesRemovedWhileMeasuringAreOutOfRangeNotACrash)
{
    // Rows and columns add up their children differently, so the check is made for both.
    for (bool vertical : {false, true})
    {
        auto* group = NewGroup(vertical);
        float limit = 10;
        Add(group, Construct(dravik_class_from_name(TestImage(), "GUILayoutTests", "EmptyingEntry"),
                             {&limit, &limit, &limit, &limit, nullptr}));
        // A second entry remains to be visited when the first one clears the list, so the walk
        // reaches an index that is no longer there and must raise.
        Add(group, NewEntry(10, 10, 10, 10, nullptr));
        // Set after the group is filled and before it is measured, since the override reads it
        // during CalcWidth.
        s_GroupToEmpty = group;
        DravikObject* exception = nullptr;
        dravik_runtime_invoke_virtual(dravik_class_get_method_from_name(IMGUIClass("GUILayoutEntry"), "CalcWidth", 0),
                                      &group->base.header, nullptr, &exception);
        ASSERT_NE(exception, nullptr) << vertical;
        EXPECT_EQ(dravik_class_get_full_name(dravik_object_get_class(exception)), "System.ArgumentOutOfRangeException");
    }
}

TEST(GUILayoutGroup, DebugTextIndentsTheEntriesOfAGroup)
{
    auto* group = NewGroup(true);
    Add(group, NewEntry(20, 30, 5, 5, nullptr));
    Measure(group, 0, 100, 0, 100);
    const std::string text = Virtual(group, "ToString").String();
    const size_t line = text.find('\n');
    // The position is used for the comparisons below, so the test stops here if the text has no
    // second line.
    ASSERT_NE(line, std::string::npos) << text;
    EXPECT_NE(text.find("VorlaEngine.GUILayoutGroup"), std::string::npos) << text;
    // The entry's line starts with four spaces, one level below its group.
    EXPECT_EQ(text.compare(line + 1, 4, "    "), 0) << text;
    EXPECT_NE(text.find("VorlaEngine.GUILayoutEntry", line), std::string::npos) << text;
    // One child makes exactly two lines, with no line break after the last one.
    EXPECT_EQ(text.find('\n', line + 1), std::string::npos) << text;
}
} // namespace
