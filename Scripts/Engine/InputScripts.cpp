/*
 * Gives scripts their view of keys, mouse, touches, text composition and the on-screen keyboard. A
 * managed call enters through a thunk in one of the method tables, reaches a small C++ function
 * and goes on to a native internal call named by its full managed signature; input state is not
 * cached on the way. Structs come back through a pointer to a local, while plain numbers, bools
 * and strings are returned directly. Touches and keyboards can also be obtained from C++ through
 * the functions after the unnamed namespace, which the tables share. The tables end in one class
 * list that describes names, layouts and enum values to the runtime.
 */
#include "Scripts/Engine/InputScripts.h"

#include "Scripts/Engine/ApplicationScripts.h"
#include "Scripts/Engine/FinalizeAfter.h"
#include "Scripts/Engine/GeometryScripts.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"

namespace VorlaEngineScripts
{
namespace
{
// ---- Input ----

bool GetKeyInt(int32_t key)
{
    // Serves two rows of kInputMethods, the public GetKey and the private GetKeyInt. A KeyCode
    // travels as its Int32 value, so GetKey(KeyCode.Space) arrives here as 32.
    return VORLA_INTERNAL_CALL(bool, "VorlaEngine.Input::GetKeyInt(System.Int32)", key);
}

float GetAxisRaw(DravikString* name)
{
    // The axis name is passed on as the managed string it came in, with no null or spelling check
    // on this side.
    return VORLA_INTERNAL_CALL(float, "VorlaEngine.Input::GetAxisRaw(System.String)", name);
}

bool GetButtonDown(DravikString* name)
{
    return VORLA_INTERNAL_CALL(bool, "VorlaEngine.Input::GetButtonDown(System.String)", name);
}

bool GetMouseButton(int32_t button)
{
    return VORLA_INTERNAL_CALL(bool, "VorlaEngine.Input::GetMouseButton(System.Int32)", button);
}

bool GetMouseButtonDown(int32_t button)
{
    return VORLA_INTERNAL_CALL(bool, "VorlaEngine.Input::GetMouseButtonDown(System.Int32)", button);
}

bool GetMouseButtonUp(int32_t button)
{
    return VORLA_INTERNAL_CALL(bool, "VorlaEngine.Input::GetMouseButtonUp(System.Int32)", button);
}

Vector3Script MousePosition()
{
    // The native side returns a struct by writing through a reference, not as a return value.
    // Starting from zeros means the result is (0, 0, 0) rather than stack garbage if nothing is
    // written.
    Vector3Script value{};
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Input::INTERNAL_get_mousePosition(VorlaEngine.Vector3&)", &value);
    return value;
}

Vector2Script MouseScrollDelta()
{
    Vector2Script value{};
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Input::INTERNAL_get_mouseScrollDelta(VorlaEngine.Vector2&)", &value);
    return value;
}

bool MousePresent()
{
    return VORLA_INTERNAL_CALL(bool, "VorlaEngine.Input::get_mousePresent()");
}

// A thin forwarder that gives the table a function of its own, while the work is in InputGetTouch,
// which C++ callers use as well.
TouchScript GetTouchMethod(int32_t index)
{
    return InputGetTouch(index);
}

bool TouchSupported()
{
    return VORLA_INTERNAL_CALL(bool, "VorlaEngine.Input::get_touchSupported()");
}

int32_t ImeCompositionMode()
{
    // The enum crosses as its underlying integer: 0 is Auto, 1 is On and 2 is Off, as listed in
    // kIMECompositionModeFields.
    return VORLA_INTERNAL_CALL(int32_t, "VorlaEngine.Input::get_imeCompositionMode()");
}

void SetImeCompositionMode(int32_t mode)
{
    // The mode is forwarded without a range check, so a script that casts some other integer to
    // the enum sends that integer on.
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Input::set_imeCompositionMode(VorlaEngine.IMECompositionMode)", mode);
}

DravikString* CompositionString()
{
    return VORLA_INTERNAL_CALL(DravikString*, "VorlaEngine.Input::get_compositionString()");
}

Vector2Script CompositionCursorPos()
{
    Vector2Script value{};
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Input::INTERNAL_get_compositionCursorPos(VorlaEngine.Vector2&)", &value);
    return value;
}

void SetCompositionCursorPos(Vector2Script value)
{
    // The setter also wants a reference, so it gets the address of the by-value parameter. That
    // copy dies when this function returns, so the pointer is good only during the call.
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Input::INTERNAL_set_compositionCursorPos(VorlaEngine.Vector2&)", &value);
}

// ---- Touch ----

int32_t TouchFingerId(TouchScript* self) { return self->m_FingerId; }
// The Touch getters read the struct the script already holds and make no native call. The values
// are those of the moment GetTouch filled it and do not follow the finger afterwards.
Vector2Script TouchPosition(TouchScript* self) { return self->m_Position; }
// Returned as the raw number, which the script sees as a TouchPhase: a stored 3 reads as Ended.
int32_t TouchPhase(TouchScript* self) { return self->m_Phase; }
int32_t TouchType(TouchScript* self) { return self->m_Type; }

// ---- TouchScreenKeyboard ----

struct KeyboardArgumentsScript
{
    // These five words are passed to native code by address, so their order and width are a
    // contract. Flags are 32-bit integers instead of bools, which makes the block 20 bytes without
    // padding. kKeyboardArgumentsFields describes the same layout to the runtime and has to change
    // with it.
    uint32_t keyboardType;
    uint32_t autocorrection;
    uint32_t multiline;
    uint32_t secure;
    uint32_t alert;
};

// Runs both as the managed constructor and as a direct call from OpenTouchScreenKeyboard. It does
// not write m_Ptr itself; the new object goes to the native helper as the first argument.
void KeyboardConstruct(TouchScreenKeyboardScript* self, DravikString* text, int32_t keyboardType, bool autocorrection, bool multiline,
                       bool secure, bool alert, DravikString* placeholder)
{
    // Each bool becomes exactly 0 or 1. A secure single-line number pad (type 4) without
    // autocorrection or alert gives {4, 0, 0, 1, 0}.
    KeyboardArgumentsScript arguments{(uint32_t)keyboardType, autocorrection ? 1u : 0u, multiline ? 1u : 0u, secure ? 1u : 0u, alert ? 1u : 0u};
    // The adjacent literals join into one name with no gap, so the split inside the argument
    // type's name is harmless. The signature lists three parameters but four values are passed,
    // because an instance call puts the object in front.
    VORLA_INTERNAL_CALL(void,
                        "VorlaEngine.TouchScreenKeyboard::TouchScreenKeyboard_InternalConstructorHelper(VorlaEngine.TouchScreenKeyboard_"
                        "InternalConstructorHelperArguments&,System.String,System.String)",
                        &self->header, &arguments, text, placeholder);
}

// Also the finalizer's clean-up, on the finalizer thread: it only frees the
// native record, which never reaches the platform keyboard.
void KeyboardDestroy(TouchScreenKeyboardScript* self)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.TouchScreenKeyboard::Destroy()", &self->header);
}

// The five-argument managed overload of Open: it fixes alert to false and passes the runtime's
// empty string object, not a null pointer, as the placeholder.
TouchScreenKeyboardScript* OpenFive(DravikString* text, int32_t keyboardType, bool autocorrection, bool multiline, bool secure)
{
    return OpenTouchScreenKeyboard(text, keyboardType, autocorrection, multiline, secure, false, dravik_string_empty());
}

TouchScreenKeyboardScript* OpenFour(DravikString* text, int32_t keyboardType, bool autocorrection, bool multiline)
{
    // Fills in secure as well as alert, both false, and goes straight to the full version instead
    // of through OpenFive. A change to a default therefore has to be made in both functions.
    return OpenTouchScreenKeyboard(text, keyboardType, autocorrection, multiline, false, false, dravik_string_empty());
}

bool KeyboardIsSupported()
{
    // Decided from the platform number alone; the native keyboard is not asked. A number that is
    // not listed, such as 7, falls to the default and reports no support, so a new platform stays
    // unsupported until it is added here.
    switch (ApplicationPlatform())
    {
    case 8:
    case 11:
    case 23:
    case 26:
    case 30:
    case 31:
    case 32:
        return true;
    default:
        return false;
    }
}

DravikString* KeyboardText(TouchScreenKeyboardScript* self)
{
    // The instance accessors pass the managed object's header and not m_Ptr, so it is the native
    // side that gets from the object to its record.
    return VORLA_INTERNAL_CALL(DravikString*, "VorlaEngine.TouchScreenKeyboard::get_text()", &self->header);
}

void KeyboardSetText(TouchScreenKeyboardScript* self, DravikString* text)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.TouchScreenKeyboard::set_text(System.String)", &self->header, text);
}

