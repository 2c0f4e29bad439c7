#pragma once
// DefaultControls: ready-made trees of UI objects (panel, button, text,
// image, raw image, slider, scrollbar, toggle, input field, dropdown, scroll
// view), sized, anchored and coloured, with sprites from a resources record,
// each returned as an unparented root. Scripts reach every creator through
// the static class of that name. Main thread.

#include "Scripts/Engine/GameObjectScripts.h"
#include "Scripts/Engine/MathScripts.h"
#include "Scripts/Engine/TextureScripts.h"

#include <span>

namespace UIScripts
{
struct DefaultControlsResources
{
    VorlaEngineScripts::SpriteScript* standard;
    VorlaEngineScripts::SpriteScript* background;
    VorlaEngineScripts::SpriteScript* inputBackground;
    VorlaEngineScripts::SpriteScript* sliderHandle;
    VorlaEngineScripts::SpriteScript* checkmark;
    VorlaEngineScripts::SpriteScript* dropdownArrow;
    VorlaEngineScripts::SpriteScript* viewportMask;
    static constexpr const char* kScriptClassName = "VorlaEngine.UI.DefaultControls/Resources";
};

// The fixed names and texts of the created objects.
namespace DefaultControlsNames
{
constexpr const char* kPanel = "Panel";
constexpr const char* kButton = "Button";
constexpr const char* kText = "Text";
constexpr const char* kImage = "Image";
constexpr const char* kRawImage = "RawImage";
constexpr const char* kToggle = "Toggle";
constexpr const char* kSlider = "Slider";
constexpr const char* kFillArea = "Fill Area";
constexpr const char* kFill = "Fill";
constexpr const char* kHandleSlideArea = "Handle Slide Area";
constexpr const char* kHandle = "Handle";
constexpr const char* kScrollbar = "Scrollbar";
constexpr const char* kSlidingArea = "Sliding Area";
constexpr const char* kBackground = "Background";
constexpr const char* kCheckmark = "Checkmark";
constexpr const char* kLabel = "Label";
constexpr const char* kInputField = "InputField";
constexpr const char* kPlaceholder = "Placeholder";
constexpr const char* kSampleText = "New Text";
constexpr const char* kHintText = "Enter text...";
constexpr const char* kDropdown = "Dropdown";
constexpr const char* kArrow = "Arrow";
constexpr const char* kTemplate = "Template";
constexpr const char* kViewport = "Viewport";
constexpr const char* kContent = "Content";
constexpr const char* kItem = "Item";
constexpr const char* kItemBackground = "Item Background";
constexpr const char* kItemCheckmark = "Item Checkmark";
constexpr const char* kItemLabel = "Item Label";
constexpr const char* kOptions[] = {"Option A", "Option B", "Option C"};
constexpr const char* kScrollView = "Scroll View";
constexpr const char* kScrollbarHorizontal = "Scrollbar Horizontal";
constexpr const char* kScrollbarVertical = "Scrollbar Vertical";
} // namespace DefaultControlsNames

// The tree helpers the creators share. SetParentAndAlign parents without
// keeping the world placement and gives the child's whole tree the parent's
// layer; a null parent leaves the child as it is.
VorlaEngineScripts::GameObjectScript* DefaultControlsCreateUIElementRoot(DravikString* name, VorlaEngineScripts::Vector2Script size);
VorlaEngineScripts::GameObjectScript* DefaultControlsCreateUIObject(DravikString* name, VorlaEngineScripts::GameObjectScript* parent);
void DefaultControlsSetParentAndAlign(VorlaEngineScripts::GameObjectScript* child, VorlaEngineScripts::GameObjectScript* parent);
void DefaultControlsSetLayerRecursively(VorlaEngineScripts::GameObjectScript* go, int32_t layer);

VorlaEngineScripts::GameObjectScript* DefaultControlsCreatePanel(const DefaultControlsResources& resources);
VorlaEngineScripts::GameObjectScript* DefaultControlsCreateButton(const DefaultControlsResources& resources);
VorlaEngineScripts::GameObjectScript* DefaultControlsCreateText(const DefaultControlsResources& resources);
VorlaEngineScripts::GameObjectScript* DefaultControlsCreateImage(const DefaultControlsResources& resources);
VorlaEngineScripts::GameObjectScript* DefaultControlsCreateRawImage(const DefaultControlsResources& resources);
VorlaEngineScripts::GameObjectScript* DefaultControlsCreateSlider(const DefaultControlsResources& resources);
VorlaEngineScripts::GameObjectScript* DefaultControlsCreateScrollbar(const DefaultControlsResources& resources);
VorlaEngineScripts::GameObjectScript* DefaultControlsCreateToggle(const DefaultControlsResources& resources);
VorlaEngineScripts::GameObjectScript* DefaultControlsCreateInputField(const DefaultControlsResources& resources);
VorlaEngineScripts::GameObjectScript* DefaultControlsCreateDropdown(const DefaultControlsResources& resources);
VorlaEngineScripts::GameObjectScript* DefaultControlsCreateScrollView(const DefaultControlsResources& resources);

std::span<const DravikClassDefinition> GetDefaultControlsScriptClasses();
} // namespace UIScripts
