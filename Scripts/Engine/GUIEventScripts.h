#pragma once
// The script-side Event (a record owning a native event, filled from the GUI
// event queue or installed as its display's current event) and GUIUtility's
// copy-buffer members. Main thread.

#include "Scripts/Engine/EngineScriptClasses.h"
#include "Scripts/Engine/MathScripts.h"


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
// Event.current: null until native dispatch first makes the master event current.
EventScript* GUIEventCurrent();
// Made on first use for that display; then given that display, made current
// and installed as the display's current native event.
void GUIEventInternalMakeMasterEventCurrent(int32_t displayIndex);
void GUIEventSetDisplayIndex(EventScript* self, int32_t displayIndex);
Vector2Script GUIEventMousePosition(EventScript* self);
bool GUIEventIsKey(EventScript* self);
bool GUIEventIsMouse(EventScript* self);
int32_t GUIEventGetHashCode(EventScript* self);
// Same type, same modifiers but for caps lock, then the key code or the mouse
// position; events of other types are never equal.
bool GUIEventEquals(EventScript* self, DravikObject* other);
DravikString* GUIEventToString(EventScript* self);
void* MarshalToNative(const EventScript* event);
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
