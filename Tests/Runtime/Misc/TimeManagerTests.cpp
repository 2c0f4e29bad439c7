/*
 * Drives the time manager through simulated frames and checks its frame, fixed and active clocks.
 * Time comes from a fake clock that moves only when a test moves it, so results do not depend on
 * the speed of the machine. Frame advances that clock and calls Update; StepFixedTime then lets
 * the fixed clock catch up with the frame clock. After a reset the first frame stays at 0 and the
 * second takes one fixed step, so tests that measure real time spend two frames first.
 */
#include "Runtime/Misc/TimeManager.h"

#include "Tests/Runtime/GameCode/PlayerObjectTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
double s_Now = 0.0;
double FakeNow()
{
    return s_Now;
}

class TimeManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsurePlayerObjectClasses();
        // Starts away from zero so that times measured from the reset differ from raw clock
        // readings: 2.5 seconds later the real time is 2.5, not 102.5.
        s_Now = 100.0;
        // Has to be in place before ResetTime, which takes the current reading as its zero point.
        SetTimeSinceStartupFunction(&FakeNow);
        m_Time = NewPlayerTestObject<TimeManager>();
        m_Time->Reset();
        m_Time->ResetTime(true);
    }
    void TearDown() override
    {
        DestroySingleObject(m_Time);
        SetTimeSinceStartupFunction(nullptr);
    }

    void Frame(double realSeconds)
    {
        s_Now += realSeconds;
        m_Time->Update();
    }
    // Counts the fixed steps that are due and uses them up, so a second call straight afterwards
    // gives 0.
    int FixedSteps()
    {
        int steps = 0;
        while (m_Time->StepFixedTime())
            ++steps;
        return steps;
    }

    TimeManager* m_Time = nullptr;
};
} // namespace

TEST_F(TimeManagerTest, DefaultsAndStoredForm)
{
    EXPECT_FLOAT_EQ(m_Time->fixedClock.deltaTime, 0.02f);
    EXPECT_EQ(m_Time->maximumDeltaTime, 0.33333334f);
    EXPECT_EQ(m_Time->timeScale, 1.0f);
    EXPECT_FLOAT_EQ(m_Time->maximumParticleDeltaTime, 0.03f);

    // Four floats in field order, nothing from the manager bases.
    const float expected[] = {0.02f, 0.33333334f, 1.0f, 0.03f};
    std::vector<uint8_t> bytes = WriteValue(*m_Time);
    ASSERT_EQ(bytes.size(), sizeof(expected));
    EXPECT_EQ(std::memcmp(bytes.data(), expected, sizeof(expected)), 0);

    TypeTree tree;
    GenerateTree(*m_Time, tree);
    std::vector<std::string> names;
    for (TypeTreeIterator it = tree.Root().Children(); !it.IsNull(); it = it.Next())
        names.push_back(std::string(it.Name()) + ":" + it.Type());
    EXPECT_EQ(names, (std::vector<std::string>{"Fixed Timestep:float", "Maximum Allowed Timestep:float",
                                               "m_TimeScale:float", "Maximum Particle Timestep:float"}));

    // Read back into a manager whose values then get repaired.
    const float stored[] = {0.0f, 0.00001f, 2.0f, 0.03f};
    std::vector<uint8_t> input(reinterpret_cast<const uint8_t*>(stored), reinterpret_cast<const uint8_t*>(stored) + 16);
    EXPECT_EQ(ReadValue(*m_Time, input), 16u);
    // Reading alone repairs nothing. The fixed step of 0 rises to its lower bound 0.0001, and the
    // maximum of 0.00001 then rises to the fixed step, so the order of the two repairs matters.
    m_Time->CheckConsistency();
    EXPECT_FLOAT_EQ(m_Time->fixedClock.deltaTime, 0.0001f);
    EXPECT_FLOAT_EQ(m_Time->maximumDeltaTime, 0.0001f);
    EXPECT_EQ(m_Time->timeScale, 2.0f);
}

