/*
 * Keeps one record per halo and turns the records into a single triangle-strip draw for the
 * current camera. RenderHalos drives a frame: PrepareGeometryJobs refreshes positions and copies
 * the drawable records into blocks, RenderGeometryJob writes each block's vertices, and the chunk
 * is then drawn. The free helpers work on copied records, so the jobs stay clear of the manager's
 * array. Without stereo the vertices are in view space, with stereo in world space, and the
 * matrices set for the draw must match. InitializeHaloManager has to run before GetHaloManager.
 */
#include "Runtime/Camera/HaloManager.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/VertexBufferData.h"
#include "Runtime/GfxDevice/VertexDeclarationCache.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Misc/SystemInfo.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
HaloManager* s_HaloManager = nullptr;
Material* s_HaloMaterial = nullptr;

constexpr int kLightHaloSetting = 6;
constexpr float kCentreOffset = 0.333f;
constexpr ShaderChannelMask kHaloChannels =
    (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);

// Twelve bytes of position, four of colour and eight of texture coordinates make up
// kVertexStride's 24. HaloVertexDeclaration repeats these offsets, so both must change together.
struct HaloVertex
{
    Vector3f position;
    ColorRGBA32 color;
    float u, v;
};
static_assert(sizeof(HaloVertex) == HaloManager::kVertexStride);

struct HaloBlock
{
    HaloManager::Halo halos[HaloManager::kHalosPerJob];
    Vector3f cameraPosition;
    uint32_t count;
    uint8_t stereo;
};

// One allocation: the draw records, then the blocks.
struct HaloJobData
{
    DynamicVBOGeometryJobData* records;
    HaloBlock* blocks;
};

// Indexed like the position functions' output: the centre maps to (0.5, 0.5) and a ring vertex to
// 0.5 + 0.5 * its kRing entry, so (-1, 0) becomes (0, 0.5).
const float kTexCoords[HaloManager::kVerticesPerHalo][2] = {
    {0.5f, 0.5f}, {0.5f, 0.5f}, {0.0f, 0.5f}, {0.5f, 0.5f}, {0.0f, 0.0f}, {0.5f, 0.5f}, {0.5f, 0.0f},
    {0.5f, 0.5f}, {1.0f, 0.0f}, {0.5f, 0.5f}, {1.0f, 0.5f}, {0.5f, 0.5f}, {1.0f, 1.0f}, {0.5f, 0.5f},
    {0.5f, 1.0f}, {0.5f, 0.5f}, {0.0f, 1.0f}, {0.5f, 0.5f}, {0.0f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f},
};

// Ring vertex 2 + 2k in units of the size: left, lower left, down, ... around the centre.
const float kRing[9][2] = {{-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}};

uint8_t QuantiseUnit(float x)
{
    return uint8_t(std::clamp(x, 0.0f, 1.0f) * 255.0f + 0.5f);
}

VertexDeclaration* HaloVertexDeclaration(GfxDevice& device)
{
    VertexChannelsInfo info;
    std::memset(&info, 0, sizeof(info));
    info.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kVertexFormatFloat, 3};
    info.channels[kShaderChannelColor] = ChannelInfo{0, 12, kVertexFormatUNorm8, 4};
    info.channels[kShaderChannelTexCoord0] = ChannelInfo{0, 16, kVertexFormatFloat, 2};
    return device.GetVertexDeclaration(info);
}
} // namespace

void InitializeHaloManager()
{
    if (s_HaloManager == nullptr)
        s_HaloManager = VORLA_NEW(HaloManager, kMemDefault)();
}

void CleanupHaloManager()
{
    if (s_HaloManager != nullptr)
        VORLA_DELETE(s_HaloManager, kMemDefault);
    // Lights ask GetHaloManagerPtr during their own cleanup, so the pointer must read null once
    // the manager is gone.
    s_HaloManager = nullptr;
}

HaloManager& GetHaloManager()
{
    return *s_HaloManager;
}

HaloManager* GetHaloManagerPtr()
{
    return s_HaloManager;
}

