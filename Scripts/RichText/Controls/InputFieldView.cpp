// The input field's caret side that the model drives: the geometry rebuild
// request and the canvas-element members, the caret blink, and the vertical
// scroll position of the text inside the viewport.
#include "Scripts/RichText/Controls/InputFieldView.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Scripts/Engine/EngineScriptClasses.h"
#include "Scripts/Engine/GameObjectScripts.h"
#include "Scripts/Engine/ObjectScripts.h"
#include "Scripts/RichText/RichTextScriptClasses.h"
#include "Scripts/UI/Core/CanvasUpdateRegistry.h"
#include "Scripts/UI/Events/UIBehaviour.h"
#include "Scripts/UI/GraphicCalls.h"

#include <array>
#include <cmath>
#include <initializer_list>

namespace Scrivo
{
namespace
{
using namespace VorlaEngineScripts;
using Self = InputFieldScript;

constexpr int32_t kLatePreRender = 4;

bool IsNull(void* object)
{
    return CompareBaseObjects(static_cast<ObjectScript*>(object), nullptr);
}

DravikObject* AsObject(void* object)
{
    return static_cast<DravikObject*>(object);
}

DravikObject* Invoke(void* target, const char* name, std::initializer_list<void*> arguments = {})
{
    void* params[4] = {};
    int n = 0;
    for (void* a : arguments)
        params[n++] = a;
    DravikMethod* m = dravik_class_get_method_from_name(dravik_object_get_class(AsObject(target)), name, n);
    return dravik_runtime_invoke_virtual(m, AsObject(target), n != 0 ? params : nullptr, nullptr);
}

template<class T>
T Unboxed(DravikObject* boxed)
{
    return boxed != nullptr ? *static_cast<T*>(dravik_object_unbox(boxed)) : T{};
}

float UnscaledTime()
{
    return VORLA_INTERNAL_CALL(float, "VorlaEngine.Time::get_unscaledTime()");
}

RectTransformScript* TextRect(Self* self)
{
    return TextRectTransform(self->m_TextComponent);
}

// ---- the blink ----

struct CaretBlinkScript
{
    DravikObject header;
    Self* field;
    int32_t state;
};

// Shows the caret and waits a frame, then follows the blink phase each frame
// while the rate is positive; it outlives the focus.
bool BlinkMoveNext(CaretBlinkScript* self)
{
    Self* field = self->field;
    if (field == nullptr)
        return false;
    if (self->state == 0)
    {
        field->m_CaretShown = true;
        self->state = 1;
        return true;
    }
    if (field->m_CaretBlinkRate <= 0.0f)
    {
        field->m_BlinkRoutine = nullptr;
        self->field = nullptr;
        return false;
    }
    const float period = 1.0f / field->m_CaretBlinkRate;
    const bool on = std::fmod(UnscaledTime() - field->m_BlinkStart, period) < period / 2.0f;
    if (on != field->m_CaretShown)
    {
        field->m_CaretShown = on;
        if (!InputFieldHasSelection(field))
            InputFieldMarkGeometryAsDirty(field);
    }
    return true;
}

DravikObject* BlinkCurrent(CaretBlinkScript*) { return nullptr; }
void BlinkReset(CaretBlinkScript*) { dravik_raise_exception(dravik_get_exception_not_supported("The caret blink cannot be reset.")); }
void BlinkDispose(CaretBlinkScript* self) { self->field = nullptr; }

// ---- canvas element ----

void Rebuild(Self* self, int32_t update)
{
    if (update == kLatePreRender)
        InputFieldUpdateGeometry(self);
}

void OnScrollbarValueChange(Self* self, float value)
{
    InputFieldOnScrollbarValueChange(self, value);
}

void Nothing(Self*) {}
TransformScript* ElementTransform(Self* self) { return GetTransform(reinterpret_cast<ComponentScript*>(self)); }
bool IsDestroyedBody(Self* self) { return UIScripts::UIBehaviourIsDestroyed(&self->base.base); }
void AdjustTextPosition(Self* self, float relativePosition) { InputFieldAdjustTextPositionRelativeToViewport(self, relativePosition); }

constexpr uint32_t kInterfaceMember = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodNewSlot | kDravikMethodHideBySig;
constexpr uint32_t kFinalInterfaceMember = kInterfaceMember | kDravikMethodFinal;
constexpr uint32_t kPrivate = kDravikMethodPrivate | kDravikMethodHideBySig;
const DravikMethodDefinition kMethods[] = {
    {"MarkGeometryAsDirty", "System.Void", "", kPrivate, DravikInstanceThunkFor<&InputFieldMarkGeometryAsDirty>},
    {"Rebuild", "System.Void", "VorlaEngine.UI.CanvasUpdate", kInterfaceMember, DravikInstanceThunkFor<&Rebuild>},
    {"LayoutComplete", "System.Void", "", kInterfaceMember, DravikInstanceThunkFor<&Nothing>},
    {"GraphicUpdateComplete", "System.Void", "", kInterfaceMember, DravikInstanceThunkFor<&Nothing>},
    {"get_transform", "VorlaEngine.Transform", "", kFinalInterfaceMember | kDravikMethodSpecialName, DravikInstanceThunkFor<&ElementTransform>},
    {"IsDestroyed", "System.Boolean", "", kDravikMethodPublic | kDravikMethodVirtual, DravikInstanceThunkFor<&IsDestroyedBody>},
    {"UpdateGeometry", "System.Void", "", kPrivate, DravikInstanceThunkFor<&InputFieldUpdateGeometry>},
    {"SetCaretVisible", "System.Void", "", kPrivate, DravikInstanceThunkFor<&InputFieldSetCaretVisible>},
    {"SetCaretActive", "System.Void", "", kPrivate, DravikInstanceThunkFor<&InputFieldSetCaretActive>},
    {"AssignPositioningIfNeeded", "System.Void", "", kPrivate, DravikInstanceThunkFor<&InputFieldAssignPositioningIfNeeded>},
    {"AdjustTextPositionRelativeToViewport", "System.Void", "System.Single", kPrivate, DravikInstanceThunkFor<&AdjustTextPosition>},
    {"OnScrollbarValueChange", "System.Void", "System.Single", kPrivate, DravikInstanceThunkFor<&OnScrollbarValueChange>},
};

const DravikFieldDefinition kBlinkFields[] = {
    {"field", "Scrivo.SCV_InputField", offsetof(CaretBlinkScript, field), kDravikFieldPublic},
    {"state", "System.Int32", offsetof(CaretBlinkScript, state), kDravikFieldPrivate},
};
const DravikMethodDefinition kBlinkMethods[] = {
    {"MoveNext", "System.Boolean", "", kFinalInterfaceMember, DravikInstanceThunkFor<&BlinkMoveNext>},
    {"get_Current", "System.Object", "", kFinalInterfaceMember | kDravikMethodSpecialName, DravikInstanceThunkFor<&BlinkCurrent>},
    {"Reset", "System.Void", "", kFinalInterfaceMember, DravikInstanceThunkFor<&BlinkReset>},
    {"Dispose", "System.Void", "", kFinalInterfaceMember, DravikInstanceThunkFor<&BlinkDispose>},
};
const char* const kIteratorInterfaces[] = {"System.Collections.IEnumerator", "System.IDisposable"};
const DravikClassDefinition kClasses[] = {
    {kRichTextNamespace, "CaretBlink", nullptr, kDravikClassNestedPrivate | kDravikClassSealed, sizeof(CaretBlinkScript), kBlinkFields,
     kBlinkMethods, {}, kIteratorInterfaces, "Scrivo.SCV_InputField"},
};
} // namespace

std::span<const DravikMethodDefinition> GetInputFieldViewMethods()
{
    return kMethods;
}

std::span<const DravikClassDefinition> GetInputFieldViewScriptClasses()
{
    return kClasses;
}

void InputFieldMarkGeometryAsDirty(Self* self)
{
    UIScripts::TryRegisterCanvasElementForGraphicRebuild(AsObject(self));
}

void InputFieldUpdateGeometry(Self* self)
{
    if (!InputFieldShouldHideMobileInput(self) || IsNull(self->m_CaretRenderer))
        return;
}

void InputFieldSetCaretVisible(Self* self)
{
    if (!self->m_HasFocus)
        return;
    self->m_CaretShown = true;
    self->m_BlinkStart = UnscaledTime();
    InputFieldSetCaretActive(self);
}

void InputFieldSetCaretActive(Self* self)
{
    if (!self->m_HasFocus)
        return;
    if (self->m_CaretBlinkRate <= 0.0f)
    {
        self->m_CaretShown = true;
        return;
    }
    if (self->m_BlinkRoutine != nullptr)
        return;
    static DravikClass* const blinkClass = RichTextClass("SCV_InputField/CaretBlink");
    auto* blink = reinterpret_cast<CaretBlinkScript*>(dravik_object_new(blinkClass));
    blink->field = self;
    self->m_BlinkRoutine = AsObject(StartCoroutine(reinterpret_cast<MonoBehaviourScript*>(self), &blink->header));
}

void InputFieldAssignPositioningIfNeeded(Self* self)
{
    if (IsNull(self->m_TextComponent) || IsNull(self->m_CaretRect))
        return;
    DravikObject* from = AsObject(TextRect(self));
    DravikObject* to = AsObject(self->m_CaretRect);
    auto v3 = [](DravikObject* t, const char* getter) { return Unboxed<Vector3Script>(Invoke(t, getter)); };
    auto v2 = [](DravikObject* t, const char* getter) { return Unboxed<Vector2Script>(Invoke(t, getter)); };
    auto q = [](DravikObject* t) { return Unboxed<QuaternionScript>(Invoke(t, "get_localRotation")); };
    auto sameQ = [](const QuaternionScript& a, const QuaternionScript& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w > 0.999999f; };
    auto same2 = [](const Vector2Script& a, const Vector2Script& b) {
        const float dx = a.x - b.x, dy = a.y - b.y;
        return dx * dx + dy * dy < 1e-10f;
    };
    static const char* const kVectors2[][2] = {{"get_anchorMin", "set_anchorMin"},
                                               {"get_anchorMax", "set_anchorMax"},
                                               {"get_anchoredPosition", "set_anchoredPosition"},
                                               {"get_sizeDelta", "set_sizeDelta"},
                                               {"get_pivot", "set_pivot"}};
    bool differs = !Vector3Equality(v3(from, "get_localPosition"), v3(to, "get_localPosition")) || !sameQ(q(from), q(to)) ||
                   !Vector3Equality(v3(from, "get_localScale"), v3(to, "get_localScale"));
    for (const auto& names : kVectors2)
        differs = differs || !same2(v2(from, names[0]), v2(to, names[0]));
    if (!differs)
        return;
    Vector3Script position = v3(from, "get_localPosition"), scale = v3(from, "get_localScale");
    QuaternionScript rotation = q(from);
    Invoke(to, "set_localPosition", {&position});
    Invoke(to, "set_localRotation", {&rotation});
    Invoke(to, "set_localScale", {&scale});
    for (const auto& names : kVectors2)
    {
        Vector2Script value = v2(from, names[0]);
        Invoke(to, names[1], {&value});
    }
}

void InputFieldAdjustTextPositionRelativeToViewport(Self* self, float relativePosition)
{
    if (IsNull(self->m_TextComponent) || IsNull(self->m_TextViewport))
        return;
    const SCV_TextState* state = TextStateOf(self->m_TextComponent);
    if (state == nullptr || state->textInfo.lineCount < 1 || int32_t(state->textInfo.lineInfo.size()) < state->textInfo.lineCount)
        return;
    const float preferredHeight = Unboxed<float>(Invoke(self->m_TextComponent, "get_preferredHeight"));
    const float viewportHeight = UIScripts::RectTransformRect(self->m_TextViewport).m_Height;
    RectTransformScript* textRect = TextRect(self);
    Vector2Script position = RectTransformGetAnchoredPosition(textRect);
    position.y = (preferredHeight - viewportHeight) * relativePosition;
    Invoke(textRect, "set_anchoredPosition", {&position});
    InputFieldAssignPositioningIfNeeded(self);
}
} // namespace Scrivo

