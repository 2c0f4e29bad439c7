/*
 * Brings each registered proxy volume up to date and publishes what rendering reads of it. The box
 * is computed first, then the grid from that box; if a new blend is due, the textures are fitted
 * to the grid, the probes are blended into the buffer not on show, and the result is uploaded.
 * Fields of the volume such as m_NeedsBlend, m_CurrentBuffer and m_Resolution carry the state
 * between these steps and between updates. A volume's place in m_Volumes is both its handle and
 * the index of its sample. The hierarchy helpers at the end supply the box and a starting
 * tetrahedron.
 */
#include "Runtime/Camera/LightProbeProxyVolumeManager.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/LightProbeProxyVolume.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/LODGroupManager.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Math/PowerOfTwo.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cmath>

namespace
{
LightProbeProxyVolumeManager* s_Manager = nullptr;

const char kCombinedName[] = "LPPV_CombinedSHCoefficients";
const char kRealtimeName[] = "LPPV_RealtimeSHCoefficients";

bool RealtimeLightmapsEnabled()
{
    const LightmapSettings* settings = GetLightmapSettingsPtr();
    return settings != nullptr && settings->GetSharedData().giSettings.m_EnableRealtimeLightmaps;
}

Transform& TransformOf(const LightProbeProxyVolume& volume)
{
    return *volume.GetGameObject().QueryComponent<Transform>();
}

// The renderer counts for a proxy volume box: it asks for one and is not empty.
Renderer* CountingRenderer(Vorla::Component* component)
{
    if (component == nullptr || !component->Is<Renderer>())
        return nullptr;
    Renderer* renderer = static_cast<Renderer*>(component);
    if (renderer->GetRendererData().GetFlagBits(kLightProbeUsageMask, kLightProbeUsageShift) != 2)
        return nullptr;
    // The bounding box helpers read GetTransformInfo() straight after this check, so the updating
    // call has to come first. The test uses the squared length of the extent: a flat renderer with
    // extent (1, 0, 1) gives 2 and counts, while a point gives 0 and does not.
    const Vector3f& e = renderer->GetTransformInfoAndUpdateSlow().worldAABB.m_Extent;
    return e.x * e.x + e.y * e.y + e.z * e.z > 1.1920929e-7f ? renderer : nullptr;
}

bool IsEmpty(const MinMaxAABB& box)
{
    const float inf = std::numeric_limits<float>::infinity();
    return (box.m_Min.x == inf && box.m_Min.y == inf && box.m_Min.z == inf) ||
           (box.m_Max.x == -inf && box.m_Max.y == -inf && box.m_Max.z == -inf);
}

// One grid axis from the density: size * d + 0.5 truncated, to the nearest
// power of two. Sizes beyond any grid (or not numbers) are clamped before the
// conversion so a damaged transform cannot overflow it.
uint32_t DensityResolution(float size, float density)
{
    // A size of 14 at density 0.5 gives 7.5, truncated to 7, and the nearest power of two is 8; a
    // size of 10 gives 5.5, then 5, then 4.
    float n = size * density + 0.5f;
    // Written as a negation because a NaN fails every comparison and so lands here with the
    // negative values.
    if (!(n >= 0.0f))
        n = 0.0f;
    n = std::min(n, 2147483648.0f);
    return std::max(ClosestPowerOfTwo(uint32_t(n)), 1u);
}

// Texel order on the device: (x, y, z, w), or (w, x, y, z) without four-float textures.
void WriteTexel(float* pixels, uint32_t texel, const Vector4f& value, bool rotate)
{
    float* out = pixels + size_t(texel) * 4;
    if (rotate)
    {
        out[0] = value.w;
        out[1] = value.x;
        out[2] = value.y;
        out[3] = value.z;
    }
    else
    {
        out[0] = value.x;
        out[1] = value.y;
        out[2] = value.z;
        out[3] = value.w;
    }
}

// A cell owns four texels: one L1 coefficient vector for each of the three channels, then the
// occlusion mask. The order of cell.texels, set by PrepareBlendJobInputs, therefore decides which
// quarter of the texture holds what.
void WriteCell(float* pixels, const BlendProbesJobInput::ProbeData& cell, const SphericalHarmonicsL2& sh,
               const Vector4f& occlusion, bool rotate)
{
    Vector4f channels[3];
    GetShaderSHL1CoeffsFromNormalizedSH(sh, channels);
    for (int c = 0; c < 3; ++c)
        WriteTexel(pixels, cell.texels[c], channels[c], rotate);
    WriteTexel(pixels, cell.texels[3], occlusion, rotate);
}

void BlendJobThunk(void* inputs, unsigned index)
{
    BlendLightProbesJob(static_cast<BlendProbesJobInput**>(inputs), index);
}
} // namespace

