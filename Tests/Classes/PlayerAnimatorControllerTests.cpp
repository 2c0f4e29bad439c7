// The whole player on the built data folder, for the controller playable: a
// graph built in a running frame, an animation output without target over a
// controller playable, is prepared by the director in the real loop; its
// state machine plays Idle, takes the trigger into a fixed transition and
// makes Move current when the transition's float32 steps reach 1. The
// player's classes of the clip, avatar and controller have no factory.
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorStateInfo.h"
#include "Runtime/Animation/Director/AnimationPlayableOutput.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Misc/TimeManager.h"
#include "Tests/Support/AnimationAssets.h"
#include "Tests/Support/PlayerFrames.h"
#include "Tests/Support/RunCommand.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

using namespace playerscene;
using namespace jorvel_test;

namespace
{
constexpr uint64_t kBuildFrame = 2;
constexpr uint64_t kTriggerFrame = 40;
constexpr uint64_t kLastFrame = 80;

// Idle (a looping 2-second clip) goes to Move on the trigger "Go" in 0.25 s.
ControllerDesc IdleToMove()
{
    ControllerDesc desc;
    desc.parameters = {{"Go", jorvel::kTriggerType, 0.0f}};
    LayerDesc layer;
    layer.states = {ClipState("Idle", 0), ClipState("Move", 1)};
    TransitionDesc go;
    go.from = 0;
    go.to = 1;
    go.duration = 0.25f;
    go.fixedDuration = true;
    go.conditions = {ConditionDesc{jorvel::statemachine::kConditionModeIf, "Go", 0.0f}};
    layer.transitions = {go};
    desc.layers = {layer};
    return desc;
}

class ControllerGraph : public CountingController
{
protected:
    void BeforeFrame(uint64_t frame) override
    {
        // Set before the frame's preparation, so that frame evaluates it.
        if (frame == kTriggerFrame && m_Playable != nullptr)
            m_SetResult = m_Playable->SetTrigger(NameKey("Go"));
    }
    void AfterFrame(uint64_t frame) override
    {
        DirectorManager* manager = GetDirectorManagerPtr();
        if (manager == nullptr)
            return;
        if (frame == kBuildFrame)
        {
            m_InMemoryOnly = InMemoryOnly();
            Build(*manager);
        }
        if (m_Playable == nullptr || frame <= kBuildFrame)
            return;
        AnimatorStateInfo current;
        m_Playable->GetAnimatorStateInfo(0, kCurrentState, current);
        if (frame == kBuildFrame + 30)
            m_IdleTime = current.m_NormalizedTime;
        if (frame == kTriggerFrame)
            m_TransitionAtTrigger = m_Playable->IsInTransitionInternal(0);
        if (frame > kTriggerFrame)
        {
            bool go = true;
            m_Playable->GetBool(NameKey("Go"), go);
            m_GoStayedFalse = m_GoStayedFalse && !go;
        }
        if (m_MoveFrame == 0 && current.m_FullPath == StatePathKey("Base Layer", "Move"))
            m_MoveFrame = frame;
        if (frame == kLastFrame)
            std::fprintf(stderr, "assets=%d idle=%.7f within=%d set=%d transition=%d go=%d move=%llu\n", m_InMemoryOnly ? 1 : 0,
                         m_IdleTime, std::fabs(m_IdleTime - 0.25f) <= 1e-5f ? 1 : 0, int(m_SetResult),
                         m_TransitionAtTrigger ? 1 : 0, m_GoStayedFalse ? 0 : 1, static_cast<unsigned long long>(m_MoveFrame));
    }

private:
    // The player knows the clip, avatar and controller classes, but stored
    // data naming them produces nothing.
    static bool InMemoryOnly()
    {
        for (int32_t id : {74, 90, 91})
        {
            const Vorla::Type* type = Vorla::Type::FindTypeByPersistentTypeID(id);
            if (type == nullptr || Object::Produce(TypeOf<Object>(), type, 0, kMemAnimation, kCreateObjectDefault) != nullptr)
                return false;
        }
        return true;
    }

    void Build(DirectorManager& manager)
    {
        m_Idle = std::make_unique<TestClip>(BuildPlainClip(2.0f, true, "Idle"));
        m_Move = std::make_unique<TestClip>(BuildPlainClip(1.0f, true, "Move"));
        m_Constant = std::make_unique<TestController>(IdleToMove());
        m_Controller = WrapController(*m_Constant, {m_Idle->get(), m_Move->get()});

        PlayableGraph* graph = manager.ConstructPlayableGraph();
        graph->SetTimeUpdateMode(DirectorUpdateMode::GameTime);
        m_Playable = graph->ConstructPlayable<AnimatorControllerPlayable>();
        m_Playable->SetAnimatorController(m_Controller.get());
        AnimationPlayableOutput* output = graph->CreateOutput<AnimationPlayableOutput>("Animation");
        output->SetSourcePlayable(m_Playable);
        graph->Play();
    }

    // Kept until the process ends with the graph that uses them.
    std::unique_ptr<TestClip> m_Idle, m_Move;
    std::unique_ptr<TestController> m_Constant;
    AssetPtr<AnimatorController> m_Controller;
    AnimatorControllerPlayable* m_Playable = nullptr;
    bool m_InMemoryOnly = false;
    float m_IdleTime = -1.0f;
    GetSetValueResult m_SetResult = GetSetValueResult(0);
    bool m_TransitionAtTrigger = false;
    bool m_GoStayedFalse = true;
    uint64_t m_MoveFrame = 0;
};

int RunOnHeadlessClock()
{
    UseHeadlessClock(false);
    shellprocesstest::PrepareProcess();
    SetTimeSinceStartupFunction(&ClockSeconds);
    return shellprocesstest::RunApplication(*new ControllerGraph(), int(kLastFrame + 1));
}

// The frame at which the transition completes: it starts with no progress
// in the trigger's frame and then gains (1/60) / 0.25 in float32 per frame.
uint64_t MoveFrameByNumpy()
{
    int status = -1;
    const std::string out = RunCommand(std::string(VORLA_NUMPY_PYTHON) +
                                           " -c \"import numpy as np\n"
                                           "step = np.float32(np.float32(1.0 / 60.0) / np.float32(0.25))\n"
                                           "s = np.float32(0)\nn = 0\n"
                                           "while s < np.float32(1):\n    s = np.float32(s + step)\n    n += 1\n"
                                           "print(n)\"",
                                       &status);
    return status == 0 ? uint64_t(std::strtoull(out.c_str(), nullptr, 10)) : 0;
}
} // namespace

TEST(PlayerAnimatorControllerDeathTest, IdlePlaysThenTheTriggerTakesAFixedTransitionIntoMove)
{
    const uint64_t steps = MoveFrameByNumpy();
    ASSERT_GT(steps, 0u);
    // Idle's time after 30 prepared frames: 0.5 s of a 2-second clip.
    const std::string expected = "assets=1 idle=[0-9.]+ within=1 set=1 transition=1 go=0 move=" + std::to_string(kTriggerFrame + steps) + "\n";
    EXPECT_EXIT(std::exit(RunOnHeadlessClock()), ::testing::ExitedWithCode(0), expected);
}
