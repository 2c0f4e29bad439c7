// Layout roots, the rebuild traversal and size resolution, with test
// controllers and elements that record their calls.
#include "Scripts/UI/Layout/LayoutRebuilder.h"
#include "Scripts/UI/Layout/LayoutElement.h"
#include "Scripts/UI/Layout/LayoutGroup.h"
#include "Scripts/UI/Layout/LayoutRects.h"
#include "Scripts/UI/Layout/LayoutUtility.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Scripts/Engine/GameObjectScripts.h"
#include "Scripts/Engine/ObjectScripts.h"
#include "Scripts/UI/Core/CanvasUpdateRegistry.h"
#include "Scripts/UI/Events/UIBehaviour.h"
#include "Scripts/UI/UIScriptClasses.h"
#include "Tests/Scripts/UI/UITestSupport.h"

#include <functional>

using namespace UITests;
using namespace UIScripts;
using VorlaEngineScripts::RectTransformScript;

namespace
{
// One struct serves the four UIBehaviour test classes below, which differ only in the methods and
// interfaces they register. The tag tells components apart in the event log.
struct TestLayoutScript
{
    // Has to stay the first member: Add casts the runtime's script pointer straight to this
    // struct, and the tests reach SetEnabled's argument through base.
    UIBehaviourScript base;
    int32_t tag;
    float minWidth;
    float preferredWidth;
    int32_t priority;
};

// The event name is a template argument, so each name yields its own function and can have its own
// thunk. An entry reads tag:name, for example "3:CalcH" for tag 3.
template<const char* What>
void Record(TestLayoutScript* self)
{
    Events().push_back(std::to_string(self->tag) + ":" + What);
}
float MinWidth(TestLayoutScript* self) { return self->minWidth; }
float PreferredWidth(TestLayoutScript* self) { return self->preferredWidth; }
// A negative size means the element has nothing to say about that axis, and size resolution passes
// over it.
float NoOpinion(TestLayoutScript*) { return -1.0f; }
int32_t Priority(TestLayoutScript* self) { return self->priority; }

// Named arrays with static storage, because a string literal cannot be used as a const char*
// template argument.
constexpr char kCalcH[] = "CalcH";
constexpr char kCalcV[] = "CalcV";
constexpr char kSetH[] = "SetH";
constexpr char kSetV[] = "SetV";
constexpr char kSelfH[] = "SelfH";
constexpr char kSelfV[] = "SelfV";

// Flags for a method that fills an interface slot: virtual so that it can be called through the
// interface, with a new slot, and final so that no subclass replaces it.
constexpr uint32_t kMember = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodFinal | kDravikMethodNewSlot;
constexpr uint32_t kGetter = kMember | kDravikMethodSpecialName;
// The element half shared by groups and plain sizes. Only the widths and the priority come from
// the instance; the flexible width and all heights answer -1.
#define VORLA_ELEMENT_MEMBERS                                                                                 \
    {"CalculateLayoutInputHorizontal", "System.Void", "", kMember, DravikInstanceThunkFor<&Record<kCalcH>>}, \
        {"CalculateLayoutInputVertical", "System.Void", "", kMember, DravikInstanceThunkFor<&Record<kCalcV>>}, \
        {"get_minWidth", "System.Single", "", kGetter, DravikInstanceThunkFor<&MinWidth>},                    \
        {"get_preferredWidth", "System.Single", "", kGetter, DravikInstanceThunkFor<&PreferredWidth>},        \
        {"get_flexibleWidth", "System.Single", "", kGetter, DravikInstanceThunkFor<&NoOpinion>},              \
        {"get_minHeight", "System.Single", "", kGetter, DravikInstanceThunkFor<&NoOpinion>},                  \
        {"get_preferredHeight", "System.Single", "", kGetter, DravikInstanceThunkFor<&NoOpinion>},            \
        {"get_flexibleHeight", "System.Single", "", kGetter, DravikInstanceThunkFor<&NoOpinion>},             \
        {"get_layoutPriority", "System.Int32", "", kGetter, DravikInstanceThunkFor<&Priority>}

// Only the tag is declared to the runtime. The sizes and the priority are reached from C++ alone,
// and sizeof in the class table reserves their room.
const DravikFieldDefinition kFields[] = {
    {"tag", "System.Int32", offsetof(TestLayoutScript, tag)},
};
const DravikMethodDefinition kGroupMethods[] = {
    VORLA_ELEMENT_MEMBERS,
    {"SetLayoutHorizontal", "System.Void", "", kMember, DravikInstanceThunkFor<&Record<kSetH>>},
    {"SetLayoutVertical", "System.Void", "", kMember, DravikInstanceThunkFor<&Record<kSetV>>},
};
// Records other names than the group does, so a rect carrying both a self controller and a group
// shows which of them ran first.
const DravikMethodDefinition kSelfMethods[] = {
    {"SetLayoutHorizontal", "System.Void", "", kMember, DravikInstanceThunkFor<&Record<kSelfH>>},
    {"SetLayoutVertical", "System.Void", "", kMember, DravikInstanceThunkFor<&Record<kSelfV>>},
};
const DravikMethodDefinition kSizesMethods[] = {VORLA_ELEMENT_MEMBERS};

// Changes the row's elements from inside the horizontal pass.
std::function<void()> g_Switch;
// Calling an empty std::function throws, so a pass with no change installed has to do nothing
// here.
void Switch(TestLayoutScript*)
{
    if (g_Switch)
        g_Switch();
}
// Only the horizontal step makes the change. The vertical one just records, so a change happens
// once per rebuild and lies between the two axes.
const DravikMethodDefinition kSwitchMethods[] = {
    {"SetLayoutHorizontal", "System.Void", "", kMember, DravikInstanceThunkFor<&Switch>},
    {"SetLayoutVertical", "System.Void", "", kMember, DravikInstanceThunkFor<&Record<kSelfV>>},
};
#undef VORLA_ELEMENT_MEMBERS

// A layout element whose subclass overrides its calculate steps and its ignore answer.
struct TestElementOverridesScript
{
    // First member again, so that the pointer from AddScript can be read both as a LayoutElement
    // and as this struct.
    LayoutElementScript base;
    int32_t tag;
    bool ignores;
};
// A separate recorder is needed because the tag lies behind a LayoutElementScript here, at another
// offset than in TestLayoutScript.
template<const char* What>
void RecordElement(TestElementOverridesScript* self)
{
    Events().push_back(std::to_string(self->tag) + ":" + What);
}
bool Ignores(TestElementOverridesScript* self) { return self->ignores; }
// No new-slot flag, unlike kMember: these methods take over the slots of the LayoutElement methods
// with the same names, which makes them overrides.
constexpr uint32_t kOverride = kDravikMethodPublic | kDravikMethodVirtual;
const DravikMethodDefinition kElementOverridesMethods[] = {
    {"CalculateLayoutInputHorizontal", "System.Void", "", kOverride, DravikInstanceThunkFor<&RecordElement<kCalcH>>},
    {"CalculateLayoutInputVertical", "System.Void", "", kOverride, DravikInstanceThunkFor<&RecordElement<kCalcV>>},
    {"get_ignoreLayout", "System.Boolean", "", kOverride | kDravikMethodSpecialName, DravikInstanceThunkFor<&Ignores>},
};

// A test group is an element as well, so it takes part in the calculate steps and then in the set
// steps.
const char* const kGroupInterfaces[] = {"VorlaEngine.UI.ILayoutElement", "VorlaEngine.UI.ILayoutGroup"};
const char* const kSelfInterfaces[] = {"VorlaEngine.UI.ILayoutSelfController"};
const char* const kSizesInterfaces[] = {"VorlaEngine.UI.ILayoutElement"};
// TestElementOverrides lists no interfaces of its own, as it inherits from LayoutElement. The
// struct in each sizeof must match the one the tests cast that class to.
const DravikClassDefinition kClasses[] = {
    {"UITests", "TestGroup", "VorlaEngine.UI.UIBehaviour", kDravikClassPublic, sizeof(TestLayoutScript), kFields, kGroupMethods, {},
     kGroupInterfaces},
    {"UITests", "TestSelfController", "VorlaEngine.UI.UIBehaviour", kDravikClassPublic, sizeof(TestLayoutScript), kFields, kSelfMethods, {},
     kSelfInterfaces},
    {"UITests", "TestSizes", "VorlaEngine.UI.UIBehaviour", kDravikClassPublic, sizeof(TestLayoutScript), kFields, kSizesMethods, {},
     kSizesInterfaces},
    {"UITests", "TestSwitch", "VorlaEngine.UI.UIBehaviour", kDravikClassPublic, sizeof(TestLayoutScript), kFields, kSwitchMethods, {},
     kSelfInterfaces},
    {"UITests", "TestElementOverrides", "VorlaEngine.UI.LayoutElement", kDravikClassPublic, sizeof(TestElementOverridesScript), {},
     kElementOverridesMethods},
};

// Builds object trees, lets a test mark or rebuild them, and tears them down. Marks stay in the
// registry's queue until Pass runs, which lets a test inspect them first.
struct LayoutTest : ::testing::Test
{
    // Kept in creation order. A parent must exist before it is passed to Object, so parents come
    // before the children made under them.
    std::vector<GameObject*> objects;

