#pragma once
// System events reach the shell at any time but the engine reacts only inside
// a frame: the shell raises one-byte flags and the player loop delivers each
// raised flag once per frame in a fixed order. A second set of flags carries
// the engine's requests for shell UI work, done at the start of each frame.
// Main thread only; no locks.

// What delivery calls in the camera and the shell, which install themselves
// at start-up. Until then no UI work is done.
struct PlatformEventHooks
{
    // "OnApplicationPause" with the value to every active game object; that
    // is also what a null member means.
    void (*sendApplicationPause)(bool paused);
    void (*fireAVCaptureAuth)();
    void (*keyboardShow)();
    void (*notifyHideHomeButtonChange)();
    void (*notifyDeferSystemGesturesChange)();
};
// Null members fall back to the defaults above.
void SetPlatformEventHooks(const PlatformEventHooks& hooks);
// What is installed now, so that each installer replaces only its own members.
const PlatformEventHooks& GetPlatformEventHooks();

namespace iphone
{
void ShouldFireDisplaysUpdated();
void ShouldFireAVCaptureAuth();
void ShouldFireWillPause();
void ShouldFireWillResume();
bool IsPauseScheduled();
bool IsResumeScheduled();

// Displays updated, camera authorisation, will-pause, will-resume, in that
// order; each flag is lowered right after its step, so a later flag raised
// during an earlier step goes in this pass and an earlier one waits a frame.
void DeliverPlatformEvents();

void ShouldShowKeyboard();
void ShouldNotifyHideHomeButtonChange();
void ShouldNotifyDeferSystemGesturesChange();
// Keyboard, home indicator, system-gesture deferral, in that order.
void DeliverVorlaUIEvents();
} // namespace iphone

void VorlaDeliverUIEvents();
