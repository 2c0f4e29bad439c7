// The whole player on the built data folder, for the animation output: an
// output built in a running frame, targeting an animator the player made by
// class name, is bound to that animator, names the animator's two passes as
// its stage callbacks, and its graph is prepared once per frame by the
// director's animation steps.
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/Director/AnimationPlayable.h"
#include "Runtime/Animation/Director/AnimationPlayableOutput.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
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

struct OutputLog
{
    CountingAnimationPlayable* playable = nullptr;
    AnimationPlayableOutput* output = nullptr;
    Animator* animator = nullptr;
};
OutputLog s_Log;

// 1 when the output's stages are the animator's FK pass, then its IK pass.
int StagesNamePasses(const AnimationPlayableOutput& output)
{
    dynamic_array<StageDescription> stages(kMemTempAlloc);
    output.GetStages(stages);
    return stages.size() == 2 && stages[0].callback == &Animator::BatchedFKPass && stages[1].callback == &Animator::BatchedIKPass &&
                   stages[0].stage == DirectorStage::AnimationBegin && stages[1].stage == DirectorStage::AnimationEnd
               ? 1
               : 0;
}

int BoundTo(const Animator& animator, const AnimationPlayableOutput* output)
{
    int count = 0;
    for (const BoundPlayable& entry : animator.GetBoundPlayables())
        count += entry.GetPlayableOutput() == output ? 1 : 0;
    return count;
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
            GameObject& go = CreateGameObject(core::string("Animated"), "Transform", "Animator", nullptr);
            s_Log.animator = go.QueryComponent<Animator>();
            if (s_Log.animator == nullptr)
                return;
            PlayableGraph* graph = manager->ConstructPlayableGraph();
            graph->SetTimeUpdateMode(DirectorUpdateMode::GameTime);
            s_Log.playable = graph->ConstructPlayable<CountingAnimationPlayable>();
            s_Log.output = graph->CreateOutput<AnimationPlayableOutput>("Animation");
            s_Log.output->SetSourcePlayable(s_Log.playable);
            s_Log.output->SetTargetAnimator(s_Log.animator);
            graph->Play();
        }
        if (frame == 30 && s_Log.animator != nullptr)
            std::fprintf(stderr, "prepared=%d bound=%d passes=%d own=%d\n", s_Log.playable->prepared,
                         BoundTo(*s_Log.animator, s_Log.output), StagesNamePasses(*s_Log.output),
                         s_Log.animator->GetGraphHandle().IsValid() ? 1 : 0);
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

// Built after frame 2, the graph is prepared in frames 3 to 30; the animator
// has its own graph as well.
TEST(PlayerAnimationOutputDeathTest, AnOutputTargetingAnAnimatorIsBoundAndPreparedOncePerFrame)
{
    EXPECT_EXIT(std::exit(RunOnHeadlessClock()), ::testing::ExitedWithCode(0), "prepared=28 bound=1 passes=1 own=1\n");
}
