// Bodies in the whole player: a unit box with a rigid body at y = 10 over a
// static floor whose top is 0 falls by the fixed steps as numpy's float32
// semi-implicit Euler does, then rests on the floor.
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Misc/TimeManager.h"
#include "Tests/Support/PlayerFrames.h"
#include "Tests/Support/PlayerSceneBuilder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using namespace playerscene;

namespace
{
constexpr int kFrames = 240;

std::string& TrackFile()
{
    static std::string file;
    return file;
}

int MakeScene(Scene& scene)
{
    scene.AddCamera();
    GameObject* floor = scene.AddPlain("Floor");
    floor->QueryComponent<Transform>()->SetPosition(Vector3f(0, -0.5f, 0));
    auto* floorBox = New<BoxCollider>();
    floor->AddComponentInternal(floorBox);
    floorBox->SetSize(Vector3f(20, 1, 20));

    GameObject* box = scene.AddPlain("Box");
    box->QueryComponent<Transform>()->SetPosition(Vector3f(0, 10, 0));
    auto* body = New<Rigidbody>();
    box->AddComponentInternal(body);
    auto* boxCollider = New<BoxCollider>();
    box->AddComponentInternal(boxCollider);
    scene.objects.insert(scene.objects.end(), {floorBox, body, boxCollider});
    return 0;
}

// Each frame: the fixed clock's time and the box's height.
class TrackingController : public CountingController
{
    void AfterFrame(uint64_t frame) override
    {
        GameObject* box = Named("Box");
        if (box == nullptr || box->QueryComponent<Rigidbody>() == nullptr)
        {
            std::fprintf(stderr, "no body\n");
            std::exit(1);
        }
        if (m_Out == nullptr)
            m_Out = std::fopen(TrackFile().c_str(), "w");
        std::fprintf(m_Out, "%d %.9g %.9g %.9g\n", int(frame), GetTimeManager().fixedClock.curTime,
                     box->QueryComponent<Transform>()->GetPosition().y, GetPhysicsManager().GetDefaultContactOffset());
        std::fflush(m_Out);
        if (frame == kFrames)
        {
            std::fclose(m_Out);
            std::exit(0);
        }
    }
    FILE* m_Out = nullptr;
};

// The run loop on the headless clock, as the other in-process scene runs.
int RunOnHeadlessClock(const std::string& bundle)
{
    UseHeadlessClock(false);
    SetTimeSinceStartupFunction(&ClockSeconds);
    return RunPlayerHere("physics-scene", bundle, *new TrackingController(), kFrames + 5);
}
} // namespace

TEST(PlayerPhysicsSceneDeathTest, AFallingBoxFollowsNumpysEulerStepsThenRestsOnTheFloor)
{
    const std::string bundle = CopyOfBuiltBundle("physics-scene");
    ASSERT_FALSE(bundle.empty());
    TrackFile() = bundle + "/track.txt";
    EXPECT_EXIT(BootAndWriteScene(bundle, MakeScene), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(std::exit(RunOnHeadlessClock(bundle)),
                ::testing::ExitedWithCode(0), "");
    int status = -1;
    const std::string compare = RunReference("physics_fall_reference.py", TrackFile(), "", &status);
    EXPECT_EQ(status, 0) << compare;
    std::printf("%s", compare.c_str());
}
