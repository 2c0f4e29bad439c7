#pragma once
// A controller for the controller playable's tests, built by hand from the
// Jorvel records: two layers, two state machines, five parameters.

#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Misc/RegisterAllClasses.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/jorvel/Controller.h"
#include "Runtime/jorvel/animation/BlendTree.h"
#include "Tests/Runtime/jorvel/statemachine/StateMachineTestSupport.h"

namespace controller_test
{
using namespace jorvel_test;

constexpr uint32_t kGo = 101;
constexpr uint32_t kUnused = 102;
constexpr uint32_t kFlag = 103;
constexpr uint32_t kSpeed = 104;
constexpr uint32_t kCount = 105;
constexpr uint32_t kMissing = 999;
constexpr uint32_t kIdle = 10, kMove = 20, kRest = 30;

// Two layers: 0 plays machine 0 (Idle, then Move on trigger Go over 0.25 s),
// 1 plays machine 1 (Rest only), additive, at weight 0.5. Every state plays
// one leaf of clip index 0, which the controllers leave without a clip.
// Full-path keys are the name keys + 2000.
struct ControllerRecords
{
    ControllerRecords()
    {
        leafRef.Set(&leaf);
        tree.m_NodeCount = 1;
        tree.m_NodeArray.Set(&leafRef);

        StateConstant& idle = machines[0].AddState(kIdle);
        idle.m_Looping = 1;
        machines[0].SetMotion(idle, &tree);
        StateConstant& move = machines[0].AddState(kMove);
        machines[0].SetMotion(move, &tree);
        TransitionConstant& go = machines[0].AddTransition(machines[0].stateTransitions[0], 1);
        machines[0].AddCondition(go, kConditionModeIf, kGo);
        go.m_Duration = 0.25f;
        go.m_FixedDuration = 1;
        StateConstant& rest = machines[1].AddState(kRest);
        machines[1].SetMotion(rest, &tree);
        for (int s = 0; s < 2; ++s)
            machineRefs[s].Set(&machines[s].Finish());

        layers[0].m_DefaultWeight = 1.0f;
        layers[1].m_StateMachineIndex = 1;
        layers[1].m_DefaultWeight = 0.5f;
        layers[1].m_LayerBlendingMode = jorvel::animation::kLayerBlendingModeAdditive;
        for (int i = 0; i < 2; ++i)
            layerRefs[i].Set(&layers[i]);
        constant.m_LayerCount = 2;
        constant.m_LayerArray.Set(layerRefs);
        constant.m_StateMachineCount = 2;
        constant.m_StateMachineArray.Set(machineRefs);
        constant.m_Values.Set(parameters.constant);
        constant.m_DefaultValues.Set(parameters.values);
    }

    CountingAllocator allocator;
    Parameters parameters{{{kGo, jorvel::kTriggerType},
                           {kUnused, jorvel::kTriggerType},
                           {kFlag, jorvel::kBoolType},
                           {kSpeed, jorvel::kFloatType},
                           {kCount, jorvel::kInt32Type}},
                          allocator};
    jorvel::animation::BlendTreeNodeConstant leaf;
    OffsetPtr<jorvel::animation::BlendTreeNodeConstant> leafRef;
    jorvel::animation::BlendTreeConstant tree;
    MachineBuilder machines[2];
    OffsetPtr<StateMachineConstant> machineRefs[2];
    jorvel::animation::LayerConstant layers[2];
    OffsetPtr<jorvel::animation::LayerConstant> layerRefs[2];
    jorvel::animation::ControllerConstant constant;
};

} // namespace controller_test
