/*
 * Implements an on/off control and the group that keeps its members exclusive. Clicks, submits,
 * scripts and animation all end in Set, which stores the state, lets the group correct it, fades
 * the check mark and then raises the event. A group knows only registered toggles: enabling a
 * toggle registers it and disabling removes it, while the toggle keeps its group reference. Set
 * and ToggleGroupNotifyToggleOn call each other through ToggleSetIsOn, and the early return for an
 * unchanged value ends that recursion. The tables near the end bind these functions to the managed
 * classes.
 */
#include "Scripts/UI/Toggle.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Scripts/Engine/UISystemProfilerApiScripts.h"
#include "Scripts/UI/UIScriptClasses.h"

#include <string>

namespace UIScripts
{
namespace
{
using namespace VorlaEngineScripts;

constexpr const char* kValueMarker = "Toggle.value";
constexpr float kFadeSeconds = 0.1f;

DravikObject* AsObject(void* object)
{
    return static_cast<DravikObject*>(object);
}

// Engine equality rather than a plain pointer test: a destroyed object counts as null too.
bool IsNull(void* object)
{
    return CompareBaseObjects(static_cast<ObjectScript*>(object), nullptr);
}

bool Same(void* a, void* b)
{
    return CompareBaseObjects(static_cast<ObjectScript*>(a), static_cast<ObjectScript*>(b));
}

// Gates registration, group rules and user input; an inactive toggle still stores a value given to
// Set.
bool ToggleIsActive(ToggleScript* self)
{
    return IsActive(&self->base.base);
}

// List elements are references, so the element address holds a toggle pointer. The index must be
// within the count.
ToggleScript* ToggleAt(DravikObject* list, int32_t i)
{
    return *static_cast<ToggleScript**>(dravik_list_element_addr(list, i));
}

// Compares raw pointers, not engine equality, so a toggle that is already being destroyed can
// still be found and taken out. Returns -1 when absent.
int32_t IndexOf(DravikObject* list, ToggleScript* toggle)
{
    for (int32_t i = 0; i < dravik_list_count(list); ++i)
        if (ToggleAt(list, i) == toggle)
            return i;
    return -1;
}

void PlayEffect(ToggleScript* self, bool instant)
{
    // A check mark that is gone counts as none.
    if (IsNull(self->graphic))
        return;
    // Alpha 1 shows the mark and 0 hides it; a duration of 0 applies the change without a fade.
    // OnDidApplyAnimationProperties later reads this alpha back as the last state shown.
    GraphicCrossFadeAlpha(self->graphic, self->m_IsOn ? 1.0f : 0.0f, instant ? 0.0f : kFadeSeconds, true);
}

// The single path for a state change. An unchanged value returns at once, with no effect and no
// event.
void Set(ToggleScript* self, bool value, bool sendCallback)
{
    if (self->m_IsOn == value)
        return;
    // Stored before the group is asked, because ToggleGroupAnyTogglesOn must see the new value. If
    // A is on and B is switched on, B already counts as on when the group turns A off, so A may
    // stay off.
    self->m_IsOn = value;
    if (!IsNull(self->m_Group) && ToggleIsActive(self))
    {
        // Entered when the toggle went on, or when it went off as the last one on in a group that
        // requires one. In the second case it is put back on: a lone toggle that is clicked off
        // ends up on again.
        if (self->m_IsOn || (!ToggleGroupAnyTogglesOn(self->m_Group) && !self->m_Group->m_AllowSwitchOff))
        {
            self->m_IsOn = true;
            ToggleGroupNotifyToggleOn(self->m_Group, self);
        }
    }
    PlayEffect(self, self->toggleTransition == kToggleTransitionNone);
    // The event comes last, after the group's correction and the start of the fade.
    if (sendCallback)
    {
        UISystemProfilerApiAddMarker(dravik_string_new(kValueMarker), reinterpret_cast<ObjectScript*>(self));
        // Reads the field again instead of using value, as the group may have turned the toggle
        // back on. The event takes its argument by address, hence the local copy.
        bool on = self->m_IsOn;
        void* arguments[] = {&on};
        InvokeVorlaEvent(self->onValueChanged, arguments);
    }
}

// Moves the registration from the current group to newGroup. With setMemberValue false only the
// registration changes and m_Group is kept, which is how enabling and disabling use it.
void SetToggleGroup(ToggleScript* self, ToggleGroupScript* newGroup, bool setMemberValue)
{
    // Remembered before m_Group may be overwritten, for the comparison in the last step.
    ToggleGroupScript* previous = self->m_Group;
    if (!IsNull(self->m_Group))
        ToggleGroupUnregisterToggle(self->m_Group, self);
    if (setMemberValue)
        self->m_Group = newGroup;
    // Must precede the notification below, which raises an exception for a toggle that is not
    // registered.
    if (!IsNull(newGroup) && ToggleIsActive(self))
        ToggleGroupRegisterToggle(newGroup, self);
    // Joining a different group while on switches the other members off. OnEnable passes the group
    // the toggle already has, so this step is skipped there.
    if (!IsNull(newGroup) && !Same(newGroup, previous) && self->m_IsOn && ToggleIsActive(self))
        ToggleGroupNotifyToggleOn(newGroup, self);
}

// The path for user input. An inactive or non-interactable toggle ignores it, whereas a script
// that sets isOn directly is not held back.
void InternalToggle(ToggleScript* self)
{
    if (!ToggleIsActive(self) || !SelectableIsInteractable(&self->base))
        return;
    ToggleSetIsOn(self, !self->m_IsOn);
}

// ---- engine messages ----

void Construct(ToggleScript* self)
{
    SelectableConstruct(&self->base);
    self->toggleTransition = kToggleTransitionFade;
    // Allocation and construction are separate steps; the nested class is found under its
    // enclosing name with a slash.
    self->onValueChanged = reinterpret_cast<VorlaEventScript*>(dravik_object_new(UIClass("Toggle/ToggleEvent")));
    ConstructVorlaEvent(self->onValueChanged);
}

// Brings the check mark in line with the stored state at once, so nothing fades in at startup.
void Start(ToggleScript* self)
{
    PlayEffect(self, true);
}

// The base is enabled first, then the toggle registers with its stored group. The check mark is
// set without a fade, since m_IsOn may have changed in the meantime.
void OnEnable(ToggleScript* self)
{
    SelectableOnEnable(&self->base);
    SetToggleGroup(self, self->m_Group, false);
    PlayEffect(self, true);
}

// A null group with setMemberValue false only unregisters. m_Group survives, so the next OnEnable
// rejoins the same group.
void OnDisable(ToggleScript* self)
{
    SetToggleGroup(self, nullptr, false);
    SelectableOnDisable(&self->base);
}

// An animation can write m_IsOn directly, bypassing Set. The check mark's alpha still shows the
// state before that write, so comparing the two reveals the change.
void OnDidApplyAnimationProperties(ToggleScript* self)
{
    if (!IsNull(self->graphic))
    {
        static DravikMethod* const getColor =
            dravik_class_get_method_from_name(dravik_class_from_name(dravik_image_loaded("VorlaEngine.UIModule.dll"), "VorlaEngine", "CanvasRenderer"),
                                              "GetColor", 0);
        DravikObject* color = dravik_runtime_invoke_virtual(getColor, AsObject(GraphicCanvasRenderer(self->graphic)), nullptr, nullptr);
        const bool visible = !Mathf::Approximately(static_cast<ColorScript*>(dravik_object_unbox(color))->a, 0.0f);
        if (self->m_IsOn != visible)
        {
            // Puts the old state back so that Set sees a difference. If the animation wrote true
            // while the mark was hidden, visible is false: the field returns to false and
            // Set(true) then runs the group rules, fade and event. Without this step Set would
            // return early.
            self->m_IsOn = visible;
            Set(self, !visible, true);
        }
    }
    SelectableOnDidApplyAnimationProperties(&self->base);
}

void ConstructEvent(VorlaEventScript* self)
{
    ConstructVorlaEvent(self);
}

bool GetIsOn(ToggleScript* self) { return self->m_IsOn; }
ToggleGroupScript* GetGroup(ToggleScript* self) { return self->m_Group; }
// Body of the one-argument Set overload, which notifies listeners.
void SetOne(ToggleScript* self, bool value) { Set(self, value, true); }
// The canvas element interface asks for these members, but a toggle builds no geometry of its own,
// so they do nothing.
void Nothing(ToggleScript*) {}
void RebuildNothing(ToggleScript*, int32_t) {}
TransformScript* ElementTransform(ToggleScript* self) { return GetTransform(&self->base.base.base.base.base); }
bool IsDestroyedBody(ToggleScript* self) { return UIBehaviourIsDestroyed(&self->base.base); }

// ---- ToggleGroup ----

void ConstructGroup(ToggleGroupScript* self)
{
    self->m_Toggles = dravik_list_new(UIClass("Toggle"), 0);
}

// The group's toggles that are on, looked at while walking: a toggle switched
// on or off between two steps counts as it is when reached.
struct ActiveTogglesScript
{
    // Has to stay first: the walk is handed to the runtime as a DravikObject and cast back from
    // it.
    DravikObject header;
    ToggleGroupScript* group;
    // Position of the element last looked at, -1 before the first step.
    int32_t index;
    // Set by a successful WalkMoveNext; cleared at the end of the list and by WalkReset.
    ToggleScript* current;
};

ActiveTogglesScript* NewActiveToggles(ToggleGroupScript* group)
{
    auto* walk = reinterpret_cast<ActiveTogglesScript*>(dravik_object_new(UIClass("ToggleGroup/ActiveToggleWalk")));
    walk->group = group;
    // WalkMoveNext increments before reading, so -1 makes element 0 the first one examined.
    walk->index = -1;
    return walk;
}

// Returns the walk without reading the list; toggles are examined only as the caller steps through
// it.
DravikObject* ActiveToggles(ToggleGroupScript* self)
{
    return &NewActiveToggles(self)->header;
}

// Hands out a new walk each time, so two loops over the same result do not disturb each other's
// position.
DravikObject* WalkGetEnumerator(ActiveTogglesScript* self)
{
    return &NewActiveToggles(self->group)->header;
}

// Advances to the next toggle that is on. For the states off, on, off, on it stops at index 1,
// then at 3, then returns false. The count is read at every step, so a list that shrinks during
// the walk is not read past its end.
bool WalkMoveNext(ActiveTogglesScript* self)
{
    DravikObject* list = self->group->m_Toggles;
    while (++self->index < dravik_list_count(list))
    {
        ToggleScript* toggle = ToggleAt(list, self->index);
        if (toggle->m_IsOn)
        {
            self->current = toggle;
            return true;
        }
    }
    // Holds the index at the count, so repeated calls after the end do not push it further.
    self->index = dravik_list_count(list);
    self->current = nullptr;
    return false;
}

ToggleScript* WalkCurrent(ActiveTogglesScript* self) { return self->current; }

void WalkReset(ActiveTogglesScript* self)
{
    self->index = -1;
    self->current = nullptr;
}

// The walk holds nothing to release; the member exists because the generic enumerator interface
// includes disposal.
void WalkDispose(ActiveTogglesScript*) {}

bool GetAllowSwitchOff(ToggleGroupScript* self) { return self->m_AllowSwitchOff; }
// Stores the flag and nothing else. Turning it off while no toggle is on switches none on; the
// rule applies at the next change.
void SetAllowSwitchOff(ToggleGroupScript* self, bool value) { self->m_AllowSwitchOff = value; }

// Removal goes through the managed RemoveAt. The method is cached from the first list's class,
// which fits because the lists passed here are all lists of Toggle. The index is a value type, so
// its address is passed.
void ListRemoveAt(DravikObject* list, int32_t index)
{
    static DravikMethod* removeAt = nullptr;
    if (removeAt == nullptr)
        removeAt = dravik_class_get_method_from_name(dravik_object_get_class(list), "RemoveAt", 1);
    void* arguments[] = {&index};
    dravik_runtime_invoke(removeAt, list, arguments, nullptr);
}

// Gives error messages a printable name even for a null or destroyed object.
DravikString* NameOf(void* object)
{
    return IsNull(object) ? dravik_string_new("null") : GetName(static_cast<ObjectScript*>(object));
}

constexpr uint32_t kAccessor = kDravikMethodPublic | kDravikMethodSpecialName;
constexpr uint32_t kInterfaceMember = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodNewSlot | kDravikMethodHideBySig;
constexpr uint32_t kFinalInterfaceMember = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodFinal | kDravikMethodNewSlot;
constexpr uint32_t kMessageOverride = kDravikMethodFamily | kDravikMethodVirtual | kDravikMethodHideBySig;
constexpr uint32_t kPrivate = kDravikMethodPrivate | kDravikMethodHideBySig;
constexpr const char* kToggle = "VorlaEngine.UI.Toggle";
constexpr const char* kGroup = "VorlaEngine.UI.ToggleGroup";
constexpr const char* kEvent = "VorlaEngine.UI.Toggle/ToggleEvent";
constexpr const char* kTransition = "VorlaEngine.UI.Toggle/ToggleTransition";

const DravikAttributeDefinition kStored[] = {{"VorlaEngine.SerializeField"}};
// The private m_Group and m_IsOn carry the serialize attribute so that they are stored; the other
// three are public fields and are listed without it.
const DravikFieldDefinition kFields[] = {
    {"toggleTransition", kTransition, offsetof(ToggleScript, toggleTransition), kDravikFieldPublic},
    {"graphic", "VorlaEngine.UI.Graphic", offsetof(ToggleScript, graphic), kDravikFieldPublic},
    {"m_Group", kGroup, offsetof(ToggleScript, m_Group), kDravikFieldPrivate, kStored},
    {"onValueChanged", kEvent, offsetof(ToggleScript, onValueChanged), kDravikFieldPublic},
    {"m_IsOn", "System.Boolean", offsetof(ToggleScript, m_IsOn), kDravikFieldPrivate, kStored},
};
// The two Set rows share a name and differ only in parameter list, so a lookup must take the
// parameters into account.
const DravikMethodDefinition kMethods[] = {
    {".ctor", "System.Void", "", kDravikMethodFamily | kDravikMethodSpecialName, DravikInstanceThunkFor<&Construct>},
    {"get_isOn", "System.Boolean", "", kAccessor, DravikInstanceThunkFor<&GetIsOn>},
    {"set_isOn", "System.Void", "System.Boolean", kAccessor, DravikInstanceThunkFor<&ToggleSetIsOn>},
    {"get_group", kGroup, "", kAccessor, DravikInstanceThunkFor<&GetGroup>},
    {"set_group", "System.Void", kGroup, kAccessor, DravikInstanceThunkFor<&ToggleSetGroup>},
    {"Set", "System.Void", "System.Boolean", kPrivate, DravikInstanceThunkFor<&SetOne>},
    {"Set", "System.Void", "System.Boolean,System.Boolean", kPrivate, DravikInstanceThunkFor<&Set>},
    {"PlayEffect", "System.Void", "System.Boolean", kPrivate, DravikInstanceThunkFor<&PlayEffect>},
    {"SetToggleGroup", "System.Void", "VorlaEngine.UI.ToggleGroup,System.Boolean", kPrivate, DravikInstanceThunkFor<&SetToggleGroup>},
    {"InternalToggle", "System.Void", "", kPrivate, DravikInstanceThunkFor<&InternalToggle>},
    {"OnPointerClick", "System.Void", "VorlaEngine.UI.PointerEventData", kInterfaceMember, DravikInstanceThunkFor<&ToggleOnPointerClick>},
    {"OnSubmit", "System.Void", "VorlaEngine.UI.BaseEventData", kInterfaceMember, DravikInstanceThunkFor<&ToggleOnSubmit>},
    {"Rebuild", "System.Void", "VorlaEngine.UI.CanvasUpdate", kInterfaceMember, DravikInstanceThunkFor<&RebuildNothing>},
    {"LayoutComplete", "System.Void", "", kInterfaceMember, DravikInstanceThunkFor<&Nothing>},
    {"GraphicUpdateComplete", "System.Void", "", kInterfaceMember, DravikInstanceThunkFor<&Nothing>},
    {"get_transform", "VorlaEngine.Transform", "", kFinalInterfaceMember | kDravikMethodSpecialName, DravikInstanceThunkFor<&ElementTransform>},
    {"IsDestroyed", "System.Boolean", "", kDravikMethodPublic | kDravikMethodVirtual, DravikInstanceThunkFor<&IsDestroyedBody>},
    {"Start", "System.Void", "", kMessageOverride, DravikInstanceThunkFor<&Start>},
    {"OnEnable", "System.Void", "", kMessageOverride, DravikInstanceThunkFor<&OnEnable>},
    {"OnDisable", "System.Void", "", kMessageOverride, DravikInstanceThunkFor<&OnDisable>},
    {"OnDidApplyAnimationProperties", "System.Void", "", kMessageOverride, DravikInstanceThunkFor<&OnDidApplyAnimationProperties>},
};
const DravikMethodDefinition kEventMethods[] = {
    {".ctor", "System.Void", "", kDravikMethodPublic | kDravikMethodSpecialName, DravikInstanceThunkFor<&ConstructEvent>},
};
const DravikFieldDefinition kTransitionFields[] = {
    VORLA_ENUM_MEMBER(kTransition, "None", kToggleTransitionNone),
    VORLA_ENUM_MEMBER(kTransition, "Fade", kToggleTransitionFade),
};
// m_Toggles is not serialized, because toggles register themselves again when they are enabled.
const DravikFieldDefinition kGroupFields[] = {
    {"m_AllowSwitchOff", "System.Boolean", offsetof(ToggleGroupScript, m_AllowSwitchOff), kDravikFieldPrivate, kStored},
    {"m_Toggles", "System.Collections.Generic.List`1<VorlaEngine.UI.Toggle>", offsetof(ToggleGroupScript, m_Toggles),
     kDravikFieldPrivate | kDravikFieldNotSerialized},
};
const DravikMethodDefinition kGroupMethods[] = {
    {".ctor", "System.Void", "", kDravikMethodFamily | kDravikMethodSpecialName, DravikInstanceThunkFor<&ConstructGroup>},
    {"get_allowSwitchOff", "System.Boolean", "", kAccessor, DravikInstanceThunkFor<&GetAllowSwitchOff>},
    {"set_allowSwitchOff", "System.Void", "System.Boolean", kAccessor, DravikInstanceThunkFor<&SetAllowSwitchOff>},
    {"RegisterToggle", "System.Void", kToggle, kDravikMethodPublic, DravikInstanceThunkFor<&ToggleGroupRegisterToggle>},
    {"UnregisterToggle", "System.Void", kToggle, kDravikMethodPublic, DravikInstanceThunkFor<&ToggleGroupUnregisterToggle>},
    {"NotifyToggleOn", "System.Void", kToggle, kDravikMethodPublic, DravikInstanceThunkFor<&ToggleGroupNotifyToggleOn>},
    {"AnyTogglesOn", "System.Boolean", "", kDravikMethodPublic, DravikInstanceThunkFor<&ToggleGroupAnyTogglesOn>},
    {"SetAllTogglesOff", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&ToggleGroupSetAllTogglesOff>},
    {"ActiveToggles", "System.Collections.Generic.IEnumerable`1<VorlaEngine.UI.Toggle>", "", kDravikMethodPublic,
     DravikInstanceThunkFor<&ActiveToggles>},
};
constexpr uint32_t kWalkMember = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodFinal | kDravikMethodNewSlot;
const DravikFieldDefinition kWalkFields[] = {
    {"group", kGroup, offsetof(ActiveTogglesScript, group), kDravikFieldPrivate},
    {"index", "System.Int32", offsetof(ActiveTogglesScript, index), kDravikFieldPrivate},
    {"current", kToggle, offsetof(ActiveTogglesScript, current), kDravikFieldPrivate},
};
const DravikMethodDefinition kWalkMethods[] = {
    {"GetEnumerator", "System.Collections.Generic.IEnumerator`1<VorlaEngine.UI.Toggle>", "", kWalkMember,
     DravikInstanceThunkFor<&WalkGetEnumerator>},
    {"MoveNext", "System.Boolean", "", kWalkMember, DravikInstanceThunkFor<&WalkMoveNext>},
    {"get_Current", kToggle, "", kWalkMember | kDravikMethodSpecialName, DravikInstanceThunkFor<&WalkCurrent>},
    {"Reset", "System.Void", "", kWalkMember, DravikInstanceThunkFor<&WalkReset>},
    {"Dispose", "System.Void", "", kWalkMember, DravikInstanceThunkFor<&WalkDispose>},
};
// One class serves as both the sequence and its enumerator, so ActiveToggles can return a walk
// directly.
const char* const kWalkInterfaces[] = {"System.Collections.Generic.IEnumerable`1<VorlaEngine.UI.Toggle>",
                                       "System.Collections.Generic.IEnumerator`1<VorlaEngine.UI.Toggle>"};
const char* const kInterfaces[] = {"VorlaEngine.UI.IPointerClickHandler", "VorlaEngine.UI.ISubmitHandler", "VorlaEngine.UI.ICanvasElement"};
const DravikAttributeDefinition kGroupAttributes[] = {{"VorlaEngine.DisallowMultipleComponent"}};
constexpr uint32_t kNested = kDravikClassNestedPublic | kDravikClassSerializable;
// Nested types name their enclosing class in a later column. The slash lookups in Construct,
// NewActiveToggles and the kEvent and kTransition names depend on that pairing.
const DravikClassDefinition kClasses[] = {
    {kUINamespace, "Toggle", "VorlaEngine.UI.Selectable", kDravikClassPublic, sizeof(ToggleScript), kFields, kMethods, {}, kInterfaces},
    {kUINamespace, "ToggleTransition", "System.Enum", kDravikClassNestedPublic | kDravikClassSealed, 0, kTransitionFields, {}, {}, {}, kToggle, 0,
     "System.Int32"},
    {kUINamespace, "ToggleEvent", "VorlaEngine.Events.VorlaEvent`1<System.Boolean>", kNested, sizeof(VorlaEventScript), {}, kEventMethods, {},
     {}, kToggle},
    {kUINamespace, "ToggleGroup", "VorlaEngine.UI.UIBehaviour", kDravikClassPublic, sizeof(ToggleGroupScript), kGroupFields, kGroupMethods,
     kGroupAttributes},
    {kUINamespace, "ActiveToggleWalk", nullptr, kDravikClassNestedPrivate | kDravikClassSealed, sizeof(ActiveTogglesScript), kWalkFields,
     kWalkMethods, {}, kWalkInterfaces, kGroup},
};
} // namespace

// Listeners are notified, also for toggles that a group switches off, since the group calls this
// too.
void ToggleSetIsOn(ToggleScript* self, bool value)
{
    Set(self, value, true);
}

// Stores the group, moves the registration and refreshes the check mark without a fade.
void ToggleSetGroup(ToggleScript* self, ToggleGroupScript* group)
{
    SetToggleGroup(self, group, true);
    PlayEffect(self, true);
}

// Buttons other than the left one are ignored.
void ToggleOnPointerClick(ToggleScript* self, PointerEventDataScript* eventData)
{
    if (eventData->button != kInputButtonLeft)
        return;
    InternalToggle(self);
}

void ToggleOnSubmit(ToggleScript* self, BaseEventDataScript*)
{
    InternalToggle(self);
}

// Adding a toggle twice has no effect, so a single removal is enough to take it out.
void ToggleGroupRegisterToggle(ToggleGroupScript* self, ToggleScript* toggle)
{
    if (IndexOf(self->m_Toggles, toggle) < 0)
        dravik_list_add(self->m_Toggles, toggle);
}

// An absent toggle is ignored. SetToggleGroup relies on this, as it unregisters from m_Group even
// when the toggle was inactive and never joined.
void ToggleGroupUnregisterToggle(ToggleGroupScript* self, ToggleScript* toggle)
{
    const int32_t index = IndexOf(self->m_Toggles, toggle);
    if (index >= 0)
        ListRemoveAt(self->m_Toggles, index);
}

// Switches the other members off. The toggle passed in must be registered, otherwise an argument
// exception naming both objects is raised. Its m_IsOn should already be true: in a group that
// requires one toggle on, the last other member would otherwise turn itself back on.
void ToggleGroupNotifyToggleOn(ToggleGroupScript* self, ToggleScript* toggle)
{
    if (toggle == nullptr || IndexOf(self->m_Toggles, toggle) < 0)
    {
        const std::string message = "Toggle " + dravik_string_to_utf8(NameOf(toggle)) + " is not part of ToggleGroup " +
                                    dravik_string_to_utf8(NameOf(self));
        dravik_raise_exception(dravik_get_exception_argument(nullptr, message.c_str()));
    }
    DravikObject* list = self->m_Toggles;
    // Each switch-off can run listeners that change the list, so the count is read again at every
    // step. Members that are already off return early from Set and raise no event.
    for (int32_t i = 0; i < dravik_list_count(list); ++i)
    {
        ToggleScript* other = ToggleAt(list, i);
        if (!Same(other, toggle))
            ToggleSetIsOn(other, false);
    }
}

// Looks at registered toggles only, so a disabled toggle that is on does not count.
bool ToggleGroupAnyTogglesOn(ToggleGroupScript* self)
{
    DravikObject* list = self->m_Toggles;
    for (int32_t i = 0; i < dravik_list_count(list); ++i)
        if (ToggleAt(list, i)->m_IsOn)
            return true;
    return false;
}

// Switches every registered toggle off, with events, even in a group that normally keeps one on.
void ToggleGroupSetAllTogglesOff(ToggleGroupScript* self)
{
    const bool old = self->m_AllowSwitchOff;
    // Lifts the rule for the length of the loop. Otherwise Set would find no toggle on after the
    // last one and switch it back on. Listeners called meanwhile see the flag as true; the saved
    // value is restored afterwards.
    self->m_AllowSwitchOff = true;
    DravikObject* list = self->m_Toggles;
    for (int32_t i = 0; i < dravik_list_count(list); ++i)
        ToggleSetIsOn(ToggleAt(list, i), false);
    self->m_AllowSwitchOff = old;
}

std::span<const DravikClassDefinition> GetToggleScriptClasses()
{
    return kClasses;
}
} // namespace UIScripts
