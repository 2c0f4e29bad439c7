#pragma once
// Bone matrices of a skinned mesh whose bones are nodes of an animator's
// optimized skeleton, made from the animator's global-space pose. The
// requester fills and allocates the task (VORLA_NEW under kMemAnimation);
// DoCalculateAnimatorSkinMatrices runs it on a job thread, after the
// animator's pose fence, and frees it.

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Transform/TransformHierarchy.h"

#include <cstdint>

class Animator;
class SharedMeshData;

struct CalculateSkinMatricesTask
{
    Animator* animator = nullptr;
    // The skeleton node of each bone.
    const uint16_t* bones = nullptr;
    int32_t rootBone = 0;
    // Holds the bind poses; may be null.
    SharedMeshData* sharedMeshData = nullptr;
    // The pose's global matrices as they are, not made relative to the root bone.
    bool outputGlobalMatrices = false;
    // The renderer's root, for a pose built when none was evaluated.
    TransformAccess rootTransform{nullptr, 0};
    // Drops the task's reference to sharedMeshData when done.
    bool releaseSharedMeshData = false;
    // 16-byte aligned, boneCount entries.
    Matrix4x4f* outMatrices = nullptr;
    int32_t boneCount = 0;
};

// Fills task->outMatrices and frees the task; job threads.
void DoCalculateAnimatorSkinMatrices(void* task);