// Static, unlike the text and active accessors: the setting is not tied to one keyboard object,
// and the row in kKeyboardMethods uses the plain thunk without a self argument.
void KeyboardSetHideInput(bool hidden)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.TouchScreenKeyboard::set_hideInput(System.Boolean)", hidden);
}

bool KeyboardActive(TouchScreenKeyboardScript* self)
{
    return VORLA_INTERNAL_CALL(bool, "VorlaEngine.TouchScreenKeyboard::get_active()", &self->header);
}

void KeyboardSetActive(TouchScreenKeyboardScript* self, bool active)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.TouchScreenKeyboard::set_active(System.Boolean)", &self->header, active);
}

bool KeyboardDone(TouchScreenKeyboardScript* self)
{
    // Asked anew on each read, so a script can poll it while the keyboard is up. Cancellation is a
    // separate question, answered by KeyboardWasCanceled.
    return VORLA_INTERNAL_CALL(bool, "VorlaEngine.TouchScreenKeyboard::get_done()", &self->header);
}

bool KeyboardWasCanceled(TouchScreenKeyboardScript* self)
{
    return VORLA_INTERNAL_CALL(bool, "VorlaEngine.TouchScreenKeyboard::get_wasCanceled()", &self->header);
}

// The shell has one keyboard: selection calls take no keyboard object.
bool KeyboardCanGetSelection(TouchScreenKeyboardScript*)
{
    // The unnamed parameter has to stay even though it is ignored: the table registers this as an
    // instance accessor, whose thunk supplies the object.
    return VORLA_INTERNAL_CALL(bool, "VorlaEngine.TouchScreenKeyboard::get_canGetSelection()");
}

