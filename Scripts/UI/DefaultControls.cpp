#include "Scripts/UI/DefaultControls.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Scripts/Engine/TransformScripts.h"
#include "Scripts/UI/Button.h"
#include "Scripts/UI/Core/Mask.h"
#include "Scripts/UI/Dropdown.h"
#include "Scripts/UI/Image.h"
#include "Scripts/UI/InputField.h"
#include "Scripts/UI/RawImage.h"
#include "Scripts/UI/ScrollRect.h"
#include "Scripts/UI/Scrollbar.h"
#include "Scripts/UI/Slider.h"
#include "Scripts/UI/Text.h"
#include "Scripts/UI/Toggle.h"
#include "Scripts/UI/UIScriptClasses.h"

namespace UIScripts
{
namespace
{
using namespace VorlaEngineScripts;
namespace N = DefaultControlsNames;

constexpr Vector2Script kThickSize{160, 30};
constexpr Vector2Script kThinSize{160, 20};
constexpr Vector2Script kImageSize{100, 100};
constexpr ColorScript kSelectableColor{1, 1, 1, 1};
constexpr ColorScript kPanelColor{1, 1, 1, 0.392f};
constexpr ColorScript kTextColor{50.0f / 255.0f, 50.0f / 255.0f, 50.0f / 255.0f, 1};
constexpr int32_t kSliced = 1;
constexpr int32_t kMiddleLeft = 3;
constexpr int32_t kMiddleCenter = 4;
constexpr int32_t kBottomToTop = 2;
constexpr ColorScript kItemBackgroundColor{245.0f / 255.0f, 245.0f / 255.0f, 245.0f / 255.0f, 1};
constexpr Vector2Script kScrollViewSize{200, 200};
constexpr int32_t kItalic = 2;

DravikObject* Call(void* target, const char* method, void* argument = nullptr)
{
    auto* object = static_cast<DravikObject*>(target);
    DravikMethod* m = dravik_class_get_method_from_name(dravik_object_get_class(object), method, argument != nullptr ? 1 : 0);
    void* arguments[] = {argument};
    return dravik_runtime_invoke(m, object, argument != nullptr ? arguments : nullptr, nullptr);
}

RectTransformScript* Rect(GameObjectScript* go)
{
    return reinterpret_cast<RectTransformScript*>(GetTransform(go));
}

void SetVector(GameObjectScript* go, const char* setter, Vector2Script value)
{
    Call(Rect(go), setter, &value);
}

void SetRect(GameObjectScript* go, Vector2Script anchorMin, Vector2Script anchorMax)
{
    SetVector(go, "set_anchorMin", anchorMin);
    SetVector(go, "set_anchorMax", anchorMax);
}

int32_t Layer(GameObjectScript* go)
{
    DravikObject* boxed = Call(go, "get_layer");
    return boxed != nullptr ? *static_cast<int32_t*>(dravik_object_unbox(boxed)) : 0;
}
} // namespace

void DefaultControlsSetLayerRecursively(GameObjectScript* go, int32_t layer)
{
    Call(go, "set_layer", &layer);
    TransformScript* transform = GetTransform(go);
    for (int32_t i = 0; i < TransformChildCount(transform); ++i)
        DefaultControlsSetLayerRecursively(GetGameObject(reinterpret_cast<ComponentScript*>(TransformGetChild(transform, i))), layer);
}

void DefaultControlsSetParentAndAlign(GameObjectScript* child, GameObjectScript* parent)
{
    if (parent == nullptr)
        return;
    TransformSetParent(GetTransform(child), GetTransform(parent), false);
    DefaultControlsSetLayerRecursively(child, Layer(parent));
}

GameObjectScript* DefaultControlsCreateUIElementRoot(DravikString* name, Vector2Script size)
{
    GameObjectScript* go = NewGameObject(name);
    AddComponent<RectTransformScript>(go);
    SetVector(go, "set_sizeDelta", size);
    return go;
}

GameObjectScript* DefaultControlsCreateUIObject(DravikString* name, GameObjectScript* parent)
{
    GameObjectScript* go = NewGameObject(name);
    AddComponent<RectTransformScript>(go);
    DefaultControlsSetParentAndAlign(go, parent);
    return go;
}

namespace
{
GameObjectScript* CreateUIElementRoot(const char* name, Vector2Script size)
{
    return DefaultControlsCreateUIElementRoot(dravik_string_new(name), size);
}

GameObjectScript* CreateUIObject(const char* name, GameObjectScript* parent)
{
    return DefaultControlsCreateUIObject(dravik_string_new(name), parent);
}

void SetDefaultTextValues(TextScript* text)
{
    reinterpret_cast<GraphicScript*>(text)->m_Color = kTextColor;
    TextAssignDefaultFont(text);
}

// Works the three greys out of the selectable's colours; the created
// selectables keep their default colour blocks.
void SetDefaultColorTransitionValues(SelectableScript* selectable)
{
    ColorBlockScript colors = selectable->m_Colors;
    const ColorScript highlighted{0.882f, 0.882f, 0.882f, 1}, pressed{0.698f, 0.698f, 0.698f, 1}, disabled{0.521f, 0.521f, 0.521f, 1};
    (void)colors;
    (void)highlighted;
    (void)pressed;
    (void)disabled;
}

ImageScript* AddImage(GameObjectScript* go, SpriteScript* sprite, ColorScript colour, bool sliced)
{
    auto* image = AddComponent<ImageScript>(go);
    ImageSetSprite(image, sprite);
    if (sliced)
        ImageSetType(image, kSliced);
    reinterpret_cast<GraphicScript*>(image)->m_Color = colour;
    return image;
}

TextScript* AddText(GameObjectScript* go, const char* value)
{
    auto* text = AddComponent<TextScript>(go);
    TextSetText(text, dravik_string_new(value));
    return text;
}

void Fill(GameObjectScript* go)
{
    SetRect(go, {0, 0}, {1, 1});
    SetVector(go, "set_sizeDelta", {0, 0});
}

void Rename(GameObjectScript* go, const char* name)
{
    static DravikClass* const objectClass = dravik_class_from_type(dravik_type_from_name("VorlaEngine.Object", nullptr));
    void* arguments[] = {dravik_string_new(name)};
    dravik_runtime_invoke(dravik_class_get_method_from_name(objectClass, "set_name", 1), reinterpret_cast<DravikObject*>(go), arguments, nullptr);
}

// Scrollbar.SetDirection with its rect layout included: a vertical bar's
// rect axes swap, so its thickness becomes its width.
void SetVertical(ScrollbarScript* scrollbar)
{
    int32_t direction = kBottomToTop;
    bool includeRectLayouts = true;
    void* arguments[] = {&direction, &includeRectLayouts};
    auto* object = reinterpret_cast<DravikObject*>(scrollbar);
    dravik_runtime_invoke(dravik_class_get_method_from_name(dravik_object_get_class(object), "SetDirection", 2), object, arguments, nullptr);
}

// A viewport: a mask whose graphic is hidden, over a sliced image of the mask sprite.
void MakeViewport(GameObjectScript* viewport, SpriteScript* sprite)
{
    MaskSetShowMaskGraphic(AddComponent<MaskScript>(viewport), false);
    AddImage(viewport, sprite, kSelectableColor, true);
}
} // namespace

GameObjectScript* DefaultControlsCreatePanel(const DefaultControlsResources& resources)
{
    GameObjectScript* root = CreateUIElementRoot(N::kPanel, kThickSize);
    SetRect(root, {0, 0}, {1, 1});
    SetVector(root, "set_anchoredPosition", {0, 0});
    SetVector(root, "set_sizeDelta", {0, 0});
    AddImage(root, resources.background, kPanelColor, true);
    return root;
}

GameObjectScript* DefaultControlsCreateButton(const DefaultControlsResources& resources)
{
    GameObjectScript* root = CreateUIElementRoot(N::kButton, kThickSize);
    GameObjectScript* child = NewGameObject(dravik_string_new(N::kText));
    AddComponent<RectTransformScript>(child);
    DefaultControlsSetParentAndAlign(child, root);
    AddImage(root, resources.standard, kSelectableColor, true);
    SetDefaultColorTransitionValues(reinterpret_cast<SelectableScript*>(AddComponent<ButtonScript>(root)));
    TextScript* text = AddText(child, N::kButton);
    TextSetAlignment(text, kMiddleCenter);
    SetDefaultTextValues(text);
    Fill(child);
    return root;
}

GameObjectScript* DefaultControlsCreateText(const DefaultControlsResources&)
{
    GameObjectScript* root = CreateUIElementRoot(N::kText, kThickSize);
    SetDefaultTextValues(AddText(root, N::kSampleText));
    return root;
}

GameObjectScript* DefaultControlsCreateImage(const DefaultControlsResources&)
{
    GameObjectScript* root = CreateUIElementRoot(N::kImage, kImageSize);
    AddComponent<ImageScript>(root);
    return root;
}

GameObjectScript* DefaultControlsCreateRawImage(const DefaultControlsResources&)
{
    GameObjectScript* root = CreateUIElementRoot(N::kRawImage, kImageSize);
    AddComponent<RawImageScript>(root);
    return root;
}

GameObjectScript* DefaultControlsCreateSlider(const DefaultControlsResources& resources)
{
    GameObjectScript* root = CreateUIElementRoot(N::kSlider, kThinSize);
    GameObjectScript* background = CreateUIObject(N::kBackground, root);
    GameObjectScript* fillArea = CreateUIObject(N::kFillArea, root);
    GameObjectScript* fill = CreateUIObject(N::kFill, fillArea);
    GameObjectScript* handleArea = CreateUIObject(N::kHandleSlideArea, root);
    GameObjectScript* handle = CreateUIObject(N::kHandle, handleArea);

    AddImage(background, resources.background, kSelectableColor, true);
    SetRect(background, {0, 0.25f}, {1, 0.75f});
    SetVector(background, "set_sizeDelta", {0, 0});
    SetRect(fillArea, {0, 0.25f}, {1, 0.75f});
    SetVector(fillArea, "set_anchoredPosition", {-5, 0});
    SetVector(fillArea, "set_sizeDelta", {-20, 0});
    AddImage(fill, resources.standard, kSelectableColor, true);
    SetVector(fill, "set_sizeDelta", {10, 0});
    SetVector(handleArea, "set_sizeDelta", {-20, 0});
    SetRect(handleArea, {0, 0}, {1, 1});
    ImageScript* handleImage = AddImage(handle, resources.sliderHandle, kSelectableColor, false);
    SetVector(handle, "set_sizeDelta", {20, 0});

    auto* slider = AddComponent<SliderScript>(root);
    Call(slider, "set_fillRect", Rect(fill));
    Call(slider, "set_handleRect", Rect(handle));
    SelectableSetTargetGraphic(&slider->base, reinterpret_cast<GraphicScript*>(handleImage));
    int32_t leftToRight = 0;
    bool includeLayout = false;
    void* arguments[] = {&leftToRight, &includeLayout};
    dravik_runtime_invoke(dravik_class_get_method_from_name(dravik_object_get_class(reinterpret_cast<DravikObject*>(slider)), "SetDirection", 2),
                          reinterpret_cast<DravikObject*>(slider), arguments, nullptr);
    SetDefaultColorTransitionValues(&slider->base);
    return root;
}

GameObjectScript* DefaultControlsCreateScrollbar(const DefaultControlsResources& resources)
{
    GameObjectScript* root = CreateUIElementRoot(N::kScrollbar, kThinSize);
    GameObjectScript* area = CreateUIObject(N::kSlidingArea, root);
    GameObjectScript* handle = CreateUIObject(N::kHandle, area);
    AddImage(root, resources.background, kSelectableColor, true);
    ImageScript* handleImage = AddImage(handle, resources.standard, kSelectableColor, true);
    SetVector(handle, "set_sizeDelta", {20, 20});
    SetVector(area, "set_sizeDelta", {-20, -20});
    SetRect(area, {0, 0}, {1, 1});
    auto* scrollbar = AddComponent<ScrollbarScript>(root);
    Call(scrollbar, "set_handleRect", Rect(handle));
    SelectableSetTargetGraphic(&scrollbar->base, reinterpret_cast<GraphicScript*>(handleImage));
    SetDefaultColorTransitionValues(&scrollbar->base);
    return root;
}

GameObjectScript* DefaultControlsCreateToggle(const DefaultControlsResources& resources)
{
    GameObjectScript* root = CreateUIElementRoot(N::kToggle, kThinSize);
    GameObjectScript* background = CreateUIObject(N::kBackground, root);
    GameObjectScript* check = CreateUIObject(N::kCheckmark, background);
    GameObjectScript* label = CreateUIObject(N::kLabel, root);
    auto* toggle = AddComponent<ToggleScript>(root);
    ToggleSetIsOn(toggle, true);
    ImageScript* backgroundImage = AddImage(background, resources.standard, kSelectableColor, true);
    SetRect(background, {0, 1}, {0, 1});
    SetVector(background, "set_anchoredPosition", {10, -10});
    SetVector(background, "set_sizeDelta", {20, 20});
    auto* checkImage = AddComponent<ImageScript>(check);
    ImageSetSprite(checkImage, resources.checkmark);
    SetRect(check, {0.5f, 0.5f}, {0.5f, 0.5f});
    SetVector(check, "set_anchoredPosition", {0, 0});
    SetVector(check, "set_sizeDelta", {20, 20});
    SetDefaultTextValues(AddText(label, N::kToggle));
    SetRect(label, {0, 0}, {1, 1});
    SetVector(label, "set_offsetMin", {23, 1});
    SetVector(label, "set_offsetMax", {-5, -2});
    toggle->graphic = reinterpret_cast<GraphicScript*>(checkImage);
    SelectableSetTargetGraphic(&toggle->base, reinterpret_cast<GraphicScript*>(backgroundImage));
    SetDefaultColorTransitionValues(&toggle->base);
    return root;
}

GameObjectScript* DefaultControlsCreateInputField(const DefaultControlsResources& resources)
{
    GameObjectScript* root = CreateUIElementRoot(N::kInputField, kThickSize);
    GameObjectScript* placeholderObject = CreateUIObject(N::kPlaceholder, root);
    GameObjectScript* textObject = CreateUIObject(N::kText, root);
    AddImage(root, resources.inputBackground, kSelectableColor, true);
    auto* field = AddComponent<InputFieldScript>(root);
    SetDefaultColorTransitionValues(&field->base);

    TextScript* text = AddText(textObject, kDropdownPlaceholderText);
    bool richText = false;
    Call(text, "set_supportRichText", &richText);
    SetDefaultTextValues(text);

    TextScript* placeholder = AddText(placeholderObject, N::kHintText);
    int32_t italic = kItalic;
    Call(placeholder, "set_fontStyle", &italic);
    ColorScript colour = reinterpret_cast<GraphicScript*>(text)->m_Color;
    colour.a *= 0.5f;
    reinterpret_cast<GraphicScript*>(placeholder)->m_Color = colour;

    for (GameObjectScript* go : {textObject, placeholderObject})
    {
        Fill(go);
        SetVector(go, "set_offsetMin", {10, 6});
        SetVector(go, "set_offsetMax", {-10, -7});
    }
    InputFieldSetTextComponent(field, text);
    field->m_Placeholder = reinterpret_cast<GraphicScript*>(placeholder);
    return root;
}

GameObjectScript* DefaultControlsCreateDropdown(const DefaultControlsResources& resources)
{
    GameObjectScript* root = CreateUIElementRoot(N::kDropdown, kThickSize);
    GameObjectScript* label = CreateUIObject(N::kLabel, root);
    GameObjectScript* arrow = CreateUIObject(N::kArrow, root);
    GameObjectScript* templateObject = CreateUIObject(N::kTemplate, root);
    GameObjectScript* viewport = CreateUIObject(N::kViewport, templateObject);
    GameObjectScript* content = CreateUIObject(N::kContent, viewport);
    GameObjectScript* item = CreateUIObject(N::kItem, content);
    GameObjectScript* itemBackground = CreateUIObject(N::kItemBackground, item);
    GameObjectScript* itemCheckmark = CreateUIObject(N::kItemCheckmark, item);
    GameObjectScript* itemLabel = CreateUIObject(N::kItemLabel, item);

    GameObjectScript* scrollbarObject = DefaultControlsCreateScrollbar(resources);
    DefaultControlsSetParentAndAlign(scrollbarObject, templateObject);
    auto* scrollbar = GetComponent<ScrollbarScript>(scrollbarObject);
    SetVertical(scrollbar);
    SetRect(scrollbarObject, {1, 0}, {1, 1});
    SetVector(scrollbarObject, "set_pivot", {1, 1});
    SetVector(scrollbarObject, "set_sizeDelta", {RectTransformGetSizeDelta(Rect(scrollbarObject)).x, 0});

    auto* itemText = AddComponent<TextScript>(itemLabel);
    SetDefaultTextValues(itemText);
    TextSetAlignment(itemText, kMiddleLeft);
    ImageScript* itemBackgroundImage = AddImage(itemBackground, nullptr, kItemBackgroundColor, false);
    auto* itemCheckmarkImage = AddComponent<ImageScript>(itemCheckmark);
    ImageSetSprite(itemCheckmarkImage, resources.checkmark);
    auto* itemToggle = AddComponent<ToggleScript>(item);
    SelectableSetTargetGraphic(&itemToggle->base, reinterpret_cast<GraphicScript*>(itemBackgroundImage));
    itemToggle->graphic = reinterpret_cast<GraphicScript*>(itemCheckmarkImage);
    ToggleSetIsOn(itemToggle, true);

    AddImage(templateObject, resources.standard, kSelectableColor, true);
    auto* scrollRect = AddComponent<ScrollRectScript>(templateObject);
    Call(scrollRect, "set_content", Rect(content));
    Call(scrollRect, "set_viewport", Rect(viewport));
    bool horizontal = false;
    Call(scrollRect, "set_horizontal", &horizontal);
    int32_t clamped = kScrollRectClamped;
    Call(scrollRect, "set_movementType", &clamped);
    Call(scrollRect, "set_verticalScrollbar", scrollbar);
    int32_t visibility = kScrollbarAutoHideAndExpandViewport;
    Call(scrollRect, "set_verticalScrollbarVisibility", &visibility);
    float spacing = -3;
    Call(scrollRect, "set_verticalScrollbarSpacing", &spacing);

    MakeViewport(viewport, resources.viewportMask);

    auto* labelText = AddComponent<TextScript>(label);
    SetDefaultTextValues(labelText);
    TextSetAlignment(labelText, kMiddleLeft);
    auto* arrowImage = AddComponent<ImageScript>(arrow);
    ImageSetSprite(arrowImage, resources.dropdownArrow);

    ImageScript* face = AddImage(root, resources.standard, kSelectableColor, true);
    auto* dropdown = AddComponent<DropdownScript>(root);
    SelectableSetTargetGraphic(&dropdown->base, reinterpret_cast<GraphicScript*>(face));
    SetDefaultColorTransitionValues(&dropdown->base);
    Call(dropdown, "set_template", Rect(templateObject));
    Call(dropdown, "set_captionText", labelText);
    Call(dropdown, "set_itemText", itemText);

    TextSetText(itemText, dravik_string_new(N::kOptions[0]));
    for (const char* option : N::kOptions)
        DropdownAddOption(dropdown, NewOptionData(dravik_string_new(option), nullptr));
    DropdownRefreshShownValue(dropdown);

    SetRect(label, {0, 0}, {1, 1});
    SetVector(label, "set_offsetMin", {10, 6});
    SetVector(label, "set_offsetMax", {-25, -7});
    SetRect(arrow, {1, 0.5f}, {1, 0.5f});
    SetVector(arrow, "set_sizeDelta", {20, 20});
    SetVector(arrow, "set_anchoredPosition", {-15, 0});
    SetRect(templateObject, {0, 0}, {1, 0});
    SetVector(templateObject, "set_pivot", {0.5f, 1});
    SetVector(templateObject, "set_anchoredPosition", {0, 2});
    SetVector(templateObject, "set_sizeDelta", {0, 150});
    SetRect(viewport, {0, 0}, {1, 1});
    SetVector(viewport, "set_sizeDelta", {-18, 0});
    SetVector(viewport, "set_pivot", {0, 1});
    SetRect(content, {0, 1}, {1, 1});
    SetVector(content, "set_pivot", {0.5f, 1});
    SetVector(content, "set_anchoredPosition", {0, 0});
    SetVector(content, "set_sizeDelta", {0, 28});
    SetRect(item, {0, 0.5f}, {1, 0.5f});
    SetVector(item, "set_sizeDelta", {0, 20});
    Fill(itemBackground);
    SetRect(itemCheckmark, {0, 0.5f}, {0, 0.5f});
    SetVector(itemCheckmark, "set_sizeDelta", {20, 20});
    SetVector(itemCheckmark, "set_anchoredPosition", {10, 0});
    SetRect(itemLabel, {0, 0}, {1, 1});
    SetVector(itemLabel, "set_offsetMin", {20, 1});
    SetVector(itemLabel, "set_offsetMax", {-10, -2});

    SetActive(templateObject, false);
    return root;
}

GameObjectScript* DefaultControlsCreateScrollView(const DefaultControlsResources& resources)
{
    GameObjectScript* root = CreateUIElementRoot(N::kScrollView, kScrollViewSize);
    GameObjectScript* viewport = CreateUIObject(N::kViewport, root);
    GameObjectScript* content = CreateUIObject(N::kContent, viewport);

    GameObjectScript* horizontalObject = DefaultControlsCreateScrollbar(resources);
    Rename(horizontalObject, N::kScrollbarHorizontal);
    DefaultControlsSetParentAndAlign(horizontalObject, root);
    SetRect(horizontalObject, {0, 0}, {1, 0});
    SetVector(horizontalObject, "set_pivot", {0, 0});
    SetVector(horizontalObject, "set_sizeDelta", {0, RectTransformGetSizeDelta(Rect(horizontalObject)).y});

    GameObjectScript* verticalObject = DefaultControlsCreateScrollbar(resources);
    Rename(verticalObject, N::kScrollbarVertical);
    DefaultControlsSetParentAndAlign(verticalObject, root);
    SetVertical(GetComponent<ScrollbarScript>(verticalObject));
    SetRect(verticalObject, {1, 0}, {1, 1});
    SetVector(verticalObject, "set_pivot", {1, 1});
    SetVector(verticalObject, "set_sizeDelta", {RectTransformGetSizeDelta(Rect(verticalObject)).x, 0});

    Fill(viewport);
    SetVector(viewport, "set_pivot", {0, 1});
    SetRect(content, {0, 1}, {1, 1});
    SetVector(content, "set_sizeDelta", {0, 300});
    SetVector(content, "set_pivot", {0, 1});

    auto* scrollRect = AddComponent<ScrollRectScript>(root);
    Call(scrollRect, "set_content", Rect(content));
    Call(scrollRect, "set_viewport", Rect(viewport));
    Call(scrollRect, "set_horizontalScrollbar", GetComponent<ScrollbarScript>(horizontalObject));
    Call(scrollRect, "set_verticalScrollbar", GetComponent<ScrollbarScript>(verticalObject));
    int32_t visibility = kScrollbarAutoHideAndExpandViewport;
    Call(scrollRect, "set_horizontalScrollbarVisibility", &visibility);
    Call(scrollRect, "set_verticalScrollbarVisibility", &visibility);
    float spacing = -3;
    Call(scrollRect, "set_horizontalScrollbarSpacing", &spacing);
    Call(scrollRect, "set_verticalScrollbarSpacing", &spacing);
    AddImage(root, resources.background, kPanelColor, true);

    MakeViewport(viewport, resources.viewportMask);
    return root;
}

// ---- the script class ----

namespace
{
// Set once by the class constructor, from the creators' own constants.
struct DefaultControlsStatics
{
    Vector2Script thickSize;
    Vector2Script thinSize;
    Vector2Script imageSize;
    ColorScript selectableColor;
    ColorScript panelColor;
    ColorScript textColor;
};

void StaticConstructor()
{
    auto& statics = *static_cast<DefaultControlsStatics*>(dravik_class_get_static_data(UIClass("DefaultControls")));
    statics = {kThickSize, kThinSize, kImageSize, kSelectableColor, kPanelColor, kTextColor};
}

template<GameObjectScript* (*Create)(const DefaultControlsResources&)>
GameObjectScript* Creator(DefaultControlsResources resources)
{
    return Create(resources);
}


constexpr const char* kControls = "VorlaEngine.UI.DefaultControls";
constexpr const char* kResources = "VorlaEngine.UI.DefaultControls/Resources";
constexpr const char* kGameObject = "VorlaEngine.GameObject";
constexpr const char* kSprite = "VorlaEngine.Sprite";
constexpr uint32_t kPublicStatic = kDravikMethodPublic | kDravikMethodStatic | kDravikMethodHideBySig;
constexpr uint32_t kPrivateStatic = kDravikMethodPrivate | kDravikMethodStatic | kDravikMethodHideBySig;
constexpr uint32_t kConstant = kDravikFieldPrivate | kDravikFieldStatic | kDravikFieldInitOnly;
using R = DefaultControlsResources;
using S = DefaultControlsStatics;

const DravikFieldDefinition kResourceFields[] = {
    {"standard", kSprite, offsetof(R, standard)},           {"background", kSprite, offsetof(R, background)},
    {"inputBackground", kSprite, offsetof(R, inputBackground)}, {"sliderHandle", kSprite, offsetof(R, sliderHandle)},
    {"checkmark", kSprite, offsetof(R, checkmark)},         {"dropdownArrow", kSprite, offsetof(R, dropdownArrow)},
    {"viewportMask", kSprite, offsetof(R, viewportMask)},
};
const DravikFieldDefinition kFields[] = {
    {"thickSize", "VorlaEngine.Vector2", offsetof(S, thickSize), kConstant},
    {"thinSize", "VorlaEngine.Vector2", offsetof(S, thinSize), kConstant},
    {"imageSize", "VorlaEngine.Vector2", offsetof(S, imageSize), kConstant},
    {"selectableColor", "VorlaEngine.Color", offsetof(S, selectableColor), kConstant},
    {"panelColor", "VorlaEngine.Color", offsetof(S, panelColor), kConstant},
    {"textColor", "VorlaEngine.Color", offsetof(S, textColor), kConstant},
};
const DravikMethodDefinition kMethods[] = {
    {".cctor", "System.Void", "", kDravikMethodPrivate | kDravikMethodStatic | kDravikMethodSpecialName, DravikThunkFor<&StaticConstructor>},
    {"CreatePanel", kGameObject, kResources, kPublicStatic, DravikThunkFor<&Creator<&DefaultControlsCreatePanel>>},
    {"CreateButton", kGameObject, kResources, kPublicStatic, DravikThunkFor<&Creator<&DefaultControlsCreateButton>>},
    {"CreateText", kGameObject, kResources, kPublicStatic, DravikThunkFor<&Creator<&DefaultControlsCreateText>>},
    {"CreateImage", kGameObject, kResources, kPublicStatic, DravikThunkFor<&Creator<&DefaultControlsCreateImage>>},
    {"CreateRawImage", kGameObject, kResources, kPublicStatic, DravikThunkFor<&Creator<&DefaultControlsCreateRawImage>>},
    {"CreateSlider", kGameObject, kResources, kPublicStatic, DravikThunkFor<&Creator<&DefaultControlsCreateSlider>>},
    {"CreateScrollbar", kGameObject, kResources, kPublicStatic, DravikThunkFor<&Creator<&DefaultControlsCreateScrollbar>>},
    {"CreateToggle", kGameObject, kResources, kPublicStatic, DravikThunkFor<&Creator<&DefaultControlsCreateToggle>>},
    {"CreateInputField", kGameObject, kResources, kPublicStatic, DravikThunkFor<&Creator<&DefaultControlsCreateInputField>>},
    {"CreateDropdown", kGameObject, kResources, kPublicStatic, DravikThunkFor<&Creator<&DefaultControlsCreateDropdown>>},
    {"CreateScrollView", kGameObject, kResources, kPublicStatic, DravikThunkFor<&Creator<&DefaultControlsCreateScrollView>>},
    {"CreateUIElementRoot", kGameObject, "System.String,VorlaEngine.Vector2", kPrivateStatic, DravikThunkFor<&DefaultControlsCreateUIElementRoot>},
    {"CreateUIObject", kGameObject, "System.String,VorlaEngine.GameObject", kPrivateStatic, DravikThunkFor<&DefaultControlsCreateUIObject>},
    {"SetParentAndAlign", "System.Void", "VorlaEngine.GameObject,VorlaEngine.GameObject", kPrivateStatic, DravikThunkFor<&DefaultControlsSetParentAndAlign>},
    {"SetLayerRecursively", "System.Void", "VorlaEngine.GameObject,System.Int32", kPrivateStatic, DravikThunkFor<&DefaultControlsSetLayerRecursively>},
    {"SetDefaultTextValues", "System.Void", "VorlaEngine.UI.Text", kPrivateStatic, DravikThunkFor<&SetDefaultTextValues>},
    {"SetDefaultColorTransitionValues", "System.Void", "VorlaEngine.UI.Selectable", kPrivateStatic,
     DravikThunkFor<&SetDefaultColorTransitionValues>},
};

const DravikClassDefinition kClasses[] = {
    {kUINamespace, "DefaultControls", nullptr, kDravikClassPublic | kDravikClassAbstract | kDravikClassSealed, sizeof(DravikObject), kFields,
     kMethods, {}, {}, nullptr, sizeof(DefaultControlsStatics)},
    {kUINamespace, "Resources", "System.ValueType", kDravikClassNestedPublic | kDravikClassSequentialLayout | kDravikClassSealed, sizeof(R),
     kResourceFields, {}, {}, {}, kControls},
};
} // namespace

std::span<const DravikClassDefinition> GetDefaultControlsScriptClasses()
{
    return kClasses;
}
} // namespace UIScripts
