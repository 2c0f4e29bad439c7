/*
 * Keeps a skinning request and its bone matrices in one allocation, so freeing the record frees
 * the matrices too.
 */
#include "Runtime/GfxDevice/GfxComputeTypes.h"

#include "Runtime/Allocator/MemoryMacros.h"

#include <new>

SkinMeshInfo* SkinMeshInfo::Allocate(int boneCount)
{
    // A negative count becomes 0, which leaves poseMatrices pointing just past the record with
    // nothing to read.
    const int count = boneCount > 0 ? boneCount : 0;
    // The matrices follow the record in the same block.
    void* block = VORLA_MALLOC(kMemGfxDevice, sizeof(SkinMeshInfo) + sizeof(Matrix4x4f) * static_cast<size_t>(count));
    SkinMeshInfo* info = new (block) SkinMeshInfo();
    info->poseMatrices = reinterpret_cast<Matrix4x4f*>(static_cast<uint8_t*>(block) + sizeof(SkinMeshInfo));
    info->boneCount = count;
    return info;
}

void SkinMeshInfo::Deallocate()
{
    this->~SkinMeshInfo();
    VORLA_FREE(kMemGfxDevice, this);
}
