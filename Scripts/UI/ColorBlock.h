#pragma once
// ColorBlock: the tints of a selectable's four states, the factor they are
// multiplied by and the fade time. A stored value record. Main thread.

#include "Scripts/Engine/GeometryScripts.h"

namespace UIScripts
{
struct ColorBlockScript
{
    VorlaEngineScripts::ColorScript m_NormalColor;
    VorlaEngineScripts::ColorScript m_HighlightedColor;
    VorlaEngineScripts::ColorScript m_PressedColor;
    VorlaEngineScripts::ColorScript m_DisabledColor;
    float m_ColorMultiplier;
    float m_FadeDuration;
    static constexpr const char* kScriptClassName = "VorlaEngine.UI.ColorBlock";
};
static_assert(offsetof(ColorBlockScript, m_ColorMultiplier) == 64);
static_assert(sizeof(ColorBlockScript) == 72);

ColorBlockScript DefaultColorBlock();
// Colours by the colour type's equality, multiplier and fade exactly.
bool ColorBlockEquals(const ColorBlockScript& a, const ColorBlockScript& b);
bool SetStruct(ColorBlockScript& current, const ColorBlockScript& value);
} // namespace UIScripts
