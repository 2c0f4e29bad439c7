/*
 * Chooses the input module that handles UI input, tracks the selected object and collects pointer
 * hits in order. Enabled event systems share one static list, and its front entry is the only one
 * whose update does any work. EventSystemUpdate draws on the modules that EventSystemUpdateModules
 * last collected, so a module has to be in that list to be ticked or chosen. Selection changes run
 * handlers under a guard that refuses nested changes. The definition tables in the middle bind
 * these functions and fields to their managed names.
 */
#include "Scripts/UI/Events/EventSystem.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Runtime/Utilities/Word.h"
#include "Scripts/Engine/LoggingScripts.h"
#include "Scripts/Engine/RenderingScripts.h"
#include "Scripts/UI/Events/BaseInputModule.h"
#include "Scripts/UI/Events/EventLists.h"
#include "Scripts/UI/Events/ExecuteEvents.h"
#include "Scripts/UI/UIScriptClasses.h"

namespace UIScripts
{
namespace
{
using namespace VorlaEngineScripts;

// The layout of the class's static block. Its size goes to the runtime in kClasses and its one
// field has a row in kFields, so the three must change together.
struct EventSystemStatics
{
    DravikObject* s_EventSystems;   // List<EventSystem>
};

// The class is looked up on the first call and reused from then on.
DravikClass* EventSystemClass()
{
    static DravikClass* const klass = UIClass("EventSystem");
    return klass;
}

EventSystemStatics& Statics()
{
    auto& statics = *static_cast<EventSystemStatics*>(dravik_class_get_static_data(EventSystemClass()));
    // The list is made on first use, so callers of Statics() can count or search it without a null
    // check.
    if (statics.s_EventSystems == nullptr)
        statics.s_EventSystems = dravik_list_new(EventSystemClass(), 0);
    return statics;
}

// Gives "null" for a missing or destroyed object, so log and debug text can be built without
// asking a dead object for its name.
core::string NameOf(void* object)
{
    if (IsNullObject(object))
        return "null";
    return dravik_string_to_utf8(GetName(static_cast<ObjectScript*>(object))).c_str();
}

// Doesn't enter the system in the shared list; OnEnable does that. The module list has to exist
// from the start, because EventSystemUpdate counts it without a null check.
void Construct(EventSystemScript* self)
{
    self->m_SystemInputModules = dravik_list_new(UIClass("BaseInputModule"), 0);
    self->m_sendNavigationEvents = true;
    self->m_DragThreshold = 5;
    self->m_HasFocus = true;
}

void OnEnable(EventSystemScript* self)
{
    // Appending leaves the front entry alone, so a system enabled later doesn't displace the
    // current one. Each enable adds one entry and OnDisable takes one out.
    dravik_list_add(Statics().s_EventSystems, self);
}

void OnDisable(EventSystemScript* self)
{
    if (!IsNullObject(self->m_CurrentInputModule))
        ModuleDeactivate(self->m_CurrentInputModule);
    // Cleared even when the module was already destroyed and so could not be deactivated.
    self->m_CurrentInputModule = nullptr;
    // The order of the others is kept: if this system was at the front, the next one in the list
    // becomes current.
    RemoveReference(Statics().s_EventSystems, self);
}

void OnApplicationFocus(EventSystemScript* self, bool hasFocus)
{
    self->m_HasFocus = hasFocus;
}

bool GetSendNavigationEvents(EventSystemScript* self) { return self->m_sendNavigationEvents; }
void SetSendNavigationEvents(EventSystemScript* self, bool value) { self->m_sendNavigationEvents = value; }
int32_t GetDragThreshold(EventSystemScript* self) { return self->m_DragThreshold; }
void SetDragThreshold(EventSystemScript* self, int32_t value) { self->m_DragThreshold = value; }
GameObjectScript* GetFirstSelected(EventSystemScript* self) { return self->m_FirstSelected; }
void SetFirstSelected(EventSystemScript* self, GameObjectScript* value) { self->m_FirstSelected = value; }
bool GetIsFocused(EventSystemScript* self) { return self->m_HasFocus; }
bool GetAlreadySelecting(EventSystemScript* self) { return self->m_SelectionGuard; }
GameObjectScript* GetLastSelected(EventSystemScript*) { return nullptr; }

// Gives one overload of EventSystemSetSelectedGameObject a name of its own, so the method table
// can take its address without ambiguity. SetSelectedOne does the same for the other overload.
void SetSelectedTwo(EventSystemScript* self, GameObjectScript* selected, BaseEventDataScript* pointer)
{
    EventSystemSetSelectedGameObject(self, selected, pointer);
}

void SetSelectedOne(EventSystemScript* self, GameObjectScript* selected)
{
    EventSystemSetSelectedGameObject(self, selected);
}

// Orders two hits from different raycasters. A negative result puts lhs first. When decided comes
// back false the raycasters tie on every key used here, and RaycastComparer goes on to the keys of
// the hits themselves.
int32_t CompareCameras(BaseRaycasterScript* lhs, BaseRaycasterScript* rhs, bool& decided)
{
    // Set in advance so that each early return below counts as a decision.
    decided = true;
    CameraScript* lhsCamera = BaseRaycasterEventCamera(lhs);
    CameraScript* rhsCamera = BaseRaycasterEventCamera(rhs);
    // Camera depth counts only when both raycasters have a live camera; with one missing, the
    // priorities decide.
    if (!IsNullObject(lhsCamera) && !IsNullObject(rhsCamera))
    {
        const float lhsDepth = CameraDepth(lhsCamera);
        const float rhsDepth = CameraDepth(rhsCamera);
        if (lhsDepth != rhsDepth)
            return lhsDepth < rhsDepth ? 1 : -1;
    }
    // The higher priority comes first: 10 against 0 gives -1 and lhs leads. The render priority
    // below follows the same rule and is read only on a tie.
    const int32_t lhsSort = BaseRaycasterSortOrderPriority(lhs);
    const int32_t rhsSort = BaseRaycasterSortOrderPriority(rhs);
    if (lhsSort != rhsSort)
        return rhsSort < lhsSort ? -1 : 1;
    const int32_t lhsRender = BaseRaycasterRenderOrderPriority(lhs);
    const int32_t rhsRender = BaseRaycasterRenderOrderPriority(rhs);
    if (lhsRender != rhsRender)
        return rhsRender < lhsRender ? -1 : 1;
    decided = false;
    return 0;
}

// Insertion sort: bounded and in place, so the records stay where the
// collector sees them whatever the comparison answers.
void SortResults(DravikObject* results)
{
    const int32_t count = dravik_list_count(results);
    for (int32_t i = 1; i < count; ++i)
    {
        // Carries record i towards the front past each record it should precede. Everything before
        // i is already in order, so the walk can stop at the first record that stays ahead.
        for (int32_t j = i; j > 0; --j)
        {
            auto* previous = static_cast<RaycastResultScript*>(dravik_list_element_addr(results, j - 1));
            auto* current = static_cast<RaycastResultScript*>(dravik_list_element_addr(results, j));
            // Stopping on equality keeps tied hits in the order they were added.
            if (RaycastComparer(*current, *previous) >= 0)
                break;
            // The addresses stay valid through the swap because the list neither grows nor shrinks
            // here, and no comparison runs while one record exists only in this copy.
            const RaycastResultScript held = *current;
            *current = *previous;
            *previous = held;
        }
    }
}

DravikString* ToString(EventSystemScript* self)
{
    // With nothing selected the first line ends in "null".
    core::string text = "<b>Selected:</b>" + NameOf(self->m_CurrentSelected) + "\n\n\n";
    if (!IsNullObject(self->m_CurrentInputModule))
        text += dravik_string_to_utf8(ModuleToString(self->m_CurrentInputModule)).c_str();
    else
        text += "No module";
    return dravik_string_new(text.c_str());
}

// Deactivates the current module, activates the new one, and only then makes it current.
void ChangeEventModule(EventSystemScript* self, BaseInputModuleScript* module)
{
    // Compares plain pointers, so choosing the current module again neither deactivates nor
    // activates it.
    if (self->m_CurrentInputModule == module)
        return;
    // A destroyed current module is none: it is neither deactivated nor
    // processed, and the next supported module takes over.
    if (!IsNullObject(self->m_CurrentInputModule))
        ModuleDeactivate(self->m_CurrentInputModule);
    // A null module is accepted and leaves the system without a current one.
    if (module != nullptr)
        ModuleActivate(module);
    // Code run by ModuleActivate that asks for the current module therefore still gets the
    // previous one.
    self->m_CurrentInputModule = module;
}

// Backs the managed overload without a pointer id and passes -1 in its place.
bool OverDefault(EventSystemScript* self)
{
    return EventSystemIsPointerOverGameObject(self, -1);
}

EventSystemScript* GetCurrentManaged()
{
    return EventSystemCurrent();
}

void RaycastAllManaged(EventSystemScript* self, PointerEventDataScript* eventData, DravikObject* raycastResults)
{
    EventSystemRaycastAll(self, eventData, raycastResults);
}

constexpr uint32_t kAccessor = kDravikMethodPublic | kDravikMethodSpecialName;
constexpr uint32_t kStaticAccessor = kAccessor | kDravikMethodStatic;
// Used for OnEnable and OnDisable, which take over the base class's virtual slots. kNewMessage
// adds the flag that opens a new slot, as Update and OnApplicationFocus need.
constexpr uint32_t kMessage = kDravikMethodFamily | kDravikMethodVirtual | kDravikMethodHideBySig;
constexpr uint32_t kNewMessage = kMessage | kDravikMethodNewSlot;
constexpr uint32_t kOverride = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodHideBySig;
constexpr const char* kGameObject = "VorlaEngine.GameObject";

constexpr char kFormerSelectedText[] = "m_Selected";
// Writes the attribute's first field, which starts right behind the 16-byte object header. The
// text is the former name under which saved data for m_FirstSelected is also accepted.
void FormerSelected(DravikObject* attribute)
{
    *reinterpret_cast<DravikString**>(reinterpret_cast<char*>(attribute) + 16) = dravik_string_new(kFormerSelectedText);
}
const DravikAttributeDefinition kStored[] = {{"VorlaEngine.SerializeField"}};
const DravikAttributeDefinition kStoredFormerSelected[] = {{"VorlaEngine.SerializeField"},
                                                           {"VorlaEngine.Serialization.FormerlySerializedAsAttribute", &FormerSelected}};
// Marks run-time state that isn't saved with the object. The first selected object, the navigation
// switch and the drag threshold are the fields stored instead.
constexpr uint32_t kTransient = kDravikFieldPrivate | kDravikFieldNotSerialized;

// Each row ties a managed field name and type to an offset in the native struct. The type text
// must match what the struct really holds there. The last row is static, so its offset counts from
// EventSystemStatics and not from the instance.
const DravikFieldDefinition kFields[] = {
    {"m_SystemInputModules", "System.Collections.Generic.List`1<VorlaEngine.UI.BaseInputModule>", offsetof(EventSystemScript, m_SystemInputModules),
     kTransient},
    {"m_CurrentInputModule", "VorlaEngine.UI.BaseInputModule", offsetof(EventSystemScript, m_CurrentInputModule), kTransient},
    {"m_FirstSelected", kGameObject, offsetof(EventSystemScript, m_FirstSelected), kDravikFieldPrivate, kStoredFormerSelected},
    {"m_sendNavigationEvents", "System.Boolean", offsetof(EventSystemScript, m_sendNavigationEvents), kDravikFieldPrivate, kStored},
    {"m_DragThreshold", "System.Int32", offsetof(EventSystemScript, m_DragThreshold), kDravikFieldPrivate, kStored},
    {"m_CurrentSelected", kGameObject, offsetof(EventSystemScript, m_CurrentSelected), kTransient},
    {"m_HasFocus", "System.Boolean", offsetof(EventSystemScript, m_HasFocus), kTransient},
    {"m_SelectionGuard", "System.Boolean", offsetof(EventSystemScript, m_SelectionGuard), kTransient},
    {"m_DummyData", "VorlaEngine.UI.BaseEventData", offsetof(EventSystemScript, m_DummyData), kTransient},
    {"s_EventSystems", "System.Collections.Generic.List`1<VorlaEngine.UI.EventSystem>", offsetof(EventSystemStatics, s_EventSystems),
     kDravikFieldPrivate | kDravikFieldStatic},
};

// Each row gives name, return type, parameter types, flags and the thunk to call.
// SetSelectedGameObject and IsPointerOverGameObject appear twice and are told apart only by their
// parameter types, so that text has to agree with the native signature.
const DravikMethodDefinition kMethods[] = {
    {".ctor", "System.Void", "", kDravikMethodFamily | kDravikMethodSpecialName, DravikInstanceThunkFor<&Construct>},
    {"get_current", "VorlaEngine.UI.EventSystem", "", kStaticAccessor, DravikThunkFor<&GetCurrentManaged>},
    {"set_current", "System.Void", "VorlaEngine.UI.EventSystem", kStaticAccessor, DravikThunkFor<&EventSystemSetCurrent>},
    {"get_sendNavigationEvents", "System.Boolean", "", kAccessor, DravikInstanceThunkFor<&GetSendNavigationEvents>},
    {"set_sendNavigationEvents", "System.Void", "System.Boolean", kAccessor, DravikInstanceThunkFor<&SetSendNavigationEvents>},
    {"get_pixelDragThreshold", "System.Int32", "", kAccessor, DravikInstanceThunkFor<&GetDragThreshold>},
    {"set_pixelDragThreshold", "System.Void", "System.Int32", kAccessor, DravikInstanceThunkFor<&SetDragThreshold>},
    {"get_firstSelectedGameObject", kGameObject, "", kAccessor, DravikInstanceThunkFor<&GetFirstSelected>},
    {"set_firstSelectedGameObject", "System.Void", kGameObject, kAccessor, DravikInstanceThunkFor<&SetFirstSelected>},
    {"get_currentSelectedGameObject", kGameObject, "", kAccessor, DravikInstanceThunkFor<&EventSystemCurrentSelectedGameObject>},
    {"get_lastSelectedGameObject", kGameObject, "", kAccessor, DravikInstanceThunkFor<&GetLastSelected>},
    {"get_isFocused", "System.Boolean", "", kAccessor, DravikInstanceThunkFor<&GetIsFocused>},
    {"get_alreadySelecting", "System.Boolean", "", kAccessor, DravikInstanceThunkFor<&GetAlreadySelecting>},
    {"get_baseEventDataCache", "VorlaEngine.UI.BaseEventData", "", kDravikMethodFamily | kDravikMethodSpecialName,
     DravikInstanceThunkFor<&EventSystemBaseEventDataCache>},
    {"SetSelectedGameObject", "System.Void", "VorlaEngine.GameObject,VorlaEngine.UI.BaseEventData", kDravikMethodPublic,
     DravikInstanceThunkFor<&SetSelectedTwo>},
    {"SetSelectedGameObject", "System.Void", "VorlaEngine.GameObject", kDravikMethodPublic, DravikInstanceThunkFor<&SetSelectedOne>},
    {"RaycastAll", "System.Void", "VorlaEngine.UI.PointerEventData,System.Collections.Generic.List`1<VorlaEngine.UI.RaycastResult>",
     kDravikMethodPublic, DravikInstanceThunkFor<&RaycastAllManaged>},
    {"get_currentInputModule", "VorlaEngine.UI.BaseInputModule", "", kAccessor, DravikInstanceThunkFor<&EventSystemCurrentInputModule>},
    {"UpdateModules", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&EventSystemUpdateModules>},
    {"IsPointerOverGameObject", "System.Boolean", "", kDravikMethodPublic, DravikInstanceThunkFor<&OverDefault>},
    {"IsPointerOverGameObject", "System.Boolean", "System.Int32", kDravikMethodPublic, DravikInstanceThunkFor<&EventSystemIsPointerOverGameObject>},
    {"Update", "System.Void", "", kNewMessage, DravikInstanceThunkFor<&EventSystemUpdate>},
    {"OnEnable", "System.Void", "", kMessage, DravikInstanceThunkFor<&OnEnable>},
    {"OnDisable", "System.Void", "", kMessage, DravikInstanceThunkFor<&OnDisable>},
    {"OnApplicationFocus", "System.Void", "System.Boolean", kNewMessage, DravikInstanceThunkFor<&OnApplicationFocus>},
    {"ToString", "System.String", "", kOverride, DravikInstanceThunkFor<&ToString>},
};

// Passes both the instance size and the size of the static block, taken from the structs so that
// added fields are counted.
const DravikClassDefinition kClasses[] = {
    {kUINamespace, "EventSystem", "VorlaEngine.UI.UIBehaviour", kDravikClassPublic, sizeof(EventSystemScript), kFields, kMethods, {}, {}, nullptr,
     sizeof(EventSystemStatics)},
};
} // namespace

EventSystemScript* EventSystemCurrent()
{
    DravikObject* list = Statics().s_EventSystems;
    // The count is tested first because an empty list has no entry 0.
    return dravik_list_count(list) > 0 ? reinterpret_cast<EventSystemScript*>(ReferenceAt(list, 0)) : nullptr;
}

void EventSystemSetCurrent(EventSystemScript* eventSystem)
{
    DravikObject* list = Statics().s_EventSystems;
    // Null and systems that aren't enabled both end up as -1, and the list stays untouched.
    const int32_t index = eventSystem != nullptr ? ReferenceIndex(list, eventSystem) : -1;
    if (index < 0)
        return;
    // Removing before inserting avoids a second entry for the same system. Making C current in [A,
    // B, C] gives [A, B], then [C, A, B]; the others keep their order.
    RemoveReferenceAt(list, index);
    InsertReferenceAtFront(list, reinterpret_cast<DravikObject*>(eventSystem));
}

BaseInputModuleScript* EventSystemCurrentInputModule(EventSystemScript* self)
{
    return self->m_CurrentInputModule;
}

GameObjectScript* EventSystemCurrentSelectedGameObject(EventSystemScript* self)
{
    return self->m_CurrentSelected;
}

// Made on first use and then returned for each later call, so selections without a payload of
// their own share this object. Nothing in it is reset here.
BaseEventDataScript* EventSystemBaseEventDataCache(EventSystemScript* self)
{
    if (self->m_DummyData == nullptr)
        self->m_DummyData = NewBaseEventData(self);
    return self->m_DummyData;
}

void EventSystemSetSelectedGameObject(EventSystemScript* self, GameObjectScript* selected, BaseEventDataScript* pointer)
{
    // Set while the two events below run. Without it, a handler that selects something else would
    // change the selection between deselect and select, and the outer call would then overwrite
    // that choice.
    if (self->m_SelectionGuard)
    {
        const core::string message = Format("Attempting to select %s while already selecting an object.", NameOf(selected).c_str());
        DebugLogText(kScriptLogError, message.c_str());
        return;
    }
    self->m_SelectionGuard = true;
    // Selecting the object that is already selected sends no events.
    if (!CompareBaseObjects(reinterpret_cast<ObjectScript*>(selected), reinterpret_cast<ObjectScript*>(self->m_CurrentSelected)))
    {
        // The order matters: deselect goes out while the old object is still the current
        // selection, and select goes out once the new one is in place, so handlers that query the
        // selection see the matching object.
        ExecuteEvent(self->m_CurrentSelected, pointer, kEventDeselect);
        self->m_CurrentSelected = selected;
        ExecuteEvent(self->m_CurrentSelected, pointer, kEventSelect);
    }
    // A return added above this line would have to clear the guard too, or all later selections on
    // this system would be refused.
    self->m_SelectionGuard = false;
}

void EventSystemSetSelectedGameObject(EventSystemScript* self, GameObjectScript* selected)
{
    EventSystemSetSelectedGameObject(self, selected, EventSystemBaseEventDataCache(self));
}

// Reuses the list object and leaves m_CurrentInputModule alone; picking a module is the job of
// EventSystemUpdate.
void EventSystemUpdateModules(EventSystemScript* self)
{
    DravikObject* modules = self->m_SystemInputModules;
    dravik_list_clear(modules);
    GetComponents<BaseInputModuleScript>(GetGameObject(&self->base.base.base.base), modules);
    // Runs backwards because a removal shifts later entries down by one, and those have been
    // checked already. With [A, x, C], removing x at 1 moves C to 1 and the loop goes on to A; a
    // forward loop would step over C.
    for (int32_t i = dravik_list_count(modules) - 1; i >= 0; --i)
    {
        auto* module = reinterpret_cast<BaseInputModuleScript*>(ReferenceAt(modules, i));
        if (IsNullObject(module) || !IsActive(&module->base))
            RemoveReferenceAt(modules, i);
    }
}

void EventSystemUpdate(EventSystemScript* self)
{
    // An enabled system that isn't at the front does nothing this frame, and its current module is
    // not deactivated.
    if (EventSystemCurrent() != self)
        return;
    DravikObject* modules = self->m_SystemInputModules;
    // All modules are ticked before one is chosen, so the choice below follows their update for
    // this frame. The count is read anew on each pass because a module's update may change the
    // list.
    for (int32_t i = 0; i < dravik_list_count(modules); ++i)
    {
        auto* module = reinterpret_cast<BaseInputModuleScript*>(ReferenceAt(modules, i));
        if (!IsNullObject(module))
            ModuleUpdate(module);
    }

    bool changed = false;
    for (int32_t i = 0; i < dravik_list_count(modules); ++i)
    {
        auto* module = reinterpret_cast<BaseInputModuleScript*>(ReferenceAt(modules, i));
        // List order is the priority: the first module that is supported and asks to be active
        // wins. With [A, B], B current and both asking, A takes over.
        if (!IsNullObject(module) && ModuleIsSupported(module) && ModuleShouldActivate(module))
        {
            if (self->m_CurrentInputModule != module)
            {
                ChangeEventModule(self, module);
                changed = true;
            }
            // Stops even when the match is already current; going on would let a later module
            // replace it.
            break;
        }
    }
    // Reached with no current module or a destroyed one. Here the first supported module is taken
    // even though it didn't ask to be active.
    if (IsNullObject(self->m_CurrentInputModule))
    {
        for (int32_t i = 0; i < dravik_list_count(modules); ++i)
        {
            auto* module = reinterpret_cast<BaseInputModuleScript*>(ReferenceAt(modules, i));
            if (!IsNullObject(module) && ModuleIsSupported(module))
            {
                ChangeEventModule(self, module);
                changed = true;
                break;
            }
        }
    }
    // A module that took over this frame is only activated; it is first processed on a later
    // frame, provided no other change happens then.
    if (!changed && !IsNullObject(self->m_CurrentInputModule))
        ModuleProcess(self->m_CurrentInputModule);
}

// Without a live current module the answer is false, and no raycast is made here to find out.
bool EventSystemIsPointerOverGameObject(EventSystemScript* self, int32_t pointerId)
{
    return !IsNullObject(self->m_CurrentInputModule) && ModuleIsPointerOverGameObject(self->m_CurrentInputModule, pointerId);
}

void EventSystemRaycastAll(EventSystemScript*, PointerEventDataScript* eventData, DravikObject* raycastResults)
{
    // Hits from an earlier cast are dropped, so the caller can reuse one list.
    dravik_list_clear(raycastResults);
    DravikObject* raycasters = RaycasterManagerGetRaycasters();
    for (int32_t i = 0; i < dravik_list_count(raycasters); ++i)
    {
        auto* raycaster = reinterpret_cast<BaseRaycasterScript*>(ReferenceAt(raycasters, i));
        if (IsNullObject(raycaster))
            continue;
        if (IsActive(&raycaster->base))
            BaseRaycasterRaycast(raycaster, eventData, raycastResults);
    }
    // Sorting waits until all raycasters have run, so hits from different ones are ordered against
    // each other.
    SortResults(raycastResults);
}

// Compares key by key, and each key is used only when those before it tie.
int32_t RaycastComparer(const RaycastResultScript& lhs, const RaycastResultScript& rhs)
{
    // Hits from the same raycaster can't differ in camera or priority, so that step is skipped for
    // them.
    if (!CompareBaseObjects(reinterpret_cast<ObjectScript*>(lhs.module), reinterpret_cast<ObjectScript*>(rhs.module)))
    {
        bool decided = false;
        const int32_t byModule = CompareCameras(lhs.module, rhs.module, decided);
        if (decided)
            return byModule;
    }
    if (lhs.sortingLayer != rhs.sortingLayer)
    {
        // Ids say nothing about order, so both are turned into layer values and the higher value
        // comes first. Different ids with the same value end the comparison as a tie.
        const int32_t lhsValue = VORLA_INTERNAL_CALL(int32_t, "VorlaEngine.SortingLayer::GetLayerValueFromID(System.Int32)", lhs.sortingLayer);
        const int32_t rhsValue = VORLA_INTERNAL_CALL(int32_t, "VorlaEngine.SortingLayer::GetLayerValueFromID(System.Int32)", rhs.sortingLayer);
        return lhsValue == rhsValue ? 0 : (rhsValue < lhsValue ? -1 : 1);
    }
    // Higher sorting order comes first, then greater depth. Distance runs the other way: 2 against
    // 5 gives -1, so the nearer hit leads.
    if (lhs.sortingOrder != rhs.sortingOrder)
        return rhs.sortingOrder < lhs.sortingOrder ? -1 : 1;
    if (lhs.depth != rhs.depth)
        return rhs.depth < lhs.depth ? -1 : 1;
    if (lhs.distance != rhs.distance)
        return lhs.distance < rhs.distance ? -1 : 1;
    return lhs.index < rhs.index ? -1 : (lhs.index > rhs.index ? 1 : 0);
}

// The span refers to a static table, so it stays valid after the call and needs no freeing.
std::span<const DravikClassDefinition> GetEventSystemScriptClasses()
{
    return kClasses;
}
} // namespace UIScripts
