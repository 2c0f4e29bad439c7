#pragma once
// SCV_DefaultControls: ready-made scrollbar, input field and dropdown trees
// whose texts are canvas rich texts, sized, anchored and coloured, with
// sprites from the caller's resources record; each returned as an
// unparented root on layer 0 (placing it under a canvas is the caller's
// business). Missing sprites give images without sprites. Main thread.

#include "Scripts/Engine/GameObjectScripts.h"
#include "Scripts/Engine/GeometryScripts.h"
#include "Scripts/Engine/MathScripts.h"
#include "Scripts/Engine/TextureScripts.h"

#include <span>

namespace UIScripts
{
struct SelectableScript;
}

namespace Scrivo
{
struct TextScript;

struct DefaultControlsResourcesScript
{
    VorlaEngineScripts::SpriteScript* standard;
    VorlaEngineScripts::SpriteScript* background;
    VorlaEngineScripts::SpriteScript* inputField;
    VorlaEngineScripts::SpriteScript* knob;   // not used by these creators
    VorlaEngineScripts::SpriteScript* checkmark;
    VorlaEngineScripts::SpriteScript* dropdown;
    VorlaEngineScripts::SpriteScript* mask;
    static constexpr const char* kScriptClassName = "Scrivo.SCV_DefaultControls/Resources";
};

inline constexpr VorlaEngineScripts::Vector2Script kDefaultThickElementSize{160, 30};
inline constexpr VorlaEngineScripts::Vector2Script kDefaultThinElementSize{160, 20};
inline constexpr VorlaEngineScripts::ColorScript kDefaultSelectableColor{1, 1, 1, 1};
inline constexpr VorlaEngineScripts::ColorScript kDefaultTextColor{50.0f / 255.0f, 50.0f / 255.0f, 50.0f / 255.0f, 1};

VorlaEngineScripts::GameObjectScript* DefaultControlsCreateScrollbar(const DefaultControlsResourcesScript& resources);
VorlaEngineScripts::GameObjectScript* DefaultControlsCreateInputField(const DefaultControlsResourcesScript& resources);
VorlaEngineScripts::GameObjectScript* DefaultControlsCreateDropdown(const DefaultControlsResourcesScript& resources);

// Colour s_TextColor and font size 14.
void DefaultControlsSetDefaultTextValues(TextScript* text);
// Highlighted, pressed and disabled greys into the selectable's colour block,
// its other entries kept.
void DefaultControlsSetDefaultColorTransitionValues(UIScripts::SelectableScript* selectable);

std::span<const DravikClassDefinition> GetDefaultControlsScriptClasses();
} // namespace Scrivo
