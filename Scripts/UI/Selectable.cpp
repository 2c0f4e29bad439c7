/*
 * Turns pointer, selection and move events into a selection state and shows it as a tint, a sprite
 * or an animation trigger. The handlers record isPointerInside, isPointerDown and hasSelection,
 * then the state is derived from them and passed to DoStateTransition. Property setters and canvas
 * group changes reapply the stored state by a shorter path. Overridable operations come in pairs:
 * a body listed in the method table, and a wrapper that calls it by name through the runtime,
 * which the code here uses so that overrides take part. Enabled controls sit in one static list
 * that directional navigation searches.
 */
#include "Scripts/UI/Selectable.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Scripts/Engine/AnimatorScripts.h"
#include "Scripts/Engine/AttributeScripts.h"
#include "Scripts/Engine/TransformScripts.h"
#include "Scripts/UI/Events/EventSystem.h"
#include "Scripts/UI/Image.h"
#include "Scripts/UI/Layout/LayoutRebuilder.h"
#include "Scripts/UI/UIScriptClasses.h"
#include "Scripts/UI/Utility/SetPropertyUtility.h"

#include <cmath>
#include <limits>

namespace UIScripts
{
namespace
{
using namespace VorlaEngineScripts;

// The assembly that CanvasGroupClass loads its class from.
constexpr const char* kUIModule = "VorlaEngine.UIModule.dll";

// The class's static storage in the managed runtime. Its size is given in kClasses and the offset
// of its field in kFields, so all three have to agree.
struct SelectableStatics
{
    DravikObject* s_List;   // List<Selectable>
};

DravikClass* SelectableClass()
{
    static DravikClass* const klass = UIClass("Selectable");
    return klass;
}

DravikObject* AsObject(void* object)
{
    return static_cast<DravikObject*>(object);
}

// The engine's comparison also counts a reference to a destroyed object as null, which a plain
// pointer test would miss.
bool IsNull(void* object)
{
    return CompareBaseObjects(static_cast<ObjectScript*>(object), nullptr);
}

GameObjectScript* GameObjectOf(SelectableScript* self)
{
    return GetGameObject(&self->base.base.base.base);
}

TransformScript* TransformOf(SelectableScript* self)
{
    return GetTransform(&self->base.base.base.base);
}

// Creates the list on first use, so it does not matter whether the first caller enables a control,
// disables one or starts a search.
SelectableStatics& Statics()
{
    auto& statics = *static_cast<SelectableStatics*>(dravik_class_get_static_data(SelectableClass()));
    if (statics.s_List == nullptr)
        statics.s_List = dravik_list_new(SelectableClass(), 0);
    return statics;
}

// Packs the arguments into the array the runtime expects, or passes null when there are none. The
// array holds four, so callers may not pass more.
DravikObject* Invoke(DravikMethod* method, void* target, std::initializer_list<void*> arguments = {})
{
    void* params[4] = {};
    size_t n = 0;
    for (void* a : arguments)
        params[n++] = a;
    return dravik_runtime_invoke_virtual(method, AsObject(target), n != 0 ? params : nullptr, nullptr);
}

// Finds the method on Selectable by name and argument count, then invokes it virtually so that a
// derived class's override runs. The name has to match an entry in kMethods. Plain values are
// passed by their address, as SelectableDoStateTransition does with its state and flag.
DravikObject* CallSelectable(const char* name, SelectableScript* self, std::initializer_list<void*> arguments = {})
{
    DravikMethod* method = dravik_class_get_method_from_name(SelectableClass(), name, static_cast<int>(arguments.size()));
    return Invoke(method, self, arguments);
}

// ---- the event system and event data ----

bool IsPointerEventData(DravikObject* eventData)
{
    // False for null and for event data of another kind. SelectableIsHighlighted asks this before
    // it reads pointer fields.
    return eventData != nullptr && dravik_object_isinst(eventData, ScriptClassOf<PointerEventDataScript>()) != nullptr;
}

// An unchecked cast. Callers have either tested the object with IsPointerEventData or are handlers
// registered with a pointer event parameter.
PointerEventDataScript* Pointer(DravikObject* eventData)
{
    return reinterpret_cast<PointerEventDataScript*>(eventData);
}

// ---- the canvas group and the animator ----

DravikClass* CanvasGroupClass()
{
    static DravikClass* const klass = dravik_class_from_name(dravik_image_loaded(kUIModule), "VorlaEngine", "CanvasGroup");
    return klass;
}

// Reads one of two properties: "interactable", or ignoreParentGroups for any other name. Both
// getters are looked up once, on the first call.
bool CanvasGroupFlag(DravikObject* group, const char* property)
{
    static DravikMethod* const interactable = dravik_class_get_method_from_name(CanvasGroupClass(), "get_interactable", 0);
    static DravikMethod* const ignoreParents = dravik_class_get_method_from_name(CanvasGroupClass(), "get_ignoreParentGroups", 0);
    return UnboxBool(Invoke(std::string_view(property) == "interactable" ? interactable : ignoreParents, group));
}

// Looked up on each call and not kept, so an animator added or removed later is taken into
// account.
AnimatorScript* AnimatorOf(SelectableScript* self)
{
    return GetComponent<AnimatorScript>(GameObjectOf(self));
}

// ---- math ----

QuaternionScript Rotation(TransformScript* transform)
{
    // The engine writes its result through the address passed in; the calls below work the same
    // way.
    QuaternionScript q{};
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Transform::INTERNAL_get_rotation(VorlaEngine.Quaternion&)", AsObject(transform), &q);
    return q;
}

QuaternionScript Inverse(QuaternionScript q)
{
    QuaternionScript result{};
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Quaternion::INTERNAL_CALL_Inverse(VorlaEngine.Quaternion&,VorlaEngine.Quaternion&)", &q, &result);
    return result;
}

// Rotates a vector by a unit quaternion, written out as a matrix product. A quarter turn about z,
// (0, 0, 0.707, 0.707), takes (1, 0, 0) to (0, 1, 0).
Vector3Script Rotate(QuaternionScript q, Vector3Script v)
{
    const float x = q.x * 2.0f, y = q.y * 2.0f, z = q.z * 2.0f;
    const float xx = q.x * x, yy = q.y * y, zz = q.z * z, xy = q.x * y, xz = q.x * z, yz = q.y * z;
    const float wx = q.w * x, wy = q.w * y, wz = q.w * z;
    return {(1.0f - (yy + zz)) * v.x + (xy - wz) * v.y + (xz + wy) * v.z, (xy + wz) * v.x + (1.0f - (xx + zz)) * v.y + (yz - wx) * v.z,
            (xz - wy) * v.x + (yz + wx) * v.y + (1.0f - (xx + yy)) * v.z};
}

Vector3Script TransformPoint(TransformScript* transform, Vector3Script point)
{
    Vector3Script result{};
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Transform::INTERNAL_CALL_TransformPoint(VorlaEngine.Transform,VorlaEngine.Vector3&,VorlaEngine.Vector3&)",
                        AsObject(transform), &point, &result);
    return result;
}

RectScript RectOf(RectTransformScript* rect)
{
    RectScript value{};
    VORLA_INTERNAL_CALL(void, "VorlaEngine.RectTransform::INTERNAL_get_rect(VorlaEngine.Rect&)", AsObject(rect), &value);
    return value;
}

Vector3Script Sub(Vector3Script a, Vector3Script b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

// ---- transitions ----

void StartColorTween(SelectableScript* self, ColorScript target, bool instant)
{
    // Without a graphic there is nothing to tint. An instant change is a fade of zero length, so
    // both cases share one call.
    if (IsNull(self->m_TargetGraphic))
        return;
    GraphicCrossFadeColor(self->m_TargetGraphic, target, instant ? 0.0f : self->m_Colors.m_FadeDuration, true, true, true);
}

// Has an effect only if the target graphic is an image. A null sprite, as used for the normal
// state, takes the override away.
void DoSpriteSwap(SelectableScript* self, ObjectScript* sprite)
{
    ImageScript* image = SelectableImage(self);
    if (image == nullptr)
        return;
    ImageSetOverrideSprite(image, reinterpret_cast<SpriteScript*>(sprite));
}

// Does nothing unless the animation transition is chosen and an active animator with bound
// playables can take a trigger that has a name.
void TriggerAnimation(SelectableScript* self, DravikString* trigger)
{
    AnimatorScript* animator = AnimatorOf(self);
    if (self->m_Transition != kTransitionAnimation || IsNull(animator) || !IsActiveAndEnabled(&animator->base) ||
        !AnimatorHasBoundPlayables(animator) || trigger == nullptr || dravik_string_length(trigger) == 0)
        return;
    AnimationTriggersScript* triggers = self->m_AnimationTriggers;
    // A trigger stays set until a transition uses it up. Resetting all four first keeps one left
    // from an earlier state from firing after the new one.
    AnimatorResetTrigger(animator, triggers->m_NormalTrigger);
    AnimatorResetTrigger(animator, triggers->m_PressedTrigger);
    AnimatorResetTrigger(animator, triggers->m_HighlightedTrigger);
    AnimatorResetTrigger(animator, triggers->m_DisabledTrigger);
    AnimatorSetTrigger(animator, trigger);
}

// Forgets the pointer and the selection and puts the look back at once: a plain white tint
// whatever the color block says, no override sprite, or the normal trigger.
void InstantClearStateBody(SelectableScript* self)
{
    self->isPointerInside = false;
    self->isPointerDown = false;
    self->hasSelection = false;
    switch (self->m_Transition)
    {
        case kTransitionColorTint: StartColorTween(self, {1.0f, 1.0f, 1.0f, 1.0f}, true); break;
        case kTransitionSpriteSwap: DoSpriteSwap(self, nullptr); break;
        case kTransitionAnimation: TriggerAnimation(self, self->m_AnimationTriggers->m_NormalTrigger); break;
        default: break;
    }
}

// The control's own switch and the canvas groups above it both have to allow interaction. They are
// kept apart, so a group that blocks for a while does not lose the control's own setting.
bool IsInteractableBody(SelectableScript* self)
{
    return self->m_GroupsAllowInteraction && self->m_Interactable;
}

// ---- navigation ----

SelectableScript* FindOn(SelectableScript* self, SelectableScript* NavigationScript::*target, int32_t bit, Vector3Script direction)
{
    // Explicit mode is tested first and its answer is final: an empty target means no move, with
    // no search in its place.
    if (self->m_Navigation.m_Mode == kNavigationExplicit)
        return self->m_Navigation.*target;
    // The other modes are tested as bits, so a mode with both the horizontal and the vertical bit
    // searches along both axes. The direction is given in the control's own axes and turned into
    // world space, so "left" follows a rotated control.
    if ((self->m_Navigation.m_Mode & bit) != 0)
        return SelectableFindSelectable(self, Rotate(Rotation(TransformOf(self)), direction));
    return nullptr;
}

SelectableScript* FindOnLeftBody(SelectableScript* self)
{
    return FindOn(self, &NavigationScript::m_SelectOnLeft, kNavigationHorizontal, {-1.0f, 0.0f, 0.0f});
}
SelectableScript* FindOnRightBody(SelectableScript* self)
{
    return FindOn(self, &NavigationScript::m_SelectOnRight, kNavigationHorizontal, {1.0f, 0.0f, 0.0f});
}
SelectableScript* FindOnUpBody(SelectableScript* self)
{
    return FindOn(self, &NavigationScript::m_SelectOnUp, kNavigationVertical, {0.0f, 1.0f, 0.0f});
}
SelectableScript* FindOnDownBody(SelectableScript* self)
{
    return FindOn(self, &NavigationScript::m_SelectOnDown, kNavigationVertical, {0.0f, -1.0f, 0.0f});
}

// Selects the found control through the event data. When nothing was found or the target is
// inactive, the selection stays where it is.
void Navigate(DravikObject* eventData, SelectableScript* selectable)
{
    if (IsNull(selectable) || !IsActive(&selectable->base))
        return;
    BaseEventDataSetSelectedObject(reinterpret_cast<BaseEventDataScript*>(eventData), GameObjectOf(selectable));
}

// ---- handlers ----

void OnMoveBody(SelectableScript* self, DravikObject* eventData)
{
    // The wrappers are called instead of the bodies, so a control that overrides a
    // FindSelectableOn method decides where the move goes.
    switch (reinterpret_cast<AxisEventDataScript*>(eventData)->moveDir)
    {
        case kMoveLeft: Navigate(eventData, SelectableFindSelectableOnLeft(self)); break;
        case kMoveUp: Navigate(eventData, SelectableFindSelectableOnUp(self)); break;
        case kMoveRight: Navigate(eventData, SelectableFindSelectableOnRight(self)); break;
        case kMoveDown: Navigate(eventData, SelectableFindSelectableOnDown(self)); break;
        default: break;
    }
}

// Only the left button counts; other buttons change neither the selection nor the state.
void OnPointerDownBody(SelectableScript* self, DravikObject* eventData)
{
    if (Pointer(eventData)->button != kInputButtonLeft)
        return;
    // A control with navigation mode None can be pressed but does not take the selection.
    if (SelectableIsInteractable(self) && self->m_Navigation.m_Mode != kNavigationNone)
        if (EventSystemScript* system = EventSystemCurrent())
            EventSystemSetSelectedGameObject(system, GameObjectOf(self), reinterpret_cast<BaseEventDataScript*>(eventData));
    // Recorded even while the control is not interactable. The evaluation then returns early, but
    // the flag is there when a later update derives the state.
    self->isPointerDown = true;
    SelectableEvaluateAndTransitionToSelectionState(self, eventData);
}

// The flag is cleared before the evaluation, which reads it and so leaves the pressed state.
void OnPointerUpBody(SelectableScript* self, DravikObject* eventData)
{
    if (Pointer(eventData)->button != kInputButtonLeft)
        return;
    self->isPointerDown = false;
    SelectableEvaluateAndTransitionToSelectionState(self, eventData);
}

// Entering with the button still held brings the pressed state back, because isPointerDown was not
// cleared when the pointer left.
void OnPointerEnterBody(SelectableScript* self, DravikObject* eventData)
{
    self->isPointerInside = true;
    SelectableEvaluateAndTransitionToSelectionState(self, eventData);
}

void OnPointerExitBody(SelectableScript* self, DravikObject* eventData)
{
    self->isPointerInside = false;
    SelectableEvaluateAndTransitionToSelectionState(self, eventData);
}

// Selection by itself is enough for the highlighted look, as SelectableIsHighlighted starts from
// this flag.
void OnSelectBody(SelectableScript* self, DravikObject* eventData)
{
    self->hasSelection = true;
    SelectableEvaluateAndTransitionToSelectionState(self, eventData);
}

void OnDeselectBody(SelectableScript* self, DravikObject* eventData)
{
    self->hasSelection = false;
    SelectableEvaluateAndTransitionToSelectionState(self, eventData);
}

void SelectBody(SelectableScript* self)
{
    EventSystemScript* system = EventSystemCurrent();
    // Nothing is selected without an event system or while its selection guard is set.
    if (system == nullptr || system->m_SelectionGuard)
        return;
    EventSystemSetSelectedGameObject(system, GameObjectOf(self));
}

// ---- engine messages ----

void Awake(SelectableScript* self)
{
    // A stored reference to a graphic that is gone counts as none.
    if (IsNull(self->m_TargetGraphic))
        self->m_TargetGraphic = reinterpret_cast<GraphicScript*>(GetComponent<GraphicScript>(GameObjectOf(self)));
}

// Calls the managed list's own Remove. The method is taken from the first list's class and kept,
// so later calls have to pass a list of the same class.
void ListRemove(DravikObject* list, void* item)
{
    static DravikMethod* remove = nullptr;
    if (remove == nullptr)
        remove = dravik_class_get_method_from_name(dravik_object_get_class(list), "Remove", 1);
    Invoke(remove, list, {item});
}

// ---- managed property bodies ----

NavigationScript GetNavigation(SelectableScript* self) { return self->m_Navigation; }
void SetNavigationManaged(SelectableScript* self, NavigationScript value) { SelectableSetNavigation(self, value); }
int32_t GetTransition(SelectableScript* self) { return self->m_Transition; }
ColorBlockScript GetColors(SelectableScript* self) { return self->m_Colors; }
void SetColorsManaged(SelectableScript* self, ColorBlockScript value) { SelectableSetColors(self, value); }
SpriteStateScript GetSpriteState(SelectableScript* self) { return self->m_SpriteState; }
// Like the other setters built on SetStruct or SetClass, this reapplies the look only when the
// value really changes. The change shows without waiting for the next event.
void SetSpriteState(SelectableScript* self, SpriteStateScript value)
{
    if (SetStruct(self->m_SpriteState, value))
        SelectableInternalEvaluateAndTransitionToSelectionState(self, false);
}
AnimationTriggersScript* GetAnimationTriggers(SelectableScript* self) { return self->m_AnimationTriggers; }
void SetAnimationTriggers(SelectableScript* self, AnimationTriggersScript* value)
{
    if (SetClass(self->m_AnimationTriggers, value))
        SelectableInternalEvaluateAndTransitionToSelectionState(self, false);
}
GraphicScript* GetTargetGraphic(SelectableScript* self) { return self->m_TargetGraphic; }
bool GetInteractable(SelectableScript* self) { return self->m_Interactable; }
// Writes the field and leaves the look as it is, unlike SelectableSetTargetGraphic, which also
// reapplies the current state.
void SetImage(SelectableScript* self, ImageScript* value) { self->m_TargetGraphic = reinterpret_cast<GraphicScript*>(value); }
AnimatorScript* GetAnimator(SelectableScript* self) { return AnimatorOf(self); }
// The stored state, which does not tell whether the control is disabled; that is worked out when a
// transition is made.
int32_t GetCurrentState(SelectableScript* self) { return self->m_CurrentSelectionState; }
// The member pointer is a template argument, so this pair serves the accessors of all three flags
// while each still gets a function of its own for the table.
template<bool SelectableScript::*Field> bool GetFlag(SelectableScript* self) { return self->*Field; }
template<bool SelectableScript::*Field> void SetFlag(SelectableScript* self, bool value) { self->*Field = value; }
// The overload with event data gives the same answer, since being pressed depends only on the
// flags.
bool IsPressedWithData(SelectableScript* self, DravikObject*) { return SelectableIsPressed(self); }
void OnSetProperty(SelectableScript* self) { SelectableInternalEvaluateAndTransitionToSelectionState(self, false); }
Vector3Script GetPointOnRectEdgeManaged(RectTransformScript* rect, Vector2Script dir) { return SelectableGetPointOnRectEdge(rect, dir); }
void NavigateManaged(DravikObject* eventData, SelectableScript* selectable) { Navigate(eventData, selectable); }
void InternalEvaluateManaged(SelectableScript* self, bool instant) { SelectableInternalEvaluateAndTransitionToSelectionState(self, instant); }

constexpr uint32_t kAccessor = kDravikMethodPublic | kDravikMethodSpecialName;
constexpr uint32_t kFamilyAccessor = kDravikMethodFamily | kDravikMethodSpecialName;
// NewSlot starts a virtual slot that derived controls can override. kMessageOverride leaves it out
// because those methods replace ones inherited from UIBehaviour.
constexpr uint32_t kPublicSlot = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodNewSlot | kDravikMethodHideBySig;
constexpr uint32_t kFamilySlot = kDravikMethodFamily | kDravikMethodVirtual | kDravikMethodNewSlot | kDravikMethodHideBySig;
constexpr uint32_t kMessageOverride = kDravikMethodFamily | kDravikMethodVirtual | kDravikMethodHideBySig;
constexpr uint32_t kFamily = kDravikMethodFamily | kDravikMethodHideBySig;
constexpr uint32_t kFamilyStatic = kFamily | kDravikMethodStatic;
constexpr const char* kSelectable = "VorlaEngine.UI.Selectable";
constexpr const char* kState = "VorlaEngine.UI.Selectable/SelectionState";
constexpr const char* kTransition = "VorlaEngine.UI.Selectable/Transition";
using S = SelectableScript;

const DravikAttributeDefinition kStored[] = {{"VorlaEngine.SerializeField"}};
// Entries marked kStored are saved with the object. The flags, the derived state and the group
// list are not, and start afresh. s_List is the one static entry, so its offset is into
// SelectableStatics.
const DravikFieldDefinition kFields[] = {
    {"m_Navigation", "VorlaEngine.UI.Navigation", offsetof(S, m_Navigation), kDravikFieldPrivate, kStored},
    {"m_Transition", kTransition, offsetof(S, m_Transition), kDravikFieldPrivate, kStored},
    {"m_Colors", "VorlaEngine.UI.ColorBlock", offsetof(S, m_Colors), kDravikFieldPrivate, kStored},
    {"m_SpriteState", "VorlaEngine.UI.SpriteState", offsetof(S, m_SpriteState), kDravikFieldPrivate, kStored},
    {"m_AnimationTriggers", "VorlaEngine.UI.AnimationTriggers", offsetof(S, m_AnimationTriggers), kDravikFieldPrivate, kStored},
    {"m_Interactable", "System.Boolean", offsetof(S, m_Interactable), kDravikFieldPrivate, kStored},
    {"m_TargetGraphic", "VorlaEngine.UI.Graphic", offsetof(S, m_TargetGraphic), kDravikFieldPrivate, kStored},
    {"m_GroupsAllowInteraction", "System.Boolean", offsetof(S, m_GroupsAllowInteraction), kDravikFieldPrivate | kDravikFieldNotSerialized},
    {"m_CurrentSelectionState", kState, offsetof(S, m_CurrentSelectionState), kDravikFieldPrivate | kDravikFieldNotSerialized},
    {"<isPointerInside>k__BackingField", "System.Boolean", offsetof(S, isPointerInside), kDravikFieldPrivate | kDravikFieldNotSerialized},
    {"<isPointerDown>k__BackingField", "System.Boolean", offsetof(S, isPointerDown), kDravikFieldPrivate | kDravikFieldNotSerialized},
    {"<hasSelection>k__BackingField", "System.Boolean", offsetof(S, hasSelection), kDravikFieldPrivate | kDravikFieldNotSerialized},
    {"m_CanvasGroupCache", "System.Collections.Generic.List`1<VorlaEngine.CanvasGroup>", offsetof(S, m_CanvasGroupCache),
     kDravikFieldPrivate | kDravikFieldNotSerialized},
    {"s_List", "System.Collections.Generic.List`1<VorlaEngine.UI.Selectable>", offsetof(SelectableStatics, s_List),
     kDravikFieldFamily | kDravikFieldStatic},
};

// CallSelectable finds methods by these names and by their argument count. A renamed entry, or a
// second one with the same name and count, would upset the wrappers.
const DravikMethodDefinition kMethods[] = {
    {".ctor", "System.Void", "", kDravikMethodFamily | kDravikMethodSpecialName, DravikInstanceThunkFor<&SelectableConstruct>},
    {"get_allSelectables", "System.Collections.Generic.List`1<VorlaEngine.UI.Selectable>", "", kAccessor | kDravikMethodStatic,
     DravikThunkFor<&SelectableAllSelectables>},
    {"get_navigation", "VorlaEngine.UI.Navigation", "", kAccessor, DravikInstanceThunkFor<&GetNavigation>},
    {"set_navigation", "System.Void", "VorlaEngine.UI.Navigation", kAccessor, DravikInstanceThunkFor<&SetNavigationManaged>},
    {"get_transition", kTransition, "", kAccessor, DravikInstanceThunkFor<&GetTransition>},
    {"set_transition", "System.Void", kTransition, kAccessor, DravikInstanceThunkFor<&SelectableSetTransition>},
    {"get_colors", "VorlaEngine.UI.ColorBlock", "", kAccessor, DravikInstanceThunkFor<&GetColors>},
    {"set_colors", "System.Void", "VorlaEngine.UI.ColorBlock", kAccessor, DravikInstanceThunkFor<&SetColorsManaged>},
    {"get_spriteState", "VorlaEngine.UI.SpriteState", "", kAccessor, DravikInstanceThunkFor<&GetSpriteState>},
    {"set_spriteState", "System.Void", "VorlaEngine.UI.SpriteState", kAccessor, DravikInstanceThunkFor<&SetSpriteState>},
    {"get_animationTriggers", "VorlaEngine.UI.AnimationTriggers", "", kAccessor, DravikInstanceThunkFor<&GetAnimationTriggers>},
    {"set_animationTriggers", "System.Void", "VorlaEngine.UI.AnimationTriggers", kAccessor, DravikInstanceThunkFor<&SetAnimationTriggers>},
    {"get_targetGraphic", "VorlaEngine.UI.Graphic", "", kAccessor, DravikInstanceThunkFor<&GetTargetGraphic>},
    {"set_targetGraphic", "System.Void", "VorlaEngine.UI.Graphic", kAccessor, DravikInstanceThunkFor<&SelectableSetTargetGraphic>},
    {"get_interactable", "System.Boolean", "", kAccessor, DravikInstanceThunkFor<&GetInteractable>},
    {"set_interactable", "System.Void", "System.Boolean", kAccessor, DravikInstanceThunkFor<&SelectableSetInteractable>},
    {"get_image", ImageScript::kScriptClassName, "", kAccessor, DravikInstanceThunkFor<&SelectableImage>},
    {"set_image", "System.Void", ImageScript::kScriptClassName, kAccessor, DravikInstanceThunkFor<&SetImage>},
    {"get_animator", "VorlaEngine.Animator", "", kAccessor, DravikInstanceThunkFor<&GetAnimator>},
    {"get_currentSelectionState", kState, "", kFamilyAccessor, DravikInstanceThunkFor<&GetCurrentState>},
    {"get_isPointerInside", "System.Boolean", "", kFamilyAccessor, DravikInstanceThunkFor<&GetFlag<&S::isPointerInside>>},
    {"set_isPointerInside", "System.Void", "System.Boolean", kFamilyAccessor, DravikInstanceThunkFor<&SetFlag<&S::isPointerInside>>},
    {"get_isPointerDown", "System.Boolean", "", kFamilyAccessor, DravikInstanceThunkFor<&GetFlag<&S::isPointerDown>>},
    {"set_isPointerDown", "System.Void", "System.Boolean", kFamilyAccessor, DravikInstanceThunkFor<&SetFlag<&S::isPointerDown>>},
    {"get_hasSelection", "System.Boolean", "", kFamilyAccessor, DravikInstanceThunkFor<&GetFlag<&S::hasSelection>>},
    {"set_hasSelection", "System.Void", "System.Boolean", kFamilyAccessor, DravikInstanceThunkFor<&SetFlag<&S::hasSelection>>},
    // Virtual operations in slot order.
    {"IsInteractable", "System.Boolean", "", kPublicSlot, DravikInstanceThunkFor<&IsInteractableBody>},
    {"InstantClearState", "System.Void", "", kFamilySlot, DravikInstanceThunkFor<&InstantClearStateBody>},
    {"DoStateTransition", "System.Void", "VorlaEngine.UI.Selectable/SelectionState,System.Boolean", kFamilySlot,
     DravikInstanceThunkFor<&SelectableDoStateTransitionBody>},
    {"FindSelectableOnLeft", kSelectable, "", kPublicSlot, DravikInstanceThunkFor<&FindOnLeftBody>},
    {"FindSelectableOnRight", kSelectable, "", kPublicSlot, DravikInstanceThunkFor<&FindOnRightBody>},
    {"FindSelectableOnUp", kSelectable, "", kPublicSlot, DravikInstanceThunkFor<&FindOnUpBody>},
    {"FindSelectableOnDown", kSelectable, "", kPublicSlot, DravikInstanceThunkFor<&FindOnDownBody>},
    {"Select", "System.Void", "", kPublicSlot, DravikInstanceThunkFor<&SelectBody>},
    {"FindSelectable", kSelectable, "VorlaEngine.Vector3", kDravikMethodPublic | kDravikMethodHideBySig,
     DravikInstanceThunkFor<&SelectableFindSelectable>},
    {"IsPressed", "System.Boolean", "", kFamily, DravikInstanceThunkFor<&SelectableIsPressed>},
    {"IsPressed", "System.Boolean", "VorlaEngine.UI.BaseEventData", kFamily, DravikInstanceThunkFor<&IsPressedWithData>},
    {"IsHighlighted", "System.Boolean", "VorlaEngine.UI.BaseEventData", kFamily, DravikInstanceThunkFor<&SelectableIsHighlighted>},
    {"UpdateSelectionState", "System.Void", "VorlaEngine.UI.BaseEventData", kFamily,
     DravikInstanceThunkFor<&SelectableUpdateSelectionState>},
    {"EvaluateAndTransitionToSelectionState", "System.Void", "VorlaEngine.UI.BaseEventData", kFamily,
     DravikInstanceThunkFor<&SelectableEvaluateAndTransitionToSelectionState>},
    {"InternalEvaluateAndTransitionToSelectionState", "System.Void", "System.Boolean", kFamily, DravikInstanceThunkFor<&InternalEvaluateManaged>},
    {"OnSetProperty", "System.Void", "", kFamily, DravikInstanceThunkFor<&OnSetProperty>},
    {"Navigate", "System.Void", "VorlaEngine.UI.AxisEventData,VorlaEngine.UI.Selectable", kFamilyStatic, DravikThunkFor<&NavigateManaged>},
    {"GetPointOnRectEdge", "VorlaEngine.Vector3", "VorlaEngine.RectTransform,VorlaEngine.Vector2", kFamilyStatic,
     DravikThunkFor<&GetPointOnRectEdgeManaged>},
    // The handlers.
    {"OnMove", "System.Void", "VorlaEngine.UI.AxisEventData", kPublicSlot, DravikInstanceThunkFor<&OnMoveBody>},
    {"OnPointerDown", "System.Void", "VorlaEngine.UI.PointerEventData", kPublicSlot, DravikInstanceThunkFor<&OnPointerDownBody>},
    {"OnPointerUp", "System.Void", "VorlaEngine.UI.PointerEventData", kPublicSlot, DravikInstanceThunkFor<&OnPointerUpBody>},
    {"OnPointerEnter", "System.Void", "VorlaEngine.UI.PointerEventData", kPublicSlot, DravikInstanceThunkFor<&OnPointerEnterBody>},
    {"OnPointerExit", "System.Void", "VorlaEngine.UI.PointerEventData", kPublicSlot, DravikInstanceThunkFor<&OnPointerExitBody>},
    {"OnSelect", "System.Void", "VorlaEngine.UI.BaseEventData", kPublicSlot, DravikInstanceThunkFor<&OnSelectBody>},
    {"OnDeselect", "System.Void", "VorlaEngine.UI.BaseEventData", kPublicSlot, DravikInstanceThunkFor<&OnDeselectBody>},
    // Engine messages.
    {"Awake", "System.Void", "", kMessageOverride, DravikInstanceThunkFor<&Awake>},
    {"OnEnable", "System.Void", "", kMessageOverride, DravikInstanceThunkFor<&SelectableOnEnable>},
    {"OnDisable", "System.Void", "", kMessageOverride, DravikInstanceThunkFor<&SelectableOnDisable>},
    {"OnCanvasGroupChanged", "System.Void", "", kMessageOverride, DravikInstanceThunkFor<&SelectableOnCanvasGroupChanged>},
    {"OnDidApplyAnimationProperties", "System.Void", "", kMessageOverride, DravikInstanceThunkFor<&SelectableOnDidApplyAnimationProperties>},
};

const DravikFieldDefinition kStateFields[] = {
    VORLA_ENUM_MEMBER(kState, "Normal", kSelectionNormal),
    VORLA_ENUM_MEMBER(kState, "Highlighted", kSelectionHighlighted),
    VORLA_ENUM_MEMBER(kState, "Pressed", kSelectionPressed),
    VORLA_ENUM_MEMBER(kState, "Disabled", kSelectionDisabled),
};
const DravikFieldDefinition kTransitionFields[] = {
    VORLA_ENUM_MEMBER(kTransition, "None", kTransitionNone),
    VORLA_ENUM_MEMBER(kTransition, "ColorTint", kTransitionColorTint),
    VORLA_ENUM_MEMBER(kTransition, "SpriteSwap", kTransitionSpriteSwap),
    VORLA_ENUM_MEMBER(kTransition, "Animation", kTransitionAnimation),
};
const DravikAttributeDefinition kAttributes[] = {{"VorlaEngine.DisallowMultipleComponent"}};
const char* const kInterfaces[] = {
    "VorlaEngine.UI.IMoveHandler",      "VorlaEngine.UI.IPointerDownHandler",
    "VorlaEngine.UI.IPointerUpHandler", "VorlaEngine.UI.IPointerEnterHandler",
    "VorlaEngine.UI.IPointerExitHandler", "VorlaEngine.UI.ISelectHandler",
    "VorlaEngine.UI.IDeselectHandler",
};
// The two enums are nested in Selectable and have no instance size of their own.
constexpr uint32_t kNestedEnum = kDravikClassNestedPublic | kDravikClassSealed;
const DravikClassDefinition kClasses[] = {
    {kUINamespace, "Selectable", "VorlaEngine.UI.UIBehaviour", kDravikClassPublic, sizeof(SelectableScript), kFields, kMethods, kAttributes,
     kInterfaces, nullptr, sizeof(SelectableStatics)},
    {kUINamespace, "SelectionState", "System.Enum", kNestedEnum, 0, kStateFields, {}, {}, {}, kSelectable, 0, "System.Int32"},
    {kUINamespace, "Transition", "System.Enum", kNestedEnum, 0, kTransitionFields, {}, {}, {}, kSelectable, 0, "System.Int32"},
};
} // namespace

// Returns the live list and not a copy, so a caller that changes it changes what navigation can
// find.
DravikObject* SelectableAllSelectables()
{
    return Statics().s_List;
}

bool SelectableIsInteractable(SelectableScript* self)
{
    return UnboxBool(CallSelectable("IsInteractable", self));
}

// The state and the flag are passed by address, which is valid because the call finishes before
// these parameters go out of scope.
void SelectableDoStateTransition(SelectableScript* self, int32_t state, bool instant)
{
    CallSelectable("DoStateTransition", self, {&state, &instant});
}

void SelectableInstantClearState(SelectableScript* self)
{
    CallSelectable("InstantClearState", self);
}

SelectableScript* SelectableFindSelectableOnLeft(SelectableScript* self)
{
    return reinterpret_cast<SelectableScript*>(CallSelectable("FindSelectableOnLeft", self));
}
SelectableScript* SelectableFindSelectableOnRight(SelectableScript* self)
{
    return reinterpret_cast<SelectableScript*>(CallSelectable("FindSelectableOnRight", self));
}
SelectableScript* SelectableFindSelectableOnUp(SelectableScript* self)
{
    return reinterpret_cast<SelectableScript*>(CallSelectable("FindSelectableOnUp", self));
}
SelectableScript* SelectableFindSelectableOnDown(SelectableScript* self)
{
    return reinterpret_cast<SelectableScript*>(CallSelectable("FindSelectableOnDown", self));
}

void SelectableSelect(SelectableScript* self)
{
    CallSelectable("Select", self);
}

// Returns the enabled control that best combines being near with lying in the world direction
// given, or null when none lies ahead.
SelectableScript* SelectableFindSelectable(SelectableScript* self, Vector3Script dir)
{
    dir = Vector3Normalize(dir);
    TransformScript* transform = TransformOf(self);
    // The edge point is computed in the control's own axes, so the world direction is turned back
    // by the control's rotation. The world direction itself is kept for the comparison below.
    const Vector3Script local = Rotate(Inverse(Rotation(transform)), dir);
    const Vector3Script pos = TransformPoint(transform, SelectableGetPointOnRectEdge(AsRectTransform(transform), {local.x, local.y}));
    SelectableScript* best = nullptr;
    // Starts below any possible score, so the first candidate that lies ahead is taken.
    float bestScore = -std::numeric_limits<float>::infinity();
    DravikObject* list = Statics().s_List;
    // The count and the element address are read again on each pass, because the loop calls an
    // operation that derived classes can override.
    for (int32_t i = 0; i < dravik_list_count(list); ++i)
    {
        auto* candidate = *static_cast<SelectableScript**>(dravik_list_element_addr(list, i));
        if (candidate == self || IsNull(candidate))
            continue;
        // Mode None also keeps a control from being reached by a neighbour's search, not only from
        // searching itself.
        if (!SelectableIsInteractable(candidate) || candidate->m_Navigation.m_Mode == kNavigationNone)
            continue;
        TransformScript* other = TransformOf(candidate);
        // Distance is measured to the centre of the candidate's rect, or to its origin when it has
        // no RectTransform.
        Vector3Script center{};
        if (RectTransformScript* rect = AsRectTransform(other))
        {
            const RectScript r = RectOf(rect);
            center = {r.m_XMin + r.m_Width * 0.5f, r.m_YMin + r.m_Height * 0.5f, 0.0f};
        }
        const Vector3Script v = Sub(TransformPoint(other, center), pos);
        const float dot = Vector3Dot(dir, v);
        // Drops what lies behind or exactly sideways. It also drops a centre that falls on the
        // starting point, where the division below would be by zero.
        if (dot <= 0.0f)
            continue;
        // The cosine of the angle divided by the distance. Looking along x, a centre at (10, 0)
        // scores 0.1, while (20, 0) and (10, 10) both score 0.05. On a tie the control that comes
        // first in the list stays.
        const float score = dot / Vector3Dot(v, v);
        if (score > bestScore)
        {
            bestScore = score;
            best = candidate;
        }
    }
    return best;
}

// Gives the point where a local direction meets the rect's border, or the rect's centre for a zero
// direction. A null rect gives the origin.
Vector3Script SelectableGetPointOnRectEdge(RectTransformScript* rect, Vector2Script dir)
{
    if (rect == nullptr)
        return {};
    if (dir.x != 0.0f || dir.y != 0.0f)
    {
        // Scaling the larger part to 1 puts the point on an edge. For a rect 100 by 40 centred on
        // the origin, (0.6, 0.3) becomes (1, 0.5) and gives (50, 10).
        const float larger = std::max(std::fabs(dir.x), std::fabs(dir.y));
        dir = {dir.x / larger, dir.y / larger};
    }
    const RectScript r = RectOf(rect);
    return {r.m_XMin + r.m_Width * 0.5f + r.m_Width * dir.x * 0.5f, r.m_YMin + r.m_Height * 0.5f + r.m_Height * dir.y * 0.5f, 0.0f};
}

// The new value is already stored when the selection is dropped, so a handler that runs during the
// change sees the control as not interactable.
void SelectableSetInteractable(SelectableScript* self, bool value)
{
    if (!SetStruct(self->m_Interactable, value))
        return;
    if (!value)
    {
        EventSystemScript* system = EventSystemCurrent();
        // Only the control's own selection is cleared; one held by another object is left alone.
        if (system != nullptr && CompareBaseObjects(reinterpret_cast<ObjectScript*>(EventSystemCurrentSelectedGameObject(system)),
                                                    reinterpret_cast<ObjectScript*>(GameObjectOf(self))))
            EventSystemSetSelectedGameObject(system, nullptr);
    }
    else
    {
        // Events that came while the control was off changed the flags but not the state, so the
        // state is derived again before it is shown.
        SelectableUpdateSelectionState(self, nullptr);
    }
    SelectableInternalEvaluateAndTransitionToSelectionState(self, false);
}

void SelectableSetColors(SelectableScript* self, const ColorBlockScript& value)
{
    if (SetStruct(self->m_Colors, value))
        SelectableInternalEvaluateAndTransitionToSelectionState(self, false);
}

void SelectableSetTransition(SelectableScript* self, int32_t value)
{
    if (SetStruct(self->m_Transition, value))
        SelectableInternalEvaluateAndTransitionToSelectionState(self, false);
}

void SelectableSetNavigation(SelectableScript* self, const NavigationScript& value)
{
    if (SetStruct(self->m_Navigation, value))
        SelectableInternalEvaluateAndTransitionToSelectionState(self, false);
}

void SelectableSetTargetGraphic(SelectableScript* self, GraphicScript* value)
{
    if (SetClass(self->m_TargetGraphic, value))
        SelectableInternalEvaluateAndTransitionToSelectionState(self, false);
}

// Checks the graphic's class before the cast, so a target of another kind, such as text, gives
// null and not a wrong pointer.
ImageScript* SelectableImage(SelectableScript* self)
{
    static DravikClass* const image = ScriptClassOf<ImageScript>();
    if (IsNull(self->m_TargetGraphic) || dravik_object_isinst(AsObject(self->m_TargetGraphic), image) == nullptr)
        return nullptr;
    return reinterpret_cast<ImageScript*>(self->m_TargetGraphic);
}

// Both flags are needed: a press dragged off the control stops looking pressed, and looks pressed
// again when the pointer comes back with the button still held.
bool SelectableIsPressed(SelectableScript* self)
{
    return IsActive(&self->base) && self->isPointerInside && self->isPointerDown;
}

// Pressed wins over highlighted, so a pressed control gives false here even when it is selected.
bool SelectableIsHighlighted(SelectableScript* self, DravikObject* eventData)
{
    if (!IsActive(&self->base) || SelectableIsPressed(self))
        return false;
    bool selected = self->hasSelection;
    if (IsPointerEventData(eventData))
    {
        auto* press = reinterpret_cast<ObjectScript*>(Pointer(eventData)->m_PointerPress);
        auto* own = reinterpret_cast<ObjectScript*>(GameObjectOf(self));
        const bool pressIsOwn = CompareBaseObjects(press, own);
        // Two pointer cases add the highlight: a press that began here and moved off, and a
        // pointer resting here with no press or with this control's own. A press that began on
        // another control and is dragged over this one does not light it up.
        selected |= (self->isPointerDown && !self->isPointerInside && pressIsOwn) ||
                    (!self->isPointerDown && self->isPointerInside && (pressIsOwn || CompareBaseObjects(press, nullptr)));
    }
    else
    {
        // Without pointer data it is unknown where a press began, so the pointer being inside is
        // enough.
        selected |= self->isPointerInside;
    }
    return selected;
}

// Stores pressed, highlighted or normal, in that order of preference. Disabled is not stored here,
// so it cannot overwrite the state to return to.
void SelectableUpdateSelectionState(SelectableScript* self, DravikObject* eventData)
{
    if (SelectableIsPressed(self))
        self->m_CurrentSelectionState = kSelectionPressed;
    else if (SelectableIsHighlighted(self, eventData))
        self->m_CurrentSelectionState = kSelectionHighlighted;
    else
        self->m_CurrentSelectionState = kSelectionNormal;
}

void SelectableEvaluateAndTransitionToSelectionState(SelectableScript* self, DravikObject* eventData)
{
    // An inactive or blocked control keeps its last state and look. Its handlers have already
    // recorded their flags by now.
    if (!IsActive(&self->base) || !SelectableIsInteractable(self))
        return;
    SelectableUpdateSelectionState(self, eventData);
    SelectableInternalEvaluateAndTransitionToSelectionState(self, false);
}

// Shows the stored state without deriving it again. The setters use it because they change how a
// state looks and not which state holds.
void SelectableInternalEvaluateAndTransitionToSelectionState(SelectableScript* self, bool instant)
{
    int32_t state = self->m_CurrentSelectionState;
    // Disabled replaces the state only in this local copy, so the stored one shows again once
    // interaction is allowed.
    if (IsActive(&self->base) && !SelectableIsInteractable(self))
        state = kSelectionDisabled;
    SelectableDoStateTransition(self, state, instant);
}

// Walks from the control up through its parents and allows interaction only if each group it meets
// does. It stops at the first level with a group that forbids it or ignores its parents. A group
// that allows and ignores its parents therefore keeps the control usable under a parent that
// forbids.
void SelectableOnCanvasGroupChanged(SelectableScript* self)
{
    bool allow = true;
    DravikObject* groups = self->m_CanvasGroupCache;
    for (TransformScript* t = TransformOf(self); t != nullptr && !IsNull(t); t = TransformGetParent(t))
    {
        // The cached list is filled again for each level, which saves creating a new one per
        // parent.
        GetComponentsInternal(GetGameObject(&t->base), dravik_class_get_type_object(CanvasGroupClass()), false, false, true, false, groups);
        bool stop = false;
        for (int32_t i = 0; i < dravik_list_count(groups); ++i)
        {
            DravikObject* group = *static_cast<DravikObject**>(dravik_list_element_addr(groups, i));
            const bool interactable = CanvasGroupFlag(group, "interactable");
            allow &= interactable;
            // Only marks the end of the climb. The remaining groups on the same object are still
            // read, so one of them can still forbid interaction.
            if (!interactable || CanvasGroupFlag(group, "ignoreParentGroups"))
                stop = true;
        }
        if (stop)
            break;
    }
    // Changes higher up that leave the result as it was cause no transition, and so no new fade.
    if (allow != self->m_GroupsAllowInteraction)
    {
        self->m_GroupsAllowInteraction = allow;
        SelectableInternalEvaluateAndTransitionToSelectionState(self, false);
    }
}

// The defaults of a new control: tinted, interactable and not blocked by a group. The list made
// here is the one SelectableOnCanvasGroupChanged reuses.
void SelectableConstruct(SelectableScript* self)
{
    self->m_Navigation = DefaultNavigation();
    self->m_Transition = kTransitionColorTint;
    self->m_Colors = DefaultColorBlock();
    self->m_AnimationTriggers = NewAnimationTriggers();
    self->m_Interactable = true;
    self->m_GroupsAllowInteraction = true;
    self->m_CanvasGroupCache = dravik_list_new(CanvasGroupClass(), 0);
}

// Each call adds one entry to the static list and SelectableOnDisable removes one, so the two have
// to be called in pairs. A derived control that overrides OnEnable has to call this, or navigation
// will not find it.
void SelectableOnEnable(SelectableScript* self)
{
    DravikObject* list = Statics().s_List;
    dravik_list_add(list, self);
    // Only the selection counts here; InstantClearStateBody drops the pointer flags when a control
    // is disabled.
    self->m_CurrentSelectionState = self->hasSelection ? kSelectionHighlighted : kSelectionNormal;
    // Instant, so a control that appears shows its state at once and does not fade in from an old
    // tint.
    SelectableInternalEvaluateAndTransitionToSelectionState(self, true);
}

// Leaves the list first, so that a search can no longer pick this control, then resets the look
// through the wrapper so that an override of InstantClearState runs.
void SelectableOnDisable(SelectableScript* self)
{
    ListRemove(Statics().s_List, self);
    SelectableInstantClearState(self);
}

// An animation writes the fields directly and so passes by the setters; the look is brought up to
// date here.
void SelectableOnDidApplyAnimationProperties(SelectableScript* self)
{
    SelectableInternalEvaluateAndTransitionToSelectionState(self, false);
}

// Gathers the color, sprite and trigger of the state, then uses just the one the transition mode
// asks for. A state outside the four keeps the opaque black set at the start.
void SelectableDoStateTransitionBody(SelectableScript* self, int32_t state, bool instant)
{
    ColorScript color{0.0f, 0.0f, 0.0f, 1.0f};
    ObjectScript* sprite = nullptr;
    DravikString* trigger = dravik_string_empty();
    const ColorBlockScript& colors = self->m_Colors;
    AnimationTriggersScript* triggers = self->m_AnimationTriggers;
    switch (state)
    {
        // The normal state sets no sprite, so a sprite swap takes the override away and shows the
        // image's own sprite.
        case kSelectionNormal:
            color = colors.m_NormalColor;
            trigger = triggers->m_NormalTrigger;
            break;
        case kSelectionHighlighted:
            color = colors.m_HighlightedColor;
            sprite = self->m_SpriteState.m_HighlightedSprite;
            trigger = triggers->m_HighlightedTrigger;
            break;
        case kSelectionPressed:
            color = colors.m_PressedColor;
            sprite = self->m_SpriteState.m_PressedSprite;
            trigger = triggers->m_PressedTrigger;
            break;
        case kSelectionDisabled:
            color = colors.m_DisabledColor;
            sprite = self->m_SpriteState.m_DisabledSprite;
            trigger = triggers->m_DisabledTrigger;
            break;
        default: break;
    }
    // Nothing is played on an object that is inactive in the hierarchy; SelectableOnEnable applies
    // the state when it comes back.
    if (!GetActiveInHierarchy(GameObjectOf(self)))
        return;
    const float m = colors.m_ColorMultiplier;
    switch (self->m_Transition)
    {
        // The multiplier scales all four channels, alpha included: a grey of 0.5 with a multiplier
        // of 2 is tinted as 1.0.
        case kTransitionColorTint: StartColorTween(self, {color.r * m, color.g * m, color.b * m, color.a * m}, instant); break;
        case kTransitionSpriteSwap: DoSpriteSwap(self, sprite); break;
        case kTransitionAnimation: TriggerAnimation(self, trigger); break;
        default: break;
    }
}

std::span<const DravikClassDefinition> GetSelectableScriptClasses()
{
    // The table is constant data with static lifetime, so the returned span stays valid for as
    // long as the program runs.
    return kClasses;
}
} // namespace UIScripts