TEST_F(TimeManagerTest, FirstFrameStaticThenFixedStepThenRealTime)
{
    Frame(0.5);
    // Half a second has passed, but the first frame after a reset ignores it. The frame counters
    // still advance.
    EXPECT_EQ(m_Time->frameClock.curTime, 0.0);
    EXPECT_EQ(m_Time->frameCount, 1);
    EXPECT_EQ(m_Time->renderFrameCount, 1);

    Frame(0.5);
    // The elapsed 0.5 is ignored once more and replaced by one fixed step.
    EXPECT_FLOAT_EQ(static_cast<float>(m_Time->frameClock.curTime), 0.02f);
    EXPECT_FLOAT_EQ(m_Time->frameClock.deltaTime, 0.02f);
    // The first smoothed delta equals the delta.
    EXPECT_FLOAT_EQ(m_Time->frameClock.smoothDeltaTime, 0.02f);

    // From now on real time, exactly at scale 1.
    Frame(0.1);
    // The offset lets real time carry on from 0.02 without a jump: the clock reads 101.1, the
    // offset is about 100.98, and the frame time becomes 0.12.
    const double expected = s_Now - m_Time->frameTimeOffset;
    EXPECT_EQ(m_Time->frameClock.curTime, expected);
    EXPECT_NEAR(m_Time->frameClock.deltaTime, 0.1f, 1e-6f);
    EXPECT_EQ(m_Time->activeClock.curTime, m_Time->frameClock.curTime);
    // Unscaled time leaves nothing out: 0.5 + 0.5 + 0.1.
    EXPECT_NEAR(m_Time->frameClock.unscaledTime, 1.1, 1e-9);
}

TEST_F(TimeManagerTest, ScaledStepsAndClamps)
{
    m_Time->timeScale = 0.5f;
    Frame(0.0);
    Frame(0.0);
    // The substitute fixed step is scaled too: 0.02 x 0.5.
    EXPECT_FLOAT_EQ(static_cast<float>(m_Time->frameClock.curTime), 0.01f);

    // A hitch is clamped to the maximum step, scaled.
    double before = m_Time->frameClock.curTime;
    Frame(1.0);
    // The clamp applies to the elapsed second before scaling, which gives about 0.167.
    EXPECT_NEAR(m_Time->frameClock.curTime - before, 0.33333334 * 0.5, 1e-7);

    // Two frames 5 us apart advance by the minimum step.
    before = m_Time->frameClock.curTime;
    Frame(0.000005);
    // 5 us is raised to the minimum of 10 us and then halved by the scale, so the clock moves by 5
    // us.
    EXPECT_NEAR(m_Time->frameClock.curTime - before, 1e-5 * 0.5, 1e-12);

    // A plain frame at a scale other than 1 advances by elapsed x scale.
    before = m_Time->frameClock.curTime;
    Frame(0.1);
    // 0.1 x 0.5 and no more: the time cut off by the earlier clamp is not made up later.
    EXPECT_NEAR(m_Time->frameClock.curTime - before, 0.05, 1e-6);
}

TEST_F(TimeManagerTest, HitchGivesBoundedFixedSteps)
{
    Frame(0.0);
    EXPECT_EQ(FixedSteps(), 1); // the one step after a reset, at time 0
    EXPECT_EQ(m_Time->fixedClock.curTime, 0.0);
    Frame(0.02);
    EXPECT_EQ(FixedSteps(), 1);
    const double before = m_Time->frameClock.curTime;
    Frame(1.0);
    EXPECT_NEAR(m_Time->frameClock.curTime - before, 0.33333334, 1e-7);
    const int steps = FixedSteps();
    // 0.33333334 / 0.02 is about 16.7 steps, so rounding and the remainder of earlier frames
    // decide between the two counts.
    EXPECT_TRUE(steps == 16 || steps == 17) << steps;
    // Together these two checks say that the fixed clock does not overtake the frame clock and
    // trails it by less than one step.
    EXPECT_LE(m_Time->fixedClock.curTime, m_Time->frameClock.curTime);
    EXPECT_GT(m_Time->fixedClock.curTime + m_Time->fixedClock.deltaTime, m_Time->frameClock.curTime);
}

TEST_F(TimeManagerTest, ActiveClockFollowsFixedSteps)
{
    Frame(0.0);
    Frame(0.02);
    Frame(0.05);
    ASSERT_TRUE(m_Time->StepFixedTime());
    EXPECT_EQ(m_Time->activeClock.curTime, m_Time->fixedClock.curTime);
    EXPECT_FLOAT_EQ(m_Time->activeClock.deltaTime, 0.02f);
    // While fixed steps run, the active clock follows the fixed clock. The call that returns false
    // switches it back to the frame clock, so the loop has to run to its end before frame code
    // reads the time.
    while (m_Time->StepFixedTime())
    {
    }
    EXPECT_EQ(m_Time->activeClock.curTime, m_Time->frameClock.curTime);
    EXPECT_FALSE(m_Time->HasFixedTimeStep());
}

TEST_F(TimeManagerTest, FirstFixedStepAfterResetDoesNotAdvance)
{
    // A step is due even though no frame has run. It happens at time 0 and leaves both the current
    // and the last time there, so fixed code gets one run before time moves.
    EXPECT_TRUE(m_Time->HasFixedTimeStep());
    ASSERT_TRUE(m_Time->StepFixedTime());
    EXPECT_EQ(m_Time->fixedClock.curTime, 0.0);
    EXPECT_EQ(m_Time->fixedClock.lastTime, 0.0);
    EXPECT_FALSE(m_Time->StepFixedTime());
}

