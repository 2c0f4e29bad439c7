/*
 * Answers the script-side Input and TouchScreenKeyboard classes from the native input manager, the
 * touch functions and the on-screen keyboard. Input calls fetch the manager anew and fall back to
 * false, zero or an empty string when there is none, while setters then do nothing. Keyboard
 * instance calls find their native object through a pointer stored in the script object, which the
 * constructor helper fills and Destroy clears; in between, the getters and setters use it and
 * treat an empty pointer as a closed keyboard. Registration passes the name-to-function table to
 * the scripting runtime.
 */
#include "Runtime/Scripting/Bindings/CoreModuleBindings.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/OnScreenKeyboard.h"
#include "Runtime/Input/Touch.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Scripting/ICallString.h"
#include "Runtime/Scripting/Scripting.h"

namespace
{
// The highest key accepted, inclusive: GetKeyInt takes 669 and refuses 670.
constexpr int kMaxKeyCode = 669;
// Mouse buttons share the key number space. Button 0 is key 323 and the following buttons come
// straight after it.
constexpr int kMouseButtonKeyCode = 323;
// Buttons 0 to 6, so keys 323 to 329, which stay below kMaxKeyCode.
constexpr int kMouseButtonCount = 7;

// ---- Input ----

bool Input_CUSTOM_GetKeyInt(int key)
{
    // Key 0 is a valid question with the answer false, so it is settled before the range check and
    // raises nothing.
    if (key == 0)
        return false;
    // Checked before the manager is fetched, so a bad key raises even when there is no manager.
    if (key < 0 || key > kMaxKeyCode)
        Scripting::RaiseArgumentException("Invalid KeyCode enum.");
    const InputManager* input = GetInputManagerPtr();
    return input != nullptr && input->GetKeyOrDownThisFrame(key);
}

// Turns a button index into the key number the manager is asked about: 2 gives 325, while -1 and 7
// raise an argument exception. The three mouse button calls share it, so they accept the same
// range.
int MouseButtonKey(int button)
{
    if (button < 0 || button >= kMouseButtonCount)
        Scripting::RaiseArgumentException("Invalid mouse button index.");
    return kMouseButtonKeyCode + button;
}

bool Input_CUSTOM_GetMouseButton(int button)
{
    // Converted first, so a wrong index raises whether or not a manager exists; the Down and Up
    // calls keep this order too.
    const int key = MouseButtonKey(button);
    const InputManager* input = GetInputManagerPtr();
    return input != nullptr && input->GetKeyOrDownThisFrame(key);
}

bool Input_CUSTOM_GetMouseButtonDown(int button)
{
    const int key = MouseButtonKey(button);
    const InputManager* input = GetInputManagerPtr();
    return input != nullptr && input->GetKeyDown(key);
}

bool Input_CUSTOM_GetMouseButtonUp(int button)
{
    const int key = MouseButtonKey(button);
    const InputManager* input = GetInputManagerPtr();
    return input != nullptr && input->GetKeyUp(key);
}

float Input_CUSTOM_GetAxisRaw(ICallString axisName)
{
    const InputManager* input = GetInputManagerPtr();
    // The UTF-8 temporary lives until GetAxisRaw returns, which keeps its c_str pointer valid for
    // the call. Without a manager the name is not converted at all.
    return input != nullptr ? input->GetAxisRaw(axisName.ToUTF8().c_str()) : 0.0f;
}

bool Input_CUSTOM_GetButtonDown(ICallString buttonName)
{
    const InputManager* input = GetInputManagerPtr();
    // An unknown button name is left to the manager to handle; only a missing manager is answered
    // here.
    return input != nullptr && input->GetButtonDown(buttonName.ToUTF8().c_str());
}

void Input_CUSTOM_INTERNAL_get_mousePosition(Vector3f* value)
{
    const InputManager* input = GetInputManagerPtr();
    // The manager reports two coordinates and the script expects three, so z is filled with 0:
    // (640, 360) becomes (640, 360, 0). The result is written even without a manager, as the
    // origin.
    const Vector2f p = input != nullptr ? input->GetMousePosition() : Vector2f(0.0f, 0.0f);
    *value = Vector3f(p.x, p.y, 0.0f);
}

void Input_CUSTOM_INTERNAL_get_mouseScrollDelta(Vector2f* value)
{
    const InputManager* input = GetInputManagerPtr();
    *value = input != nullptr ? input->GetMouseScrollDelta() : Vector2f(0.0f, 0.0f);
}

bool Input_Get_Custom_PropMousePresent()
{
    return GetMousePresent();
}

int Input_Get_Custom_PropTouchCount()
{
    // The native count is unsigned (GetTouch below compares against it as such), whereas the
    // script property is a signed int.
    return (int)GetTouchCount();
}

bool Input_Get_Custom_PropTouchSupported()
{
    return IsTouchSupported();
}

void Input_CUSTOM_INTERNAL_CALL_GetTouch(int index, Touch* value)
{
    // The sign is tested before the cast to unsigned. With two touches, indices 0 and 1 pass and 2
    // raises; with none, even 0 raises.
    if (index < 0 || (uint32_t)index >= GetTouchCount())
        Scripting::RaiseArgumentException("Index out of bounds.");
    // Filled locally and copied out last, so the caller's struct is untouched when either
    // exception is raised.
    Touch touch;
    if (!GetTouch((unsigned)index, touch))
        Scripting::RaiseMonoException("Internal error.");
    *value = touch;
}

int Input_Get_Custom_PropImeCompositionMode()
{
    const InputManager* input = GetInputManagerPtr();
    // With no manager the mode reads as 0, and the setter below silently drops the value.
    return input != nullptr ? input->GetIMECompositionMode() : 0;
}

void Input_Set_Custom_PropImeCompositionMode(int mode)
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetIMECompositionMode(mode);
}

