/*
 * Checks how motion, controller, pause-button and location readings reach the engine's input
 * state, using simulated hardware in place of a device. A test sets up simulated sensors or
 * controllers, calls the start or per-frame update function under test, then reads the result back
 * through the engine's getters or InputManager. Orientation and player settings come from
 * callbacks that read file-level variables, so a test changes them by assignment, even between
 * frames. The sensor code and its hooks are process-wide state, so the fixture resets them around
 * each test. Samples travel through a motion queue, and tests call SensorsCleanup to drain it
 * before they count what arrived.
 */
#include "Classes/iPhone_Sensors.h"

#include "Classes/InputForwarding.h"
#include "Classes/VorlaSettings.h"
#include "Platform/CoreMotion/CMMotionManager.h"
#include "Platform/GameController/GCController.h"
#include "PlatformDependent/iPhonePlayer/DeviceInfo.h"
#include "PlatformDependent/iPhonePlayer/ShellPaths.h"
#include "Runtime/Input/Acceleration.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/KeyNames.h"
#include "Runtime/Input/Touch.h"
#include "Tests/Runtime/Input/LoadedInputManager.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
int s_Orientation = 1;
// Handed over as a plain function pointer, so it can capture nothing and the value has to live in
// a file-level variable. A later assignment to s_Orientation is seen the next time the code under
// test asks.
int Orientation()
{
    return s_Orientation;
}

ShellPlayerSettings s_Settings;
ShellPlayerSettings Settings()
{
    return s_Settings;
}

// The input manager is a member, so it exists before SetUp runs and outlives TearDown. Both of
// them reset the sensor code, which keeps a test independent of what ran before it.
class SensorsTest : public ::testing::Test
{
protected:
    // Input goes to a loaded manager, as in the running player.
    LoadedInputManager m_Input;

    void SetUp() override
    {
        ResetSensorsForTesting();
        coremotion::ResetSimulatedMotionSensors();
        s_Orientation = 1;
        SetSensorsOrientationSource(&Orientation);
        s_Settings = ShellPlayerSettings();
        SetShellPlayerSettingsSource(&Settings);
        // One test switches this off and leaves it off, and TearDown does not restore it, so the
        // reset here is what lets the later tests expect turned values.
        gCompensateSensors = true;
        gEnableGyroscope = false;
    }
    void TearDown() override
    {
        ResetSensorsForTesting();
        coremotion::ResetSimulatedMotionSensors();
        // The tests install a framework that points at a local Controllers object, already
        // destroyed by the time this runs. Installing null drops that pointer before another test
        // polls for controllers.
        gamecontroller::InstallGameControllerFramework("", nullptr);
        SetSensorsOrientationSource(nullptr);
        SetShellPlayerSettingsSource(nullptr);
        gEnableGyroscope = false;
    }
};

void ExpectVector(const Vector3f& v, float x, float y, float z)
{
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
}

// The tolerance is absolute because several expected components are 0, where a comparison relative
// to the value would reject tiny rounding errors. Signs matter: q and -q describe the same
// rotation, but only the exact one listed passes.
void ExpectQuaternion(const Quaternionf& q, float x, float y, float z, float w)
{
    EXPECT_NEAR(q.x, x, 1e-6);
    EXPECT_NEAR(q.y, y, 1e-6);
    EXPECT_NEAR(q.z, z, 1e-6);
    EXPECT_NEAR(q.w, w, 1e-6);
}

