#pragma once
// The members of the script-side Event and GUIUtility that the UI widgets
// use: an event record owning a native event, filled from the GUI event
// queue, and the engine's copy buffer. Incomplete: the immediate-mode GUI
// adds the rest of both classes. Main thread.

#include "Scripts/Engine/EngineScriptClasses.h"


namespace VorlaEngineScripts
{
struct EventScript
{
    DravikObject header;
    void* m_Ptr;   // the native event, null once cleaned up
    static constexpr const char* kScriptClassName = "VorlaEngine.Event";
};
static_assert(offsetof(EventScript, m_Ptr) == 16);

enum GUIEventTypeCode : int32_t
{
    kGUIEventKeyDown = 4,
    kGUIEventValidateCommand = 13,
    kGUIEventExecuteCommand = 14,
};

enum GUIEventModifierFlag : int32_t
{
    kGUIModifierShift = 1,
    kGUIModifierControl = 2,
    kGUIModifierAlt = 4,
    kGUIModifierCommand = 8,
};

// A new event of display 0.
EventScript* NewGUIEvent();
// Moves the oldest queued GUI event into the record; false when none is queued.
bool GUIEventPop(EventScript* outEvent);
int32_t GUIEventRawType(EventScript* self);
int32_t GUIEventType(EventScript* self);
int32_t GUIEventKeyCode(EventScript* self);
int32_t GUIEventModifiers(EventScript* self);
char16_t GUIEventCharacter(EventScript* self);
DravikString* GUIEventCommandName(EventScript* self);
DravikString* GUIUtilityGetSystemCopyBuffer();
void GUIUtilitySetSystemCopyBuffer(DravikString* text);

// The class's constructors and finalizer.
void GUIEventConstruct(EventScript* self);
void GUIEventConstructForDisplay(EventScript* self, int32_t displayIndex);
void GUIEventFinalize(EventScript* self);
} // namespace VorlaEngineScripts
