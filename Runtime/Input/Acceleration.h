#pragma once
// Accelerometer samples of the current input frame and the last values of the
// motion sensors. The sample handler runs on the motion queue's thread; the
// rest on the main thread.

#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Quaternion.h"

#include <cstdint>

struct Acceleration
{
    Vector3f acc;
    float deltaTime;
};

enum { kMaxQueuedAccelerationEvents = 120 };

namespace iphone
{
// Any thread. The first sample of a new input frame empties the queue; more
// than 120 samples in one frame are dropped.
void OnDidAccelerate(const Vector3f& acceleration, double timestamp);
void ResetAccelerations();
// Main thread. Accepted from start-up; InputInit accepts them again and
// InputShutdown refuses them, so samples that arrive after the engine's
// clean-up are dropped. Either way the queue is emptied.
void SetAccelerationsAccepted(bool accepted);
int GetAccelerationCount();
Acceleration GetAcceleration(int index);
Vector3f GetLastAcceleration();
} // namespace iphone

void SetGyroRotationRate(int sensor, float x, float y, float z);
void SetGyroRotationRateUnbiased(int sensor, float x, float y, float z);
void SetGravity(int sensor, float x, float y, float z);
void SetUserAcceleration(int sensor, float x, float y, float z);
void SetAttitude(int sensor, float x, float y, float z, float w);
Vector3f GetGyroRotationRate();
Vector3f GetGyroRotationRateUnbiased();
Vector3f GetGravity();
Vector3f GetUserAcceleration();
Quaternionf GetAttitude();