LightProbeProxyVolumeManager* GetLightProbeProxyVolumeManagerPtr()
{
    return s_Manager;
}

LightProbeProxyVolumeManager& GetLightProbeProxyVolumeManager()
{
    return *s_Manager;
}

LightProbeProxyVolumeManager::LightProbeProxyVolumeManager() : m_Volumes(kMemRenderer), m_Context(kMemRenderer)
{
}

void LightProbeProxyVolumeManager::InitializeClass()
{
    s_Manager = VORLA_NEW(LightProbeProxyVolumeManager, kMemRenderer)();
    GlobalCallbacks::Get().lightProbesChanged.Register(&OnLightProbesUpdate);
}

void LightProbeProxyVolumeManager::CleanupClass()
{
    GlobalCallbacks::Get().lightProbesChanged.Unregister(&OnLightProbesUpdate);
    VORLA_DELETE(s_Manager, kMemRenderer);
    s_Manager = nullptr;
}

// Runs on each lightProbesChanged event. It raises a flag and leaves the blend to the next Update,
// so several changes between two updates cost one blend. Volumes that refresh every frame need no
// mark.
void LightProbeProxyVolumeManager::OnLightProbesUpdate()
{
    if (s_Manager == nullptr)
        return;
    for (LightProbeProxyVolume* volume : s_Manager->m_Volumes)
        if (volume->m_RefreshMode == LightProbeProxyVolume::kRefreshAutomatic)
            volume->m_NeedsBlend = true;
}

// The list holds plain pointers and does not own the volumes, so a volume has to be removed before
// it is destroyed.
void LightProbeProxyVolumeManager::AddVolume(LightProbeProxyVolume& volume)
{
    if (std::find(m_Volumes.begin(), m_Volumes.end(), &volume) == m_Volumes.end())
        m_Volumes.push_back(&volume);
}

void LightProbeProxyVolumeManager::RemoveVolume(LightProbeProxyVolume& volume)
{
    auto it = std::find(m_Volumes.begin(), m_Volumes.end(), &volume);
    if (it != m_Volumes.end())
        m_Volumes.erase(it);
}

void LightProbeProxyVolumeManager::Update()
{
    if (m_Volumes.empty())
        return;
    // Clears the samples and settles usable, which UpdateProxyVolume reads below, so it has to
    // precede the loop.
    m_Context.Reset();
    for (size_t i = 0; i < m_Volumes.size(); ++i)
    {
        UpdateProxyVolume(*m_Volumes[i], int16_t(i));
        // The new slot has index i, the handle just given to the volume, and holds no valid data
        // until GetRenderData writes it. Doing this after UpdateProxyVolume lets the sample
        // reflect this update's box and buffer.
        m_Context.samples.emplace_back_uninitialized();
        m_Volumes[i]->GetRenderData(m_Context.samples.back());
    }
}

void LightProbeProxyVolumeManager::UpdateProxyVolume(LightProbeProxyVolume& volume, int16_t handle)
{
    volume.m_Handle = handle;
    // The box goes first because the resolution is derived from it. Both run even when the context
    // is not usable, and either can raise m_NeedsBlend; the flag then stays up until an update in
    // which blending is possible.
    UpdateBoundingBox(volume);
    UpdateResolution(volume);
    if (!m_Context.usable)
        return;
    // Realtime textures that are missing when needed, or present when not, force a blend by
    // themselves whatever the refresh mode, because ManageVolumeTextureLifetime is reached through
    // this path.
    const bool hasRealtime = volume.GetRealtimeTexture(volume.m_CurrentBuffer) != nullptr;
    const bool reblend = hasRealtime != NeedsRealtimeSH() ||
                         volume.m_RefreshMode == LightProbeProxyVolume::kRefreshEveryFrame || volume.m_NeedsBlend;
    if (!reblend)
        return;
    // The textures must fit m_Resolution before the blend, since the blend computes its texel
    // offsets from that grid and writes straight into their storage. The upload comes last, once
    // the storage is filled.
    ManageVolumeTextureLifetime(volume);
    BlendLightProbes(volume);
    UpdateSHCoeffsTextureData(volume);
    volume.m_NeedsBlend = false;
}

