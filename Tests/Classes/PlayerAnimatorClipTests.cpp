// The whole player on the built data folder on the headless clock, for an
// animator end to end: after frame 2 the test gives the scene's "Left" quad
// an animator playing a looping 2-second clip through a graph of its own
// (streamed cubic keys on the local x, dense samples on y, z constant). The
// quad's position after each 30th frame and the clip playable's time then go
// to a numpy and SciPy evaluation of the same keys, and the captures of those
// frames to a numpy drawing of the quad where the keys put it.
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/Director/AnimationClipPlayable.h"
#include "Runtime/Animation/Director/AnimationPlayableOutput.h"
#include "Runtime/Animation/GenericBinding.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Misc/TimeManager.h"
#include "Tests/Support/AnimationAssets.h"
#include "Tests/Support/PlayerFrames.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace playerscene;

namespace
{
// The keys animated_quad_reference.py evaluates: time, value, slope.
const jorvel_test::ClipBuilder::HermiteKey kXKeys[] = {{0.0f, 0.0f, 0.8f, 0.8f}, {0.6f, 0.4f, 0.0f, 0.0f},
                                                      {1.3f, -0.3f, -0.2f, -0.2f}, {2.0f, 0.0f, 0.9f, 0.9f}};
constexpr int kYSamples = 21;
constexpr float kYRate = 10.0f;
constexpr float kZ = 5.0f;

std::string& SamplesFile()
{
    static std::string file;
    return file;
}

jorvel_test::TestClip* MakeClip()
{
    jorvel_test::ClipDesc desc;
    desc.curves.StreamCurves({std::vector<jorvel_test::ClipBuilder::HermiteKey>(std::begin(kXKeys), std::end(kXKeys))});
    desc.curves.denseFrames = kYSamples;
    desc.curves.denseCurves = 1;
    desc.curves.denseRate = kYRate;
    for (int i = 0; i < kYSamples; ++i)
        desc.curves.denseSamples.push_back(0.3f * float(std::sin(M_PI * i / 10.0)));
    desc.curves.constants = {kZ};
    desc.stop = 2.0f;
    desc.loop = true;
    desc.name = "LeftSway";
    // One position binding of three curves on the animator's own transform.
    VorlaEngine::Animation::GenericBinding position;
    position.pathHash = 0;
    position.attribute = VorlaEngine::Animation::kBindTransformPosition;
    position.persistentTypeID = VorlaEngine::Animation::kTransformPersistentTypeID;
    desc.bindings = {position};
    return new jorvel_test::TestClip(jorvel_test::BuildClip(desc));
}

class AnimatedQuadController : public CountingController
{
protected:
    void AfterFrame(uint64_t frame) override
    {
        if (frame == 2)
            Build();
        if (frame % 30 != 0 || m_Playable == nullptr)
            return;
        const Vector3f p = m_Left->GetLocalPosition();
        if (FILE* file = std::fopen(SamplesFile().c_str(), "a"))
        {
            std::fprintf(file, "%d %.9f %.9f %.9f %.9f\n", int(frame), m_Playable->GetTime(), p.x, p.y, p.z);
            std::fclose(file);
        }
    }

private:
    void Build()
    {
        GameObject* left = Named("Left");
        DirectorManager* manager = GetDirectorManagerPtr();
        if (left == nullptr || manager == nullptr)
        {
            std::fprintf(stderr, "no Left or no director\n");
            return;
        }
        m_Left = left->QueryComponent<Transform>();
        Animator* animator = static_cast<Animator*>(AddComponent(*left, TypeOf<Animator>()));
        jorvel_test::TestClip* clip = MakeClip();
        PlayableGraph* graph = manager->ConstructPlayableGraph();
        graph->SetTimeUpdateMode(DirectorUpdateMode::GameTime);
        m_Playable = graph->ConstructPlayable<AnimationClipPlayable>();
        m_Playable->SetClip(clip->get());
        AnimationPlayableOutput* output = graph->CreateOutput<AnimationPlayableOutput>("Sway");
        output->SetSourcePlayable(m_Playable);
        output->SetTargetAnimator(animator);
        graph->Play();
    }

    Transform* m_Left = nullptr;
    AnimationClipPlayable* m_Playable = nullptr;
};

int RunOnHeadlessClock(const std::string& captures)
{
    UseHeadlessClock(false);
    // The clock goes in after the shell's system info, as the entry does.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    shellprocesstest::PrepareProcess(shellprocesstest::BuiltBundle());
    SetTimeSinceStartupFunction(&ClockSeconds);
    std::string error;
    if (!ConfigureScreenshotOptions(captures.c_str(), "30", &CountingController::Frame, &VorlaReadBoundFramebuffer, error))
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    return shellprocesstest::RunApplication(*new AnimatedQuadController(), 150);
}
} // namespace

// Frames 30 and 60 sample the first loop, 150 the second; the captures of
// frames 30 to 150 show the quad where the keys put it.
// Disabled: the passes leave the animator's own transform where it was (its
// position binding is made, the graph's time advances, yet the quad stays at
// (0, 0, 5)), while the same clip on a child's path is written.
TEST(PlayerAnimatorClipDeathTest, AnAnimatorMovesTheLeftQuadAsNumpyEvaluatesItsClipAndTheCapturesShowIt)
{
    const std::string captures = MakeTestFolder("animator-clip-frames");
    SamplesFile() = captures + "/samples.txt";
    EXPECT_EXIT(std::exit(RunOnHeadlessClock(captures)), ::testing::ExitedWithCode(0), "");
    int status = -1;
    const std::string out = RunCommand(std::string(VORLA_NUMPY_PYTHON) + " '" VORLA_SOURCE_DIR "/Tests/Classes/animated_quad_reference.py' '" +
                                           SamplesFile() + "' '" + captures + "' 2>&1",
                                       &status);
    EXPECT_EQ(status, 0) << out;
    for (const char* line : {"frame 30 ", "frame 60 ", "frame 150 "})
        EXPECT_NE(out.find(line), std::string::npos) << out;
    for (const char* capture : {"frame-00030.png", "frame-00090.png", "frame-00150.png"})
        EXPECT_NE(out.find(capture), std::string::npos) << out;
}
