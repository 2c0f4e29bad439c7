#pragma once
// The shell's sensors: motion updates into the engine's accelerometer queue
// and per-frame sensor values, game controllers polled each frame into
// joystick axes and keys, and the location callbacks. Every value can be
// turned to the current interface orientation. Main thread, except the
// accelerometer handler, which runs on the motion queue.

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

#include <cstdint>

// Values are re-expressed for the interface orientation while set.
extern bool gCompensateSensors;

// Where the interface orientation comes from (1 portrait, 2 upside down,
// 3 landscape left, 4 landscape right): the main view's content orientation,
// which its owner installs. Until then portrait. Main thread: the motion
// queue turns its samples by the orientation the main thread read last
// (every frame's sensor push reads it).
void SetSensorsOrientationSource(int (*currentOrientation)());

extern "C" {
// Once, when the graphics side of the engine starts.
void VorlaCoreMotionStart();
// At termination: stops every update and releases the manager and its queue.
void SensorsCleanup();
// At the engine's input shutdown: accelerometer updates stop and the samples
// already queued have run before the engine is taken down.
void StopMotionSamples();
int VorlaIsGyroAvailable();
// Once per frame before the input frame ends.
void VorlaUpdateGyroData();
void VorlaInitJoysticks();
// Once per frame at the end of the input frame.
void VorlaUpdateJoystickData();
}

Quaternionf VorlaReorientQuaternion(float x, float y, float z, float w);
Vector3f VorlaReorientVector3(float x, float y, float z);
// Degrees in [0, 360).
float VorlaReorientHeading(float degrees);
// The rotation taking direction a to direction b.
Quaternionf QuatRotationFromTo(const Vector3f& a, const Vector3f& b);

namespace iphone
{
// At input shutdown: the device stops generating orientation notifications
// once, when it generates them.
void ShutdownDeviceOrientation();
}

// The entry calls it once before the application starts: motion starts with
// the engine's graphics and is read before each input step, controllers are
// polled at the end of it, device orientation notifications end with the
// input, the sensors stop at termination, and values turn with the main
// view's content orientation.
void InstallSensors();
// Back to the state before the first start, for tests.
void ResetSensorsForTesting();

// The location record: nothing in this player starts location updates.
struct LocationServiceInfo
{
    void* locationManager = nullptr;
    void* delegate = nullptr;
    // 0 at start, 2 once an update arrived, 3 after a failure.
    int32_t locationStatus = 0;
    int32_t headingStatus = 0;
    float desiredAccuracy = 1000.0f;
    float distanceFilter = 500.0f;
};
extern LocationServiceInfo gLocationServiceStatus;

namespace LocationService
{
// No heading hardware on Linux.
bool IsHeadingAvailable();
} // namespace LocationService

// A location and a heading as the location service reports them; times in
// seconds since 1970.
struct LocationRecord
{
    double timestamp;
    double latitude, longitude, altitude;
    double horizontalAccuracy, verticalAccuracy;
};
struct HeadingRecord
{
    double x, y, z;
    double magneticHeading, trueHeading;
    double timestamp;
};

class LocationServiceDelegate
{
public:
    // The last of the locations counts.
    void didUpdateLocations(const LocationRecord* locations, int count);
    void didUpdateHeading(const HeadingRecord& heading);
    bool shouldDisplayHeadingCalibration() const { return false; }
    void didFailWithError();
};
