#pragma once
// Motion managers: accelerometer samples pushed to a queue, and gyroscope and
// device-motion readings polled. The hardware behind them is simulated: by
// default there is none (nothing available, nothing delivered); a run or a
// test says which sensors exist and feeds their readings. Managers are used
// on one thread; the simulated feed may come from any thread.

#include "Platform/Foundation/OperationQueue.h"

#include <functional>
#include <mutex>
#include <optional>

namespace coremotion
{
struct CMAcceleration
{
    double x = 0.0, y = 0.0, z = 0.0;
};

struct CMRotationRate
{
    double x = 0.0, y = 0.0, z = 0.0;
};

struct CMQuaternion
{
    double x = 0.0, y = 0.0, z = 0.0, w = 1.0;
};

// Timestamps are seconds since the device booted.
struct CMAccelerometerData
{
    CMAcceleration acceleration;
    double timestamp = 0.0;
};

struct CMGyroData
{
    CMRotationRate rotationRate;
    double timestamp = 0.0;
};

struct CMDeviceMotion
{
    CMRotationRate rotationRate;
    CMAcceleration gravity;
    CMAcceleration userAcceleration;
    CMQuaternion attitude;
    double timestamp = 0.0;
};

typedef std::function<void(const CMAccelerometerData&)> CMAccelerometerHandler;

class CMMotionManager
{
public:
    CMMotionManager();
    ~CMMotionManager();
    CMMotionManager(const CMMotionManager&) = delete;
    CMMotionManager& operator=(const CMMotionManager&) = delete;

    bool isAccelerometerAvailable() const;
    bool isGyroAvailable() const;
    bool isDeviceMotionAvailable() const;

    // Each sample runs the handler on the queue, which must outlive the updates.
    void startAccelerometerUpdatesToQueue(foundation::OperationQueue* queue, CMAccelerometerHandler handler);
    void stopAccelerometerUpdates();
    bool isAccelerometerActive() const;
    void setAccelerometerUpdateInterval(double seconds);
    double accelerometerUpdateInterval() const;

    void startGyroUpdates();
    void stopGyroUpdates();
    bool isGyroActive() const;
    void setGyroUpdateInterval(double seconds);
    double gyroUpdateInterval() const;

    void startDeviceMotionUpdates();
    void stopDeviceMotionUpdates();
    bool isDeviceMotionActive() const;
    void setDeviceMotionUpdateInterval(double seconds);
    double deviceMotionUpdateInterval() const;

    // The latest reading while updates run and the sensor has given one.
    std::optional<CMGyroData> gyroData() const;
    std::optional<CMDeviceMotion> deviceMotion() const;

private:
    friend void SimulateAccelerometerSample(const CMAccelerometerData& sample);

    mutable std::mutex m_Mutex;
    foundation::OperationQueue* m_AccelerometerQueue = nullptr;
    CMAccelerometerHandler m_AccelerometerHandler;
    double m_AccelerometerInterval = 0.01;
    bool m_GyroActive = false;
    double m_GyroInterval = 0.01;
    bool m_DeviceMotionActive = false;
    double m_DeviceMotionInterval = 0.01;
};

// Which sensors the simulated device has; all false (the default) is a
// machine without motion hardware. Readings given before stay.
struct SimulatedMotionSensors
{
    bool accelerometer = false;
    bool gyro = false;
    bool deviceMotion = false;
};
void SetSimulatedMotionSensors(const SimulatedMotionSensors& sensors);
// Back to no sensors and no readings.
void ResetSimulatedMotionSensors();
// Queued to every manager whose accelerometer updates run, when the
// simulated device has an accelerometer.
void SimulateAccelerometerSample(const CMAccelerometerData& sample);
void SimulateGyroData(const CMGyroData& data);
void SimulateDeviceMotion(const CMDeviceMotion& motion);
} // namespace coremotion