namespace Scrivo
{
// The field's own writes to the scrollbar come back as one echo, skipped.
void InputFieldOnScrollbarValueChange(Self* self, float value)
{
    if (self->m_ScrollbarSyncing)
    {
        self->m_ScrollbarSyncing = false;
        return;
    }
    if (value < 0.0f || value > 1.0f)
        return;
    InputFieldAdjustTextPositionRelativeToViewport(self, value);
    self->m_ScrollValue = value;
}

void InputFieldListenToScrollbar(Self* self, UIScripts::ScrollbarScript* scrollbar, bool listen)
{
    if (IsNull(scrollbar) || scrollbar->m_OnValueChanged == nullptr)
        return;
    static DravikClass* const action = dravik_class_inflate(
        dravik_class_from_type(dravik_type_from_name("VorlaEngine.Events.VorlaAction`1", nullptr)),
        std::array<DravikClass*, 1>{dravik_class_from_type(dravik_type_from_name("System.Single", nullptr))});
    static DravikMethod* const method = dravik_class_get_method_from_name(InputFieldClass(), "OnScrollbarValueChange", 1);
    DravikObject* listener = dravik_delegate_new(action, AsObject(self), method);
    if (listen)
        AddVorlaEventListener(scrollbar->m_OnValueChanged, listener);
    else
        RemoveVorlaEventListener(scrollbar->m_OnValueChanged, listener);
}
} // namespace Scrivo
