/*
 * Defines two managed scheduler classes and runs both through one set of helpers that take the
 * class or the queue pair as arguments. An element enters through Register, which adds it to an
 * ordered list and its instance ID to a dictionary; the callbacks hooked by the two constructors
 * end in RebuildPass, which works through the lists and empties them. List and dictionary have to
 * change together, since an ID left behind without its list entry would make later registrations
 * of that element return false. Each singleton lives in its class's managed static data, and the
 * tables near the end expose methods and fields to the runtime by name.
 */
#include "Scripts/RichText/Text/UpdateManager.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Scripts/Engine/LoggingScripts.h"
#include "Scripts/Engine/ObjectScripts.h"
#include "Scripts/Engine/RenderingScripts.h"
#include "Scripts/RichText/Core/TextConstants.h"
#include "Scripts/RichText/RichTextScriptClasses.h"
#include "Scripts/RichText/Text/Text.h"
#include "Scripts/UI/Core/CanvasUpdateRegistry.h"
#include "Scripts/UI/UIScriptClasses.h"

namespace Scrivo
{
namespace
{
using namespace VorlaEngineScripts;

// Native view of a scheduler class's static field block. Both classes use this shape, but each has
// a block of its own, so the two singletons never share a slot.
struct SchedulerStatics
{
    RebuildQueuesScript* s_Instance;
};

// The lookup by name runs on the first call and its result is kept in the function's static.
DravikClass* ManagerClass()
{
    static DravikClass* const klass = RichTextClass("SCV_UpdateManager");
    return klass;
}

DravikClass* RegistryClass()
{
    static DravikClass* const klass = RichTextClass("SCV_UpdateRegistry");
    return klass;
}

// Returns a reference into the runtime's own block rather than a copy, so an assignment to
// s_Instance through it is what the managed static field holds.
SchedulerStatics& StaticsOf(DravikClass* klass)
{
    return *static_cast<SchedulerStatics*>(dravik_class_get_static_data(klass));
}

DravikClass* CorlibClass(const char* name)
{
    return dravik_class_from_name(dravik_get_corlib(), "System", name);
}

// Only the lists depend on elementClass; the lookups map instance IDs to instance IDs for both
// schedulers.
void MakeQueues(RebuildQueuesScript* self, DravikClass* elementClass)
{
    DravikClass* int32 = CorlibClass("Int32");
    self->m_LayoutRebuildQueue = dravik_list_new(elementClass, 0);
    self->m_LayoutQueueLookup = dravik_dictionary_new(int32, int32);
    self->m_GraphicRebuildQueue = dravik_list_new(elementClass, 0);
    self->m_GraphicQueueLookup = dravik_dictionary_new(int32, int32);
}

// The element's instance ID; a null or a non-engine object raises.
int32_t IdentityOf(DravikObject* element)
{
    static DravikClass* const engineObject =
        dravik_class_from_name(dravik_image_loaded("VorlaEngine.CoreModule.dll"), "VorlaEngine", "Object");
    // The type test gives null for an object of another class, so a single null check covers both
    // bad inputs before the pointer is reinterpreted as an engine object.
    dravik_raise_if_null(element != nullptr ? dravik_object_isinst(element, engineObject) : nullptr);
    return GetInstanceID(reinterpret_cast<ObjectScript*>(element));
}

// Returns true only when the element was newly queued. For an element with ID 42, the first call
// stores 42 in the lookup, appends to the list and returns true; a second call before the next
// clear finds 42 and returns false with the list unchanged.
bool Register(DravikObject* queue, DravikObject* lookup, DravikObject* element)
{
    // Taken before anything is written, because this call can raise and must not leave the list
    // and the lookup out of step.
    int32_t id = IdentityOf(element);
    int32_t found = 0;
    if (dravik_dictionary_try_get(lookup, &id, &found))
        return false;
    // The value merely repeats the key; what counts is whether the key is present.
    dravik_dictionary_set(lookup, &id, &id);
    dravik_list_add(queue, element);
    return true;
}

// The two schedulers' lists are of different classes: the methods are looked up per call.
void RemoveFirst(DravikObject* queue, DravikObject* element)
{
    // An object argument is passed as the reference itself, unlike the integer in RunQueue, which
    // is passed by its address. Removing the first match is enough because Register admits an
    // element once per queue, and List.Remove does nothing when there is no match.
    void* params[] = {element};
    dravik_runtime_invoke(dravik_class_get_method_from_name(dravik_object_get_class(queue), "Remove", 1), queue, params, nullptr);
}

void ClearLookup(DravikObject* lookup)
{
    dravik_runtime_invoke(dravik_class_get_method_from_name(dravik_object_get_class(lookup), "Clear", 0), lookup, nullptr, nullptr);
}

// Takes the element out of both queues without asking which one holds it, so it also works for an
// element queued in one or in neither. The list removal is a linear search, the lookup removal
// goes by key.
void Unregister(RebuildQueuesScript* self, DravikObject* element)
{
    int32_t id = IdentityOf(element);
    RemoveFirst(self->m_GraphicRebuildQueue, element);
    dravik_dictionary_remove(self->m_GraphicQueueLookup, &id);
    RemoveFirst(self->m_LayoutRebuildQueue, element);
    dravik_dictionary_remove(self->m_LayoutQueueLookup, &id);
}

// The count is read before every step, so an element registered by another's
// Rebuild is reached in the same pass. A raising Rebuild leaves the queue as
// it is and raises on to the callback's caller.
void RunQueue(DravikObject* queue, DravikObject* lookup, UIScripts::CanvasUpdate phase)
{
    // Resolved once on the interface; the virtual call then picks the implementation of each
    // element's own class.
    static DravikMethod* const rebuild = UIScripts::UIMethod("ICanvasElement", "Rebuild", 1);
    for (int32_t i = 0; i < dravik_list_count(queue); ++i)
    {
        // The slot address is fetched again on each turn, since a registration made inside Rebuild
        // can make the list move to a larger array.
        DravikObject* element = *static_cast<DravikObject**>(dravik_list_element_addr(queue, i));
        int32_t executing = phase;
        void* arguments[] = {&executing};
        DravikObject* ignored = nullptr;
        if (DravikObject* exception = UIScripts::CallVirtualCatching(rebuild, element, arguments, ignored))
            dravik_raise_exception(exception);
    }
    // The IDs stay in the lookup until the whole list has run, so an element that registers itself
    // again for this queue from its own Rebuild is refused and cannot keep the loop going. With
    // the list [A, B], B registering A gets false, while B registering a new C makes the count 3
    // and C runs at index 2. An empty queue skips both clears, which is the usual case for a
    // frame's later cameras.
    if (dravik_list_count(queue) > 0)
    {
        dravik_list_clear(queue);
        ClearLookup(lookup);
    }
}

// Layout goes first, so an element that a layout Rebuild registers for graphics is still handled
// in this pass. The other way round it waits: a layout registration made during the graphic phase
// stays queued until the next pass. An exception in the layout queue means the graphic queue is
// not reached.
void RebuildPass(RebuildQueuesScript* self)
{
    RunQueue(self->m_LayoutRebuildQueue, self->m_LayoutQueueLookup, UIScripts::kCanvasUpdatePrelayout);
    RunQueue(self->m_GraphicRebuildQueue, self->m_GraphicQueueLookup, UIScripts::kCanvasUpdatePreRender);
}

// Creates the object on first use and returns the same one afterwards. The constructor also hooks
// the engine callback, so going through this function is what keeps the hook to one per class.
RebuildQueuesScript* InstanceOf(DravikClass* klass)
{
    SchedulerStatics& statics = StaticsOf(klass);
    if (statics.s_Instance == nullptr)
    {
        auto* instance = reinterpret_cast<RebuildQueuesScript*>(dravik_object_new(klass));
        dravik_runtime_invoke(dravik_class_get_method_from_name(klass, ".ctor", 0), instance, nullptr, nullptr);
        // Stored only after the constructor has run, so the static field does not expose an object
        // without its queues.
        statics.s_Instance = instance;
    }
    return statics.s_Instance;
}

// The delegate is bound to this instance as its target. Combining with the present value keeps
// handlers that others have added, and the combined delegate has to be written back to take
// effect.
void ConstructManager(RebuildQueuesScript* self)
{
    MakeQueues(self, TextClass());
    DravikClass* callback = dravik_class_from_name(dravik_image_loaded("VorlaEngine.CoreModule.dll"), "VorlaEngine", "Camera/CameraCallback");
    DravikObject* handler = dravik_delegate_new(callback, &self->header, dravik_class_get_method_from_name(ManagerClass(), "OnCameraPreCull", 1));
    CameraStatics& cameras = CameraCallbacks();
    cameras.onPreCull = dravik_delegate_combine(cameras.onPreCull, handler);
}

// The handler is a static method, hence the null target; it finds the queues through instance().
// The subscription goes through the event's add accessor, where the camera callback above is a
// plain field.
void ConstructRegistry(RebuildQueuesScript* self)
{
    MakeQueues(self, UIScripts::UIClass("ICanvasElement"));
    DravikImage* uiModule = dravik_image_loaded("VorlaEngine.UIModule.dll");
    DravikClass* canvas = dravik_class_from_name(uiModule, "VorlaEngine", "Canvas");
    DravikClass* willRender = dravik_class_from_name(uiModule, "VorlaEngine", "Canvas/WillRenderCanvases");
    DravikObject* handler =
        dravik_delegate_new(willRender, nullptr, dravik_class_get_method_from_name(RegistryClass(), "PerformUpdateForCanvasRendererObjects", 0));
    void* arguments[] = {handler};
    dravik_runtime_invoke(dravik_class_get_method_from_name(canvas, "add_willRenderCanvases", 1), nullptr, arguments, nullptr);
}

// Neither argument is used: the pass covers the whole singleton's queues, whichever camera
// triggered it.
void OnCameraPreCull(RebuildQueuesScript*, DravikObject*)
{
    SCV_UpdateManager::DoRebuilds();
}

constexpr uint32_t kPublicStatic = kDravikMethodPublic | kDravikMethodStatic;
// Family access makes the constructors protected for managed code; InstanceOf reaches them by name
// instead.
constexpr uint32_t kCtor = kDravikMethodFamily | kDravikMethodSpecialName;
constexpr uint32_t kPrivateStaticField = kDravikFieldPrivate | kDravikFieldStatic;
constexpr const char* kText = "Scrivo.SCV_Text";
constexpr const char* kElement = "VorlaEngine.UI.ICanvasElement";

// The two schedulers' fields differ only in the list's element type. The argument must be a string
// literal, because it is joined to its neighbours by literal concatenation; a constant such as
// kText would not compile here.
#define VORLA_QUEUE_FIELDS(element)                                                                                              \
    {"m_LayoutRebuildQueue", "System.Collections.Generic.List`1<" element ">", offsetof(RebuildQueuesScript, m_LayoutRebuildQueue), \
     kDravikFieldPrivate},                                                                                                       \
        {"m_LayoutQueueLookup", "System.Collections.Generic.Dictionary`2<System.Int32,System.Int32>",                            \
         offsetof(RebuildQueuesScript, m_LayoutQueueLookup), kDravikFieldPrivate},                                               \
        {"m_GraphicRebuildQueue", "System.Collections.Generic.List`1<" element ">", offsetof(RebuildQueuesScript, m_GraphicRebuildQueue), \
         kDravikFieldPrivate},                                                                                                   \
    {                                                                                                                            \
        "m_GraphicQueueLookup", "System.Collections.Generic.Dictionary`2<System.Int32,System.Int32>",                            \
            offsetof(RebuildQueuesScript, m_GraphicQueueLookup), kDravikFieldPrivate                                             \
    }

// Offsets are relative to two different places: s_Instance to the static block, the queue fields
// to the object.
const DravikFieldDefinition kManagerFields[] = {
    {"s_Instance", "Scrivo.SCV_UpdateManager", offsetof(SchedulerStatics, s_Instance), kPrivateStaticField},
    VORLA_QUEUE_FIELDS("Scrivo.SCV_Text"),
};
const DravikFieldDefinition kRegistryFields[] = {
    {"s_Instance", "Scrivo.SCV_UpdateRegistry", offsetof(SchedulerStatics, s_Instance), kPrivateStaticField},
    VORLA_QUEUE_FIELDS("VorlaEngine.UI.ICanvasElement"),
};
#undef VORLA_QUEUE_FIELDS

// The names are also used by native lookups: InstanceOf asks for ".ctor" with no parameters and
// ConstructManager for "OnCameraPreCull" with one, so a rename or a changed parameter count here
// must be matched there.
const DravikMethodDefinition kManagerMethods[] = {
    {".ctor", "System.Void", "", kCtor, DravikInstanceThunkFor<&ConstructManager>},
    {"get_instance", "Scrivo.SCV_UpdateManager", "", kPublicStatic | kDravikMethodSpecialName, DravikThunkFor<&SCV_UpdateManager::instance>},
    {"RegisterTextElementForLayoutRebuild", "System.Boolean", kText, kPublicStatic,
     DravikThunkFor<&SCV_UpdateManager::RegisterTextElementForLayoutRebuild>},
    {"RegisterTextElementForGraphicRebuild", "System.Boolean", kText, kPublicStatic,
     DravikThunkFor<&SCV_UpdateManager::RegisterTextElementForGraphicRebuild>},
    {"UnRegisterTextElementForRebuild", "System.Void", kText, kPublicStatic, DravikThunkFor<&SCV_UpdateManager::UnRegisterTextElementForRebuild>},
    {"OnCameraPreCull", "System.Void", "VorlaEngine.Camera", kDravikMethodPrivate, DravikInstanceThunkFor<&OnCameraPreCull>},
    {"DoRebuilds", "System.Void", "", kDravikMethodPrivate | kDravikMethodStatic, DravikThunkFor<&SCV_UpdateManager::DoRebuilds>},
};
// ConstructRegistry looks up "PerformUpdateForCanvasRendererObjects" by this name with no
// parameters.
const DravikMethodDefinition kRegistryMethods[] = {
    {".ctor", "System.Void", "", kCtor, DravikInstanceThunkFor<&ConstructRegistry>},
    {"get_instance", "Scrivo.SCV_UpdateRegistry", "", kPublicStatic | kDravikMethodSpecialName, DravikThunkFor<&SCV_UpdateRegistry::instance>},
    {"RegisterCanvasElementForLayoutRebuild", "System.Boolean", kElement, kPublicStatic,
     DravikThunkFor<&SCV_UpdateRegistry::RegisterCanvasElementForLayoutRebuild>},
    {"RegisterCanvasElementForGraphicRebuild", "System.Boolean", kElement, kPublicStatic,
     DravikThunkFor<&SCV_UpdateRegistry::RegisterCanvasElementForGraphicRebuild>},
    {"UnRegisterCanvasElementForRebuild", "System.Void", kElement, kPublicStatic,
     DravikThunkFor<&SCV_UpdateRegistry::UnRegisterCanvasElementForRebuild>},
    {"PerformUpdateForCanvasRendererObjects", "System.Void", "", kPublicStatic,
     DravikThunkFor<&SCV_UpdateRegistry::PerformUpdateForCanvasRendererObjects>},
    {"PerformUpdateForMeshRendererObjects", "System.Void", "", kPublicStatic,
     DravikThunkFor<&SCV_UpdateRegistry::PerformUpdateForMeshRendererObjects>},
};

// The last value sizes the static block that StaticsOf casts, so it must follow SchedulerStatics
// if that struct grows.
const DravikClassDefinition kClasses[] = {
    {kRichTextNamespace, "SCV_UpdateManager", nullptr, kDravikClassPublic, sizeof(RebuildQueuesScript), kManagerFields, kManagerMethods, {},
     {}, nullptr, sizeof(SchedulerStatics)},
    {kRichTextNamespace, "SCV_UpdateRegistry", nullptr, kDravikClassPublic, sizeof(RebuildQueuesScript), kRegistryFields, kRegistryMethods,
     {}, {}, nullptr, sizeof(SchedulerStatics)},
};
} // namespace

RebuildQueuesScript* SCV_UpdateManager::instance()
{
    return InstanceOf(ManagerClass());
}

// Fetching the instance first means that the first registration also creates the scheduler and
// hooks its callback.
bool SCV_UpdateManager::RegisterTextElementForLayoutRebuild(TextScript* element)
{
    RebuildQueuesScript* self = instance();
    return Register(self->m_LayoutRebuildQueue, self->m_LayoutQueueLookup, reinterpret_cast<DravikObject*>(element));
}

bool SCV_UpdateManager::RegisterTextElementForGraphicRebuild(TextScript* element)
{
    RebuildQueuesScript* self = instance();
    return Register(self->m_GraphicRebuildQueue, self->m_GraphicQueueLookup, reinterpret_cast<DravikObject*>(element));
}

void SCV_UpdateManager::UnRegisterTextElementForRebuild(TextScript* element)
{
    Unregister(instance(), reinterpret_cast<DravikObject*>(element));
}

void SCV_UpdateManager::DoRebuilds()
{
    RebuildPass(instance());
}

RebuildQueuesScript* SCV_UpdateRegistry::instance()
{
    return InstanceOf(RegistryClass());
}

bool SCV_UpdateRegistry::RegisterCanvasElementForLayoutRebuild(DravikObject* element)
{
    RebuildQueuesScript* self = instance();
    return Register(self->m_LayoutRebuildQueue, self->m_LayoutQueueLookup, element);
}

bool SCV_UpdateRegistry::RegisterCanvasElementForGraphicRebuild(DravikObject* element)
{
    RebuildQueuesScript* self = instance();
    return Register(self->m_GraphicRebuildQueue, self->m_GraphicQueueLookup, element);
}

void SCV_UpdateRegistry::UnRegisterCanvasElementForRebuild(DravikObject* element)
{
    Unregister(instance(), element);
}

void SCV_UpdateRegistry::PerformUpdateForCanvasRendererObjects()
{
    RebuildPass(instance());
}

// Writes a log message only; it neither creates the singleton nor touches the queues.
void SCV_UpdateRegistry::PerformUpdateForMeshRendererObjects()
{
    DebugLogText(kScriptLogLog, kMeshRendererUpdateLog);
}

std::span<const DravikClassDefinition> GetUpdateManagerScriptClasses()
{
    return kClasses;
}
} // namespace Scrivo
