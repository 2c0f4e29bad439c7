#pragma once
// Delivery of UI events through the handler interfaces: the enabled
// components of a target that implement an event's interface are called in
// component order; a handler's exception is logged and the others still run.
// Walks up the hierarchy to the nearest object that handles an event.
// Main thread.

#include "Scripts/UI/Events/EventData.h"

namespace UIScripts
{
// The seventeen events, in the order of their handler interfaces.
enum EventKind : int32_t
{
    kEventPointerEnter,
    kEventPointerExit,
    kEventPointerDown,
    kEventPointerUp,
    kEventPointerClick,
    kEventInitializePotentialDrag,
    kEventBeginDrag,
    kEventDrag,
    kEventEndDrag,
    kEventDrop,
    kEventScroll,
    kEventUpdateSelected,
    kEventSelect,
    kEventDeselect,
    kEventMove,
    kEventSubmit,
    kEventCancel,
    kEventKindCount,
};

// The handler interface of the event ("VorlaEngine.UI.IPointerClickHandler").
DravikClass* HandlerInterface(EventKind kind);
// ExecuteEvents' static event function of the event (an EventFunction<T>).
DravikObject* EventFunctionOf(EventKind kind);

// True when the target had at least one handler, even if handlers failed.
bool ExecuteEvent(VorlaEngineScripts::GameObjectScript* target, BaseEventDataScript* eventData, EventKind kind);
// The first of the root and its ancestors on which the event executed, or null.
VorlaEngineScripts::GameObjectScript* ExecuteHierarchy(VorlaEngineScripts::GameObjectScript* root, BaseEventDataScript* eventData,
                                                       EventKind kind);
VorlaEngineScripts::GameObjectScript* GetEventHandler(VorlaEngineScripts::GameObjectScript* root, EventKind kind);
bool CanHandleEvent(VorlaEngineScripts::GameObjectScript* gameObject, EventKind kind);

// The same over any handler interface and an EventFunction<T> of it.
bool ExecuteWith(VorlaEngineScripts::GameObjectScript* target, BaseEventDataScript* eventData, DravikClass* handlerInterface,
                 DravikObject* functor);
bool CanHandleEventOf(VorlaEngineScripts::GameObjectScript* gameObject, DravikClass* handlerInterface);
VorlaEngineScripts::GameObjectScript* GetEventHandlerOf(VorlaEngineScripts::GameObjectScript* root, DravikClass* handlerInterface);
} // namespace UIScripts