// New records go to the end and erase keeps the order, so the last handle is the highest in use.
// Handles start at 1, which leaves 0 free to mean no halo. After 1, 2, 3, deleting 2 makes the
// next handle 4, but deleting 3 makes it 3 again, so an owner must forget a handle it has deleted.
int HaloManager::AddHalo()
{
    Halo halo;
    halo.handle = m_Halos.empty() ? 1 : m_Halos.back().handle + 1;
    m_Halos.push_back(halo);
    return halo.handle;
}

void HaloManager::DeleteHalo(int handle, Object*)
{
    for (size_t i = 0; i < m_Halos.size(); ++i)
        if (m_Halos[i].handle == handle)
        {
            m_Halos.erase(m_Halos.begin() + i);
            return;
        }
}

// The pointer leads into the array and holds only until the next AddHalo or DeleteHalo, either of
// which can move records.
HaloManager::Halo* HaloManager::FindHalo(int handle)
{
    for (Halo& halo : m_Halos)
        if (halo.handle == handle)
            return &halo;
    return nullptr;
}

bool HaloManager::HasAnyHalos(const CullResults* results) const
{
    return !m_Halos.empty() && (results == nullptr || results->shaderReplace.replacementShader == nullptr);
}

// Fades a halo as the camera closes in: full colour from two sizes away, next to nothing at one
// size. z must be at most -size, as the filter in PrepareGeometryJobs ensures; a nearer one can
// turn the factor negative before its unsigned conversion.
ColorRGBA32 FadeHaloColor(ColorRGBA32 color, float z, float size)
{
    if (z <= -2.0f * size)
        return color;
    // Runs from 1 at one size to 256 near two sizes, where multiplying and shifting by 8 leaves a
    // byte unchanged. For z = -1.5 and size 1, 127.5 + 0.5 floors to 128, f is 129, and a channel
    // of 200 becomes 200 * 129 >> 8 = 100.
    const uint32_t f = uint32_t(std::floor(255.0f * (-z / size - 1.0f) + 0.5f)) + 1u;
    // Red-blue and green-alpha byte pairs scaled as 8-bit fixed point.
    const uint32_t word = uint32_t(color.r) | uint32_t(color.g) << 8 | uint32_t(color.b) << 16 | uint32_t(color.a) << 24;
    const uint32_t rb = ((word & 0x00FF00FFu) * f >> 8) & 0x00FF00FFu;
    // This pair was shifted down by 8 beforehand, so its products already sit in place and need
    // only the mask. Even f = 256 stays within 32 bits.
    const uint32_t ga = (((word >> 8) & 0x00FF00FFu) * f) & 0xFF00FF00u;
    const uint32_t out = rb | ga;
    return ColorRGBA32(uint8_t(out), uint8_t(out >> 8), uint8_t(out >> 16), uint8_t(out >> 24));
}

// The strip is two centres, then ring and centre in turn, ending on two centres. Two neighbouring
// ring vertices and the centre between them form one of eight visible triangles; the others have
// two equal corners and no area. The doubled centres at both ends let one strip pass from halo to
// halo without drawing between them.
void GetHaloVertexPositionsMono(Vector3f* out, const Vector3f& c, float s, float)
{
    const Vector3f centre(c.x, c.y, c.z + kCentreOffset * s);
    for (int v = 0; v < HaloManager::kVerticesPerHalo; ++v)
    {
        // Ring vertices are the even ones from 2 to 18: v / 2 - 1 runs from 0 to 8, and entry 8
        // repeats entry 0 to close the ring.
        if (v % 2 == 1 || v == 0 || v == 20)
            out[v] = centre;
        else
            out[v] = Vector3f(c.x + kRing[v / 2 - 1][0] * s, c.y + kRing[v / 2 - 1][1] * s, c.z);
    }
}

