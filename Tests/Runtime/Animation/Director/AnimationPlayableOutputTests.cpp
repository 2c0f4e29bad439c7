#include "Runtime/Animation/Director/AnimationOutputHooks.h"
#include "Runtime/Animation/Director/AnimationPlayable.h"
#include "Runtime/Animation/Director/AnimationPlayableOutput.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Tests/Runtime/Director/Core/DirectorTestSupport.h"

namespace
{
// What the animator side was told, in order.
struct AnimatorLog
{
    std::vector<std::string> calls;
    int32_t updateMode = 0;
    Playable* topologySource = nullptr;
    int topologyPort = -2;
};
AnimatorLog* s_Log = nullptr;

// Animators are opaque to the output: two distinct addresses stand for two animators.
alignas(16) unsigned char s_AnimatorStorage[2][16];
Animator* AnimatorAt(int i)
{
    return reinterpret_cast<Animator*>(s_AnimatorStorage[i]);
}
std::string Name(const Animator* animator)
{
    return animator == AnimatorAt(0) ? "A" : "B";
}

void FKPass(const dynamic_array<PlayableOutput*>&) {}
void IKPass(const dynamic_array<PlayableOutput*>&) {}

class AnimationPlayableOutputTest : public DirectorTest
{
protected:
    AnimationPlayableOutputTest() : m_Saved(GetAnimationOutputHooks())
    {
        s_Log = &log;
        AnimationOutputHooks hooks = {};
        hooks.bind = [](Animator* animator, AnimationPlayableOutput*) { s_Log->calls.push_back("bind " + Name(animator)); };
        hooks.unbind = [](Animator* animator, AnimationPlayableOutput*) { s_Log->calls.push_back("unbind " + Name(animator)); };
        hooks.topologyChanged = [](Animator* animator, Playable* source, int port) {
            s_Log->calls.push_back("topology " + Name(animator));
            s_Log->topologySource = source;
            s_Log->topologyPort = port;
        };
        hooks.getUpdateMode = [](const Animator*) { return s_Log->updateMode; };
        hooks.fkPass = &FKPass;
        hooks.ikPass = &IKPass;
        SetAnimationOutputHooks(hooks);
    }
    ~AnimationPlayableOutputTest() override
    {
        SetAnimationOutputHooks(m_Saved);
        SetIsWorldPlaying(true);
        s_Log = nullptr;
    }
    std::vector<DirectorStage> Stages(const AnimationPlayableOutput& output)
    {
        dynamic_array<StageDescription> stages(kMemTempAlloc);
        output.GetStages(stages);
        EXPECT_EQ(2u, stages.size());
        std::vector<DirectorStage> result;
        for (const StageDescription& stage : stages)
            result.push_back(stage.stage);
        if (stages.size() == 2)
        {
            EXPECT_EQ(&FKPass, stages[0].callback);
            EXPECT_EQ(&IKPass, stages[1].callback);
        }
        return result;
    }

    AnimatorLog log;
    PlayableGraph* graph = MakeGraph();
    AnimationPlayableOutput* output = graph->CreateOutput<AnimationPlayableOutput>("anim");

private:
    AnimationOutputHooks m_Saved;
};
}

TEST_F(AnimationPlayableOutputTest, StagesFollowTheUpdateModeWhileTheWorldPlays)
{
    using S = DirectorStage;
    struct Case
    {
        int32_t mode;
        bool playing;
        S fk;
        S ik;
    };
    const Case cases[] = {
        {0, true, S::AnimationBegin, S::AnimationEnd},       {2, true, S::AnimationBegin, S::AnimationEnd},
        {1, true, S::FixedUpdate, S::FixedUpdatePostPhysics}, {0, false, S::Update, S::LateUpdate},
        {1, false, S::Update, S::LateUpdate},                 {2, false, S::Update, S::LateUpdate},
    };
    output->SetTargetAnimator(AnimatorAt(0));
    for (const Case& c : cases)
    {
        log.updateMode = c.mode;
        SetIsWorldPlaying(c.playing);
        EXPECT_EQ((std::vector<S>{c.fk, c.ik}), Stages(*output)) << "mode " << c.mode << " playing " << c.playing;
    }
    // Without a target the mode counts as 0.
    output->SetTargetAnimator(nullptr);
    log.updateMode = 1;
    SetIsWorldPlaying(true);
    EXPECT_EQ((std::vector<S>{S::AnimationBegin, S::AnimationEnd}), Stages(*output));
    EXPECT_EQ(kAnimationPlayerType, output->GetPlayerType());
}

