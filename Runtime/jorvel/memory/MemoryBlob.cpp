#include "Runtime/jorvel/memory/MemoryBlob.h"

#include "Runtime/Serialize/BlobWrite.h"
#include "Runtime/jorvel/Controller.h"
#include "Runtime/jorvel/ValueArray.h"
#include "Runtime/jorvel/animation/Avatar.h"
#include "Runtime/jorvel/memory/Allocator.h"
#include "Runtime/jorvel/statemachine/StateMachineMemory.h"

#include <cstring>

namespace jorvel
{
template<class TransferFunction>
void ValueArray::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_PositionCount, "m_PositionCount");
    transfer.Transfer(OffsetPtrArrayTransfer<math::float4>{m_PositionValues, m_PositionCount}, "m_PositionValues");
    transfer.Transfer(m_QuaternionCount, "m_QuaternionCount");
    transfer.Transfer(OffsetPtrArrayTransfer<math::float4>{m_QuaternionValues, m_QuaternionCount}, "m_QuaternionValues");
    transfer.Transfer(m_ScaleCount, "m_ScaleCount");
    transfer.Transfer(OffsetPtrArrayTransfer<math::float4>{m_ScaleValues, m_ScaleCount}, "m_ScaleValues");
    transfer.Transfer(m_FloatCount, "m_FloatCount");
    transfer.Transfer(OffsetPtrArrayTransfer<float>{m_FloatValues, m_FloatCount}, "m_FloatValues");
    transfer.Transfer(m_IntCount, "m_IntCount");
    transfer.Transfer(OffsetPtrArrayTransfer<int32_t>{m_IntValues, m_IntCount}, "m_IntValues");
    transfer.Transfer(m_BoolCount, "m_BoolCount");
    transfer.Transfer(OffsetPtrArrayTransfer<uint8_t>{m_BoolValues, m_BoolCount}, "m_BoolValues");
}

namespace statemachine
{
template<class TransferFunction>
void StateMachineMemory::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_MotionSetCount, "m_MotionSetCount");
    transfer.Transfer(OffsetPtrArrayTransfer<float>{m_MotionSetAutoWeightArray, m_MotionSetCount}, "m_MotionSetAutoWeightArray");
    transfer.Transfer(m_CurrentStateIndex, "m_CurrentStateIndex");
    transfer.Transfer(m_NextStateIndex, "m_NextStateIndex");
    transfer.Transfer(m_ExitStateIndex, "m_ExitStateIndex");
    transfer.Transfer(m_InterruptedStateIndex, "m_InterruptedStateIndex");
    transfer.Transfer(m_TransitionIndex, "m_TransitionIndex");
    transfer.Transfer(m_TransitionSourceStateIndex, "m_TransitionSourceStateIndex");
    transfer.Transfer(m_TransitionType, "m_TransitionType");
    transfer.Transfer(m_CurrentStatePreviousTime, "m_CurrentStatePreviousTime");
    transfer.Transfer(m_NextStatePreviousTime, "m_NextStatePreviousTime");
    transfer.Transfer(m_InterruptedStatePreviousTime, "m_InterruptedStatePreviousTime");
    transfer.Transfer(m_ExitStatePreviousTime, "m_ExitStatePreviousTime");
    transfer.Transfer(m_CurrentStateDuration, "m_CurrentStateDuration");
    transfer.Transfer(m_NextStateDuration, "m_NextStateDuration");
    transfer.Transfer(m_NextStateBaseDuration, "m_NextStateBaseDuration");
    transfer.Transfer(m_ExitStateDuration, "m_ExitStateDuration");
    transfer.Transfer(m_InterruptedStateDuration, "m_InterruptedStateDuration");
    transfer.Transfer(m_CurrentStateSpeedModifier, "m_CurrentStateSpeedModifier");
    transfer.Transfer(m_NextStateSpeedModifier, "m_NextStateSpeedModifier");
    transfer.Transfer(m_ExitStateSpeedModifier, "m_ExitStateSpeedModifier");
    transfer.Transfer(m_InterruptedStateSpeedModifier, "m_InterruptedStateSpeedModifier");
    transfer.Transfer(m_TransitionStartTime, "m_TransitionStartTime");
    transfer.Transfer(m_TransitionTime, "m_TransitionTime");
    transfer.Transfer(m_TransitionDuration, "m_TransitionDuration");
    transfer.Transfer(m_TransitionOffset, "m_TransitionOffset");
    transfer.Transfer(m_InInterruptedTransition, "m_InInterruptedTransition");
    transfer.Transfer(m_InTransition, "m_InTransition");
    transfer.Transfer(m_InDynamicTransition, "m_InDynamicTransition");
    transfer.Transfer(m_ActiveGotoState, "m_ActiveGotoState");
    transfer.Transfer(m_FixedTransition, "m_FixedTransition");
    transfer.Transfer(m_CleanAfterTransition, "m_CleanAfterTransition");
    transfer.Transfer(m_ResetPlayableGraph, "m_ResetPlayableGraph");
}
} // namespace statemachine

