// The stored form of the transform: the pose, then the children and the
// parent. Reads fill the stored fields and the references only; the hierarchy
// is built when the transform is awoken.
#include "Runtime/Transform/Transform.h"

#include "Runtime/Serialize/TransferFunctions.h"

template<class TransferFunction>
void Transform::CompleteTransformTransfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Children, "m_Children", kStrongInternalReference);
    transfer.Transfer(m_Father, "m_Father", kInternalMemberField);
}

template<class TransferFunction>
void Transform::Transfer(TransferFunction& transfer)
{
    if constexpr (TransferFunction::IsWriting())
    {
        // What is written is the current pose.
        if (m_TransformData.hierarchy != nullptr)
            ApplyRuntimeToSerializedData();
    }
    Super::Transfer(transfer);
    transfer.Transfer(m_LocalRotation, "m_LocalRotation", kValueTypeField);
    transfer.Transfer(m_LocalPosition, "m_LocalPosition", kValueTypeField);
    transfer.Transfer(m_LocalScale, "m_LocalScale", kValueTypeField);
    if (!transfer.IgnoresOwnershipFields())
        CompleteTransformTransfer(transfer);
}

VORLA_IMPLEMENT_OBJECT_SERIALIZE(Transform)
