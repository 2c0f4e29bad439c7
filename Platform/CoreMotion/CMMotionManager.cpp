/*
 * Keeps one process-wide simulated device (sensor flags, the latest gyro and device-motion
 * readings, the list of live managers) and serves the managers from it. Accelerometer samples are
 * pushed: the feed walks the list and queues a job on each active manager's queue. Gyro and
 * device-motion readings are polled: the feed stores the latest one and a manager returns it on
 * request. The device's mutex guards the shared state and each manager's mutex its own settings;
 * where both are held, the device's is taken first.
 */
#include "Platform/CoreMotion/CMMotionManager.h"

#include <algorithm>
#include <vector>

namespace coremotion
{
namespace
{
struct SimulatedDevice
{
    std::mutex mutex;
    SimulatedMotionSensors sensors;
    std::optional<CMGyroData> gyro;
    std::optional<CMDeviceMotion> motion;
    // Not owned. The constructor adds and the destructor removes under the mutex, so while it is
    // held these pointers lead to managers still alive.
    std::vector<CMMotionManager*> managers;
};

SimulatedDevice& Device()
{
    // Never destroyed: managers may go away during exit.
    static SimulatedDevice* s_Device = new SimulatedDevice();
    return *s_Device;
}

// Returns a copy of the flags, so callers read them after the lock is gone.
SimulatedMotionSensors Sensors()
{
    std::lock_guard<std::mutex> lock(Device().mutex);
    return Device().sensors;
}
} // namespace

CMMotionManager::CMMotionManager()
{
    std::lock_guard<std::mutex> lock(Device().mutex);
    Device().managers.push_back(this);
}

CMMotionManager::~CMMotionManager()
{
    // Waits for a sample being handed out to finish, as that walk holds the same mutex and uses
    // the manager through the list.
    std::lock_guard<std::mutex> lock(Device().mutex);
    std::vector<CMMotionManager*>& managers = Device().managers;
    managers.erase(std::remove(managers.begin(), managers.end(), this), managers.end());
}

bool CMMotionManager::isAccelerometerAvailable() const { return Sensors().accelerometer; }
bool CMMotionManager::isGyroAvailable() const { return Sensors().gyro; }
bool CMMotionManager::isDeviceMotionAvailable() const { return Sensors().deviceMotion; }

void CMMotionManager::startAccelerometerUpdatesToQueue(foundation::OperationQueue* queue,
                                                       CMAccelerometerHandler handler)
{
    // Queue and handler change under one lock, so a sample cannot pair the new queue with the old
    // handler. A second start replaces both.
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_AccelerometerQueue = queue;
    m_AccelerometerHandler = std::move(handler);
}

// Affects later samples only: jobs already queued carry their own copy of the handler.
void CMMotionManager::stopAccelerometerUpdates()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_AccelerometerQueue = nullptr;
    m_AccelerometerHandler = nullptr;
}

bool CMMotionManager::isAccelerometerActive() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // The same test the feed applies: a start with a null queue or an empty handler counts as
    // inactive.
    return m_AccelerometerQueue != nullptr && m_AccelerometerHandler != nullptr;
}

void CMMotionManager::setAccelerometerUpdateInterval(double seconds)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_AccelerometerInterval = seconds;
}

double CMMotionManager::accelerometerUpdateInterval() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_AccelerometerInterval;
}

void CMMotionManager::startGyroUpdates()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_GyroActive = true;
}

void CMMotionManager::stopGyroUpdates()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_GyroActive = false;
}

bool CMMotionManager::isGyroActive() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_GyroActive;
}

void CMMotionManager::setGyroUpdateInterval(double seconds)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_GyroInterval = seconds;
}

double CMMotionManager::gyroUpdateInterval() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_GyroInterval;
}

void CMMotionManager::startDeviceMotionUpdates()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_DeviceMotionActive = true;
}

void CMMotionManager::stopDeviceMotionUpdates()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_DeviceMotionActive = false;
}

bool CMMotionManager::isDeviceMotionActive() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_DeviceMotionActive;
}

void CMMotionManager::setDeviceMotionUpdateInterval(double seconds)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_DeviceMotionInterval = seconds;
}

double CMMotionManager::deviceMotionUpdateInterval() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_DeviceMotionInterval;
}

std::optional<CMGyroData> CMMotionManager::gyroData() const
{
    // This takes and releases the manager's mutex before the device's is locked. Holding both here
    // would reverse the order used by the accelerometer feed and could deadlock.
    if (!isGyroActive())
        return std::nullopt;
    std::lock_guard<std::mutex> lock(Device().mutex);
    // The flag hides a stored reading without erasing it: clear it and this gives nullopt, set it
    // again and the old reading is back.
    return Device().sensors.gyro ? Device().gyro : std::nullopt;
}

std::optional<CMDeviceMotion> CMMotionManager::deviceMotion() const
{
    if (!isDeviceMotionActive())
        return std::nullopt;
    std::lock_guard<std::mutex> lock(Device().mutex);
    return Device().sensors.deviceMotion ? Device().motion : std::nullopt;
}

void SetSimulatedMotionSensors(const SimulatedMotionSensors& sensors)
{
    std::lock_guard<std::mutex> lock(Device().mutex);
    Device().sensors = sensors;
}

void ResetSimulatedMotionSensors()
{
    // The manager list is left alone, so existing managers stay registered and keep their active
    // state.
    std::lock_guard<std::mutex> lock(Device().mutex);
    Device().sensors = SimulatedMotionSensors();
    Device().gyro.reset();
    Device().motion.reset();
}

void SimulateAccelerometerSample(const CMAccelerometerData& sample)
{
    std::lock_guard<std::mutex> lock(Device().mutex);
    if (!Device().sensors.accelerometer)
        return;
    for (CMMotionManager* manager : Device().managers)
    {
        std::lock_guard<std::mutex> managerLock(manager->m_Mutex);
        if (manager->m_AccelerometerQueue == nullptr || !manager->m_AccelerometerHandler)
            continue;
        // The job captures copies of the handler and the sample, so it needs nothing from the
        // manager when it runs.
        CMAccelerometerHandler handler = manager->m_AccelerometerHandler;
        manager->m_AccelerometerQueue->AddOperation([handler, sample] { handler(sample); });
    }
}

void SimulateGyroData(const CMGyroData& data)
{
    std::lock_guard<std::mutex> lock(Device().mutex);
    // Stored whatever the flags or active managers, replacing the previous reading; a manager
    // started later still gets it.
    Device().gyro = data;
}

void SimulateDeviceMotion(const CMDeviceMotion& motion)
{
    std::lock_guard<std::mutex> lock(Device().mutex);
    Device().motion = motion;
}
} // namespace coremotion
