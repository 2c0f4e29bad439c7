/*
 * Delivers a UI event to the components of one game object, or to the nearest of it and its
 * ancestors that takes the event, along one path shared by native and script callers. An
 * EventKind, or an EventFunction object passed by a script, gives a handler interface and a
 * delegate; ExecuteWith gathers the matching components in a pooled list and invokes the delegate
 * on each. For the built-in kinds the delegate leads to RunEvent, which checks the event data and
 * makes the virtual call. The delegates, the pool and the ancestor list sit in the static data of
 * the ExecuteEvents script class, built on first use by Statics. The definition tables describe
 * all this to the managed runtime.
 */
#include "Scripts/UI/Events/ExecuteEvents.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Runtime/Utilities/Word.h"
#include "Scripts/Engine/LoggingScripts.h"
#include "Scripts/Engine/TransformScripts.h"
#include "Scripts/UI/Events/EventLists.h"
#include "Scripts/UI/Events/UIBehaviour.h"
#include "Scripts/UI/UIScriptClasses.h"
#include "Scripts/UI/Utility/ObjectPool.h"

#include <array>

namespace UIScripts
{
namespace
{
using namespace VorlaEngineScripts;

// The names by which one event's interface, operation and data class are looked up at run time; a
// misspelling shows only when that lookup runs.
struct EventRow
{
    const char* interfaceName;   // simple name in the UI namespace
    const char* operation;
    const char* dataClass;       // simple name of the event data class
};

// Indexed by EventKind, so the rows must keep the enum's order: kEventScroll is 10 and row 10 is
// IScrollHandler. The array size is fixed by kEventKindCount, so a forgotten row compiles and
// leaves null names at the end.
constexpr EventRow kRows[kEventKindCount] = {
    {"IPointerEnterHandler", "OnPointerEnter", "PointerEventData"},
    {"IPointerExitHandler", "OnPointerExit", "PointerEventData"},
    {"IPointerDownHandler", "OnPointerDown", "PointerEventData"},
    {"IPointerUpHandler", "OnPointerUp", "PointerEventData"},
    {"IPointerClickHandler", "OnPointerClick", "PointerEventData"},
    {"IInitializePotentialDragHandler", "OnInitializePotentialDrag", "PointerEventData"},
    {"IBeginDragHandler", "OnBeginDrag", "PointerEventData"},
    {"IDragHandler", "OnDrag", "PointerEventData"},
    {"IEndDragHandler", "OnEndDrag", "PointerEventData"},
    {"IDropHandler", "OnDrop", "PointerEventData"},
    {"IScrollHandler", "OnScroll", "PointerEventData"},
    {"IUpdateSelectedHandler", "OnUpdateSelected", "BaseEventData"},
    {"ISelectHandler", "OnSelect", "BaseEventData"},
    {"IDeselectHandler", "OnDeselect", "BaseEventData"},
    {"IMoveHandler", "OnMove", "AxisEventData"},
    {"ISubmitHandler", "OnSubmit", "BaseEventData"},
    {"ICancelHandler", "OnCancel", "BaseEventData"},
};

// Laid over the static storage of the script class. kClasses reserves sizeof this struct and
// kExecuteEventsFields takes its offsets from it, so both follow a change of layout here.
struct ExecuteEventsStatics
{
    // Indexed by EventKind, like kRows.
    DravikObject* functions[kEventKindCount];   // EventFunction<T> each
    ObjectPoolScript* s_HandlerListPool;        // of List<IEventSystemHandler>
    // One list serves each ExecuteHierarchyWith walk, so its contents hold only until the next
    // walk starts.
    DravikObject* s_InternalTransformList;      // List<Transform>, capacity 30
};

DravikClass* ExecuteEventsClass()
{
    static DravikClass* const klass = UIClass("ExecuteEvents");
    return klass;
}

// The open generic type; Statics closes it over each handler interface.
DravikClass* EventFunctionDefinition()
{
    static DravikClass* const klass = UIClass("ExecuteEvents/EventFunction`1");
    return klass;
}

// The callback given to the handler list pool. GetEventList appends without clearing, so it relies
// on the lists it is handed being empty.
void ClearHandlerList(DravikObject* list)
{
    dravik_list_clear(list);
}

// Returns the static storage and fills it on the first call. Code that needs the pool, the list or
// a delegate must come through here, not read the class's static data directly.
ExecuteEventsStatics& Statics()
{
    auto& statics = *static_cast<ExecuteEventsStatics*>(dravik_class_get_static_data(ExecuteEventsClass()));
    // The pool pointer doubles as the mark that the storage is built; the delegates, the pool and
    // the list are all made in this branch.
    if (statics.s_HandlerListPool == nullptr)
    {
        for (int32_t kind = 0; kind < kEventKindCount; ++kind)
        {
            // The closed type carries the interface as its generic argument, which
            // FunctionInterface later reads back from the delegate.
            DravikClass* functionClass = dravik_class_inflate(EventFunctionDefinition(), std::array<DravikClass*, 1>{HandlerInterface(EventKind(kind))});
            // Skipping two characters drops the "On": "OnPointerClick" becomes "PointerClick" and
            // the name "RunPointerClick". These names must agree with those that VORLA_FUNCTION
            // registers.
            const core::string name = Format("Run%s", kRows[kind].operation + 2);
            // The 2 is the parameter count: handler and event data.
            DravikMethod* body = dravik_class_get_method_from_name(ExecuteEventsClass(), name.c_str(), 2);
            // No target object, because the Run methods are static.
            statics.functions[kind] = dravik_delegate_new(functionClass, nullptr, body);
        }
        // An empty list is made just to learn the class List<IEventSystemHandler>, which the pool
        // is created with.
        DravikClass* listClass = dravik_object_get_class(dravik_list_new(UIClass("IEventSystemHandler"), 0));
        statics.s_HandlerListPool = NewObjectPool(listClass, nullptr, &ClearHandlerList);
        statics.s_InternalTransformList = dravik_list_new(ScriptClassOf<TransformScript>(), 30);
    }
    return statics;
}

// The event data as the expected type; another type raises an argument error.
void ValidateEventData(BaseEventDataScript* eventData, DravikClass* expected)
{
    // A derived data class passes too. Null fails like a wrong type, and the message then reads
    // "Invalid type: null passed to event expecting" followed by the expected class.
    if (eventData != nullptr && dravik_object_isinst(&eventData->base.header, expected) != nullptr)
        return;
    const std::string actual = eventData != nullptr ? dravik_class_get_full_name(dravik_object_get_class(&eventData->base.header)) : "null";
    const core::string message = Format("Invalid type: %s passed to event expecting %s", actual.c_str(),
                                        dravik_class_get_full_name(expected).c_str());
    dravik_raise_exception(dravik_get_exception_argument("data", message.c_str()));
}

// The body behind each event function: check the data, call the operation.
template<EventKind Kind>
void RunEvent(DravikObject* handler, BaseEventDataScript* eventData)
{
    // Checked before the handler is touched, so an operation is not entered with data of another
    // class.
    ValidateEventData(eventData, UIClass(kRows[Kind].dataClass));
    // Each kind is its own instantiation with its own static, so the lookup by name happens once
    // per kind.
    static DravikMethod* const operation = dravik_class_get_method_from_name(HandlerInterface(Kind), kRows[Kind].operation, 1);
    dravik_raise_if_null(handler);
    void* arguments[] = {eventData};
    // The method found is the interface's abstract one; the virtual invoke picks the handler
    // class's implementation. No exception slot is passed here, as ExecuteWith supplies one around
    // the whole delegate call.
    dravik_runtime_invoke_virtual(operation, handler, arguments, nullptr);
}

// A component must implement the interface and, if it is a behaviour, be active and enabled. One
// for which AsBehaviour gives null has no such state to check and passes on the interface alone.
bool ShouldSendToComponent(DravikObject* component, DravikClass* handlerInterface)
{
    if (dravik_object_isinst(component, handlerInterface) == nullptr)
        return false;
    BehaviourScript* behaviour = AsBehaviour(component);
    return behaviour == nullptr || IsActiveAndEnabled(behaviour);
}

// Appends the qualifying components to results in the order they are listed on the object. A null
// or inactive object adds nothing, which callers see as having no handler.
void GetEventList(GameObjectScript* gameObject, DravikClass* handlerInterface, DravikObject* results)
{
    if (IsNullObject(gameObject) || !GetActiveInHierarchy(gameObject))
        return;
    // A scratch list borrowed for this call; it goes back to the pool once the matches are copied
    // out.
    DravikObject* components = ListPool<ComponentScript>::Get();
    GetComponentsInternal(gameObject, ScriptTypeOf<ComponentScript>(), false, false, true, false, components);
    for (int32_t i = 0; i < dravik_list_count(components); ++i)
    {
        DravikObject* component = ReferenceAt(components, i);
        if (ShouldSendToComponent(component, handlerInterface))
            dravik_list_add(results, component);
    }
    ListPool<ComponentScript>::Release(components);
}

// Fills the chain with the root's own transform first, then each parent up to the top. Clearing
// comes before the null test, so a null root leaves an empty chain and not the previous walk's
// entries.
void GetEventChain(GameObjectScript* root, DravikObject* chain)
{
    dravik_list_clear(chain);
    if (IsNullObject(root))
        return;
    for (TransformScript* t = GetTransform(root); t != nullptr; t = TransformGetParent(t))
        dravik_list_add(chain, t);
}

// Finds T from the class of an EventFunction<T>: a delegate of type EventFunction<IDropHandler>
// gives IDropHandler. A null functor raises an argument null error here, before any handler list
// is taken.
DravikClass* FunctionInterface(DravikObject* functor)
{
    if (functor == nullptr)
        dravik_raise_exception(dravik_get_exception_argument_null("functor"));
    return dravik_class_get_generic_arguments(dravik_object_get_class(functor))[0];
}

// The script-side Execute<T>. T is read from the functor, so a plain thunk without type arguments
// is enough.
bool ExecuteManaged(GameObjectScript* target, BaseEventDataScript* eventData, DravikObject* functor)
{
    return ExecuteWith(target, eventData, FunctionInterface(functor), functor);
}

// Runs the event on the first object of the chain that has a handler and stops there. With a label
// inside a button inside a panel, and click handlers on the button and the panel, the label yields
// false, the button is executed and returned, and the panel is not called. A handler that throws
// still ends the walk, since ExecuteWith reports handlers found, not handlers that succeeded.
GameObjectScript* ExecuteHierarchyWith(GameObjectScript* root, BaseEventDataScript* eventData, DravikClass* handlerInterface,
                                       DravikObject* functor)
{
    // Fetching the list through Statics also makes sure it exists before the chain is filled.
    DravikObject* chain = Statics().s_InternalTransformList;
    GetEventChain(root, chain);
    // A handler's own walk refills the shared list; read each entry before executing on it.
    for (int32_t i = 0; i < dravik_list_count(chain); ++i)
    {
        GameObjectScript* gameObject = GetGameObject(reinterpret_cast<ComponentScript*>(ReferenceAt(chain, i)));
        if (ExecuteWith(gameObject, eventData, handlerInterface, functor))
            return gameObject;
    }
    // Reached for a null root, whose chain is empty, and when no object in the chain had a
    // handler.
    return nullptr;
}

GameObjectScript* ExecuteHierarchyManaged(GameObjectScript* root, BaseEventDataScript* eventData, DravikObject* functor)
{
    return ExecuteHierarchyWith(root, eventData, FunctionInterface(functor), functor);
}

// The generic entry points over the handler interface (or event data type) T.
bool CanHandleEventManaged(std::span<DravikClass* const> types, GameObjectScript* gameObject)
{
    // The span holds the type arguments of the instantiated method. The methods served this way
    // are registered with one generic parameter, so index 0 is T.
    return CanHandleEventOf(gameObject, types[0]);
}

GameObjectScript* GetEventHandlerManaged(std::span<DravikClass* const> types, GameObjectScript* root)
{
    return GetEventHandlerOf(root, types[0]);
}

BaseEventDataScript* ValidateEventDataManaged(std::span<DravikClass* const> types, BaseEventDataScript* eventData)
{
    // Raises when the data is not a T, so the return hands back the same object, now known to have
    // that type.
    ValidateEventData(eventData, types[0]);
    return eventData;
}

// A property getter receives no argument that could name the event, so the kind is a template
// parameter and each getter in the table gets its own function.
template<EventKind Kind>
DravikObject* EventFunctionProperty()
{
    return EventFunctionOf(Kind);
}

constexpr uint32_t kAbstract = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodAbstract | kDravikMethodNewSlot;
constexpr uint32_t kInterface = kDravikClassPublic | kDravikClassInterface | kDravikClassAbstract;
constexpr uint32_t kStatic = kDravikMethodPublic | kDravikMethodStatic;
constexpr uint32_t kStaticAccessor = kStatic | kDravikMethodSpecialName;
// The common parent of the handler interfaces, the element type of the pooled handler lists.
const char* const kHandlerParents[] = {"VorlaEngine.UI.IEventSystemHandler"};

// Defines the one-entry method table of a handler interface. PointerClick gives
// kPointerClickMethods, holding an abstract void OnPointerClick that takes a PointerEventData.
// VORLA_HANDLER_CLASS finds the table by that pasted name.
#define VORLA_HANDLER(name, operation, data)                                                                                               \
    const DravikMethodDefinition k##name##Methods[] = {{operation, "System.Void", "VorlaEngine.UI." data, kAbstract, nullptr}};
// Operation and data names repeat those in kRows and must match them: RunEvent looks up the
// operation by the kRows name on the interface declared here.
VORLA_HANDLER(PointerEnter, "OnPointerEnter", "PointerEventData")
VORLA_HANDLER(PointerExit, "OnPointerExit", "PointerEventData")
VORLA_HANDLER(PointerDown, "OnPointerDown", "PointerEventData")
VORLA_HANDLER(PointerUp, "OnPointerUp", "PointerEventData")
VORLA_HANDLER(PointerClick, "OnPointerClick", "PointerEventData")
VORLA_HANDLER(InitializePotentialDrag, "OnInitializePotentialDrag", "PointerEventData")
VORLA_HANDLER(BeginDrag, "OnBeginDrag", "PointerEventData")
VORLA_HANDLER(Drag, "OnDrag", "PointerEventData")
VORLA_HANDLER(EndDrag, "OnEndDrag", "PointerEventData")
VORLA_HANDLER(Drop, "OnDrop", "PointerEventData")
VORLA_HANDLER(Scroll, "OnScroll", "PointerEventData")
VORLA_HANDLER(UpdateSelected, "OnUpdateSelected", "BaseEventData")
VORLA_HANDLER(Select, "OnSelect", "BaseEventData")
VORLA_HANDLER(Deselect, "OnDeselect", "BaseEventData")
VORLA_HANDLER(Move, "OnMove", "AxisEventData")
VORLA_HANDLER(Submit, "OnSubmit", "BaseEventData")
VORLA_HANDLER(Cancel, "OnCancel", "BaseEventData")
#undef VORLA_HANDLER

#define VORLA_FUNCTION(kind, iface, property)                                                                                              \
    {"Run" iface, "System.Void", "VorlaEngine.UI.I" iface "Handler,VorlaEngine.UI.BaseEventData", kDravikMethodPrivate | kDravikMethodStatic, \
     DravikThunkFor<&RunEvent<kind>>},                                                                                                        \
    {                                                                                                                                          \
        "get_" property, "VorlaEngine.UI.ExecuteEvents/EventFunction`1<VorlaEngine.UI.I" iface "Handler>", "", kStaticAccessor,              \
            DravikThunkFor<&EventFunctionProperty<kind>>                                                                                       \
    }
const DravikMethodDefinition kExecuteEventsMethods[] = {
    VORLA_FUNCTION(kEventPointerEnter, "PointerEnter", "pointerEnterHandler"),
    VORLA_FUNCTION(kEventPointerExit, "PointerExit", "pointerExitHandler"),
    VORLA_FUNCTION(kEventPointerDown, "PointerDown", "pointerDownHandler"),
    VORLA_FUNCTION(kEventPointerUp, "PointerUp", "pointerUpHandler"),
    VORLA_FUNCTION(kEventPointerClick, "PointerClick", "pointerClickHandler"),
    VORLA_FUNCTION(kEventInitializePotentialDrag, "InitializePotentialDrag", "initializePotentialDrag"),
    VORLA_FUNCTION(kEventBeginDrag, "BeginDrag", "beginDragHandler"),
    VORLA_FUNCTION(kEventDrag, "Drag", "dragHandler"),
    VORLA_FUNCTION(kEventEndDrag, "EndDrag", "endDragHandler"),
    VORLA_FUNCTION(kEventDrop, "Drop", "dropHandler"),
    VORLA_FUNCTION(kEventScroll, "Scroll", "scrollHandler"),
    VORLA_FUNCTION(kEventUpdateSelected, "UpdateSelected", "updateSelectedHandler"),
    VORLA_FUNCTION(kEventSelect, "Select", "selectHandler"),
    VORLA_FUNCTION(kEventDeselect, "Deselect", "deselectHandler"),
    VORLA_FUNCTION(kEventMove, "Move", "moveHandler"),
    VORLA_FUNCTION(kEventSubmit, "Submit", "submitHandler"),
    VORLA_FUNCTION(kEventCancel, "Cancel", "cancelHandler"),
    // Generic over the handler interface; the event function's own class names it.
    {"Execute", "System.Boolean", "VorlaEngine.GameObject,VorlaEngine.UI.BaseEventData,VorlaEngine.UI.ExecuteEvents/EventFunction`1<!!0>", kStatic,
     DravikThunkFor<&ExecuteManaged>, {}, 1},
    {"ExecuteHierarchy", "VorlaEngine.GameObject",
     "VorlaEngine.GameObject,VorlaEngine.UI.BaseEventData,VorlaEngine.UI.ExecuteEvents/EventFunction`1<!!0>", kStatic,
     DravikThunkFor<&ExecuteHierarchyManaged>, {}, 1},
    // Generic over T, which only the instantiation names.
    {"CanHandleEvent", "System.Boolean", "VorlaEngine.GameObject", kStatic, DravikGenericThunkFor<&CanHandleEventManaged>, {}, 1},
    {"GetEventHandler", "VorlaEngine.GameObject", "VorlaEngine.GameObject", kStatic, DravikGenericThunkFor<&GetEventHandlerManaged>, {}, 1},
    {"ValidateEventData", "!!0", "VorlaEngine.UI.BaseEventData", kStatic, DravikGenericThunkFor<&ValidateEventDataManaged>, {}, 1},
};
#undef VORLA_FUNCTION

// Native body of EventFunction's Invoke. The target is the delegate itself, and the arguments pass
// through unchanged; with no exception slot, a failure is not collected here.
DravikObject* InvokeFunction(const DravikMethod*, void* target, void** arguments)
{
    return dravik_delegate_invoke(static_cast<DravikObject*>(target), arguments, nullptr);
}

// The "!0" stands for the delegate type's own parameter, whereas "!!0" in the ExecuteEvents table
// stands for the method's.
const DravikMethodDefinition kEventFunctionMethods[] = {
    {"Invoke", "System.Void", "!0,VorlaEngine.UI.BaseEventData", kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodNewSlot,
     &InvokeFunction},
};

// Ties the script-visible static fields to their places in ExecuteEventsStatics.
const DravikFieldDefinition kExecuteEventsFields[] = {
    {"s_HandlerListPool", "VorlaEngine.UI.ObjectPool`1<System.Collections.Generic.List`1<VorlaEngine.UI.IEventSystemHandler>>",
     offsetof(ExecuteEventsStatics, s_HandlerListPool), kDravikFieldPrivate | kDravikFieldStatic | kDravikFieldInitOnly},
    {"s_InternalTransformList", "System.Collections.Generic.List`1<VorlaEngine.Transform>", offsetof(ExecuteEventsStatics, s_InternalTransformList),
     kDravikFieldPrivate | kDravikFieldStatic | kDravikFieldInitOnly},
};

// Takes the bare event name: PointerClick gives the interface IPointerClickHandler with
// kPointerClickMethods, so each name used here needs its VORLA_HANDLER line.
#define VORLA_HANDLER_CLASS(name)                                                                                                          \
    {kUINamespace, "I" #name "Handler", nullptr, kInterface, 0, {}, k##name##Methods, {}, kHandlerParents}
// ExecuteEvents is abstract and sealed, the metadata form of a static class, and its entry ends
// with the size of the static storage that Statics casts. EventFunction`1 is nested in it and has
// one generic parameter.
const DravikClassDefinition kClasses[] = {
    {kUINamespace, "IEventSystemHandler", nullptr, kInterface, 0},
    VORLA_HANDLER_CLASS(PointerEnter),
    VORLA_HANDLER_CLASS(PointerExit),
    VORLA_HANDLER_CLASS(PointerDown),
    VORLA_HANDLER_CLASS(PointerUp),
    VORLA_HANDLER_CLASS(PointerClick),
    VORLA_HANDLER_CLASS(InitializePotentialDrag),
    VORLA_HANDLER_CLASS(BeginDrag),
    VORLA_HANDLER_CLASS(Drag),
    VORLA_HANDLER_CLASS(EndDrag),
    VORLA_HANDLER_CLASS(Drop),
    VORLA_HANDLER_CLASS(Scroll),
    VORLA_HANDLER_CLASS(UpdateSelected),
    VORLA_HANDLER_CLASS(Select),
    VORLA_HANDLER_CLASS(Deselect),
    VORLA_HANDLER_CLASS(Move),
    VORLA_HANDLER_CLASS(Submit),
    VORLA_HANDLER_CLASS(Cancel),
    {kUINamespace, "ExecuteEvents", nullptr, kDravikClassPublic | kDravikClassAbstract | kDravikClassSealed, sizeof(DravikObject),
     kExecuteEventsFields, kExecuteEventsMethods, {}, {}, nullptr, sizeof(ExecuteEventsStatics)},
    {kUINamespace, "EventFunction`1", "System.MulticastDelegate", kDravikClassNestedPublic | kDravikClassSealed, sizeof(CorlibDelegate), {},
     kEventFunctionMethods, {}, {}, "VorlaEngine.UI.ExecuteEvents", 0, nullptr, 1},
};
#undef VORLA_HANDLER_CLASS
} // namespace

// Looks the class up on the first request for a kind and keeps it. The kind indexes both arrays
// unchecked, so it must lie below kEventKindCount.
DravikClass* HandlerInterface(EventKind kind)
{
    static std::array<DravikClass*, kEventKindCount> classes{};
    if (classes[kind] == nullptr)
        classes[kind] = UIClass(kRows[kind].interfaceName);
    return classes[kind];
}

DravikObject* EventFunctionOf(EventKind kind)
{
    return Statics().functions[kind];
}

// Calls the functor once for each qualifying component of the target. The functor must accept the
// given interface, since handlers are selected by that interface alone.
bool ExecuteWith(GameObjectScript* target, BaseEventDataScript* eventData, DravikClass* handlerInterface, DravikObject* functor)
{
    ObjectPoolScript* pool = Statics().s_HandlerListPool;
    // Each call holds a list of its own, so a handler that sends another event from inside its
    // callback does not disturb this loop.
    DravikObject* handlers = ObjectPoolGet(pool);
    GetEventList(target, handlerInterface, handlers);
    // The handlers are fixed before the first call: one that gets disabled by an earlier handler
    // in the list is still called.
    const int32_t count = dravik_list_count(handlers);
    for (int32_t i = 0; i < count; ++i)
    {
        DravikObject* handler = ReferenceAt(handlers, i);
        if (dravik_object_isinst(handler, handlerInterface) == nullptr)
        {
            const core::string message = Format("Type %s expected %s received.", dravik_class_get_full_name(handlerInterface).c_str(),
                                                dravik_class_get_full_name(dravik_object_get_class(handler)).c_str());
            // The runtime's plain invalid cast error supplies the class for a second exception
            // with the detailed message, and is kept as its inner exception.
            DravikObject* failure = dravik_get_exception_invalid_cast();
            DravikObject* exception = dravik_exception_from_class_msg(dravik_object_get_class(failure), message.c_str());
            dravik_exception_set_inner(exception, failure);
            DebugLogException(exception);
            continue;
        }
        // Same order as the parameters of the Run methods: handler, then data.
        void* arguments[] = {handler, eventData};
        DravikObject* exception = nullptr;
        // The exception slot collects what the handler throws, so the loop goes on and the list is
        // still returned to the pool.
        dravik_delegate_invoke(functor, arguments, &exception);
        if (exception != nullptr)
            DebugLogException(exception);
    }
    ObjectPoolRelease(pool, handlers);
    return count > 0;
}

bool ExecuteEvent(GameObjectScript* target, BaseEventDataScript* eventData, EventKind kind)
{
    return ExecuteWith(target, eventData, HandlerInterface(kind), EventFunctionOf(kind));
}

GameObjectScript* ExecuteHierarchy(GameObjectScript* root, BaseEventDataScript* eventData, EventKind kind)
{
    return ExecuteHierarchyWith(root, eventData, HandlerInterface(kind), EventFunctionOf(kind));
}

// Builds the same list as ExecuteWith but calls nothing, so it is true in just the cases where
// executing at that moment would return true.
bool CanHandleEventOf(GameObjectScript* gameObject, DravikClass* handlerInterface)
{
    ObjectPoolScript* pool = Statics().s_HandlerListPool;
    DravikObject* handlers = ObjectPoolGet(pool);
    GetEventList(gameObject, handlerInterface, handlers);
    const bool any = dravik_list_count(handlers) > 0;
    ObjectPoolRelease(pool, handlers);
    return any;
}

// Tests the root first and then each parent. An inactive object yields no handlers and is passed
// over. No handler runs during the walk, so the parents are followed directly, without the shared
// transform list.
GameObjectScript* GetEventHandlerOf(GameObjectScript* root, DravikClass* handlerInterface)
{
    if (IsNullObject(root))
        return nullptr;
    for (TransformScript* t = GetTransform(root); t != nullptr; t = TransformGetParent(t))
    {
        GameObjectScript* gameObject = GetGameObject(&t->base);
        if (CanHandleEventOf(gameObject, handlerInterface))
            return gameObject;
    }
    return nullptr;
}

bool CanHandleEvent(GameObjectScript* gameObject, EventKind kind)
{
    return CanHandleEventOf(gameObject, HandlerInterface(kind));
}

GameObjectScript* GetEventHandler(GameObjectScript* root, EventKind kind)
{
    return GetEventHandlerOf(root, HandlerInterface(kind));
}

std::span<const DravikClassDefinition> GetExecuteEventsScriptClasses()
{
    return kClasses;
}
} // namespace UIScripts
