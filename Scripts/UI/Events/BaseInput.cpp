#include "Scripts/UI/Events/BaseInput.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Scripts/UI/Events/CachedMethod.h"
#include "Scripts/UI/UIScriptClasses.h"

namespace UIScripts
{
namespace
{
using namespace VorlaEngineScripts;

// Input's own calls.
DravikString* CompositionString(BaseInputScript*)
{
    return VORLA_INTERNAL_CALL(DravikString*, "VorlaEngine.Input::get_compositionString()");
}

int32_t ImeCompositionMode(BaseInputScript*)
{
    return VORLA_INTERNAL_CALL(int32_t, "VorlaEngine.Input::get_imeCompositionMode()");
}

void SetImeCompositionMode(BaseInputScript*, int32_t mode)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Input::set_imeCompositionMode(VorlaEngine.IMECompositionMode)", mode);
}

Vector2Script CompositionCursorPos(BaseInputScript*)
{
    Vector2Script value{};
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Input::INTERNAL_get_compositionCursorPos(VorlaEngine.Vector2&)", &value);
    return value;
}

void SetCompositionCursorPos(BaseInputScript*, Vector2Script value)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Input::INTERNAL_set_compositionCursorPos(VorlaEngine.Vector2&)", &value);
}

bool MousePresent(BaseInputScript*)
{
    return VORLA_INTERNAL_CALL(bool, "VorlaEngine.Input::get_mousePresent()");
}

bool MouseButtonDown(BaseInputScript*, int32_t button)
{
    return VORLA_INTERNAL_CALL(bool, "VorlaEngine.Input::GetMouseButtonDown(System.Int32)", button);
}

bool MouseButtonUp(BaseInputScript*, int32_t button)
{
    return VORLA_INTERNAL_CALL(bool, "VorlaEngine.Input::GetMouseButtonUp(System.Int32)", button);
}

bool MouseButton(BaseInputScript*, int32_t button)
{
    return VORLA_INTERNAL_CALL(bool, "VorlaEngine.Input::GetMouseButton(System.Int32)", button);
}

Vector2Script MousePosition(BaseInputScript*)
{
    Vector3Script value{};
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Input::INTERNAL_get_mousePosition(VorlaEngine.Vector3&)", &value);
    return {value.x, value.y};
}

Vector2Script MouseScrollDelta(BaseInputScript*)
{
    Vector2Script value{};
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Input::INTERNAL_get_mouseScrollDelta(VorlaEngine.Vector2&)", &value);
    return value;
}

bool TouchSupported(BaseInputScript*)
{
    return VORLA_INTERNAL_CALL(bool, "VorlaEngine.Input::get_touchSupported()");
}

int32_t TouchCount(BaseInputScript*)
{
    return VorlaEngineScripts::InputTouchCount();
}

TouchScript Touch(BaseInputScript*, int32_t index)
{
    return VorlaEngineScripts::InputGetTouch(index);
}

float AxisRaw(BaseInputScript*, DravikString* axisName)
{
    return VORLA_INTERNAL_CALL(float, "VorlaEngine.Input::GetAxisRaw(System.String)", axisName);
}

bool ButtonDown(BaseInputScript*, DravikString* buttonName)
{
    return VORLA_INTERNAL_CALL(bool, "VorlaEngine.Input::GetButtonDown(System.String)", buttonName);
}

void Construct(BaseInputScript*) {}

DravikClass* InputClass()
{
    static DravikClass* const klass = UIClass("BaseInput");
    return klass;
}

template<class R, MethodName Name>
R Call(BaseInputScript* input)
{
    return dravik_runtime_invoke_virtual_result<R>(CachedMethod<&InputClass, Name, 0>(), reinterpret_cast<DravikObject*>(input), nullptr);
}

template<class R, MethodName Name>
R Call(BaseInputScript* input, void* argument)
{
    void* arguments[] = {argument};
    return dravik_runtime_invoke_virtual_result<R>(CachedMethod<&InputClass, Name, 1>(), reinterpret_cast<DravikObject*>(input), arguments);
}

constexpr uint32_t kVirtual = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodNewSlot | kDravikMethodHideBySig;
constexpr uint32_t kVirtualAccessor = kVirtual | kDravikMethodSpecialName;
constexpr const char* kVector2 = "VorlaEngine.Vector2";

