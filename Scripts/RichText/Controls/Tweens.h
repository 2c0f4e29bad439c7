#pragma once
// The rich-text package's own tweens: colour and float records that report
// each intermediate value through their event, the runner that plays one at
// a time as a coroutine of its host behaviour (the final value at once when
// the host is inactive), the set-if-changed setters and the caret record.
// Main thread.

#include "Scripts/Engine/EventScripts.h"
#include "Scripts/Engine/GameObjectScripts.h"
#include "Scripts/Engine/GeometryScripts.h"
#include "Scripts/RichText/Core/TextHitTesting.h"
#include "Scripts/UI/Utility/SetPropertyUtility.h"

#include <cstdint>
#include <span>

namespace Scrivo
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
    static constexpr const char* kScriptClassName = "Scrivo.ColorTween";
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
    static constexpr const char* kScriptClassName = "Scrivo.FloatTween";
};
static_assert(offsetof(FloatTweenScript, m_Duration) == 16);

// Reports the value at the fraction (clamped to 0..1); nothing without a target event.
void ColorTweenValue(ColorTweenScript& tween, float percentage);
void FloatTweenValue(FloatTweenScript& tween, float percentage);
// Adds a VorlaAction<Color> (or <float>) listener, making the event first.
void ColorTweenAddOnChangedCallback(ColorTweenScript& tween, DravikObject* action);
void FloatTweenAddOnChangedCallback(FloatTweenScript& tween, DravikObject* action);

// TweenRunner<T>; m_Tween keeps the last started coroutine until the next start or stop.
struct TweenRunnerScript
{
    DravikObject header;
    VorlaEngineScripts::MonoBehaviourScript* m_CoroutineContainer;
    DravikObject* m_Tween;
};

TweenRunnerScript* NewColorTweenRunner();
TweenRunnerScript* NewFloatTweenRunner();
void TweenRunnerInit(TweenRunnerScript* runner, VorlaEngineScripts::MonoBehaviourScript* host);
void TweenRunnerStartTween(TweenRunnerScript* runner, const ColorTweenScript& info);
void TweenRunnerStartTween(TweenRunnerScript* runner, const FloatTweenScript& info);
void TweenRunnerStopTween(TweenRunnerScript* runner);

// Set-if-changed: false and nothing stored when equal, else stored and true.
// The comparisons are the UI framework's: exact colour channels, the value
// type's own equality, and the stored object's managed Equals (a destroyed
// engine object equals null).
inline bool SetColor(VorlaEngineScripts::ColorScript& current, VorlaEngineScripts::ColorScript value)
{
    return UIScripts::SetColor(current, value);
}

template<class T>
    requires std::is_arithmetic_v<T> || std::is_enum_v<T>
bool SetStruct(T& current, T value)
{
    return UIScripts::SetStruct(current, value);
}

// Records that define operator== (their Equals).
template<class T>
bool SetEquatableStruct(T& current, const T& value)
{
    if (current == value)
        return false;
    current = value;
    return true;
}

template<class T>
bool SetClass(T*& current, T* value)
{
    return UIScripts::SetClass(current, value);
}

struct CaretInfoScript
{
    int32_t index;
    int32_t position;   // CaretPosition
    static constexpr const char* kScriptClassName = "Scrivo.CaretInfo";
};
static_assert(sizeof(CaretInfoScript) == 8);

std::span<const DravikClassDefinition> GetTweenScriptClasses();
} // namespace Scrivo
