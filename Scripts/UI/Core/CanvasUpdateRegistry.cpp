/*
 * Collects UI elements that need a layout or graphic rebuild and works through them when the
 * canvas module announces that canvases are about to render. Elements enter one of two queues
 * through the register functions; the update then drops dead entries, sorts the layout queue by
 * depth, runs the layout phases, lets the clippers cull and runs the graphic phases. Each queue is
 * emptied after its elements are told they are complete. Two flags on the single registry object
 * mark which half is running and decide which queue changes are refused. The first use of the
 * registry creates it and subscribes it to the canvas event.
 */
#include "Scripts/UI/Core/CanvasUpdateRegistry.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Scripts/Engine/LoggingScripts.h"
#include "Scripts/Engine/TransformScripts.h"
#include "Scripts/Engine/UISystemProfilerApiScripts.h"
#include "Scripts/UI/Core/ClipperRegistry.h"
#include "Scripts/UI/UIScriptClasses.h"

#include <array>
#include <string>

namespace UIScripts
{
namespace
{
using namespace VorlaEngineScripts;

// Native view of the class's static storage. The field table publishes these offsets and the class
// table this size, so all three have to change together.
struct CanvasUpdateRegistryStatics
{
    CanvasUpdateRegistryScript* s_Instance;
    DravikObject* s_SortLayoutFunction;   // Comparison<ICanvasElement>
};

DravikClass* RegistryClass()
{
    static DravikClass* const klass = UIClass("CanvasUpdateRegistry");
    return klass;
}

CanvasUpdateRegistryStatics& Statics()
{
    return *static_cast<CanvasUpdateRegistryStatics*>(dravik_class_get_static_data(RegistryClass()));
}

// Looks the method up on the interface; the virtual call then picks the implementation of the
// element's own class. Callers keep the result in a static, so the name is searched once.
DravikMethod* ElementMethod(const char* name, int parameters)
{
    return UIMethod("ICanvasElement", name, parameters);
}

TransformScript* ElementTransform(DravikObject* element)
{
    static DravikMethod* const method = ElementMethod("get_transform", 0);
    return reinterpret_cast<TransformScript*>(CallVirtual(method, element));
}

void LayoutComplete(DravikObject* element)
{
    static DravikMethod* const method = ElementMethod("LayoutComplete", 0);
    CallVirtual(method, element);
}

void GraphicUpdateComplete(DravikObject* element)
{
    static DravikMethod* const method = ElementMethod("GraphicUpdateComplete", 0);
    CallVirtual(method, element);
}

// Asks the element through its interface, so it also works for elements that are not engine
// objects.
bool ElementIsDestroyed(DravikObject* element)
{
    static DravikMethod* const method = ElementMethod("IsDestroyed", 0);
    return dravik_runtime_invoke_virtual_result<bool>(method, element, nullptr);
}

// Object's ToString is called virtually, so an element that overrides it supplies its own text for
// the log.
std::string Text(DravikObject* element)
{
    static DravikMethod* const toString =
        dravik_class_get_method_from_name(dravik_class_from_name(dravik_get_corlib(), "System", "Object"), "ToString", 0);
    return dravik_string_to_utf8(reinterpret_cast<DravikString*>(CallVirtual(toString, element)));
}

DravikClass* EngineObjectClass()
{
    static DravikClass* const klass =
        dravik_class_from_name(dravik_image_loaded("VorlaEngine.CoreModule.dll"), "VorlaEngine", "Object");
    return klass;
}

// An element that is not an engine object counts as valid as soon as the reference is non-null. An
// engine object can be destroyed while references to it remain, so it must also compare unequal to
// null by the engine's own comparison.
bool ObjectValidForUpdate(DravikObject* element)
{
    if (element == nullptr)
        return false;
    if (dravik_object_isinst(element, EngineObjectClass()) == nullptr)
        return true;
    return !CompareBaseObjects(reinterpret_cast<ObjectScript*>(element), nullptr);
}

// Depth in the hierarchy: 0 for a root or for a transform that compares equal to null, 1 for a
// child of a root, and so on.
int32_t ParentCount(TransformScript* child)
{
    if (CompareBaseObjects(reinterpret_cast<ObjectScript*>(child), nullptr))
        return 0;
    int32_t count = 0;
    for (TransformScript* parent = TransformGetParent(child); parent != nullptr; parent = TransformGetParent(parent))
        ++count;
    return count;
}

// Negative puts x first, so shallower elements come before deeper ones: depths 1 and 3 give -2.
// Parents are therefore rebuilt ahead of their children within a phase. Both counts are
// non-negative, so the subtraction cannot overflow.
int32_t SortLayoutList(DravikObject* x, DravikObject* y)
{
    return ParentCount(ElementTransform(x)) - ParentCount(ElementTransform(y));
}

void CleanInvalidItems(CanvasUpdateRegistryScript* self)
{
    // Walks from the end so that a removal disturbs only places already visited and the lower
    // indices still to come stay valid.
    for (int32_t i = IndexedSetCount(self->m_LayoutRebuildQueue) - 1; i >= 0; --i)
    {
        DravikObject* item = IndexedSetGet(self->m_LayoutRebuildQueue, i);
        // A null entry is dropped silently, as there is no object to notify.
        if (item == nullptr)
        {
            IndexedSetRemoveAt(self->m_LayoutRebuildQueue, i);
            continue;
        }
        if (ElementIsDestroyed(item))
        {
            // The element leaves the queue before its callback runs, so it is no longer registered
            // when it hears that its layout is complete.
            IndexedSetRemoveAt(self->m_LayoutRebuildQueue, i);
            LayoutComplete(item);
        }
    }
    // The same sweep for the other queue, ending in the graphic callback. An element waiting in
    // both queues gets both callbacks.
    for (int32_t i = IndexedSetCount(self->m_GraphicRebuildQueue) - 1; i >= 0; --i)
    {
        DravikObject* item = IndexedSetGet(self->m_GraphicRebuildQueue, i);
        if (item == nullptr)
        {
            IndexedSetRemoveAt(self->m_GraphicRebuildQueue, i);
            continue;
        }
        if (ElementIsDestroyed(item))
        {
            IndexedSetRemoveAt(self->m_GraphicRebuildQueue, i);
            GraphicUpdateComplete(item);
        }
    }
}

// The count is read again before every step: elements registered meanwhile
// are rebuilt in the same pass, from the phase that is running.
void RunPhase(IndexedSetScript* queue, CanvasUpdate phase)
{
    static DravikMethod* const rebuild = ElementMethod("Rebuild", 1);
    for (int32_t i = 0; i < IndexedSetCount(queue); ++i)
    {
        DravikObject* element = IndexedSetGet(queue, i);
        // Checked again in every phase, because an earlier Rebuild may have destroyed an element
        // that was alive when the queue was cleaned.
        if (!ObjectValidForUpdate(element))
            continue;
        // The script enum is backed by Int32 and passed by address, so the phase is copied into a
        // variable of exactly that size.
        int32_t executing = phase;
        void* arguments[] = {&executing};
        DravikObject* ignored = nullptr;
        // An exception from one element is logged with its transform as context, and the loop goes
        // on, so the remaining elements still get their rebuild.
        if (DravikObject* exception = CallVirtualCatching(rebuild, element, arguments, ignored))
            DebugLogException(exception, reinterpret_cast<ObjectScript*>(ElementTransform(element)));
    }
}

// Only writes the log entry; the caller does the refusing by leaving its queue untouched.
void RefuseDuring(const char* what, DravikObject* element)
{
    const std::string message = "Cannot " + std::string(what) + " " + Text(element) + " while its rebuild phases are running.";
    DebugLogText(kScriptLogError, message.c_str());
}

// The queues exist before the handler is added, so an update raised right after subscribing finds
// both of them.
void Construct(CanvasUpdateRegistryScript* self)
{
    DravikClass* elementClass = UIClass("ICanvasElement");
    self->m_LayoutRebuildQueue = NewIndexedSet(elementClass);
    self->m_GraphicRebuildQueue = NewIndexedSet(elementClass);
    DravikImage* uiModule = dravik_image_loaded("VorlaEngine.UIModule.dll");
    DravikClass* canvas = dravik_class_from_name(uiModule, "VorlaEngine", "Canvas");
    DravikClass* handlerClass = dravik_class_from_name(uiModule, "VorlaEngine", "Canvas/WillRenderCanvases");
    // Binds the delegate to this registry and finds PerformUpdate by name, so the entry in the
    // method table must keep that spelling.
    DravikObject* handler = dravik_delegate_new(handlerClass, &self->header, dravik_class_get_method_from_name(RegistryClass(), "PerformUpdate", 0));
    void* arguments[] = {handler};
    dravik_runtime_invoke(dravik_class_get_method_from_name(canvas, "add_willRenderCanvases", 1), nullptr, arguments, nullptr);
}

// Fills the script-visible comparison field. The native update does not go through this delegate;
// it hands SortLayoutList to the sort directly.
void StaticConstructor()
{
    static DravikClass* const comparison = dravik_class_inflate(
        dravik_class_from_name(dravik_get_corlib(), "System", "Comparison`1"), std::array<DravikClass*, 1>{UIClass("ICanvasElement")});
    Statics().s_SortLayoutFunction =
        dravik_delegate_new(comparison, nullptr, dravik_class_get_method_from_name(RegistryClass(), "SortLayoutList", 2));
}

void PerformUpdateManaged(CanvasUpdateRegistryScript* self)
{
    CanvasUpdateRegistryPerformUpdate(self);
}

// Drops the result, since the script method returns void; a caller that needs to know whether the
// element was added uses the Try form.
void RegisterForLayout(DravikObject* element)
{
    TryRegisterCanvasElementForLayoutRebuild(element);
}

void RegisterForGraphic(DravikObject* element)
{
    TryRegisterCanvasElementForGraphicRebuild(element);
}

constexpr uint32_t kAbstract = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodAbstract | kDravikMethodNewSlot;
constexpr uint32_t kPublicStatic = kDravikMethodPublic | kDravikMethodStatic;
constexpr uint32_t kPrivateStatic = kDravikMethodPrivate | kDravikMethodStatic;
constexpr const char* kElement = "VorlaEngine.UI.ICanvasElement";

// Interface slots have no native body, hence the null thunks; implementing classes supply the code
// that the virtual calls above reach.
const DravikMethodDefinition kElementMethods[] = {
    {"Rebuild", "System.Void", "VorlaEngine.UI.CanvasUpdate", kAbstract, nullptr},
    {"get_transform", "VorlaEngine.Transform", "", kAbstract | kDravikMethodSpecialName, nullptr},
    {"LayoutComplete", "System.Void", "", kAbstract, nullptr},
    {"GraphicUpdateComplete", "System.Void", "", kAbstract, nullptr},
    {"IsDestroyed", "System.Boolean", "", kAbstract, nullptr},
};
// These numbers reach script Rebuild methods as plain integers, so they have to agree with the
// native phase constants. MaxUpdateValue is one past the last phase and is never run here.
const DravikFieldDefinition kCanvasUpdateFields[] = {
    VORLA_ENUM_MEMBER("VorlaEngine.UI.CanvasUpdate", "Prelayout", 0),
    VORLA_ENUM_MEMBER("VorlaEngine.UI.CanvasUpdate", "Layout", 1),
    VORLA_ENUM_MEMBER("VorlaEngine.UI.CanvasUpdate", "PostLayout", 2),
    VORLA_ENUM_MEMBER("VorlaEngine.UI.CanvasUpdate", "PreRender", 3),
    VORLA_ENUM_MEMBER("VorlaEngine.UI.CanvasUpdate", "LatePreRender", 4),
    VORLA_ENUM_MEMBER("VorlaEngine.UI.CanvasUpdate", "MaxUpdateValue", 5),
};
// Offsets of the two static fields count from the statics struct, the others from the registry
// object itself.
const DravikFieldDefinition kRegistryFields[] = {
    {"s_Instance", "VorlaEngine.UI.CanvasUpdateRegistry", offsetof(CanvasUpdateRegistryStatics, s_Instance),
     kDravikFieldPrivate | kDravikFieldStatic},
    {"s_SortLayoutFunction", "System.Comparison`1<VorlaEngine.UI.ICanvasElement>", offsetof(CanvasUpdateRegistryStatics, s_SortLayoutFunction),
     kDravikFieldPrivate | kDravikFieldStatic | kDravikFieldInitOnly},
    {"m_PerformingLayoutUpdate", "System.Boolean", offsetof(CanvasUpdateRegistryScript, m_PerformingLayoutUpdate), kDravikFieldPrivate},
    {"m_PerformingGraphicUpdate", "System.Boolean", offsetof(CanvasUpdateRegistryScript, m_PerformingGraphicUpdate), kDravikFieldPrivate},
    {"m_LayoutRebuildQueue", "VorlaEngine.UI.Collections.IndexedSet`1<VorlaEngine.UI.ICanvasElement>",
     offsetof(CanvasUpdateRegistryScript, m_LayoutRebuildQueue), kDravikFieldPrivate | kDravikFieldInitOnly},
    {"m_GraphicRebuildQueue", "VorlaEngine.UI.Collections.IndexedSet`1<VorlaEngine.UI.ICanvasElement>",
     offsetof(CanvasUpdateRegistryScript, m_GraphicRebuildQueue), kDravikFieldPrivate | kDravikFieldInitOnly},
};
// PerformUpdate and SortLayoutList are also looked up by these names when the delegates are built,
// so renaming an entry means changing those lookups too.
const DravikMethodDefinition kRegistryMethods[] = {
    {".cctor", "System.Void", "", kPrivateStatic, DravikThunkFor<&StaticConstructor>},
    {".ctor", "System.Void", "", kDravikMethodFamily | kDravikMethodSpecialName, DravikInstanceThunkFor<&Construct>},
    {"get_instance", "VorlaEngine.UI.CanvasUpdateRegistry", "", kPublicStatic | kDravikMethodSpecialName,
     DravikThunkFor<&CanvasUpdateRegistryInstance>},
    {"ObjectValidForUpdate", "System.Boolean", kElement, kPrivateStatic, DravikThunkFor<&ObjectValidForUpdate>},
    {"PerformUpdate", "System.Void", "", kDravikMethodPrivate, DravikInstanceThunkFor<&PerformUpdateManaged>},
    {"ParentCount", "System.Int32", "VorlaEngine.Transform", kPrivateStatic, DravikThunkFor<&ParentCount>},
    {"SortLayoutList", "System.Int32", "VorlaEngine.UI.ICanvasElement,VorlaEngine.UI.ICanvasElement", kPrivateStatic,
     DravikThunkFor<&SortLayoutList>},
    {"RegisterCanvasElementForLayoutRebuild", "System.Void", kElement, kPublicStatic, DravikThunkFor<&RegisterForLayout>},
    {"TryRegisterCanvasElementForLayoutRebuild", "System.Boolean", kElement, kPublicStatic,
     DravikThunkFor<&TryRegisterCanvasElementForLayoutRebuild>},
    {"RegisterCanvasElementForGraphicRebuild", "System.Void", kElement, kPublicStatic, DravikThunkFor<&RegisterForGraphic>},
    {"TryRegisterCanvasElementForGraphicRebuild", "System.Boolean", kElement, kPublicStatic,
     DravikThunkFor<&TryRegisterCanvasElementForGraphicRebuild>},
    {"UnRegisterCanvasElementForRebuild", "System.Void", kElement, kPublicStatic, DravikThunkFor<&UnRegisterCanvasElementForRebuild>},
    {"IsRebuildingLayout", "System.Boolean", "", kPublicStatic, DravikThunkFor<&IsRebuildingLayout>},
    {"IsRebuildingGraphics", "System.Boolean", "", kPublicStatic, DravikThunkFor<&IsRebuildingGraphics>},
};
const DravikClassDefinition kClasses[] = {
    {kUINamespace, "CanvasUpdate", "System.Enum", kDravikClassPublic | kDravikClassSealed, 0, kCanvasUpdateFields, {}, {}, {}, nullptr, 0,
     "System.Int32"},
    {kUINamespace, "ICanvasElement", nullptr, kDravikClassPublic | kDravikClassInterface | kDravikClassAbstract, 0, {}, kElementMethods},
    {kUINamespace, "CanvasUpdateRegistry", nullptr, kDravikClassPublic, sizeof(CanvasUpdateRegistryScript), kRegistryFields, kRegistryMethods,
     {}, {}, nullptr, sizeof(CanvasUpdateRegistryStatics)},
};
} // namespace

// Creates the registry on first use, which also starts its subscription to the canvas event.
CanvasUpdateRegistryScript* CanvasUpdateRegistryInstance()
{
    CanvasUpdateRegistryStatics& statics = Statics();
    if (statics.s_Instance == nullptr)
    {
        auto* instance = reinterpret_cast<CanvasUpdateRegistryScript*>(dravik_object_new(RegistryClass()));
        // Stored before Construct runs, so a request for the instance made during construction
        // gets this object and does not build a second one.
        statics.s_Instance = instance;
        Construct(instance);
    }
    return statics.s_Instance;
}

// Accepted even while layout is running, because RunPhase rereads the count. An element added
// during the Layout phase misses Prelayout but still gets Layout and PostLayout, and it joins
// after the sort, so its depth is not taken into account.
bool TryRegisterCanvasElementForLayoutRebuild(DravikObject* element)
{
    return IndexedSetAddUnique(CanvasUpdateRegistryInstance()->m_LayoutRebuildQueue, element);
}

bool TryRegisterCanvasElementForGraphicRebuild(DravikObject* element)
{
    CanvasUpdateRegistryScript* self = CanvasUpdateRegistryInstance();
    // Refused only during the graphic half. During layout and culling the graphic queue has not
    // been started, so an element added then is still rebuilt in the same update.
    if (self->m_PerformingGraphicUpdate)
    {
        const std::string message =
            "Trying to add " + Text(element) + " for graphic rebuild while the graphic rebuild phases are running. This is not supported.";
        DebugLogText(kScriptLogError, message.c_str());
        return false;
    }
    return IndexedSetAddUnique(self->m_GraphicRebuildQueue, element);
}

// Raises on null before touching anything. The two queues are judged separately: a call made
// during layout logs an error and leaves the layout queue alone, yet still completes and removes
// the element on the graphic side.
void UnRegisterCanvasElementForRebuild(DravikObject* element)
{
    dravik_raise_if_null(element);
    CanvasUpdateRegistryScript* self = CanvasUpdateRegistryInstance();
    if (self->m_PerformingLayoutUpdate)
    {
        RefuseDuring("remove", element);
    }
    else
    {
        // The callback runs whether or not the element was queued, so implementations have to
        // accept it without a preceding rebuild.
        LayoutComplete(element);
        IndexedSetRemove(self->m_LayoutRebuildQueue, element);
    }
    if (self->m_PerformingGraphicUpdate)
    {
        RefuseDuring("remove", element);
    }
    else
    {
        GraphicUpdateComplete(element);
        IndexedSetRemove(self->m_GraphicRebuildQueue, element);
    }
}

// Asking creates the registry if there is none yet. The answer stays true through the
// LayoutComplete calls, not just the rebuild phases.
bool IsRebuildingLayout()
{
    return CanvasUpdateRegistryInstance()->m_PerformingLayoutUpdate;
}

bool IsRebuildingGraphics()
{
    return CanvasUpdateRegistryInstance()->m_PerformingGraphicUpdate;
}

void CanvasUpdateRegistryPerformUpdate(CanvasUpdateRegistryScript* self)
{
    UISystemProfilerApiBeginSample(kUISampleLayout);
    // Has to come before the sort, which asks each queued element for its transform and would
    // otherwise meet null entries.
    CleanInvalidItems(self);

    self->m_PerformingLayoutUpdate = true;
    // Sorted once for all three phases, so they share one parent-first order.
    IndexedSetSort(self->m_LayoutRebuildQueue, &SortLayoutList);
    // A phase finishes for the whole queue before the next begins, so by PostLayout every element
    // has had its turn at Layout.
    for (CanvasUpdate phase : {kCanvasUpdatePrelayout, kCanvasUpdateLayout, kCanvasUpdatePostLayout})
        RunPhase(self->m_LayoutRebuildQueue, phase);
    // Completion is reported before the queue is cleared and with the flag still up, so an
    // unregister call from a callback is refused and cannot shift the entries under this loop.
    for (int32_t i = 0; i < IndexedSetCount(self->m_LayoutRebuildQueue); ++i)
        LayoutComplete(IndexedSetGet(self->m_LayoutRebuildQueue, i));
    IndexedSetClear(self->m_LayoutRebuildQueue);
    self->m_PerformingLayoutUpdate = false;

    // Runs between the halves: clipping sees the rectangles that layout has settled, and the
    // graphic queue is still open to whatever culling marks for rebuild.
    ClipperRegistryCull(ClipperRegistryInstance());

    self->m_PerformingGraphicUpdate = true;
    // The graphic queue is not sorted; its two phases run in the order the queue holds.
    for (CanvasUpdate phase : {kCanvasUpdatePreRender, kCanvasUpdateLatePreRender})
        RunPhase(self->m_GraphicRebuildQueue, phase);
    for (int32_t i = 0; i < IndexedSetCount(self->m_GraphicRebuildQueue); ++i)
        GraphicUpdateComplete(IndexedSetGet(self->m_GraphicRebuildQueue, i));
    IndexedSetClear(self->m_GraphicRebuildQueue);
    self->m_PerformingGraphicUpdate = false;
    // Closes the sample opened at the top, which therefore covers layout, culling and graphics
    // together.
    UISystemProfilerApiEndSample(kUISampleLayout);
}

std::span<const DravikClassDefinition> GetCanvasUpdateScriptClasses()
{
    return kClasses;
}
} // namespace UIScripts
