// What a rebuild learnt about a layout's structure is kept for the next one
// until something changes the hierarchy: each change below, made between two
// rebuilds, must show in the second; values are read again every rebuild.
#include "Scripts/UI/Layout/LayoutElement.h"
#include "Scripts/UI/Layout/LayoutGroup.h"
#include "Scripts/UI/Layout/LayoutRebuilder.h"
#include "Scripts/UI/Layout/LayoutRects.h"
#include "Scripts/UI/Layout/LayoutUtility.h"
#include "Tests/Scripts/UI/Layout/LayoutTestSupport.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Transform/Transform.h"
#include "Scripts/Engine/GameObjectScripts.h"
#include "Scripts/Engine/ObjectScripts.h"
#include "Scripts/UI/Events/UIBehaviour.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace UITests;
using namespace UIScripts;
namespace Engine = VorlaEngineScripts;

namespace
{
constexpr float kWidth = 100.0f;
constexpr float kSpacing = 2.0f;

// A column of rows 0..3 (heights 10, 20, 30, 40), row 4 inactive (50), a
// spare row under another parent (60), and row 0's second element, off, at a
// higher priority (15).
struct Column
{
    GameObject* root;
    HorizontalOrVerticalLayoutGroupScript* group;
    std::vector<GameObject*> rows;   // rows 0..4, the spare, then one made by a change
    std::vector<LayoutElementScript*> elements;
    LayoutElementScript* hidden;
    GameObject* elsewhere;
};

Engine::BehaviourScript* AsBehaviour(LayoutElementScript* element)
{
    return &element->base.base.base;
}

Engine::GameObjectScript* ManagedObject(GameObject& go)
{
    return Engine::GetGameObject(&RectOf(go)->base.base);
}

// A self controller that records its steps and makes one change from the
// first horizontal one.
std::function<void()> g_Change;
struct HierarchyChangerScript
{
    UIBehaviourScript base;
};
void ChangerHorizontal(HierarchyChangerScript*)
{
    Events().push_back("H");
    if (auto change = std::exchange(g_Change, nullptr))
        change();
}
void ChangerVertical(HierarchyChangerScript*)
{
    Events().push_back("V");
}
constexpr uint32_t kMember = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodFinal | kDravikMethodNewSlot;
const DravikMethodDefinition kChangerMethods[] = {
    {"SetLayoutHorizontal", "System.Void", "", kMember, DravikInstanceThunkFor<&ChangerHorizontal>},
    {"SetLayoutVertical", "System.Void", "", kMember, DravikInstanceThunkFor<&ChangerVertical>},
};
const char* const kChangerInterfaces[] = {"VorlaEngine.UI.ILayoutSelfController"};

// A layout element without opinions whose calculate steps record their
// calls; turning it on or off marks nothing.
template<char What>
void RecordCalculation(HierarchyChangerScript*)
{
    Events().push_back(std::string(1, What));
}
float NoOpinion(HierarchyChangerScript*)
{
    return -1.0f;
}
int32_t NoPriority(HierarchyChangerScript*)
{
    return 0;
}
constexpr uint32_t kGetter = kMember | kDravikMethodSpecialName;
const DravikMethodDefinition kRecorderMethods[] = {
    {"CalculateLayoutInputHorizontal", "System.Void", "", kMember, DravikInstanceThunkFor<&RecordCalculation<'h'>>},
    {"CalculateLayoutInputVertical", "System.Void", "", kMember, DravikInstanceThunkFor<&RecordCalculation<'v'>>},
    {"get_minWidth", "System.Single", "", kGetter, DravikInstanceThunkFor<&NoOpinion>},
    {"get_preferredWidth", "System.Single", "", kGetter, DravikInstanceThunkFor<&NoOpinion>},
    {"get_flexibleWidth", "System.Single", "", kGetter, DravikInstanceThunkFor<&NoOpinion>},
    {"get_minHeight", "System.Single", "", kGetter, DravikInstanceThunkFor<&NoOpinion>},
    {"get_preferredHeight", "System.Single", "", kGetter, DravikInstanceThunkFor<&NoOpinion>},
    {"get_flexibleHeight", "System.Single", "", kGetter, DravikInstanceThunkFor<&NoOpinion>},
    {"get_layoutPriority", "System.Int32", "", kGetter, DravikInstanceThunkFor<&NoPriority>},
};
const char* const kRecorderInterfaces[] = {"VorlaEngine.UI.ILayoutElement"};

// An ignorer answering from a script, counting its calls.
bool g_ScriptIgnores = false;
int g_IgnorerCalls = 0;
bool ScriptIgnores(HierarchyChangerScript*)
{
    ++g_IgnorerCalls;
    return g_ScriptIgnores;
}
const DravikMethodDefinition kIgnorerMethods[] = {
    {"get_ignoreLayout", "System.Boolean", "", kGetter, DravikInstanceThunkFor<&ScriptIgnores>},
};
const char* const kIgnorerInterfaces[] = {"VorlaEngine.UI.ILayoutIgnorer"};

const DravikClassDefinition kClasses[] = {
    {"UITests", "HierarchyChanger", "VorlaEngine.UI.UIBehaviour", kDravikClassPublic, sizeof(HierarchyChangerScript), {}, kChangerMethods,
     {}, kChangerInterfaces},
    {"UITests", "CalculationRecorder", "VorlaEngine.UI.UIBehaviour", kDravikClassPublic, sizeof(HierarchyChangerScript), {}, kRecorderMethods,
     {}, kRecorderInterfaces},
    {"UITests", "ScriptedIgnorer", "VorlaEngine.UI.UIBehaviour", kDravikClassPublic, sizeof(HierarchyChangerScript), {}, kIgnorerMethods,
     {}, kIgnorerInterfaces},
};

struct KeptLayoutTest : LayoutFixture
{
    void SetUp() override
    {
        LayoutFixture::SetUp();
        static const bool registered = dravik_image_add_classes(dravik_image_register("ScriptingTests.dll"), kClasses);
        (void)registered;
    }
    Column Build()
    {
        Column c;
        c.root = &Object("column");
        SetSize(*c.root, {kWidth, 500.0f});
        c.group = AddGroup(*c.root, "VerticalLayoutGroup");
        c.group->m_Spacing = kSpacing;
        c.group->m_ChildForceExpandHeight = false;
        c.elsewhere = &Object("elsewhere");
        const float heights[] = {10.0f, 20.0f, 30.0f, 40.0f, 50.0f, 60.0f};
        for (int i = 0; i < 6; ++i)
        {
            c.rows.push_back(&Object("row", i < 5 ? c.root : c.elsewhere));
            c.elements.push_back(AddElement(*c.rows.back()));
            c.elements.back()->m_PreferredHeight = heights[i];
        }
        c.hidden = AddElement(*c.rows[0]);
        c.hidden->m_PreferredHeight = 15.0f;
        c.hidden->m_LayoutPriority = 2;
        Engine::SetEnabled(AsBehaviour(c.hidden), false);
        Engine::SetActive(ManagedObject(*c.rows[4]), false);
        return c;
    }
    void Forget(GameObject* go) { objects.erase(std::find(objects.begin(), objects.end(), go)); }
};

// Rows by index into Column::rows with their heights, in the order the
// column stacks them: each top is the one before plus its height and the spacing.
using Stack = std::vector<std::pair<int, float>>;

void ExpectStacked(const Column& c, const Stack& expected, const char* name)
{
    float top = 0.0f;
    for (auto [row, height] : expected)
    {
        GameObject& go = *c.rows[row];
        EXPECT_EQ(TopInParent(go), top) << name << ": row " << row;
        EXPECT_EQ(RectSize(RectOf(go), 1), height) << name << ": row " << row;
        EXPECT_EQ(RectSize(RectOf(go), 0), kWidth) << name << ": row " << row;
        top += height + kSpacing;
    }
}

TEST_F(KeptLayoutTest, EveryHierarchyChangeBetweenRebuildsShowsInTheNext)
{
    const Stack all = {{0, 10.0f}, {1, 20.0f}, {2, 30.0f}, {3, 40.0f}};
    struct Case
    {
        const char* name;
        std::function<void(KeptLayoutTest&, Column&)> change;
        Stack expected;
        bool kept;   // the second rebuild lists nothing again
    };
    const Case cases[] = {
        {"nothing", [](KeptLayoutTest&, Column&) {}, all, true},
        {"a size field written", [](KeptLayoutTest&, Column& c) { c.elements[2]->m_PreferredHeight = 35.0f; },
         {{0, 10.0f}, {1, 20.0f}, {2, 35.0f}, {3, 40.0f}}, true},
        {"the ignore field written", [](KeptLayoutTest&, Column& c) { c.elements[1]->m_IgnoreLayout = true; },
         {{0, 10.0f}, {2, 30.0f}, {3, 40.0f}}, true},
        {"an element added",
         [](KeptLayoutTest& t, Column& c) {
             LayoutElementScript* added = t.AddElement(*c.rows[1]);
             added->m_PreferredHeight = 25.0f;
             added->m_LayoutPriority = 2;
         },
         {{0, 10.0f}, {1, 25.0f}, {2, 30.0f}, {3, 40.0f}}, false},
        // A row is left out only while every element on it asks to be.
        {"an element that takes part added to an ignored row",
         [](KeptLayoutTest& t, Column& c) {
             c.elements[2]->m_IgnoreLayout = true;
             t.AddElement(*c.rows[2]);
         },
         all, false},
        {"an element destroyed", [](KeptLayoutTest&, Column& c) { Engine::DestroyImmediate(&c.elements[1]->base.base.base.base.base); },
         {{0, 10.0f}, {1, 0.0f}, {2, 30.0f}, {3, 40.0f}}, false},
        {"an element disabled", [](KeptLayoutTest&, Column& c) { Engine::SetEnabled(AsBehaviour(c.elements[2]), false); },
         {{0, 10.0f}, {1, 20.0f}, {2, 0.0f}, {3, 40.0f}}, false},
        {"an element enabled", [](KeptLayoutTest&, Column& c) { Engine::SetEnabled(AsBehaviour(c.hidden), true); },
         {{0, 15.0f}, {1, 20.0f}, {2, 30.0f}, {3, 40.0f}}, false},
        {"a row deactivated", [](KeptLayoutTest&, Column& c) { Engine::SetActive(ManagedObject(*c.rows[1]), false); },
         {{0, 10.0f}, {2, 30.0f}, {3, 40.0f}}, false},
        {"a row activated", [](KeptLayoutTest&, Column& c) { Engine::SetActive(ManagedObject(*c.rows[4]), true); },
         {{0, 10.0f}, {1, 20.0f}, {2, 30.0f}, {3, 40.0f}, {4, 50.0f}}, false},
        {"a row moved away", [](KeptLayoutTest&, Column& c) { Engine::TransformSetParent(&RectOf(*c.rows[2])->base, &RectOf(*c.elsewhere)->base, false); },
         {{0, 10.0f}, {1, 20.0f}, {3, 40.0f}}, false},
        {"a row moved in", [](KeptLayoutTest&, Column& c) { Engine::TransformSetParent(&RectOf(*c.rows[5])->base, &RectOf(*c.root)->base, false); },
         {{0, 10.0f}, {1, 20.0f}, {2, 30.0f}, {3, 40.0f}, {5, 60.0f}}, false},
        {"a sibling index set", [](KeptLayoutTest&, Column& c) { c.rows[3]->QueryComponent<Transform>()->SetSiblingIndexInternal(0, true); },
         {{3, 40.0f}, {0, 10.0f}, {1, 20.0f}, {2, 30.0f}}, false},
        {"a row made first", [](KeptLayoutTest&, Column& c) { CallOn(RectOf(*c.rows[2]), "SetAsFirstSibling"); },
         {{2, 30.0f}, {0, 10.0f}, {1, 20.0f}, {3, 40.0f}}, false},
        {"a row destroyed",
         [](KeptLayoutTest& t, Column& c) {
             t.Forget(c.rows[1]);
             DestroyNow(*c.rows[1]);
         },
         {{0, 10.0f}, {2, 30.0f}, {3, 40.0f}}, false},
        {"a row made",
         [](KeptLayoutTest& t, Column& c) {
             c.rows.push_back(&t.Object("made", c.root));
             t.AddElement(*c.rows.back())->m_PreferredHeight = 5.0f;
         },
         {{0, 10.0f}, {1, 20.0f}, {2, 30.0f}, {3, 40.0f}, {6, 5.0f}}, false},
    };
    for (const Case& c : cases)
    {
        Column column = Build();
        // Twice: the first rebuild makes the rows' managed objects, which moves the version.
        ForceRebuildLayoutImmediate(RectOf(*column.root));
        ForceRebuildLayoutImmediate(RectOf(*column.root));
        ExpectStacked(column, all, c.name);
        const uint64_t listed = LayoutElementCacheListings();
        c.change(*this, column);
        ForceRebuildLayoutImmediate(RectOf(*column.root));
        ExpectStacked(column, c.expected, c.name);
        EXPECT_EQ(LayoutElementCacheListings() == listed, c.kept) << c.name;
    }
}

// The rows a gather lists, by index into Column::rows.
std::vector<int> Gathered(const Column& c, HorizontalOrVerticalLayoutGroupScript* group)
{
    std::vector<int> rows;
    for (int32_t i = 0; i < LayoutGroupChildCount(&group->base); ++i)
    {
        Engine::RectTransformScript* child = LayoutGroupChild(&group->base, i);
        for (size_t r = 0; r < c.rows.size(); ++r)
            if (RectOf(*c.rows[r]) == child)
                rows.push_back(static_cast<int>(r));
    }
    return rows;
}

// A gather kept from one rebuild to the next reads every layout element's
// ignore field again, a row's later ones too once its first takes part; an
// ignorer answering from a script is asked at every rebuild it matters to.
// Each rebuild's gather lists what the gather outside a rebuild lists.
TEST_F(KeptLayoutTest, AKeptGatherReadsIgnoreFieldsAgainAndAsksScriptedIgnorers)
{
    Column column = Build();
    HorizontalOrVerticalLayoutGroupScript* group = column.group;
    LayoutElementScript* second = AddElement(*column.rows[1]);
    DravikObject* scripted = nullptr;
    const struct
    {
        const char* name;
        std::function<void()> change;
        std::vector<int> rows;
        int calls;
    } steps[] = {
        {"as built", [] {}, {0, 1, 2, 3}, 0},
        {"unchanged", [] {}, {0, 1, 2, 3}, 0},
        {"row 1's first element ignores", [&] { column.elements[1]->m_IgnoreLayout = true; }, {0, 1, 2, 3}, 0},
        {"row 1's second element ignores", [&] { second->m_IgnoreLayout = true; }, {0, 2, 3}, 0},
        {"a scripted ignorer on row 2", [&] { scripted = AddScript(*column.rows[2], TestClass("ScriptedIgnorer")); }, {0, 2, 3}, 0},
        {"row 2's element ignores", [&] { column.elements[2]->m_IgnoreLayout = true; }, {0, 2, 3}, 1},
        {"the scripted ignorer ignores", [] { g_ScriptIgnores = true; }, {0, 3}, 1},
        {"the scripted ignorer destroyed", [&] { Engine::DestroyImmediate(reinterpret_cast<Engine::ObjectScript*>(scripted)); }, {0, 3}, 0},
        {"row 2's element takes part", [&] { column.elements[2]->m_IgnoreLayout = false; }, {0, 2, 3}, 0},
    };
    g_ScriptIgnores = false;
    for (const auto& step : steps)
    {
        step.change();
        g_IgnorerCalls = 0;
        ForceRebuildLayoutImmediate(RectOf(*column.root));
        EXPECT_EQ(g_IgnorerCalls, step.calls) << step.name;
        EXPECT_EQ(Gathered(column, group), step.rows) << step.name;
        LayoutGroupGatherChildren(&group->base);
        EXPECT_EQ(Gathered(column, group), step.rows) << step.name << ", outside a rebuild";
    }
    g_ScriptIgnores = false;
}

// A walk that changes the hierarchy part way goes on over the hierarchy as
// it is now: the row 0 controller moves row 3 to the front from its first
// horizontal step, so the walk meets row 0 again at index 1, as a walk of
// the transform does.
TEST_F(KeptLayoutTest, AWalkGoesOnOverTheHierarchyAsItIsNow)
{
    Column column = Build();
    AddScript(*column.rows[0], TestClass("HierarchyChanger"));
    ForceRebuildLayoutImmediate(RectOf(*column.root));
    ForceRebuildLayoutImmediate(RectOf(*column.root));
    Events().clear();
    g_Change = [&] { column.rows[3]->QueryComponent<Transform>()->SetSiblingIndexInternal(0, true); };
    ForceRebuildLayoutImmediate(RectOf(*column.root));
    g_Change = nullptr;
    EXPECT_EQ(JoinedEvents(), "H,H,V");
}
// Rows whose steps called nothing are passed over while the hierarchy stays
// as it was; an element turned on below them, between rebuilds or by a
// controller during one, is called from then on.
TEST_F(KeptLayoutTest, StepsAreCalledAgainOnceTheHierarchyChanged)
{
    Column column = Build();
    AddScript(*column.rows[0], TestClass("HierarchyChanger"));
    auto* recorder = reinterpret_cast<Engine::BehaviourScript*>(AddScript(*column.rows[1], TestClass("CalculationRecorder")));
    Engine::SetEnabled(recorder, false);
    auto turn = [recorder](bool on) { return [recorder, on] { Engine::SetEnabled(recorder, on); }; };
    const struct
    {
        const char* name;
        std::function<void()> before;
        std::function<void()> during;   // from the first horizontal placing
        const char* events;
    } steps[] = {
        {"off", {}, {}, "H,V"},
        {"turned on", turn(true), {}, "h,H,v,V"},
        {"turned off while placing", {}, turn(false), "h,H,V"},
        {"still off", {}, {}, "H,V"},
        {"off again", {}, {}, "H,V"},
        {"turned on while placing", {}, turn(true), "H,v,V"},
        {"its row deactivated", [&] { Engine::SetActive(ManagedObject(*column.rows[1]), false); }, {}, "H,V"},
    };
    for (const auto& step : steps)
    {
        if (step.before)
            step.before();
        g_Change = step.during;
        Events().clear();
        ForceRebuildLayoutImmediate(RectOf(*column.root));
        EXPECT_EQ(JoinedEvents(), step.events) << step.name;
    }
}
} // namespace

