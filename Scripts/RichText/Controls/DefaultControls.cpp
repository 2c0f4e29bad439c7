/*
 * Builds the scrollbar, input field and dropdown object trees and exposes the builders to scripts
 * as a static class. A builder creates its objects first, then adds components and wires them
 * through property setters, with most of the layout done once the parts exist. The dropdown
 * builder calls the scrollbar builder and hangs the result under its own template. Components with
 * script-side setters are driven by method name through Invoke, so those names must match the
 * target classes. The tables near the end bind the same native functions to script methods, and
 * the class constructor copies the shared sizes and colours into the class's static data.
 */
#include "Scripts/RichText/Controls/DefaultControls.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Scripts/Engine/TransformScripts.h"
#include "Scripts/RichText/Controls/ControlTexts.h"
#include "Scripts/RichText/Controls/Dropdown.h"
#include "Scripts/RichText/Controls/InputField.h"
#include "Scripts/RichText/RichTextScriptClasses.h"
#include "Scripts/RichText/Text/ScrivaneUGUI.h"
#include "Scripts/UI/Core/Graphic.h"
#include "Scripts/UI/Core/Mask.h"
#include "Scripts/UI/Core/RectMask2D.h"
#include "Scripts/UI/DefaultControls.h"
#include "Scripts/UI/Image.h"
#include "Scripts/UI/Layout/LayoutRects.h"
#include "Scripts/UI/ScrollRect.h"
#include "Scripts/UI/Scrollbar.h"
#include "Scripts/UI/Selectable.h"
#include "Scripts/UI/Toggle.h"

