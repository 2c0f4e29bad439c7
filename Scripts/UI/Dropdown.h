#pragma once
// Dropdown: the selectable showing one chosen option (a text and an optional
// image) of a list of options. Setting the value clamps it to the options and
// announces it; the caption follows the chosen option. DropdownItem is the
// component on each item of an open list. Main thread.

#include "Scripts/Engine/EventScripts.h"
#include "Scripts/Engine/TextureScripts.h"
#include "Scripts/Engine/TransformScripts.h"
#include "Scripts/UI/Image.h"
#include "Scripts/UI/Selectable.h"
#include "Scripts/UI/Text.h"
#include "Scripts/UI/Toggle.h"

namespace UIScripts
{
struct OptionDataScript
{
    DravikObject header;
    DravikString* m_Text;   // may be null
    VorlaEngineScripts::SpriteScript* m_Image;
    static constexpr const char* kScriptClassName = "VorlaEngine.UI.Dropdown/OptionData";
};

struct OptionDataListScript
{
    DravikObject header;
    DravikObject* m_Options;   // List<OptionData>
    static constexpr const char* kScriptClassName = "VorlaEngine.UI.Dropdown/OptionDataList";
};

struct DropdownItemScript
{
    VorlaEngineScripts::MonoBehaviourScript base;
    TextScript* m_Text;
    ImageScript* m_Image;
    VorlaEngineScripts::RectTransformScript* m_RectTransform;
    ToggleScript* m_Toggle;
    static constexpr const char* kScriptClassName = "VorlaEngine.UI.Dropdown/DropdownItem";
};

struct DropdownScript
{
    SelectableScript base;
    VorlaEngineScripts::RectTransformScript* m_Template;
    TextScript* m_CaptionText;
    ImageScript* m_CaptionImage;
    TextScript* m_ItemText;
    ImageScript* m_ItemImage;
    int32_t m_Value;
    OptionDataListScript* m_Options;
    VorlaEngineScripts::VorlaEventScript* m_OnValueChanged;   // Dropdown/DropdownEvent
    VorlaEngineScripts::GameObjectScript* m_ListInstance;
    VorlaEngineScripts::GameObjectScript* m_BlockerInstance;
    DravikObject* m_ItemList;   // List<DropdownItem>
    DravikObject* m_FadeRunner;
    bool m_TemplateValid;
    static constexpr const char* kScriptClassName = "VorlaEngine.UI.Dropdown";
};
static_assert(offsetof(DropdownScript, m_Template) == 216);

// The text the caption shows for an option without one.
extern const char* const kDropdownPlaceholderText;

OptionDataScript* NewOptionData(DravikString* text, VorlaEngineScripts::SpriteScript* image);
// The live List<OptionData>.
DravikObject* DropdownOptions(DropdownScript* self);
int32_t DropdownOptionCount(DropdownScript* self);
void DropdownSetValue(DropdownScript* self, int32_t value);
void DropdownRefreshShownValue(DropdownScript* self);
void DropdownAddOption(DropdownScript* self, OptionDataScript* option);
void DropdownAddTextOption(DropdownScript* self, const char* text);
void DropdownClearOptions(DropdownScript* self);
} // namespace UIScripts