bool LightProbeProxyVolumeManager::NeedsRealtimeSH()
{
    const LODGroupManager* lods = GetLODGroupManagerPtr();
    return RealtimeLightmapsEnabled() && lods != nullptr && lods->GetLODGroupCount() > 1;
}

void LightProbeProxyVolumeManager::UpdateBoundingBox(LightProbeProxyVolume& volume)
{
    volume.ValidateBoundingBoxSettings();
    const Transform& transform = TransformOf(volume);
    AABB local;
    if (volume.m_BoundingBoxMode == LightProbeProxyVolume::kBoundsCustom)
    {
        local = AABB(Vector3f(0, 0, 0), volume.m_CustomBoxSize * 0.5f);
    }
    else
    {
        MinMaxAABB box;
        if (volume.IsLocalSpace())
            LightProbeProxyVolumeUtils::ComputeLocalAABBOnHierarchy(transform.GetWorldToLocalMatrix(), transform, box);
        else
            LightProbeProxyVolumeUtils::ComputeGlobalAABBOnHierarchy(transform, box);
        local = AABB(box.GetCenter(), box.GetExtent());
    }
    volume.m_LocalBox = local;

    Matrix4x4f localToWorld;
    volume.GetLocalToWorldMatrix(localToWorld);
    AABB world;
    TransformAABB(local, localToWorld, world);
    // Moving the volume or a change in its renderers' bounds shows up as a different world box.
    // Volumes in automatic mode are marked for that alone; a volume refreshed every frame blends
    // anyway.
    if (volume.m_RefreshMode == LightProbeProxyVolume::kRefreshAutomatic &&
        (world.m_Center != volume.m_WorldBox.m_Center || world.m_Extent != volume.m_WorldBox.m_Extent))
        volume.m_NeedsBlend = true;
    volume.m_WorldBox = world;
}

void LightProbeProxyVolumeManager::UpdateResolution(LightProbeProxyVolume& volume)
{
    Vector3f size = volume.m_LocalBox.m_Extent * 2.0f;
    if (volume.IsLocalSpace())
    {
        // Scales the local box by the object's own scale, so that density counts cells per unit
        // after scaling; fabs keeps a mirrored axis positive. An extent of 2 with scale -2 gives a
        // size of 8, and at density 1 that is 8 cells.
        const Vector3f scale = TransformOf(volume).GetLocalScale();
        size = Vector3f(std::fabs(size.x * scale.x), std::fabs(size.y * scale.y), std::fabs(size.z * scale.z));
    }
    const float sizes[3] = {size.x, size.y, size.z};
    const float density = std::clamp(volume.m_ProbeDensity, 0.01f, 1.0f);
    uint32_t resolution[3];
    for (int axis = 0; axis < 3; ++axis)
        resolution[axis] = volume.m_ResolutionMode == LightProbeProxyVolume::kResolutionAutomatic
                               ? DensityResolution(sizes[axis], density)
                               : std::max(volume.m_FixedResolution[axis], 1u);
    // Compared before the cap: an axis asking for more than the cap marks
    // the volume in every update.
    for (int axis = 0; axis < 3; ++axis)
        if (volume.m_RefreshMode == LightProbeProxyVolume::kRefreshAutomatic &&
            resolution[axis] != volume.m_Resolution[axis])
            volume.m_NeedsBlend = true;
    for (int axis = 0; axis < 3; ++axis)
        volume.m_Resolution[axis] = std::min<uint32_t>(resolution[axis], LightProbeProxyVolume::kMaxResolution);
}

// Each cell takes four texels along x, so a grid of 8 by 4 by 2 needs textures of 32 by 4 by 2.
// Both buffers of the pair are checked because blending alternates between them; one missing or
// misfitting buffer is enough to replace the pair.
bool LightProbeProxyVolumeManager::ShouldReallocateVolumeTextures(const LightProbeProxyVolume& volume, int pair)
{
    for (uint32_t buffer = 0; buffer < 2; ++buffer)
    {
        const Texture3D* texture = pair == 0 ? volume.GetCombinedTexture(buffer) : volume.GetRealtimeTexture(buffer);
        if (texture == nullptr || texture->GetDataWidth() != int(4 * volume.m_Resolution[0]) ||
            texture->GetDataHeight() != int(volume.m_Resolution[1]) ||
            texture->GetTextureLayerCount() != int(volume.m_Resolution[2]))
            return true;
    }
    return false;
}