ScriptingStringPtr Input_Get_Custom_PropCompositionString()
{
    const InputManager* input = GetInputManagerPtr();
    // Gives an empty string rather than null, so the script can use the result without a null
    // test.
    if (input == nullptr)
        return scripting_string_new("");
    const core::string& text = input->GetCompositionString();
    // The length is passed along with the pointer, taken from the same string.
    return scripting_string_new(text.c_str(), text.size());
}

void Input_CUSTOM_INTERNAL_get_compositionCursorPos(Vector2f* value)
{
    const InputManager* input = GetInputManagerPtr();
    *value = input != nullptr ? input->GetCompositionCursorPos() : Vector2f(0.0f, 0.0f);
}

void Input_CUSTOM_INTERNAL_set_compositionCursorPos(const Vector2f* value)
{
    // The position is dropped when there is no manager, and a later read then yields (0, 0).
    if (InputManager* input = GetInputManagerPtr())
        input->SetCompositionCursorPos(*value);
}

// ---- TouchScreenKeyboard: the native keyboard's address in the first field ----

struct KeyboardArguments
{
    // The script passes a pointer to this block, so the order and the 32-bit width of the five
    // fields must match its side. The last four are flags in which a value other than 0 means
    // true.
    uint32_t keyboardType;
    uint32_t autocorrection;
    uint32_t multiline;
    uint32_t secure;
    uint32_t alert;
};

// Gives the address of the field, 16 bytes into the script object, rather than its content,
// because the constructor helper and Destroy have to write to it. Null only for a null object.
KeyboardOnScreen** KeyboardSlot(ScriptingObjectPtr self)
{
    return self != nullptr ? reinterpret_cast<KeyboardOnScreen**>(reinterpret_cast<char*>(self) + 16) : nullptr;
}

// Merges a null script object and an empty field into one null result, so the property calls need
// a single test.
KeyboardOnScreen* KeyboardOf(ScriptingObjectPtr self)
{
    KeyboardOnScreen** slot = KeyboardSlot(self);
    return slot != nullptr ? *slot : nullptr;
}

void TouchScreenKeyboard_CUSTOM_TouchScreenKeyboard_InternalConstructorHelper(ScriptingObjectPtr self, const KeyboardArguments* arguments,
                                                                              ICallString text, ICallString placeholder)
{
    KeyboardOnScreen** slot = KeyboardSlot(self);
    // Returns quietly and leaves the field as it was; later calls on an object with an empty field
    // then act as for a closed keyboard.
    if (slot == nullptr || arguments == nullptr)
        return;
    *slot = VORLA_NEW(KeyboardOnScreen, kMemDefault)(text.ToUTF8(), arguments->keyboardType, arguments->autocorrection != 0,
                                                     arguments->multiline != 0, arguments->secure != 0, arguments->alert != 0,
                                                     placeholder.ToUTF8());
}

