/*
 * Builds managed values for the native message queue and installs the functions as a table of
 * callbacks. Int32, Single and Object are looked up in the core library on each use, and a missing
 * class gives null. Strings and arrays travel as plain ScriptingObjectPtr, so the functions cast
 * to and from the backend's own pointer types.
 */
#include "Runtime/Scripting/WebScriptingBridge.h"

#include "Runtime/Scripting/Scripting.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/WebScripting/WebScripting.h"

namespace
{
// Looked up per call: the core library lives as long as the runtime, which
// may be started again after a clean-up.
ScriptingClassPtr CorlibClass(const char* name)
{
    ScriptingImagePtr corlib = scripting_get_corlib();
    return corlib != nullptr ? scripting_class_from_name(corlib, "System", name) : nullptr;
}

ScriptingObjectPtr BoxInt32(int32_t value)
{
    ScriptingClassPtr klass = CorlibClass("Int32");
    return klass != nullptr ? scripting_value_box(klass, &value) : nullptr;
}

ScriptingObjectPtr BoxSingle(float value)
{
    ScriptingClassPtr klass = CorlibClass("Single");
    return klass != nullptr ? scripting_value_box(klass, &value) : nullptr;
}

ScriptingObjectPtr NewString(const char* utf8, uint32_t length)
{
    // Null text becomes an empty literal; length must then be 0, as the literal has no characters
    // to read.
    return reinterpret_cast<ScriptingObjectPtr>(scripting_string_new(utf8 != nullptr ? utf8 : "", length));
}

ScriptingObjectPtr NewObjectArray(int32_t count)
{
    ScriptingClassPtr klass = CorlibClass("Object");
    // A negative count is refused before the cast to unsigned, which would turn -1 into
    // 4294967295.
    if (klass == nullptr || count < 0)
        return nullptr;
    return reinterpret_cast<ScriptingObjectPtr>(
        scripting_array_new(klass, sizeof(ScriptingObjectPtr), static_cast<uint32_t>(count)));
}

void SetArrayElement(ScriptingObjectPtr array, int32_t index, ScriptingObjectPtr element)
{
    ScriptingArrayPtr typed = reinterpret_cast<ScriptingArrayPtr>(array);
    // An array of 3 takes indices 0 to 2. For a null array or another index the element is dropped
    // silently.
    if (typed == nullptr || index < 0 || static_cast<uint32_t>(index) >= scripting_array_length(typed))
        return;
    *static_cast<ScriptingObjectPtr*>(
        scripting_array_element_ptr(typed, static_cast<uint32_t>(index), sizeof(ScriptingObjectPtr))) = element;
}
} // namespace

void InstallWebScriptingBridge()
{
    // Starts out empty, so a callback that isn't set below is null.
    WebScriptingBridge bridge = {};
    bridge.newBoxedInt32 = &BoxInt32;
    bridge.newBoxedSingle = &BoxSingle;
    bridge.newString = &NewString;
    bridge.newObjectArray = &NewObjectArray;
    bridge.setArrayElement = &SetArrayElement;
    bridge.sendScriptingMessage = &Scripting::SendScriptingMessage;
    SetWebScriptingBridge(bridge);
}

void RemoveWebScriptingBridge()
{
    SetWebScriptingBridge(WebScriptingBridge{});
}
