/*
 * Turns device motion, game controller and location readings into engine input. InstallSensors
 * hangs the entry points on the engine's hook tables: motion starts once, is pushed every frame,
 * controllers are polled at the end of the input frame, and shutdown stops the samples before
 * cleanup frees their owners. Device vectors, attitude and headings pass through the reorient
 * functions, which read the interface orientation on the main thread. Accelerometer samples arrive
 * on their own queue, so they use the copy of that orientation kept in an atomic. Controller state
 * goes out twice, once per joystick and once merged over all controllers.
 */
#include "Classes/iPhone_Sensors.h"

#include "Classes/EngineEntryPoints.h"
#include "Classes/InputForwarding.h"
#include "Classes/UI/VorlaView.h"
#include "Classes/VorlaAppController.h"
#include "Classes/VorlaSettings.h"
#include "Platform/CoreMotion/CMMotionManager.h"
#include "Platform/Foundation/AssertionHandler.h"
#include "Platform/Foundation/OperationQueue.h"
#include "Platform/GameController/GCController.h"
#include "Platform/UIKit/UIDevice.h"
#include "PlatformDependent/iPhonePlayer/DeviceInfo.h"
#include "PlatformDependent/iPhonePlayer/ShellPaths.h"
#include "Runtime/Input/Touch.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>

bool gCompensateSensors = true;
LocationServiceInfo gLocationServiceStatus;

