/*
 * Queues the accelerometer samples of one input frame and keeps the latest motion sensor values.
 * Samples arrive on another thread, so the queue, the last sample and the accept flag share one
 * mutex; the sensor values below have no lock. The queue is emptied by the first sample of a new
 * frame, not by the frame change itself.
 */
#include "Runtime/Input/Acceleration.h"

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Input/Touch.h"
#include "Runtime/Threads/Mutex.h"

namespace
{
Mutex sAccelerationMutex;
dynamic_array<Acceleration> gAccelerations(kMemInput);
Vector3f gLastAcceleration(0.0f, 0.0f, 0.0f);
double gLastAccelerationTimestamp = -1.0;
uint32_t gLastAccelerationEventFrame = 0;
bool gAccelerationsAccepted = true;

Vector3f sRotationRate(0.0f, 0.0f, 0.0f);
Vector3f sRotationRateUnbiased(0.0f, 0.0f, 0.0f);
Vector3f sGravity(0.0f, 0.0f, 0.0f);
Vector3f sUserAcceleration(0.0f, 0.0f, 0.0f);
Quaternionf sAttitude(0.0f, 0.0f, 0.0f, 1.0f);
} // namespace

namespace iphone
{
void OnDidAccelerate(const Vector3f& acceleration, double timestamp)
{
    // Held across the call to ResetAccelerations, which locks again, so the mutex has to be
    // recursive.
    Mutex::AutoLock lock(sAccelerationMutex);
    if (!gAccelerationsAccepted)
        return;
    // The main thread advances the frame counter; it is read atomically.
    const uint32_t frame = GetEventFrame();
    if (gLastAccelerationEventFrame != frame)
        ResetAccelerations();
    if (gAccelerations.size() < kMaxQueuedAccelerationEvents)
    {
        Acceleration sample;
        sample.acc = acceleration;
        // The time since the previous sample, even one from an earlier frame, as a reset keeps the
        // timestamp: 10.00 then 10.02 gives 0.02. The first sample gets 0.
        sample.deltaTime =
            gLastAccelerationTimestamp > 0.0 ? static_cast<float>(timestamp - gLastAccelerationTimestamp) : 0.0f;
        gAccelerations.push_back(sample);
    }
    // Updated even when the queue is full, so the last acceleration stays current while the queue
    // keeps the frame's first 120 samples.
    gLastAcceleration = acceleration;
    gLastAccelerationTimestamp = timestamp;
    gLastAccelerationEventFrame = frame;
}

void ResetAccelerations()
{
    Mutex::AutoLock lock(sAccelerationMutex);
    gAccelerations.clear();
    gLastAcceleration = Vector3f(0.0f, 0.0f, 0.0f);
}

void SetAccelerationsAccepted(bool accepted)
{
    // One lock covers flag and reset, so no sample can slip in between them.
    Mutex::AutoLock lock(sAccelerationMutex);
    gAccelerationsAccepted = accepted;
    ResetAccelerations();
}

int GetAccelerationCount()
{
    Mutex::AutoLock lock(sAccelerationMutex);
    return static_cast<int>(gAccelerations.size());
}

// The index must be from 0 to below GetAccelerationCount().
Acceleration GetAcceleration(int index)
{
    Mutex::AutoLock lock(sAccelerationMutex);
    return gAccelerations[index];
}

Vector3f GetLastAcceleration()
{
    Mutex::AutoLock lock(sAccelerationMutex);
    return gLastAcceleration;
}
} // namespace iphone

// The sensor index is ignored: one value serves all sensors.
void SetGyroRotationRate(int, float x, float y, float z) { sRotationRate = Vector3f(x, y, z); }
void SetGyroRotationRateUnbiased(int, float x, float y, float z) { sRotationRateUnbiased = Vector3f(x, y, z); }
void SetGravity(int, float x, float y, float z) { sGravity = Vector3f(x, y, z); }
void SetUserAcceleration(int, float x, float y, float z) { sUserAcceleration = Vector3f(x, y, z); }
void SetAttitude(int, float x, float y, float z, float w) { sAttitude = Quaternionf(x, y, z, w); }
Vector3f GetGyroRotationRate() { return sRotationRate; }
Vector3f GetGyroRotationRateUnbiased() { return sRotationRateUnbiased; }
Vector3f GetGravity() { return sGravity; }
Vector3f GetUserAcceleration() { return sUserAcceleration; }
Quaternionf GetAttitude() { return sAttitude; }