// Orientation 2 negates x and y, 3 maps (x, y) to (-y, x), and 4 maps it to (y, -x); z never
// changes. Headings gain 180, 90 and 270 degrees to match, so 10 becomes 190, 100 and 280.
// Orientation 0 has to behave like 1 and turn nothing.
TEST_F(SensorsTest, VectorsAndHeadingsTurnWithTheInterface)
{
    struct Case
    {
        int orientation;
        Vector3f vector;
        float heading;
    };
    const Case cases[] = {
        {1, Vector3f(1, 2, 3), 10.0f},
        {2, Vector3f(-1, -2, 3), 190.0f},
        {3, Vector3f(-2, 1, 3), 100.0f},
        {4, Vector3f(2, -1, 3), 280.0f},
        {0, Vector3f(1, 2, 3), 10.0f},
    };
    for (const Case& c : cases)
    {
        s_Orientation = c.orientation;
        ExpectVector(VorlaReorientVector3(1, 2, 3), c.vector.x, c.vector.y, c.vector.z);
        EXPECT_FLOAT_EQ(VorlaReorientHeading(10.0f), c.heading) << c.orientation;
    }
    // Orientation 4 would turn both values, so getting them back unchanged shows that the switch
    // alone disables the turning.
    s_Orientation = 4;
    gCompensateSensors = false;
    ExpectVector(VorlaReorientVector3(1, 2, 3), 1, 2, 3);
    EXPECT_FLOAT_EQ(VorlaReorientHeading(10.0f), 10.0f);
}

TEST_F(SensorsTest, AttitudeTurnsByTheOrientationsQuarterTurn)
{
    // The sine and cosine of 45 degrees: a quarter turn's quaternion holds the half angle.
    const float h = 0.70710677f;
    s_Orientation = 1;
    ExpectQuaternion(VorlaReorientQuaternion(0.1f, 0.2f, 0.3f, 0.9f), 0.1f, 0.2f, 0.3f, 0.9f);
    s_Orientation = 3;
    // Turning the identity gives back the quarter-turn quaternion itself, so these three checks
    // pin the constant used for each orientation, including its sign.
    ExpectQuaternion(VorlaReorientQuaternion(0, 0, 0, 1), 0, 0, h, -h);
    s_Orientation = 2;
    ExpectQuaternion(VorlaReorientQuaternion(0, 0, 0, 1), 0, 0, 1, 0);
    s_Orientation = 4;
    ExpectQuaternion(VorlaReorientQuaternion(0, 0, 0, 1), 0, 0, -h, -h);
    // A product, not a copy: the quarter turn applies on the right.
    const Quaternionf q = Quaternionf(0, 0, h, h) * Quaternionf(0, 0, -h, -h);
    // Orientation is still 4 here. The product works out as z = -h*h - h*h = -1 and w = -h*h + h*h
    // = 0. Both factors turn about z and so commute, which means this case cannot tell which side
    // the turn is applied on.
    ExpectQuaternion(VorlaReorientQuaternion(0, 0, h, h), q.x, q.y, q.z, q.w);

    // An attitude off the z axis tells q * r from r * q; the expected values
    // are Hamilton products worked out apart from the engine's quaternions.
    const struct
    {
        int orientation;
        float x, y, z, w;
    } cases[] = {
        {3, 0.0707107f, -0.2121320f, 0.4242641f, -0.8485281f},
        {2, 0.2f, -0.1f, 0.9f, -0.3f},
        {4, -0.2121320f, -0.0707107f, -0.8485281f, -0.4242641f},
    };
    // For orientation 3 the turn is (0, 0, h, -h). With it on the right, x = -0.1h + 0.2h =
    // 0.0707; on the left it would be -0.1h - 0.2h = -0.2121. Only x and y reveal the order, since
    // z and w are the same either way.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.orientation);
        s_Orientation = c.orientation;
        ExpectQuaternion(VorlaReorientQuaternion(0.1f, 0.2f, 0.3f, 0.9f), c.x, c.y, c.z, c.w);
    }
}

