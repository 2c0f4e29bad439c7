#pragma once
// Touch events folded into the engine's per-frame touch list, and a mouse
// simulated from that list. The shell hands over each platform touch event as
// plain records; InputProcess ends the input frame and takes the snapshot
// that scripts read. Main thread only.

#include "Runtime/Math/Vector2.h"

#include <cstdint>

enum TouchPhase : int32_t
{
    kTouchBegan = 0,
    kTouchMoved = 1,
    kTouchStationary = 2,
    kTouchEnded = 3,
    kTouchCanceled = 4,
};

// The record scripts see.
struct Touch
{
    int32_t fingerId;
    Vector2f position;
    Vector2f rawPosition;
    Vector2f positionDelta;
    float timeDelta;
    int32_t tapCount;
    int32_t phase;
    int32_t type;
    float pressure;
    float maximumPossiblePressure;
    float radius;
    float radiusVariance;
    float altitudeAngle;
    float azimuthAngle;
};
static_assert(sizeof(Touch) == 68, "scripts read touches as 68-byte records");

enum { kMaxTouchCount = 128 };

// Where a platform touch lies, measured in one view.
struct TouchLocationInView
{
    Vector2f location;
    Vector2f previousLocation;
    Vector2f preciseLocation;
    Vector2f precisePreviousLocation;
    float azimuthAngle;
    // The view's bounds size in points.
    Vector2f boundsSize;
};

// One platform touch as an event reports it. The identity stays the same
// for the life of the touch.
struct PlatformTouch
{
    const void* identity;
    const void* view;
    int32_t phase;
    double timestamp;
    int32_t tapCount;
    // 0 direct, 1 indirect, 2 stylus.
    int32_t type;
    float force;
    float maximumPossibleForce;
    float majorRadius;
    float majorRadiusTolerance;
    float altitudeAngle;
    TouchLocationInView inOwnView;
    TouchLocationInView inMainView;
};

// What touch processing asks of the shell, which installs it at start-up.
// Until then there is no force or stylus touch support, multi-touch is off
// and nothing happens for joysticks and device orientation.
struct TouchPlatformHooks
{
    bool (*isForceTouchSupported)();
    bool (*isStylusTouchSupported)();
    bool (*isMultiTouchEnabled)();
    // The game-controller update run at the end of each input frame.
    void (*updateJoystickData)();
    void (*shutdownDeviceOrientation)();
    // At input shutdown: no more motion samples are sent to the engine, and
    // those on their way have arrived (the engine's clean-up follows, and
    // nothing may touch its memory while it is taken down).
    void (*stopMotionSamples)();
};
// Null members fall back to the defaults above.
void SetTouchPlatformHooks(const TouchPlatformHooks& hooks);
// What is installed now, so that each installer replaces only its own members.
const TouchPlatformHooks& GetTouchPlatformHooks();

namespace iphone
{
// Folds one event: the changed touches, and every touch the event knows.
// A tracked touch missing from allTouches without an end is cancelled.
void OnProcessTouchEvents(const PlatformTouch* changed, int changedCount, const void* const* allTouches,
                          int allTouchCount);
// 0 ignores the view's touches, 1 measures them in the main view, any other
// value in their own view.
void SetTouchPolicy(const void* view, int policy);
uint32_t GetEventFrame();
// Measured with precise locations when on and the touch is a stylus.
extern bool gEnableStylusTouch;
} // namespace iphone

void InputInit();
void ResetTouches();
// Ends one input frame: deferred ends, stationary touches, the snapshot,
// release of ended touches, then the simulated mouse and the joysticks.
void InputProcess();
void InputShutdown();
void ResetInput();
void ResetInputAfterPause();

uint32_t GetTouchCount();
// False, and nothing copied, for an index not below the count.
bool GetTouch(unsigned index, Touch& touch);
// Snapshot touches that are neither ended, cancelled nor indirect.
int GetActiveTouchCount();
bool IsTouchSupported();
bool GetMousePresent();
bool IsMultiTouchEnabled();
bool IsTouchPressureSupported();

// Screen pixels, origin bottom-left, from a location in a view of that size.
Vector2f AdaptTouchPosition(const Vector2f& location, const Vector2f& viewBoundsSize);
void SimulateMouseInput(int displayIndex);