RangeIntScript KeyboardSelection(TouchScreenKeyboardScript*)
{
    // Two separate out values are gathered into one RangeInt, in the order of its fields: 2 and 3
    // become start 2, length 3, which covers positions 2 to 4. With nothing written, the result is
    // an empty range at 0.
    int32_t start = 0;
    int32_t length = 0;
    VORLA_INTERNAL_CALL(void, "VorlaEngine.TouchScreenKeyboard::GetSelectionInternal(System.Int32&,System.Int32&)", &start, &length);
    return RangeIntScript{start, length};
}

constexpr uint32_t kPublicStatic = kDravikMethodPublic | kDravikMethodStatic;
// The special-name flag is how metadata marks property accessors, so that get_ and set_ methods
// are recognised as such.
constexpr uint32_t kStaticAccessor = kPublicStatic | kDravikMethodSpecialName;
// Without the static flag, for instance members. The keyboard's .ctor row uses it too, since
// constructors are also public special-name methods.
constexpr uint32_t kAccessor = kDravikMethodPublic | kDravikMethodSpecialName;

// The type strings are the managed view and the thunk's template argument is the C++ view, and
// both must describe the same call. Enum types such as VorlaEngine.KeyCode stand for int32_t
// parameters here. get_touchCount points directly at the exported InputTouchCount.
const DravikMethodDefinition kInputMethods[] = {
    {"GetKey", "System.Boolean", "VorlaEngine.KeyCode", kPublicStatic, DravikThunkFor<&GetKeyInt>},
    {"GetKeyInt", "System.Boolean", "System.Int32", kDravikMethodPrivate | kDravikMethodStatic, DravikThunkFor<&GetKeyInt>},
    {"GetAxisRaw", "System.Single", "System.String", kPublicStatic, DravikThunkFor<&GetAxisRaw>},
    {"GetButtonDown", "System.Boolean", "System.String", kPublicStatic, DravikThunkFor<&GetButtonDown>},
    {"GetMouseButton", "System.Boolean", "System.Int32", kPublicStatic, DravikThunkFor<&GetMouseButton>},
    {"GetMouseButtonDown", "System.Boolean", "System.Int32", kPublicStatic, DravikThunkFor<&GetMouseButtonDown>},
    {"GetMouseButtonUp", "System.Boolean", "System.Int32", kPublicStatic, DravikThunkFor<&GetMouseButtonUp>},
    {"get_mousePosition", "VorlaEngine.Vector3", "", kStaticAccessor, DravikThunkFor<&MousePosition>},
    {"get_mouseScrollDelta", "VorlaEngine.Vector2", "", kStaticAccessor, DravikThunkFor<&MouseScrollDelta>},
    {"get_mousePresent", "System.Boolean", "", kStaticAccessor, DravikThunkFor<&MousePresent>},
    {"GetTouch", "VorlaEngine.Touch", "System.Int32", kPublicStatic, DravikThunkFor<&GetTouchMethod>},
    {"get_touchCount", "System.Int32", "", kStaticAccessor, DravikThunkFor<&InputTouchCount>},
    {"get_touchSupported", "System.Boolean", "", kStaticAccessor, DravikThunkFor<&TouchSupported>},
    {"get_imeCompositionMode", "VorlaEngine.IMECompositionMode", "", kStaticAccessor, DravikThunkFor<&ImeCompositionMode>},
    {"set_imeCompositionMode", "System.Void", "VorlaEngine.IMECompositionMode", kStaticAccessor, DravikThunkFor<&SetImeCompositionMode>},
    {"get_compositionString", "System.String", "", kStaticAccessor, DravikThunkFor<&CompositionString>},
    {"get_compositionCursorPos", "VorlaEngine.Vector2", "", kStaticAccessor, DravikThunkFor<&CompositionCursorPos>},
    {"set_compositionCursorPos", "System.Void", "VorlaEngine.Vector2", kStaticAccessor, DravikThunkFor<&SetCompositionCursorPos>},
};