    void SetUp() override
    {
        InitializeBatchDelete();
        // The static runs the registration once per process, however many tests use the fixture.
        // The comma operator makes the UI classes exist first, since the test classes name them as
        // parents.
        static const bool registered = (EnsureUIClasses(), dravik_image_add_classes(dravik_image_register("ScriptingTests.dll"), kClasses));
        (void)registered;
        // Works off anything still queued before the log is cleared, so that neither leftover
        // roots nor their events reach the test.
        Pass();
        Events().clear();
    }
    void TearDown() override
    {
        // Walks backwards so that children go before their parents; destroying a parent first
        // would take its children along and leave dangling pointers in the list.
        for (auto it = objects.rbegin(); it != objects.rend(); ++it)
            DestroyNow(**it);
        // Runs after the objects are gone, so that entries queued by their destruction do not wait
        // for the next test.
        Pass();
        CleanupBatchDelete();
    }
    static void Pass() { CanvasUpdateRegistryPerformUpdate(CanvasUpdateRegistryInstance()); }
    GameObject& Object(const char* name, GameObject* parent = nullptr)
    {
        // The vector holds pointers, so the returned reference stays good when later calls make
        // the vector grow.
        objects.push_back(&NewUIObject(name, parent));
        return *objects.back();
    }
    // The cast is unchecked: className has to be one of the classes laid out as TestLayoutScript,
    // not TestElementOverrides.
    TestLayoutScript* Add(GameObject& go, const char* className, int32_t tag)
    {
        auto* script = reinterpret_cast<TestLayoutScript*>(AddScript(go, TestClass(className)));
        script->tag = tag;
        return script;
    }
    LayoutElementScript* AddElement(GameObject& go)
    {
        return reinterpret_cast<LayoutElementScript*>(AddScript(go, UIScripts::UIClass("LayoutElement")));
    }
    // The roots of the queued rebuilders.
    static std::vector<RectTransformScript*> QueuedRoots()
    {
        std::vector<RectTransformScript*> roots;
        IndexedSetScript* queue = CanvasUpdateRegistryInstance()->m_LayoutRebuildQueue;
        // Reads each entry as a LayoutRebuilder without a check, so this holds only while nothing
        // else is registered for layout.
        for (int32_t i = 0; i < IndexedSetCount(queue); ++i)
            roots.push_back(reinterpret_cast<LayoutRebuilderScript*>(IndexedSetGet(queue, i))->m_Root);
        return roots;
    }
};

// Marking a leaf queues the topmost group in the unbroken chain above it, and a disabled group no
// longer counts.
TEST_F(LayoutTest, TheOutermostActiveGroupIsTheRoot)
{
    GameObject& outer = Object("outer");
    GameObject& inner = Object("inner", &outer);
    GameObject& text = Object("text", &inner);
    TestLayoutScript* outerGroup = Add(outer, "TestGroup", 1);
    Add(inner, "TestGroup", 2);
    Add(text, "TestSizes", 3);

    MarkLayoutForRebuild(RectOf(text));
    // The repeated mark must not add a second entry: one root is expected below.
    MarkLayoutForRebuild(RectOf(text));
    EXPECT_EQ(QueuedRoots(), (std::vector<RectTransformScript*>{RectOf(outer)}));
    // Empties the queue, so the next check sees only the root found after the change.
    Pass();

    VorlaEngineScripts::SetEnabled(&outerGroup->base.base.base, false);
    // The pass above recorded the events of all three components; only those of the smaller
    // rebuild are wanted.
    Events().clear();
    MarkLayoutForRebuild(RectOf(text));
    EXPECT_EQ(QueuedRoots(), (std::vector<RectTransformScript*>{RectOf(inner)}));
    Pass();
    // Calculation goes from the text (3) up to the inner group (2), then the group places its
    // children. Tag 1 is absent because its group is disabled, and 3 has no set step because it is
    // no controller.
    EXPECT_EQ(JoinedEvents(), "3:CalcH,2:CalcH,2:SetH,3:CalcV,2:CalcV,2:SetV");
}

TEST_F(LayoutTest, ALoneElementQueuesNothingAndASelfControllerQueuesItself)
{
    GameObject& lone = Object("lone");
    Add(lone, "TestSizes", 1);
    // Sizes alone give nothing to rebuild: there is no group above this rect and no controller on
    // it.
    MarkLayoutForRebuild(RectOf(lone));
    EXPECT_TRUE(QueuedRoots().empty());

    GameObject& fitted = Object("fitted");
    Add(fitted, "TestSelfController", 2);
    // A self controller needs no group above it, so its own rect becomes the root.
    MarkLayoutForRebuild(RectOf(fitted));
    EXPECT_EQ(QueuedRoots(), (std::vector<RectTransformScript*>{RectOf(fitted)}));
}

// The root found for a rect is kept while nothing in the hierarchy moved;
// each change that can move it is seen by the next mark.
TEST_F(LayoutTest, AKeptLayoutRootIsSearchedAgainAfterEachKindOfChange)
{
    // The tree is top > outer > mid > leaf, with elsewhere as a separate root. Groups sit on outer
    // and mid, so before any change the leaf's root is outer.
    struct Chain
    {
        GameObject *top, *outer, *mid, *leaf, *elsewhere;
        TestLayoutScript* outerGroup;
    };
    namespace Engine = VorlaEngineScripts;
    // SetActive takes the scripting-side object, which is reached here through the rect
    // transform's script.
    auto managed = [](GameObject* go) { return Engine::GetGameObject(&RectOf(*go)->base.base); };
    struct Case
    {
        const char* name;
        std::function<void(Chain&)> before;   // may be null
        std::function<void(Chain&)> change;
        // A pointer to member, because the table is written before any chain exists; it is applied
        // to the current chain in the check.
        GameObject* Chain::*root;              // null: nothing queued
    };
    // Losing the outer group, or moving mid under elsewhere, leaves mid as the topmost group.
    // Deactivating the outer object also turns off everything below it, so the leaf then has no
    // root at all.
    const Case cases[] = {
        {"a group added above", nullptr, [&](Chain& c) { Add(*c.top, "TestGroup", 4); }, &Chain::top},
        {"the outer group disabled", nullptr, [](Chain& c) { Engine::SetEnabled(&c.outerGroup->base.base.base, false); }, &Chain::mid},
        {"the outer group enabled", [](Chain& c) { Engine::SetEnabled(&c.outerGroup->base.base.base, false); },
         [](Chain& c) { Engine::SetEnabled(&c.outerGroup->base.base.base, true); }, &Chain::outer},
        {"the outer group destroyed", nullptr,
         [](Chain& c) { Engine::DestroyImmediate(reinterpret_cast<Engine::ObjectScript*>(c.outerGroup)); }, &Chain::mid},
        {"the middle moved away", nullptr,
         [](Chain& c) { Engine::TransformSetParent(&RectOf(*c.mid)->base, &RectOf(*c.elsewhere)->base, false); }, &Chain::mid},
        {"the outer object deactivated", nullptr, [&](Chain& c) { Engine::SetActive(managed(c.outer), false); }, nullptr},
        {"the outer object activated", [&](Chain& c) { Engine::SetActive(managed(c.outer), false); },
         [&](Chain& c) { Engine::SetActive(managed(c.outer), true); }, &Chain::outer},
    };
    // The rebuilders' pool is made by the first queued root, which moves the version.
    GameObject& first = Object("first");
    // Without this warm-up, the first case's first mark would make the pool and move the version,
    // and its second mark would search again and fail the "kept" check.
    Add(first, "TestSelfController", 0);
    MarkLayoutForRebuild(RectOf(first));
    Pass();
    for (const Case& k : cases)
    {
        Chain c{};
        c.elsewhere = &Object("elsewhere");
        c.top = &Object("top");
        c.outer = &Object("outer", c.top);
        c.mid = &Object("mid", c.outer);
        c.leaf = &Object("leaf", c.mid);
        c.outerGroup = Add(*c.outer, "TestGroup", 1);
        Add(*c.mid, "TestGroup", 2);
        Add(*c.leaf, "TestSizes", 3);
        // Part of the starting state: it runs before the first mark, so the root kept for the leaf
        // already reflects it.
        if (k.before)
            k.before(c);
        MarkLayoutForRebuild(RectOf(*c.leaf));
        // Sampled after the first mark, which may search. The second mark has to be answered from
        // what that one found.
        const uint64_t kept = LayoutRootSearches();
        MarkLayoutForRebuild(RectOf(*c.leaf));
        EXPECT_EQ(LayoutRootSearches(), kept) << k.name << ": kept";
        Pass();

        // What the change queues itself is rebuilt first.
        k.change(c);
        Pass();
        // Sampled after the change and its pass, so searches made by marks the change itself
        // caused are not counted.
        const uint64_t searches = LayoutRootSearches();
        MarkLayoutForRebuild(RectOf(*c.leaf));
        MarkLayoutForRebuild(RectOf(*c.leaf));
        // Of the two marks, the first searches again and the second reuses the answer. This also
        // holds for the deactivated case, where the answer kept is that there is no root.
        EXPECT_EQ(LayoutRootSearches(), searches + 1) << k.name << ": searched once again";
        const std::vector<RectTransformScript*> expected =
            k.root != nullptr ? std::vector<RectTransformScript*>{RectOf(*(c.*k.root))} : std::vector<RectTransformScript*>{};
        EXPECT_EQ(QueuedRoots(), expected) << k.name;
        Pass();
    }
}

// Covers the order inside one rebuild: calculate steps run children first, set steps run parents
// first, and the horizontal axis is finished before the vertical one starts.
TEST_F(LayoutTest, SizesComeUpFromTheChildrenAndPositionsGoDownHorizontalFirst)
{
    GameObject& root = Object("root");
    GameObject& child = Object("child", &root);
    GameObject& leaf = Object("leaf", &child);
    Add(root, "TestGroup", 1);
    Add(root, "TestSelfController", 2);
    Add(child, "TestGroup", 3);
    Add(leaf, "TestSizes", 4);
    ForceRebuildLayoutImmediate(RectOf(root));
    // On the root the self controller (2) sets before the group (1), although the group was added
    // first: a rect settles its own size before it divides that among children. The leaf (4) is no
    // controller and gets no set step.
    EXPECT_EQ(JoinedEvents(), "4:CalcH,3:CalcH,1:CalcH,2:SelfH,1:SetH,3:SetH,"
                              "4:CalcV,3:CalcV,1:CalcV,2:SelfV,1:SetV,3:SetV");
}

// A rect with no layout component stops both walks, so the group at "below" (2) is never reached
// even though it is active.
TEST_F(LayoutTest, RectsWithoutElementsGroupsOrControllersEndTheWalks)
{
    GameObject& root = Object("root");
    GameObject& plain = Object("plain", &root);
    GameObject& below = Object("below", &plain);
    Add(root, "TestGroup", 1);
    Add(below, "TestGroup", 2);
    ForceRebuildLayoutImmediate(RectOf(root));
    EXPECT_EQ(JoinedEvents(), "1:CalcH,1:SetH,1:CalcV,1:SetV");
}

// The layout element's own calculate steps and ignore answer are skipped
// and read in place; a subclass's overrides are still called, and its
// ignore answer counts over the field it inherits.
TEST_F(LayoutTest, ASubclassOfTheLayoutElementIsCalledThroughItsOverrides)
{
    GameObject& root = Object("root");
    GameObject& first = Object("first", &root);
    GameObject& second = Object("second", &root);
    RectSetSizeDelta(RectOf(root), {100.0f, 200.0f});
    // A start height of 10 differs from the preferred 30, so the result shows whether the group
    // sized this child.
    RectSetSizeDelta(RectOf(first), {10.0f, 10.0f});
    auto* group = reinterpret_cast<HorizontalOrVerticalLayoutGroupScript*>(AddScript(root, UIScripts::UIClass("VerticalLayoutGroup")));
    // With forced expansion the children would share the spare part of the 200 height, and their
    // preferred heights would not show.
    group->m_ChildForceExpandHeight = false;
    auto* overriding = reinterpret_cast<TestElementOverridesScript*>(AddScript(first, TestClass("TestElementOverrides")));
    overriding->tag = 1;
    overriding->ignores = true;
    overriding->base.m_PreferredHeight = 30.0f;
    AddElement(second)->m_PreferredHeight = 40.0f;
    ForceRebuildLayoutImmediate(RectOf(root));
    // Being ignored keeps the child out of the group's placing, not out of the calculate steps, so
    // both overrides are still recorded.
    EXPECT_EQ(JoinedEvents(), "1:CalcH,1:CalcV");
    // Axis 1 is the vertical one. The ignored child keeps its 10 instead of getting 30.
    EXPECT_EQ(RectSize(RectOf(first), 1), 10.0f) << "the override's ignore answer wins over the field";
    EXPECT_EQ(RectSize(RectOf(second), 1), 40.0f);

    // Turns both answers round: the override now says no and the inherited field says yes. The
    // child must go from 10 to 30, which a read of the field would prevent.
    overriding->ignores = false;
    overriding->base.m_IgnoreLayout = true;
    Events().clear();
    ForceRebuildLayoutImmediate(RectOf(root));
    EXPECT_EQ(JoinedEvents(), "1:CalcH,1:CalcV");
    EXPECT_EQ(RectSize(RectOf(first), 1), 30.0f) << "the field is not read past the override";
    EXPECT_EQ(RectSize(RectOf(second), 1), 40.0f);
}

// Among the components on one rect, those with a negative value drop out, the highest priority
// left decides, and a tie goes to the larger value.
TEST_F(LayoutTest, TheHighestPriorityWithAnOpinionWins)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<int32_t, float>> elements;   // LayoutElement priority and preferred width
        float testSizesWidth;                              // at priority 0; < 0 for none
        float preferred;
    };
    // In the first case 50 at priority 1 beats 100 at priority 0. In the second 80 beats 50 on
    // equal terms. In the third the -1 at priority 1 does not block the 30 at priority 0.
    const Case cases[] = {
        {"priority 1 beats a larger value at 0", {{1, 50.0f}}, 100.0f, 50.0f},
        {"equal priorities take the largest", {{1, 50.0f}, {1, 80.0f}}, -1.0f, 80.0f},
        {"no opinion is skipped", {{1, -1.0f}}, 30.0f, 30.0f},
    };
    for (const Case& c : cases)
    {
        GameObject& go = Object(c.name);
        // Bound by value because the case is const: the calls below take the addresses as void*,
        // which needs non-const variables.
        for (auto [priority, width] : c.elements)
        {
            LayoutElementScript* element = AddElement(go);
            DravikClass* klass = dravik_object_get_class(&element->base.base.base.base.base.header);
            EXPECT_EQ(Call(klass, "set_layoutPriority", element, {&priority}).exception, nullptr);
            EXPECT_EQ(Call(klass, "set_preferredWidth", element, {&width}).exception, nullptr);
        }
        if (c.testSizesWidth >= 0.0f)
        {
            TestLayoutScript* sizes = Add(go, "TestSizes", 9);
            sizes->preferredWidth = c.testSizesWidth;
            // Leaves the minimum without an opinion, so only the preferred width takes part.
            sizes->minWidth = -1.0f;
        }
        EXPECT_EQ(LayoutUtilityGetPreferredSize(RectOf(go), 0), c.preferred) << c.name;
    }
}

