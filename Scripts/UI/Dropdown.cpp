/*
 * Opens a copy of a template as a pop-up list, turns a choice into an option index and shows that
 * option in the caption. A click or submit reaches Show, which validates the template once, clones
 * it, adds one toggle per option and lays a transparent blocker behind the list. A toggle's
 * listener reaches OnSelectItem, which sets the value and then calls Hide; Hide fades the list
 * while a coroutine waits to destroy it. m_ListInstance ties these together: while it is set, Show
 * does nothing. The tables near the end give the script runtime the names, layouts and entry
 * points that the code also looks up by name.
 */
#include "Scripts/UI/Dropdown.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Scripts/Engine/ApplicationScripts.h"
#include "Scripts/Engine/EngineScriptClasses.h"
#include "Scripts/Engine/LoggingScripts.h"
#include "Scripts/Engine/RectTransformUtilityScripts.h"
#include "Scripts/UI/Button.h"
#include "Scripts/UI/Core/CanvasCalls.h"
#include "Scripts/UI/DropdownCommon.h"
#include "Scripts/UI/Utility/ObjectPool.h"
#include "Scripts/UI/Utility/TweenRunner.h"
#include "Scripts/Engine/UISystemProfilerApiScripts.h"
#include "Scripts/UI/Events/EventSystem.h"
#include "Scripts/UI/UIScriptClasses.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <string>