// Only direction counts: a target of length 5 along the same axis still gives the identity, and
// (2, 0, 0) to (0, 3, 0) is a plain quarter turn about z. A source of length 1e-8 is too short to
// have a usable direction and gives the identity instead of a division by almost zero.
TEST_F(SensorsTest, RotationFromTo)
{
    ExpectQuaternion(QuatRotationFromTo(Vector3f(0, 0, 1), Vector3f(0, 0, -1)), 0, 0, 1, 0);
    ExpectQuaternion(QuatRotationFromTo(Vector3f(0, 0, 1), Vector3f(0, 0, 5)), 0, 0, 0, 1);
    ExpectQuaternion(QuatRotationFromTo(Vector3f(0, 0, 1e-8f), Vector3f(1, 0, 0)), 0, 0, 0, 1);
    const float h = 0.70710677f;
    ExpectQuaternion(QuatRotationFromTo(Vector3f(2, 0, 0), Vector3f(0, 3, 0)), 0, 0, h, h);
}

TEST_F(SensorsTest, WithoutMotionHardwareAFramePushesRest)
{
    // Values that are not at rest go in first; otherwise zeros read back later could simply mean
    // that nothing was written.
    SetGravity(0, 5, 5, 5);
    SetAttitude(0, 1, 0, 0, 0);
    SetGyroRotationRate(0, 1, 1, 1);
    VorlaCoreMotionStart();
    EXPECT_EQ(VorlaIsGyroAvailable(), 0);
    VorlaUpdateGyroData();
    ExpectVector(GetGravity(), 0, 0, 0);
    ExpectVector(GetGyroRotationRate(), 0, 0, 0);
    ExpectVector(GetUserAcceleration(), 0, 0, 0);
    ExpectQuaternion(GetAttitude(), 0, 0, 0, 1);
    // And before any start at all.
    SensorsCleanup();
    SetGravity(0, 5, 5, 5);
    VorlaUpdateGyroData();
    ExpectVector(GetGravity(), 0, 0, 0);
}

TEST_F(SensorsTest, SimulatedAccelerometerFeedsTheAccelerationQueue)
{
    coremotion::SimulatedMotionSensors sensors;
    sensors.accelerometer = true;
    coremotion::SetSimulatedMotionSensors(sensors);
    VorlaCoreMotionStart();
    // The interface turns; the next frame's sensor push reads it.
    s_Orientation = 4;
    VorlaUpdateGyroData();

    // With orientation 4 these arrive as (2, -1, 3), (1, 0, 0) and (0, -0.5, -1). Each deltaTime
    // is the difference from the previous timestamp: 10.25 - 10.0 = 0.25 and 10.75 - 10.25 = 0.5.
    coremotion::SimulateAccelerometerSample({{1.0, 2.0, 3.0}, 10.0});
    coremotion::SimulateAccelerometerSample({{0.0, 1.0, 0.0}, 10.25});
    coremotion::SimulateAccelerometerSample({{0.5, 0.0, -1.0}, 10.75});
    // Samples already on the motion queue are delivered before it ends.
    SensorsCleanup();

    ASSERT_EQ(iphone::GetAccelerationCount(), 3);
    ExpectVector(iphone::GetAcceleration(0).acc, 2, -1, 3);
    ExpectVector(iphone::GetAcceleration(1).acc, 1, 0, 0);
    EXPECT_FLOAT_EQ(iphone::GetAcceleration(1).deltaTime, 0.25f);
    EXPECT_FLOAT_EQ(iphone::GetAcceleration(2).deltaTime, 0.5f);
    ExpectVector(iphone::GetLastAcceleration(), 0, -0.5f, -1);
    // Stopped: nothing more arrives.
    coremotion::SimulateAccelerometerSample({{9.0, 9.0, 9.0}, 11.0});
    EXPECT_EQ(iphone::GetAccelerationCount(), 3);
}

