// Internal calls of the immediate-mode GUI's script classes: a native event
// owned by its script object, filled from the GUI event queue; the native
// style records behind GUIStyle and GUIStyleState; the current GUI state's
// flags; the default skin and the engine's copy buffer. Main thread.
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/GUIWindow.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Scripting/Bindings/CoreModuleBindings.h"
#include "Runtime/Scripting/ICallString.h"
#include "Runtime/Scripting/InternalCalls.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Utilities/CopyPasteBuffer.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

// Declared ahead, and outside the unnamed namespace, because s_Registration takes its address
// before the definition at the end.
void AddIMGUIInternalCalls(void*);

namespace
{
// The native event's address, in the first field of the script object.
InputEvent** EventSlot(ScriptingObjectPtr self)
{
    // The offset of 16 skips the object header, two pointers in a 64-bit runtime, so the slot lies
    // inside the script object. A null object yields a null slot, which callers test before
    // reading through it.
    return self != nullptr ? reinterpret_cast<InputEvent**>(reinterpret_cast<char*>(self) + 16) : nullptr;
}

// Shared entry check of the event calls: a null object, or one whose slot is empty because Cleanup
// has run, raises the null exception in script.
InputEvent* EventOf(ScriptingObjectPtr self)
{
    InputEvent** slot = EventSlot(self);
    if (slot == nullptr || *slot == nullptr)
    {
        Scripting::RaiseNullException("GetRef");
        // Callers test for this null too, and then do nothing or return 0, false or an empty
        // string.
        return nullptr;
    }
    return *slot;
}

// Creates the native event that the script object owns from here on; Event_CUSTOM_Cleanup frees it
// under the same kMemInput label. With a null object nothing is allocated.
void Event_CUSTOM_Init(ScriptingObjectPtr self, int displayIndex)
{
    InputEvent** slot = EventSlot(self);
    if (slot == nullptr)
        return;
    InputEvent* event = VORLA_NEW(InputEvent, kMemInput)();
    // Set up before its address is stored, so the slot does not show a half-made event.
    event->Init(displayIndex);
    *slot = event;
}

void Event_CUSTOM_Cleanup(ScriptingObjectPtr self)
{
    InputEvent** slot = EventSlot(self);
    // A second clean-up finds the slot empty and ends here.
    if (slot == nullptr || *slot == nullptr)
        return;
    // The slot is emptied before the delete, so it does not keep the address of freed memory, and
    // a later getter raises the null exception instead.
    InputEvent* event = *slot;
    *slot = nullptr;
    VORLA_DELETE(event, kMemInput);
}

// The type as stored in the event, without the reading through the display's state that the next
// getter adds.
int Event_Get_Custom_PropRawType(ScriptingObjectPtr self)
{
    InputEvent* event = EventOf(self);
    return event != nullptr ? event->type : 0;
}

// Seen through its display's state; an event of no display keeps its type.
int Event_Get_Custom_PropType(ScriptingObjectPtr self)
{
    InputEvent* event = EventOf(self);
    if (event == nullptr)
        return 0;
    // The state is that of the event's own display, not the current one, so changing displayIndex
    // can change the type that script sees.
    const GUIState* state = GetSpecificGUIStatePtr(event->displayIndex);
    return state != nullptr ? IMGUI::GetEventType(*state, *event) : event->type;
}

// The position goes out through a pointer; when the event is missing, the caller's value stays as
// it was.
void Event_CUSTOM_Internal_GetMousePosition(ScriptingObjectPtr self, Vector2f* value)
{
    InputEvent* event = EventOf(self);
    if (event != nullptr && value != nullptr)
        *value = event->mousePosition;
}

// Takes the native address itself rather than a script object, so a null is ignored without an
// exception. The event's own displayIndex picks the display and has to be set beforehand.
void Event_CUSTOM_Internal_SetNativeEvent(InputEvent* event)
{
    if (event != nullptr)
        SetManagedEventForDisplay(event->displayIndex, event);
}

// Stored as given; an index that has no GUI state shows up later, for instance when the type
// getter falls back to the stored type.
void Event_Set_Custom_PropDisplayIndex(ScriptingObjectPtr self, int displayIndex)
{
    if (InputEvent* event = EventOf(self))
        event->displayIndex = displayIndex;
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
    // An event without a command has a null name, which script receives as an empty string.
    return scripting_string_new(event != nullptr && event->commandName != nullptr ? event->commandName : "");
}

// Fills the native event that outEvent already owns, so that object must have been through Init.
// Scripts may call this while GUIManager::SendQueuedEvents is walking the same queue, which is why
// that walk tracks places rather than indices.
bool Event_CUSTOM_PopEvent(ScriptingObjectPtr outEvent)
{
    InputEvent* event = EventOf(outEvent);
    return event != nullptr && GetGUIEventManager().PopEvent(*event);
}

void GUI_Set_Custom_PropChanged(bool changed)
{
    // Without GUI states there is no flag to set and the write is dropped.
    if (HasGUIStates())
        GetGUIState().changed = changed ? 1 : 0;
}

// The native record in the first field of a style or style-state object.
template<class T>
T** RecordSlot(ScriptingObjectPtr self)
{
    // Same layout as in EventSlot. The cast is not checked, so T must be the type that the class's
    // own Init stored there.
    return self != nullptr ? reinterpret_cast<T**>(reinterpret_cast<char*>(self) + 16) : nullptr;
}

// The GUIStyle property calls reach their record through here. They are valid between the style's
// Init and Cleanup; outside that span the empty slot raises the null exception.
template<class T>
T* RecordOf(ScriptingObjectPtr self)
{
    T** slot = RecordSlot<T>(self);
    if (slot == nullptr || *slot == nullptr)
        Scripting::RaiseNullException("GetRef");
    return *slot;
}

// The script object owns the new record until the matching Cleanup, which must use the same
// kMemDefault label.
void GUIStyleState_CUSTOM_Init(ScriptingObjectPtr self)
{
    if (GUIStyleState** slot = RecordSlot<GUIStyleState>(self))
        *slot = VORLA_NEW(GUIStyleState, kMemDefault)();
}

void GUIStyleState_CUSTOM_Cleanup(ScriptingObjectPtr self)
{
    GUIStyleState** slot = RecordSlot<GUIStyleState>(self);
    if (slot == nullptr || *slot == nullptr)
        return;
    // Same order as for events: the slot is cleared first, then the record is deleted, so a
    // repeated call does not free it twice.
    GUIStyleState* state = *slot;
    *slot = nullptr;
    VORLA_DELETE(state, kMemDefault);
}

void GUIStyle_CUSTOM_Init(ScriptingObjectPtr self)
{
    if (GUIStyle** slot = RecordSlot<GUIStyle>(self))
        *slot = VORLA_NEW(GUIStyle, kMemDefault)();
}

// Also ends the life of the offsets handed out by GetRectOffsetPtr, since they are members of this
// record.
void GUIStyle_CUSTOM_Cleanup(ScriptingObjectPtr self)
{
    GUIStyle** slot = RecordSlot<GUIStyle>(self);
    if (slot == nullptr || *slot == nullptr)
        return;
    GUIStyle* style = *slot;
    *slot = nullptr;
    VORLA_DELETE(style, kMemDefault);
}

ScriptingStringPtr GUIStyle_Get_Custom_PropName(ScriptingObjectPtr self)
{
    GUIStyle* style = RecordOf<GUIStyle>(self);
    // The length is passed along, so the copy does not depend on finding a terminator.
    return scripting_string_new(style->m_Name.c_str(), style->m_Name.size());
}

// Indices outside 0 to 3 answer null rather than an address past the records.
RectOffset* GUIStyle_CUSTOM_INTERNAL_CALL_GetRectOffsetPtr(ScriptingObjectPtr self, int index)
{
    // The result points into the style itself: the receiver must not free it or keep it beyond the
    // style's Cleanup.
    GUIStyle* style = RecordOf<GUIStyle>(self);
    // Index 2, for example, gives the address of m_Padding; script and this switch must agree on
    // the numbering.
    switch (index)
    {
        case 0: return &style->m_Border;
        case 1: return &style->m_Margin;
        case 2: return &style->m_Padding;
        case 3: return &style->m_Overflow;
        default: return nullptr;
    }
}

float GUIStyle_Get_Custom_PropFixedWidth(ScriptingObjectPtr self)
{
    return RecordOf<GUIStyle>(self)->m_FixedWidth;
}

float GUIStyle_Get_Custom_PropFixedHeight(ScriptingObjectPtr self)
{
    return RecordOf<GUIStyle>(self)->m_FixedHeight;
}

bool GUIStyle_Get_Custom_PropStretchWidth(ScriptingObjectPtr self)
{
    return RecordOf<GUIStyle>(self)->m_StretchWidth;
}

void GUIStyle_Set_Custom_PropStretchWidth(ScriptingObjectPtr self, bool value)
{
    RecordOf<GUIStyle>(self)->m_StretchWidth = value;
}

bool GUIStyle_Get_Custom_PropStretchHeight(ScriptingObjectPtr self)
{
    return RecordOf<GUIStyle>(self)->m_StretchHeight;
}

// A static setting shared by the styles, so no style object is passed.
void GUIStyle_CUSTOM_SetDefaultFont(ScriptingObjectPtr font)
{
    // The dynamic_cast turns a native object of another class into null, and SetDefaultFont is
    // called with that null all the same.
    GUIStyle::SetDefaultFont(dynamic_cast<TextRendering::Font*>(Scripting::GetCachedPtrFromScriptingWrapper(font)));
}

float GUIUtility_CUSTOM_Internal_GetPixelsPerPoint()
{
    return GetCurrentGUIPixelsPerPoint();
}

ScriptingObjectPtr GUIUtility_CUSTOM_Internal_GetDefaultSkin(int skinMode)
{
    MonoBehaviour* skin = GetDefaultSkin(skinMode);
    // A missing skin and a skin without a script wrapper end alike: an error is logged and script
    // receives null.
    ScriptingObjectPtr instance = skin != nullptr ? Scripting::ScriptingWrapperFor(skin) : nullptr;
    if (instance == nullptr)
        ErrorString("Failed to find default skin in editor resources!");
    return instance;
}

void GUIUtility_CUSTOM_Internal_ExitGUI() {}

int GUIUtility_CUSTOM_Internal_GetGUIDepth()
{
    // The 0 stands both for a depth of zero and for there being no GUI states at all.
    return HasGUIStates() ? GetGUIState().onGUIDepth : 0;
}

ScriptingStringPtr GUIUtility_Get_Custom_PropSystemCopyBuffer()
{
    // The local copy keeps the characters alive until the script string has been made from them.
    const core::string text = GetCopyBuffer();
    return scripting_string_new(text.c_str(), text.size());
}

void GUIUtility_Set_Custom_PropSystemCopyBuffer(ICallString text)
{
    // The buffer is handed UTF-8, so the script's text is converted on the way in.
    SetCopyBuffer(text.ToUTF8());
}

// Automatic layout reads and moves the windows of the current display.
void GUILayoutUtility_CUSTOM_INTERNAL_CALL_Internal_GetWindowRect(int id, Rectf* value)
{
    // The rectangle is returned through the pointer. Without GUI states it is written as all
    // zeros, so script does not read an unset value.
    if (value == nullptr)
        return;
    *value = HasGUIStates() ? IMGUI::GetWindowRect(GetGUIState(), id) : Rectf(0, 0, 0, 0);
}

void GUILayoutUtility_CUSTOM_INTERNAL_CALL_Internal_MoveWindow(int id, const Rectf* rect)
{
    // Both the rectangle and a GUI state are needed; lacking either, the window stays where it is.
    if (rect != nullptr && HasGUIStates())
        IMGUI::MoveWindowFromLayout(GetGUIState(), id, *rect);
}

// Pairs the full name of a script method with the native function that serves it. The names must
// match the script declarations, so renaming a method on one side means changing it on the other;
// a new call above does nothing for script until it has an entry here.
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
    VORLA_ICALL_ENTRY("VorlaEngine.Event::Internal_GetMousePosition", Event_CUSTOM_Internal_GetMousePosition),
    VORLA_ICALL_ENTRY("VorlaEngine.Event::Internal_SetNativeEvent", Event_CUSTOM_Internal_SetNativeEvent),
    VORLA_ICALL_ENTRY("VorlaEngine.Event::set_displayIndex", Event_Set_Custom_PropDisplayIndex),
    VORLA_ICALL_ENTRY("VorlaEngine.GUI::set_changed", GUI_Set_Custom_PropChanged),
    VORLA_ICALL_ENTRY("VorlaEngine.GUIStyleState::Init", GUIStyleState_CUSTOM_Init),
    VORLA_ICALL_ENTRY("VorlaEngine.GUIStyleState::Cleanup", GUIStyleState_CUSTOM_Cleanup),
    VORLA_ICALL_ENTRY("VorlaEngine.GUIStyle::Init", GUIStyle_CUSTOM_Init),
    VORLA_ICALL_ENTRY("VorlaEngine.GUIStyle::Cleanup", GUIStyle_CUSTOM_Cleanup),
    VORLA_ICALL_ENTRY("VorlaEngine.GUIStyle::get_name", GUIStyle_Get_Custom_PropName),
    VORLA_ICALL_ENTRY("VorlaEngine.GUIStyle::INTERNAL_CALL_GetRectOffsetPtr", GUIStyle_CUSTOM_INTERNAL_CALL_GetRectOffsetPtr),
    VORLA_ICALL_ENTRY("VorlaEngine.GUIStyle::get_fixedWidth", GUIStyle_Get_Custom_PropFixedWidth),
    VORLA_ICALL_ENTRY("VorlaEngine.GUIStyle::get_fixedHeight", GUIStyle_Get_Custom_PropFixedHeight),
    VORLA_ICALL_ENTRY("VorlaEngine.GUIStyle::get_stretchWidth", GUIStyle_Get_Custom_PropStretchWidth),
    VORLA_ICALL_ENTRY("VorlaEngine.GUIStyle::set_stretchWidth", GUIStyle_Set_Custom_PropStretchWidth),
    VORLA_ICALL_ENTRY("VorlaEngine.GUIStyle::get_stretchHeight", GUIStyle_Get_Custom_PropStretchHeight),
    VORLA_ICALL_ENTRY("VorlaEngine.GUIStyle::SetDefaultFont", GUIStyle_CUSTOM_SetDefaultFont),
    VORLA_ICALL_ENTRY("VorlaEngine.GUIUtility::Internal_GetPixelsPerPoint", GUIUtility_CUSTOM_Internal_GetPixelsPerPoint),
    VORLA_ICALL_ENTRY("VorlaEngine.GUIUtility::Internal_GetDefaultSkin", GUIUtility_CUSTOM_Internal_GetDefaultSkin),
    VORLA_ICALL_ENTRY("VorlaEngine.GUIUtility::Internal_ExitGUI", GUIUtility_CUSTOM_Internal_ExitGUI),
    VORLA_ICALL_ENTRY("VorlaEngine.GUIUtility::Internal_GetGUIDepth", GUIUtility_CUSTOM_Internal_GetGUIDepth),
    VORLA_ICALL_ENTRY("VorlaEngine.GUIUtility::get_systemCopyBuffer", GUIUtility_Get_Custom_PropSystemCopyBuffer),
    VORLA_ICALL_ENTRY("VorlaEngine.GUIUtility::set_systemCopyBuffer", GUIUtility_Set_Custom_PropSystemCopyBuffer),
    VORLA_ICALL_ENTRY("VorlaEngine.GUILayoutUtility::INTERNAL_CALL_Internal_GetWindowRect",
                      GUILayoutUtility_CUSTOM_INTERNAL_CALL_Internal_GetWindowRect),
    VORLA_ICALL_ENTRY("VorlaEngine.GUILayoutUtility::INTERNAL_CALL_Internal_MoveWindow",
                      GUILayoutUtility_CUSTOM_INTERNAL_CALL_Internal_MoveWindow),
};

// Not called directly: AddIMGUIInternalCalls enters its address in the list of registrations, and
// the table is handed over when that list is run.
void RegisterIMGUIBindings()
{
    RegisterInternalCallTable(kIMGUICalls);
}

// Constructed during static initialisation, this object only records AddIMGUIInternalCalls to be
// called at runtime start. The null means that there is no matching clean-up call.
RegisterRuntimeInitializeAndCleanup s_Registration(&AddIMGUIInternalCalls, nullptr, 0);
} // namespace

// Enters the calls into the list of all internal calls before the runtime
// starts; kept linked by the library's link options.
void AddIMGUIInternalCalls(void*)
{
    // Second link of the chain: only a function pointer is stored here, and the names are bound
    // later by RegisterIMGUIBindings.
    AddInternalCallRegistration(&RegisterIMGUIBindings);
}
