#pragma once
// Colour and float tweens and the runner that plays one at a time on a
// coroutine of its container behaviour (VorlaEngine.UI.CoroutineTween).
// A tween applies its value at a fraction through its callback event; the
// runner jumps to the end value when the container is inactive. Main thread.

#include "Scripts/Engine/EventScripts.h"
#include "Scripts/Engine/GameObjectScripts.h"
#include "Scripts/Engine/GeometryScripts.h"

#include <cstdint>

namespace UIScripts
{
enum ColorTweenMode : int32_t
{
    kColorTweenAll = 0,
    kColorTweenRGB = 1,
    kColorTweenAlpha = 2,
};

// Value record; m_Target is a ColorTweenCallback (VorlaEvent<Color>).
struct ColorTweenScript
{
    VorlaEngineScripts::VorlaEventScript* m_Target;
    VorlaEngineScripts::ColorScript m_StartColor;
    VorlaEngineScripts::ColorScript m_TargetColor;
    int32_t m_TweenMode;
    float m_Duration;
    bool m_IgnoreTimeScale;
    static constexpr const char* kScriptClassName = "VorlaEngine.UI.CoroutineTween.ColorTween";
};
static_assert(offsetof(ColorTweenScript, m_TweenMode) == 40);

// Value record; m_Target is a FloatTweenCallback (VorlaEvent<float>).
struct FloatTweenScript
{
    VorlaEngineScripts::VorlaEventScript* m_Target;
    float m_StartValue;
    float m_TargetValue;
    float m_Duration;
    bool m_IgnoreTimeScale;
    static constexpr const char* kScriptClassName = "VorlaEngine.UI.CoroutineTween.FloatTween";
};
static_assert(offsetof(FloatTweenScript, m_Duration) == 16);

// Applies the tween at the fraction (clamped to 0..1); nothing without a callback.
void ColorTweenValue(ColorTweenScript& tween, float percentage);
void FloatTweenValue(FloatTweenScript& tween, float percentage);
// Adds a VorlaAction<Color> (or <float>) listener, making the event first.
void ColorTweenAddOnChangedCallback(ColorTweenScript& tween, DravikObject* action);
void FloatTweenAddOnChangedCallback(FloatTweenScript& tween, DravikObject* action);

// TweenRunner<T>; m_Tween keeps the last started iterator until the next start or stop.
struct TweenRunnerScript
{
    DravikObject header;
    VorlaEngineScripts::MonoBehaviourScript* m_CoroutineContainer;
    DravikObject* m_Tween;
};

TweenRunnerScript* NewColorTweenRunner();
TweenRunnerScript* NewFloatTweenRunner();
void TweenRunnerInit(TweenRunnerScript* runner, VorlaEngineScripts::MonoBehaviourScript* container);
void TweenRunnerStartTween(TweenRunnerScript* runner, const ColorTweenScript& info);
void TweenRunnerStartTween(TweenRunnerScript* runner, const FloatTweenScript& info);
void TweenRunnerStopTween(TweenRunnerScript* runner);
} // namespace UIScripts