// At the engine's input shutdown the accelerometer stops: what was queued has
// arrived, nothing sent later arrives, and the engine refuses samples until
// input starts again.
TEST_F(SensorsTest, InputShutdownStopsTheSamplesAndDropsLaterOnes)
{
    coremotion::SimulatedMotionSensors sensors;
    sensors.accelerometer = true;
    coremotion::SetSimulatedMotionSensors(sensors);
    // The hooks are read, changed in one field and written back, so the other entries stay as they
    // were.
    TouchPlatformHooks hooks = GetTouchPlatformHooks();
    hooks.stopMotionSamples = &StopMotionSamples;
    SetTouchPlatformHooks(hooks);
    VorlaCoreMotionStart();
    InputInit();
    coremotion::SimulateAccelerometerSample({{1.0, 0.0, 0.0}, 1.0});
    StopMotionSamples();
    EXPECT_EQ(iphone::GetAccelerationCount(), 1);
    coremotion::SimulateAccelerometerSample({{2.0, 0.0, 0.0}, 2.0});
    // Draining the queue makes the next count conclusive: a sample that was merely still waiting
    // would have been delivered by now.
    SensorsCleanup();
    EXPECT_EQ(iphone::GetAccelerationCount(), 1);

    InputShutdown();
    EXPECT_EQ(iphone::GetAccelerationCount(), 0);
    // A sample that still reaches the engine after its clean-up is dropped.
    VorlaDidAccelerate(3.0f, 0.0f, 0.0f, 3.0);
    EXPECT_EQ(iphone::GetAccelerationCount(), 0);
    ExpectVector(iphone::GetLastAcceleration(), 0, 0, 0);
    InputInit();
    VorlaDidAccelerate(4.0f, 0.0f, 0.0f, 4.0);
    EXPECT_EQ(iphone::GetAccelerationCount(), 1);
    // Clears every hook, so input shutdowns in later tests do not call StopMotionSamples through
    // this one.
    SetTouchPlatformHooks(TouchPlatformHooks{});
}

// The first start sees frequency 0 and creates the manager without the accelerometer. Raising the
// frequency to 60 afterwards changes nothing, because the setting only counts on the start that
// creates the manager.
TEST_F(SensorsTest, AccelerometerStartsOnlyOnFirstStartWithAFrequency)
{
    coremotion::SimulatedMotionSensors sensors;
    sensors.accelerometer = true;
    coremotion::SetSimulatedMotionSensors(sensors);

    coremotion::CMMotionManager probe;
    // The engine's queue may hold what earlier tests in this process sent.
    const int before = iphone::GetAccelerationCount();
    s_Settings.accelerometerFrequency = 0;
    VorlaCoreMotionStart();
    s_Settings.accelerometerFrequency = 60;
    // The manager exists now, so a second start leaves the accelerometer off.
    VorlaCoreMotionStart();
    coremotion::SimulateAccelerometerSample({{1.0, 0.0, 0.0}, 1.0});
    SensorsCleanup();
    EXPECT_EQ(iphone::GetAccelerationCount(), before);
}

// Runs the same simulated readings twice, with the feature switch off and then on. Under
// orientation 2 the x and y of each vector change sign, so gravity (0, -1, 0) is read back as (0,
// 1, 0), and the identity attitude becomes the half turn (0, 0, 1, 0).
TEST_F(SensorsTest, GyroscopeReadingsArePushedTurnedWhenEnabled)
{
    coremotion::SimulatedMotionSensors sensors;
    sensors.gyro = true;
    sensors.deviceMotion = true;
    coremotion::SetSimulatedMotionSensors(sensors);
    coremotion::CMGyroData gyro;
    gyro.rotationRate = {1.0, 2.0, 3.0};
    coremotion::SimulateGyroData(gyro);
    coremotion::CMDeviceMotion motion;
    motion.rotationRate = {4.0, 5.0, 6.0};
    motion.userAcceleration = {0.1, 0.2, 0.3};
    motion.gravity = {0.0, -1.0, 0.0};
    motion.attitude = {0.0, 0.0, 0.0, 1.0};
    coremotion::SimulateDeviceMotion(motion);

    // The feature switch is off in this player: no gyroscope updates.
    VorlaCoreMotionStart();
    // Availability reports the hardware, so it is 1 even while the switch keeps the updates off.
    EXPECT_EQ(VorlaIsGyroAvailable(), 1);
    VorlaUpdateGyroData();
    ExpectVector(GetGyroRotationRate(), 0, 0, 0);
    // The switch is flipped between a cleanup and a fresh start, since a start that finds an
    // existing manager does not set everything up again.
    SensorsCleanup();

    gEnableGyroscope = true;
    s_Orientation = 2;
    VorlaCoreMotionStart();
    VorlaUpdateGyroData();
    ExpectVector(GetGyroRotationRate(), -1, -2, 3);
    ExpectVector(GetGyroRotationRateUnbiased(), -4, -5, 6);
    ExpectVector(GetUserAcceleration(), -0.1f, -0.2f, 0.3f);
    ExpectVector(GetGravity(), 0, 1, 0);
    ExpectQuaternion(GetAttitude(), 0, 0, 1, 0);
}

