#pragma once
// StandaloneInputModule: each frame sends the update event to the selected
// object, turns the navigation axes and the submit and cancel buttons into
// move, submit and cancel events, and every touch, or else the mouse, into
// press, release, click, drag, drop and scroll events. TouchInputModule is
// the older touch-only module that treats the mouse as one touch without a
// touch screen. Main thread.

#include "Scripts/UI/Events/PointerInputModule.h"

namespace UIScripts
{
struct StandaloneInputModuleScript
{
    PointerInputModuleScript base;
    float m_PrevActionTime;
    VorlaEngineScripts::Vector2Script m_LastMoveVector;
    int32_t m_ConsecutiveMoveCount;
    VorlaEngineScripts::Vector2Script m_LastMousePosition;
    VorlaEngineScripts::Vector2Script m_MousePosition;
    VorlaEngineScripts::GameObjectScript* m_CurrentFocusedGameObject;
    PointerEventDataScript* m_InputPointerEvent;
    DravikString* m_HorizontalAxis;
    DravikString* m_VerticalAxis;
    DravikString* m_SubmitButton;
    DravikString* m_CancelButton;
    float m_InputActionsPerSecond;
    float m_RepeatDelay;
    bool m_ForceModuleActive;
    static constexpr const char* kScriptClassName = "VorlaEngine.UI.StandaloneInputModule";
};
static_assert(offsetof(StandaloneInputModuleScript, m_CurrentFocusedGameObject) == 112);
static_assert(offsetof(StandaloneInputModuleScript, m_InputActionsPerSecond) == 160);

struct TouchInputModuleScript
{
    PointerInputModuleScript base;
    VorlaEngineScripts::Vector2Script m_LastMousePosition;
    VorlaEngineScripts::Vector2Script m_MousePosition;
    PointerEventDataScript* m_InputPointerEvent;
    bool m_ForceModuleActive;
    static constexpr const char* kScriptClassName = "VorlaEngine.UI.TouchInputModule";
};
static_assert(offsetof(TouchInputModuleScript, m_InputPointerEvent) == 96);

// Press and release of one pointer, shared by both modules; the touch form
// moves the hover itself. inputPointerEvent receives the data.
void HandlePointerPress(PointerInputModuleScript* module, PointerEventDataScript* data, bool touch, PointerEventDataScript*& inputPointerEvent);
void HandlePointerRelease(PointerInputModuleScript* module, PointerEventDataScript* data, bool touch,
                          PointerEventDataScript*& inputPointerEvent);
// Every direct touch of the frame; true when there was a touch.
bool ProcessTouches(PointerInputModuleScript* module, PointerEventDataScript*& inputPointerEvent);
float UnscaledTime();
// The engine's approximate equality with zero.
bool ApproximatelyZero(float value);
} // namespace UIScripts
