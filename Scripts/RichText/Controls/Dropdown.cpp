/*
 * Runs a dropdown control: it keeps a list of options and a chosen index, shows the choice in a
 * caption, and opens a temporary list copied from a template. Opening checks the template on first
 * use, copies it, adds one item per option, sizes and places the list, and puts a click-catching
 * blocker behind it. Choosing an item sets the value and hides the list, which fades out and is
 * destroyed by a coroutine after a delay. The steps that create and destroy these objects are
 * called through the runtime by method name, so script subclasses can replace them. Until the
 * delayed destruction has run, the list object stays recorded and a further opening is refused.
 */
#include "Scripts/RichText/Controls/Dropdown.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Scripts/Engine/ApplicationScripts.h"
#include "Scripts/Engine/AttributeScripts.h"
#include "Scripts/Engine/EngineScriptClasses.h"
#include "Scripts/Engine/LoggingScripts.h"
#include "Scripts/Engine/RectTransformUtilityScripts.h"
#include "Scripts/RichText/Controls/ControlTexts.h"
#include "Scripts/RichText/Controls/Tweens.h"
#include "Scripts/RichText/Core/TextObjectPool.h"
#include "Scripts/RichText/RichTextScriptClasses.h"
#include "Scripts/UI/Button.h"
#include "Scripts/UI/Core/CanvasCalls.h"
#include "Scripts/UI/DropdownCommon.h"
#include "Scripts/UI/Events/EventSystem.h"
#include "Scripts/UI/GraphicCalls.h"
#include "Scripts/UI/UIScriptClasses.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <string>

