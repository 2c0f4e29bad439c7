#pragma once
// Shadow map rendering: the casters' draw parts and the light's view and
// projection are fitted on a worker (PrepareShadowMapsJob), then the casters
// are drawn into a pooled shadow map on the device's asynchronous jobs, sorted
// by a 64-bit key so that equal materials and meshes batch.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceAsyncCommand.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <cstdint>

class GfxDevice;
class RenderNodeQueue;
class RenderTexture;
struct ShadowCasterData;
struct ShadowCasterPartData;
struct ShadowMapJobHeader;

// One shadow-map job of one pass: its own pass context and caster slice.
struct ShadowMapJobHeaderScratch : GfxDeviceAsyncCommand::ArgScratch
{
    explicit ShadowMapJobHeaderScratch(MemLabelId label) : ArgScratch(label), pass(label) {}

    ShaderPassContext pass;
    int passIndex = 0;
    int casterFirst = 0;
    int casterEnd = 0;
    bool dynamicBatching = false;
};

// Job body (userData: the counted ShadowMapJobHeader): the casters' parts,
// the light's views and projections and the world-to-shadow matrices. Writes
// only the header.
void PrepareShadowMapsJob(void* userData);
// Main thread: the shadow map (a pooled temporary the caller releases), or
// null when it cannot be created. Waits for the header's prepare job.
RenderTexture* RenderShadowMaps(ShadowMapJobHeader& header, ShaderPassContext& pass, int renderFlags);
// One copy of the context with stereo keywords off, into every scratch record.
void PreparePassContextForShadowJobs(ShadowMapJobHeaderScratch* const* scratches, int count,
                                     const ShaderPassContext& pass);
// The device's asynchronous job body (arg: the header).
void ShadowMapJob(GfxDeviceAsyncCommand::ArgScratch* scratch, const GfxDeviceAsyncCommand::Arg* arg);
// Draws the slice's casters visible in the pass (the cascade mask bit, or the
// face's marks when given), sorted by key and batched.
void RenderCasters(GfxDevice& device, int passIndex, const ShadowMapJobHeader& header, ShaderPassContext& pass,
                   const ShadowCasterData* casters, int casterCount, const ShadowCasterPartData* parts,
                   const RenderNodeQueue& queue, bool dynamicBatching, const bool* visible);

struct ShadowCasterSortData
{
    uint64_t key;
    uint32_t casterIndex;
    uint32_t partIndex;
};

struct ShadowCasterSortDataSorter;
// Appends one entry per part of the caster.
void GenerateShadowCasterPartsSortData(const ShadowCasterData& caster, uint32_t casterIndex,
                                       const RenderNodeQueue& queue, const ShadowCasterPartData* parts,
                                       const Matrix4x4f& worldToClip, int& count, ShadowCasterSortData* out);

// Ascending unsigned keys.
struct ShadowCasterSortDataSorter
{
    bool operator()(const ShadowCasterSortData& a, const ShadowCasterSortData& b) const { return a.key < b.key; }
};

// Bit 63 two-sided, 40-62 material, 24-39 mesh; below, the static-batch
// first sub-mesh, or the sub-mesh in 16-23 and the 14-bit camera depth.
uint64_t ShadowCasterSortKey(bool twoSided, uint32_t materialSortValue, uint32_t meshID, uint16_t staticFirstSubMesh,
                             uint16_t staticSubMeshCount, uint32_t subMeshIndex, uint32_t depth);
// min(z / w, 1) x 16383 of the point through the camera's world-to-clip; 0 behind.
uint32_t ShadowCasterSortDepth(const Matrix4x4f& worldToClip, const Vector3f& point);

// Why a caster part does not join the pending batch, given the previous key.
// canBatch is the batch renderer's answer; stateChanged is a new LOD-fade
// mode or bias variant. kBatchBreakNone when it joins.
int ShadowCasterBatchBreakCause(uint64_t previousKey, uint64_t key, int canBatch, bool stateChanged);

// Passes of the light's command buffers: bits 0-5 cube faces, 6-9 cascades, 10 the spot.
enum ShadowMapPassMask : uint32_t
{
    kShadowMapPassPointMask = 63u,
    kShadowMapPassDirectionalMask = 960u,
    kShadowMapPassSpotMask = 1024u,
};
enum ShadowMapLightEvent
{
    kLightEventBeforeShadowMap = 0,
    kLightEventAfterShadowMap = 1,
    kLightEventBeforeShadowMapPass = 4,
    kLightEventAfterShadowMapPass = 5,
};
uint32_t ShadowMapPassMask(int lightType);
uint32_t ShadowMapPassBit(int lightType, int pass);

// The cube face's view rotation: rows from the face-basis table. The face
// looks along the negated third row.
Matrix4x4f CubemapFaceRotation(int face);
// rotation(face) x translate(-position).
Matrix4x4f PointLightFaceView(int face, const Vector3f& position);
float PointLightShadowNear(float shadowNearPlane, float range);
// (f / (n - f), f n / (n - f), bias, 0.97), f = 1.01 x range.
Vector4f PointLightProjectionParams(float range, float shadowNearPlane, float bias);

// The projection with its third row negated on a reversed-depth device.
void GetProjMatrixForShadowToWorldComposition(bool reversedDepth, const Matrix4x4f& projection, Matrix4x4f& out);
