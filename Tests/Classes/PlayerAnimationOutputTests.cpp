// The whole player on the built data folder, for the animation output: an
// output built in a running frame, whose target stands for an animator, has
// its forward- and inverse-kinematics passes run once per frame by the
// director's animation steps, after the graph's preparation and FK first.
#include "Runtime/Animation/Director/AnimationOutputHooks.h"
#include "Runtime/Animation/Director/AnimationPlayable.h"
#include "Runtime/Animation/Director/AnimationPlayableOutput.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Misc/TimeManager.h"
#include "Tests/Support/PlayerFrames.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

using namespace playerscene;

namespace
{
class CountingAnimationPlayable : public AnimationPlayable
{
public:
    void PrepareFrame(const DirectorVisitorInfo&) override { ++prepared; }
    int prepared = 0;
};

struct PassLog
{
    CountingAnimationPlayable* playable = nullptr;
    AnimationPlayableOutput* output = nullptr;
    int fk = 0;
    int ik = 0;
    int binds = 0;
    // Every FK pass came after that frame's preparation and before its IK pass.
    bool ordered = true;
    bool outputsMatch = true;
};
PassLog s_Passes;

// The animator this stands for is never dereferenced.
alignas(16) unsigned char s_Animator[16];

void CheckOutputs(const dynamic_array<PlayableOutput*>& outputs)
{
    s_Passes.outputsMatch = s_Passes.outputsMatch && outputs.size() == 1 && outputs[0] == s_Passes.output;
}
void FKPass(const dynamic_array<PlayableOutput*>& outputs)
{
    CheckOutputs(outputs);
    ++s_Passes.fk;
    s_Passes.ordered = s_Passes.ordered && s_Passes.fk == s_Passes.ik + 1 && s_Passes.playable->prepared == s_Passes.fk;
}
void IKPass(const dynamic_array<PlayableOutput*>& outputs)
{
    CheckOutputs(outputs);
    ++s_Passes.ik;
    s_Passes.ordered = s_Passes.ordered && s_Passes.ik == s_Passes.fk;
}

class AnimationOutputController : public CountingController
{
protected:
    void AfterFrame(uint64_t frame) override
    {
        DirectorManager* manager = GetDirectorManagerPtr();
        if (manager == nullptr)
            return;
        if (frame == 2)
        {
            AnimationOutputHooks hooks = {};
            hooks.bind = [](Animator*, AnimationPlayableOutput*) { ++s_Passes.binds; };
            hooks.fkPass = &FKPass;
            hooks.ikPass = &IKPass;
            SetAnimationOutputHooks(hooks);
            PlayableGraph* graph = manager->ConstructPlayableGraph();
            graph->SetTimeUpdateMode(DirectorUpdateMode::GameTime);
            s_Passes.playable = graph->ConstructPlayable<CountingAnimationPlayable>();
            s_Passes.output = graph->CreateOutput<AnimationPlayableOutput>("Animation");
            s_Passes.output->SetSourcePlayable(s_Passes.playable);
            s_Passes.output->SetTargetAnimator(reinterpret_cast<Animator*>(s_Animator));
            graph->Play();
        }
        if (frame == 30)
            std::fprintf(stderr, "fk=%d ik=%d prepared=%d ordered=%d outputs=%d binds=%d\n", s_Passes.fk, s_Passes.ik,
                         s_Passes.playable->prepared, s_Passes.ordered ? 1 : 0, s_Passes.outputsMatch ? 1 : 0, s_Passes.binds);
    }
};

int RunOnHeadlessClock()
{
    UseHeadlessClock(false);
    shellprocesstest::PrepareProcess();
    SetTimeSinceStartupFunction(&ClockSeconds);
    return shellprocesstest::RunApplication(*new AnimationOutputController(), 31);
}
} // namespace

// Built after frame 2, the graph is prepared and both passes run in frames 3 to 30.
TEST(PlayerAnimationOutputDeathTest, BothPassesRunOncePerFrameAfterThePreparation)
{
    EXPECT_EXIT(std::exit(RunOnHeadlessClock()), ::testing::ExitedWithCode(0),
                "fk=28 ik=28 prepared=28 ordered=1 outputs=1 binds=1\n");
}