void TouchScreenKeyboard_CUSTOM_Destroy(ScriptingObjectPtr self)
{
    KeyboardOnScreen** slot = KeyboardSlot(self);
    // Makes a repeated Destroy, or one on an object that got no keyboard, do nothing.
    if (slot == nullptr || *slot == nullptr)
        return;
    // The field is cleared before the deletion, so no call made through the script object can
    // reach the keyboard while it is being torn down or afterwards.
    KeyboardOnScreen* keyboard = *slot;
    *slot = nullptr;
    // The memory label must be the one used with VORLA_NEW in the constructor helper.
    VORLA_DELETE(keyboard, kMemDefault);
}

ScriptingStringPtr TouchScreenKeyboard_Get_Custom_PropText(ScriptingObjectPtr self)
{
    KeyboardOnScreen* keyboard = KeyboardOf(self);
    if (keyboard == nullptr)
        return scripting_string_new("");
    // Held in a local so that the pointer and the length passed next come from one and the same
    // text.
    const core::string text = keyboard->getText();
    return scripting_string_new(text.c_str(), text.size());
}

void TouchScreenKeyboard_Set_Custom_PropText(ScriptingObjectPtr self, ICallString text)
{
    if (KeyboardOnScreen* keyboard = KeyboardOf(self))
        keyboard->setText(text.ToUTF8());
}

void TouchScreenKeyboard_Set_Custom_PropHideInput(bool hidden)
{
    // A setting of the class, not of one keyboard: it takes no script object and works before a
    // keyboard exists.
    KeyboardOnScreen::setInputHidden(hidden);
}

bool TouchScreenKeyboard_Get_Custom_PropActive(ScriptingObjectPtr self)
{
    KeyboardOnScreen* keyboard = KeyboardOf(self);
    // False once the keyboard is destroyed. Since isDone and wasCanceled answer false then too, a
    // destroyed keyboard reads as neither active, done nor canceled.
    return keyboard != nullptr && keyboard->isActive();
}

void TouchScreenKeyboard_Set_Custom_PropActive(ScriptingObjectPtr self, bool active)
{
    // Ignored without a native keyboard; setting active to true does not create one.
    if (KeyboardOnScreen* keyboard = KeyboardOf(self))
        keyboard->setActive(active);
}

bool TouchScreenKeyboard_Get_Custom_PropDone(ScriptingObjectPtr self)
{
    KeyboardOnScreen* keyboard = KeyboardOf(self);
    return keyboard != nullptr && keyboard->isDone();
}

bool TouchScreenKeyboard_Get_Custom_PropWasCanceled(ScriptingObjectPtr self)
{
    KeyboardOnScreen* keyboard = KeyboardOf(self);
    return keyboard != nullptr && keyboard->wasCanceled();
}

bool TouchScreenKeyboard_Get_Custom_PropCanGetSelection()
{
    return KeyboardOnScreen::CanGetSelection();
}

void TouchScreenKeyboard_CUSTOM_GetSelectionInternal(int* start, int* length)
{
    // Both pointers go straight through; nothing is written here beforehand, so the results are
    // whatever GetSelection stores.
    KeyboardOnScreen::GetSelection(start, length);
}

