// The native calls of the rect-transform utility's script class: pixel
// snapping of points and rectangles, and the point-in-rectangle test, over
// RectTransformUtil. Null objects reach the helpers as null. Main thread.
#include "Runtime/Camera/Camera.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Scripting/Bindings/CoreModuleBindings.h"
#include "Runtime/Scripting/InternalCalls.h"
#include "Runtime/Scripting/ScriptingObjectOfType.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/RectTransformUtil.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

void AddRectTransformUtilityInternalCalls(void*);

namespace
{
template<class T>
T* NativeOf(ScriptingObjectPtr object)
{
    return object != nullptr ? ScriptingObjectOfType<T>(object).GetPtr() : nullptr;
}

void RectTransformUtility_CUSTOM_INTERNAL_CALL_PixelAdjustPoint(const Vector2f* point, ScriptingObjectPtr element, ScriptingObjectPtr canvas,
                                                                Vector2f* adjusted)
{
    *adjusted = UI::PixelAdjustPoint(*point, NativeOf<Transform>(element), NativeOf<UI::Canvas>(canvas));
}

void RectTransformUtility_CUSTOM_INTERNAL_CALL_PixelAdjustRect(ScriptingObjectPtr rect, ScriptingObjectPtr canvas, Rectf* adjusted)
{
    *adjusted = UI::PixelAdjustRect(NativeOf<UI::RectTransform>(rect), NativeOf<UI::Canvas>(canvas));
}

bool RectTransformUtility_CUSTOM_INTERNAL_CALL_RectangleContainsScreenPoint(ScriptingObjectPtr rect, const Vector2f* screenPoint,
                                                                           ScriptingObjectPtr camera)
{
    return UI::PointInRectangle(*screenPoint, NativeOf<UI::RectTransform>(rect), NativeOf<Camera>(camera));
}

const InternalCallEntry kRectTransformUtilityCalls[] = {
    VORLA_ICALL_ENTRY("VorlaEngine.RectTransformUtility::INTERNAL_CALL_PixelAdjustPoint",
                      RectTransformUtility_CUSTOM_INTERNAL_CALL_PixelAdjustPoint),
    VORLA_ICALL_ENTRY("VorlaEngine.RectTransformUtility::INTERNAL_CALL_PixelAdjustRect",
                      RectTransformUtility_CUSTOM_INTERNAL_CALL_PixelAdjustRect),
    VORLA_ICALL_ENTRY("VorlaEngine.RectTransformUtility::INTERNAL_CALL_RectangleContainsScreenPoint",
                      RectTransformUtility_CUSTOM_INTERNAL_CALL_RectangleContainsScreenPoint),
};

void RegisterRectTransformUtilityBindings()
{
    RegisterInternalCallTable(kRectTransformUtilityCalls);
}

RegisterRuntimeInitializeAndCleanup s_Registration(&AddRectTransformUtilityInternalCalls, nullptr, 0);
} // namespace

// Enters the calls into the list of all internal calls before the runtime
// starts; kept linked by the library's link options.
void AddRectTransformUtilityInternalCalls(void*)
{
    AddInternalCallRegistration(&RegisterRectTransformUtilityBindings);
}