Texture3D* LightProbeProxyVolumeManager::AllocateVolumeTexture(const LightProbeProxyVolume& volume, const char* name)
{
    Texture3D* texture =
        static_cast<Texture3D*>(Object::Produce(TypeOf<Texture3D>(), TypeOf<Texture3D>(), 0, kMemTexture,
                                                kCreateObjectDefault));
    if (texture == nullptr)
        return nullptr;
    texture->Reset();
    texture->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    texture->SetHideFlags(Object::kHideAndDontSave);
    // Such a texture has no pixel storage to blend into; the reference stays empty.
    if (!texture->InitTexture(int(4 * volume.m_Resolution[0]), int(volume.m_Resolution[1]),
                              int(volume.m_Resolution[2]), kTexFormatARGBFloat, false))
    {
        DestroySingleObject(texture);
        return nullptr;
    }
    texture->SetName(name);
    texture->SetFilterMode(1);
    texture->SetAnisoLevel(0);
    texture->SetWrapMode(kTexWrapClamp);
    texture->ApplySettings();
    return texture;
}

// The four references are stored in pairs: entries 0 and 1 for pair 0, entries 2 and 3 for pair 1.
// Going through the instance ID skips a reference whose object no longer exists.
void LightProbeProxyVolumeManager::FreeVolumeTextureSet(LightProbeProxyVolume& volume, int pair)
{
    for (int entry = pair * 2; entry < pair * 2 + 2; ++entry)
    {
        if (Object* texture = Object::IDToPointer(volume.m_Textures[entry].GetInstanceID()))
            DestroySingleObject(texture);
        volume.m_Textures[entry] = PPtr<Texture3D>();
    }
}

void LightProbeProxyVolumeManager::ManageVolumeTextureLifetime(LightProbeProxyVolume& volume)
{
    if (ShouldReallocateVolumeTextures(volume, 0))
    {
        FreeVolumeTextureSet(volume, 0);
        for (int entry = 0; entry < 2; ++entry)
            volume.m_Textures[entry] = AllocateVolumeTexture(volume, kCombinedName);
    }
    if (!NeedsRealtimeSH())
    {
        FreeVolumeTextureSet(volume, 1);
        return;
    }
    if (ShouldReallocateVolumeTextures(volume, 1))
    {
        FreeVolumeTextureSet(volume, 1);
        for (int entry = 2; entry < 4; ++entry)
            volume.m_Textures[entry] = AllocateVolumeTexture(volume, kRealtimeName);
    }
}

void LightProbeProxyVolumeManager::BlendLightProbes(LightProbeProxyVolume& volume)
{
    // Swaps between 0 and 1. The blend writes to the buffer not on show, so the current one stays
    // intact when the early return below is taken.
    const uint32_t next = volume.m_CurrentBuffer ^ 1u;
    Texture3D* combined = volume.GetCombinedTexture(next);
    // A texture that failed to initialise has no storage: nothing is
    // blended and the volume keeps what it shows (the invalid sample).
    if (combined == nullptr || combined->GetData() == nullptr)
        return;
    Texture3D* realtime = volume.GetRealtimeTexture(next);
    if (realtime != nullptr && realtime->GetData() == nullptr)
        realtime = nullptr;
    volume.m_CurrentBuffer = next;

    LightProbeContext context;
    context.Init();
    int start = -1;
    // Takes the tetrahedron cached by a renderer under the volume as the start of the search for
    // the first cell, which is likely to be near. It stays -1 when no such renderer is found.
    LightProbeProxyVolumeUtils::FindTetrahedronIndex(TransformOf(volume), start);

    dynamic_array<BlendProbesJobInput*> inputs(kMemTempJobAlloc);
    PrepareBlendJobInputs(volume, context, start, reinterpret_cast<float*>(combined->GetData()),
                          realtime != nullptr ? reinterpret_cast<float*>(realtime->GetData()) : nullptr, inputs);
    if (JobQueueCreated())
    {
        JobFence fence;
        ScheduleJobForEachInternal(fence, &BlendJobThunk, inputs.data(), int(inputs.size()), nullptr);
        // The fence is completed here, so the call blocks until the jobs are done. That is what
        // allows the inputs to be deleted below and the texture storage to be uploaded right after
        // this method.
        CompleteFenceInternal(fence);
    }
    else
    {
        for (size_t i = 0; i < inputs.size(); ++i)
            BlendLightProbesJob(inputs.data(), unsigned(i));
    }
    for (BlendProbesJobInput* input : inputs)
        VORLA_DELETE(input, kMemTempJobAlloc);
}

