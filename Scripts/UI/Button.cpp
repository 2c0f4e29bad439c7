/*
 * Implements the button's click: a left pointer click and a submit both go through Press, which
 * raises the onClick event if the button is active and interactable. A submit has no pointer
 * release to end the pressed look, so ButtonOnSubmit shows that look itself and starts a coroutine
 * that takes it back after the fade time. The coroutine is a hand-written enumerator,
 * FinishSubmitScript, which the engine advances through MoveNext. The tables describe the button,
 * its event class and the enumerator to the runtime.
 */
#include "Scripts/UI/Button.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Scripts/Engine/UISystemProfilerApiScripts.h"
#include "Scripts/UI/UIScriptClasses.h"

namespace UIScripts
{
namespace
{
using namespace VorlaEngineScripts;

constexpr const char* kClickMarker = "Button.onClick";

// The coroutine that restores the stored state after a submit: the fade
// time read at its first step, the unscaled time so far, and its step
// (0 before the first, 1 waiting, 2 done).
struct FinishSubmitScript
{
    DravikObject header;
    ButtonScript* button;
    float fadeTime;
    float elapsed;
    int32_t state;
};

DravikClass* ButtonClass(const char* name)
{
    return UIClass(name);
}

// Does nothing on an inactive or non-interactable button. The profiler marker is placed before the
// event, ahead of whatever the listeners do.
void Press(ButtonScript* self)
{
    if (!IsActive(&self->base.base) || !SelectableIsInteractable(&self->base))
        return;
    UISystemProfilerApiAddMarker(dravik_string_new(kClickMarker), reinterpret_cast<ObjectScript*>(self));
    InvokeVorlaEvent(self->m_OnClick, nullptr);
}

// Returns true while there is still time to wait. With a fade time of 0.1 and frames of 0.04,
// three calls raise elapsed to 0.04, 0.08 and 0.12 and return true; the fourth finds 0.12 past the
// limit, restores the state and returns false. A fade time of 0 finishes in the first call.
bool FinishMoveNext(FinishSubmitScript* self)
{
    if (self->state == 2)
        return false;
    if (self->state == 0)
    {
        // Read once, so a change to the button's colours during the wait does not alter its
        // length.
        self->fadeTime = self->button->base.m_Colors.m_FadeDuration;
        self->elapsed = 0.0f;
        self->state = 1;
    }
    if (self->elapsed < self->fadeTime)
    {
        // Unscaled time lets the fade finish even when the game's time scale is zero.
        self->elapsed += VORLA_INTERNAL_CALL(float, "VorlaEngine.Time::get_unscaledDeltaTime()");
        return true;
    }
    self->state = 2;
    // The selection state is read now, not when the submit began, so a change made during the wait
    // is what the button shows.
    SelectableDoStateTransition(&self->button->base, self->button->base.m_CurrentSelectionState, false);
    return false;
}

// Yielding null makes the engine resume the coroutine on the next frame.
DravikObject* FinishCurrent(FinishSubmitScript*)
{
    return nullptr;
}

void FinishReset(FinishSubmitScript*)
{
    dravik_raise_exception(dravik_get_exception_not_supported("The submit fade cannot be reset."));
}

// Only creates the enumerator; no step runs until MoveNext is called. State 0 comes from the
// zeroed memory of a new managed object.
DravikObject* OnFinishSubmit(ButtonScript* self)
{
    auto* iterator = reinterpret_cast<FinishSubmitScript*>(dravik_object_new(ButtonClass("Button/OnFinishSubmit")));
    iterator->button = self;
    return &iterator->header;
}

// The event is created here, so listeners can be added to a new button without setting onClick
// first.
void Construct(ButtonScript* self)
{
    SelectableConstruct(&self->base);
    self->m_OnClick = reinterpret_cast<VorlaEventScript*>(dravik_object_new(ButtonClass("Button/ButtonClickedEvent")));
    ConstructVorlaEvent(self->m_OnClick);
}

void ConstructEvent(VorlaEventScript* self)
{
    ConstructVorlaEvent(self);
}

VorlaEventScript* GetOnClick(ButtonScript* self) { return self->m_OnClick; }
void SetOnClick(ButtonScript* self, VorlaEventScript* value) { self->m_OnClick = value; }

constexpr uint32_t kAccessor = kDravikMethodPublic | kDravikMethodSpecialName;
constexpr uint32_t kInterfaceMember = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodNewSlot | kDravikMethodHideBySig;
constexpr uint32_t kEnumeratorMember = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodFinal | kDravikMethodNewSlot;
constexpr const char* kEvent = "VorlaEngine.UI.Button/ButtonClickedEvent";

const DravikAttributeDefinition kStored[] = {{"VorlaEngine.SerializeField"}};
const DravikFieldDefinition kFields[] = {
    {"m_OnClick", kEvent, offsetof(ButtonScript, m_OnClick), kDravikFieldPrivate, kStored},
};
// The two handlers are virtual and not final, so a derived button can override them.
const DravikMethodDefinition kMethods[] = {
    {".ctor", "System.Void", "", kDravikMethodFamily | kDravikMethodSpecialName, DravikInstanceThunkFor<&Construct>},
    {"get_onClick", kEvent, "", kAccessor, DravikInstanceThunkFor<&GetOnClick>},
    {"set_onClick", "System.Void", kEvent, kAccessor, DravikInstanceThunkFor<&SetOnClick>},
    {"Press", "System.Void", "", kDravikMethodPrivate, DravikInstanceThunkFor<&Press>},
    {"OnPointerClick", "System.Void", "VorlaEngine.UI.PointerEventData", kInterfaceMember, DravikInstanceThunkFor<&ButtonOnPointerClick>},
    {"OnSubmit", "System.Void", "VorlaEngine.UI.BaseEventData", kInterfaceMember, DravikInstanceThunkFor<&ButtonOnSubmit>},
    {"OnFinishSubmit", "System.Collections.IEnumerator", "", kDravikMethodPrivate, DravikInstanceThunkFor<&OnFinishSubmit>},
};
const DravikMethodDefinition kEventMethods[] = {
    {".ctor", "System.Void", "", kDravikMethodPublic | kDravikMethodSpecialName, DravikInstanceThunkFor<&ConstructEvent>},
};
const DravikFieldDefinition kIteratorFields[] = {
    {"button", "VorlaEngine.UI.Button", offsetof(FinishSubmitScript, button), kDravikFieldPrivate},
    {"fadeTime", "System.Single", offsetof(FinishSubmitScript, fadeTime), kDravikFieldPrivate},
    {"elapsedTime", "System.Single", offsetof(FinishSubmitScript, elapsed), kDravikFieldPrivate},
    {"state", "System.Int32", offsetof(FinishSubmitScript, state), kDravikFieldPrivate},
};
const DravikMethodDefinition kIteratorMethods[] = {
    {"MoveNext", "System.Boolean", "", kEnumeratorMember, DravikInstanceThunkFor<&FinishMoveNext>},
    {"get_Current", "System.Object", "", kEnumeratorMember | kDravikMethodSpecialName, DravikInstanceThunkFor<&FinishCurrent>},
    {"Reset", "System.Void", "", kEnumeratorMember, DravikInstanceThunkFor<&FinishReset>},
};
const DravikAttributeDefinition kAttributes[] = {{"VorlaEngine.DisallowMultipleComponent"}};
const char* const kInterfaces[] = {"VorlaEngine.UI.IPointerClickHandler", "VorlaEngine.UI.ISubmitHandler"};
const char* const kEnumerator[] = {"System.Collections.IEnumerator"};
constexpr uint32_t kNested = kDravikClassNestedPublic | kDravikClassSerializable;
// The last string of the nested entries names the declaring class, which is what makes lookups
// such as "Button/OnFinishSubmit" resolve.
const DravikClassDefinition kClasses[] = {
    {kUINamespace, "Button", "VorlaEngine.UI.Selectable", kDravikClassPublic, sizeof(ButtonScript), kFields, kMethods, kAttributes, kInterfaces},
    {kUINamespace, "ButtonClickedEvent", "VorlaEngine.Events.VorlaEvent", kNested, sizeof(VorlaEventScript), {}, kEventMethods, {}, {},
     "VorlaEngine.UI.Button"},
    {kUINamespace, "OnFinishSubmit", nullptr, kDravikClassNestedPrivate | kDravikClassSealed, sizeof(FinishSubmitScript), kIteratorFields,
     kIteratorMethods, {}, kEnumerator, "VorlaEngine.UI.Button"},
};
} // namespace

void ButtonOnPointerClick(ButtonScript* self, PointerEventDataScript* eventData)
{
    if (eventData->button != kInputButtonLeft)
        return;
    Press(self);
}

void ButtonOnSubmit(ButtonScript* self, BaseEventDataScript*)
{
    Press(self);
    // Checked again after Press, because a listener may have just disabled or deactivated the
    // button; it then gets neither the pressed look nor a coroutine.
    if (!IsActive(&self->base.base) || !SelectableIsInteractable(&self->base))
        return;
    // Only the look is requested here; m_CurrentSelectionState is not assigned, and the coroutine
    // later uses it to go back.
    SelectableDoStateTransition(&self->base, kSelectionPressed, false);
    StartCoroutine(&self->base.base.base, OnFinishSubmit(self));
}

std::span<const DravikClassDefinition> GetButtonScriptClasses()
{
    return kClasses;
}
} // namespace UIScripts