// Two connected controllers, the first with an extended gamepad profile and the second with the
// basic one. They become joysticks 1 and 2 in list order. The installed framework points into this
// object, so it must not be copied or moved and must stay alive while updates run.
struct Controllers
{
    gamecontroller::GCControllerClass controllerClass;
    gamecontroller::GCController first;
    gamecontroller::GCController second;

    Controllers()
    {
        first.extendedGamepad = gamecontroller::GCExtendedGamepad();
        second.gamepad = gamecontroller::GCGamepad();
        controllerClass.controllers = {&first, &second};
        gamecontroller::InstallGameControllerFramework("/System/Library/Frameworks/GameController.framework",
                                                       &controllerClass);
    }
};

// Takes names such as "joystick 2 button 14" for one controller, or "joystick button 14" for the
// key that is down while any controller holds that button.
bool Held(const char* name)
{
    return GetInputManager().GetKey(StringToKey(core::string(name)));
}

TEST_F(SensorsTest, MissingFrameworkStillReleasesTheAggregatedKeys)
{
    // The key is pressed by hand and no controller is installed, so only the update's own clearing
    // of the aggregated keys can release it.
    GetInputManager().SetKeyState(StringToKey(core::string("joystick button 3")), true);
    VorlaUpdateJoystickData();
    EXPECT_FALSE(Held("joystick button 3"));
}

TEST_F(SensorsTest, TwoControllersHoldingAReportTheirOwnAndTheAggregatedKey)
{
    Controllers pads;
    pads.first.extendedGamepad->buttonA = {1.0f, true};
    pads.second.gamepad->buttonA = {0.5f, true};
    VorlaUpdateJoystickData();
    EXPECT_TRUE(Held("joystick 1 button 14"));
    EXPECT_TRUE(Held("joystick 2 button 14"));
    EXPECT_TRUE(Held("joystick button 14"));
    EXPECT_FALSE(Held("joystick button 13"));
    // A button also writes its analog value to the axis with its own number, here half pressed on
    // joystick 2.
    EXPECT_FLOAT_EQ(GetInputManager().GetJoystickPosition(2, 14), 0.5f);

    pads.first.extendedGamepad->buttonA = {0.0f, false};
    pads.second.gamepad->buttonA = {0.0f, false};
    VorlaUpdateJoystickData();
    EXPECT_FALSE(Held("joystick 1 button 14"));
    EXPECT_FALSE(Held("joystick button 14"));
}

TEST_F(SensorsTest, SticksAndPadsGoToTheirAxes)
{
    Controllers pads;
    pads.first.extendedGamepad->leftThumbstick.xAxis.value = 0.25f;
    pads.first.extendedGamepad->leftThumbstick.yAxis.value = 0.5f;
    pads.first.extendedGamepad->rightThumbstick.yAxis.value = -0.75f;
    pads.first.extendedGamepad->rightTrigger = {0.8f, true};
    pads.second.gamepad->dpad.yAxis.value = 1.0f;
    pads.second.gamepad->dpad.left = {1.0f, true};
    VorlaUpdateJoystickData();
    const InputManager& input = GetInputManager();
    EXPECT_FLOAT_EQ(input.GetJoystickPosition(1, 0), 0.25f);
    EXPECT_FLOAT_EQ(input.GetJoystickPosition(1, 1), -0.5f);
    EXPECT_FLOAT_EQ(input.GetJoystickPosition(1, 3), 0.75f);
    EXPECT_FLOAT_EQ(input.GetJoystickPosition(1, 11), 0.8f);
    EXPECT_TRUE(Held("joystick 1 button 11"));
    EXPECT_FLOAT_EQ(input.GetJoystickPosition(2, 1), -1.0f);
    EXPECT_TRUE(Held("joystick 2 button 7"));
}