void LightProbeProxyVolumeManager::UpdateSHCoeffsTextureData(LightProbeProxyVolume& volume)
{
    if (Texture3D* combined = volume.GetCombinedTexture(volume.m_CurrentBuffer))
        combined->UpdateImageData(false);
    if (Texture3D* realtime = volume.GetRealtimeTexture(volume.m_CurrentBuffer))
        realtime->UpdateImageData(false);
}

void PrepareBlendJobInputs(const LightProbeProxyVolume& volume, const LightProbeContext& context,
                           int32_t startTetrahedron, float* combined, float* realtime,
                           dynamic_array<BlendProbesJobInput*>& inputs)
{
    const uint32_t X = volume.m_Resolution[0], Y = volume.m_Resolution[1], Z = volume.m_Resolution[2];
    const uint32_t cells = X * Y * Z;
    // Rounds up, so a last partial job gets its own input: a grid of 5 by 5 by 5 has 125 cells and
    // makes 2 jobs, of 64 and 61 cells.
    const uint32_t jobs = (cells + LightProbeProxyVolumeManager::kCellsPerJob - 1) /
                          LightProbeProxyVolumeManager::kCellsPerJob;
    for (uint32_t j = 0; j < jobs; ++j)
    {
        BlendProbesJobInput* input = VORLA_NEW(BlendProbesJobInput, kMemTempJobAlloc)(kMemTempJobAlloc);
        input->context = context;
        input->startTetrahedron = startTetrahedron;
        input->combined = combined;
        input->realtime = realtime;
        input->cells.reserve(LightProbeProxyVolumeManager::kCellsPerJob);
        inputs.push_back(input);
    }

    const AABB box = volume.GetProbeAABB();
    Matrix4x4f localToWorld;
    const bool toWorld = volume.GetLocalToWorldMatrix(localToWorld);
    // Positions are cell centres: the box is cut into X by Y by Z parts and the half step moves in
    // from the corner. An extent of 4 with X of 8 gives steps of 1 and a first centre 0.5 from the
    // minimum side.
    const Vector3f origin = box.m_Center - box.m_Extent;
    const Vector3f step(2.0f * box.m_Extent.x / float(X), 2.0f * box.m_Extent.y / float(Y),
                        2.0f * box.m_Extent.z / float(Z));
    size_t current = 0;
    for (uint32_t z = 0; z < Z; ++z)
        for (uint32_t y = 0; y < Y; ++y)
            for (uint32_t x = 0; x < X; ++x)
            {
                BlendProbesJobInput::ProbeData cell;
                cell.position = origin + Vector3f((float(x) + 0.5f) * step.x, (float(y) + 0.5f) * step.y,
                                                  (float(z) + 0.5f) * step.z);
                if (toWorld)
                    cell.position = localToWorld.MultiplyPoint3(cell.position);
                // A texture row is 4 * X texels, four grids side by side, so the texels of one
                // cell lie X apart. With X 8 and Y 4, cell (3, 1, 1) starts at 128 + 32 + 3 = 163
                // and takes 163, 171, 179 and 187.
                const uint32_t first = z * 4 * X * Y + y * 4 * X + x;
                for (uint32_t t = 0; t < 4; ++t)
                    cell.texels[t] = first + t * X;
                inputs[current]->cells.push_back(cell);
                if (inputs[current]->cells.size() == LightProbeProxyVolumeManager::kCellsPerJob)
                    ++current;
            }
}

void BlendLightProbesJob(BlendProbesJobInput** inputs, unsigned index)
{
    const BlendProbesJobInput& input = *inputs[index];
    const bool rotate = !GetGraphicsCaps().supportsTextureFormat[kTexFormatARGBFloat];
    int tetrahedron = input.startTetrahedron;
    for (const BlendProbesJobInput::ProbeData& cell : input.cells)
    {
        LightProbeSamplingCoordinates coords;
        CalculateLightProbeSamplingCoordinates(input.context, cell.position, tetrahedron, coords);
        // The next cell's search starts where this one ended. Cells follow each other along x, so
        // neighbours are usually in the same or an adjacent tetrahedron and the search stays
        // short.
        tetrahedron = coords.tetIndex;
        Vector4f occlusion(1, 1, 1, 1);
        GetInterpolatedLightOcclusionMask(input.context, coords, occlusion);
        SphericalHarmonicsL2 sh;
        InterpolateLightProbeCoefficients(input.context, coords, kLightProbeCoefficientBaked | kLightProbeCoefficientRealtime, sh);
        WriteCell(input.combined, cell, sh, occlusion, rotate);
        if (input.realtime != nullptr)
        {
            InterpolateLightProbeCoefficients(input.context, coords, kLightProbeCoefficientRealtime, sh);
            WriteCell(input.realtime, cell, sh, occlusion, rotate);
        }
    }
}