// The native GetTouch call fills a whole TouchScript through a pointer, so the managed layout must
// match the C++ struct; offsetof keeps the two in step. All fourteen fields are private, and only
// the finger id, position, phase and type have getters in the next table.
const DravikFieldDefinition kTouchFields[] = {
    {"m_FingerId", "System.Int32", offsetof(TouchScript, m_FingerId), kDravikFieldPrivate},
    {"m_Position", "VorlaEngine.Vector2", offsetof(TouchScript, m_Position), kDravikFieldPrivate},
    {"m_RawPosition", "VorlaEngine.Vector2", offsetof(TouchScript, m_RawPosition), kDravikFieldPrivate},
    {"m_PositionDelta", "VorlaEngine.Vector2", offsetof(TouchScript, m_PositionDelta), kDravikFieldPrivate},
    {"m_TimeDelta", "System.Single", offsetof(TouchScript, m_TimeDelta), kDravikFieldPrivate},
    {"m_TapCount", "System.Int32", offsetof(TouchScript, m_TapCount), kDravikFieldPrivate},
    {"m_Phase", "VorlaEngine.TouchPhase", offsetof(TouchScript, m_Phase), kDravikFieldPrivate},
    {"m_Type", "VorlaEngine.TouchType", offsetof(TouchScript, m_Type), kDravikFieldPrivate},
    {"m_Pressure", "System.Single", offsetof(TouchScript, m_Pressure), kDravikFieldPrivate},
    {"m_maximumPossiblePressure", "System.Single", offsetof(TouchScript, m_maximumPossiblePressure), kDravikFieldPrivate},
    {"m_Radius", "System.Single", offsetof(TouchScript, m_Radius), kDravikFieldPrivate},
    {"m_RadiusVariance", "System.Single", offsetof(TouchScript, m_RadiusVariance), kDravikFieldPrivate},
    {"m_AltitudeAngle", "System.Single", offsetof(TouchScript, m_AltitudeAngle), kDravikFieldPrivate},
    {"m_AzimuthAngle", "System.Single", offsetof(TouchScript, m_AzimuthAngle), kDravikFieldPrivate},
};
// Instance thunks, because each getter takes a pointer to the touch as its first argument.
const DravikMethodDefinition kTouchMethods[] = {
    {"get_fingerId", "System.Int32", "", kAccessor, DravikInstanceThunkFor<&TouchFingerId>},
    {"get_position", "VorlaEngine.Vector2", "", kAccessor, DravikInstanceThunkFor<&TouchPosition>},
    {"get_phase", "VorlaEngine.TouchPhase", "", kAccessor, DravikInstanceThunkFor<&TouchPhase>},
    {"get_type", "VorlaEngine.TouchType", "", kAccessor, DravikInstanceThunkFor<&TouchType>},
};