TEST_F(LayoutTest, ThePreferredSizeIsAtLeastTheMinSize)
{
    GameObject& go = Object("element");
    LayoutElementScript* element = AddElement(go);
    // The starting values matter to the rule above: a new element outranks a component at priority
    // 0, but has no say until a size is set.
    EXPECT_EQ(element->m_LayoutPriority, 1);
    EXPECT_EQ(element->m_MinWidth, -1.0f);
    element->m_MinWidth = 120.0f;
    element->m_PreferredWidth = 100.0f;
    EXPECT_EQ(LayoutUtilityGetMinSize(RectOf(go), 0), 120.0f);
    // The larger of the two counts: max(120, 100) = 120.
    EXPECT_EQ(LayoutUtilityGetPreferredSize(RectOf(go), 0), 120.0f);
    // On the vertical axis no size was set, and the answer is 0 rather than the -1 that marks a
    // missing opinion.
    EXPECT_EQ(LayoutUtilityGetPreferredSize(RectOf(go), 1), 0.0f);
}

// A changed layout element marks the group above it.
TEST_F(LayoutTest, ALayoutElementsChangeQueuesTheGroupAbove)
{
    GameObject& group = Object("group");
    GameObject& item = Object("item", &group);
    Add(group, "TestGroup", 1);
    LayoutElementScript* element = AddElement(item);
    // Clears what adding the element may have queued, so the next check sees the setter's effect
    // alone.
    Pass();
    float width = 40.0f;
    DravikClass* klass = dravik_object_get_class(&element->base.base.base.base.base.header);
    Call(klass, "set_preferredWidth", element, {&width});
    EXPECT_EQ(QueuedRoots(), (std::vector<RectTransformScript*>{RectOf(group)}));
    Pass();
    // Setting 40 over 40 is no change and must not queue a rebuild.
    Call(klass, "set_preferredWidth", element, {&width});
    EXPECT_TRUE(QueuedRoots().empty());
}
// Elements turned off, turned on or added by a controller in the horizontal
// pass count as they are now in the vertical pass of the same rebuild.
TEST_F(LayoutTest, ElementsChangedDuringARebuildCountAsTheyAreNow)
{
    enum Change { kOff, kOn, kAdded };
    const struct
    {
        const char* name;
        Change change;
        // The expected height of the row. Its elements prefer 20 and 50 at equal priority, so it
        // is 50 while the second one counts and 20 otherwise.
        float height;
    } cases[] = {{"turned off", kOff, 20.0f}, {"turned on", kOn, 50.0f}, {"added", kAdded, 50.0f}};
    for (const auto& c : cases)
    {
        GameObject& root = Object(c.name);
        GameObject& row = Object("row", &root);
        RectSetSizeDelta(RectOf(root), {100.0f, 200.0f});
        auto* group = reinterpret_cast<HorizontalOrVerticalLayoutGroupScript*>(AddScript(root, UIScripts::UIClass("VerticalLayoutGroup")));
        group->m_ChildForceExpandHeight = false;
        // On the root, so its horizontal set step runs within this rebuild, before the heights are
        // calculated.
        Add(root, "TestSwitch", 1);
        AddElement(row)->m_PreferredHeight = 20.0f;
        LayoutElementScript* other = c.change == kAdded ? nullptr : AddElement(row);
        if (other != nullptr)
        {
            other->m_PreferredHeight = 50.0f;
            // Starts in the opposite state to the one the switch brings about: enabled for "turned
            // off", disabled for "turned on".
            VorlaEngineScripts::SetEnabled(&other->base.base.base, c.change == kOff);
        }
        // Captures the loop's locals by reference, so it must be cleared before this iteration
        // ends.
        g_Switch = [&] {
            if (other != nullptr)
                VorlaEngineScripts::SetEnabled(&other->base.base.base, c.change == kOn);
            else
                AddElement(row)->m_PreferredHeight = 50.0f;
        };
        ForceRebuildLayoutImmediate(RectOf(root));
        g_Switch = nullptr;
        EXPECT_EQ(RectSize(RectOf(row), 1), c.height) << c.name;
    }
}