namespace
{
// True once a renderer using a proxy volume was met: the search ends at the
// first one even when its cached cell is still -1.
bool FindFirstVolumeRendererCell(const Transform& transform, int& index)
{
    const GameObject& go = transform.GetGameObject();
    if (!go.IsActive())
        return false;
    for (int i = 0; i < go.GetComponentCount(); ++i)
    {
        Vorla::Component* component = go.GetComponentPtrAtIndex(i);
        if (component == nullptr || !component->Is<Renderer>())
            continue;
        const Renderer& renderer = *static_cast<Renderer*>(component);
        if (renderer.GetRendererData().GetFlagBits(kLightProbeUsageMask, kLightProbeUsageShift) == 2)
        {
            index = renderer.GetRendererData().lightProbeTetIndex;
            return true;
        }
    }
    for (int c = 0; c < transform.GetChildrenCount(); ++c)
        if (FindFirstVolumeRendererCell(transform.GetChild(c), index))
            return true;
    return false;
}
} // namespace

namespace LightProbeProxyVolumeUtils
{
void FindTetrahedronIndex(const Transform& transform, int& index)
{
    FindFirstVolumeRendererCell(transform, index);
}

void ComputeGlobalAABBOnHierarchy(const Transform& transform, MinMaxAABB& box)
{
    const GameObject& go = transform.GetGameObject();
    if (go.IsActive())
    {
        for (int i = 0; i < go.GetComponentCount(); ++i)
            if (Renderer* renderer = CountingRenderer(go.GetComponentPtrAtIndex(i)))
            {
                const AABB& bounds = renderer->GetTransformInfo().worldAABB;
                box.Encapsulate(bounds.GetMin());
                box.Encapsulate(bounds.GetMax());
            }
        for (int c = 0; c < transform.GetChildrenCount(); ++c)
            ComputeGlobalAABBOnHierarchy(transform.GetChild(c), box);
    }
    // Every level of the recursion makes this test. The first object to finish while the box is
    // still empty adds a unit cube around its own position, and renderers met later extend it. An
    // object at (2, 0, 0) adds (1.5, -0.5, -0.5) to (2.5, 0.5, 0.5).
    if (IsEmpty(box))
    {
        const Vector3f position = transform.GetPosition();
        box.Encapsulate(position - Vector3f(0.5f, 0.5f, 0.5f));
        box.Encapsulate(position + Vector3f(0.5f, 0.5f, 0.5f));
    }
}

void ComputeLocalAABBOnHierarchy(const Matrix4x4f& worldToLocal, const Transform& transform, MinMaxAABB& box)
{
    const GameObject& go = transform.GetGameObject();
    if (go.IsActive())
    {
        for (int i = 0; i < go.GetComponentCount(); ++i)
            if (Renderer* renderer = CountingRenderer(go.GetComponentPtrAtIndex(i)))
            {
                const TransformInfo& info = renderer->GetTransformInfo();
                // Takes points from the renderer's local space to the world and then into the
                // volume's space. Under rotation the local box's eight corners usually give a
                // tighter fit than converting the world box would.
                Matrix4x4f toVolume = worldToLocal;
                toVolume *= info.worldMatrix;
                Vector3f corners[8];
                info.localAABB.CalculateVertices(corners);
                for (const Vector3f& corner : corners)
                    box.Encapsulate(toVolume.MultiplyPoint3(corner));
            }
        for (int c = 0; c < transform.GetChildrenCount(); ++c)
            ComputeLocalAABBOnHierarchy(worldToLocal, transform.GetChild(c), box);
    }
    // The fallback cube sits around the volume's origin rather than the object's position, since
    // box is in the volume's space.
    if (IsEmpty(box))
    {
        box.Encapsulate(Vector3f(-0.5f, -0.5f, -0.5f));
        box.Encapsulate(Vector3f(0.5f, 0.5f, 0.5f));
    }
}
} // namespace LightProbeProxyVolumeUtils