const DravikFieldDefinition kKeyboardArgumentsFields[] = {
    {"keyboardType", "System.UInt32", offsetof(KeyboardArgumentsScript, keyboardType)},
    {"autocorrection", "System.UInt32", offsetof(KeyboardArgumentsScript, autocorrection)},
    {"multiline", "System.UInt32", offsetof(KeyboardArgumentsScript, multiline)},
    {"secure", "System.UInt32", offsetof(KeyboardArgumentsScript, secure)},
    {"alert", "System.UInt32", offsetof(KeyboardArgumentsScript, alert)},
};
// The field holds a raw native address, which means nothing outside the running process, so it is
// kept out of serialization.
const DravikFieldDefinition kKeyboardFields[] = {
    {"m_Ptr", "System.IntPtr", offsetof(TouchScreenKeyboardScript, m_Ptr), kDravikFieldFamily | kDravikFieldNotSerialized},
};
// Shared by the constructor and the longest Open so that the two cannot drift apart. The order
// must match the parameters of OpenTouchScreenKeyboard, and those of KeyboardConstruct after self.
const char* const kOpenParameters =
    "System.String,VorlaEngine.TouchScreenKeyboardType,System.Boolean,System.Boolean,System.Boolean,System.Boolean,System.String";
// The three Open rows share a name and are told apart only by their parameter strings. Finalize is
// virtual and protected because it overrides the one of System.Object; it reaches KeyboardDestroy
// through FinalizeAfter, while the Destroy row calls the same function directly. Static rows use
// DravikThunkFor and instance rows DravikInstanceThunkFor; swapping them would shift the arguments
// by one.
const DravikMethodDefinition kKeyboardMethods[] = {
    {".ctor", "System.Void", kOpenParameters, kAccessor, DravikInstanceThunkFor<&KeyboardConstruct>},
    {"Finalize", "System.Void", "", kDravikMethodFamily | kDravikMethodVirtual, DravikInstanceThunkFor<&FinalizeAfter<&KeyboardDestroy>>},
    {"Destroy", "System.Void", "", kDravikMethodPrivate, DravikInstanceThunkFor<&KeyboardDestroy>},
    {"Open", "VorlaEngine.TouchScreenKeyboard", kOpenParameters, kPublicStatic, DravikThunkFor<&OpenTouchScreenKeyboard>},
    {"Open", "VorlaEngine.TouchScreenKeyboard", "System.String,VorlaEngine.TouchScreenKeyboardType,System.Boolean,System.Boolean,System.Boolean",
     kPublicStatic, DravikThunkFor<&OpenFive>},
    {"Open", "VorlaEngine.TouchScreenKeyboard", "System.String,VorlaEngine.TouchScreenKeyboardType,System.Boolean,System.Boolean", kPublicStatic,
     DravikThunkFor<&OpenFour>},
    {"get_isSupported", "System.Boolean", "", kStaticAccessor, DravikThunkFor<&KeyboardIsSupported>},
    {"get_text", "System.String", "", kAccessor, DravikInstanceThunkFor<&KeyboardText>},
    {"set_text", "System.Void", "System.String", kAccessor, DravikInstanceThunkFor<&KeyboardSetText>},
    {"set_hideInput", "System.Void", "System.Boolean", kStaticAccessor, DravikThunkFor<&KeyboardSetHideInput>},
    {"get_active", "System.Boolean", "", kAccessor, DravikInstanceThunkFor<&KeyboardActive>},
    {"set_active", "System.Void", "System.Boolean", kAccessor, DravikInstanceThunkFor<&KeyboardSetActive>},
    {"get_done", "System.Boolean", "", kAccessor, DravikInstanceThunkFor<&KeyboardDone>},
    {"get_wasCanceled", "System.Boolean", "", kAccessor, DravikInstanceThunkFor<&KeyboardWasCanceled>},
    {"get_canGetSelection", "System.Boolean", "", kAccessor, DravikInstanceThunkFor<&KeyboardCanGetSelection>},
    {"get_selection", "VorlaEngine.RangeInt", "", kAccessor, DravikInstanceThunkFor<&KeyboardSelection>},
};

