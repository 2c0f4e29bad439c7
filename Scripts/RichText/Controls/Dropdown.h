#pragma once
// SCV_Dropdown: the rich-text package's selectable that shows its chosen
// option (a rich text and an optional image) and, when clicked or submitted,
// opens a list copied from an inactive template under it, over a
// full-screen invisible blocker that closes it. The list fades in and out
// over 0.15 s of unscaled time and goes 0.15 s of real time after it starts
// to close. DropdownItem is the component on each item of an open list.
// Main thread.

#include "Scripts/Engine/EventScripts.h"
#include "Scripts/Engine/TextureScripts.h"
#include "Scripts/Engine/TransformScripts.h"
#include "Scripts/RichText/Text/Text.h"
#include "Scripts/UI/Image.h"
#include "Scripts/UI/Selectable.h"
#include "Scripts/UI/Toggle.h"

#include <span>

namespace Scrivo
{
struct TweenRunnerScript;

struct DropdownOptionDataScript
{
    DravikObject header;
    DravikString* m_Text;   // may be null
    VorlaEngineScripts::SpriteScript* m_Image;
    static constexpr const char* kScriptClassName = "Scrivo.SCV_Dropdown/OptionData";
};

struct DropdownOptionDataListScript
{
    DravikObject header;
    DravikObject* m_Options;   // List<OptionData>
    static constexpr const char* kScriptClassName = "Scrivo.SCV_Dropdown/OptionDataList";
};

struct DropdownItemScript
{
    VorlaEngineScripts::MonoBehaviourScript base;
    TextScript* m_Text;
    UIScripts::ImageScript* m_Image;
    VorlaEngineScripts::RectTransformScript* m_RectTransform;
    UIScripts::ToggleScript* m_Toggle;
    static constexpr const char* kScriptClassName = "Scrivo.SCV_Dropdown/DropdownItem";
};

struct DropdownScript
{
    UIScripts::SelectableScript base;
    VorlaEngineScripts::RectTransformScript* m_Template;
    TextScript* m_CaptionText;
    UIScripts::ImageScript* m_CaptionImage;
    TextScript* m_ItemText;
    UIScripts::ImageScript* m_ItemImage;
    int32_t m_Value;
    DropdownOptionDataListScript* m_Options;
    VorlaEngineScripts::VorlaEventScript* m_OnValueChanged;   // DropdownEvent
    VorlaEngineScripts::GameObjectScript* m_Dropdown;         // the open list
    VorlaEngineScripts::GameObjectScript* m_Blocker;
    DravikObject* m_Items;   // List<DropdownItem>
    TweenRunnerScript* m_AlphaTweenRunner;
    bool m_ValidTemplate;
    static constexpr const char* kScriptClassName = "Scrivo.SCV_Dropdown";
};
static_assert(offsetof(DropdownScript, m_Template) == 216);

DropdownOptionDataScript* NewDropdownOptionData(DravikString* text, VorlaEngineScripts::SpriteScript* image);
// The live List<OptionData>.
DravikObject* DropdownOptions(DropdownScript* self);
int32_t DropdownOptionCount(DropdownScript* self);
void DropdownSetValue(DropdownScript* self, int32_t value);
void DropdownRefreshShownValue(DropdownScript* self);
void DropdownAddTextOptions(DropdownScript* self, std::span<const char* const> texts);
void DropdownClearOptions(DropdownScript* self);
// Through the virtual slots, as a click, submit or cancel would.
void DropdownShow(DropdownScript* self);
void DropdownHide(DropdownScript* self);
bool DropdownIsExpanded(DropdownScript* self);

std::span<const DravikClassDefinition> GetDropdownScriptClasses();
} // namespace Scrivo