namespace
{
// The winner among (priority, answer) pairs as the layout utility picks it,
// written out on its own: from 0 at the lowest priority, a non-negative answer
// wins over a lower priority or a smaller answer at the same one.
float ReferenceWinner(const std::vector<std::pair<int32_t, float>>& answers)
{
    float best = 0.0f;
    int32_t bestPriority = INT32_MIN;
    for (const auto& [priority, value] : answers)
    {
        if (priority < bestPriority || value < 0.0f)
            continue;
        if (priority > bestPriority || value > best)
        {
            best = value;
            bestPriority = priority;
        }
    }
    return best;
}

bool SameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}
} // namespace

// A rect's sizes, kept from its elements' fields during a rebuild, are those of
// the general query outside one and of the rule itself, for a rect of one
// element and for one whose second element is off, down to the sign of zero
// and a NaN answer at the lowest priority.
TEST_F(LayoutFixture, SizesFromFieldsMatchTheQueryForOneElementAndForMore)
{
    const int32_t priorities[] = {INT32_MIN, 0, 5};
    const float values[] = {0.0f, -0.0f, 3.5f, -2.0f, std::nanf("")};
    for (bool second : {false, true})
        for (int32_t priority : priorities)
            for (float value : values)
            {
                GameObject& row = Object("row");
                LayoutElementScript* element = AddElement(row);
                element->m_LayoutPriority = priority;
                element->m_MinHeight = value;
                element->m_PreferredHeight = value * 2.0f;
                element->m_FlexibleHeight = value;
                if (second)
                {
                    LayoutElementScript* off = AddElement(row);
                    off->m_LayoutPriority = 9;
                    off->m_MinHeight = off->m_PreferredHeight = off->m_FlexibleHeight = 80.0f;
                    VorlaEngineScripts::SetEnabled(AsBehaviour(off), false);
                }
                LayoutSizes outside{};
                LayoutUtilityGetSizes(RectOf(row), 1, outside);
                LayoutSizes kept{};
                LayoutSizes again{};
                {
                    LayoutElementCacheScope scope;
                    LayoutUtilityGetSizes(RectOf(row), 1, kept);
                    LayoutUtilityGetSizes(RectOf(row), 1, again);
                }
                const float minimum = ReferenceWinner({{priority, value}});
                const LayoutSizes reference{minimum, std::max(minimum, ReferenceWinner({{priority, value * 2.0f}})),
                                            ReferenceWinner({{priority, value}})};
                const std::string label = "priority " + std::to_string(priority) + " value " + std::to_string(value) +
                                          (second ? " with an element off" : "");
                for (const LayoutSizes* got : {&outside, &kept, &again})
                {
                    EXPECT_TRUE(SameBits(got->min, reference.min)) << label << ": " << got->min;
                    EXPECT_TRUE(SameBits(got->preferred, reference.preferred)) << label << ": " << got->preferred;
                    EXPECT_TRUE(SameBits(got->flexible, reference.flexible)) << label << ": " << got->flexible;
                }
            }
}

namespace
{
GameObject* g_RowAtExit = nullptr;

float PreferredHeightKept(GameObject& row)
{
    LayoutSizes sizes{};
    LayoutElementCacheScope scope;
    LayoutUtilityGetSizes(RectOf(row), 1, sizes);
    return sizes.preferred;
}
} // namespace

// An exit handler registered before the cache was first made runs after the
// destructors of later statics: a layout query from it still finds the cache.
TEST_F(LayoutFixture, AnExitHandlerRegisteredBeforeTheCacheStillFindsIt)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::atexit([] { std::fprintf(stderr, "preferred %g at exit\n", PreferredHeightKept(*g_RowAtExit)); });
            g_RowAtExit = &Object("row");
            AddElement(*g_RowAtExit)->m_PreferredHeight = 12.0f;
            std::fprintf(stderr, "preferred %g\n", PreferredHeightKept(*g_RowAtExit));
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "preferred 12\npreferred 12 at exit");
}