// The type argument must be a string literal, because it is joined to the prefix at compile time:
// "TouchPhase" becomes "VorlaEngine.TouchPhase". The macro is undefined again after the last enum
// table.
#define ENUM_MEMBER(type, name, value) VORLA_ENUM_MEMBER("VorlaEngine." type, name, value)
// These numbers give names to the integers stored in m_Phase, so they have to equal what native
// code writes there.
const DravikFieldDefinition kTouchPhaseFields[] = {
    ENUM_MEMBER("TouchPhase", "Began", 0),      ENUM_MEMBER("TouchPhase", "Moved", 1), ENUM_MEMBER("TouchPhase", "Stationary", 2),
    ENUM_MEMBER("TouchPhase", "Ended", 3),      ENUM_MEMBER("TouchPhase", "Canceled", 4),
};
const DravikFieldDefinition kTouchTypeFields[] = {
    ENUM_MEMBER("TouchType", "Direct", 0), ENUM_MEMBER("TouchType", "Indirect", 1), ENUM_MEMBER("TouchType", "Stylus", 2),
};
const DravikFieldDefinition kIMECompositionModeFields[] = {
    ENUM_MEMBER("IMECompositionMode", "Auto", 0), ENUM_MEMBER("IMECompositionMode", "On", 1), ENUM_MEMBER("IMECompositionMode", "Off", 2),
};
// The chosen value goes to native code unchanged as the first word of KeyboardArgumentsScript, so
// renumbering a member would open a different keyboard.
const DravikFieldDefinition kKeyboardTypeFields[] = {
    ENUM_MEMBER("TouchScreenKeyboardType", "Default", 0),       ENUM_MEMBER("TouchScreenKeyboardType", "ASCIICapable", 1),
    ENUM_MEMBER("TouchScreenKeyboardType", "NumbersAndPunctuation", 2), ENUM_MEMBER("TouchScreenKeyboardType", "URL", 3),
    ENUM_MEMBER("TouchScreenKeyboardType", "NumberPad", 4),     ENUM_MEMBER("TouchScreenKeyboardType", "PhonePad", 5),
    ENUM_MEMBER("TouchScreenKeyboardType", "NamePhonePad", 6),  ENUM_MEMBER("TouchScreenKeyboardType", "EmailAddress", 7),
    ENUM_MEMBER("TouchScreenKeyboardType", "Social", 8),        ENUM_MEMBER("TouchScreenKeyboardType", "Twitter", 9),
    ENUM_MEMBER("TouchScreenKeyboardType", "Search", 10),
};
// The list has gaps, but a missing name does not block a key: GetKeyInt accepts any integer. Of
// the mouse keys only the ends, 323 and 329, are named, which leaves 324 to 328 reachable as
// numbers. Values are explicit, so the order of rows does not matter.
const DravikFieldDefinition kKeyCodeFields[] = {
    ENUM_MEMBER("KeyCode", "None", 0),          ENUM_MEMBER("KeyCode", "Backspace", 8),     ENUM_MEMBER("KeyCode", "Tab", 9),
    ENUM_MEMBER("KeyCode", "Return", 13),       ENUM_MEMBER("KeyCode", "Escape", 27),       ENUM_MEMBER("KeyCode", "Space", 32),
    ENUM_MEMBER("KeyCode", "Delete", 127),      ENUM_MEMBER("KeyCode", "UpArrow", 273),     ENUM_MEMBER("KeyCode", "DownArrow", 274),
    ENUM_MEMBER("KeyCode", "RightArrow", 275),  ENUM_MEMBER("KeyCode", "LeftArrow", 276),   ENUM_MEMBER("KeyCode", "Home", 278),
    ENUM_MEMBER("KeyCode", "End", 279),         ENUM_MEMBER("KeyCode", "RightShift", 303),  ENUM_MEMBER("KeyCode", "LeftShift", 304),
    ENUM_MEMBER("KeyCode", "RightControl", 305), ENUM_MEMBER("KeyCode", "LeftControl", 306), ENUM_MEMBER("KeyCode", "RightAlt", 307),
    ENUM_MEMBER("KeyCode", "LeftAlt", 308),     ENUM_MEMBER("KeyCode", "LeftCommand", 310), ENUM_MEMBER("KeyCode", "RightCommand", 309),
    ENUM_MEMBER("KeyCode", "Mouse0", 323),      ENUM_MEMBER("KeyCode", "Mouse6", 329),
};
#undef ENUM_MEMBER