TEST_F(SensorsTest, PauseButtonHoldsButtonZeroForOneFrame)
{
    Controllers pads;
    // The handler is installed the first frame the controller is seen.
    pads.second.PressPause();
    VorlaUpdateJoystickData();
    EXPECT_FALSE(Held("joystick 2 button 0"));

    // The handler exists by now, so this press is remembered until the next update, which holds
    // the button; the update after that releases it.
    pads.second.PressPause();
    VorlaUpdateJoystickData();
    EXPECT_TRUE(Held("joystick 2 button 0"));
    EXPECT_TRUE(Held("joystick button 0"));
    EXPECT_FALSE(Held("joystick 1 button 0"));
    VorlaUpdateJoystickData();
    EXPECT_FALSE(Held("joystick 2 button 0"));
    EXPECT_FALSE(Held("joystick button 0"));
}

// Motion values share the numbered axes with the buttons: the checks find gravity from 15, user
// acceleration up to 19, rotation rate from 21 to 23 and attitude up to 27.
TEST_F(SensorsTest, ControllerMotionFillsTheMotionAxes)
{
    Controllers pads;
    gamecontroller::GCMotion motion;
    motion.gravity = {0.0, 0.0, -1.0};
    motion.userAcceleration = {0.1, 0.2, 0.3};
    motion.rotationRate = {1.0, 2.0, 3.0};
    motion.attitude = {0.0, 0.0, 0.6, 0.8};
    pads.first.motion = motion;
    pads.first.extendedGamepad->buttonX = {0.9f, true};
    VorlaUpdateJoystickData();
    const InputManager& input = GetInputManager();
    EXPECT_FLOAT_EQ(input.GetJoystickPosition(1, 21), 1.0f);
    EXPECT_FLOAT_EQ(input.GetJoystickPosition(1, 23), 3.0f);
    EXPECT_FLOAT_EQ(input.GetJoystickPosition(1, 26), 0.6f);
    EXPECT_FLOAT_EQ(input.GetJoystickPosition(1, 27), 0.8f);
    // Gravity overwrites the analog value of button 15.
    EXPECT_FLOAT_EQ(input.GetJoystickPosition(1, 15), 0.0f);
    EXPECT_FLOAT_EQ(input.GetJoystickPosition(1, 17), -1.0f);
    EXPECT_FLOAT_EQ(input.GetJoystickPosition(1, 19), 0.2f);
    EXPECT_TRUE(Held("joystick 1 button 15"));

    // Without attitude: the rotation from gravity to straight down.
    pads.first.motion->hasAttitudeAndRotationRate = false;
    // This points exactly opposite to straight down, the antiparallel case for which
    // QuatRotationFromTo returns (0, 0, 1, 0); hence 0, 1 and 0 on axes 24, 26 and 27.
    pads.first.motion->gravity = {0.0, 0.0, 1.0};
    VorlaUpdateJoystickData();
    EXPECT_NEAR(input.GetJoystickPosition(1, 24), 0.0f, 1e-6);
    EXPECT_NEAR(input.GetJoystickPosition(1, 26), 1.0f, 1e-6);
    EXPECT_NEAR(input.GetJoystickPosition(1, 27), 0.0f, 1e-6);
    // No particular rotation rate is expected without the sensor, only that no NaN or infinity
    // gets into the input axes.
    EXPECT_TRUE(std::isfinite(input.GetJoystickPosition(1, 21)));
    EXPECT_TRUE(std::isfinite(input.GetJoystickPosition(1, 22)));
}

