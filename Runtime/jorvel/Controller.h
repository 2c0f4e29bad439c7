#pragma once
// The records of one animator controller: its read-only constant (layers,
// state machines, parameters with their defaults) and, per controller
// playable, the input the playable writes, the memory that persists between
// frames (and is saved and restored) and the evaluation scratch.

#include "Runtime/jorvel/human/HumanPose.h"
#include "Runtime/Serialize/OffsetPtr.h"

#include <cstdint>

namespace jorvel
{
struct ValueArray;
struct ValueArrayConstant;
namespace memory { class Allocator; }
namespace skeleton { struct SkeletonMask; }

namespace statemachine
{
struct StateMachineConstant;
struct StateMachineMemory;
struct StateMachineWorkspace;
struct StateMachineOutput;

// A layer's pending request to move to a state; key 0 means the state a
// transition has just chosen.
struct GotoStateInfo
{
    uint32_t m_StateID = 0;
    float m_NormalizedTime = 0.0f;
    // Seconds.
    float m_FixedTime = 0.0f;
    float m_TransitionDuration = 0.0f;
    float m_TransitionTime = 0.0f;
    uint8_t m_FixedDuration = 0;
};
} // namespace statemachine

namespace animation
{
enum LayerBlendingMode : uint32_t
{
    kLayerBlendingModeOverride = 0,
    kLayerBlendingModeAdditive = 1,
};

struct LayerConstant
{
    uint32_t m_StateMachineIndex = 0;
    // Which of the state machine's motion sets this layer plays.
    uint32_t m_StateMachineMotionSetIndex = 0;
    human::HumanPoseMask m_BodyMask;
    // Null: every bone.
    OffsetPtr<skeleton::SkeletonMask> m_SkeletonMask;
    uint32_t m_LayerBlendingMode = kLayerBlendingModeOverride;
    float m_DefaultWeight = 0.0f;
    uint8_t m_IKPass = 0;
    uint8_t m_SyncedLayerAffectsTiming = 0;
};

struct ControllerConstant
{
    uint32_t m_LayerCount = 0;
    OffsetPtr<OffsetPtr<LayerConstant>> m_LayerArray;
    uint32_t m_StateMachineCount = 0;
    OffsetPtr<OffsetPtr<statemachine::StateMachineConstant>> m_StateMachineArray;
    // One entry per parameter: key, kind and slot.
    OffsetPtr<ValueArrayConstant> m_Values;
    OffsetPtr<ValueArray> m_DefaultValues;

    // Registers the earlier field names of stored constants; main thread, at start-up.
    static void InitializeClass();
};

// Written by the controller playable before each evaluation.
struct ControllerInput
{
    float m_Speed = 1.0f;
    uint32_t m_LayerCount = 0;
    statemachine::GotoStateInfo* m_GotoStateInfos = nullptr;
};

// Persists between frames: the part of a controller that is saved and restored.
struct ControllerMemory
{
    uint32_t m_StateMachineCount = 0;
    OffsetPtr<OffsetPtr<statemachine::StateMachineMemory>> m_StateMachineMemory;
    uint32_t m_LayerCount = 0;
    OffsetPtr<float> m_LayerWeights;
    OffsetPtr<ValueArray> m_Values;
    // 0 not yet evaluated, 1 the first evaluated frame, 2 later.
    int32_t m_FirstEval = 0;
    uint8_t m_InPlayback = 0;
};

struct ControllerWorkspace
{
    statemachine::StateMachineWorkspace** m_StateMachineWorkspace = nullptr;
    statemachine::StateMachineOutput** m_StateMachineOutput = nullptr;
    uint32_t m_StateMachineCount = 0;
    // Per boolean or trigger parameter, whether a transition has read it this frame.
    uint8_t* m_ReadTriggers = nullptr;
    uint32_t m_ReadTriggerCount = 0;
    // One slot per motion set of the largest state machine, used as floats.
    int32_t* m_MotionSetTimingWeightArray = nullptr;
    uint32_t m_MotionSetCount = 0;
};

void DestroyLayerConstant(LayerConstant* layer, memory::Allocator& allocator);
// Frees the constant's two reference arrays and the record; layers, state
// machines and parameters belong to whoever made them.
void DestroyControllerConstant(ControllerConstant* constant, memory::Allocator& allocator);

// Create functions give null when an allocation fails; Destroy ignores null.
ControllerInput* CreateControllerInput(const ControllerConstant& constant, memory::Allocator& allocator);
void DestroyControllerInput(ControllerInput* input, memory::Allocator& allocator);
ControllerMemory* CreateControllerMemory(const ControllerConstant& constant, memory::Allocator& allocator);
void DestroyControllerMemory(ControllerMemory* memory, memory::Allocator& allocator);
ControllerWorkspace* CreateControllerWorkspace(const ControllerConstant& constant, memory::Allocator& allocator);
void DestroyControllerWorkspace(ControllerWorkspace* workspace, memory::Allocator& allocator);

} // namespace animation
} // namespace jorvel
