#pragma once
// EventTrigger: a component that receives every UI event and forwards it to
// the listeners of its entries of that event's type, in list order. Main thread.

#include "Scripts/Engine/EventScripts.h"
#include "Scripts/UI/Events/EventData.h"

namespace UIScripts
{
// EventTriggerType, the numbers entries are stored with.
enum EventTriggerType : int32_t
{
    kTriggerPointerEnter = 0,
    kTriggerPointerExit = 1,
    kTriggerPointerDown = 2,
    kTriggerPointerUp = 3,
    kTriggerPointerClick = 4,
    kTriggerDrag = 5,
    kTriggerDrop = 6,
    kTriggerScroll = 7,
    kTriggerUpdateSelected = 8,
    kTriggerSelect = 9,
    kTriggerDeselect = 10,
    kTriggerMove = 11,
    kTriggerInitializePotentialDrag = 12,
    kTriggerBeginDrag = 13,
    kTriggerEndDrag = 14,
    kTriggerSubmit = 15,
    kTriggerCancel = 16,
};

struct EventTriggerEntryScript
{
    DravikObject header;
    int32_t eventID;
    VorlaEngineScripts::VorlaEventScript* callback;   // an EventTrigger.TriggerEvent
    static constexpr const char* kScriptClassName = "VorlaEngine.UI.EventTrigger/Entry";
};

struct EventTriggerScript
{
    VorlaEngineScripts::MonoBehaviourScript base;
    DravikObject* m_Delegates;   // List<Entry>, made on first read of triggers
    static constexpr const char* kScriptClassName = "VorlaEngine.UI.EventTrigger";
};

// The entries, an empty list made first when there is none.
DravikObject* EventTriggerTriggers(EventTriggerScript* trigger);
// A new entry of the type with an empty callback.
EventTriggerEntryScript* NewEventTriggerEntry(int32_t eventID);
} // namespace UIScripts