// The sizes a group measured for its children are not reused for placing
// them on the same axis once a controller before it changed the elements:
// the widths follow the change made between the two.
TEST_F(LayoutTest, ElementsChangedBetweenMeasuringAndPlacingCountAsTheyAreNow)
{
    enum Change { kOff, kOn, kSet };
    const struct
    {
        const char* name;
        Change change;
        // Expected widths: turning off drops 50 to 20, turning on raises 20 to 50, and setting
        // raises the second element from 10 to 70, past the first one's 20.
        float width;
    } cases[] = {{"turned off", kOff, 20.0f}, {"turned on", kOn, 50.0f}, {"set", kSet, 70.0f}};
    for (const auto& c : cases)
    {
        GameObject& root = Object(c.name);
        GameObject& row = Object("row", &root);
        RectSetSizeDelta(RectOf(root), {100.0f, 200.0f});
        auto* group = reinterpret_cast<HorizontalOrVerticalLayoutGroupScript*>(AddScript(root, UIScripts::UIClass("VerticalLayoutGroup")));
        // Otherwise the row would be stretched over the 100 width whatever its elements prefer.
        group->m_ChildForceExpandWidth = false;
        // As a self controller on the group's own rect it runs after the group's horizontal
        // calculate step and before its horizontal set step, the gap this test is about.
        Add(root, "TestSwitch", 1);
        AddElement(row)->m_PreferredWidth = 20.0f;
        LayoutElementScript* other = AddElement(row);
        other->m_PreferredWidth = c.change == kSet ? 10.0f : 50.0f;
        VorlaEngineScripts::SetEnabled(&other->base.base.base, c.change != kOn);
        g_Switch = [&] {
            if (c.change == kSet)
            {
                // Uses the property setter rather than the field, so the element reports the
                // change as it would for a script.
                float width = 70.0f;
                Call(dravik_object_get_class(&other->base.base.base.base.base.header), "set_preferredWidth", other, {&width});
            }
            else
                VorlaEngineScripts::SetEnabled(&other->base.base.base, c.change == kOn);
        };
        ForceRebuildLayoutImmediate(RectOf(root));
        g_Switch = nullptr;
        // Axis 0. A width reused from the measuring step would give 50, 20 and 20 for the three
        // cases.
        EXPECT_EQ(RectSize(RectOf(row), 0), c.width) << c.name;
    }
}
} // namespace
