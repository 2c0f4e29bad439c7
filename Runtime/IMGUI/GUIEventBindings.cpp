// Internal calls of the script-side Event and GUIUtility that the UI widgets
// use: a native event owned by its script object, filled from the GUI event
// queue, and the engine's copy buffer. The rest of the immediate-mode GUI's
// calls join this table as that GUI is built. Main thread.
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIWindow.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Scripting/Bindings/CoreModuleBindings.h"
#include "Runtime/Scripting/ICallString.h"
#include "Runtime/Scripting/InternalCalls.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Utilities/CopyPasteBuffer.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

void AddIMGUIInternalCalls(void*);

namespace
{
// The native event's address, in the first field of the script object.
InputEvent** EventSlot(ScriptingObjectPtr self)
{
    return self != nullptr ? reinterpret_cast<InputEvent**>(reinterpret_cast<char*>(self) + 16) : nullptr;
}

InputEvent* EventOf(ScriptingObjectPtr self)
{
    InputEvent** slot = EventSlot(self);
    if (slot == nullptr || *slot == nullptr)
    {
        Scripting::RaiseNullException("GetRef");
        return nullptr;
    }
    return *slot;
}

void Event_CUSTOM_Init(ScriptingObjectPtr self, int displayIndex)
{
    InputEvent** slot = EventSlot(self);
    if (slot == nullptr)
        return;
    InputEvent* event = VORLA_NEW(InputEvent, kMemInput)();
    event->Init(displayIndex);
    *slot = event;
}

void Event_CUSTOM_Cleanup(ScriptingObjectPtr self)
{
    InputEvent** slot = EventSlot(self);
    if (slot == nullptr || *slot == nullptr)
        return;
    InputEvent* event = *slot;
    *slot = nullptr;
    VORLA_DELETE(event, kMemInput);
}

int Event_Get_Custom_PropRawType(ScriptingObjectPtr self)
{
    InputEvent* event = EventOf(self);
    return event != nullptr ? event->type : 0;
}

// Until the immediate-mode GUI keeps its own state, the type is the stored one.
int Event_Get_Custom_PropType(ScriptingObjectPtr self)
{
    return Event_Get_Custom_PropRawType(self);
}

int Event_Get_Custom_PropModifiers(ScriptingObjectPtr self)
{
    InputEvent* event = EventOf(self);
    return event != nullptr ? event->modifiers : 0;
}

uint16_t Event_Get_Custom_PropCharacter(ScriptingObjectPtr self)
{
    InputEvent* event = EventOf(self);
    return event != nullptr ? event->character : 0;
}

int Event_Get_Custom_PropKeyCode(ScriptingObjectPtr self)
{
    InputEvent* event = EventOf(self);
    return event != nullptr ? event->keyCode : 0;
}

ScriptingStringPtr Event_Get_Custom_PropCommandName(ScriptingObjectPtr self)
{
    InputEvent* event = EventOf(self);
    return scripting_string_new(event != nullptr && event->commandName != nullptr ? event->commandName : "");
}

bool Event_CUSTOM_PopEvent(ScriptingObjectPtr outEvent)
{
    InputEvent* event = EventOf(outEvent);
    return event != nullptr && GetGUIEventManager().PopEvent(*event);
}

ScriptingStringPtr GUIUtility_Get_Custom_PropSystemCopyBuffer()
{
    const core::string text = GetCopyBuffer();
    return scripting_string_new(text.c_str(), text.size());
}

void GUIUtility_Set_Custom_PropSystemCopyBuffer(ICallString text)
{
    SetCopyBuffer(text.ToUTF8());
}

// Automatic layout reads and moves the windows of the current display.
void GUILayoutUtility_CUSTOM_INTERNAL_CALL_Internal_GetWindowRect(int id, Rectf* value)
{
    if (value == nullptr)
        return;
    *value = HasGUIStates() ? IMGUI::GetWindowRect(GetGUIState(), id) : Rectf(0, 0, 0, 0);
}

void GUILayoutUtility_CUSTOM_INTERNAL_CALL_Internal_MoveWindow(int id, const Rectf* rect)
{
    if (rect != nullptr && HasGUIStates())
        IMGUI::MoveWindowFromLayout(GetGUIState(), id, *rect);
}

const InternalCallEntry kIMGUICalls[] = {
    VORLA_ICALL_ENTRY("VorlaEngine.Event::Init", Event_CUSTOM_Init),
    VORLA_ICALL_ENTRY("VorlaEngine.Event::Cleanup", Event_CUSTOM_Cleanup),
    VORLA_ICALL_ENTRY("VorlaEngine.Event::get_rawType", Event_Get_Custom_PropRawType),
    VORLA_ICALL_ENTRY("VorlaEngine.Event::get_type", Event_Get_Custom_PropType),
    VORLA_ICALL_ENTRY("VorlaEngine.Event::get_modifiers", Event_Get_Custom_PropModifiers),
    VORLA_ICALL_ENTRY("VorlaEngine.Event::get_character", Event_Get_Custom_PropCharacter),
    VORLA_ICALL_ENTRY("VorlaEngine.Event::get_keyCode", Event_Get_Custom_PropKeyCode),
    VORLA_ICALL_ENTRY("VorlaEngine.Event::get_commandName", Event_Get_Custom_PropCommandName),
    VORLA_ICALL_ENTRY("VorlaEngine.Event::PopEvent", Event_CUSTOM_PopEvent),
    VORLA_ICALL_ENTRY("VorlaEngine.GUIUtility::get_systemCopyBuffer", GUIUtility_Get_Custom_PropSystemCopyBuffer),
    VORLA_ICALL_ENTRY("VorlaEngine.GUIUtility::set_systemCopyBuffer", GUIUtility_Set_Custom_PropSystemCopyBuffer),
    VORLA_ICALL_ENTRY("VorlaEngine.GUILayoutUtility::INTERNAL_CALL_Internal_GetWindowRect",
                      GUILayoutUtility_CUSTOM_INTERNAL_CALL_Internal_GetWindowRect),
    VORLA_ICALL_ENTRY("VorlaEngine.GUILayoutUtility::INTERNAL_CALL_Internal_MoveWindow",
                      GUILayoutUtility_CUSTOM_INTERNAL_CALL_Internal_MoveWindow),
};

void RegisterIMGUIBindings()
{
    RegisterInternalCallTable(kIMGUICalls);
}

RegisterRuntimeInitializeAndCleanup s_Registration(&AddIMGUIInternalCalls, nullptr, 0);
} // namespace

// Enters the calls into the list of all internal calls before the runtime
// starts; kept linked by the library's link options.
void AddIMGUIInternalCalls(void*)
{
    AddInternalCallRegistration(&RegisterIMGUIBindings);
}