TEST_F(SensorsTest, LocationCallbacksFillTheLastRecords)
{
    LocationServiceDelegate delegate;
    const LocationRecord fixes[2] = {{1.0, 10.0, 20.0, 30.0, 4.0, 5.0}, {2.0, 48.5, 9.25, 400.0, 6.0, 7.0}};
    // When several fixes arrive in one call the last one wins, so every value checked below comes
    // from the second record.
    delegate.didUpdateLocations(fixes, 2);
    EXPECT_EQ(gLocationServiceStatus.locationStatus, 2);
    const VorlaLocationFix& fix = VorlaGetLastLocation();
    EXPECT_EQ(fix.timestamp, 2.0);
    EXPECT_FLOAT_EQ(fix.latitude, 48.5f);
    EXPECT_FLOAT_EQ(fix.longitude, 9.25f);
    EXPECT_FLOAT_EQ(fix.verticalAccuracy, 7.0f);

    s_Orientation = 4;
    // Orientation 4 adds 270 degrees to both headings, 10 to 280 and 20 to 290, and turns the raw
    // vector (1, 2, 3) into (2, -1, 3).
    delegate.didUpdateHeading(HeadingRecord{1.0, 2.0, 3.0, 10.0, 20.0, 5.0});
    EXPECT_EQ(gLocationServiceStatus.headingStatus, 2);
    const VorlaHeading& heading = VorlaGetLastHeading();
    EXPECT_FLOAT_EQ(heading.magneticHeading, 280.0f);
    EXPECT_FLOAT_EQ(heading.trueHeading, 290.0f);
    EXPECT_FLOAT_EQ(heading.rawX, 2.0f);
    EXPECT_FLOAT_EQ(heading.rawY, -1.0f);
    EXPECT_FLOAT_EQ(heading.rawZ, 3.0f);
    EXPECT_FALSE(delegate.shouldDisplayHeadingCalibration());

    // A single failure marks both location and heading as failed, although the call does not say
    // which of them it concerns.
    delegate.didFailWithError();
    EXPECT_EQ(gLocationServiceStatus.locationStatus, 3);
    EXPECT_EQ(gLocationServiceStatus.headingStatus, 3);
    EXPECT_FALSE(LocationService::IsHeadingAvailable());
}
} // namespace

#include "Classes/EngineEntryPoints.h"
#include "Classes/VorlaAppController.h"
#include "Runtime/Input/Touch.h"

namespace
{
TEST_F(SensorsTest, InstallReachesTheEntryTheControllerAndTouchProcessing)
{
    // InstallSensors overwrites these process-wide hooks, so they are saved first and put back at
    // the end. The checks in between use EXPECT rather than ASSERT, so a failed one does not skip
    // the restoring.
    const TouchPlatformHooks touches = GetTouchPlatformHooks();
    const EngineEntryHooks entry = GetEngineEntryHooks();
    const VorlaAppControllerHooks controller = GetVorlaAppControllerHooks();
    InstallSensors();
    EXPECT_EQ(GetTouchPlatformHooks().updateJoystickData, &VorlaUpdateJoystickData);
    EXPECT_EQ(GetTouchPlatformHooks().shutdownDeviceOrientation, &iphone::ShutdownDeviceOrientation);
    EXPECT_EQ(GetEngineEntryHooks().coreMotionStart, &VorlaCoreMotionStart);
    EXPECT_EQ(GetEngineEntryHooks().updateGyroData, &VorlaUpdateGyroData);
    EXPECT_EQ(GetVorlaAppControllerHooks().sensorsCleanup, &SensorsCleanup);
    // No main view yet: portrait, so nothing turns.
    ExpectVector(VorlaReorientVector3(1, 2, 3), 1, 2, 3);
    SetTouchPlatformHooks(touches);
    SetEngineEntryHooks(entry);
    SetVorlaAppControllerHooks(controller);
}
} // namespace