// Pairs script method names with the functions above. A signature must match its script
// declaration in parameter order and types, so change both together.
const InternalCallEntry kInputCalls[] = {
    VORLA_ICALL_ENTRY("VorlaEngine.Input::GetKeyInt", Input_CUSTOM_GetKeyInt),
    VORLA_ICALL_ENTRY("VorlaEngine.Input::GetMouseButton", Input_CUSTOM_GetMouseButton),
    VORLA_ICALL_ENTRY("VorlaEngine.Input::GetMouseButtonDown", Input_CUSTOM_GetMouseButtonDown),
    VORLA_ICALL_ENTRY("VorlaEngine.Input::GetMouseButtonUp", Input_CUSTOM_GetMouseButtonUp),
    VORLA_ICALL_ENTRY("VorlaEngine.Input::GetAxisRaw", Input_CUSTOM_GetAxisRaw),
    VORLA_ICALL_ENTRY("VorlaEngine.Input::GetButtonDown", Input_CUSTOM_GetButtonDown),
    VORLA_ICALL_ENTRY("VorlaEngine.Input::INTERNAL_get_mousePosition", Input_CUSTOM_INTERNAL_get_mousePosition),
    VORLA_ICALL_ENTRY("VorlaEngine.Input::INTERNAL_get_mouseScrollDelta", Input_CUSTOM_INTERNAL_get_mouseScrollDelta),
    VORLA_ICALL_ENTRY("VorlaEngine.Input::get_mousePresent", Input_Get_Custom_PropMousePresent),
    VORLA_ICALL_ENTRY("VorlaEngine.Input::get_touchCount", Input_Get_Custom_PropTouchCount),
    VORLA_ICALL_ENTRY("VorlaEngine.Input::get_touchSupported", Input_Get_Custom_PropTouchSupported),
    VORLA_ICALL_ENTRY("VorlaEngine.Input::INTERNAL_CALL_GetTouch", Input_CUSTOM_INTERNAL_CALL_GetTouch),
    VORLA_ICALL_ENTRY("VorlaEngine.Input::get_imeCompositionMode", Input_Get_Custom_PropImeCompositionMode),
    VORLA_ICALL_ENTRY("VorlaEngine.Input::set_imeCompositionMode", Input_Set_Custom_PropImeCompositionMode),
    VORLA_ICALL_ENTRY("VorlaEngine.Input::get_compositionString", Input_Get_Custom_PropCompositionString),
    VORLA_ICALL_ENTRY("VorlaEngine.Input::INTERNAL_get_compositionCursorPos", Input_CUSTOM_INTERNAL_get_compositionCursorPos),
    VORLA_ICALL_ENTRY("VorlaEngine.Input::INTERNAL_set_compositionCursorPos", Input_CUSTOM_INTERNAL_set_compositionCursorPos),
    VORLA_ICALL_ENTRY("VorlaEngine.TouchScreenKeyboard::TouchScreenKeyboard_InternalConstructorHelper",
                      TouchScreenKeyboard_CUSTOM_TouchScreenKeyboard_InternalConstructorHelper),
    VORLA_ICALL_ENTRY("VorlaEngine.TouchScreenKeyboard::Destroy", TouchScreenKeyboard_CUSTOM_Destroy),
    VORLA_ICALL_ENTRY("VorlaEngine.TouchScreenKeyboard::get_text", TouchScreenKeyboard_Get_Custom_PropText),
    VORLA_ICALL_ENTRY("VorlaEngine.TouchScreenKeyboard::set_text", TouchScreenKeyboard_Set_Custom_PropText),
    VORLA_ICALL_ENTRY("VorlaEngine.TouchScreenKeyboard::set_hideInput", TouchScreenKeyboard_Set_Custom_PropHideInput),
    VORLA_ICALL_ENTRY("VorlaEngine.TouchScreenKeyboard::get_active", TouchScreenKeyboard_Get_Custom_PropActive),
    VORLA_ICALL_ENTRY("VorlaEngine.TouchScreenKeyboard::set_active", TouchScreenKeyboard_Set_Custom_PropActive),
    VORLA_ICALL_ENTRY("VorlaEngine.TouchScreenKeyboard::get_done", TouchScreenKeyboard_Get_Custom_PropDone),
    VORLA_ICALL_ENTRY("VorlaEngine.TouchScreenKeyboard::get_wasCanceled", TouchScreenKeyboard_Get_Custom_PropWasCanceled),
    VORLA_ICALL_ENTRY("VorlaEngine.TouchScreenKeyboard::get_canGetSelection", TouchScreenKeyboard_Get_Custom_PropCanGetSelection),
    VORLA_ICALL_ENTRY("VorlaEngine.TouchScreenKeyboard::GetSelectionInternal", TouchScreenKeyboard_CUSTOM_GetSelectionInternal),
};
} // namespace

void RegisterInputBindings()
{
    // Hands over a table with static storage, which stays valid after this function returns.
    RegisterInternalCallTable(kInputCalls);
}