TEST_F(AnimationPlayableOutputTest, EveryChangeOfSourceOrTargetIsAnUnbindTheChangeAndABind)
{
    AnimationPlayable* source = graph->ConstructPlayable<AnimationPlayable>();
    // Neither side alone binds.
    output->SetTargetAnimator(AnimatorAt(0));
    output->SetTargetAnimator(nullptr);
    EXPECT_TRUE(output->SetSourcePlayable(source));
    EXPECT_TRUE(log.calls.empty());

    output->SetTargetAnimator(AnimatorAt(0));
    output->SetSourceInputPort(1);
    output->SetTargetAnimator(AnimatorAt(1));
    // A playable of another player type is refused; the old source stays bound.
    Playable* other = graph->ConstructPlayable<Playable>(1);
    EXPECT_FALSE(output->SetSourcePlayable(other));
    EXPECT_EQ(source, output->GetSourcePlayable());
    output->SetSourcePlayable(nullptr);
    EXPECT_EQ((std::vector<std::string>{"bind A", "unbind A", "bind A", "unbind A", "bind B", "unbind B", "bind B", "unbind B"}), log.calls);
}

TEST_F(AnimationPlayableOutputTest, DestroyedTargetUnbindsAndLeavesModeZeroStages)
{
    AnimationPlayable* source = graph->ConstructPlayable<AnimationPlayable>();
    output->SetSourcePlayable(source);
    output->SetTargetAnimator(AnimatorAt(0));
    log.updateMode = 1;
    // Another object's destruction changes nothing.
    output->OnPlayerDestroyed(reinterpret_cast<Object*>(AnimatorAt(1)));
    EXPECT_EQ(AnimatorAt(0), output->GetTargetAnimator());
    output->OnPlayerDestroyed(reinterpret_cast<Object*>(AnimatorAt(0)));
    EXPECT_EQ(nullptr, output->GetTargetAnimator());
    EXPECT_EQ((std::vector<std::string>{"bind A", "unbind A"}), log.calls);
    EXPECT_EQ((std::vector<DirectorStage>{DirectorStage::AnimationBegin, DirectorStage::AnimationEnd}), Stages(*output));
    // It keeps working without a target: no topology report, no bind.
    output->OnConnectionHashChange();
    output->SetSourcePlayable(nullptr);
    EXPECT_EQ(2u, log.calls.size());
}

TEST_F(AnimationPlayableOutputTest, TopologyChangesReachTheTargetWithSourceAndPort)
{
    AnimationPlayable* source = graph->ConstructPlayable<AnimationPlayable>();
    output->SetSourcePlayable(source);
    output->SetSourceInputPort(3);
    output->OnConnectionHashChange();
    EXPECT_TRUE(log.calls.empty());
    output->SetTargetAnimator(AnimatorAt(1));
    output->OnConnectionHashChange();
    EXPECT_EQ("topology B", log.calls.back());
    EXPECT_EQ(source, log.topologySource);
    EXPECT_EQ(3, log.topologyPort);
}

TEST_F(AnimationPlayableOutputTest, GraphDestructionUnbindsTheOutputOnce)
{
    AnimationPlayable* source = graph->ConstructPlayable<AnimationPlayable>();
    output->SetSourcePlayable(source);
    output->SetTargetAnimator(AnimatorAt(0));
    graph->Destroy();
    EXPECT_EQ((std::vector<std::string>{"bind A", "unbind A"}), log.calls);
}