TEST_F(TimeManagerTest, TimeScaleZeroFreezesAndSkipsUnscaledUpdate)
{
    m_Time->timeScale = 0.0f;
    Frame(0.0);
    Frame(0.5);
    Frame(0.5);
    EXPECT_EQ(m_Time->frameClock.curTime, 0.0);
    ASSERT_TRUE(m_Time->StepFixedTime()); // the one step after a reset
    // A full second of real time has gone by, but at scale 0 the step leaves the fixed clock's
    // unscaled time where it was.
    EXPECT_EQ(m_Time->fixedClock.unscaledTime, 0.0);
    EXPECT_FALSE(m_Time->StepFixedTime());
    EXPECT_EQ(m_Time->frameClock.deltaTime, 0.0f);
    // A delta of zero has no inverse, so 1 stands in for the division.
    EXPECT_EQ(m_Time->frameClock.invDeltaTime, 1.0f);
}

TEST_F(TimeManagerTest, PauseAndSceneLoadStepByFixedAmount)
{
    Frame(0.0);
    Frame(0.02);
    Frame(0.1);
    m_Time->SetPause(false);
    double before = m_Time->frameClock.curTime;
    Frame(5.0);
    // The 5 seconds around the pause are dropped and the frame takes one fixed step instead.
    EXPECT_FLOAT_EQ(static_cast<float>(m_Time->frameClock.curTime - before), 0.02f);
    EXPECT_EQ(m_Time->frameClock.smoothingWeight, 0.0f);
    // Smoothing starts afresh after the pause.
    Frame(0.1);
    // With the weight back at 0 there is no history to blend in, so the smoothed delta equals the
    // raw one.
    EXPECT_EQ(m_Time->frameClock.smoothDeltaTime, m_Time->frameClock.deltaTime);

    m_Time->DidFinishLoadingScene();
    // The negated load time makes current time plus offset zero at the moment the scene finishes
    // loading.
    EXPECT_EQ(m_Time->levelLoadOffset, -m_Time->frameClock.curTime);
    before = m_Time->frameClock.curTime;
    Frame(3.0);
    // A scene load repeats the pattern of a reset: one frame without movement, then one fixed
    // step, whatever real time passes.
    EXPECT_EQ(m_Time->frameClock.curTime, before);
    Frame(3.0);
    EXPECT_FLOAT_EQ(static_cast<float>(m_Time->frameClock.curTime - before), 0.02f);
}

TEST_F(TimeManagerTest, CheckConsistencyClamps)
{
    struct Case
    {
        float fixed, maximum, particle;
        float expectedFixed, expectedMaximum, expectedParticle;
    };
    // The fixed step is held between 0.0001 and 10, and neither of the other two may lie below it.
    // So 20 becomes 10 and lifts both to 10, while 0.05 lifts 0.01 and 0.02. The last row already
    // fits and stays unchanged.
    const Case cases[] = {
        {0.0f, 0.3f, 0.03f, 0.0001f, 0.3f, 0.03f},
        {20.0f, 0.3f, 0.03f, 10.0f, 10.0f, 10.0f},
        {0.05f, 0.01f, 0.02f, 0.05f, 0.05f, 0.05f},
        {0.02f, 0.3f, 0.03f, 0.02f, 0.3f, 0.03f},
    };
    for (const Case& c : cases)
    {
        m_Time->fixedClock.deltaTime = c.fixed;
        m_Time->maximumDeltaTime = c.maximum;
        m_Time->maximumParticleDeltaTime = c.particle;
        m_Time->CheckConsistency();
        EXPECT_FLOAT_EQ(m_Time->fixedClock.deltaTime, c.expectedFixed) << c.fixed;
        EXPECT_FLOAT_EQ(m_Time->maximumDeltaTime, c.expectedMaximum) << c.fixed;
        EXPECT_FLOAT_EQ(m_Time->maximumParticleDeltaTime, c.expectedParticle) << c.fixed;
    }
    m_Time->fixedClock.deltaTime = 0.04f;
    // The inverse and the smoothed delta are not among the four stored floats, so loading has to
    // derive them from the fixed step: 1 / 0.04 = 25.
    m_Time->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_FLOAT_EQ(m_Time->fixedClock.invDeltaTime, 25.0f);
    EXPECT_FLOAT_EQ(m_Time->fixedClock.smoothDeltaTime, 0.04f);
}

TEST_F(TimeManagerTest, RealtimeIsSinceLastReset)
{
    s_Now += 2.5;
    EXPECT_DOUBLE_EQ(m_Time->GetRealtime(), 2.5);
}
