/*
 * Turns an animator's global-space pose into one matrix per bone and then frees the task that
 * asked for it. In the usual mode a bone's matrix is the inverse of the root bone's rotation and
 * position, times the node's matrix, times the bind pose; the global mode writes the node matrices
 * alone. Every path after the null check reaches the cleanup at the end, so a task is used for one
 * run.
 */
#include "Runtime/Animation/CalculateSkinMatricesTask.h"

#include "Runtime/Animation/Animator.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Simd/affineX.h"
#include "Runtime/Math/Simd/quaternion.h"

namespace
{
// The three axis vectors each get a 0 and the translation gets a 1, which keeps the result affine
// as the 3x4 multiplication expects.
Matrix4x4f MatrixFromAffine(const math::affineX& x)
{
    return Matrix4x4f(x.rs[0].x, x.rs[0].y, x.rs[0].z, 0.0f, x.rs[1].x, x.rs[1].y, x.rs[1].z, 0.0f, x.rs[2].x, x.rs[2].y, x.rs[2].z, 0.0f,
                      x.t.x, x.t.y, x.t.z, 1.0f);
}

// Rotation and translation only: the root's scale stays in the matrices.
Matrix4x4f RootInverse(const math::float4& rootRotation, const math::float4& rootPosition)
{
    const math::float4 inverse = math::quatConj(rootRotation);
    math::affineX x;
    math::quatToMatrix(inverse, x.rs[0], x.rs[1], x.rs[2]);
    // Undoing p' = q * p + t gives p = conj(q) * p' - conj(q) * t. An unrotated root at (0, 1, 0)
    // yields a translation of (0, -1, 0).
    x.t = -math::quatMulVec(inverse, rootPosition);
    return MatrixFromAffine(x);
}
} // namespace

void DoCalculateAnimatorSkinMatrices(void* userData)
{
    CalculateSkinMatricesTask* task = static_cast<CalculateSkinMatricesTask*>(userData);
    if (task == nullptr)
        return;

    // Set by the call below when it had to build a pose for this task; that pose is freed at the
    // end.
    jorvel::skeleton::SkeletonPoseAffine* tempPose = nullptr;
    math::float4 rootRotation(0.0f, 0.0f, 0.0f, 1.0f);
    const jorvel::skeleton::SkeletonPoseAffine* pose =
        task->animator != nullptr ? task->animator->GetGlobalSpaceSkeletonPose(tempPose, task->rootBone, rootRotation, task->rootTransform) : nullptr;
    // A null output array makes the count 0, so no loop writes.
    const int32_t count = task->outMatrices != nullptr ? task->boneCount : 0;

    if (pose == nullptr)
    {
        DebugStringToFile("no animated pose. thread failure.", 0, __FILE__, __LINE__, kLogMessageFlagError);
        for (int32_t i = 0; i < count; ++i)
            task->outMatrices[i] = Matrix4x4f::identity;
    }
    else
    {
        if ((reinterpret_cast<uintptr_t>(task->outMatrices) & 15) != 0)
            DebugStringToFile("Skin matrices must be 16-byte aligned", 0, __FILE__, __LINE__, kLogMessageFlagError | kLogMessageFlagFatal);
        // A node outside the pose gives the identity rather than a read past it.
        auto nodePose = [&](int32_t node) { return node >= 0 && static_cast<uint32_t>(node) < pose->m_Count ? MatrixFromAffine(pose->m_X[node]) : Matrix4x4f::identity; };
        const bool withBindPoses = task->sharedMeshData != nullptr;
        const size_t bindPoseCount = withBindPoses ? task->sharedMeshData->m_Bindposes.size() : 0;
        if (task->outputGlobalMatrices)
        {
            for (int32_t i = 0; i < count; ++i)
                task->outMatrices[i] = nodePose(task->bones[i]);
        }
        else
        {
            const bool rootInPose = task->rootBone >= 0 && static_cast<uint32_t>(task->rootBone) < pose->m_Count;
            const math::float4 rootPosition = rootInPose ? pose->m_X[task->rootBone].t : math::float4(0.0f, 0.0f, 0.0f, 0.0f);
            const Matrix4x4f rootInverse = RootInverse(rootRotation, rootPosition);
            for (int32_t i = 0; i < count; ++i)
            {
                Matrix4x4f m;
                MultiplyMatrices3x4(rootInverse, nodePose(task->bones[i]), m);
                // Bones beyond the bind pose array keep the root-relative node matrix.
                if (withBindPoses && static_cast<size_t>(i) < bindPoseCount)
                {
                    Matrix4x4f bound;
                    MultiplyMatrices3x4(m, task->sharedMeshData->m_Bindposes[i], bound);
                    m = bound;
                }
                task->outMatrices[i] = m;
            }
        }
    }

    if (tempPose != nullptr)
        Animator::FreeGlobalSpaceSkeletonPose(tempPose);
    // The reference is dropped after the last read of the bind poses, which may go with it.
    if (task->releaseSharedMeshData && task->sharedMeshData != nullptr)
        task->sharedMeshData->Release();
    // The task dies here, so the requester must not touch it once the job may have run.
    VORLA_DELETE(task, kMemAnimation);
}
