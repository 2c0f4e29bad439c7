#pragma once
// Screen-space motion of the opaque geometry, drawn after the skybox into
// the stack's motion-vector texture: a full-screen quad writes the camera's
// own motion from depth, then every object that moved (or asks for its own
// motion vectors) is drawn with a motion-vector pass. The main thread builds
// one record per object; one job sorts them; graphics jobs draw ranges of
// at least 128 records.

#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderLoops/RenderLoopJobScratch.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceAsyncCommand.h"
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <cstddef>
#include <cstdint>

class Camera;
class DynamicPropertySheet;
class Material;
class Shader;
class SharedMaterialData;
namespace Lumaq
{
class Pass;
}

enum
{
    kRendererHasLastPositionDataBit = 1u << 9,
    kMotionVectorModeCamera = 0,
    kMotionVectorModePerObject = 1,
    kMotionVectorModeForceNoMotion = 2,
    kMotionVectorPassType = 12,
    kMotionVectorBuiltinRT = 15,
};

struct RPDataMotionVector
{
    const SharedMaterialData* sharedMaterialData;
    Shader* shader;
    Lumaq::Pass* pass;
    int32_t passIndex;
    int32_t objectIndex;
    Matrix4x4f previousVP;
    Matrix4x4f previousM;
    Matrix4x4f nonJitteredVP;
    Matrix4x4f stereoPreviousVP[2];
    Matrix4x4f stereoNonJitteredVP[2];
};

struct alignas(16) MotionVectorRenderLoop : GfxDeviceAsyncCommand::Arg
{
    // Takes over the caller's reference on the material data.
    MotionVectorRenderLoop(RenderLoopContext& context, const SharedMaterialData* material);
    ~MotionVectorRenderLoop() override;

    struct RenderObjectSorter
    {
        const MotionVectorRenderLoop* loop;
        bool operator()(const RPDataMotionVector& a, const RPDataMotionVector& b) const;
    };

    // The records of the objects that need drawing, from the template.
    void Prepare(const RPDataMotionVector& recordTemplate);
    void SortRenderPassData(JobFence& fence, dynamic_array<RPDataMotionVector>& data, bool flag,
                            const void* marker);
    void PerformRendering(JobFence& fence);

    RenderLoopContext* context;
    dynamic_array<RenderObjectData> objects;
    dynamic_array<RPDataMotionVector> passData;
    const SharedMaterialData* sharedMaterialData;
};

// One render job's pass-context copy and its range of the sorted records.
struct MotionVectorRenderLoopScratch : RenderLoopJobScratch
{
    MotionVectorRenderLoopScratch(RenderLoopContext& context, const ShaderPassContext& pass);

    uint32_t first = 0;
    uint32_t end = 0;
    int32_t queueMin = kQueueIndexMin;
    int32_t queueMax = kGeometryQueueIndexMax + 1;
};

struct MotionVectorJobRange
{
    uint32_t first;
    uint32_t end;
};
// At least one range (an empty one for no records), each of at least 128 records.
dynamic_array<MotionVectorJobRange> MotionVectorJobRanges(size_t recordCount, unsigned threads);

// The material of the motion-vector setting's shader, made by the first frame that draws motion vectors.
Material*& GetSharedMotionVectorMaterial();
// The motion-vector setting is on, its shader supported and motion-vector textures can be made.
bool SupportsMotionVectors();
// Projection x view for eye 0 or 1, or 2 (mono), without jitter, in the device's convention.
Matrix4x4f GetNonJitteredViewProjectionMatrix(const Camera& camera, int eye);
void SetupMotionMatrices(const Camera& camera, RPDataMotionVector& record);
void StashMotionMatricesInCamera(Camera& camera, const RPDataMotionVector& record);
// The first pass of the motion-vector type in the shader's active sub-shader; null and -1 when none.
Lumaq::Pass* FindMotionVectorPass(const Shader* shader, int& passIndex);
// What one record's draw reads beside the material.
void SetMotionVectorObjectProperties(DynamicPropertySheet& sheet, uint32_t rendererFlags, float depthBias,
                                     bool singlePassStereo, const RPDataMotionVector& record);

void DoMotionVectorRenderLoop(RenderLoopContext& context);
void MotionVectorRenderLoopJob(GfxDeviceAsyncCommand::ArgScratch* scratch, const GfxDeviceAsyncCommand::Arg* arg);