// Just public and sealed, despite the name; the Touch struct and the TouchScreenKeyboard class
// reuse it.
constexpr uint32_t kEnum = kDravikClassPublic | kDravikClassSealed;
// Enum rows give size 0 and name System.Int32 as the underlying type in the last column. The two
// value types that cross to native code by address are marked sequential, which stops the runtime
// from reordering their fields. The keyboard arguments type is the only row without the public
// flag, as scripts have no need to name it.
const DravikClassDefinition kInputClasses[] = {
    {"VorlaEngine", "TouchPhase", "System.Enum", kEnum, 0, kTouchPhaseFields, {}, {}, {}, nullptr, 0, "System.Int32"},
    {"VorlaEngine", "TouchType", "System.Enum", kEnum, 0, kTouchTypeFields, {}, {}, {}, nullptr, 0, "System.Int32"},
    {"VorlaEngine", "IMECompositionMode", "System.Enum", kEnum, 0, kIMECompositionModeFields, {}, {}, {}, nullptr, 0, "System.Int32"},
    {"VorlaEngine", "TouchScreenKeyboardType", "System.Enum", kEnum, 0, kKeyboardTypeFields, {}, {}, {}, nullptr, 0, "System.Int32"},
    {"VorlaEngine", "KeyCode", "System.Enum", kEnum, 0, kKeyCodeFields, {}, {}, {}, nullptr, 0, "System.Int32"},
    {"VorlaEngine", "Touch", "System.ValueType", kEnum | kDravikClassSequentialLayout, sizeof(TouchScript), kTouchFields, kTouchMethods},
    {"VorlaEngine", "Input", nullptr, kDravikClassPublic, sizeof(DravikObject), {}, kInputMethods},
    {"VorlaEngine", "TouchScreenKeyboard_InternalConstructorHelperArguments", "System.ValueType", kDravikClassSequentialLayout,
     sizeof(KeyboardArgumentsScript), kKeyboardArgumentsFields},
    {"VorlaEngine", "TouchScreenKeyboard", nullptr, kEnum, sizeof(TouchScreenKeyboardScript), kKeyboardFields, kKeyboardMethods},
};
} // namespace

TouchScript InputGetTouch(int32_t index)
{
    // Cleared first, so a call that writes nothing yields finger 0 in phase Began, not random
    // data. The index goes on unchecked; InputTouchCount gives the number of touches to stay
    // below.
    TouchScript touch{};
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Input::INTERNAL_CALL_GetTouch(System.Int32,VorlaEngine.Touch&)", index, &touch);
    return touch;
}

int32_t InputTouchCount()
{
    return VORLA_INTERNAL_CALL(int32_t, "VorlaEngine.Input::get_touchCount()");
}

TouchScreenKeyboardScript* OpenTouchScreenKeyboard(DravikString* text, int32_t keyboardType, bool autocorrection, bool multiline, bool secure,
                                                   bool alert, DravikString* placeholder)
{
    // Allocation and construction are separate steps. The object has to exist first because the
    // constructor passes it to native code, and without the explicit KeyboardConstruct call the
    // caller would get an object that never went through the native helper.
    auto* keyboard = reinterpret_cast<TouchScreenKeyboardScript*>(dravik_object_new(ScriptClassOf<TouchScreenKeyboardScript>()));
    KeyboardConstruct(keyboard, text, keyboardType, autocorrection, multiline, secure, alert, placeholder);
    return keyboard;
}

std::span<const DravikClassDefinition> GetInputScriptClasses()
{
    // The span only views the table, which has static storage, so it stays valid for as long as
    // the program runs.
    return kInputClasses;
}
} // namespace VorlaEngineScripts