namespace UIScripts
{
// Shown in the caption when the current option has no text or when there are no options. It is
// outside the unnamed namespace below, so it can be shared with other source files.
const char* const kDropdownPlaceholderText = "Option";

namespace
{
using namespace VorlaEngineScripts;

constexpr const char* kValueMarker = "Dropdown.value";
constexpr const char* kListName = "Dropdown List";
constexpr const char* kBlockerName = "Blocker";
constexpr const char* kItemPrefix = "Item ";
constexpr const char* kItemSeparator = ": ";

using DropdownCommon::AsRect;
using DropdownCommon::CanvasGroupTag;
using DropdownCommon::CanvasTag;
using DropdownCommon::EngineObjectTag;
using DropdownCommon::GetOrAdd;
using DropdownCommon::GetOrAddComponent;
using DropdownCommon::GraphicRaycasterTag;
using DropdownCommon::IsNull;
using DropdownCommon::kFadeSeconds;
using DropdownCommon::kListSortingOrder;
using DropdownCommon::LogError;
using DropdownCommon::Member;
using DropdownCommon::ObjectOf;
using DropdownCommon::PlaceItem;
using DropdownCommon::RectOf;
using DropdownCommon::Set2;
using DropdownCommon::TransformOf;
using DropdownCommon::Unboxed;

// Reads a list element as an option reference. The index is not checked here, so callers keep it
// below the list's count, as Show does with its loop and DropdownRefreshShownValue with its clamp.
OptionDataScript* OptionAt(DravikObject* list, int32_t i)
{
    return *static_cast<OptionDataScript**>(dravik_list_element_addr(list, i));
}

// Layout of the class's static storage. The class table passes its size and the field table passes
// the offset of the member, so all three have to agree.
struct DropdownStatics
{
    OptionDataScript* s_EmptyOption;
};

// Returns the one shared option with neither text nor image, made on the first call and kept in
// the script class's static storage rather than in a C++ static. DropdownRefreshShownValue reads
// it when there are no options; writing to it would change what every empty dropdown shows.
OptionDataScript* EmptyOption()
{
    auto& statics = *static_cast<DropdownStatics*>(dravik_class_get_static_data(UIClass("Dropdown")));
    if (statics.s_EmptyOption == nullptr)
        statics.s_EmptyOption = NewOptionData(nullptr, nullptr);
    return statics.s_EmptyOption;
}

// ---- OptionData and OptionDataList ----

void OptionConstruct(OptionDataScript*) {}
// The option constructors set just the fields they are given and leave the others as the
// allocation made them. NewOptionData runs none of them and writes both fields itself.
void OptionConstructText(OptionDataScript* self, DravikString* text) { self->m_Text = text; }
void OptionConstructImage(OptionDataScript* self, SpriteScript* image) { self->m_Image = image; }
void OptionConstructBoth(OptionDataScript* self, DravikString* text, SpriteScript* image)
{
    self->m_Text = text;
    self->m_Image = image;
}
DravikString* OptionText(OptionDataScript* self) { return self->m_Text; }
void OptionSetText(OptionDataScript* self, DravikString* text) { self->m_Text = text; }
SpriteScript* OptionImage(OptionDataScript* self) { return self->m_Image; }
void OptionSetImage(OptionDataScript* self, SpriteScript* image) { self->m_Image = image; }

// Starts with an empty list rather than null, so options can be added to a new dropdown straight
// away.
void ListConstruct(OptionDataListScript* self)
{
    self->m_Options = dravik_list_new(UIClass("Dropdown/OptionData"), 0);
}
DravikObject* ListOptions(OptionDataListScript* self) { return self->m_Options; }
// Keeps the list it is given, not a copy, and has no link back to the dropdown. A list replaced
// this way changes the caption only at the next refresh.
void ListSetOptions(OptionDataListScript* self, DravikObject* options) { self->m_Options = options; }

// Constructor entry for script code that makes its own event. Construct below calls
// ConstructVorlaEvent directly for the dropdown's own one.
void ConstructEvent(VorlaEventScript* self)
{
    ConstructVorlaEvent(self);
}

// ---- DropdownItem ----

TextScript* ItemText(DropdownItemScript* self) { return self->m_Text; }
void ItemSetText(DropdownItemScript* self, TextScript* value) { self->m_Text = value; }
ImageScript* ItemImage(DropdownItemScript* self) { return self->m_Image; }
void ItemSetImage(DropdownItemScript* self, ImageScript* value) { self->m_Image = value; }
RectTransformScript* ItemRect(DropdownItemScript* self) { return self->m_RectTransform; }
void ItemSetRect(DropdownItemScript* self, RectTransformScript* value) { self->m_RectTransform = value; }
ToggleScript* ItemToggle(DropdownItemScript* self) { return self->m_Toggle; }
void ItemSetToggle(DropdownItemScript* self, ToggleScript* value) { self->m_Toggle = value; }

// The three nested bases lead from the item to the component part that GetGameObject takes.
GameObjectScript* ItemObject(DropdownItemScript* self)
{
    return GetGameObject(&self->base.base.base);
}

// Moves the event system's selection to the item under the pointer, so pointer and keyboard or
// gamepad navigation go on from the same item. Without a current event system nothing happens.
void ItemOnPointerEnter(DropdownItemScript* self, PointerEventDataScript*)
{
    EventSystemScript* current = EventSystemCurrent();
    if (!IsNull(current))
        EventSystemSetSelectedGameObject(current, ItemObject(self));
}

// A cancel arrives at the selected item, not at the dropdown. The item therefore looks up through
// its parents for the dropdown and closes it; the search works because the list is parented beside
// the template. An item under no dropdown ignores the cancel.
void ItemOnCancel(DropdownItemScript* self, BaseEventDataScript*)
{
    auto* dropdown = reinterpret_cast<DropdownScript*>(GetComponentInParent(ItemObject(self), ScriptTypeOf<DropdownScript>()));
    if (IsNull(dropdown))
        return;
    // Looked up once and kept for later calls. The name and the parameter count have to match the
    // entry in the method table below.
    static DravikMethod* const hide = UIMethod("Dropdown", "Hide", 0);
    if (hide != nullptr)
        CallVirtual(hide, reinterpret_cast<DravikObject*>(dropdown));
}

// ---- Dropdown ----

DravikMethod* VirtualOf(const char* name, int parameters)
{
    return UIMethod("Dropdown", name, parameters);
}

// The activity test that Show and Hide share, made on the behaviour part of the dropdown.
bool DropdownIsActive(DropdownScript* self)
{
    return IsActive(&self->base.base);
}

// Gives the dropdown as the plain object that delegates and CallVirtual take.
DravikObject* Self(DropdownScript* self)
{
    return reinterpret_cast<DravikObject*>(self);
}

void Hide(DropdownScript* self);
void OnSelectItem(DropdownScript* self, ToggleScript* toggle);

// The listener each item's toggle gets: it forgets the toggle's state and
// chooses the item.
struct ItemChoiceScript
{
    // The header comes first, so a pointer to it is also a pointer to the object; Show passes it
    // as the delegate's target.
    DravikObject header;
    DropdownScript* dropdown;
    ToggleScript* toggle;
};

// The new toggle state is ignored, because a click on the item already chosen turns its toggle off
// and still has to count as a choice. OnSelectItem turns it on again.
void ItemChoiceInvoke(ItemChoiceScript* self, bool)
{
    OnSelectItem(self->dropdown, self->toggle);
}

// The list's delayed destruction: one real-time wait, then the items and the list go.
struct DelayedDestroyScript
{
    // A hand-written enumerator: each call of MoveNext runs one step, and the fields keep what has
    // to last between steps. Hide fills in the dropdown and the delay, and relies on a new object
    // having state 0.
    DravikObject header;
    DropdownScript* dropdown;
    float delay;
    int32_t state;   // 0 before the wait, 1 waiting, 2 done
    DravikObject* current;
};

// The first call hands out the wait and returns true; the second does the destruction and returns
// false; later calls return false at once. States run 0, 1, 2 and do not go back.
bool DelayedMoveNext(DelayedDestroyScript* self)
{
    if (self->state == 0)
    {
        // The wait uses real time, like the fade, which ignores the time scale. A paused game
        // would otherwise keep the faded list alive.
        self->current = &NewWaitForSecondsRealtime(self->delay)->header;
        self->state = 1;
        return true;
    }
    if (self->state != 1)
        return false;
    // Marked as done before any override runs, so a nested call of MoveNext could not start the
    // destruction again.
    self->state = 2;
    self->current = nullptr;
    DropdownScript* dropdown = self->dropdown;
    DravikObject* items = dropdown->m_ItemList;
    // The count is read anew on each pass, so the loop keeps to the list's real length even if a
    // DestroyItem override changes it.
    for (int32_t i = 0; i < dravik_list_count(items); ++i)
    {
        auto* item = *static_cast<DropdownItemScript**>(dravik_list_element_addr(items, i));
        if (!IsNull(item))
        {
            // Goes through the method table so that a derived class's DestroyItem runs. The base
            // one does nothing, as the items disappear with the list object that holds them.
            void* arguments[] = {item};
            CallVirtual(VirtualOf("DestroyItem", 1), Self(dropdown), arguments);
        }
    }
    // Drops the references before the list object goes, so that m_ItemList holds no destroyed
    // items when Show fills it again.
    dravik_list_clear(items);
    // The list can already be gone by the end of the wait, for example when it was destroyed
    // together with its parent.
    if (!IsNull(dropdown->m_ListInstance))
    {
        void* arguments[] = {dropdown->m_ListInstance};
        CallVirtual(VirtualOf("DestroyDropdownList", 1), Self(dropdown), arguments);
    }
    // Lets Show open a new list. Up to this point, thus during the whole fade-out, Show returns
    // early because m_ListInstance is still set.
    dropdown->m_ListInstance = nullptr;
    return false;
}

DravikObject* DelayedCurrent(DelayedDestroyScript* self) { return self->current; }

// The enumerator interface demands a Reset, but the destruction runs once, so a caller gets a
// not-supported exception.
void DelayedReset(DelayedDestroyScript*)
{
    dravik_raise_exception(dravik_get_exception_not_supported("The delayed destruction cannot be reset."));
}

// Jumps to the final state: a MoveNext after this returns false and destroys nothing.
void DelayedDispose(DelayedDestroyScript* self)
{
    self->state = 2;
    self->current = nullptr;
}

// A list without a canvas group counts as opaque. A fade to 0 then starts from 1, though SetAlpha
// has no group to write to.
float CanvasGroupAlpha(GameObjectScript* list)
{
    ComponentScript* group = GetComponent(list, ScriptTypeOf<CanvasGroupTag>());
    return IsNull(group) ? 1.0f : Unboxed<float>(Member(ScriptClassOf<CanvasGroupTag>(), "get_alpha", group));
}

// The tween calls this through a delegate for as long as it runs, so it has to bear a list that
// has gone in the meantime as well as a list without a canvas group.
void SetAlpha(DropdownScript* self, float alpha)
{
    if (IsNull(self->m_ListInstance))
        return;
    ComponentScript* group = GetComponent(self->m_ListInstance, ScriptTypeOf<CanvasGroupTag>());
    if (!IsNull(group))
        Member(ScriptClassOf<CanvasGroupTag>(), "set_alpha", group, {&alpha});
}

// Starts a tween from start to target that reports through SetAlpha. It writes no alpha itself, so
// with equal values the list keeps the alpha it has. The runner is made in Awake; before that the
// call does nothing.
void AlphaFadeList(DropdownScript* self, float duration, float start, float target)
{
    if (target == start || self->m_FadeRunner == nullptr)
        return;
    FloatTweenScript tween{};
    tween.m_Duration = duration;
    tween.m_StartValue = start;
    tween.m_TargetValue = target;
    // Keeps the fade in step with the real-time wait in DelayedDestroyScript, also when the time
    // scale is 0.
    tween.m_IgnoreTimeScale = true;
    // The action type closed over a single-precision float, built once. It has to fit SetAlpha's
    // one System.Single parameter.
    static DravikClass* const actionClass =
        dravik_class_inflate(dravik_class_from_type(dravik_type_from_name("VorlaEngine.Events.VorlaAction`1", nullptr)),
                             std::array<DravikClass*, 1>{dravik_class_from_type(dravik_type_from_name("System.Single", nullptr))});
    // The lookup takes a name and a parameter count, so SetAlpha has to stay in the method table
    // with exactly one parameter.
    FloatTweenAddOnChangedCallback(tween, dravik_delegate_new(actionClass, Self(self), VirtualOf("SetAlpha", 1)));
    TweenRunnerStartTween(reinterpret_cast<TweenRunnerScript*>(self->m_FadeRunner), tween);
}

// Fades from whatever alpha the list has now. A list closed halfway through its fade-in, say at
// 0.4, goes from 0.4 to 0 rather than jumping to 1 first.
void AlphaFadeListTo(DropdownScript* self, float duration, float target)
{
    if (IsNull(self->m_ListInstance))
        return;
    AlphaFadeList(self, duration, CanvasGroupAlpha(self->m_ListInstance), target);
}

// True also when child and root are the same transform, so a label on the item object itself
// passes. The walk ends after the topmost parent; a null child gives false.
bool Inside(TransformScript* child, TransformScript* root)
{
    for (TransformScript* t = child; t != nullptr; t = TransformGetParent(t))
        if (t == root)
            return true;
    return false;
}

// Checks the template and prepares it for cloning. Show calls it for as long as m_TemplateValid is
// false and goes on only if it ends up true. Whether it succeeds or fails, an assigned template is
// left inactive.
void SetupTemplate(DropdownScript* self)
{
    self->m_TemplateValid = false;
    if (IsNull(self->m_Template))
    {
        LogError("The dropdown template is not assigned. The template needs to be assigned and must have a child GameObject with a Toggle "
                 "component serving as the item.",
                 self);
        return;
    }
    GameObjectScript* templateObject = ObjectOf(self->m_Template);
    // The search below is asked to leave out inactive objects, so the template has to be active
    // while it runs.
    SetActive(templateObject, true);
    auto* itemToggle = reinterpret_cast<ToggleScript*>(GetComponentInChildren(templateObject, ScriptTypeOf<ToggleScript>(), false));
    // Assumed valid from here; the chain below clears the flag at the first rule that fails, so
    // one message is logged per attempt. The rules: a toggle below the template itself, a
    // RectTransform as the toggle's parent, and item text and image, where assigned, on or under
    // the toggle.
    self->m_TemplateValid = true;
    TransformScript* templateTransform = &self->m_Template->base;
    // A toggle on the template root is refused because Show clones the item next to itself, under
    // its parent. For a root toggle that parent would lie outside the list.
    if (IsNull(itemToggle) || TransformOf(itemToggle) == templateTransform)
    {
        self->m_TemplateValid = false;
        LogError("The dropdown template is not valid. The template must have a child GameObject with a Toggle component serving as the item.",
                 self->m_Template);
    }
    else if (AsRect(TransformGetParent(TransformOf(itemToggle))) == nullptr)
    {
        self->m_TemplateValid = false;
        LogError("The dropdown template is not valid. The child GameObject with a Toggle component (the item) must have a RectTransform on "
                 "its parent.",
                 self->m_Template);
    }
    else if (!IsNull(self->m_ItemText) && !Inside(TransformOf(self->m_ItemText), TransformOf(itemToggle)))
    {
        self->m_TemplateValid = false;
        LogError("The dropdown template is not valid. The Item Text must be on the item GameObject or children of it.", self->m_Template);
    }
    else if (!IsNull(self->m_ItemImage) && !Inside(TransformOf(self->m_ItemImage), TransformOf(itemToggle)))
    {
        self->m_TemplateValid = false;
        LogError("The dropdown template is not valid. The Item Image must be on the item GameObject or children of it.", self->m_Template);
    }
    if (!self->m_TemplateValid)
    {
        // Undoes the activation above, so a refused template does not stay visible.
        SetActive(templateObject, false);
        return;
    }
    // Added once all checks have passed, so a refused template gets no item component. The
    // component is cloned with the template, and Show finds the item in the copy by it.
    auto* item = reinterpret_cast<DropdownItemScript*>(AddComponent(ObjectOf(itemToggle), ScriptTypeOf<DropdownItemScript>()));
    // These references point into the template. Each lies on or under the item, as checked above,
    // so that cloning can carry them over to the matching parts of the copy.
    item->m_Text = self->m_ItemText;
    item->m_Image = self->m_ItemImage;
    item->m_Toggle = itemToggle;
    item->m_RectTransform = AsRect(TransformOf(itemToggle));
    // The checks above covered the RectTransform of the item's parent, not the item's own. Without
    // one the item cannot be measured or placed.
    if (item->m_RectTransform == nullptr)
        dravik_raise_exception(dravik_get_exception_invalid_cast());

    // The list gets a canvas of its own with its own sorting order, so it is drawn over the
    // interface around it instead of in its place in the tree. Parts that the template already has
    // are reused.
    ComponentScript* canvas = GetOrAdd(templateObject, ScriptTypeOf<CanvasTag>());
    bool on = true;
    int32_t order = kListSortingOrder;
    Member(ScriptClassOf<CanvasTag>(), "set_overrideSorting", canvas, {&on});
    Member(ScriptClassOf<CanvasTag>(), "set_sortingOrder", canvas, {&order});
    // A nested canvas needs its own raycaster for its items to receive pointer events, and the
    // canvas group carries the alpha that the fade changes.
    GetOrAdd(templateObject, ScriptTypeOf<GraphicRaycasterTag>());
    GetOrAdd(templateObject, ScriptTypeOf<CanvasGroupTag>());
    SetActive(templateObject, false);
    self->m_TemplateValid = true;
}

// Makes a transparent object over the whole canvas whose button calls Hide, so a click beside the
// list closes it. It reads the list's canvas, so m_ListInstance has to be set before the call.
GameObjectScript* CreateBlocker(DropdownScript* self, BehaviourScript* rootCanvas)
{
    GameObjectScript* blocker = NewGameObject(dravik_string_new(kBlockerName));
    // Added first, because the code below places the blocker by its RectTransform.
    AddComponent(blocker, ScriptTypeOf<RectTransformScript>());
    RectTransformScript* rect = AsRect(GetTransform(blocker));
    TransformSetParent(&rect->base, TransformOf(rootCanvas), false);
    // Anchors at opposite corners of the canvas and a zero size difference make the blocker
    // exactly as large as the canvas, also after the canvas is resized.
    Set2(rect, "set_anchorMin", Vector2Script{0.0f, 0.0f});
    Set2(rect, "set_anchorMax", Vector2Script{1.0f, 1.0f});
    Set2(rect, "set_sizeDelta", Vector2Script{0.0f, 0.0f});

    ComponentScript* blockerCanvas = AddComponent(blocker, ScriptTypeOf<CanvasTag>());
    bool on = true;
    Member(ScriptClassOf<CanvasTag>(), "set_overrideSorting", blockerCanvas, {&on});
    ComponentScript* listCanvas = IsNull(self->m_ListInstance) ? nullptr : GetComponent(self->m_ListInstance, ScriptTypeOf<CanvasTag>());
    if (!IsNull(listCanvas))
    {
        int32_t layer = Unboxed<int32_t>(Member(ScriptClassOf<CanvasTag>(), "get_sortingLayerID", listCanvas));
        // One below the list in the same sorting layer: a list at order 10 puts the blocker at 9,
        // over what lies lower yet under the items. At an equal order it could take the clicks
        // meant for them.
        int32_t order = Unboxed<int32_t>(Member(ScriptClassOf<CanvasTag>(), "get_sortingOrder", listCanvas)) - 1;
        Member(ScriptClassOf<CanvasTag>(), "set_sortingLayerID", blockerCanvas, {&layer});
        Member(ScriptClassOf<CanvasTag>(), "set_sortingOrder", blockerCanvas, {&order});
    }
    AddComponent(blocker, ScriptTypeOf<GraphicRaycasterTag>());
    auto* image = reinterpret_cast<GraphicScript*>(AddComponent(blocker, ScriptTypeOf<ImageScript>()));
    // An image with zero alpha shows nothing but still gives the raycaster something to hit.
    GraphicSetColor(image, ColorScript{0.0f, 0.0f, 0.0f, 0.0f});
    auto* button = reinterpret_cast<ButtonScript*>(AddComponent(blocker, ScriptTypeOf<ButtonScript>()));
    static DravikClass* const actionClass = dravik_class_from_type(dravik_type_from_name("VorlaEngine.Events.VorlaAction", nullptr));
    // Binds the dropdown's Hide, which takes no parameters, to match the plain action type.
    AddVorlaEventListener(button->m_OnClick, dravik_delegate_new(actionClass, Self(self), VirtualOf("Hide", 0)));
    return blocker;
}

// Serves both DestroyBlocker and DestroyDropdownList in the method table. Each name is its own
// virtual slot, so a derived class can replace one and keep the other.
void DestroyObject(DropdownScript*, GameObjectScript* object)
{
    Destroy(reinterpret_cast<ObjectScript*>(object));
}

// Default for a virtual slot: a plain clone. Show names, activates and parents the result, so an
// override has to return just the object.
GameObjectScript* CreateDropdownList(DropdownScript*, GameObjectScript* templateObject)
{
    return Instantiate(templateObject);
}

// Default clone of the item in the list. AddItem parents, names and fills the result.
DropdownItemScript* CreateItem(DropdownScript*, DropdownItemScript* itemTemplate)
{
    return Instantiate(itemTemplate);
}

// Empty because destroying the list destroys its items too. The slot is there for overrides, for
// example ones that reuse items.
void DestroyItem(DropdownScript*, DropdownItemScript*) {}

// Makes the item for one option, appends it to items and returns it, or returns null and leaves
// items unchanged. The toggle starts off and has no listener yet; Show sets its state and adds the
// listener.
DropdownItemScript* AddItem(DropdownScript* self, OptionDataScript* data, DropdownItemScript* itemTemplate, DravikObject* items)
{
    void* arguments[] = {itemTemplate};
    auto* item = reinterpret_cast<DropdownItemScript*>(CallVirtual(VirtualOf("CreateItem", 1), Self(self), arguments));
    // An override may make no item; the list then goes without it.
    if (IsNull(item) || IsNull(item->m_RectTransform))
        return nullptr;
    // Puts the clone beside the item template, after the children already there. OnSelectItem
    // derives the option index from this sibling order.
    TransformSetParent(&item->m_RectTransform->base, TransformGetParent(&itemTemplate->m_RectTransform->base), false);
    GameObjectScript* itemObject = ObjectOf(item);
    SetActive(itemObject, true);
    // The number is the count before this item is added, so it starts at 0: a first option with
    // the text Red is named "Item 0: Red".
    std::string name = kItemPrefix + std::to_string(dravik_list_count(items));
    name += data->m_Text != nullptr ? kItemSeparator + dravik_string_to_utf8(data->m_Text) : std::string(kDropdownPlaceholderText);
    Member(ScriptClassOf<EngineObjectTag>(), "set_name", itemObject, {dravik_string_new(name.c_str())});
    if (!IsNull(item->m_Toggle))
        ToggleSetIsOn(item->m_Toggle, false);
    if (!IsNull(item->m_Text))
        TextSetText(item->m_Text, data->m_Text);
    if (!IsNull(item->m_Image))
    {
        ImageSetSprite(item->m_Image, data->m_Image);
        // An image without a sprite would be drawn as a plain block, so it is switched off for
        // options that have none.
        SetEnabled(reinterpret_cast<BehaviourScript*>(item->m_Image), !IsNull(data->m_Image));
    }
    dravik_list_add(items, item);
    return item;
}

// Builds the list in a fixed order: clone, measure the item template, add items, size, keep inside
// the canvas, place, fade in, add the blocker. It does nothing when the dropdown is inactive or
// not interactable, when a list is open or still fading out, when the template is refused, or when
// no canvas is found above.
void Show(DropdownScript* self)
{
    if (!DropdownIsActive(self) || !SelectableIsInteractable(&self->base) || !IsNull(self->m_ListInstance))
        return;
    if (!self->m_TemplateValid)
    {
        SetupTemplate(self);
        if (!self->m_TemplateValid)
            return;
    }
    // The list comes from a pool, so each way out from here has to release it. The canvas is read
    // out before the release, since the list may be reused afterwards.
    DravikObject* canvases = ListPool<CanvasTag>::Get();
    GetComponentsInParent<CanvasTag>(ObjectOf(self), false, canvases);
    if (dravik_list_count(canvases) == 0)
    {
        ListPool<CanvasTag>::Release(canvases);
        return;
    }
    auto* rootCanvas = *static_cast<BehaviourScript**>(dravik_list_element_addr(canvases, 0));
    ListPool<CanvasTag>::Release(canvases);

    GameObjectScript* templateObject = ObjectOf(self->m_Template);
    // Active while it is cloned, so that the copy and the item in it can be found by the search
    // below. It is hidden again at the end.
    SetActive(templateObject, true);
    {
        // Called through the method table so that a derived class can supply its own list object.
        void* arguments[] = {templateObject};
        self->m_ListInstance = reinterpret_cast<GameObjectScript*>(CallVirtual(VirtualOf("CreateDropdownList", 1), Self(self), arguments));
    }
    Member(ScriptClassOf<EngineObjectTag>(), "set_name", self->m_ListInstance, {dravik_string_new(kListName)});
    SetActive(self->m_ListInstance, true);
    RectTransformScript* listRect = AsRect(GetTransform(self->m_ListInstance));
    // Parented beside the template without keeping the world position, so the list takes the place
    // the template has under the dropdown.
    TransformSetParent(&listRect->base, TransformGetParent(&self->m_Template->base), false);

    auto* itemTemplate =
        reinterpret_cast<DropdownItemScript*>(GetComponentInChildren(self->m_ListInstance, ScriptTypeOf<DropdownItemScript>(), false));
    RectTransformScript* content = AsRect(TransformGetParent(&itemTemplate->m_RectTransform->base));
    SetActive(ObjectOf(itemTemplate), true);

    // Measured before any item is added or the content resized, since both offsets describe the
    // template's original layout.
    const RectScript contentRect = RectOf(content);
    const RectScript itemRect = RectOf(itemTemplate->m_RectTransform);
    const Vector3Script local = TransformGetLocalPosition(&itemTemplate->m_RectTransform->base);
    // The margins between the item's edges and the content's edges. With content from -28 to 0, an
    // item from -10 to 10 and a local y of -14, offsetMin.y is -10 + 28 - 14 = 4 and offsetMax.y
    // is 10 - 0 - 14 = -4: four units below and four above.
    const Vector2Script offsetMin{itemRect.m_XMin - contentRect.m_XMin + local.x, itemRect.m_YMin - contentRect.m_YMin + local.y};
    const Vector2Script offsetMax{itemRect.m_XMin + itemRect.m_Width - (contentRect.m_XMin + contentRect.m_Width) + local.x,
                                  itemRect.m_YMin + itemRect.m_Height - (contentRect.m_YMin + contentRect.m_Height) + local.y};
    const Vector2Script itemSize{itemRect.m_Width, itemRect.m_Height};

    // The dropdown's own list is emptied and filled again; the delayed destruction later walks
    // this same list.
    DravikObject* items = self->m_ItemList;
    dravik_list_clear(items);
    ToggleScript* prev = nullptr;
    DravikObject* options = DropdownOptions(self);
    for (int32_t i = 0; i < DropdownOptionCount(self); ++i)
    {
        DropdownItemScript* item = AddItem(self, OptionAt(options, i), itemTemplate, items);
        if (IsNull(item))
            continue;
        ToggleScript* toggle = item->m_Toggle;
        // Set before the listener is added below. The other way round, marking the current option
        // while building would count as a choice and close the list.
        ToggleSetIsOn(toggle, self->m_Value == i);
        // Each toggle has its own choice object, which tells OnSelectItem which toggle was used,
        // as the event itself carries only a bool.
        auto* choice = reinterpret_cast<ItemChoiceScript*>(dravik_object_new(UIClass("Dropdown/ItemChoice")));
        choice->dropdown = self;
        choice->toggle = toggle;
        static DravikClass* const boolAction =
            dravik_class_inflate(dravik_class_from_type(dravik_type_from_name("VorlaEngine.Events.VorlaAction`1", nullptr)),
                                 std::array<DravikClass*, 1>{dravik_class_from_type(dravik_type_from_name("System.Boolean", nullptr))});
        AddVorlaEventListener(toggle->onValueChanged,
                              dravik_delegate_new(boolAction, &choice->header, UIMethod("Dropdown/ItemChoice", "Invoke", 1)));
        // Selects the current option's item, so keyboard navigation starts there.
        if (toggle->m_IsOn)
            SelectableSelect(&toggle->base);
        // Links each item with the one before it: down and right lead on, up and left lead back.
        // The settings are copied, changed and set again. On the next pass this toggle is prev and
        // its settings are read anew, so its links back are kept when the links on are added.
        if (prev != nullptr)
        {
            NavigationScript prevNav = prev->base.m_Navigation;
            NavigationScript toggleNav = toggle->base.m_Navigation;
            prevNav.m_Mode = kNavigationExplicit;
            toggleNav.m_Mode = kNavigationExplicit;
            prevNav.m_SelectOnDown = &toggle->base;
            prevNav.m_SelectOnRight = &toggle->base;
            toggleNav.m_SelectOnLeft = &prev->base;
            toggleNav.m_SelectOnUp = &prev->base;
            SelectableSetNavigation(&prev->base, prevNav);
            SelectableSetNavigation(&toggle->base, toggleNav);
        }
        prev = toggle;
    }

    // Counts the items made, which can be fewer than the options when an override returned none.
    const int32_t n = dravik_list_count(items);
    Vector2Script contentSize = RectTransformGetSizeDelta(content);
    // Item heights plus both margins; offsetMax.y is negative for a margin inside the content, so
    // subtracting it adds. With the margins 4 and -4, a height of 20 and 3 items: 4 + 60 + 4 = 68.
    contentSize.y = offsetMin.y + itemSize.y * static_cast<float>(n) - offsetMax.y;
    Set2(content, "set_sizeDelta", contentSize);
    // Shrinks a list that is taller than its content, so that no empty space is left: 150 against
    // 68 takes off 82. A list shorter than its content keeps its size.
    const float extra = RectOf(listRect).m_Height - RectOf(content).m_Height;
    if (extra > 0.0f)
    {
        Vector2Script size = RectTransformGetSizeDelta(listRect);
        size.y -= extra;
        Set2(listRect, "set_sizeDelta", size);
    }

    // Taken after the resize above, so the final size is what gets tested against the canvas.
    DravikArray* corners = NewCorners();
    RectTransformWorldCorners(listRect, corners);
    RectTransformScript* rootRect = AsRect(TransformOf(rootCanvas));
    const RectScript rootArea = RectOf(rootRect);
    for (int32_t axis = 0; axis < 2; ++axis)
    {
        for (int32_t c = 0; c < 4; ++c)
        {
            // Compared in the canvas's own space, where its rectangle gives the limits whatever
            // its scale or position in the world.
            const Vector3Script corner = TransformInverseTransformPoint(&rootRect->base, CornersOf(corners)[c]);
            const float v = axis == 0 ? corner.x : corner.y;
            const float lo = axis == 0 ? rootArea.m_XMin : rootArea.m_YMin;
            const float hi = axis == 0 ? rootArea.m_XMin + rootArea.m_Width : rootArea.m_YMin + rootArea.m_Height;
            if (v < lo || v > hi)
            {
                RectTransformUtilityFlipLayoutOnAxis(listRect, axis, false, false);
                // One flip per axis is enough. Going on to a second corner outside on the same
                // side would flip the list back.
                break;
            }
        }
    }

    // Placed last, when the count is final, because each position is worked out from the index,
    // the total, the lower margin and the item height.
    for (int32_t i = 0; i < n; ++i)
        PlaceItem((*static_cast<DropdownItemScript**>(dravik_list_element_addr(items, i)))->m_RectTransform, i, n, offsetMin.y, itemSize.y);

    AlphaFadeList(self, kFadeSeconds, 0.0f, 1.0f);
    // The original template and the item template inside the copy are both hidden now that all
    // items are cloned. The inactive item template stays a child of the content, and OnSelectItem
    // counts on that.
    SetActive(templateObject, false);
    SetActive(ObjectOf(itemTemplate), false);
    void* arguments[] = {rootCanvas};
    // Made after the list, because CreateBlocker takes its sorting layer and order from the list's
    // canvas.
    self->m_BlockerInstance = reinterpret_cast<GameObjectScript*>(CallVirtual(VirtualOf("CreateBlocker", 1), Self(self), arguments));
}

// Starts closing the list and gives the selection back to the dropdown. The blocker goes at once,
// so the rest of the interface can be clicked during the fade; the list object stays until the
// delayed destruction ends. With nothing open, the call only selects the dropdown.
void Hide(DropdownScript* self)
{
    if (!IsNull(self->m_ListInstance))
    {
        AlphaFadeListTo(self, kFadeSeconds, 0.0f);
        if (DropdownIsActive(self))
        {
            auto* wait = reinterpret_cast<DelayedDestroyScript*>(dravik_object_new(UIClass("Dropdown/DelayedDestroyDropdownList")));
            wait->dropdown = self;
            // The same length as the fade, so the list is destroyed when it has become invisible.
            wait->delay = kFadeSeconds;
            StartCoroutine(&self->base.base.base, &wait->header);
        }
    }
    if (!IsNull(self->m_BlockerInstance))
    {
        void* arguments[] = {self->m_BlockerInstance};
        CallVirtual(VirtualOf("DestroyBlocker", 1), Self(self), arguments);
    }
    // Cleared at once, unlike m_ListInstance, so a second Hide during the fade does not destroy
    // the blocker twice.
    self->m_BlockerInstance = nullptr;
    SelectableSelect(&self->base);
}

// Turns a toggle into an option index by its place among its siblings, then sets the value and
// closes the list.
void OnSelectItem(DropdownScript* self, ToggleScript* toggle)
{
    // Reached with the toggle off when the current option is clicked again. It is switched on so
    // that the chosen item stays marked during the fade.
    if (!toggle->m_IsOn)
        ToggleSetIsOn(toggle, true);
    int32_t index = -1;
    TransformScript* own = TransformOf(toggle);
    TransformScript* parent = TransformGetParent(own);
    for (int32_t i = 0; parent != nullptr && i < TransformChildCount(parent); ++i)
    {
        if (TransformGetChild(parent, i) == own)
        {
            // The hidden item template is child 0, so option 0 is child 1 and child 3 stands for
            // option 2. A toggle at child 0 gives -1, which is turned away below together with a
            // toggle that has no parent.
            index = i - 1;
            break;
        }
    }
    if (index < 0)
        return;
    // The value is set before closing, so listeners run while the list still exists.
    DropdownSetValue(self, index);
    Hide(self);
}

void OnPointerClick(DropdownScript* self, PointerEventDataScript*) { Show(self); }
void OnSubmit(DropdownScript* self, BaseEventDataScript*) { Show(self); }
void OnCancel(DropdownScript* self, BaseEventDataScript*) { Hide(self); }


// Sets up the base first, then the option list, the event and the item list, so that later code
// can use them without null checks. The fade runner has to wait for Awake.
void Construct(DropdownScript* self)
{
    SelectableConstruct(&self->base);
    self->m_Options = reinterpret_cast<OptionDataListScript*>(dravik_object_new(UIClass("Dropdown/OptionDataList")));
    ListConstruct(self->m_Options);
    self->m_OnValueChanged = reinterpret_cast<VorlaEventScript*>(dravik_object_new(UIClass("Dropdown/DropdownEvent")));
    ConstructVorlaEvent(self->m_OnValueChanged);
    self->m_ItemList = dravik_list_new(UIClass("Dropdown/DropdownItem"), 0);
}

// Makes the fade runner on this component, hides a caption image that has no sprite and hides the
// template, which is there to be cloned rather than seen.
void Awake(DropdownScript* self)
{
    TweenRunnerScript* runner = NewFloatTweenRunner();
    TweenRunnerInit(runner, &self->base.base.base);
    self->m_FadeRunner = &runner->header;
    if (!IsNull(self->m_CaptionImage))
        SetEnabled(reinterpret_cast<BehaviourScript*>(self->m_CaptionImage), !IsNull(self->m_CaptionImage->m_Sprite));
    if (!IsNull(self->m_Template))
        SetActive(GetGameObject(&self->m_Template->base.base), false);
}

// Makes a getter and a setter for one reference. The setter refreshes the caption at once, so
// newly assigned caption parts show the current option.
#define VORLA_REFRESHING_SETTER(Name, Field, Type)                                                                                         \
    Type Get##Name(DropdownScript* self) { return self->Field; }                                                                           \
    void Set##Name(DropdownScript* self, Type value)                                                                                       \
    {                                                                                                                                      \
        self->Field = value;                                                                                                               \
        DropdownRefreshShownValue(self);                                                                                                   \
    }
// The names pasted together here, such as GetTemplate and SetTemplate, are the ones that the
// method table refers to.
VORLA_REFRESHING_SETTER(Template, m_Template, RectTransformScript*)
VORLA_REFRESHING_SETTER(CaptionText, m_CaptionText, TextScript*)
VORLA_REFRESHING_SETTER(CaptionImage, m_CaptionImage, ImageScript*)
VORLA_REFRESHING_SETTER(ItemText, m_ItemText, TextScript*)
VORLA_REFRESHING_SETTER(ItemImage, m_ItemImage, ImageScript*)
#undef VORLA_REFRESHING_SETTER

void SetOptions(DropdownScript* self, DravikObject* options)
{
    // The caller's list is kept, not copied. Options changed in it afterwards from outside show up
    // in the caption only after RefreshShownValue.
    self->m_Options->m_Options = options;
    DropdownRefreshShownValue(self);
}

VorlaEventScript* GetOnValueChanged(DropdownScript* self) { return self->m_OnValueChanged; }
void SetOnValueChanged(DropdownScript* self, VorlaEventScript* value) { self->m_OnValueChanged = value; }
int32_t GetValue(DropdownScript* self) { return self->m_Value; }

// Appends the same option objects, not copies, so a later change to one affects each dropdown that
// holds it. The caption is refreshed once, after the loop; a null list does nothing.
void AddOptionList(DropdownScript* self, DravikObject* options)
{
    if (options == nullptr)
        return;
    for (int32_t i = 0; i < dravik_list_count(options); ++i)
        dravik_list_add(DropdownOptions(self), OptionAt(options, i));
    DropdownRefreshShownValue(self);
}

// Wraps each string in a new option without an image. An empty list adds nothing but still
// refreshes the caption.
void AddStringList(DropdownScript* self, DravikObject* texts)
{
    if (texts == nullptr)
        return;
    for (int32_t i = 0; i < dravik_list_count(texts); ++i)
        dravik_list_add(DropdownOptions(self), NewOptionData(*static_cast<DravikString**>(dravik_list_element_addr(texts, i)), nullptr));
    DropdownRefreshShownValue(self);
}

// Wraps each sprite in a new option without text, so the caption text falls back to the
// placeholder for these.
void AddSpriteList(DropdownScript* self, DravikObject* sprites)
{
    if (sprites == nullptr)
        return;
    for (int32_t i = 0; i < dravik_list_count(sprites); ++i)
        dravik_list_add(DropdownOptions(self), NewOptionData(nullptr, *static_cast<SpriteScript**>(dravik_list_element_addr(sprites, i))));
    DropdownRefreshShownValue(self);
}

constexpr uint32_t kAccessor = kDravikMethodPublic | kDravikMethodSpecialName;
constexpr uint32_t kCtor = kDravikMethodPublic | kDravikMethodSpecialName;
// A public virtual in a slot of its own, as an interface method needs for the event system to
// reach it.
constexpr uint32_t kInterfaceMember = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodNewSlot | kDravikMethodHideBySig;
// Has no new-slot flag, so the method takes over the inherited slot of that name instead of hiding
// it.
constexpr uint32_t kMessageOverride = kDravikMethodFamily | kDravikMethodVirtual | kDravikMethodHideBySig;
// Opens a new slot that derived classes can override. The code above calls such methods through
// CallVirtual so that the overrides run.
constexpr uint32_t kVirtual = kDravikMethodFamily | kDravikMethodVirtual | kDravikMethodNewSlot | kDravikMethodHideBySig;
constexpr uint32_t kPrivate = kDravikMethodPrivate | kDravikMethodHideBySig;
constexpr const char* kDropdown = "VorlaEngine.UI.Dropdown";
constexpr const char* kOption = "VorlaEngine.UI.Dropdown/OptionData";
constexpr const char* kOptionList = "VorlaEngine.UI.Dropdown/OptionDataList";
constexpr const char* kOptions = "System.Collections.Generic.List`1<VorlaEngine.UI.Dropdown/OptionData>";
constexpr const char* kEvent = "VorlaEngine.UI.Dropdown/DropdownEvent";
constexpr const char* kItem = "VorlaEngine.UI.Dropdown/DropdownItem";

// Marks private fields that are to be stored with the object. The tables below put it on the
// configuration fields and leave it off the runtime state.
const DravikAttributeDefinition kStored[] = {{"VorlaEngine.SerializeField"}};
// The offsets come from the C++ struct, so moving a member needs no change here; changing its type
// does, as the type is given by name.
const DravikFieldDefinition kOptionFields[] = {
    {"m_Text", "System.String", offsetof(OptionDataScript, m_Text), kDravikFieldPrivate, kStored},
    {"m_Image", "VorlaEngine.Sprite", offsetof(OptionDataScript, m_Image), kDravikFieldPrivate, kStored},
};
// Four constructors share one name and are told apart by their parameter list, so each string has
// to match its function's parameters.
const DravikMethodDefinition kOptionMethods[] = {
    {".ctor", "System.Void", "", kCtor, DravikInstanceThunkFor<&OptionConstruct>},
    {".ctor", "System.Void", "System.String", kCtor, DravikInstanceThunkFor<&OptionConstructText>},
    {".ctor", "System.Void", "VorlaEngine.Sprite", kCtor, DravikInstanceThunkFor<&OptionConstructImage>},
    {".ctor", "System.Void", "System.String,VorlaEngine.Sprite", kCtor, DravikInstanceThunkFor<&OptionConstructBoth>},
    {"get_text", "System.String", "", kAccessor, DravikInstanceThunkFor<&OptionText>},
    {"set_text", "System.Void", "System.String", kAccessor, DravikInstanceThunkFor<&OptionSetText>},
    {"get_image", "VorlaEngine.Sprite", "", kAccessor, DravikInstanceThunkFor<&OptionImage>},
    {"set_image", "System.Void", "VorlaEngine.Sprite", kAccessor, DravikInstanceThunkFor<&OptionSetImage>},
};
const DravikFieldDefinition kListFields[] = {
    {"m_Options", kOptions, offsetof(OptionDataListScript, m_Options), kDravikFieldPrivate, kStored},
};
const DravikMethodDefinition kListMethods[] = {
    {".ctor", "System.Void", "", kCtor, DravikInstanceThunkFor<&ListConstruct>},
    {"get_options", kOptions, "", kAccessor, DravikInstanceThunkFor<&ListOptions>},
    {"set_options", "System.Void", kOptions, kAccessor, DravikInstanceThunkFor<&ListSetOptions>},
};
// The event class adds nothing to its generic base but a constructor.
const DravikMethodDefinition kEventMethods[] = {
    {".ctor", "System.Void", "", kCtor, DravikInstanceThunkFor<&ConstructEvent>},
};
const DravikFieldDefinition kItemFields[] = {
    {"m_Text", "VorlaEngine.UI.Text", offsetof(DropdownItemScript, m_Text), kDravikFieldPrivate, kStored},
    {"m_Image", "VorlaEngine.UI.Image", offsetof(DropdownItemScript, m_Image), kDravikFieldPrivate, kStored},
    {"m_RectTransform", "VorlaEngine.RectTransform", offsetof(DropdownItemScript, m_RectTransform), kDravikFieldPrivate, kStored},
    {"m_Toggle", "VorlaEngine.UI.Toggle", offsetof(DropdownItemScript, m_Toggle), kDravikFieldPrivate, kStored},
};
const DravikMethodDefinition kItemMethods[] = {
    {"get_text", "VorlaEngine.UI.Text", "", kAccessor, DravikInstanceThunkFor<&ItemText>},
    {"set_text", "System.Void", "VorlaEngine.UI.Text", kAccessor, DravikInstanceThunkFor<&ItemSetText>},
    {"get_image", "VorlaEngine.UI.Image", "", kAccessor, DravikInstanceThunkFor<&ItemImage>},
    {"set_image", "System.Void", "VorlaEngine.UI.Image", kAccessor, DravikInstanceThunkFor<&ItemSetImage>},
    {"get_rectTransform", "VorlaEngine.RectTransform", "", kAccessor, DravikInstanceThunkFor<&ItemRect>},
    {"set_rectTransform", "System.Void", "VorlaEngine.RectTransform", kAccessor, DravikInstanceThunkFor<&ItemSetRect>},
    {"get_toggle", "VorlaEngine.UI.Toggle", "", kAccessor, DravikInstanceThunkFor<&ItemToggle>},
    {"set_toggle", "System.Void", "VorlaEngine.UI.Toggle", kAccessor, DravikInstanceThunkFor<&ItemSetToggle>},
    {"OnPointerEnter", "System.Void", "VorlaEngine.UI.PointerEventData", kInterfaceMember, DravikInstanceThunkFor<&ItemOnPointerEnter>},
    {"OnCancel", "System.Void", "VorlaEngine.UI.BaseEventData", kInterfaceMember, DravikInstanceThunkFor<&ItemOnCancel>},
};
// The event system's calls for these two interfaces land on OnPointerEnter and OnCancel above,
// whose names and parameters have to fit them.
const char* const kItemInterfaces[] = {"VorlaEngine.UI.IPointerEnterHandler", "VorlaEngine.UI.ICancelHandler"};

// The first eight fields are configuration and are stored. The list, the blocker, the items, the
// runner and the template flag exist only while running and are marked as not serialized;
// s_EmptyOption is static, so its offset counts from DropdownStatics.
const DravikFieldDefinition kFields[] = {
    {"m_Template", "VorlaEngine.RectTransform", offsetof(DropdownScript, m_Template), kDravikFieldPrivate, kStored},
    {"m_CaptionText", "VorlaEngine.UI.Text", offsetof(DropdownScript, m_CaptionText), kDravikFieldPrivate, kStored},
    {"m_CaptionImage", "VorlaEngine.UI.Image", offsetof(DropdownScript, m_CaptionImage), kDravikFieldPrivate, kStored},
    {"m_ItemText", "VorlaEngine.UI.Text", offsetof(DropdownScript, m_ItemText), kDravikFieldPrivate, kStored},
    {"m_ItemImage", "VorlaEngine.UI.Image", offsetof(DropdownScript, m_ItemImage), kDravikFieldPrivate, kStored},
    {"m_Value", "System.Int32", offsetof(DropdownScript, m_Value), kDravikFieldPrivate, kStored},
    {"m_Options", kOptionList, offsetof(DropdownScript, m_Options), kDravikFieldPrivate, kStored},
    {"m_OnValueChanged", kEvent, offsetof(DropdownScript, m_OnValueChanged), kDravikFieldPrivate, kStored},
    {"m_ListInstance", "VorlaEngine.GameObject", offsetof(DropdownScript, m_ListInstance), kDravikFieldPrivate | kDravikFieldNotSerialized},
    {"m_BlockerInstance", "VorlaEngine.GameObject", offsetof(DropdownScript, m_BlockerInstance),
     kDravikFieldPrivate | kDravikFieldNotSerialized},
    {"m_ItemList", "System.Collections.Generic.List`1<VorlaEngine.UI.Dropdown/DropdownItem>", offsetof(DropdownScript, m_ItemList),
     kDravikFieldPrivate | kDravikFieldNotSerialized},
    {"m_FadeRunner", "VorlaEngine.UI.CoroutineTween.TweenRunner`1<VorlaEngine.UI.CoroutineTween.FloatTween>", offsetof(DropdownScript, m_FadeRunner), kDravikFieldPrivate | kDravikFieldNotSerialized},
    {"m_TemplateValid", "System.Boolean", offsetof(DropdownScript, m_TemplateValid), kDravikFieldPrivate | kDravikFieldNotSerialized},
    {"s_EmptyOption", kOption, offsetof(DropdownStatics, s_EmptyOption), kDravikFieldPrivate | kDravikFieldStatic},
};
// Names and parameter counts here are also what VirtualOf and UIMethod look up, so renaming an
// entry means changing those calls too. The three AddOptions entries have one parameter each, so a
// name and a count cannot tell them apart; the two AlphaFadeList entries differ in their count.
const DravikMethodDefinition kMethods[] = {
    {".ctor", "System.Void", "", kDravikMethodFamily | kDravikMethodSpecialName, DravikInstanceThunkFor<&Construct>},
    {"get_template", "VorlaEngine.RectTransform", "", kAccessor, DravikInstanceThunkFor<&GetTemplate>},
    {"set_template", "System.Void", "VorlaEngine.RectTransform", kAccessor, DravikInstanceThunkFor<&SetTemplate>},
    {"get_captionText", "VorlaEngine.UI.Text", "", kAccessor, DravikInstanceThunkFor<&GetCaptionText>},
    {"set_captionText", "System.Void", "VorlaEngine.UI.Text", kAccessor, DravikInstanceThunkFor<&SetCaptionText>},
    {"get_captionImage", "VorlaEngine.UI.Image", "", kAccessor, DravikInstanceThunkFor<&GetCaptionImage>},
    {"set_captionImage", "System.Void", "VorlaEngine.UI.Image", kAccessor, DravikInstanceThunkFor<&SetCaptionImage>},
    {"get_itemText", "VorlaEngine.UI.Text", "", kAccessor, DravikInstanceThunkFor<&GetItemText>},
    {"set_itemText", "System.Void", "VorlaEngine.UI.Text", kAccessor, DravikInstanceThunkFor<&SetItemText>},
    {"get_itemImage", "VorlaEngine.UI.Image", "", kAccessor, DravikInstanceThunkFor<&GetItemImage>},
    {"set_itemImage", "System.Void", "VorlaEngine.UI.Image", kAccessor, DravikInstanceThunkFor<&SetItemImage>},
    {"get_options", kOptions, "", kAccessor, DravikInstanceThunkFor<&DropdownOptions>},
    {"set_options", "System.Void", kOptions, kAccessor, DravikInstanceThunkFor<&SetOptions>},
    {"get_onValueChanged", kEvent, "", kAccessor, DravikInstanceThunkFor<&GetOnValueChanged>},
    {"set_onValueChanged", "System.Void", kEvent, kAccessor, DravikInstanceThunkFor<&SetOnValueChanged>},
    {"get_value", "System.Int32", "", kAccessor, DravikInstanceThunkFor<&GetValue>},
    {"set_value", "System.Void", "System.Int32", kAccessor, DravikInstanceThunkFor<&DropdownSetValue>},
    {"RefreshShownValue", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&DropdownRefreshShownValue>},
    {"AddOptions", "System.Void", kOptions, kDravikMethodPublic, DravikInstanceThunkFor<&AddOptionList>},
    {"AddOptions", "System.Void", "System.Collections.Generic.List`1<System.String>", kDravikMethodPublic,
     DravikInstanceThunkFor<&AddStringList>},
    {"AddOptions", "System.Void", "System.Collections.Generic.List`1<VorlaEngine.Sprite>", kDravikMethodPublic,
     DravikInstanceThunkFor<&AddSpriteList>},
    {"ClearOptions", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&DropdownClearOptions>},
    {"Awake", "System.Void", "", kMessageOverride, DravikInstanceThunkFor<&Awake>},
    {"Show", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&Show>},
    {"Hide", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&Hide>},
    {"GetOrAddComponent", "!!0", "VorlaEngine.GameObject", kDravikMethodPrivate | kDravikMethodStatic,
     DravikGenericThunkFor<&GetOrAddComponent>, {}, 1},
    {"OnPointerClick", "System.Void", "VorlaEngine.UI.PointerEventData", kInterfaceMember, DravikInstanceThunkFor<&OnPointerClick>},
    {"OnSubmit", "System.Void", "VorlaEngine.UI.BaseEventData", kInterfaceMember, DravikInstanceThunkFor<&OnSubmit>},
    {"OnCancel", "System.Void", "VorlaEngine.UI.BaseEventData", kInterfaceMember, DravikInstanceThunkFor<&OnCancel>},
    {"CreateBlocker", "VorlaEngine.GameObject", "VorlaEngine.Canvas", kVirtual, DravikInstanceThunkFor<&CreateBlocker>},
    {"DestroyBlocker", "System.Void", "VorlaEngine.GameObject", kVirtual, DravikInstanceThunkFor<&DestroyObject>},
    {"CreateDropdownList", "VorlaEngine.GameObject", "VorlaEngine.GameObject", kVirtual, DravikInstanceThunkFor<&CreateDropdownList>},
    {"DestroyDropdownList", "System.Void", "VorlaEngine.GameObject", kVirtual, DravikInstanceThunkFor<&DestroyObject>},
    {"CreateItem", kItem, kItem, kVirtual, DravikInstanceThunkFor<&CreateItem>},
    {"DestroyItem", "System.Void", kItem, kVirtual, DravikInstanceThunkFor<&DestroyItem>},
    {"SetupTemplate", "System.Void", "", kPrivate, DravikInstanceThunkFor<&SetupTemplate>},
    {"OnSelectItem", "System.Void", "VorlaEngine.UI.Toggle", kPrivate, DravikInstanceThunkFor<&OnSelectItem>},
    {"SetAlpha", "System.Void", "System.Single", kPrivate, DravikInstanceThunkFor<&SetAlpha>},
    {"AlphaFadeList", "System.Void", "System.Single,System.Single", kPrivate, DravikInstanceThunkFor<&AlphaFadeListTo>},
    {"AlphaFadeList", "System.Void", "System.Single,System.Single,System.Single", kPrivate, DravikInstanceThunkFor<&AlphaFadeList>},
};
// Both fields are declared so that the runtime knows the references the choice object holds,
// besides the C++ code that fills them.
const DravikFieldDefinition kChoiceFields[] = {
    {"dropdown", kDropdown, offsetof(ItemChoiceScript, dropdown), kDravikFieldPublic},
    {"toggle", "VorlaEngine.UI.Toggle", offsetof(ItemChoiceScript, toggle), kDravikFieldPublic},
};
// Show binds this entry by name with one parameter; the System.Boolean fits the toggle's value
// event.
const DravikMethodDefinition kChoiceMethods[] = {
    {"Invoke", "System.Void", "System.Boolean", kDravikMethodPublic, DravikInstanceThunkFor<&ItemChoiceInvoke>},
};
const DravikFieldDefinition kDelayedFields[] = {
    {"dropdown", kDropdown, offsetof(DelayedDestroyScript, dropdown), kDravikFieldPrivate},
    {"delay", "System.Single", offsetof(DelayedDestroyScript, delay), kDravikFieldPrivate},
    {"state", "System.Int32", offsetof(DelayedDestroyScript, state), kDravikFieldPrivate},
    {"current", "System.Object", offsetof(DelayedDestroyScript, current), kDravikFieldPrivate},
};
// Final as well as virtual: the methods fill the interface's slots but cannot be overridden.
constexpr uint32_t kEnumeratorMember = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodFinal | kDravikMethodNewSlot;
// Dispose is a plain public method, since the class lists just the enumerator interface below.
const DravikMethodDefinition kDelayedMethods[] = {
    {"MoveNext", "System.Boolean", "", kEnumeratorMember, DravikInstanceThunkFor<&DelayedMoveNext>},
    {"get_Current", "System.Object", "", kEnumeratorMember | kDravikMethodSpecialName, DravikInstanceThunkFor<&DelayedCurrent>},
    {"Reset", "System.Void", "", kEnumeratorMember, DravikInstanceThunkFor<&DelayedReset>},
    {"Dispose", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&DelayedDispose>},
};
const char* const kEnumerator[] = {"System.Collections.IEnumerator"};
const char* const kInterfaces[] = {"VorlaEngine.UI.IPointerClickHandler", "VorlaEngine.UI.ISubmitHandler", "VorlaEngine.UI.ICancelHandler"};
constexpr uint32_t kNested = kDravikClassNestedPublic | kDravikClassSerializable;
// The nested classes name the dropdown as their outer class, which is why the code finds them
// under names such as "Dropdown/ItemChoice". Just the dropdown itself reserves static storage. The
// event's base is closed over System.Int32, the type of the value DropdownSetValue sends.
const DravikClassDefinition kClasses[] = {
    {kUINamespace, "Dropdown", "VorlaEngine.UI.Selectable", kDravikClassPublic, sizeof(DropdownScript), kFields, kMethods, {}, kInterfaces, nullptr,
     sizeof(DropdownStatics)},
    {kUINamespace, "ItemChoice", nullptr, kDravikClassNestedPrivate | kDravikClassSealed, sizeof(ItemChoiceScript), kChoiceFields,
     kChoiceMethods, {}, {}, kDropdown},
    {kUINamespace, "DelayedDestroyDropdownList", nullptr, kDravikClassNestedPrivate | kDravikClassSealed, sizeof(DelayedDestroyScript),
     kDelayedFields, kDelayedMethods, {}, kEnumerator, kDropdown},
    {kUINamespace, "OptionData", nullptr, kNested, sizeof(OptionDataScript), kOptionFields, kOptionMethods, {}, {}, kDropdown},
    {kUINamespace, "OptionDataList", nullptr, kNested, sizeof(OptionDataListScript), kListFields, kListMethods, {}, {}, kDropdown},
    {kUINamespace, "DropdownEvent", "VorlaEngine.Events.VorlaEvent`1<System.Int32>", kNested, sizeof(VorlaEventScript), {}, kEventMethods, {},
     {}, kDropdown},
    {kUINamespace, "DropdownItem", "VorlaEngine.MonoBehaviour", kDravikClassNestedPublic, sizeof(DropdownItemScript), kItemFields,
     kItemMethods, {}, kItemInterfaces, kDropdown},
};
} // namespace

// Allocates an option and fills both fields directly, without a script constructor. Either
// argument may be null and then counts as absent.
OptionDataScript* NewOptionData(DravikString* text, SpriteScript* image)
{
    auto* option = reinterpret_cast<OptionDataScript*>(dravik_object_new(UIClass("Dropdown/OptionData")));
    option->m_Text = text;
    option->m_Image = image;
    return option;
}

// Returns the live list, not a copy. The wrapper object is made in Construct, so the dropdown has
// to be constructed first.
DravikObject* DropdownOptions(DropdownScript* self)
{
    return self->m_Options->m_Options;
}

// A null list counts as empty, so the value and caption code can go by the count alone.
int32_t DropdownOptionCount(DropdownScript* self)
{
    DravikObject* options = DropdownOptions(self);
    return options != nullptr ? dravik_list_count(options) : 0;
}

// Limits the value to the options, refreshes the caption and tells the listeners, in that order,
// so a listener already sees the new state.
void DropdownSetValue(DropdownScript* self, int32_t value)
{
    // While playing, an unchanged value or an empty dropdown sends no event. Outside play the rest
    // runs even for the same value, so the caption is brought up to date.
    if (VORLA_INTERNAL_CALL(bool, "VorlaEngine.Application::get_isPlaying()") && (value == self->m_Value || DropdownOptionCount(self) == 0))
        return;
    // With 3 options, 5 becomes 2 and -1 becomes 0. The inner max keeps the upper bound at 0 when
    // there are no options, since std::clamp requires that it is not below the lower one.
    self->m_Value = std::clamp(value, 0, std::max(0, DropdownOptionCount(self) - 1));
    DropdownRefreshShownValue(self);
    UISystemProfilerApiAddMarker(dravik_string_new(kValueMarker), reinterpret_cast<ObjectScript*>(self));
    // A copy, so the argument passed by address does not change if a listener sets the value
    // again.
    int32_t chosen = self->m_Value;
    void* arguments[] = {&chosen};
    InvokeVorlaEvent(self->m_OnValueChanged, arguments);
}

// Writes the current option to the caption text and image, where they are assigned. It changes no
// value and sends no event, so it can be called after any change to the options.
void DropdownRefreshShownValue(DropdownScript* self)
{
    OptionDataScript* data = EmptyOption();
    const int32_t count = DropdownOptionCount(self);
    // The stored value can lie past the end after options were removed, so it is limited for
    // reading: value 4 with 2 options shows option 1, while m_Value stays 4.
    if (count > 0)
        data = OptionAt(DropdownOptions(self), std::clamp(self->m_Value, 0, count - 1));
    // A null entry in the list is treated like an option without text and gives the placeholder.
    if (!IsNull(self->m_CaptionText))
        TextSetText(self->m_CaptionText, data != nullptr && data->m_Text != nullptr ? data->m_Text : dravik_string_new(kDropdownPlaceholderText));
    if (!IsNull(self->m_CaptionImage))
    {
        SpriteScript* sprite = data != nullptr ? data->m_Image : nullptr;
        ImageSetSprite(self->m_CaptionImage, sprite);
        // Hides the image when the option has no sprite, and shows it again for the next option
        // that has one.
        SetEnabled(reinterpret_cast<BehaviourScript*>(self->m_CaptionImage), !IsNull(sprite));
    }
}

// Refreshes on each call. For many options at once, the list versions above refresh a single time.
void DropdownAddOption(DropdownScript* self, OptionDataScript* option)
{
    dravik_list_add(DropdownOptions(self), option);
    DropdownRefreshShownValue(self);
}

void DropdownAddTextOption(DropdownScript* self, const char* text)
{
    DropdownAddOption(self, NewOptionData(dravik_string_new(text), nullptr));
}

// Empties the list in place, so anyone else holding that list sees it empty too. m_Value is left
// alone and the caption falls back to the placeholder.
void DropdownClearOptions(DropdownScript* self)
{
    dravik_list_clear(DropdownOptions(self));
    DropdownRefreshShownValue(self);
}

// A view of the static table above, valid for as long as the program runs.
std::span<const DravikClassDefinition> GetDropdownScriptClasses()
{
    return kClasses;
}
} // namespace UIScripts
