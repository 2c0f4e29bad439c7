#pragma once
// The canvas scaler sets, every frame, its root canvas's scale factor and
// reference pixels per unit from a constant factor, the screen size against
// a reference resolution, or the screen's physical density; the canvas is
// written only when a value changes, and gets 1 and 100 back on disable.
// Main thread.

#include "Scripts/Engine/MathScripts.h"
#include "Scripts/UI/Events/UIBehaviour.h"

namespace UIScripts
{
// What the screen-size factor was last worked out from, and the factor: an
// idle screen asks the same every frame. Compared bit for bit, so a signed
// zero or a NaN is never taken for another value.
struct CanvasScalerScreenSizeInputs
{
    VorlaEngineScripts::Vector2Script screen;
    VorlaEngineScripts::Vector2Script reference;
    int32_t screenMatchMode;
    float matchWidthOrHeight;
};
struct CanvasScalerScreenSizeMemo
{
    CanvasScalerScreenSizeInputs inputs;
    float factor;
    bool known;
};

struct CanvasScalerScript
{
    UIBehaviourScript base;
    int32_t m_UiScaleMode;   // 0 constant pixel size, 1 scale with screen size, 2 constant physical size
    float m_ReferencePixelsPerUnit;
    float m_ScaleFactor;
    VorlaEngineScripts::Vector2Script m_ReferenceResolution;
    int32_t m_ScreenMatchMode;   // 0 match width or height, 1 expand, 2 shrink
    float m_MatchWidthOrHeight;
    int32_t m_PhysicalUnit;   // 0 cm, 1 mm, 2 inches, 3 points, 4 picas
    float m_FallbackScreenDPI;
    float m_DefaultSpriteDPI;
    float m_DynamicPixelsPerUnit;
    VorlaEngineScripts::BehaviourScript* m_Canvas;
    float m_PrevScaleFactor;
    float m_PrevReferencePixelsPerUnit;
    CanvasScalerScreenSizeMemo m_ScreenSizeMemo;   // not a managed field
    static constexpr const char* kScriptClassName = "VorlaEngine.UI.CanvasScaler";
};

// The factor for a screen against the reference resolution by match mode.
float CanvasScalerScreenSizeFactor(VorlaEngineScripts::Vector2Script screen, VorlaEngineScripts::Vector2Script reference,
                                   int32_t screenMatchMode, float matchWidthOrHeight);
// Units of the physical unit per inch; 1 for an unknown unit.
float CanvasScalerUnitsPerInch(int32_t physicalUnit);

std::span<const DravikClassDefinition> GetCanvasScalerScriptClasses();
} // namespace UIScripts