namespace Scrivo
{
namespace
{
using namespace VorlaEngineScripts;
using UIScripts::DefaultControlsCreateUIElementRoot;
using UIScripts::DefaultControlsCreateUIObject;
using UIScripts::DefaultControlsSetLayerRecursively;
using UIScripts::DefaultControlsSetParentAndAlign;
using UIScripts::GraphicScript;
using UIScripts::ImageScript;

// Applied by AddImage on request only; otherwise the image keeps the type its component starts
// with.
constexpr int32_t kSliced = 1;
constexpr int32_t kItalic = 2;
constexpr int32_t kLeftMiddle = 513;
constexpr float kDefaultFontSize = 14.0f;
// Kept as bytes and divided by 255 in the dropdown builder, so 245 becomes about 0.961 and the
// alpha of 255 becomes 1.
constexpr Color32Script kItemBackgroundColor{245, 245, 245, 255};

// Through the target's own class, so a property's side effects run.
DravikObject* Invoke(void* target, const char* method, std::initializer_list<void*> arguments)
{
    // The lookup uses the method name and the argument count, so it cannot tell apart overloads
    // that take the same number of arguments.
    auto* object = static_cast<DravikObject*>(target);
    DravikMethod* m = dravik_class_get_method_from_name(dravik_object_get_class(object), method, int32_t(arguments.size()));
    // Reference arguments go in as the object pointer itself, value arguments as the address of
    // the value. The argument array belongs to the initializer list and lives just until the call
    // is over, as do the locals whose addresses it holds.
    return dravik_runtime_invoke(m, object, const_cast<void**>(arguments.begin()), nullptr);
}

// An unchecked cast: the object must already carry a rect transform and not a plain transform.
RectTransformScript* Rect(GameObjectScript* go)
{
    return reinterpret_cast<RectTransformScript*>(GetTransform(go));
}

GameObjectScript* Root(const char* name, Vector2Script size)
{
    return DefaultControlsCreateUIElementRoot(dravik_string_new(name), size);
}

// Siblings are created in the order of these calls, so moving a call in a builder changes the
// order of the children.
GameObjectScript* Child(const char* name, GameObjectScript* parent)
{
    return DefaultControlsCreateUIObject(dravik_string_new(name), parent);
}

void Anchors(GameObjectScript* go, Vector2Script min, Vector2Script max)
{
    UIScripts::RectSetAnchorMin(Rect(go), min);
    UIScripts::RectSetAnchorMax(Rect(go), max);
}

void Pivot(GameObjectScript* go, Vector2Script pivot)
{
    // The pivot goes through the script property, unlike the anchors, and is passed by address
    // because it is a value type.
    Invoke(Rect(go), "set_pivot", {&pivot});
}

// Offsets are distances of the lower left and upper right corners from their anchors: a positive
// minimum and a negative maximum shrink the rectangle inwards.
void Offsets(GameObjectScript* go, Vector2Script min, Vector2Script max)
{
    RectTransformSetOffsetMin(Rect(go), min);
    RectTransformSetOffsetMax(Rect(go), max);
}

// Anchors (0, 0) to (1, 1) with the given offsets.
void Stretch(GameObjectScript* go, Vector2Script offsetMin, Vector2Script offsetMax)
{
    Anchors(go, {0, 0}, {1, 1});
    Offsets(go, offsetMin, offsetMax);
}

// The sprite may be null, which leaves an image that draws without one. The image is returned so
// that callers can use it as a target graphic or recolour it.
ImageScript* AddImage(GameObjectScript* go, VorlaEngineScripts::SpriteScript* sprite, bool sliced)
{
    auto* image = AddComponent<ImageScript>(go);
    UIScripts::ImageSetSprite(image, sprite);
    if (sliced)
        UIScripts::ImageSetType(image, kSliced);
    return image;
}

ImageScript* AddSelectableImage(GameObjectScript* go, VorlaEngineScripts::SpriteScript* sprite, bool sliced)
{
    ImageScript* image = AddImage(go, sprite, sliced);
    // The cast relies on the image's layout beginning with its graphic part.
    UIScripts::GraphicSetColor(reinterpret_cast<GraphicScript*>(image), kDefaultSelectableColor);
    return image;
}

// Adds the canvas text component but returns its base part, since the text setters used here work
// on the base type.
TextScript* AddText(GameObjectScript* go)
{
    return &AddComponent<ScrivaneUGUIScript>(go)->base;
}

// The setter receives the address of this function's own parameter, so the value has to be read
// before the call returns.
void SetBool(TextScript* text, const char* setter, bool value)
{
    TextSetProperty(text, setter, &value);
}

void SetInt(TextScript* text, const char* setter, int32_t value)
{
    TextSetProperty(text, setter, &value);
}

// The getter hands back a boxed colour, which is unboxed and copied out. With no box the result is
// a default colour.
ColorScript TextColor(TextScript* text)
{
    DravikObject* boxed = Invoke(text, "get_color", {});
    return boxed != nullptr ? *static_cast<ColorScript*>(dravik_object_unbox(boxed)) : ColorScript{};
}

void SetText(TextScript* text, const char* value)
{
    TextSetText(text, dravik_string_new(value));
}
} // namespace

// There is no null check here; the script entry point SetDefaultTextValuesScript makes it before
// calling.
void DefaultControlsSetDefaultTextValues(TextScript* text)
{
    ColorScript colour = kDefaultTextColor;
    TextSetProperty(text, "set_color", &colour);
    float size = kDefaultFontSize;
    TextSetProperty(text, "set_fontSize", &size);
}

void DefaultControlsSetDefaultColorTransitionValues(UIScripts::SelectableScript* selectable)
{
    // Edits a copy and hands the whole block to the setter, so the selectable is told of the
    // change instead of having its field altered behind its back.
    UIScripts::ColorBlockScript colors = selectable->m_Colors;
    colors.m_HighlightedColor = {0.882f, 0.882f, 0.882f, 1};
    colors.m_PressedColor = {0.698f, 0.698f, 0.698f, 1};
    colors.m_DisabledColor = {0.521f, 0.521f, 0.521f, 1};
    UIScripts::SelectableSetColors(selectable, colors);
}

// Makes root, sliding area and handle, nested in that order. The background image sits on the root
// and the handle has its own image.
GameObjectScript* DefaultControlsCreateScrollbar(const DefaultControlsResourcesScript& resources)
{
    GameObjectScript* root = Root(kDefaultScrollbarName, kDefaultThinElementSize);
    GameObjectScript* slidingArea = Child(kDefaultSlidingAreaName, root);
    GameObjectScript* handle = Child(kDefaultHandleName, slidingArea);

    AddSelectableImage(root, resources.background, true);
    ImageScript* handleImage = AddSelectableImage(handle, resources.standard, true);
    Anchors(slidingArea, {0, 0}, {1, 1});
    // With stretched anchors the size delta is added to the parent's size: in the 160 by 20 root
    // the sliding area becomes 140 by 0. The handle's own delta of 20 makes up for that inset, so
    // it can reach the ends of the bar.
    UIScripts::RectSetSizeDelta(Rect(slidingArea), {-20, -20});
    UIScripts::RectSetSizeDelta(Rect(handle), {20, 20});

    auto* scrollbar = AddComponent<UIScripts::ScrollbarScript>(root);
    Invoke(scrollbar, "set_handleRect", {Rect(handle)});
    // The handle is the target graphic, not the background, so the colour transitions show on the
    // part the user drags.
    UIScripts::SelectableSetTargetGraphic(&scrollbar->base, reinterpret_cast<GraphicScript*>(handleImage));
    DefaultControlsSetDefaultColorTransitionValues(&scrollbar->base);
    return root;
}

// Makes a root with a masked text area that holds two overlapping texts, the placeholder and the
// typed text, then connects them to the field.
GameObjectScript* DefaultControlsCreateInputField(const DefaultControlsResourcesScript& resources)
{
    GameObjectScript* root = Root(kDefaultInputFieldName, kDefaultThickElementSize);
    GameObjectScript* textArea = Child(kDefaultTextAreaName, root);
    // The placeholder first: it is the text area's first child.
    GameObjectScript* placeholderObject = Child(kDefaultPlaceholderName, textArea);
    GameObjectScript* textObject = Child(kDefaultTextName, textArea);

    AddSelectableImage(root, resources.inputField, true);
    auto* field = AddComponent<InputFieldScript>(root);
    DefaultControlsSetDefaultColorTransitionValues(&field->base);

    // The mask clips text that runs past the area, which matters because word wrapping is turned
    // off for both texts.
    AddComponent<UIScripts::RectMask2DScript>(textArea);
    // In the 160 by 30 root this leaves 140 by 17: 10 off at the left and right, 6 at the bottom
    // and 7 at the top.
    Stretch(textArea, {10, 6}, {-10, -7});

    TextScript* text = AddText(textObject);
    SetText(text, "");
    SetBool(text, "set_enableWordWrapping", false);
    SetBool(text, "set_extraPadding", true);
    SetBool(text, "set_richText", true);
    // Must come before the placeholder is coloured, because the placeholder derives its colour
    // from this text.
    DefaultControlsSetDefaultTextValues(text);

    TextScript* placeholder = AddText(placeholderObject);
    SetText(placeholder, kDefaultPlaceholderText);
    float size = kDefaultFontSize;
    TextSetProperty(placeholder, "set_fontSize", &size);
    SetInt(placeholder, "set_fontStyle", kItalic);
    SetBool(placeholder, "set_enableWordWrapping", false);
    SetBool(placeholder, "set_extraPadding", true);
    // The placeholder takes the text's colour at half its alpha: the default grey of about 0.196
    // with alpha 1 becomes the same grey with alpha 0.5.
    ColorScript faded = TextColor(text);
    faded.a *= 0.5f;
    TextSetProperty(placeholder, "set_color", &faded);

    // Both texts fill the text area exactly, so the placeholder sits where the typed text will
    // appear.
    Stretch(textObject, {0, 0}, {0, 0});
    Stretch(placeholderObject, {0, 0}, {0, 0});

    Invoke(field, "set_textViewport", {Rect(textArea)});
    Invoke(field, "set_textComponent", {text});
    Invoke(field, "set_placeholder", {placeholder});
    // Read from the text component after it was added, so the field and its text share one font
    // asset.
    InputFieldSetFontAsset(field, text->m_fontAsset);
    return root;
}

GameObjectScript* DefaultControlsCreateDropdown(const DefaultControlsResourcesScript& resources)
{
    // The nesting of template, viewport, content and item is what the dropdown's template check
    // and list building expect: the item carries the toggle, it has a rect parent to resize, and
    // its label lies inside it.
    GameObjectScript* root = Root(kDefaultDropdownName, kDefaultThickElementSize);
    GameObjectScript* label = Child(kDefaultLabelName, root);
    GameObjectScript* arrow = Child(kDefaultArrowName, root);
    GameObjectScript* templateObject = Child(kDefaultTemplateName, root);
    GameObjectScript* viewport = Child(kDefaultViewportName, templateObject);
    GameObjectScript* content = Child(kDefaultContentName, viewport);
    GameObjectScript* item = Child(kDefaultItemName, content);
    GameObjectScript* itemBackground = Child(kDefaultItemBackgroundName, item);
    GameObjectScript* itemCheckmark = Child(kDefaultItemCheckmarkName, item);
    GameObjectScript* itemLabel = Child(kDefaultItemLabelName, item);

    // A vertical bar: with its rect layout included the axes of the 160 by
    // 20 bar swap, so its width is the 20 kept below.
    GameObjectScript* scrollbarObject = DefaultControlsCreateScrollbar(resources);
    Invoke(scrollbarObject, "set_name", {dravik_string_new(kDefaultScrollbarName)});
    // The scrollbar builder returns an unparented root, so it has to be attached to the template
    // here.
    DefaultControlsSetParentAndAlign(scrollbarObject, templateObject);
    auto* scrollbar = GetComponent<UIScripts::ScrollbarScript>(scrollbarObject);
    int32_t bottomToTop = UIScripts::kScrollbarBottomToTop;
    bool includeRectLayouts = true;
    Invoke(scrollbar, "SetDirection", {&bottomToTop, &includeRectLayouts});
    // Pinned to the template's right edge over its full height. The width left by the direction
    // change is kept, and a height delta of 0 means as tall as the template.
    Anchors(scrollbarObject, {1, 0}, {1, 1});
    Pivot(scrollbarObject, {1, 1});
    UIScripts::RectSetSizeDelta(Rect(scrollbarObject), {RectTransformGetSizeDelta(Rect(scrollbarObject)).x, 0});

    TextScript* itemText = AddText(itemLabel);
    DefaultControlsSetDefaultTextValues(itemText);
    SetInt(itemText, "set_alignment", kLeftMiddle);

    // The item background has no sprite and is a plain tinted rectangle.
    ImageScript* itemBackgroundImage = AddComponent<ImageScript>(itemBackground);
    const ColorScript itemColour{kItemBackgroundColor.r / 255.0f, kItemBackgroundColor.g / 255.0f, kItemBackgroundColor.b / 255.0f,
                                 kItemBackgroundColor.a / 255.0f};
    UIScripts::GraphicSetColor(reinterpret_cast<GraphicScript*>(itemBackgroundImage), itemColour);
    ImageScript* itemCheckmarkImage = AddImage(itemCheckmark, resources.checkmark, false);
    auto* itemToggle = AddComponent<UIScripts::ToggleScript>(item);
    // The background reacts to hover and press, while the checkmark is the graphic tied to the
    // toggle's on state.
    UIScripts::SelectableSetTargetGraphic(&itemToggle->base, reinterpret_cast<GraphicScript*>(itemBackgroundImage));
    itemToggle->graphic = reinterpret_cast<GraphicScript*>(itemCheckmarkImage);
    // This sets the sample item only. Items made from it are switched off when added, then set
    // according to the dropdown's value.
    UIScripts::ToggleSetIsOn(itemToggle, true);

    AddImage(templateObject, resources.standard, true);
    auto* scrollRect = AddComponent<UIScripts::ScrollRectScript>(templateObject);
    // The scroll rect moves the content inside the viewport, vertically and clamped to its bounds.
    // Its bar hides itself when not needed.
    Invoke(scrollRect, "set_content", {Rect(content)});
    Invoke(scrollRect, "set_viewport", {Rect(viewport)});
    bool horizontal = false;
    Invoke(scrollRect, "set_horizontal", {&horizontal});
    int32_t clamped = UIScripts::kScrollRectClamped;
    Invoke(scrollRect, "set_movementType", {&clamped});
    Invoke(scrollRect, "set_verticalScrollbar", {scrollbar});
    int32_t visibility = UIScripts::kScrollbarAutoHideAndExpandViewport;
    Invoke(scrollRect, "set_verticalScrollbarVisibility", {&visibility});
    float spacing = -3;
    Invoke(scrollRect, "set_verticalScrollbarSpacing", {&spacing});

    // The mask's own graphic is hidden, so the image added next shapes the clipping without being
    // drawn.
    UIScripts::MaskSetShowMaskGraphic(AddComponent<UIScripts::MaskScript>(viewport), false);
    AddImage(viewport, resources.mask, true);

    TextScript* labelText = AddText(label);
    DefaultControlsSetDefaultTextValues(labelText);
    SetInt(labelText, "set_alignment", kLeftMiddle);

    AddImage(arrow, resources.dropdown, false);

    // The root's image is kept so that it can become the dropdown's target graphic below.
    ImageScript* face = AddSelectableImage(root, resources.standard, true);
    auto* dropdown = AddComponent<DropdownScript>(root);
    UIScripts::SelectableSetTargetGraphic(&dropdown->base, reinterpret_cast<GraphicScript*>(face));
    DefaultControlsSetDefaultColorTransitionValues(&dropdown->base);
    // These three setters also refresh the shown value. No options exist yet, so the caption is
    // filled properly when the options are added further down.
    Invoke(dropdown, "set_template", {Rect(templateObject)});
    Invoke(dropdown, "set_captionText", {labelText});
    Invoke(dropdown, "set_itemText", {itemText});

    SetText(itemText, kDefaultDropdownOptions[0]);
    DropdownAddTextOptions(dropdown, kDefaultDropdownOptions);
    DropdownRefreshShownValue(dropdown);

    // In the 160 by 30 root the label is 125 by 17. The 25 units on its right are for the arrow,
    // which is 20 wide and centred 15 from the edge, so it covers 5 to 25.
    Stretch(label, {10, 6}, {-25, -7});
    Anchors(arrow, {1, 0.5f}, {1, 0.5f});
    UIScripts::RectSetSizeDelta(Rect(arrow), {20, 20});
    UIScripts::RectSetAnchoredPosition(Rect(arrow), {-15, 0});
    // Anchored to the root's bottom edge with the pivot at its own top, so the list hangs below
    // the control, raised by 2 and 150 high.
    Anchors(templateObject, {0, 0}, {1, 0});
    Pivot(templateObject, {0.5f, 1});
    UIScripts::RectSetAnchoredPosition(Rect(templateObject), {0, 2});
    UIScripts::RectSetSizeDelta(Rect(templateObject), {0, 150});
    Anchors(viewport, {0, 0}, {1, 1});
    // Takes 18 units off the width; with the pivot at the left, the free strip is on the right, by
    // the scrollbar.
    UIScripts::RectSetSizeDelta(Rect(viewport), {-18, 0});
    Pivot(viewport, {0, 1});
    // The content hangs from the viewport's top. A 20 high item centred in its 28 leaves a margin
    // of 4 above and below, which the dropdown measures and keeps around its finished list.
    Anchors(content, {0, 1}, {1, 1});
    Pivot(content, {0.5f, 1});
    UIScripts::RectSetAnchoredPosition(Rect(content), {0, 0});
    UIScripts::RectSetSizeDelta(Rect(content), {0, 28});
    Anchors(item, {0, 0.5f}, {1, 0.5f});
    UIScripts::RectSetSizeDelta(Rect(item), {0, 20});
    Anchors(itemBackground, {0, 0}, {1, 1});
    UIScripts::RectSetSizeDelta(Rect(itemBackground), {0, 0});
    // The checkmark is centred 10 from the left edge and 20 wide, so it covers 0 to 20, and the
    // label starts at 20.
    Anchors(itemCheckmark, {0, 0.5f}, {0, 0.5f});
    UIScripts::RectSetSizeDelta(Rect(itemCheckmark), {20, 20});
    UIScripts::RectSetAnchoredPosition(Rect(itemCheckmark), {10, 0});
    Stretch(itemLabel, {20, 1}, {-10, -2});

    // The dropdown's Awake hides a template that is already assigned, but this one was assigned
    // after the component was added, so it is hidden here.
    SetActive(templateObject, false);
    return root;
}

// ---- the script class ----

namespace
{
// Set once by the class constructor.
struct DefaultControlsStatics
{
    // The field table publishes these offsets to the runtime, and the constructor below fills the
    // members in declaration order; a reordering must be matched there.
    Vector2Script s_ThickElementSize;
    Vector2Script s_ThinElementSize;
    ColorScript s_DefaultSelectableColor;
    ColorScript s_TextColor;
};

void StaticConstructor()
{
    // The class is found by its registered name, so the string must agree with the class table.
    auto& statics = *static_cast<DefaultControlsStatics*>(dravik_class_get_static_data(RichTextClass("SCV_DefaultControls")));
    statics = {kDefaultThickElementSize, kDefaultThinElementSize, kDefaultSelectableColor, kDefaultTextColor};
}

// Adapts a builder that takes the record by reference to the by-value parameter of the script
// method. As the builder is a template argument, each one gets its own function for the thunk to
// bind.
template<GameObjectScript* (*Create)(const DefaultControlsResourcesScript&)>
GameObjectScript* Creator(DefaultControlsResourcesScript resources)
{
    return Create(resources);
}

// Script code may pass null, which is ignored here because the native function does not check.
void SetDefaultTextValuesScript(TextScript* text)
{
    if (text != nullptr)
        DefaultControlsSetDefaultTextValues(text);
}

void SetDefaultColorTransitionValuesScript(UIScripts::SelectableScript* selectable)
{
    if (selectable != nullptr)
        DefaultControlsSetDefaultColorTransitionValues(selectable);
}

constexpr const char* kControls = "Scrivo.SCV_DefaultControls";
// The slash marks a type nested in the class before it.
constexpr const char* kResources = "Scrivo.SCV_DefaultControls/Resources";
constexpr const char* kGameObject = "VorlaEngine.GameObject";
constexpr const char* kSprite = "VorlaEngine.Sprite";
constexpr uint32_t kPublicStatic = kDravikMethodPublic | kDravikMethodStatic | kDravikMethodHideBySig;
constexpr uint32_t kPrivateStatic = kDravikMethodPrivate | kDravikMethodStatic | kDravikMethodHideBySig;
constexpr uint32_t kConstant = kDravikFieldPrivate | kDravikFieldStatic | kDravikFieldInitOnly;
using R = DefaultControlsResourcesScript;
using S = DefaultControlsStatics;

// Names and offsets must follow the native record, since scripts fill this struct and the builders
// read it directly.
const DravikFieldDefinition kResourceFields[] = {
    {"standard", kSprite, offsetof(R, standard)},   {"background", kSprite, offsetof(R, background)},
    {"inputField", kSprite, offsetof(R, inputField)}, {"knob", kSprite, offsetof(R, knob)},
    {"checkmark", kSprite, offsetof(R, checkmark)}, {"dropdown", kSprite, offsetof(R, dropdown)},
    {"mask", kSprite, offsetof(R, mask)},
};
const DravikFieldDefinition kFields[] = {
    {"s_ThickElementSize", "VorlaEngine.Vector2", offsetof(S, s_ThickElementSize), kConstant},
    {"s_ThinElementSize", "VorlaEngine.Vector2", offsetof(S, s_ThinElementSize), kConstant},
    {"s_DefaultSelectableColor", "VorlaEngine.Color", offsetof(S, s_DefaultSelectableColor), kConstant},
    {"s_TextColor", "VorlaEngine.Color", offsetof(S, s_TextColor), kConstant},
};
// Return and parameter types are spelled as strings, with parameters separated by commas, and have
// to agree with the native function behind the thunk.
const DravikMethodDefinition kMethods[] = {
    {".cctor", "System.Void", "", kDravikMethodPrivate | kDravikMethodStatic | kDravikMethodSpecialName, DravikThunkFor<&StaticConstructor>},
    {"CreateScrollbar", kGameObject, kResources, kPublicStatic, DravikThunkFor<&Creator<&DefaultControlsCreateScrollbar>>},
    {"CreateInputField", kGameObject, kResources, kPublicStatic, DravikThunkFor<&Creator<&DefaultControlsCreateInputField>>},
    {"CreateDropdown", kGameObject, kResources, kPublicStatic, DravikThunkFor<&Creator<&DefaultControlsCreateDropdown>>},
    {"CreateUIElementRoot", kGameObject, "System.String,VorlaEngine.Vector2", kPrivateStatic, DravikThunkFor<&DefaultControlsCreateUIElementRoot>},
    {"CreateUIObject", kGameObject, "System.String,VorlaEngine.GameObject", kPrivateStatic, DravikThunkFor<&DefaultControlsCreateUIObject>},
    {"SetParentAndAlign", "System.Void", "VorlaEngine.GameObject,VorlaEngine.GameObject", kPrivateStatic,
     DravikThunkFor<&DefaultControlsSetParentAndAlign>},
    {"SetLayerRecursively", "System.Void", "VorlaEngine.GameObject,System.Int32", kPrivateStatic, DravikThunkFor<&DefaultControlsSetLayerRecursively>},
    {"SetDefaultTextValues", "System.Void", "Scrivo.SCV_Text", kPrivateStatic, DravikThunkFor<&SetDefaultTextValuesScript>},
    {"SetDefaultColorTransitionValues", "System.Void", "VorlaEngine.UI.Selectable", kPrivateStatic,
     DravikThunkFor<&SetDefaultColorTransitionValuesScript>},
};

// Abstract and sealed together make a static class, so its instance size is just the object
// header; the last figure reserves room for the statics. Resources is a sequential value type that
// names the first class as its parent.
const DravikClassDefinition kClasses[] = {
    {kRichTextNamespace, "SCV_DefaultControls", nullptr, kDravikClassPublic | kDravikClassAbstract | kDravikClassSealed, sizeof(DravikObject),
     kFields, kMethods, {}, {}, nullptr, sizeof(DefaultControlsStatics)},
    {kRichTextNamespace, "Resources", "System.ValueType", kDravikClassNestedPublic | kDravikClassSequentialLayout | kDravikClassSealed, sizeof(R),
     kResourceFields, {}, {}, {}, kControls},
};
} // namespace

std::span<const DravikClassDefinition> GetDefaultControlsScriptClasses()
{
    // The table has static storage, so the returned span stays valid for the life of the program.
    return kClasses;
}
} // namespace Scrivo