namespace
{
using coremotion::CMMotionManager;
using gamecontroller::GCController;
using gamecontroller::GCControllerButtonInput;
using gamecontroller::GCControllerClass;

int PortraitOrientation()
{
    return 1;
}
// Never null, because SetSensorsOrientationSource puts PortraitOrientation in place of a null
// argument. CurrentOrientation relies on this and calls it unchecked.
int (*s_OrientationSource)() = &PortraitOrientation;
// The orientation the main thread read last: the motion queue turns its
// samples by it rather than reading the view from its own thread.
std::atomic<int> s_MotionQueueOrientation{1};

// The main view's content orientation; portrait before there is one.
int MainViewOrientation()
{
    const VorlaView* view = VorlaView::mainView();
    return view != nullptr ? static_cast<int>(view->contentOrientation()) : 1;
}

// Main thread.
int CurrentOrientation()
{
    const int orientation = s_OrientationSource();
    // Relaxed order is enough, since the integer is the only thing handed over and no other data
    // is published with it.
    s_MotionQueueOrientation.store(orientation, std::memory_order_relaxed);
    return orientation;
}

// Takes the orientation as an argument and never touches the view, so the motion queue can call it
// too. Each case is a turn about the z axis, which leaves z unchanged: with orientation 3, (0, -1,
// 0) becomes (1, 0, 0).
Vector3f ReorientFor(int orientation, float x, float y, float z)
{
    if (!gCompensateSensors)
        return Vector3f(x, y, z);
    switch (orientation)
    {
        case 2:
            return Vector3f(-x, -y, z);
        case 3:
            return Vector3f(-y, x, z);
        case 4:
            return Vector3f(y, -x, z);
        default:
            return Vector3f(x, y, z);
    }
}

// Both are owned here, created by VorlaCoreMotionStart and deleted by SensorsCleanup. Null means
// motion has not started or has been cleaned up, and the readers check for it.
CMMotionManager* sMotionManager = nullptr;
foundation::OperationQueue* sMotionQueue = nullptr;
// Zero asks for the fastest rate.
float sUpdateInterval = 0.0f;

// Indexed by quarter turns, not by orientation number: orientation 3 uses entry 1, orientation 2
// uses entry 2 and orientation 4 uses entry 3. Each entry turns the opposite way to the matching
// case in ReorientFor. For orientation 3 the vector turns by plus 90 degrees, while entry 1 is
// minus 90, as a quaternion and its negation are the same rotation.
const Quaternionf gQuatRot[4] = {
    Quaternionf(0.0f, 0.0f, 0.0f, 1.0f),
    Quaternionf(0.0f, 0.0f, 0.70710677f, -0.70710677f),
    Quaternionf(0.0f, 0.0f, 1.0f, 0.0f),
    Quaternionf(0.0f, 0.0f, -0.70710677f, -0.70710677f),
};

enum
{
    BTN_COUNT = 17,
    kMaxPausedJoysticks = 4,
};

GCControllerClass* gGameControllerClass = nullptr;
bool gJoysticksInited = false;
bool gPausedJoysticks[kMaxPausedJoysticks] = {};
struct AggregatedKey
{
    int32_t keyCode;
    bool pressed;
};
// One entry per button number, merged over all controllers. The key codes are looked up once in
// VorlaInitJoysticks, while the pressed flags are rebuilt on each VorlaUpdateJoystickData.
AggregatedKey gAggregatedJoystickState[BTN_COUNT] = {};

Quaternionf s_LastAttitude(0.0f, 0.0f, 0.0f, 1.0f);
// Starts at zero, so the first simulated rate is divided by the whole time since 2001 and comes
// out practically zero instead of as a jump.
double s_LastAttitudeTime = 0.0;

// The clock of the system's date: seconds since 1 January 2001.
double TimeIntervalSinceReferenceDate()
{
    // Moves the origin from 1970 to 2001: a Unix time of 978307260 gives 60.
    const double unix = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    return unix - 978307200.0;
}

// Narrows the platform's doubles to the engine's floats. It reads the orientation source on the
// way, so it belongs on the main thread only.
Vector3f Reorient(double x, double y, double z)
{
    return VorlaReorientVector3(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
}

void SetJoystickButtonState(int joystick, int button, bool held)
{
    // The button number indexes the merged table below, so one past the end is reported and
    // dropped before any key is set.
    if (button >= BTN_COUNT)
    {
        foundation::HandleAssertionFailure("buttonNum < BTN_COUNT");
        return;
    }
    const core::string name = Format("joystick %d button %d", joystick, button);
    VorlaSetKeyState(VorlaStringToKey(name.c_str()), held);
    // Or-ed, not assigned, so that a controller polled later with the button up does not cancel
    // one that holds it. The key set just above is the controller's own: joystick 1 with button 14
    // sets "joystick 1 button 14", and the merged "joystick button 14" follows after all
    // controllers are polled.
    gAggregatedJoystickState[button].pressed |= held;
}

void ReportJoystickButton(int joystick, int button, const GCControllerButtonInput& input)
{
    SetJoystickButtonState(joystick, button, input.isPressed);
    // The analog pressure is reported as the axis with the same number as the button, so a
    // half-pulled left trigger shows as button 10 and also as a value on axis 10.
    VorlaSetJoystickPosition(joystick, button, input.value);
}

// A template because the two pad profiles are separate types that name these controls alike. The
// triggers are left to the caller, since only the extended profile is read for them.
template<class Pad>
void ReportCommonButtons(int joystick, const Pad& pad)
{
    ReportJoystickButton(joystick, 4, pad.dpad.up);
    ReportJoystickButton(joystick, 5, pad.dpad.right);
    ReportJoystickButton(joystick, 6, pad.dpad.down);
    ReportJoystickButton(joystick, 7, pad.dpad.left);
    ReportJoystickButton(joystick, 14, pad.buttonA);
    ReportJoystickButton(joystick, 13, pad.buttonB);
    ReportJoystickButton(joystick, 12, pad.buttonY);
    ReportJoystickButton(joystick, 15, pad.buttonX);
    ReportJoystickButton(joystick, 8, pad.leftShoulder);
    ReportJoystickButton(joystick, 9, pad.rightShoulder);
}

void SetAxes(int joystick, int firstAxis, const float* values, int count)
{
    for (int i = 0; i < count; ++i)
        VorlaSetJoystickPosition(joystick, firstAxis + i, values[i]);
}

// Controllers without attitude and rotation rate: the rotation from gravity
// to straight down, and a rate from its change since the last call.
void SimulateAttitudeViaGravityVector(int joystick, const gamecontroller::GCVector3& gravity)
{
    const Quaternionf q = QuatRotationFromTo(
        Vector3f(static_cast<float>(gravity.x), static_cast<float>(gravity.y), static_cast<float>(gravity.z)),
        Vector3f(0.0f, 0.0f, -1.0f));
    const double now = TimeIntervalSinceReferenceDate();
    const Quaternionf last = s_LastAttitude;
    // Dividing the conjugate by the squared length gives the true inverse even if rounding has
    // left the quaternion slightly off unit length. The product d is then the change since the
    // last call, with last * d equal to q.
    const Quaternionf inverse = Conjugate(last) / Dot(last, last);
    const Quaternionf d = inverse * q;
    // Splits the change into turns about y, x and z. A quarter turn about y has d.y and d.w at
    // 0.7071, so this becomes atan2(1, 0), or about 1.571 radians.
    const float e1 = std::atan2(2.0f * (d.w * d.y + d.x * d.z), 1.0f - 2.0f * (d.y * d.y + d.x * d.x));
    // Rounding can take the sine a hair past 1.
    const float e2 = std::asin(std::clamp(2.0f * (d.w * d.x - d.y * d.z), -1.0f, 1.0f));
    const float e3 = std::atan2(2.0f * (d.w * d.z + d.y * d.x), 1.0f - 2.0f * (d.x * d.x + d.z * d.z));
    const double elapsed = s_LastAttitudeTime - now;
    // Two polls within one clock tick give no rate rather than an infinite one.
    const float k = elapsed != 0.0 ? static_cast<float>(1.0 / elapsed) : 0.0f;
    const float rates[3] = {k * e1, k * e2, k * e3};
    const float attitude[4] = {q.x, q.y, q.z, q.w};
    SetAxes(joystick, 21, rates, 3);
    SetAxes(joystick, 24, attitude, 4);
    s_LastAttitude = q;
    s_LastAttitudeTime = now;
}

void PollController(GCController& controller, int index)
{
    // Engine joysticks count from 1 while the controller list counts from 0.
    const int joystick = index + 1;
    // Installed only when the controller has no handler yet, so polling it every frame does not
    // replace it each time.
    if (!controller.controllerPausedHandler)
    {
        controller.controllerPausedHandler = [](GCController& paused) {
            if (gGameControllerClass == nullptr)
                return;
            const std::vector<GCController*>& list = gGameControllerClass->controllers;
            // The position is looked up when pause is pressed, not captured at installation,
            // because the list can have changed by then. A controller no longer listed, or listed
            // beyond the fourth place, is ignored.
            const auto found = std::find(list.begin(), list.end(), &paused);
            const long at = found - list.begin();
            if (found != list.end() && at < kMaxPausedJoysticks)
                gPausedJoysticks[at] = !gPausedJoysticks[at];
        };
    }

    // The extended profile wins when a controller offers both, so the common buttons are reported
    // only once per poll.
    if (controller.extendedGamepad)
    {
        const gamecontroller::GCExtendedGamepad& pad = *controller.extendedGamepad;
        // The y axes are negated because the engine's joystick axis grows downwards: a stick
        // pushed fully up reads 1 and is sent as -1.
        const float axes[4] = {pad.leftThumbstick.xAxis.value, -pad.leftThumbstick.yAxis.value,
                               pad.rightThumbstick.xAxis.value, -pad.rightThumbstick.yAxis.value};
        SetAxes(joystick, 0, axes, 4);
        ReportCommonButtons(joystick, pad);
        ReportJoystickButton(joystick, 10, pad.leftTrigger);
        ReportJoystickButton(joystick, 11, pad.rightTrigger);
    }
    else if (controller.gamepad)
    {
        const gamecontroller::GCGamepad& pad = *controller.gamepad;
        // Without thumbsticks the directional pad stands in for the main stick, and it is still
        // reported as buttons 4 to 7 as well.
        const float axes[2] = {pad.dpad.xAxis.value, -pad.dpad.yAxis.value};
        SetAxes(joystick, 0, axes, 2);
        ReportCommonButtons(joystick, pad);
    }

    // Independent of the pad profile. These values go out in the controller's own axes and are not
    // turned by the interface orientation, which describes the device's screen.
    if (controller.motion)
    {
        const gamecontroller::GCMotion& motion = *controller.motion;
        // A controller that cannot answer the question is read directly. Only one that answers no
        // gets its attitude worked out from gravity.
        if (!motion.respondsToHasAttitudeAndRotationRate || motion.hasAttitudeAndRotationRate)
        {
            const float rates[3] = {static_cast<float>(motion.rotationRate.x), static_cast<float>(motion.rotationRate.y),
                                    static_cast<float>(motion.rotationRate.z)};
            const float attitude[4] = {static_cast<float>(motion.attitude.x), static_cast<float>(motion.attitude.y),
                                       static_cast<float>(motion.attitude.z), static_cast<float>(motion.attitude.w)};
            SetAxes(joystick, 21, rates, 3);
            SetAxes(joystick, 24, attitude, 4);
        }
        else
            SimulateAttitudeViaGravityVector(joystick, motion.gravity);
        const float gravity[3] = {static_cast<float>(motion.gravity.x), static_cast<float>(motion.gravity.y),
                                  static_cast<float>(motion.gravity.z)};
        const float user[3] = {static_cast<float>(motion.userAcceleration.x),
                               static_cast<float>(motion.userAcceleration.y),
                               static_cast<float>(motion.userAcceleration.z)};
        SetAxes(joystick, 15, gravity, 3);
        SetAxes(joystick, 18, user, 3);
    }

    // Pause comes as an event without a release, so button 0 is held for one poll: the handler
    // sets the flag, this poll reports it and clears it, and the next reports the button up.
    // Controllers from the fifth on have no flag and report it up.
    const bool paused = index < kMaxPausedJoysticks && gPausedJoysticks[index];
    SetJoystickButtonState(joystick, 0, paused);
    if (index < kMaxPausedJoysticks)
        gPausedJoysticks[index] = false;
}
} // namespace

void SetSensorsOrientationSource(int (*currentOrientation)())
{
    s_OrientationSource = currentOrientation != nullptr ? currentOrientation : &PortraitOrientation;
    // Reads the new source at once, so the motion queue does not keep turning samples by the old
    // source's answer until the next frame.
    CurrentOrientation();
}

Vector3f VorlaReorientVector3(float x, float y, float z)
{
    // The orientation is read even while compensation is off, which keeps the motion queue's copy
    // fresh on every call.
    return ReorientFor(CurrentOrientation(), x, y, z);
}

Quaternionf VorlaReorientQuaternion(float x, float y, float z, float w)
{
    const Quaternionf q(x, y, z, w);
    if (!gCompensateSensors)
        return q;
    switch (CurrentOrientation())
    {
        case 3:
            return q * gQuatRot[1];
        case 2:
            return q * gQuatRot[2];
        case 4:
            return q * gQuatRot[3];
        default:
            return q;
    }
}

float VorlaReorientHeading(float degrees)
{
    if (!gCompensateSensors)
        return degrees;
    float offset = 0.0f;
    switch (CurrentOrientation())
    {
        case 2:
            offset = -180.0f;
            break;
        case 3:
            offset = -270.0f;
            break;
        case 4:
            offset = -90.0f;
            break;
        default:
            break;
    }
    // Adding 360 first keeps the sum from going negative, as fmod would keep the sign. In
    // orientation 3 a heading of 10 gives 10 + 360 - 270 = 100, and in orientation 2 a heading of
    // 200 gives 380, which wraps to 20.
    return std::fmod(degrees + 360.0f + offset, 360.0f);
}

Quaternionf QuatRotationFromTo(const Vector3f& a, const Vector3f& b)
{
    const float kEpsilon = 1.1920929e-7f;
    // A vector of no length has no direction and cannot be normalized, so a zero gravity reading
    // yields no rotation.
    if (Magnitude(a) < kEpsilon || Magnitude(b) < kEpsilon)
        return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    const Vector3f from = Normalize(a);
    const Vector3f to = Normalize(b);
    const float d = Dot(from, to);
    if (d >= 0.999999f)
        return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    if (d < -0.999999f)
        return Quaternionf(0.0f, 0.0f, 1.0f, 0.0f);
    // With d the cosine of the angle, s is twice the cosine of half the angle, so the cross
    // product over s has the sine of half the angle as its length and s / 2 is w. From (1, 0, 0)
    // to (0, 1, 0), d is 0, s is 1.4142 and the result is (0, 0, 0.7071, 0.7071). The checks above
    // keep s at about 0.0014 or more, so the division stays finite.
    const float s = std::sqrt(2.0f * (1.0f + d));
    const Vector3f axis = Cross(from, to) / s;
    return Normalize(Quaternionf(axis.x, axis.y, axis.z, s / 2.0f));
}

extern "C" {
void VorlaCoreMotionStart()
{
    if (sMotionQueue == nullptr)
        sMotionQueue = new foundation::OperationQueue();
    // Remembered before the manager is created, so that a repeated start does not register the
    // accelerometer handler a second time. After SensorsCleanup the manager is null again and the
    // next start registers it anew.
    const bool existed = sMotionManager != nullptr;
    if (!existed)
        sMotionManager = new CMMotionManager();

    if (gEnableGyroscope)
    {
        if (sMotionManager->isGyroAvailable())
        {
            sMotionManager->startGyroUpdates();
            sMotionManager->setGyroUpdateInterval(sUpdateInterval);
        }
        if (sMotionManager->isDeviceMotionAvailable())
        {
            sMotionManager->startDeviceMotionUpdates();
            sMotionManager->setDeviceMotionUpdateInterval(sUpdateInterval);
        }
    }

    const int frequency = VorlaGetAccelerometerFrequency();
    // The frequency must be above zero because the interval is its reciprocal: 60 gives about
    // 0.0167 seconds.
    if (!existed && sMotionManager->isAccelerometerAvailable() && frequency > 0)
    {
        // Refreshes the shared orientation before the first sample can arrive. The handler must
        // not call VorlaReorientVector3, which would read the view from the queue's thread.
        CurrentOrientation();
        sMotionManager->startAccelerometerUpdatesToQueue(sMotionQueue, [](const coremotion::CMAccelerometerData& data) {
            const Vector3f a = ReorientFor(s_MotionQueueOrientation.load(std::memory_order_relaxed),
                                           static_cast<float>(data.acceleration.x),
                                           static_cast<float>(data.acceleration.y),
                                           static_cast<float>(data.acceleration.z));
            VorlaDidAccelerate(a.x, a.y, a.z, data.timestamp);
        });
        sMotionManager->setAccelerometerUpdateInterval(1.0f / static_cast<float>(frequency));
    }
}

void StopMotionSamples()
{
    // Stop first, then wait: in the other order new samples could join the queue after the wait
    // had ended. The manager and queue stay allocated until SensorsCleanup.
    if (sMotionManager != nullptr)
        sMotionManager->stopAccelerometerUpdates();
    if (sMotionQueue != nullptr)
        sMotionQueue->WaitUntilAllOperationsAreFinished();
}

void SensorsCleanup()
{
    if (sMotionManager != nullptr)
    {
        sMotionManager->stopGyroUpdates();
        sMotionManager->stopDeviceMotionUpdates();
        sMotionManager->stopAccelerometerUpdates();
        // The manager goes before the queue, because it delivers its samples into that queue.
        // Clearing both pointers makes a second call harmless and lets a later start build them
        // again.
        delete sMotionManager;
        sMotionManager = nullptr;
    }
    // Samples already queued still run before the queue's thread ends.
    delete sMotionQueue;
    sMotionQueue = nullptr;
}

int VorlaIsGyroAvailable()
{
    return sMotionManager != nullptr && sMotionManager->isGyroAvailable();
}

void VorlaUpdateGyroData()
{
    std::optional<coremotion::CMGyroData> gyro;
    std::optional<coremotion::CMDeviceMotion> motion;
    if (sMotionManager != nullptr)
    {
        gyro = sMotionManager->gyroData();
        motion = sMotionManager->deviceMotion();
    }
    // With no manager or no sample yet, default values are pushed, so the engine's sensor values
    // are still written every frame.
    const coremotion::CMRotationRate rate = gyro ? gyro->rotationRate : coremotion::CMRotationRate();
    const coremotion::CMDeviceMotion values = motion ? *motion : coremotion::CMDeviceMotion();

    const Vector3f rotation = Reorient(rate.x, rate.y, rate.z);
    const Vector3f unbiased = Reorient(values.rotationRate.x, values.rotationRate.y, values.rotationRate.z);
    const Vector3f user = Reorient(values.userAcceleration.x, values.userAcceleration.y, values.userAcceleration.z);
    const Vector3f gravity = Reorient(values.gravity.x, values.gravity.y, values.gravity.z);
    const Quaternionf attitude =
        VorlaReorientQuaternion(static_cast<float>(values.attitude.x), static_cast<float>(values.attitude.y),
                                static_cast<float>(values.attitude.z), static_cast<float>(values.attitude.w));

    VorlaSensorsSetGyroRotationRate(0, rotation.x, rotation.y, rotation.z);
    VorlaSensorsSetGyroRotationRateUnbiased(0, unbiased.x, unbiased.y, unbiased.z);
    VorlaSensorsSetUserAcceleration(0, user.x, user.y, user.z);
    VorlaSensorsSetGravity(0, gravity.x, gravity.y, gravity.z);
    VorlaSensorsSetAttitude(0, attitude.x, attitude.y, attitude.z, attitude.w);
}

void VorlaInitJoysticks()
{
    if (gJoysticksInited)
        return;
    // Set before the load, so a load that yields null is not tried again every frame. The key
    // codes below are resolved either way.
    gJoysticksInited = true;
    gGameControllerClass =
        gamecontroller::LoadGameControllerClass("/System/Library/Frameworks/GameController.framework", "GCController");
    for (int i = 0; i < BTN_COUNT; ++i)
    {
        const core::string name = Format("joystick button %d", i);
        gAggregatedJoystickState[i].keyCode = VorlaStringToKey(name.c_str());
        gAggregatedJoystickState[i].pressed = false;
    }
}

void VorlaUpdateJoystickData()
{
    VorlaInitJoysticks();
    // Cleared before polling, because polling only ever adds presses. With no controllers left,
    // the loop at the end then releases every merged key.
    for (AggregatedKey& key : gAggregatedJoystickState)
        key.pressed = false;
    if (gGameControllerClass != nullptr)
    {
        // A pause handler may look the list up again while it runs.
        const std::vector<GCController*> controllers = gGameControllerClass->controllers;
        for (size_t i = 0; i < controllers.size(); ++i)
            PollController(*controllers[i], static_cast<int>(i));
    }
    for (const AggregatedKey& key : gAggregatedJoystickState)
        VorlaSetKeyState(key.keyCode, key.pressed);
}
}

namespace iphone
{
void ShutdownDeviceOrientation()
{
    uikit::UIDevice& device = uikit::UIDevice::currentDevice();
    if (device.isGeneratingDeviceOrientationNotifications())
        device.endGeneratingDeviceOrientationNotifications();
}
}

void InstallSensors()
{
    // Each hook table is fetched, changed and written back, so the entries not named here keep
    // what others installed.
    TouchPlatformHooks touches = GetTouchPlatformHooks();
    touches.updateJoystickData = &VorlaUpdateJoystickData;
    touches.shutdownDeviceOrientation = &iphone::ShutdownDeviceOrientation;
    touches.stopMotionSamples = &StopMotionSamples;
    SetTouchPlatformHooks(touches);

    EngineEntryHooks entry = GetEngineEntryHooks();
    entry.coreMotionStart = &VorlaCoreMotionStart;
    entry.updateGyroData = &VorlaUpdateGyroData;
    SetEngineEntryHooks(entry);

    VorlaAppControllerHooks controller = GetVorlaAppControllerHooks();
    controller.sensorsCleanup = &SensorsCleanup;
    SetVorlaAppControllerHooks(controller);

    SetSensorsOrientationSource(&MainViewOrientation);
}

void ResetSensorsForTesting()
{
    SensorsCleanup();
    gGameControllerClass = nullptr;
    gJoysticksInited = false;
    // The merged button table needs no reset here, since clearing the flag above makes the next
    // VorlaInitJoysticks refill it. Compensation and the orientation source keep their current
    // settings.
    std::fill(std::begin(gPausedJoysticks), std::end(gPausedJoysticks), false);
    s_LastAttitude = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    s_LastAttitudeTime = 0.0;
    gLocationServiceStatus = LocationServiceInfo();
}

namespace LocationService
{
bool IsHeadingAvailable()
{
    return false;
}
} // namespace LocationService

void LocationServiceDelegate::didUpdateLocations(const LocationRecord* locations, int count)
{
    // An empty batch changes nothing, not even the status. It also keeps the count - 1 below from
    // indexing before the array.
    if (locations == nullptr || count <= 0)
        return;
    gLocationServiceStatus.locationStatus = 2;
    const LocationRecord& last = locations[count - 1];
    VorlaSetLastLocation(last.timestamp, static_cast<float>(last.latitude), static_cast<float>(last.longitude),
                         static_cast<float>(last.altitude), static_cast<float>(last.horizontalAccuracy),
                         static_cast<float>(last.verticalAccuracy));
}

void LocationServiceDelegate::didUpdateHeading(const HeadingRecord& heading)
{
    gLocationServiceStatus.headingStatus = 2;
    // Only x and y are taken from the turned vector, as no orientation changes z. The two compass
    // angles are turned separately, by an offset in degrees.
    const Vector3f raw = Reorient(heading.x, heading.y, heading.z);
    VorlaSetLastHeading(VorlaReorientHeading(static_cast<float>(heading.magneticHeading)),
                        VorlaReorientHeading(static_cast<float>(heading.trueHeading)), raw.x, raw.y,
                        static_cast<float>(heading.z), heading.timestamp);
}

void LocationServiceDelegate::didFailWithError()
{
    // A failure marks both services, and the next location or heading update sets only its own
    // status back to 2.
    gLocationServiceStatus.locationStatus = 3;
    gLocationServiceStatus.headingStatus = 3;
}
