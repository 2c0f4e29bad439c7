/*
 * Latches requests from the shell and from the engine in flags and later turns each raised flag
 * into one call. Raising a flag twice before delivery still gives a single call. Both delivery
 * functions go through Deliver, and apart from the display update they call out through s_Hooks,
 * whose members are never null.
 */
#include "Runtime/Input/PlatformEvents.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Graphics/DisplayList.h"

namespace
{
bool _DisplaysUpdated = false;
bool _AVCaptureAuth = false;
bool _WillPause = false;
bool _WillResume = false;
bool _KeyboardShouldShow = false;
bool s_HideHomeButtonChanged = false;
bool s_DeferSystemGesturesChanged = false;

void SendApplicationPauseToEveryone(bool paused)
{
    MessageData data;
    data.SetData(paused, TypeOf<bool>());
    SendMessageToEveryone(kPlayerPause, data);
}
void NoEvent() {}

PlatformEventHooks s_Hooks = {&SendApplicationPauseToEveryone, &NoEvent, &NoEvent, &NoEvent, &NoEvent};

// Runs the step when the flag is raised and lowers the flag afterwards.
template<class Step>
void Deliver(bool& flag, Step step)
{
    // The flag drops after the step, not before it, so a raise of the same flag from inside its
    // own step is absorbed, and IsPauseScheduled still answers true while the pause message goes
    // out.
    if (!flag)
        return;
    step();
    flag = false;
}
} // namespace

void SetPlatformEventHooks(const PlatformEventHooks& hooks)
{
    // Each member falls back on its own, so delivery can call through the table without testing
    // for null.
    s_Hooks.sendApplicationPause = hooks.sendApplicationPause ? hooks.sendApplicationPause : &SendApplicationPauseToEveryone;
    s_Hooks.fireAVCaptureAuth = hooks.fireAVCaptureAuth ? hooks.fireAVCaptureAuth : &NoEvent;
    s_Hooks.keyboardShow = hooks.keyboardShow ? hooks.keyboardShow : &NoEvent;
    s_Hooks.notifyHideHomeButtonChange = hooks.notifyHideHomeButtonChange ? hooks.notifyHideHomeButtonChange : &NoEvent;
    s_Hooks.notifyDeferSystemGesturesChange =
        hooks.notifyDeferSystemGesturesChange ? hooks.notifyDeferSystemGesturesChange : &NoEvent;
}

const PlatformEventHooks& GetPlatformEventHooks()
{
    return s_Hooks;
}

namespace iphone
{
void ShouldFireDisplaysUpdated() { _DisplaysUpdated = true; }
void ShouldFireAVCaptureAuth() { _AVCaptureAuth = true; }
void ShouldFireWillPause() { _WillPause = true; }
void ShouldFireWillResume() { _WillResume = true; }
bool IsPauseScheduled() { return _WillPause; }
bool IsResumeScheduled() { return _WillResume; }

void DeliverPlatformEvents()
{
    Deliver(_DisplaysUpdated, [] { FireDisplaysUpdated(); });
    Deliver(_AVCaptureAuth, [] { s_Hooks.fireAVCaptureAuth(); });
    // When both flags are up, the hook gets true and then false, whichever was raised first, so
    // the engine ends up resumed.
    Deliver(_WillPause, [] { s_Hooks.sendApplicationPause(true); });
    Deliver(_WillResume, [] { s_Hooks.sendApplicationPause(false); });
}

void ShouldShowKeyboard() { _KeyboardShouldShow = true; }
void ShouldNotifyHideHomeButtonChange() { s_HideHomeButtonChanged = true; }
void ShouldNotifyDeferSystemGesturesChange() { s_DeferSystemGesturesChanged = true; }

void DeliverVorlaUIEvents()
{
    Deliver(_KeyboardShouldShow, [] { s_Hooks.keyboardShow(); });
    Deliver(s_HideHomeButtonChanged, [] { s_Hooks.notifyHideHomeButtonChange(); });
    Deliver(s_DeferSystemGesturesChanged, [] { s_Hooks.notifyDeferSystemGesturesChange(); });
}
} // namespace iphone

void VorlaDeliverUIEvents()
{
    iphone::DeliverVorlaUIEvents();
}
