/*
 * Builds layout trees from UI components for tests, runs canvas update passes over them, and reads
 * back queued roots and child positions. Objects made through the fixture are remembered and
 * destroyed at teardown, and marks wait in the shared registry until Pass is called. Property
 * changes go through the runtime's methods by name, with CallOn finding the class that declares
 * them. A small canvas element, SpacingSetter, can be queued to change a group's spacing while a
 * pass is running.
 */
#include "Tests/Scripts/UI/Layout/LayoutTestSupport.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Scripts/UI/Core/CanvasUpdateRegistry.h"
#include "Scripts/UI/Layout/LayoutRebuilder.h"
#include "Scripts/UI/Layout/LayoutRects.h"
#include "Scripts/UI/UIScriptClasses.h"
#include "Scripts/UI/Utility/IndexedSet.h"

namespace UITests
{
namespace
{
using namespace UIScripts;
using namespace VorlaEngineScripts;

// A runtime object that stands in the layout queue like any canvas element. The header must stay
// first, because the object is created and registered through that pointer.
struct SpacingSetter
{
    DravikObject header;
    HorizontalOrVerticalLayoutGroupScript* group;
    float spacing;
};

void SetterRebuild(SpacingSetter* self, int32_t phase)
{
    // The registry calls Rebuild once for each phase; acting in a single one means the spacing is
    // set once per pass.
    if (phase != kCanvasUpdateLayout)
        return;
    // Arguments are handed over by address, so the setter gets the address of a local copy.
    float spacing = self->spacing;
    CallOn(self->group, "set_spacing", {&spacing});
}
// The setter belongs to no game object, so it has no transform to give.
TransformScript* SetterTransform(SpacingSetter*) { return nullptr; }
void SetterNothing(SpacingSetter*) {}
bool SetterDestroyed(SpacingSetter*) { return false; }

constexpr uint32_t kInterfaceMember = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodFinal | kDravikMethodNewSlot;
const DravikFieldDefinition kSetterFields[] = {
    {"group", "VorlaEngine.UI.HorizontalOrVerticalLayoutGroup", offsetof(SpacingSetter, group)},
};
const DravikMethodDefinition kSetterMethods[] = {
    {"Rebuild", "System.Void", "VorlaEngine.UI.CanvasUpdate", kInterfaceMember, DravikInstanceThunkFor<&SetterRebuild>},
    {"get_transform", "VorlaEngine.Transform", "", kInterfaceMember | kDravikMethodSpecialName, DravikInstanceThunkFor<&SetterTransform>},
    {"LayoutComplete", "System.Void", "", kInterfaceMember, DravikInstanceThunkFor<&SetterNothing>},
    {"GraphicUpdateComplete", "System.Void", "", kInterfaceMember, DravikInstanceThunkFor<&SetterNothing>},
    {"IsDestroyed", "System.Boolean", "", kInterfaceMember, DravikInstanceThunkFor<&SetterDestroyed>},
};
const char* const kSetterInterfaces[] = {"VorlaEngine.UI.ICanvasElement"};
// The size covers the spacing field too, though only the group reference is declared to the
// runtime.
const DravikClassDefinition kClasses[] = {
    {"UITests", "SpacingSetter", nullptr, kDravikClassPublic, sizeof(SpacingSetter), kSetterFields, kSetterMethods, {}, kSetterInterfaces},
};
} // namespace

void LayoutFixture::SetUp()
{
    InitializeBatchDelete();
    // Registers once per process, and only after the UI classes exist, since the setter refers to
    // a group class and implements a UI interface.
    static const bool registered = (EnsureUIClasses(), dravik_image_add_classes(dravik_image_register("ScriptingTests.dll"), kClasses));
    (void)registered;
    Pass();
    Events().clear();
}

void LayoutFixture::TearDown()
{
    // Newest first, so children are destroyed before the parents they were made under.
    for (auto it = objects.rbegin(); it != objects.rend(); ++it)
        DestroyNow(**it);
    Pass();
    CleanupBatchDelete();
}

void LayoutFixture::Pass()
{
    CanvasUpdateRegistryPerformUpdate(CanvasUpdateRegistryInstance());
}

GameObject& LayoutFixture::Object(const char* name, GameObject* parent)
{
    objects.push_back(&NewUIObject(name, parent));
    return *objects.back();
}

DravikObject* LayoutFixture::AddUI(GameObject& go, const char* className)
{
    return AddScript(go, UIClass(className));
}

// The cast is not checked, so className has to name a class derived from
// HorizontalOrVerticalLayoutGroup.
HorizontalOrVerticalLayoutGroupScript* LayoutFixture::AddGroup(GameObject& go, const char* className)
{
    return reinterpret_cast<HorizontalOrVerticalLayoutGroupScript*>(AddUI(go, className));
}

LayoutElementScript* LayoutFixture::AddElement(GameObject& go)
{
    return reinterpret_cast<LayoutElementScript*>(AddUI(go, "LayoutElement"));
}

std::vector<RectTransformScript*> LayoutFixture::QueuedRoots()
{
    std::vector<RectTransformScript*> roots;
    IndexedSetScript* queue = CanvasUpdateRegistryInstance()->m_LayoutRebuildQueue;
    // Every entry is read as a LayoutRebuilder, so do not call this while a SpacingSetter is
    // queued.
    for (int32_t i = 0; i < IndexedSetCount(queue); ++i)
        roots.push_back(reinterpret_cast<LayoutRebuilderScript*>(IndexedSetGet(queue, i))->m_Root);
    return roots;
}

// Climbs from the target's class to the first one that has the method with this argument count, so
// set_spacing is found on a base class when called for a derived group.
Outcome CallOn(void* target, const char* name, std::vector<void*> arguments)
{
    DravikClass* klass = dravik_object_get_class(static_cast<DravikObject*>(target));
    while (klass != nullptr && dravik_class_get_method_from_name(klass, name, static_cast<int>(arguments.size())) == nullptr)
        klass = dravik_class_get_parent(klass);
    // With no match anywhere, the call is still made on the target's own class, leaving the
    // outcome to Call.
    if (klass == nullptr)
        klass = dravik_object_get_class(static_cast<DravikObject*>(target));
    return Call(klass, name, target, std::move(arguments));
}

void SetSize(GameObject& go, Vector2Script size)
{
    RectSetSizeDelta(RectOf(go), size);
}

void SetPadding(LayoutGroupScript* group, int32_t left, int32_t right, int32_t top, int32_t bottom)
{
    // Changes the group's existing padding object in place, one edge at a time; no setter of the
    // group itself is called.
    DravikClass* klass = ScriptClassOf<RectOffsetScript>();
    Call(klass, "set_left", group->m_Padding, {&left});
    Call(klass, "set_right", group->m_Padding, {&right});
    Call(klass, "set_top", group->m_Padding, {&top});
    Call(klass, "set_bottom", group->m_Padding, {&bottom});
}

float LeftInParent(GameObject& child)
{
    RectTransformScript* rect = RectOf(child);
    const RectScript own = RectOfTransform(rect);
    const Vector2Script position = RectTransformGetAnchoredPosition(rect);
    // The rect's minimum is relative to its pivot. With width 40, a centred pivot and x = 30, the
    // left edge is 30 - 20 = 10.
    return position.x + own.m_XMin;   // the anchor sits on the parent's left edge
}

float TopInParent(GameObject& child)
{
    RectTransformScript* rect = RectOf(child);
    const RectScript own = RectOfTransform(rect);
    const Vector2Script position = RectTransformGetAnchoredPosition(rect);
    // Y points up, so the sum is the top edge, and negating it gives the distance downwards. With
    // height 20, a centred pivot and y = -15: -(-15 - 10 + 20) = 5.
    return -(position.y + own.m_YMin + own.m_Height);   // the anchor sits on the parent's top edge
}

// Changes nothing at once: the new spacing is applied when the next pass reaches the queued
// setter.
void SetSpacingDuringLayout(HorizontalOrVerticalLayoutGroupScript* group, float spacing)
{
    auto* setter = reinterpret_cast<SpacingSetter*>(dravik_object_new(TestClass("SpacingSetter")));
    setter->group = group;
    setter->spacing = spacing;
    TryRegisterCanvasElementForLayoutRebuild(&setter->header);
}
} // namespace UITests