const DravikMethodDefinition kMethods[] = {
    {".ctor", "System.Void", "", kDravikMethodPublic | kDravikMethodSpecialName, DravikInstanceThunkFor<&Construct>},
    {"get_compositionString", "System.String", "", kVirtualAccessor, DravikInstanceThunkFor<&CompositionString>},
    {"get_imeCompositionMode", "VorlaEngine.IMECompositionMode", "", kVirtualAccessor, DravikInstanceThunkFor<&ImeCompositionMode>},
    {"set_imeCompositionMode", "System.Void", "VorlaEngine.IMECompositionMode", kVirtualAccessor, DravikInstanceThunkFor<&SetImeCompositionMode>},
    {"get_compositionCursorPos", kVector2, "", kVirtualAccessor, DravikInstanceThunkFor<&CompositionCursorPos>},
    {"set_compositionCursorPos", "System.Void", kVector2, kVirtualAccessor, DravikInstanceThunkFor<&SetCompositionCursorPos>},
    {"get_mousePresent", "System.Boolean", "", kVirtualAccessor, DravikInstanceThunkFor<&MousePresent>},
    {"GetMouseButtonDown", "System.Boolean", "System.Int32", kVirtual, DravikInstanceThunkFor<&MouseButtonDown>},
    {"GetMouseButtonUp", "System.Boolean", "System.Int32", kVirtual, DravikInstanceThunkFor<&MouseButtonUp>},
    {"GetMouseButton", "System.Boolean", "System.Int32", kVirtual, DravikInstanceThunkFor<&MouseButton>},
    {"get_mousePosition", kVector2, "", kVirtualAccessor, DravikInstanceThunkFor<&MousePosition>},
    {"get_mouseScrollDelta", kVector2, "", kVirtualAccessor, DravikInstanceThunkFor<&MouseScrollDelta>},
    {"get_touchSupported", "System.Boolean", "", kVirtualAccessor, DravikInstanceThunkFor<&TouchSupported>},
    {"get_touchCount", "System.Int32", "", kVirtualAccessor, DravikInstanceThunkFor<&TouchCount>},
    {"GetTouch", "VorlaEngine.Touch", "System.Int32", kVirtual, DravikInstanceThunkFor<&Touch>},
    {"GetAxisRaw", "System.Single", "System.String", kVirtual, DravikInstanceThunkFor<&AxisRaw>},
    {"GetButtonDown", "System.Boolean", "System.String", kVirtual, DravikInstanceThunkFor<&ButtonDown>},
};

const DravikClassDefinition kClasses[] = {
    {kUINamespace, "BaseInput", "VorlaEngine.UI.UIBehaviour", kDravikClassPublic, sizeof(BaseInputScript), {}, kMethods},
};
} // namespace

bool InputMousePresent(BaseInputScript* input) { return Call<bool, "get_mousePresent">(input); }
bool InputGetMouseButtonDown(BaseInputScript* input, int32_t button) { return Call<bool, "GetMouseButtonDown">(input, &button); }
bool InputGetMouseButtonUp(BaseInputScript* input, int32_t button) { return Call<bool, "GetMouseButtonUp">(input, &button); }
bool InputGetMouseButton(BaseInputScript* input, int32_t button) { return Call<bool, "GetMouseButton">(input, &button); }
Vector2Script InputMousePosition(BaseInputScript* input) { return Call<Vector2Script, "get_mousePosition">(input); }
Vector2Script InputMouseScrollDelta(BaseInputScript* input) { return Call<Vector2Script, "get_mouseScrollDelta">(input); }
bool InputTouchSupported(BaseInputScript* input) { return Call<bool, "get_touchSupported">(input); }
int32_t InputTouchCount(BaseInputScript* input) { return Call<int32_t, "get_touchCount">(input); }
TouchScript InputGetTouch(BaseInputScript* input, int32_t index) { return Call<TouchScript, "GetTouch">(input, &index); }
float InputGetAxisRaw(BaseInputScript* input, DravikString* axisName) { return Call<float, "GetAxisRaw">(input, axisName); }
bool InputGetButtonDown(BaseInputScript* input, DravikString* buttonName) { return Call<bool, "GetButtonDown">(input, buttonName); }

std::span<const DravikClassDefinition> GetBaseInputScriptClasses()
{
    return kClasses;
}
} // namespace UIScripts
