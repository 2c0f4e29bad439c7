/*
 * Fills nine player-loop callback slots with small functions that forward to the input, screen,
 * GUI event, platform event and web scripting services. Steps that work through a manager pointer
 * fetch it on each call and do nothing while it is null. The pre-update step records whether a
 * text field has the keyboard, and a post-late-update step compares against that record.
 * Registering also installs the input clock and the resolution hook; unregistering sets the same
 * slots and both hooks back to null.
 */
#include "Runtime/Misc/ShellServicesPlayerLoopSteps.h"

#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/PlatformEvents.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Utilities/Argv.h"
#include "Runtime/WebScripting/WebScripting.h"

namespace
{
// Whether a text field had the keyboard at pre-update.
bool s_TextFieldInputAtPreUpdate = false;

void ProcessMouseInWindow()
{
    ScreenManager* screen = GetScreenManagerPtr();
    if (screen != nullptr && !IsBatchmode())
        screen->UpdateCursorInsideWindowFromInputManager();
}

void UpdateInputManager()
{
    InputManager* input = GetInputManagerPtr();
    if (input != nullptr && IsWorldPlayingThisFrame())
        input->ProcessInput();
}

void DeliverIosPlatformEvents()
{
    iphone::DeliverPlatformEvents();
}

void CheckTexFieldInput()
{
    const InputManager* input = GetInputManagerPtr();
    // A missing manager counts as no text field, so the flag is rewritten on each call and never
    // carries over from an earlier frame.
    s_TextFieldInputAtPreUpdate = input != nullptr && input->GetTextFieldInput();
}

void ProcessWebSendMessages()
{
    WebScripting::Get().ProcessSendMessages();
}

void UpdateResolution()
{
    ScreenManager* screen = GetScreenManagerPtr();
    if (screen != nullptr && screen->SetRequestedResolution())
    {
        // The resolution has just changed: the frame drawn before the change is not to be
        // presented, and the next one counts as a first frame.
        SetHasFrameToPresent(false);
        SetIsFirstFrame(true);
    }
}

void InputEndFrame()
{
    if (InputManager* input = GetInputManagerPtr())
        input->InputEndFrame();
}

void GUIClearEvents()
{
    GetGUIEventManager().ClearEvents();
}

// A text field that took the keyboard during the frame starts from rest.
void ResetInputAxis()
{
    InputManager* input = GetInputManagerPtr();
    if (input != nullptr && input->GetTextFieldInput() && !s_TextFieldInputAtPreUpdate)
        input->ResetInputAxes();
}

// Applied quality settings turn the current screen state into a fresh request.
void ReapplyRequestedResolution()
{
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->ReapplyRequestedResolution();
}

void SetReapplyRequestedResolution(void (*reapply)())
{
    // The hooks are read, changed in one field and written back, so that the other hooks stay
    // installed.
    QualitySettingsHooks hooks = GetQualitySettingsHooks();
    hooks.reapplyRequestedResolution = reapply;
    SetQualitySettingsHooks(hooks);
}

// Reads the active clock, so input processed inside a fixed step gets the fixed step length.
// Without a time manager the answer is 0.
float ActiveClockDeltaTime()
{
    const TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetDeltaTime() : 0.0f;
}

// The one list of slots and their steps, shared by registering and unregistering. A pair added
// here is both set and cleared.
template<class Assign>
void AllSlots(Assign assign)
{
    assign(gPlayerLoopCallbacks.EarlyUpdate.ProcessMouseInWindow, &ProcessMouseInWindow);
    assign(gPlayerLoopCallbacks.EarlyUpdate.UpdateInputManager, &UpdateInputManager);
    assign(gPlayerLoopCallbacks.EarlyUpdate.DeliverIosPlatformEvents, &DeliverIosPlatformEvents);
    assign(gPlayerLoopCallbacks.PreUpdate.CheckTexFieldInput, &CheckTexFieldInput);
    assign(gPlayerLoopCallbacks.PostLateUpdate.ProcessWebSendMessages, &ProcessWebSendMessages);
    assign(gPlayerLoopCallbacks.PostLateUpdate.UpdateResolution, &UpdateResolution);
    assign(gPlayerLoopCallbacks.PostLateUpdate.InputEndFrame, &InputEndFrame);
    assign(gPlayerLoopCallbacks.PostLateUpdate.GUIClearEvents, &GUIClearEvents);
    assign(gPlayerLoopCallbacks.PostLateUpdate.ResetInputAxis, &ResetInputAxis);
}
} // namespace

void RegisterShellServicesPlayerLoopSteps()
{
    AllSlots([](PlayerLoopStep& slot, PlayerLoopStep step) { slot = step; });
    SetInputDeltaTimeSource(&ActiveClockDeltaTime);
    SetReapplyRequestedResolution(&ReapplyRequestedResolution);
}

void UnregisterShellServicesPlayerLoopSteps()
{
    AllSlots([](PlayerLoopStep& slot, PlayerLoopStep) { slot = nullptr; });
    SetInputDeltaTimeSource(nullptr);
    SetReapplyRequestedResolution(nullptr);
}