void GetHaloVertexPositionsStereo(Vector3f* out, const Vector3f& p, const Vector3f& cameraPosition, float s)
{
    Matrix3x3f r;
    // With the halo straight above or below the camera the direction is parallel to Y, which then
    // cannot serve as the up vector, so X takes its place.
    if (!LookRotationToMatrix(cameraPosition - p, Vector3f(0, 1, 0), r))
        LookRotationToMatrix(cameraPosition - p, Vector3f(1, 0, 0), r);
    const Vector3f x = Vector3f(r.Get(0, 0), r.Get(1, 0), r.Get(2, 0)) * s;
    const Vector3f y = Vector3f(r.Get(0, 1), r.Get(1, 1), r.Get(2, 1)) * s;
    const Vector3f f(r.Get(0, 2), r.Get(1, 2), r.Get(2, 2));
    const Vector3f centre = p - f * (kCentreOffset * s);
    for (int v = 0; v < HaloManager::kVerticesPerHalo; ++v)
    {
        if (v % 2 == 1 || v == 0 || v == 20)
            out[v] = centre;
        else
            out[v] = p + x * kRing[v / 2 - 1][0] + y * kRing[v / 2 - 1][1];
    }
}

void HaloManager::RenderGeometryJob(DynamicVBOGeometryJobData* data, unsigned index)
{
    const HaloJobData& root = *static_cast<const HaloJobData*>(data[0].jobRecord);
    const HaloBlock& block = root.blocks[index];
    HaloVertex* out = static_cast<HaloVertex*>(data[index].vertexData);
    if (out == nullptr)
        return;
    const bool linear = GetActiveColorSpace() == 1;
    for (uint32_t h = 0; h < block.count; ++h)
    {
        const Halo& halo = block.halos[h];
        ColorRGBA32 color = FadeHaloColor(halo.color, halo.viewPosition.z, halo.size);
        // Halo colours are stored as gamma values, so linear rendering converts them, after the
        // fade. Alpha is not converted.
        if (linear)
            color = ColorRGBA32(QuantiseUnit(GammaToLinearSpace(color.r / 255.0f)),
                                QuantiseUnit(GammaToLinearSpace(color.g / 255.0f)),
                                QuantiseUnit(GammaToLinearSpace(color.b / 255.0f)), color.a);
        Vector3f positions[kVerticesPerHalo];
        if (block.stereo != 0)
            GetHaloVertexPositionsStereo(positions, halo.position, block.cameraPosition, halo.size);
        else
            GetHaloVertexPositionsMono(positions, halo.viewPosition, halo.size, halo.viewPosition.z);
        for (int v = 0; v < kVerticesPerHalo; ++v)
            *out++ = HaloVertex{positions[v], color, kTexCoords[v][0], kTexCoords[v][1]};
    }
}

void HaloManager::ReleaseGeometryJobMem(DynamicVBOGeometryJobData* data)
{
    VORLA_FREE(kMemTempJobAlloc, data);
}

unsigned HaloManager::PrepareGeometryJobs(const Matrix4x4f& worldToCamera, uint32_t cullingMask,
                                          const Vector3f& cameraPosition, bool stereo,
                                          DynamicVBOGeometryJobData** outRecords, uint32_t* outVertices)
{
    *outRecords = nullptr;
    *outVertices = 0;
    // Count first so the blocks are sized exactly: a last full block opens no
    // empty one past the end.
    auto drawn = [cullingMask](const Halo& halo) {
        // In front means negative z. Both passes below apply this test to the same stored view
        // positions, so the count and the fill agree.
        return halo.viewPosition.z <= -halo.size && (halo.layers & cullingMask) != 0;
    };
    size_t visible = 0;
    for (Halo& halo : m_Halos)
    {
        halo.position = halo.transform != nullptr ? halo.transform->GetPosition() : halo.position;
        halo.viewPosition = worldToCamera.MultiplyPoint3(halo.position);
        if (drawn(halo))
            ++visible;
    }
    if (visible == 0)
        return 0;

    // Rounds up: 130 visible halos give (130 + 63) / 64 = 3 blocks holding 64, 64 and 2.
    const size_t blocks = (visible + kHalosPerJob - 1) / kHalosPerJob;
    const size_t recordBytes = (blocks * sizeof(DynamicVBOGeometryJobData) + 15) & ~size_t(15);
    const size_t rootBytes = (sizeof(HaloJobData) + 15) & ~size_t(15);
    uint8_t* memory = static_cast<uint8_t*>(
        VORLA_MALLOC_ALIGNED(kMemTempJobAlloc, recordBytes + rootBytes + blocks * sizeof(HaloBlock), 16));
    DynamicVBOGeometryJobData* records = reinterpret_cast<DynamicVBOGeometryJobData*>(memory);
    HaloJobData* root = reinterpret_cast<HaloJobData*>(memory + recordBytes);
    root->records = records;
    root->blocks = reinterpret_cast<HaloBlock*>(memory + recordBytes + rootBytes);
    for (size_t b = 0; b < blocks; ++b)
    {
        // The memory is raw, so count must be zeroed before the fill uses it as an index.
        root->blocks[b].count = 0;
        root->blocks[b].cameraPosition = cameraPosition;
        root->blocks[b].stereo = stereo ? 1 : 0;
    }

    size_t placed = 0;
    for (const Halo& halo : m_Halos)
    {
        if (!drawn(halo))
            continue;
        HaloBlock& block = root->blocks[placed / kHalosPerJob];
        block.halos[block.count++] = halo;
        ++placed;
    }
    uint32_t total = 0;
    for (size_t b = 0; b < blocks; ++b)
    {
        // With 130 halos the records ask for 1344, 1344 and 42 vertices, 2730 in all, which the
        // single draw covers.
        const uint32_t vertices = root->blocks[b].count * kVerticesPerHalo;
        records[b] = DynamicVBOGeometryJobData{nullptr, nullptr, vertices, 0, kVertexStride, 2, root};
        total += vertices;
    }
    *outRecords = records;
    *outVertices = total;
    return unsigned(blocks);
}

