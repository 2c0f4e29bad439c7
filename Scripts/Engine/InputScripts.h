#pragma once
// Script side of input: Input's reads of the frame's keys, mouse, touches and
// composition, the Touch value and the on-screen keyboard handle. Main thread;
// a keyboard's finalizer runs on the finalizer thread and only destroys it.

#include "Scripts/Engine/EngineScriptClasses.h"
#include "Scripts/Engine/MathScripts.h"

namespace VorlaEngineScripts
{
// 68 bytes, the native touch record's layout.
struct TouchScript
{
    int32_t m_FingerId;
    Vector2Script m_Position;
    Vector2Script m_RawPosition;
    Vector2Script m_PositionDelta;
    float m_TimeDelta;
    int32_t m_TapCount;
    int32_t m_Phase;
    int32_t m_Type;
    float m_Pressure;
    float m_maximumPossiblePressure;
    float m_Radius;
    float m_RadiusVariance;
    float m_AltitudeAngle;
    float m_AzimuthAngle;
    static constexpr const char* kScriptClassName = "VorlaEngine.Touch";
};
static_assert(sizeof(TouchScript) == 68);
static_assert(offsetof(TouchScript, m_Phase) == 36);
static_assert(offsetof(TouchScript, m_AzimuthAngle) == 64);

struct TouchScreenKeyboardScript
{
    DravikObject header;
    void* m_Ptr;   // the native keyboard, null once destroyed
    static constexpr const char* kScriptClassName = "VorlaEngine.TouchScreenKeyboard";
};
static_assert(offsetof(TouchScreenKeyboardScript, m_Ptr) == 16);

TouchScript InputGetTouch(int32_t index);
int32_t InputTouchCount();
TouchScreenKeyboardScript* OpenTouchScreenKeyboard(DravikString* text, int32_t keyboardType, bool autocorrection, bool multiline, bool secure,
                                                   bool alert, DravikString* placeholder);

std::span<const DravikClassDefinition> GetInputScriptClasses();
} // namespace VorlaEngineScripts