namespace animation
{
template<class TransferFunction>
void ControllerMemory::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_StateMachineCount, "m_StateMachineCount");
    transfer.Transfer(OffsetPtrArrayTransfer<OffsetPtr<statemachine::StateMachineMemory>>{m_StateMachineMemory, m_StateMachineCount},
                      "m_StateMachineMemory");
    transfer.Transfer(m_LayerCount, "m_LayerCount");
    transfer.Transfer(OffsetPtrArrayTransfer<float>{m_LayerWeights, m_LayerCount}, "m_LayerWeights");
    transfer.Transfer(m_Values, "m_Values");
    transfer.Transfer(m_FirstEval, "m_FirstEval");
    transfer.Transfer(m_InPlayback, "m_InPlayback");
}

template<class TransferFunction>
void AvatarMemory::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_AvatarX, "m_AvatarX");
    transfer.Transfer(m_LeftFootX, "m_LeftFootX");
    transfer.Transfer(m_RightFootX, "m_RightFootX");
    transfer.Transfer(m_Pivot, "m_Pivot");
    transfer.Transfer(m_PivotWeight, "m_PivotWeight");
    transfer.Transfer(m_FirstEval, "m_FirstEval");
    transfer.Transfer(m_SkeletonPoseOutputReady, "m_SkeletonPoseOutputReady");
}

namespace
{
// 8-byte offset pointers, as the copy is used in this process.
const int32_t kInProcessTarget = -2;

template<class Record>
Record* CopyRecord(const Record& record, memory::Allocator& allocator, size_t& size)
{
    BlobWrite::Container blob(kMemTempAlloc);
    BlobWrite writer(blob, 0, kInProcessTarget);
    writer.SetWidePointerSlots(true);
    writer.Transfer(const_cast<Record&>(record), "Base");
    void* block = allocator.Allocate(blob.size(), 16);
    if (block == nullptr)
        return nullptr;
    std::memcpy(block, blob.data(), blob.size());
    size = blob.size();
    return static_cast<Record*>(block);
}
} // namespace

ControllerMemory* CopyBlob(const ControllerMemory& memory, memory::Allocator& allocator, size_t& size)
{
    return CopyRecord(memory, allocator, size);
}

AvatarMemory* CopyBlob(const AvatarMemory& memory, memory::Allocator& allocator, size_t& size) { return CopyRecord(memory, allocator, size); }

} // namespace animation

template void ValueArray::Transfer(BlobWrite&);
template void ValueArray::Transfer(BlobSize&);
template void statemachine::StateMachineMemory::Transfer(BlobWrite&);
template void statemachine::StateMachineMemory::Transfer(BlobSize&);
template void animation::ControllerMemory::Transfer(BlobWrite&);
template void animation::ControllerMemory::Transfer(BlobSize&);
template void animation::AvatarMemory::Transfer(BlobWrite&);
template void animation::AvatarMemory::Transfer(BlobSize&);
} // namespace jorvel