void HaloManager::RenderHalos(const CullResults* results, ShaderPassContext& pass, const Matrix4x4f& worldToCamera)
{
    if (!HasAnyHalos(results))
        return;
    GraphicsSettings* settings = GetGraphicsSettingsPtr();
    if (settings == nullptr)
        return;
    settings->GetBuiltinShaderSettings(kLightHaloSetting).CreateMaterialIfNeeded(&s_HaloMaterial, 1);
    if (s_HaloMaterial == nullptr || s_HaloMaterial->GetShader() == nullptr ||
        s_HaloMaterial->GetShader()->GetIntShader() == nullptr)
        return;
    const int subShader = s_HaloMaterial->GetShader()->GetIntShader()->GetActiveSubShaderIndex();

    RenderManager* manager = GetRenderManagerPtr();
    Camera* camera = manager != nullptr ? manager->GetCurrentCameraPtr() : nullptr;
    const uint32_t cullingMask = camera != nullptr ? camera->GetCullingMask() : 0xFFFFFFFFu;
    const Vector3f cameraPosition = camera != nullptr ? camera->GetPosition() : Vector3f(0, 0, 0);
    const bool stereo = camera != nullptr && camera->GetStereoEnabled();

    DynamicVBOGeometryJobData* records = nullptr;
    uint32_t total = 0;
    const unsigned blocks = PrepareGeometryJobs(worldToCamera, cullingMask, cameraPosition, stereo, &records, &total);
    if (blocks == 0)
        return;

    GfxDevice& device = GetGfxDevice();
    DynamicVBOChunkHandle handle;
    device.ScheduleDynamicVBOGeometryJobsInternal(&RenderGeometryJob, &ReleaseGeometryJobMem, nullptr, records,
                                                  blocks, kPrimitiveTriangleStrip, &handle);
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    // Mono vertices are already in view space, so the view matrix must not apply a second time;
    // stereo vertices are in world space and still need it.
    if (!stereo)
        device.SetViewMatrix(Matrix4x4f::identity);
    device.SetWorldMatrix(Matrix4x4f::identity);
    const uint32_t channels = s_HaloMaterial->SetPassSlow(0, pass, subShader);
    // If the pass yields no channel mask or the chunk has no memory, only the draw is skipped; the
    // matrices are still restored.
    if (channels != 0xFFFFFFFFu && handle.vbPtr != nullptr)
    {
        const DynamicVBO::DrawParams params = {kVertexStride, 0, total, 2, 0, 0};
        device.GetDynamicVBO().DrawChunk(handle, channels, kHaloChannels, HaloVertexDeclaration(device), &params, 1);
    }
    if (!stereo)
        device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}