namespace Scrivo
{
namespace
{
using namespace VorlaEngineScripts;
using UIScripts::CallVirtual;
using UIScripts::ImageScript;
using UIScripts::ToggleScript;

using UIScripts::DropdownCommon::AsRect;
using UIScripts::DropdownCommon::CanvasGroupTag;
using UIScripts::DropdownCommon::CanvasTag;
using UIScripts::DropdownCommon::EngineObjectTag;
using UIScripts::DropdownCommon::GetOrAdd;
using UIScripts::DropdownCommon::GetOrAddComponent;
using UIScripts::DropdownCommon::GraphicRaycasterTag;
using UIScripts::DropdownCommon::IsNull;
using UIScripts::DropdownCommon::kFadeSeconds;
using UIScripts::DropdownCommon::kListSortingOrder;
using UIScripts::DropdownCommon::LogError;
using UIScripts::DropdownCommon::Member;
using UIScripts::DropdownCommon::ObjectOf;
using UIScripts::DropdownCommon::PlaceItem;
using UIScripts::DropdownCommon::RectOf;
using UIScripts::DropdownCommon::Set2;
using UIScripts::DropdownCommon::TransformOf;
using UIScripts::DropdownCommon::Unboxed;

void SetName(GameObjectScript* gameObject, const std::string& name)
{
    // The setter is looked up on the engine's base object class, which declares the name, not on
    // the game object's class.
    Member(ScriptClassOf<EngineObjectTag>(), "set_name", gameObject, {dravik_string_new(name.c_str())});
}

// The list returns the address of its slot, hence the extra dereference. The index must be in
// range, and the slot itself may hold null.
DropdownOptionDataScript* OptionAt(DravikObject* list, int32_t i)
{
    return *static_cast<DropdownOptionDataScript**>(dravik_list_element_addr(list, i));
}

DropdownItemScript* ItemAt(DravikObject* list, int32_t i)
{
    return *static_cast<DropdownItemScript**>(dravik_list_element_addr(list, i));
}

// Without an argument this is the dropdown class itself, otherwise a type nested in it:
// "OptionData" gives "SCV_Dropdown/OptionData".
DravikClass* DropdownClass(const char* nested = nullptr)
{
    return RichTextClass(nested == nullptr ? "SCV_Dropdown" : (std::string("SCV_Dropdown/") + nested).c_str());
}

struct DropdownStatics
{
    // Lives in the class's static data; its offset and the size of this struct are registered in
    // the tables below.
    DropdownOptionDataScript* s_NoOptionData;
};

DropdownOptionDataScript* NoOptionData()
{
    auto& statics = *static_cast<DropdownStatics*>(dravik_class_get_static_data(DropdownClass()));
    if (statics.s_NoOptionData == nullptr)
        statics.s_NoOptionData = NewDropdownOptionData(nullptr, nullptr);
    return statics.s_NoOptionData;
}

// An option may have no text, so a null is replaced by a real string object before it reaches a
// text component.
DravikString* TextOrEmpty(DravikString* text)
{
    return text != nullptr ? text : dravik_string_new("");
}

// ---- OptionData and OptionDataList ----

void OptionConstruct(DropdownOptionDataScript*) {}
// The constructors write just the members they are given, so an option can have a text, a sprite,
// both or neither.
void OptionConstructText(DropdownOptionDataScript* self, DravikString* text) { self->m_Text = text; }
void OptionConstructImage(DropdownOptionDataScript* self, VorlaEngineScripts::SpriteScript* image) { self->m_Image = image; }
void OptionConstructBoth(DropdownOptionDataScript* self, DravikString* text, VorlaEngineScripts::SpriteScript* image)
{
    self->m_Text = text;
    self->m_Image = image;
}
DravikString* OptionText(DropdownOptionDataScript* self) { return self->m_Text; }
void OptionSetText(DropdownOptionDataScript* self, DravikString* text) { self->m_Text = text; }
VorlaEngineScripts::SpriteScript* OptionImage(DropdownOptionDataScript* self) { return self->m_Image; }
void OptionSetImage(DropdownOptionDataScript* self, VorlaEngineScripts::SpriteScript* image) { self->m_Image = image; }

void ListConstruct(DropdownOptionDataListScript* self)
{
    // Gives a new record an empty list straight away, so that options can be added without a null
    // check.
    self->m_Options = dravik_list_new(DropdownClass("OptionData"), 0);
}
DravikObject* ListOptions(DropdownOptionDataListScript* self) { return self->m_Options; }
void ListSetOptions(DropdownOptionDataListScript* self, DravikObject* options) { self->m_Options = options; }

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

// Hovering selects the item, so the pointer and the keyboard or gamepad move the same selection.
// Without a current event system nothing happens.
void ItemOnPointerEnter(DropdownItemScript* self, UIScripts::PointerEventDataScript*)
{
    UIScripts::EventSystemScript* current = UIScripts::EventSystemCurrent();
    if (!IsNull(current))
        UIScripts::EventSystemSetSelectedGameObject(current, ObjectOf(self));
}

void ItemOnCancel(DropdownItemScript* self, UIScripts::BaseEventDataScript*)
{
    // The dropdown is found by walking up the parents. That works because Show puts the list under
    // the template's own parent, which normally lies within the dropdown.
    auto* dropdown = reinterpret_cast<DropdownScript*>(GetComponentInParent(ObjectOf(self), ScriptTypeOf<DropdownScript>()));
    if (!IsNull(dropdown))
        DropdownHide(dropdown);
}

// ---- SCV_Dropdown ----

DravikMethod* VirtualOf(const char* name, int parameters)
{
    // Finds the method as declared on the dropdown class, by name and parameter count. CallVirtual
    // then picks the override that belongs to the actual object.
    return dravik_class_get_method_from_name(DropdownClass(), name, parameters);
}

DravikObject* Self(DropdownScript* self)
{
    return reinterpret_cast<DravikObject*>(self);
}

// Declared early because the item listener below calls it.
void OnSelectItem(DropdownScript* self, ToggleScript* toggle);

// The listener each item's toggle gets: it keeps the dropdown and the item
// and chooses the item whatever the toggle's new state.
struct ItemChoiceScript
{
    // The object header must stay first, as the runtime treats this struct as a managed object.
    // The offsets of the other members are registered in the field tables.
    DravikObject header;
    DropdownScript* dropdown;
    DropdownItemScript* item;
};

void ItemChoiceInvoke(ItemChoiceScript* self, bool)
{
    // The toggle's new state is ignored because clicking the item that is already chosen turns its
    // toggle off, and that click should still count as a choice.
    OnSelectItem(self->dropdown, self->item->m_Toggle);
}

// The list's delayed destruction: one real-time wait, then the items and the list go.
struct DelayedDestroyScript
{
    DravikObject header;
    DropdownScript* dropdown;
    float delay;
    int32_t state;   // 0 before the wait, 1 waiting, 2 done
    // What the coroutine hands to the engine to wait on; null once the wait is over.
    DravikObject* current;
};

// Called by the engine as an enumerator. The first call sets up the wait and returns true, the
// second does the destruction and returns false, and later calls do nothing and return false.
bool DelayedMoveNext(DelayedDestroyScript* self)
{
    if (self->state == 0)
    {
        // The wait runs on real time, as the fade does, so a list closed while the game's time is
        // stopped still goes away.
        self->current = &NewWaitForSecondsRealtime(self->delay)->header;
        self->state = 1;
        return true;
    }
    if (self->state != 1)
        return false;
    // Marked done before the overridable methods run, so another call cannot start the destruction
    // a second time.
    self->state = 2;
    self->current = nullptr;
    DropdownScript* dropdown = self->dropdown;
    DravikObject* items = dropdown->m_Items;
    for (int32_t i = 0; i < dravik_list_count(items); ++i)
    {
        // An item may have been destroyed during the wait, so it is checked before being passed
        // on.
        DropdownItemScript* item = ItemAt(items, i);
        if (!IsNull(item))
        {
            void* arguments[] = {item};
            CallVirtual(VirtualOf("DestroyItem", 1), Self(dropdown), arguments);
        }
    }
    // The item list is kept and reused by the next opening; only its contents go.
    dravik_list_clear(items);
    if (!IsNull(dropdown->m_Dropdown))
    {
        void* arguments[] = {dropdown->m_Dropdown};
        CallVirtual(VirtualOf("DestroyDropdownList", 1), Self(dropdown), arguments);
    }
    // Clearing this is what makes the dropdown count as closed and lets Show open it again.
    dropdown->m_Dropdown = nullptr;
    return false;
}

DravikObject* DelayedCurrent(DelayedDestroyScript* self) { return self->current; }

void DelayedReset(DelayedDestroyScript*)
{
    dravik_raise_exception(dravik_get_exception_not_supported("The delayed destruction cannot be reset."));
}

// A list without a canvas group counts as fully opaque.
float CanvasGroupAlpha(GameObjectScript* list)
{
    ComponentScript* group = GetComponent(list, ScriptTypeOf<CanvasGroupTag>());
    return IsNull(group) ? 1.0f : Unboxed<float>(Member(ScriptClassOf<CanvasGroupTag>(), "get_alpha", group));
}

// Called by the fade through a delegate, possibly after the list or its canvas group has gone, in
// which case there is nothing to set.
void SetAlpha(DropdownScript* self, float alpha)
{
    if (IsNull(self->m_Dropdown))
        return;
    ComponentScript* group = GetComponent(self->m_Dropdown, ScriptTypeOf<CanvasGroupTag>());
    if (!IsNull(group))
        Member(ScriptClassOf<CanvasGroupTag>(), "set_alpha", group, {&alpha});
}

// Starts a tween that feeds SetAlpha. It is skipped when start and target are equal, and when
// there is no runner because Awake has not run.
void AlphaFadeList(DropdownScript* self, float duration, float start, float target)
{
    if (target == start || self->m_AlphaTweenRunner == nullptr)
        return;
    FloatTweenScript tween{};
    tween.m_Duration = duration;
    tween.m_StartValue = start;
    tween.m_TargetValue = target;
    // The fade goes on while the game's time scale is zero, for instance in a pause menu.
    tween.m_IgnoreTimeScale = true;
    // The generic action type for a float argument is built once and kept, since resolving types
    // by name for each fade would be wasted work.
    static DravikClass* const actionClass =
        dravik_class_inflate(dravik_class_from_type(dravik_type_from_name("VorlaEngine.Events.VorlaAction`1", nullptr)),
                             std::array<DravikClass*, 1>{dravik_class_from_type(dravik_type_from_name("System.Single", nullptr))});
    FloatTweenAddOnChangedCallback(tween, dravik_delegate_new(actionClass, Self(self), VirtualOf("SetAlpha", 1)));
    TweenRunnerStartTween(self->m_AlphaTweenRunner, tween);
}

// Starts from the present alpha. Closing a list that has faded in to 0.4 takes it from 0.4 down to
// 0 without a jump to full opacity.
void AlphaFadeListTo(DropdownScript* self, float duration, float target)
{
    if (IsNull(self->m_Dropdown))
        return;
    AlphaFadeList(self, duration, CanvasGroupAlpha(self->m_Dropdown), target);
}

// Walks up from the child, and a transform counts as inside itself. A null child gives false.
bool Inside(TransformScript* child, TransformScript* root)
{
    for (TransformScript* t = child; t != nullptr; t = TransformGetParent(t))
        if (t == root)
            return true;
    return false;
}

// The first failure of the template's shape, or null when it has none.
const char* TemplateFault(DropdownScript* self, ToggleScript* itemToggle)
{
    // The toggle must lie below the template, not on it, because the item is copied many times
    // inside the list.
    if (IsNull(itemToggle) || TransformOf(itemToggle) == &self->m_Template->base)
        return kDropdownNoItemToggleError;
    // The item's parent is the content that Show resizes, so it has to be a rect transform.
    if (AsRect(TransformGetParent(TransformOf(itemToggle))) == nullptr)
        return kDropdownItemParentError;
    // Item text and image are optional, but if set they must lie within the toggle's object: that
    // object is what gets copied, and a part outside it would not be copied along.
    if (!IsNull(self->m_ItemText) && !Inside(TransformOf(self->m_ItemText), TransformOf(itemToggle)))
        return kDropdownItemTextError;
    if (!IsNull(self->m_ItemImage) && !Inside(TransformOf(self->m_ItemImage), TransformOf(itemToggle)))
        return kDropdownItemImageError;
    return nullptr;
}

// Checks and prepares the template once. The flag starts as false and becomes true at the very
// end, so after a fault the next opening tries again.
void SetupTemplate(DropdownScript* self)
{
    self->m_ValidTemplate = false;
    if (IsNull(self->m_Template))
    {
        LogError(kDropdownNoTemplateError, self);
        return;
    }
    GameObjectScript* templateObject = ObjectOf(self->m_Template);
    // The search below skips inactive objects, and the template is normally inactive, so it is
    // switched on first and off again on both ways out.
    SetActive(templateObject, true);
    auto* itemToggle = reinterpret_cast<ToggleScript*>(GetComponentInChildren(templateObject, ScriptTypeOf<ToggleScript>(), false));
    if (const char* fault = TemplateFault(self, itemToggle))
    {
        LogError(fault, self->m_Template);
        SetActive(templateObject, false);
        return;
    }
    // The item component goes onto the template itself, so that copies of the template carry it
    // with its references already filled in.
    auto* item = reinterpret_cast<DropdownItemScript*>(AddComponent(ObjectOf(itemToggle), ScriptTypeOf<DropdownItemScript>()));
    item->m_Text = self->m_ItemText;
    item->m_Image = self->m_ItemImage;
    item->m_Toggle = itemToggle;
    item->m_RectTransform = AsRect(TransformOf(itemToggle));

    // Its own canvas with overridden sorting lets the list draw above its surroundings whatever
    // its place in the hierarchy.
    ComponentScript* canvas = GetOrAdd(templateObject, ScriptTypeOf<CanvasTag>());
    bool on = true;
    int32_t order = kListSortingOrder;
    Member(ScriptClassOf<CanvasTag>(), "set_overrideSorting", canvas, {&on});
    Member(ScriptClassOf<CanvasTag>(), "set_sortingOrder", canvas, {&order});
    // The separate canvas needs its own raycaster to receive pointer events, and the canvas group
    // is what the fade changes.
    GetOrAdd(templateObject, ScriptTypeOf<GraphicRaycasterTag>());
    GetOrAdd(templateObject, ScriptTypeOf<CanvasGroupTag>());
    SetActive(templateObject, false);
    self->m_ValidTemplate = true;
}

// Covers the whole canvas with an invisible button just behind the list, so that a click outside
// the list closes it.
GameObjectScript* CreateBlocker(DropdownScript* self, BehaviourScript* rootCanvas)
{
    GameObjectScript* blocker = NewGameObject(dravik_string_new(kDropdownBlockerName));
    AddComponent(blocker, ScriptTypeOf<RectTransformScript>());
    // Fetched after the rect transform was added, because adding it replaces the object's plain
    // transform.
    RectTransformScript* rect = AsRect(GetTransform(blocker));
    TransformSetParent(&rect->base, TransformOf(rootCanvas), false);
    // Anchors from corner to corner with a size delta of zero make the blocker exactly as large as
    // the canvas, also after a resize.
    Set2(rect, "set_anchorMin", Vector2Script{0.0f, 0.0f});
    Set2(rect, "set_anchorMax", Vector2Script{1.0f, 1.0f});
    Set2(rect, "set_sizeDelta", Vector2Script{0.0f, 0.0f});

    ComponentScript* blockerCanvas = AddComponent(blocker, ScriptTypeOf<CanvasTag>());
    bool on = true;
    Member(ScriptClassOf<CanvasTag>(), "set_overrideSorting", blockerCanvas, {&on});
    // The blocker takes the list's sorting layer and an order one lower: above the other controls
    // but below the list. With no list canvas to read, it keeps its initial layer and order.
    ComponentScript* listCanvas = IsNull(self->m_Dropdown) ? nullptr : GetComponent(self->m_Dropdown, ScriptTypeOf<CanvasTag>());
    if (!IsNull(listCanvas))
    {
        int32_t layer = Unboxed<int32_t>(Member(ScriptClassOf<CanvasTag>(), "get_sortingLayerID", listCanvas));
        int32_t order = Unboxed<int32_t>(Member(ScriptClassOf<CanvasTag>(), "get_sortingOrder", listCanvas)) - 1;
        Member(ScriptClassOf<CanvasTag>(), "set_sortingLayerID", blockerCanvas, {&layer});
        Member(ScriptClassOf<CanvasTag>(), "set_sortingOrder", blockerCanvas, {&order});
    }
    AddComponent(blocker, ScriptTypeOf<GraphicRaycasterTag>());
    auto* image = reinterpret_cast<UIScripts::GraphicScript*>(AddComponent(blocker, ScriptTypeOf<ImageScript>()));
    // Fully transparent, yet still a graphic, which the button needs to be hit by the pointer.
    UIScripts::GraphicSetColor(image, ColorScript{0.0f, 0.0f, 0.0f, 0.0f});
    auto* button = reinterpret_cast<UIScripts::ButtonScript*>(AddComponent(blocker, ScriptTypeOf<UIScripts::ButtonScript>()));
    static DravikClass* const actionClass = dravik_class_from_type(dravik_type_from_name("VorlaEngine.Events.VorlaAction", nullptr));
    // The click is bound to Hide by its registered name, so that name and its empty parameter list
    // must stay in the method table.
    AddVorlaEventListener(button->m_OnClick, dravik_delegate_new(actionClass, Self(self), VirtualOf("Hide", 0)));
    return blocker;
}

// Serves as the default for two overridable methods, DestroyBlocker and DestroyDropdownList.
void DestroyObject(DropdownScript*, GameObjectScript* object)
{
    Destroy(reinterpret_cast<ObjectScript*>(object));
}

// The default list is a plain copy of the template; a subclass may supply another object, which is
// why Show checks the result for an item.
GameObjectScript* CreateDropdownList(DropdownScript*, GameObjectScript* templateObject)
{
    return Instantiate(templateObject);
}

DropdownItemScript* CreateItem(DropdownScript*, DropdownItemScript* itemTemplate)
{
    return Instantiate(itemTemplate);
}

// Empty by default because the items are children of the list and go with it. A subclass that
// keeps items for reuse can act here.
void DestroyItem(DropdownScript*, DropdownItemScript*) {}

// Makes one item from the item template and fills it from an option. It returns null, with nothing
// added to the list, when the created item is missing or has no rect transform.
DropdownItemScript* AddItem(DropdownScript* self, DropdownOptionDataScript* data, DropdownItemScript* itemTemplate, DravikObject* items)
{
    void* arguments[] = {itemTemplate};
    auto* item = reinterpret_cast<DropdownItemScript*>(CallVirtual(VirtualOf("CreateItem", 1), Self(self), arguments));
    if (IsNull(item) || item->m_RectTransform == nullptr)
        return nullptr;
    // Placed next to the item template under the content. Passing false keeps the local values
    // instead of the world position.
    TransformSetParent(&item->m_RectTransform->base, TransformGetParent(&itemTemplate->m_RectTransform->base), false);
    GameObjectScript* itemObject = ObjectOf(item);
    SetActive(itemObject, true);
    // The count is taken before the item is added, so the first item is numbered 0. The option's
    // text follows after a separator when there is one.
    std::string name = kDropdownItemPrefix + std::to_string(dravik_list_count(items));
    if (data->m_Text != nullptr)
        name += kDropdownItemSeparator + dravik_string_to_utf8(data->m_Text);
    SetName(itemObject, name);
    // The copy inherits the template's toggle state, so it is cleared here; Show then sets the one
    // that matches the value.
    if (!IsNull(item->m_Toggle))
        UIScripts::ToggleSetIsOn(item->m_Toggle, false);
    if (!IsNull(item->m_Text))
        TextSetText(item->m_Text, TextOrEmpty(data->m_Text));
    if (!IsNull(item->m_Image))
    {
        UIScripts::ImageSetSprite(item->m_Image, data->m_Image);
        // An option without a sprite has its image component disabled, so that no blank rectangle
        // is drawn.
        SetEnabled(reinterpret_cast<BehaviourScript*>(item->m_Image), !IsNull(data->m_Image));
    }
    dravik_list_add(items, item);
    return item;
}

// Both toggles explicit; the previous one leads down and right to the new one.
void Chain(ToggleScript* previous, ToggleScript* toggle)
{
    // Works on copies of the present navigation and writes them back, so earlier links survive.
    // For items A, B and C, the first call links A and B, and the second adds C below B while B
    // still leads up to A.
    UIScripts::NavigationScript previousNavigation = previous->base.m_Navigation;
    UIScripts::NavigationScript navigation = toggle->base.m_Navigation;
    previousNavigation.m_Mode = UIScripts::kNavigationExplicit;
    navigation.m_Mode = UIScripts::kNavigationExplicit;
    previousNavigation.m_SelectOnDown = &toggle->base;
    previousNavigation.m_SelectOnRight = &toggle->base;
    navigation.m_SelectOnLeft = &previous->base;
    navigation.m_SelectOnUp = &previous->base;
    UIScripts::SelectableSetNavigation(&previous->base, previousNavigation);
    UIScripts::SelectableSetNavigation(&toggle->base, navigation);
}

// A list lying past the reference canvas's rectangle on an axis is flipped on it.
void FlipOffCanvasAxes(RectTransformScript* listRect, BehaviourScript* rootCanvas)
{
    DravikArray* corners = UIScripts::NewCorners();
    UIScripts::RectTransformWorldCorners(listRect, corners);
    RectTransformScript* rootRect = AsRect(TransformOf(rootCanvas));
    // The canvas rectangle is in the canvas's own space, so the list's world corners are converted
    // to that space before comparing.
    const RectScript area = RectOf(rootRect);
    for (int32_t axis = 0; axis < 2; ++axis)
    {
        for (int32_t c = 0; c < 4; ++c)
        {
            const Vector3Script corner = UIScripts::TransformInverseTransformPoint(&rootRect->base, UIScripts::CornersOf(corners)[c]);
            const float v = axis == 0 ? corner.x : corner.y;
            const float lo = axis == 0 ? area.m_XMin : area.m_YMin;
            const float hi = axis == 0 ? area.m_XMin + area.m_Width : area.m_YMin + area.m_Height;
            // With a canvas reaching from -300 to 300 in height, a list corner at -350 is outside,
            // and the list is flipped to open upwards.
            if (v < lo || v > hi)
            {
                RectTransformUtilityFlipLayoutOnAxis(listRect, axis, false, false);
                // One flip per axis is enough; a second corner outside would flip the list back
                // again.
                break;
            }
        }
    }
}

// Opens the list. Nothing happens when the dropdown is inactive or not interactable, or while a
// list still exists, including one that is fading out.
void Show(DropdownScript* self)
{
    if (!IsActive(&self->base.base) || !UIScripts::SelectableIsInteractable(&self->base) || !IsNull(self->m_Dropdown))
        return;
    if (!self->m_ValidTemplate)
    {
        // Left until the first opening, so a template assigned after Awake is still picked up.
        SetupTemplate(self);
        if (!self->m_ValidTemplate)
            return;
    }
    // The list comes from a pool and has to be released on both paths. The first canvas is read
    // out before the release, as the pool may hand the list to someone else afterwards.
    DravikObject* canvases = SCV_ListPool<CanvasTag>::Get();
    GetComponentsInParent<CanvasTag>(ObjectOf(self), false, canvases);
    if (dravik_list_count(canvases) == 0)
    {
        SCV_ListPool<CanvasTag>::Release(canvases);
        return;
    }
    auto* rootCanvas = *static_cast<BehaviourScript**>(dravik_list_element_addr(canvases, 0));
    SCV_ListPool<CanvasTag>::Release(canvases);

    GameObjectScript* templateObject = ObjectOf(self->m_Template);
    // Active while it is copied and measured; it is switched off again once the list is built.
    SetActive(templateObject, true);
    {
        void* arguments[] = {templateObject};
        self->m_Dropdown = reinterpret_cast<GameObjectScript*>(CallVirtual(VirtualOf("CreateDropdownList", 1), Self(self), arguments));
    }
    SetName(self->m_Dropdown, kDropdownListName);
    SetActive(self->m_Dropdown, true);
    RectTransformScript* listRect = AsRect(GetTransform(self->m_Dropdown));
    // The list becomes a sibling of the template and, with the local values kept, takes the same
    // place in the layout.
    TransformSetParent(&listRect->base, TransformGetParent(&self->m_Template->base), false);

    auto* itemTemplate =
        reinterpret_cast<DropdownItemScript*>(GetComponentInChildren(self->m_Dropdown, ScriptTypeOf<DropdownItemScript>(), false));
    // A list made by an override may lack the item; script code would stop
    // here with a null reference, never read through it.
    if (IsNull(itemTemplate) || itemTemplate->m_RectTransform == nullptr)
    {
        dravik_raise_exception(dravik_get_exception_null_reference(nullptr));
        return;
    }
    // The item's parent in the copied list is the content that will hold the new items.
    RectTransformScript* content = AsRect(TransformGetParent(&itemTemplate->m_RectTransform->base));
    SetActive(ObjectOf(itemTemplate), true);

    const RectScript contentRect = RectOf(content);
    const RectScript itemRect = RectOf(itemTemplate->m_RectTransform);
    const Vector3Script local = TransformGetLocalPosition(&itemTemplate->m_RectTransform->base);
    // Margins between the item and the content, measured at the lower left and upper right. With
    // the default template the content runs from -28 to 0 and the item from -10 to 10 at a local y
    // of -14, so the lower margin is -10 + 28 - 14 = 4 and the upper one 10 - 0 - 14 = -4.
    const Vector2Script offsetMin{itemRect.m_XMin - contentRect.m_XMin + local.x, itemRect.m_YMin - contentRect.m_YMin + local.y};
    const Vector2Script offsetMax{itemRect.m_XMin + itemRect.m_Width - (contentRect.m_XMin + contentRect.m_Width) + local.x,
                                  itemRect.m_YMin + itemRect.m_Height - (contentRect.m_YMin + contentRect.m_Height) + local.y};
    const Vector2Script itemSize{itemRect.m_Width, itemRect.m_Height};

    DravikObject* items = self->m_Items;
    // Cleared so that items from an earlier list cannot be counted or placed with the new ones.
    dravik_list_clear(items);
    ToggleScript* previous = nullptr;
    DravikObject* options = DropdownOptions(self);
    static DravikClass* const boolAction =
        dravik_class_inflate(dravik_class_from_type(dravik_type_from_name("VorlaEngine.Events.VorlaAction`1", nullptr)),
                             std::array<DravikClass*, 1>{dravik_class_from_type(dravik_type_from_name("System.Boolean", nullptr))});
    // A missing option list counts as zero options, so the loop body never reads through a null
    // list.
    for (int32_t i = 0; i < DropdownOptionCount(self); ++i)
    {
        // A separate listener object per item, because it has to remember which item it stands
        // for.
        auto* choice = reinterpret_cast<ItemChoiceScript*>(dravik_object_new(DropdownClass("ItemChoice")));
        choice->dropdown = self;
        DropdownItemScript* item = AddItem(self, OptionAt(options, i), itemTemplate, items);
        if (IsNull(item))
            continue;
        choice->item = item;
        ToggleScript* toggle = item->m_Toggle;
        if (IsNull(toggle))
        {
            dravik_raise_exception(dravik_get_exception_null_reference(nullptr));
            return;
        }
        // Set before the listener is attached; otherwise showing the present value would be taken
        // as a choice and close the list at once.
        UIScripts::ToggleSetIsOn(toggle, self->m_Value == i);
        AddVorlaEventListener(toggle->onValueChanged,
                              dravik_delegate_new(boolAction, &choice->header,
                                                  dravik_class_get_method_from_name(DropdownClass("ItemChoice"), "Invoke", 1)));
        // Selecting the current item lets keyboard navigation start from it.
        if (toggle->m_IsOn)
            UIScripts::SelectableSelect(&toggle->base);
        if (previous != nullptr)
            Chain(previous, toggle);
        previous = toggle;
    }

    // Counts the items actually made, which can be fewer than the options when CreateItem returned
    // nothing usable.
    const int32_t n = dravik_list_count(items);
    Vector2Script contentSize = RectTransformGetSizeDelta(content);
    // Room for the items plus both margins. Three items of height 20 with margins 4 and -4 give 20
    // * 3 + 4 + 4 = 68.
    contentSize.y = itemSize.y * static_cast<float>(n) + offsetMin.y - offsetMax.y;
    Set2(content, "set_sizeDelta", contentSize);
    // A list taller than its content is shrunk to fit: 150 against 68 leaves 82 too many, so the
    // list ends up 68 high. With longer content it keeps its height and scrolls.
    const float extra = RectOf(listRect).m_Height - RectOf(content).m_Height;
    if (extra > 0.0f)
    {
        Vector2Script size = RectTransformGetSizeDelta(listRect);
        size.y -= extra;
        Set2(listRect, "set_sizeDelta", size);
    }

    // Done after the height is final, since a list shrunk to fit may no longer reach past the
    // canvas.
    FlipOffCanvasAxes(listRect, rootCanvas);

    // Placement needs the total count, so it waits until the items exist.
    for (int32_t i = 0; i < n; ++i)
        PlaceItem(ItemAt(items, i)->m_RectTransform, i, n, offsetMin.y, itemSize.y);

    AlphaFadeList(self, kFadeSeconds, 0.0f, 1.0f);
    SetActive(templateObject, false);
    // The item template stays in the content, inactive, as its first child. OnSelectItem relies on
    // that when it turns a child position into an option index.
    SetActive(ObjectOf(itemTemplate), false);
    void* arguments[] = {rootCanvas};
    // Comes last because creating the blocker reads the sorting of the list's canvas, which must
    // be in place by then.
    self->m_Blocker = reinterpret_cast<GameObjectScript*>(CallVirtual(VirtualOf("CreateBlocker", 1), Self(self), arguments));
}

// Closes the list. It can be called with nothing open, in which case it just selects the dropdown
// again.
void Hide(DropdownScript* self)
{
    if (!IsNull(self->m_Dropdown))
    {
        AlphaFadeListTo(self, kFadeSeconds, 0.0f);
        // A coroutine needs an active component to run on, so the delayed destruction is started
        // only then.
        if (IsActive(&self->base.base))
        {
            auto* wait = reinterpret_cast<DelayedDestroyScript*>(dravik_object_new(DropdownClass("DelayedDestroyDropdownList")));
            wait->dropdown = self;
            // The same time as the fade, so the objects go when the list has become invisible.
            wait->delay = kFadeSeconds;
            StartCoroutine(&self->base.base.base, &wait->header);
        }
    }
    // The blocker goes at once, without waiting for the fade, so the rest of the interface
    // responds to clicks again right away.
    if (!IsNull(self->m_Blocker))
    {
        void* arguments[] = {self->m_Blocker};
        CallVirtual(VirtualOf("DestroyBlocker", 1), Self(self), arguments);
    }
    self->m_Blocker = nullptr;
    // The selected item is about to disappear, so the selection returns to the dropdown and
    // keyboard navigation can go on from there.
    UIScripts::SelectableSelect(&self->base);
}

void OnSelectItem(DropdownScript* self, ToggleScript* toggle)
{
    // Clicking the chosen item switched it off; it is switched back on, as one option stays
    // chosen.
    if (!toggle->m_IsOn)
        UIScripts::ToggleSetIsOn(toggle, true);
    int32_t index = -1;
    TransformScript* own = TransformOf(toggle);
    TransformScript* parent = TransformGetParent(own);
    // The option index comes from the toggle's place among its siblings. With children template,
    // item 0 and item 1, the toggle of item 1 is child 2 and gives index 1.
    for (int32_t i = 0; parent != nullptr && i < TransformChildCount(parent); ++i)
    {
        if (TransformGetChild(parent, i) == own)
        {
            index = i - 1;   // child 0 is the inactive item template
            break;
        }
    }
    // Reached when the toggle has no parent or is the item template itself.
    if (index < 0)
        return;
    DropdownSetValue(self, index);
    DropdownHide(self);
}

// Click and submit open the list, cancel closes it. They go through the runtime call like outside
// callers do; a click while the list is open is turned away by Show.
void OnPointerClick(DropdownScript* self, UIScripts::PointerEventDataScript*) { DropdownShow(self); }
void OnSubmit(DropdownScript* self, UIScripts::BaseEventDataScript*) { DropdownShow(self); }
void OnCancel(DropdownScript* self, UIScripts::BaseEventDataScript*) { DropdownHide(self); }

void Construct(DropdownScript* self)
{
    // The base part is set up first, then the objects this class owns. The tween runner is not
    // among them: Awake creates it, as it needs the component to run on.
    UIScripts::SelectableConstruct(&self->base);
    self->m_Options = reinterpret_cast<DropdownOptionDataListScript*>(dravik_object_new(DropdownClass("OptionDataList")));
    ListConstruct(self->m_Options);
    self->m_OnValueChanged = reinterpret_cast<VorlaEventScript*>(dravik_object_new(DropdownClass("DropdownEvent")));
    ConstructVorlaEvent(self->m_OnValueChanged);
    self->m_Items = dravik_list_new(DropdownClass("DropdownItem"), 0);
}

// Not the selectable's wake-up: the target graphic stays whatever was assigned.
void Awake(DropdownScript* self)
{
    self->m_AlphaTweenRunner = NewFloatTweenRunner();
    // The runner drives its tweens from this component, which therefore has to be passed to it
    // before the first fade.
    TweenRunnerInit(self->m_AlphaTweenRunner, &self->base.base.base);
    // A caption image without a sprite is disabled so that it does not show as a blank rectangle.
    if (!IsNull(self->m_CaptionImage))
        SetEnabled(reinterpret_cast<BehaviourScript*>(self->m_CaptionImage), !IsNull(self->m_CaptionImage->m_Sprite));
    if (!IsNull(self->m_Template))
        SetActive(ObjectOf(self->m_Template), false);
}

// Generates a getter and a setter whose change is shown at once. Assigning a new caption text, for
// example, fills it with the present option without a separate refresh.
#define VORLA_REFRESHING_SETTER(Name, Field, Type)                                                                                         \
    Type Get##Name(DropdownScript* self) { return self->Field; }                                                                           \
    void Set##Name(DropdownScript* self, Type value)                                                                                       \
    {                                                                                                                                      \
        self->Field = value;                                                                                                               \
        DropdownRefreshShownValue(self);                                                                                                   \
    }
VORLA_REFRESHING_SETTER(Template, m_Template, RectTransformScript*)
VORLA_REFRESHING_SETTER(CaptionText, m_CaptionText, TextScript*)
VORLA_REFRESHING_SETTER(CaptionImage, m_CaptionImage, ImageScript*)
VORLA_REFRESHING_SETTER(ItemText, m_ItemText, TextScript*)
VORLA_REFRESHING_SETTER(ItemImage, m_ItemImage, ImageScript*)
#undef VORLA_REFRESHING_SETTER

void SetOptions(DropdownScript* self, DravikObject* options)
{
    // The caller's list is stored as it is, not copied. Later changes to that list are seen by the
    // dropdown, but the caption follows only after a refresh.
    self->m_Options->m_Options = options;
    DropdownRefreshShownValue(self);
}

VorlaEventScript* GetOnValueChanged(DropdownScript* self) { return self->m_OnValueChanged; }
void SetOnValueChanged(DropdownScript* self, VorlaEventScript* value) { self->m_OnValueChanged = value; }
int32_t GetValue(DropdownScript* self) { return self->m_Value; }

// A null list raises the runtime's null-reference exception, as iterating it would.
bool RequireList(DravikObject* list)
{
    if (list != nullptr)
        return true;
    dravik_raise_exception(dravik_get_exception_null_reference(nullptr));
    // Lets the caller stop cleanly if raising the exception returns to native code.
    return false;
}

void AddOptionList(DropdownScript* self, DravikObject* options)
{
    if (!RequireList(options))
        return;
    // The option objects themselves are added, not copies, so they are shared with the caller's
    // list.
    for (int32_t i = 0; i < dravik_list_count(options); ++i)
        dravik_list_add(DropdownOptions(self), OptionAt(options, i));
    DropdownRefreshShownValue(self);
}

void AddStringList(DropdownScript* self, DravikObject* texts)
{
    if (!RequireList(texts))
        return;
    // Each text is wrapped in a new option without a sprite. The caption is refreshed once at the
    // end, not per entry.
    for (int32_t i = 0; i < dravik_list_count(texts); ++i)
        dravik_list_add(DropdownOptions(self),
                        NewDropdownOptionData(*static_cast<DravikString**>(dravik_list_element_addr(texts, i)), nullptr));
    DropdownRefreshShownValue(self);
}

void AddSpriteList(DropdownScript* self, DravikObject* sprites)
{
    if (!RequireList(sprites))
        return;
    // As with texts, but the options carry a sprite and no text, so the caption text is blank for
    // them.
    for (int32_t i = 0; i < dravik_list_count(sprites); ++i)
        dravik_list_add(DropdownOptions(self),
                        NewDropdownOptionData(nullptr, *static_cast<VorlaEngineScripts::SpriteScript**>(dravik_list_element_addr(sprites, i))));
    DropdownRefreshShownValue(self);
}

bool IsExpandedManaged(DropdownScript* self) { return DropdownIsExpanded(self); }

constexpr uint32_t kAccessor = kDravikMethodPublic | kDravikMethodSpecialName;
constexpr uint32_t kCtor = kDravikMethodPublic | kDravikMethodSpecialName;
constexpr uint32_t kInterfaceMember = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodNewSlot | kDravikMethodHideBySig;
// Has no new-slot flag, so the method overrides the one inherited from Selectable. The two flag
// sets with new-slot, for interface members and hooks, start methods of their own.
constexpr uint32_t kMessageOverride = kDravikMethodFamily | kDravikMethodVirtual | kDravikMethodHideBySig;
constexpr uint32_t kVirtual = kDravikMethodFamily | kDravikMethodVirtual | kDravikMethodNewSlot | kDravikMethodHideBySig;
constexpr uint32_t kPrivate = kDravikMethodPrivate | kDravikMethodHideBySig;
constexpr const char* kDropdown = "Scrivo.SCV_Dropdown";
constexpr const char* kOption = "Scrivo.SCV_Dropdown/OptionData";
constexpr const char* kOptionList = "Scrivo.SCV_Dropdown/OptionDataList";
constexpr const char* kOptions = "System.Collections.Generic.List`1<Scrivo.SCV_Dropdown/OptionData>";
constexpr const char* kEvent = "Scrivo.SCV_Dropdown/DropdownEvent";
constexpr const char* kItem = "Scrivo.SCV_Dropdown/DropdownItem";
constexpr const char* kText = "Scrivo.SCV_Text";
constexpr const char* kImage = "VorlaEngine.UI.Image";

// Marks private fields that are still saved with the component.
const DravikAttributeDefinition kStored[] = {{"VorlaEngine.SerializeField"}};
constexpr char kMenu[] = "UI/SCV Dropdown";
constexpr char kRectTransformName[] = "VorlaEngine.RectTransform";
// The component can be added from the editor menu and brings a rect transform along.
const DravikAttributeDefinition kClassAttributes[] = {
    {"VorlaEngine.AddComponentMenu", &UIScripts::InitAddComponentMenu<kMenu, 35>},
    {"VorlaEngine.RequireComponent", &InitRequireComponent<kRectTransformName>},
};
const DravikFieldDefinition kOptionFields[] = {
    {"m_Text", "System.String", offsetof(DropdownOptionDataScript, m_Text), kDravikFieldPrivate, kStored},
    {"m_Image", "VorlaEngine.Sprite", offsetof(DropdownOptionDataScript, m_Image), kDravikFieldPrivate, kStored},
};
// The four constructors share one name and are told apart by their parameter strings.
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
    {"m_Options", kOptions, offsetof(DropdownOptionDataListScript, m_Options), kDravikFieldPrivate, kStored},
};
const DravikMethodDefinition kListMethods[] = {
    {".ctor", "System.Void", "", kCtor, DravikInstanceThunkFor<&ListConstruct>},
    {"get_options", kOptions, "", kAccessor, DravikInstanceThunkFor<&ListOptions>},
    {"set_options", "System.Void", kOptions, kAccessor, DravikInstanceThunkFor<&ListSetOptions>},
};
const DravikMethodDefinition kEventMethods[] = {
    {".ctor", "System.Void", "", kCtor, DravikInstanceThunkFor<&ConstructEvent>},
};
const DravikFieldDefinition kItemFields[] = {
    {"m_Text", kText, offsetof(DropdownItemScript, m_Text), kDravikFieldPrivate, kStored},
    {"m_Image", kImage, offsetof(DropdownItemScript, m_Image), kDravikFieldPrivate, kStored},
    {"m_RectTransform", "VorlaEngine.RectTransform", offsetof(DropdownItemScript, m_RectTransform), kDravikFieldPrivate, kStored},
    {"m_Toggle", "VorlaEngine.UI.Toggle", offsetof(DropdownItemScript, m_Toggle), kDravikFieldPrivate, kStored},
};
const DravikMethodDefinition kItemMethods[] = {
    {"get_text", kText, "", kAccessor, DravikInstanceThunkFor<&ItemText>},
    {"set_text", "System.Void", kText, kAccessor, DravikInstanceThunkFor<&ItemSetText>},
    {"get_image", kImage, "", kAccessor, DravikInstanceThunkFor<&ItemImage>},
    {"set_image", "System.Void", kImage, kAccessor, DravikInstanceThunkFor<&ItemSetImage>},
    {"get_rectTransform", "VorlaEngine.RectTransform", "", kAccessor, DravikInstanceThunkFor<&ItemRect>},
    {"set_rectTransform", "System.Void", "VorlaEngine.RectTransform", kAccessor, DravikInstanceThunkFor<&ItemSetRect>},
    {"get_toggle", "VorlaEngine.UI.Toggle", "", kAccessor, DravikInstanceThunkFor<&ItemToggle>},
    {"set_toggle", "System.Void", "VorlaEngine.UI.Toggle", kAccessor, DravikInstanceThunkFor<&ItemSetToggle>},
    {"OnPointerEnter", "System.Void", "VorlaEngine.UI.PointerEventData", kInterfaceMember, DravikInstanceThunkFor<&ItemOnPointerEnter>},
    {"OnCancel", "System.Void", "VorlaEngine.UI.BaseEventData", kInterfaceMember, DravikInstanceThunkFor<&ItemOnCancel>},
};
const char* const kItemInterfaces[] = {"VorlaEngine.UI.IPointerEnterHandler", "VorlaEngine.UI.ICancelHandler"};

// For state that exists only while the dropdown runs, such as the open list; it is not saved with
// the scene.
constexpr uint32_t kScratch = kDravikFieldPrivate | kDravikFieldNotSerialized;
// Offsets are into the instance struct, apart from the static entry at the end, whose offset is
// into the statics struct.
const DravikFieldDefinition kFields[] = {
    {"m_Template", "VorlaEngine.RectTransform", offsetof(DropdownScript, m_Template), kDravikFieldPrivate, kStored},
    {"m_CaptionText", kText, offsetof(DropdownScript, m_CaptionText), kDravikFieldPrivate, kStored},
    {"m_CaptionImage", kImage, offsetof(DropdownScript, m_CaptionImage), kDravikFieldPrivate, kStored},
    {"m_ItemText", kText, offsetof(DropdownScript, m_ItemText), kDravikFieldPrivate, kStored},
    {"m_ItemImage", kImage, offsetof(DropdownScript, m_ItemImage), kDravikFieldPrivate, kStored},
    {"m_Value", "System.Int32", offsetof(DropdownScript, m_Value), kDravikFieldPrivate, kStored},
    {"m_Options", kOptionList, offsetof(DropdownScript, m_Options), kDravikFieldPrivate, kStored},
    {"m_OnValueChanged", kEvent, offsetof(DropdownScript, m_OnValueChanged), kDravikFieldPrivate, kStored},
    {"m_Dropdown", "VorlaEngine.GameObject", offsetof(DropdownScript, m_Dropdown), kScratch},
    {"m_Blocker", "VorlaEngine.GameObject", offsetof(DropdownScript, m_Blocker), kScratch},
    {"m_Items", "System.Collections.Generic.List`1<Scrivo.SCV_Dropdown/DropdownItem>", offsetof(DropdownScript, m_Items), kScratch},
    {"m_AlphaTweenRunner", "Scrivo.TweenRunner`1<Scrivo.FloatTween>", offsetof(DropdownScript, m_AlphaTweenRunner), kScratch},
    {"m_ValidTemplate", "System.Boolean", offsetof(DropdownScript, m_ValidTemplate), kScratch},
    {"s_NoOptionData", kOption, offsetof(DropdownStatics, s_NoOptionData), kDravikFieldPrivate | kDravikFieldStatic},
};
// VirtualOf finds methods by the names in this table, so renaming an entry or changing its
// parameter count must be matched at those calls. The two AlphaFadeList overloads differ in
// whether the starting alpha is given.
const DravikMethodDefinition kMethods[] = {
    {".ctor", "System.Void", "", kDravikMethodFamily | kDravikMethodSpecialName, DravikInstanceThunkFor<&Construct>},
    {"get_template", "VorlaEngine.RectTransform", "", kAccessor, DravikInstanceThunkFor<&GetTemplate>},
    {"set_template", "System.Void", "VorlaEngine.RectTransform", kAccessor, DravikInstanceThunkFor<&SetTemplate>},
    {"get_captionText", kText, "", kAccessor, DravikInstanceThunkFor<&GetCaptionText>},
    {"set_captionText", "System.Void", kText, kAccessor, DravikInstanceThunkFor<&SetCaptionText>},
    {"get_captionImage", kImage, "", kAccessor, DravikInstanceThunkFor<&GetCaptionImage>},
    {"set_captionImage", "System.Void", kImage, kAccessor, DravikInstanceThunkFor<&SetCaptionImage>},
    {"get_itemText", kText, "", kAccessor, DravikInstanceThunkFor<&GetItemText>},
    {"set_itemText", "System.Void", kText, kAccessor, DravikInstanceThunkFor<&SetItemText>},
    {"get_itemImage", kImage, "", kAccessor, DravikInstanceThunkFor<&GetItemImage>},
    {"set_itemImage", "System.Void", kImage, kAccessor, DravikInstanceThunkFor<&SetItemImage>},
    {"get_options", kOptions, "", kAccessor, DravikInstanceThunkFor<&DropdownOptions>},
    {"set_options", "System.Void", kOptions, kAccessor, DravikInstanceThunkFor<&SetOptions>},
    {"get_onValueChanged", kEvent, "", kAccessor, DravikInstanceThunkFor<&GetOnValueChanged>},
    {"set_onValueChanged", "System.Void", kEvent, kAccessor, DravikInstanceThunkFor<&SetOnValueChanged>},
    {"get_value", "System.Int32", "", kAccessor, DravikInstanceThunkFor<&GetValue>},
    {"set_value", "System.Void", "System.Int32", kAccessor, DravikInstanceThunkFor<&DropdownSetValue>},
    {"get_IsExpanded", "System.Boolean", "", kAccessor, DravikInstanceThunkFor<&IsExpandedManaged>},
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
const DravikFieldDefinition kChoiceFields[] = {
    {"dropdown", kDropdown, offsetof(ItemChoiceScript, dropdown), kDravikFieldPublic},
    {"item", kItem, offsetof(ItemChoiceScript, item), kDravikFieldPublic},
};
// Show looks up "Invoke" with one parameter here to build the toggle listener, so the name and
// signature have to stay as they are.
const DravikMethodDefinition kChoiceMethods[] = {
    {"Invoke", "System.Void", "System.Boolean", kDravikMethodPublic, DravikInstanceThunkFor<&ItemChoiceInvoke>},
};
// The coroutine's state is registered as managed fields, with offsets that must follow the native
// struct.
const DravikFieldDefinition kDelayedFields[] = {
    {"dropdown", kDropdown, offsetof(DelayedDestroyScript, dropdown), kDravikFieldPrivate},
    {"delay", "System.Single", offsetof(DelayedDestroyScript, delay), kDravikFieldPrivate},
    {"state", "System.Int32", offsetof(DelayedDestroyScript, state), kDravikFieldPrivate},
    {"current", "System.Object", offsetof(DelayedDestroyScript, current), kDravikFieldPrivate},
};
constexpr uint32_t kEnumeratorMember = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodFinal | kDravikMethodNewSlot;
// These three members fulfil the enumerator interface through which the engine steps the delayed
// destruction.
const DravikMethodDefinition kDelayedMethods[] = {
    {"MoveNext", "System.Boolean", "", kEnumeratorMember, DravikInstanceThunkFor<&DelayedMoveNext>},
    {"get_Current", "System.Object", "", kEnumeratorMember | kDravikMethodSpecialName, DravikInstanceThunkFor<&DelayedCurrent>},
    {"Reset", "System.Void", "", kEnumeratorMember, DravikInstanceThunkFor<&DelayedReset>},
};
const char* const kEnumerator[] = {"System.Collections.IEnumerator"};
const char* const kInterfaces[] = {"VorlaEngine.UI.IPointerClickHandler", "VorlaEngine.UI.ISubmitHandler", "VorlaEngine.UI.ICancelHandler"};
constexpr uint32_t kNested = kDravikClassNestedPublic | kDravikClassSerializable;
// The dropdown class comes first and the nested types name it as their parent. The item listener
// and the coroutine object are private, while the option types, the event and the item component
// are public to scripts.
const DravikClassDefinition kClasses[] = {
    {kRichTextNamespace, "SCV_Dropdown", "VorlaEngine.UI.Selectable", kDravikClassPublic, sizeof(DropdownScript), kFields, kMethods,
     kClassAttributes, kInterfaces, nullptr, sizeof(DropdownStatics)},
    {kRichTextNamespace, "ItemChoice", nullptr, kDravikClassNestedPrivate | kDravikClassSealed, sizeof(ItemChoiceScript), kChoiceFields,
     kChoiceMethods, {}, {}, kDropdown},
    {kRichTextNamespace, "DelayedDestroyDropdownList", nullptr, kDravikClassNestedPrivate | kDravikClassSealed, sizeof(DelayedDestroyScript),
     kDelayedFields, kDelayedMethods, {}, kEnumerator, kDropdown},
    {kRichTextNamespace, "OptionData", nullptr, kNested, sizeof(DropdownOptionDataScript), kOptionFields, kOptionMethods, {}, {}, kDropdown},
    {kRichTextNamespace, "OptionDataList", nullptr, kNested, sizeof(DropdownOptionDataListScript), kListFields, kListMethods, {}, {},
     kDropdown},
    {kRichTextNamespace, "DropdownEvent", "VorlaEngine.Events.VorlaEvent`1<System.Int32>", kNested, sizeof(VorlaEventScript), {},
     kEventMethods, {}, {}, kDropdown},
    {kRichTextNamespace, "DropdownItem", "VorlaEngine.MonoBehaviour", kDravikClassNestedPublic, sizeof(DropdownItemScript), kItemFields,
     kItemMethods, {}, kItemInterfaces, kDropdown},
};
} // namespace

DropdownOptionDataScript* NewDropdownOptionData(DravikString* text, VorlaEngineScripts::SpriteScript* image)
{
    // Allocates the object and fills its members directly, without running one of the script
    // constructors.
    auto* option = reinterpret_cast<DropdownOptionDataScript*>(dravik_object_new(DropdownClass("OptionData")));
    option->m_Text = text;
    option->m_Image = image;
    return option;
}

DravikObject* DropdownOptions(DropdownScript* self)
{
    // May return null if a script assigned a null list; the options record itself must exist,
    // which the constructor sees to.
    return self->m_Options->m_Options;
}

int32_t DropdownOptionCount(DropdownScript* self)
{
    DravikObject* options = DropdownOptions(self);
    return options != nullptr ? dravik_list_count(options) : 0;
}

void DropdownSetValue(DropdownScript* self, int32_t value)
{
    // During play, setting the present value again or setting one without options does nothing and
    // raises no event. Outside play the value is applied and announced regardless.
    if (VORLA_INTERNAL_CALL(bool, "VorlaEngine.Application::get_isPlaying()") && (value == self->m_Value || DropdownOptionCount(self) == 0))
        return;
    // Brought into range: with three options, 7 becomes 2 and -1 becomes 0. The inner maximum
    // keeps the upper bound at 0 when there are no options, since a clamp needs a lower bound that
    // does not exceed the upper.
    self->m_Value = std::clamp(value, 0, std::max(0, DropdownOptionCount(self) - 1));
    // The caption is updated before the event, so listeners find the dropdown already showing the
    // new choice.
    DropdownRefreshShownValue(self);
    // The event takes its argument by address, and a local copy keeps it steady even if a listener
    // sets the value again.
    int32_t chosen = self->m_Value;
    void* arguments[] = {&chosen};
    InvokeVorlaEvent(self->m_OnValueChanged, arguments);
}

// Writes the chosen option into the caption text and image, both of which are optional. Without
// options the shared empty option is shown.
void DropdownRefreshShownValue(DropdownScript* self)
{
    DropdownOptionDataScript* data = NoOptionData();
    const int32_t count = DropdownOptionCount(self);
    if (count > 0)
        data = OptionAt(DropdownOptions(self), std::clamp(self->m_Value, 0, count - 1));
    if (!IsNull(self->m_CaptionText))
        TextSetText(self->m_CaptionText, TextOrEmpty(data != nullptr ? data->m_Text : nullptr));
    if (!IsNull(self->m_CaptionImage))
    {
        // The list slot itself may be null, which is shown like an option with neither text nor
        // sprite.
        VorlaEngineScripts::SpriteScript* sprite = data != nullptr ? data->m_Image : nullptr;
        UIScripts::ImageSetSprite(self->m_CaptionImage, sprite);
        SetEnabled(reinterpret_cast<BehaviourScript*>(self->m_CaptionImage), !IsNull(sprite));
    }
}

void DropdownAddTextOptions(DropdownScript* self, std::span<const char* const> texts)
{
    // Turns native strings into managed options; the default dropdown gets its sample entries this
    // way.
    for (const char* text : texts)
        dravik_list_add(DropdownOptions(self), NewDropdownOptionData(dravik_string_new(text), nullptr));
    DropdownRefreshShownValue(self);
}

// Empties the present list object in place and leaves the stored value alone, so the caption goes
// blank until options are added again.
void DropdownClearOptions(DropdownScript* self)
{
    dravik_list_clear(DropdownOptions(self));
    DropdownRefreshShownValue(self);
}

void DropdownShow(DropdownScript* self)
{
    // Goes through the registered method instead of calling the native function directly, as
    // DropdownHide does, so native callers take the same route as scripts.
    CallVirtual(VirtualOf("Show", 0), Self(self));
}

void DropdownHide(DropdownScript* self)
{
    CallVirtual(VirtualOf("Hide", 0), Self(self));
}

bool DropdownIsExpanded(DropdownScript* self)
{
    // Still true while a closed list is fading out, because the list object is released only after
    // the delay.
    return !IsNull(self->m_Dropdown);
}

std::span<const DravikClassDefinition> GetDropdownScriptClasses()
{
    // Points into a table with static storage, so the caller may keep the span.
    return kClasses;
}
} // namespace Scrivo
