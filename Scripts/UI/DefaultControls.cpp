#include "Scripts/UI/DefaultControls.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Scripts/Engine/TransformScripts.h"
#include "Scripts/UI/Button.h"
#include "Scripts/UI/Image.h"
#include "Scripts/UI/InputField.h"
#include "Scripts/UI/RawImage.h"
#include "Scripts/UI/Scrollbar.h"
#include "Scripts/UI/Slider.h"
#include "Scripts/UI/Text.h"
#include "Scripts/UI/Toggle.h"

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
constexpr int32_t kMiddleCenter = 4;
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

void SetLayerRecursively(GameObjectScript* go, int32_t layer)
{
    Call(go, "set_layer", &layer);
    TransformScript* transform = GetTransform(go);
    for (int32_t i = 0; i < TransformChildCount(transform); ++i)
        SetLayerRecursively(GetGameObject(reinterpret_cast<ComponentScript*>(TransformGetChild(transform, i))), layer);
}

void SetParentAndAlign(GameObjectScript* child, GameObjectScript* parent)
{
    if (parent == nullptr)
        return;
    TransformSetParent(GetTransform(child), GetTransform(parent), false);
    SetLayerRecursively(child, Layer(parent));
}

GameObjectScript* CreateUIElementRoot(const char* name, Vector2Script size)
{
    GameObjectScript* go = NewGameObject(dravik_string_new(name));
    AddComponent<RectTransformScript>(go);
    SetVector(go, "set_sizeDelta", size);
    return go;
}

GameObjectScript* CreateUIObject(const char* name, GameObjectScript* parent)
{
    GameObjectScript* go = NewGameObject(dravik_string_new(name));
    AddComponent<RectTransformScript>(go);
    SetParentAndAlign(go, parent);
    return go;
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
    SetParentAndAlign(child, root);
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

    TextScript* text = AddText(textObject, N::kEmptyText);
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
} // namespace UIScripts
