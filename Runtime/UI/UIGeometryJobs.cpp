#include "Runtime/UI/UIGeometryJobs.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Camera/CanvasBatchIntermediateRenderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Misc/PlayerGfxDevice.h"
#include "Runtime/Misc/SystemInfo.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/UI/CanvasData.h"
#include "Runtime/UI/DepthSort.h"
#include "Runtime/Utilities/Prefetch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <emmintrin.h>
#include <utility>

namespace UI
{
namespace
{
// How far ahead the loops over instructions and records fetch their mesh data.
constexpr uint32_t kMeshPrefetchAhead = 8;
constexpr uint32_t kBytesPrefetchAhead = 4;

enum
{
    kTexCoord1 = 1,
    kTexCoord2 = 2,
    kTexCoord3 = 4,
    kNormal = 8,
    kTangent = 16,
};

template<class T>
T* NewJobArray(size_t count)
{
    return static_cast<T*>(VORLA_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(T) * (count == 0 ? 1 : count), alignof(T)));
}

void FreeJobMemory(void* block)
{
    VORLA_FREE(kMemTempJobAlloc, block);
}

void Encapsulate(MinMaxAABB& bounds, const MinMaxAABB& other)
{
    bounds.m_Min = min(bounds.m_Min, other.m_Min);
    bounds.m_Max = max(bounds.m_Max, other.m_Max);
}

uint8_t ToByte(float value)
{
    const float clamped = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
    return uint8_t(clamped * 255.0f + 0.5f);
}

float Linearise(float value, bool linear)
{
    return linear ? CanvasGammaToLinear(value) : value;
}

void ExpandJob(void* data, unsigned block)
{
    GenerateRenderableUIInstructionJob(static_cast<PreprocessUIInstructionsData*>(data), block);
}
void CombineJob(void* data)
{
    GenerateRenderableUIInstructionCombineJob(static_cast<PreprocessUIInstructionsData*>(data));
}
void SortJob(void* data)
{
    SortForBatchingJob(static_cast<SortingJobData*>(data));
}
void BatchJob(void* data)
{
    PrepareBatchesJob(static_cast<PrepareBatchesJobData*>(data));
}
void GeometryJob(GeometryJobData* data)
{
    UIGeometryJob(reinterpret_cast<UIGeometryJobData*>(data));
}
void GeometryJobWithoutDevice(void* data)
{
    UIGeometryJob(static_cast<UIGeometryJobData*>(data));
}
} // namespace

bool MaterialIsLoaded(int32_t instanceID, LoadedMaterials* loaded)
{
    if (instanceID == 0)
        return false;
    if (loaded != nullptr)
    {
        for (int32_t id : loaded->ids)
        {
            if (id == instanceID)
                return true;
        }
    }
    if (InstanceIDToObjectPartiallyLoadedThreadSafe(instanceID, true) == nullptr)
        return false;
    if (loaded != nullptr)
    {
        loaded->ids[loaded->next] = instanceID;
        loaded->next = (loaded->next + 1) % LoadedMaterials::kSize;
    }
    return true;
}

int ComputeSortGridBucketSize(float a, float b)
{
    // The largest float below 2^31.
    const float kCap = 2147483520.0f;
    float size = std::fabs(a * b);
    if (!(size <= kCap))
        size = kCap;
    return int(size);
}

ShaderChannelMask CalculateShaderChannelMask(int flags)
{
    ShaderChannelMask mask = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);
    if (flags & kNormal)
        mask |= 1u << kShaderChannelNormal;
    if (flags & kTexCoord1)
        mask |= 1u << kShaderChannelTexCoord1;
    if (flags & kTexCoord2)
        mask |= 1u << kShaderChannelTexCoord2;
    if (flags & kTexCoord3)
        mask |= 1u << kShaderChannelTexCoord3;
    if (flags & kTangent)
        mask |= 1u << kShaderChannelTangent;
    return mask;
}

uint32_t CalculateVertexStride(int flags)
{
    uint32_t stride = 24;
    if (flags & kNormal)
        stride += 12;
    if (flags & kTexCoord1)
        stride += 8;
    if (flags & kTexCoord2)
        stride += 8;
    if (flags & kTexCoord3)
        stride += 8;
    if (flags & kTangent)
        stride += 16;
    return stride;
}

void PrepareOutput(Batches& batches, unsigned vertexCount, unsigned indexCount, int flags)
{
    const ShaderChannelMask mask = CalculateShaderChannelMask(flags);
    VertexChannelsInfo channels = {};
    batches.vertexStride = BuildSingleStreamChannelInfo(mask, VertexLayouts::kVertexChannelsDefault, channels.channels);
    // Declarations are the device's; without one nothing is drawn anyway.
    batches.vertexDeclaration =
        IsGfxDevice() ? GetMeshVertexFormatManager().GetMeshVertexFormat(channels)->GetVertexDeclaration(mask, nullptr, false)
                      : nullptr;

    const uint32_t vertexBytes = batches.vertexStride * vertexCount;
    const uint32_t indexBytes = 2 * indexCount;
    if (CanvasBuffers* buffers = batches.buffers)
    {
        const bool fits = buffers->refCount == 1 && buffers->vertexBuffer != nullptr && buffers->indexBuffer != nullptr &&
                          buffers->vertexBuffer->GetBufferSize() >= vertexBytes &&
                          buffers->indexBuffer->GetBufferSize() >= indexBytes;
        if (fits)
            return;
        buffers->Release();
        batches.buffers = nullptr;
    }
    if ((vertexBytes == 0 && indexBytes == 0) || !IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    CanvasBuffers* buffers = VORLA_NEW(CanvasBuffers, kMemRenderer)(kMemRenderer);
    buffers->vertexBuffer = device.CreateBuffer(
        GfxBufferDesc{std::max(vertexBytes, 1u), kGfxBufferTargetVertex, kGfxBufferModeDynamic, batches.vertexStride},
        nullptr, 0);
    buffers->indexBuffer =
        device.CreateBuffer(GfxBufferDesc{std::max(indexBytes, 1u), kGfxBufferTargetIndex, kGfxBufferModeDynamic, 2},
                            nullptr, 0);
    batches.buffers = buffers;
}

void Populate(RenderableUIInstruction& r, const UIInstruction& in, int n, bool screenSpace, LoadedMaterials* loaded)
{
    if (in.nestedCanvas)
    {
        r.material = 0;
        r.texture = TextureID();
        r.alphaTexture = TextureID();
        r.texelSize = Vector4f(0, 0, 0, 0);
        r.meshData = in.meshData;
        r.subMesh = SubMesh();
        r.transform = in.transform;
        r.canvasBox = in.canvasBox;
        r.canvasBounds = in.canvasBounds;
        r.color = in.color;
        r.inheritedAlpha = in.inheritedAlpha;
        r.clipRect = in.clipRect;
        r.alphaOnlyTexture = false;
        r.clipping = false;
        r.nestedCanvas = true;
        r.flat = in.flat;
        r.valid = true;
        return;
    }
    r.valid = false;
    const int materials = std::min<int>(in.materialCount, kMaxUISubMeshes);
    if (in.culled || in.meshData == nullptr || n < 0 || n >= materials)
        return;
    if (screenSpace && !(in.canvasBounds.m_Min.x < in.canvasBounds.m_Max.x &&
                         in.canvasBounds.m_Min.y < in.canvasBounds.m_Max.y))
        return;
    if (!(in.inheritedAlpha > 0.0f) || !(in.color.a > 0.0f))
        return;
    const SubMesh& subMesh = in.subMeshes[n];
    // 16-bit indices reach no further.
    if (subMesh.vertexCount == 0 || subMesh.indexCount == 0 || subMesh.vertexCount >= 65536)
        return;
    const int32_t material = in.materials[n].GetInstanceID();
    if (!MaterialIsLoaded(material, loaded))
        return;
    r.material = material;
    r.texture = in.texture;
    r.alphaTexture = in.alphaTexture;
    r.texelSize = in.texelSize;
    r.meshData = in.meshData;
    r.subMesh = subMesh;
    r.transform = in.transform;
    r.canvasBox = in.canvasBox;
    r.canvasBounds = in.canvasBounds;
    r.color = in.color;
    r.inheritedAlpha = in.inheritedAlpha;
    r.clipRect = in.clipRect;
    r.alphaOnlyTexture = in.alphaOnlyTexture;
    r.clipping = in.clipping;
    r.nestedCanvas = false;
    r.flat = in.flat;
    r.valid = true;
    in.meshData->AddRef();
}

void GenerateRenderableUIInstructionJob(PreprocessUIInstructionsData* data, unsigned block)
{
    const BlockRange& range = data->ranges[block];
    const uint32_t regionStart = uint32_t(kRenderablesPerInstruction * range.startIndex);
    RenderableUIInstruction* region = data->shared->renderables + regionStart;
    uint32_t produced = 0, vertices = 0, indices = 0;
    MinMaxAABB bounds;
    LoadedMaterials loaded;
    const uint64_t end = range.startIndex + range.rangeSize;
    for (uint64_t i = range.startIndex; i < end; ++i)
    {
        // The reference each drawn slot takes writes to the mesh's record.
        if (i + kMeshPrefetchAhead < end && data->instructions[i + kMeshPrefetchAhead].meshData != nullptr)
            PrefetchForWrite(&data->instructions[i + kMeshPrefetchAhead].meshData->m_RefCount);
        const UIInstruction& instruction = data->instructions[i];
        const int slots = std::max(1, std::min<int>(instruction.materialCount, kMaxUISubMeshes));
        for (int n = 0; n < slots; ++n)
        {
            RenderableUIInstruction& r = region[produced];
            Populate(r, instruction, n, data->screenSpace, &loaded);
            r.index = int32_t(regionStart + produced);
            if (!r.valid)
                continue;
            ++produced;
            vertices += r.subMesh.vertexCount;
            indices += r.subMesh.indexCount;
            Encapsulate(bounds, r.canvasBounds);
        }
    }
    data->renderableCounts[block] = produced;
    data->vertexSums[block] = vertices;
    data->indexSums[block] = indices;
    data->bounds[block] = bounds;
}

void GenerateRenderableUIInstructionCombineJob(PreprocessUIInstructionsData* data)
{
    // The blocks' renderables are sorted where they lie: no moving them together.
    BatchPreparationData& shared = *data->shared;
    uint32_t count = 0;
    shared.runCount = data->rangeCount;
    for (int block = 0; block < data->rangeCount; ++block)
    {
        const uint32_t n = data->renderableCounts[block];
        shared.runs[block] = RenderableRun{uint32_t(kRenderablesPerInstruction * data->ranges[block].startIndex), n};
        count += n;
        shared.totalVertexCount += data->vertexSums[block];
        shared.totalIndexCount += data->indexSums[block];
        if (data->vertexSums[block] != 0)
            Encapsulate(shared.bounds, data->bounds[block]);
    }
    shared.renderableCount = count;
    FreeJobMemory(data);
}

void SortForBatchingJob(SortingJobData* data)
{
    BatchPreparationData& shared = *data->shared;
    shared.order = NewJobArray<int32_t>(shared.renderableCount);
    int bucket = 120;
    const MinMaxAABB& b = shared.bounds;
    const bool empty = (b.m_Min.x == INFINITY && b.m_Min.y == INFINITY && b.m_Min.z == INFINITY) ||
                       (b.m_Max.x == -INFINITY && b.m_Max.y == -INFINITY && b.m_Max.z == -INFINITY);
    if (shared.renderableCount != 0 && !empty)
        bucket = ComputeSortGridBucketSize(std::max(b.m_Max.x - b.m_Min.x, b.m_Max.y - b.m_Min.y),
                                           data->bucketNormalizedSize);
    if (data->minimumBucketSize > bucket)
        bucket = data->minimumBucketSize;
    SortOrderForBatching(shared.renderables, shared.runs, shared.runCount, shared.order, bucket);
    FreeJobMemory(data);
}

void PrepareBatchesJob(PrepareBatchesJobData* data)
{
    BatchPreparationData& shared = *data->shared;
    shared.geometry = NewJobArray<TransformGeometryInstruction>(shared.renderableCount);
    const ColorRGBA32 c = data->canvasColor;
    PrepareBatches(*data->batches, shared.renderables, shared.order, shared.geometry, int(shared.renderableCount),
                   ColorRGBAf(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f));
    if (data->keepGeometryPlan)
        data->batches->geometryPlan.assign(shared.geometry, shared.geometry + shared.renderableCount);
    FreeJobMemory(shared.order);
    shared.order = nullptr;
    FreeJobMemory(shared.renderables);
    shared.renderables = nullptr;
    FreeJobMemory(data);
}

namespace
{
// Per-channel byte offsets of the canvas vertex layout, -1 where absent.
struct OutputLayout
{
    int normal = -1, color = -1, uv[4] = {-1, -1, -1, -1}, tangent = -1;
    int stride = 0;
    // The five channel flags alone.
    int flags = 0;

    constexpr explicit OutputLayout(int channelFlags) : flags(channelFlags & 31)
    {
        int at = 12;
        if (flags & kNormal)
        {
            normal = at;
            at += 12;
        }
        color = at;
        at += 4;
        uv[0] = at;
        at += 8;
        const int uvFlags[3] = {kTexCoord1, kTexCoord2, kTexCoord3};
        for (int i = 0; i < 3; ++i)
            if (flags & uvFlags[i])
            {
                uv[i + 1] = at;
                at += 8;
            }
        if (flags & kTangent)
        {
            tangent = at;
            at += 16;
        }
        stride = at;
    }
};

// A matrix by columns, one vector per vertex: lane k of (c0 x + c1 y) + c2 z
// is row k's products summed in row order, so each lane rounds as the scalar
// sum did, for the bytes of one vertex in a few instructions instead of nine
// products and six sums. Lane 3 of a result is not one.
struct Rotation
{
    __m128 c0, c1, c2, translation;

    explicit Rotation(const Matrix4x4f& m)
        : c0(_mm_loadu_ps(m.GetPtr())), c1(_mm_loadu_ps(m.GetPtr() + 4)), c2(_mm_loadu_ps(m.GetPtr() + 8)),
          translation(_mm_loadu_ps(m.GetPtr() + 12))
    {
    }
    [[gnu::always_inline]] __m128 Apply(const float* v) const
    {
        const __m128 xy = _mm_add_ps(_mm_mul_ps(c0, _mm_set1_ps(v[0])), _mm_mul_ps(c1, _mm_set1_ps(v[1])));
        return _mm_add_ps(xy, _mm_mul_ps(c2, _mm_set1_ps(v[2])));
    }
    [[gnu::always_inline]] __m128 ApplyPoint(const float* p) const { return _mm_add_ps(Apply(p), translation); }
};

[[gnu::always_inline]] inline void Store3(uint8_t* out, __m128 v)
{
    _mm_storel_pi(reinterpret_cast<__m64*>(out), v);
    _mm_store_ss(reinterpret_cast<float*>(out + 8), _mm_movehl_ps(v, v));
}

// Whether the record's vertex and index ranges lie inside its mesh data.
// Index strides are 2 or 4 bytes: shifts, as a division per record costs as
// much as the record's vertices.
bool RecordFitsMesh(const TransformGeometryInstruction& record)
{
    const SharedMeshData& mesh = *record.meshData;
    const uint32_t shift = mesh.m_IndexFormat == kIndexFormatUInt32 ? 2 : 1;
    const uint64_t totalIndices = uint64_t(mesh.m_IndexBuffer.size()) >> shift;
    return uint64_t(record.firstVertex) + record.vertexCount <= mesh.m_VertexData.GetVertexCount() &&
           (record.firstIndexByte & ((1u << shift) - 1)) == 0 &&
           (uint64_t(record.firstIndexByte) >> shift) + record.indexCount <= totalIndices;
}

// The record's indices moved to where its vertices went, in 16 bits
// (unsigned arithmetic wraps as the sum of the two steps did).
template<class Index>
void RebaseIndices(const Index* in, uint32_t count, uint32_t shift, uint16_t* out)
{
    for (uint32_t k = 0; k < count; ++k)
        out[k] = uint16_t(shift + uint32_t(in[k]));
}

// Each record reads its own mesh data: a canvas of many graphics waits on
// memory more than it computes, so the records ahead are fetched early, the
// mesh records first and their vertex and index bytes once those are in.

void PrefetchMeshRecord(const SharedMeshData* mesh)
{
    // The job drops a reference when it is done with the record.
    PrefetchForWrite(&mesh->m_RefCount);
    PrefetchLines(mesh, sizeof(SharedMeshData));
}

void PrefetchMeshBytes(const TransformGeometryInstruction& record)
{
    const SharedMeshData& mesh = *record.meshData;
    if (const uint8_t* vertices = mesh.m_VertexData.GetDataPtr())
        __builtin_prefetch(vertices + size_t(record.firstVertex) * mesh.m_VertexData.GetStream(0).stride);
    if (!mesh.m_IndexBuffer.empty())
        __builtin_prefetch(mesh.m_IndexBuffer.data() + record.firstIndexByte);
}

// Where a record's channels start in its mesh and how far apart their
// vertices lie; null where the mesh has none.
struct ChannelSource
{
    const uint8_t* at;
    size_t stride;

    template<class T>
    explicit ChannelSource(const StrideIterator<T>& it) : at(reinterpret_cast<const uint8_t*>(it.pointer)), stride(it.stride)
    {
    }
};

struct RecordSources
{
    ChannelSource position, normal, color, uv[4], tangent;
};

// A direction of the previous vertex and what it became: meshes repeat
// their normals and tangents (a text's are all the same), and the same bits
// give the same result, so each new one alone is rotated.
struct RotatedDirection
{
    uint64_t xy = 0;
    uint32_t z = 0;
    __m128 rotated = _mm_setzero_ps();

    [[gnu::always_inline]] void Rotate(const Rotation& r, const uint8_t* v)
    {
        std::memcpy(&xy, v, 8);
        std::memcpy(&z, v + 8, 4);
        rotated = r.Apply(reinterpret_cast<const float*>(v));
    }
    [[gnu::always_inline]] __m128 Of(const Rotation& r, const uint8_t* v)
    {
        uint64_t nextXY;
        uint32_t nextZ;
        std::memcpy(&nextXY, v, 8);
        std::memcpy(&nextZ, v + 8, 4);
        if (nextXY != xy || nextZ != z)
            Rotate(r, v);
        return rotated;
    }
};

// The whole vertex in one pass when the mesh has every channel the layout
// takes and its colour bytes pass unchanged, the layout fixed for the
// compiler. A vector written 16 bytes wide covers the next channel's first
// 4 bytes, which that channel's own store, later in the vertex, then puts
// right. The sources are copied into locals: stores through the byte
// pointer could otherwise reach them.
template<int Flags>
void WriteVerticesInOnePass(const Rotation& rotation, const RecordSources& in, uint32_t count, uint8_t* out)
{
    constexpr OutputLayout layout(Flags);
    if (count == 0)
        return;
    const Rotation r = rotation;
    const uint8_t *position = in.position.at, *normal = in.normal.at, *color = in.color.at, *uv0 = in.uv[0].at,
                  *uv1 = in.uv[1].at, *uv2 = in.uv[2].at, *uv3 = in.uv[3].at, *tangent = in.tangent.at;
    const size_t positionStride = in.position.stride, normalStride = in.normal.stride, colorStride = in.color.stride,
                 uv0Stride = in.uv[0].stride, uv1Stride = in.uv[1].stride, uv2Stride = in.uv[2].stride,
                 uv3Stride = in.uv[3].stride, tangentStride = in.tangent.stride;
    RotatedDirection lastNormal, lastTangent;
    // A flat mesh's z is the same at every vertex, and so is its product
    // (the same bits, a zero's sign included); the sums keep their order.
    uint32_t lastZ;
    std::memcpy(&lastZ, position + 8, 4);
    __m128 zProduct = _mm_mul_ps(r.c2, _mm_set1_ps(reinterpret_cast<const float*>(position)[2]));
    if constexpr (layout.normal >= 0)
        lastNormal.Rotate(r, normal);
    if constexpr (layout.tangent >= 0)
        lastTangent.Rotate(r, tangent);
    for (uint32_t v = 0; v < count; ++v, out += layout.stride)
    {
        const float* p = reinterpret_cast<const float*>(position);
        uint32_t z;
        std::memcpy(&z, position + 8, 4);
        if (z != lastZ)
        {
            lastZ = z;
            zProduct = _mm_mul_ps(r.c2, _mm_set1_ps(p[2]));
        }
        const __m128 xy = _mm_add_ps(_mm_mul_ps(r.c0, _mm_set1_ps(p[0])), _mm_mul_ps(r.c1, _mm_set1_ps(p[1])));
        _mm_storeu_ps(reinterpret_cast<float*>(out), _mm_add_ps(_mm_add_ps(xy, zProduct), r.translation));
        position += positionStride;
        if constexpr (layout.normal >= 0)
        {
            _mm_storeu_ps(reinterpret_cast<float*>(out + layout.normal), lastNormal.Of(r, normal));
            normal += normalStride;
        }
        std::memcpy(out + layout.color, color, 4);
        color += colorStride;
        std::memcpy(out + layout.uv[0], uv0, 8);
        uv0 += uv0Stride;
        if constexpr (layout.uv[1] >= 0)
        {
            std::memcpy(out + layout.uv[1], uv1, 8);
            uv1 += uv1Stride;
        }
        if constexpr (layout.uv[2] >= 0)
        {
            std::memcpy(out + layout.uv[2], uv2, 8);
            uv2 += uv2Stride;
        }
        if constexpr (layout.uv[3] >= 0)
        {
            std::memcpy(out + layout.uv[3], uv3, 8);
            uv3 += uv3Stride;
        }
        if constexpr (layout.tangent >= 0)
        {
            // The last channel: 16 bytes exactly, w as it was.
            _mm_storeu_ps(reinterpret_cast<float*>(out + layout.tangent), lastTangent.Of(r, tangent));
            std::memcpy(out + layout.tangent + 12, tangent + 12, 4);
            tangent += tangentStride;
        }
    }
}

using OnePassWriter = void (*)(const Rotation&, const RecordSources&, uint32_t, uint8_t*);

template<size_t... Flags>
constexpr std::array<OnePassWriter, sizeof...(Flags)> MakeOnePassWriters(std::index_sequence<Flags...>)
{
    return {&WriteVerticesInOnePass<int(Flags)>...};
}

// One writer per combination of the five channel flags.
constexpr std::array<OnePassWriter, 32> kOnePassWriters = MakeOnePassWriters(std::make_index_sequence<32>());

// Otherwise one pass per channel, so that each loop carries no tests of the
// layout. Stores through the byte pointer may alias anything reachable: the
// loops read only locals and the mesh's bytes.
void WriteVertices(const TransformGeometryInstruction& record, const OutputLayout& layout, uint32_t stride, bool linear,
                   uint8_t* out)
{
    const VertexDataInfo& vertices = record.meshData->m_VertexData;
    const Matrix4x4f& m = record.transform;
    const Rotation rotation(m);
    const uint32_t first = record.firstVertex;
    const uint32_t count = record.vertexCount;

    const StrideIterator<Vector3f> position = vertices.MakeStrideIterator<Vector3f>(kShaderChannelVertex, first);
    const int colorFormat = vertices.HasChannel(kShaderChannelColor) ? vertices.GetChannel(kShaderChannelColor).format : -1;
    const StrideIterator<uint8_t> color = vertices.MakeStrideIterator<uint8_t>(kShaderChannelColor, first);
    const ColorRGBAf tint = record.colorMultiplier;
    const float tintChannels[4] = {tint.r, tint.g, tint.b, tint.a};
    const bool unitTint[4] = {tint.r == 1.0f, tint.g == 1.0f, tint.b == 1.0f, tint.a == 1.0f};
    // Bytes under a unit tint come out as they went in.
    const bool bytesKept =
        colorFormat == kVertexFormatColor && !linear && unitTint[0] && unitTint[1] && unitTint[2] && unitTint[3];

    if (bytesKept && !position.IsNull())
    {
        const RecordSources in{
            ChannelSource(position),
            ChannelSource(vertices.MakeStrideIterator<Vector3f>(kShaderChannelNormal, first)),
            ChannelSource(color),
            {ChannelSource(vertices.MakeStrideIterator<Vector2f>(kShaderChannelTexCoord0, first)),
             ChannelSource(vertices.MakeStrideIterator<Vector2f>(kShaderChannelTexCoord1, first)),
             ChannelSource(vertices.MakeStrideIterator<Vector2f>(kShaderChannelTexCoord2, first)),
             ChannelSource(vertices.MakeStrideIterator<Vector2f>(kShaderChannelTexCoord3, first))},
            ChannelSource(vertices.MakeStrideIterator<Vector4f>(kShaderChannelTangent, first))};
        const bool complete = (layout.normal < 0 || in.normal.at != nullptr) && in.uv[0].at != nullptr &&
                              (layout.uv[1] < 0 || in.uv[1].at != nullptr) && (layout.uv[2] < 0 || in.uv[2].at != nullptr) &&
                              (layout.uv[3] < 0 || in.uv[3].at != nullptr) && (layout.tangent < 0 || in.tangent.at != nullptr);
        if (complete)
        {
            kOnePassWriters[size_t(layout.flags)](rotation, in, count, out);
            return;
        }
    }

    // The 4 bytes past the position are the next channel's, written below.
    uint8_t* o = out;
    const float origin[3] = {0, 0, 0};
    for (uint32_t v = 0; v < count; ++v, o += stride)
    {
        const float* p = position.IsNull() ? origin : reinterpret_cast<const float*>(&position[v]);
        _mm_storeu_ps(reinterpret_cast<float*>(o), rotation.ApplyPoint(p));
    }

    if (layout.normal >= 0)
    {
        const StrideIterator<Vector3f> normal = vertices.MakeStrideIterator<Vector3f>(kShaderChannelNormal, first);
        o = out + layout.normal;
        if (normal.IsNull())
        {
            const Vector3f n(0, 0, -1);
            for (uint32_t v = 0; v < count; ++v, o += stride)
                std::memcpy(o, &n, 12);
        }
        else
        {
            for (uint32_t v = 0; v < count; ++v, o += stride)
                Store3(o, rotation.Apply(reinterpret_cast<const float*>(&normal[v])));
        }
    }

    o = out + layout.color;
    if (bytesKept)
    {
        for (uint32_t v = 0; v < count; ++v, o += stride)
            std::memcpy(o, &color[v], 4);
    }
    else if (colorFormat == kVertexFormatColor && !linear)
    {
        for (uint32_t v = 0; v < count; ++v, o += stride)
        {
            const uint8_t* bytes = &color[v];
            uint8_t written[4];
            for (int k = 0; k < 4; ++k)
                written[k] = unitTint[k] ? bytes[k] : ToByte(bytes[k] / 255.0f * tintChannels[k]);
            for (int k = 0; k < 4; ++k)
                o[k] = written[k];
        }
    }
    else
    {
        for (uint32_t v = 0; v < count; ++v, o += stride)
        {
            float rgba[4] = {1, 1, 1, 1};
            if (colorFormat == kVertexFormatColor)
            {
                const uint8_t* bytes = &color[v];
                for (int k = 0; k < 4; ++k)
                    rgba[k] = bytes[k] / 255.0f;
            }
            else if (colorFormat == kVertexFormatFloat)
            {
                float floats[4];
                std::memcpy(floats, &color[v], sizeof(floats));
                for (int k = 0; k < 4; ++k)
                    rgba[k] = ToByte(floats[k]) / 255.0f;
            }
            const uint8_t written[4] = {ToByte(Linearise(rgba[0], linear) * tint.r),
                                        ToByte(Linearise(rgba[1], linear) * tint.g),
                                        ToByte(Linearise(rgba[2], linear) * tint.b), ToByte(rgba[3] * tint.a)};
            for (int k = 0; k < 4; ++k)
                o[k] = written[k];
        }
    }

    for (int i = 0; i < 4; ++i)
    {
        if (layout.uv[i] < 0)
            continue;
        const StrideIterator<Vector2f> uv = vertices.MakeStrideIterator<Vector2f>(kShaderChannelTexCoord0 + i, first);
        o = out + layout.uv[i];
        for (uint32_t v = 0; v < count; ++v, o += stride)
        {
            const Vector2f t = uv.IsNull() ? Vector2f(0, 0) : uv[v];
            std::memcpy(o, &t, 8);
        }
    }

    if (layout.tangent >= 0)
    {
        const StrideIterator<Vector4f> tangent = vertices.MakeStrideIterator<Vector4f>(kShaderChannelTangent, first);
        o = out + layout.tangent;
        for (uint32_t v = 0; v < count; ++v, o += stride)
        {
            if (tangent.IsNull())
            {
                const Vector4f t(1, 0, 0, -1);
                std::memcpy(o, &t, 16);
                continue;
            }
            const float* source = reinterpret_cast<const float*>(&tangent[v]);
            Store3(o, rotation.Apply(source));
            std::memcpy(o + 12, source + 3, 4);
        }
    }
}
} // namespace

void WriteRecordVertices(const TransformGeometryInstruction& record, int shaderChannelFlags, bool linearColorSpace,
                         uint8_t* out)
{
    WriteVertices(record, OutputLayout(shaderChannelFlags), CalculateVertexStride(shaderChannelFlags), linearColorSpace,
                  out);
}

void UIGeometryJob(UIGeometryJobData* data)
{
    if (!data->batchFence.IsEmpty())
        SyncFenceNoClear(data->batchFence);
    BatchPreparationData& shared = *data->shared;
    uint8_t* vertexOut = static_cast<uint8_t*>(data->header.vertexData);
    uint16_t* indexOut = static_cast<uint16_t*>(data->header.indexData);
    // A swap writes into the kept bytes and copies them out. A record whose
    // mesh stayed and whose place is where the last job put it already has
    // its bytes there: same mesh data, same record, same layout.
    WrittenGeometry* kept = data->written;
    const uint8_t* changed = data->meshChanged;
    const bool reuse = kept != nullptr && kept->valid && kept->stride == data->stride &&
                       kept->shaderChannelFlags == data->shaderChannelFlags &&
                       kept->linearColorSpace == data->linearColorSpace;
    if (kept != nullptr)
        kept->valid = false;
    // Each record's mesh reference is dropped as soon as it is written, while
    // its record is still at hand; the records left after a stop drop theirs below.
    uint32_t done = 0;
    if (vertexOut != nullptr && indexOut != nullptr && shared.renderableCount != 0)
    {
        const OutputLayout layout(data->shaderChannelFlags);
        const uint32_t stride = data->stride;
        const uint32_t vertexCapacity = stride == 0 ? 0 : data->header.vertexByteCount / stride;
        const uint32_t indexCapacity = data->header.indexByteCount / 2;
        uint8_t* vertexTarget = kept != nullptr ? kept->vertices.data() : vertexOut;
        uint16_t* indexTarget = kept != nullptr ? kept->indices.data() : indexOut;
        uint32_t vertexAt = 0, indexAt = 0;
        for (; done < shared.renderableCount; ++done)
        {
            const uint32_t i = done;
            const uint32_t ahead = i + kBytesPrefetchAhead;
            if (i + kMeshPrefetchAhead < shared.renderableCount && shared.geometry[i + kMeshPrefetchAhead].valid)
                PrefetchMeshRecord(shared.geometry[i + kMeshPrefetchAhead].meshData);
            if (ahead < shared.renderableCount && shared.geometry[ahead].valid && (!reuse || changed[ahead] != 0))
                PrefetchMeshBytes(shared.geometry[ahead]);
            const TransformGeometryInstruction& record = shared.geometry[i];
            if (!record.valid)
            {
                if (kept != nullptr)
                    kept->vertexAt[i] = kept->indexAt[i] = WrittenGeometry::kNotWritten;
                continue;
            }
            if (RecordFitsMesh(record))
            {
                // The buffers are sized for the canvas's totals; never write past them.
                if (uint64_t(vertexAt) + record.vertexCount > vertexCapacity ||
                    uint64_t(indexAt) + record.indexCount > indexCapacity)
                    break;
                const bool there =
                    reuse && changed[i] == 0 && kept->vertexAt[i] == vertexAt && kept->indexAt[i] == indexAt;
                if (!there)
                {
                    WriteVertices(record, layout, stride, data->linearColorSpace, vertexTarget + size_t(vertexAt) * stride);
                    const SharedMeshData& mesh = *record.meshData;
                    const uint32_t shift = vertexAt - record.subBatchBaseVertex - record.firstVertex;
                    if (mesh.m_IndexFormat == kIndexFormatUInt32)
                        RebaseIndices(reinterpret_cast<const uint32_t*>(mesh.m_IndexBuffer.data() + record.firstIndexByte),
                                      record.indexCount, shift, indexTarget + indexAt);
                    else
                        RebaseIndices(reinterpret_cast<const uint16_t*>(mesh.m_IndexBuffer.data() + record.firstIndexByte),
                                      record.indexCount, shift, indexTarget + indexAt);
                }
                if (kept != nullptr)
                {
                    kept->vertexAt[i] = vertexAt;
                    kept->indexAt[i] = indexAt;
                }
                vertexAt += record.vertexCount;
                indexAt += record.indexCount;
            }
            else if (kept != nullptr)
                kept->vertexAt[i] = kept->indexAt[i] = WrittenGeometry::kNotWritten;
            record.meshData->Release();
        }
        if (kept != nullptr)
        {
            std::memcpy(vertexOut, vertexTarget, size_t(vertexAt) * stride);
            std::memcpy(indexOut, indexTarget, size_t(indexAt) * 2);
            kept->stride = stride;
            kept->shaderChannelFlags = data->shaderChannelFlags;
            kept->linearColorSpace = data->linearColorSpace;
            kept->valid = done == shared.renderableCount;
        }
    }
    for (uint32_t i = done; i < shared.renderableCount; ++i)
        if (shared.geometry[i].valid)
            shared.geometry[i].meshData->Release();
    if (data->meshChanged != nullptr)
        FreeJobMemory(data->meshChanged);
    FreeJobMemory(shared.geometry);
    VORLA_FREE(kMemTempJobAlloc, data->shared);
    FreeJobMemory(data);
}

namespace
{
uint64_t s_BatchRebuilds = 0;
uint64_t s_GeometryRewrites = 0;
// Canvases of up to this many instructions are batched on the calling thread.
constexpr unsigned kInlineBatchInstructions = 256;
// A canvas batched here writes its geometry here too, up to this many
// vertices: a job that size writes in about the time a worker takes to wake,
// and the frame puts its fence soon after, mostly running it itself then.
// A larger one keeps its worker, which may be done before the fence is put.
constexpr unsigned kInlineGeometryVertices = 4096;

bool WritesGeometryHere(unsigned elements, unsigned vertices)
{
    return elements <= kInlineBatchInstructions && vertices <= kInlineGeometryVertices;
}

// The chain's last step: the geometry job of the shared records, on the
// device into the canvas's buffers, or, with nowhere to write, after the
// batch fence, which then covers it. Here, the batch fence done, it runs on
// this thread before the call returns.
void ScheduleGeometryJob(Batches& batches, BatchPreparationData* shared, unsigned totalVertexCount,
                         unsigned totalIndexCount, int flags, bool device, bool here, uint8_t* meshChanged = nullptr)
{
    UIGeometryJobData* geometry = NewJobArray<UIGeometryJobData>(1);
    new (geometry) UIGeometryJobData();
    geometry->meshChanged = meshChanged;
    geometry->headerValue0 = 0;
    geometry->headerValue2 = 2;
    geometry->shared = shared;
    geometry->linearColorSpace = GetActiveColorSpace() == 1;
    geometry->shaderChannelFlags = flags;
    geometry->stride = CalculateVertexStride(flags);
    if (device && batches.buffers != nullptr)
    {
        if (meshChanged != nullptr)
            geometry->written = &batches.written;
        geometry->batchFence = batches.batchFence;
        GfxDevice& gfx = GetGfxDevice();
        batches.geometryJobID = gfx.CreateGeometryJobFence();
        const GeometryJobInstruction instruction{batches.geometryJobID,
                                                 &geometry->header,
                                                 batches.buffers->vertexBuffer,
                                                 0,
                                                 geometry->stride * totalVertexCount,
                                                 batches.buffers->indexBuffer,
                                                 0,
                                                 2 * totalIndexCount};
        // A job scheduled with the batch steps still running would hold its
        // worker waiting for them: it starts after them instead.
        if (here)
            gfx.RunGeometryJobsInternal(&GeometryJob, &instruction, 1);
        else if (!geometry->batchFence.IsEmpty())
            gfx.ScheduleGeometryJobsDependsInternal(&GeometryJob, &instruction, 1, geometry->batchFence);
        else
            gfx.ScheduleGeometryJobsInternal(&GeometryJob, &instruction, 1);
    }
    else
    {
        // The job only releases the chain's references; the kept bytes no
        // longer follow the plan.
        batches.written.valid = false;
        geometry->header = GeometryJobData{nullptr, nullptr, 0, 0};
        if (here)
        {
            GeometryJobWithoutDevice(geometry);
            return;
        }
        JobFence prepared = batches.batchFence;
        ClearFenceWithoutSync(batches.batchFence);
        ScheduleJobDependsInternal(batches.batchFence, &GeometryJobWithoutDevice, geometry, prepared);
        ClearFenceWithoutSync(prepared);
    }
}

BatchPreparationData* NewBatchPreparationData()
{
    BatchPreparationData* shared = static_cast<BatchPreparationData*>(
        VORLA_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(BatchPreparationData), alignof(BatchPreparationData)));
    new (shared) BatchPreparationData{0, 0, 0, nullptr, {}, 0, nullptr, nullptr, MinMaxAABB()};
    return shared;
}
} // namespace

uint64_t GetCanvasBatchRebuildCount()
{
    return s_BatchRebuilds;
}

uint64_t GetCanvasGeometryRewriteCount()
{
    return s_GeometryRewrites;
}

void ScheduleUIJobsForInstructions(Batches& batches, unsigned instructionCount, const UIInstruction* instructions,
                                   float alpha, unsigned totalVertexCount, unsigned totalIndexCount,
                                   CanvasJobData* settings)
{
    ++s_BatchRebuilds;
    batches.geometryPlanKept = false;
    const bool device = IsGfxDevice();
    if (batches.geometryJobID != 0 && device)
        GetGfxDevice().PutGeometryJobFence(batches.geometryJobID);
    batches.geometryJobID = 0;
    batches.written.valid = false;
    batches.batches.clear();
    batches.subBatchesInUse = 0;
    batches.bounds = MinMaxAABB();
    const int flags = settings != nullptr ? settings->shaderChannelFlags : 0;
    PrepareOutput(batches, totalVertexCount, totalIndexCount, flags);
    if (instructionCount == 0 || totalVertexCount == 0 || totalIndexCount == 0)
        return;
    const bool keep = settings != nullptr && settings->keepGeometryPlan;
    batches.geometryPlanKept = keep;

    const uint8_t alphaByte = uint8_t(std::floor(alpha * 255.0f + 0.5f));
    BatchPreparationData* shared = NewBatchPreparationData();
    shared->renderables = NewJobArray<RenderableUIInstruction>(size_t(instructionCount) * kRenderablesPerInstruction);

    PreprocessUIInstructionsData* expand = NewJobArray<PreprocessUIInstructionsData>(1);
    new (expand) PreprocessUIInstructionsData();
    expand->rangeCount = ConfigureBlockRangesWithMinIndicesPerJob(expand->ranges, int(instructionCount), 1024);
    expand->shared = shared;
    expand->instructions = instructions;
    expand->screenSpace = settings != nullptr && settings->screenSpace;
    SortingJobData* sort = NewJobArray<SortingJobData>(1);
    *sort = SortingJobData{shared, settings != nullptr ? settings->bucketNormalizedSize : 0.1f,
                           settings != nullptr ? settings->minimumBucketSize : 1};
    PrepareBatchesJobData* prepare = NewJobArray<PrepareBatchesJobData>(1);
    *prepare = PrepareBatchesJobData{ColorRGBA32(255, 255, 255, alphaByte), shared, &batches, keep};

    JobFence expanded;
    JobFence sorted;
    const bool here = instructionCount <= kInlineBatchInstructions;
    if (here)
    {
        // A few dozen elements take less than a worker's wake-up per step, and
        // the frame waits for them soon after: the steps run here, in order.
        if (!batches.batchFence.IsEmpty())
            CompleteFenceInternal(batches.batchFence);
        for (int block = 0; block < expand->rangeCount; ++block)
            ExpandJob(expand, unsigned(block));
        CombineJob(expand);
        SortJob(sort);
        BatchJob(prepare);
    }
    else
    {
        ScheduleJobForEachInternal(expanded, &ExpandJob, expand, expand->rangeCount, &CombineJob);
        ScheduleJobDependsInternal(sorted, &SortJob, sort, expanded);
        ScheduleJobDependsInternal(batches.batchFence, &BatchJob, prepare, sorted);
    }

    ScheduleGeometryJob(batches, shared, totalVertexCount, totalIndexCount, flags, device,
                        here && WritesGeometryHere(instructionCount, totalVertexCount));
    ClearFenceWithoutSync(expanded);
    ClearFenceWithoutSync(sorted);
}

bool ScheduleUIGeometryJobForSwappedMeshes(Batches& batches, const MeshSwap* swaps, size_t swapCount,
                                           unsigned totalVertexCount, unsigned totalIndexCount,
                                           const CanvasJobData& settings)
{
    if (!batches.geometryPlanKept || totalVertexCount == 0 || totalIndexCount == 0)
        return false;
    ++s_GeometryRewrites;
    // The device sees what a full build does: the last job's fence put, the
    // buffers checked, one geometry job.
    const bool device = IsGfxDevice();
    if (batches.geometryJobID != 0 && device)
        GetGfxDevice().PutGeometryJobFence(batches.geometryJobID);
    batches.geometryJobID = 0;
    PrepareOutput(batches, totalVertexCount, totalIndexCount, settings.shaderChannelFlags);

    const uint32_t count = uint32_t(batches.geometryPlan.size());
    BatchPreparationData* shared = NewBatchPreparationData();
    shared->renderableCount = count;
    shared->geometry = NewJobArray<TransformGeometryInstruction>(count);
    uint8_t* changed = NewJobArray<uint8_t>(count);
    WrittenGeometry& kept = batches.written;
    const size_t vertexBytes = size_t(CalculateVertexStride(settings.shaderChannelFlags)) * totalVertexCount;
    if (kept.vertexAt.size() != count || kept.vertices.size() != vertexBytes || kept.indices.size() != totalIndexCount)
    {
        kept.valid = false;
        kept.vertices.resize_uninitialized(vertexBytes);
        kept.indices.resize_uninitialized(totalIndexCount);
        kept.vertexAt.resize_uninitialized(count);
        kept.indexAt.resize_uninitialized(count);
    }
    const MeshSwap* swapsEnd = swaps + swapCount;
    // The plan follows the swaps: the next swap starts from the meshes this one leaves.
    for (uint32_t k = 0; k < count; ++k)
    {
        TransformGeometryInstruction& planned = batches.geometryPlan[k];
        changed[k] = 0;
        if (planned.valid)
        {
            const MeshSwap* swap =
                std::lower_bound(swaps, swapsEnd, planned.meshData,
                                 [](const MeshSwap& s, const SharedMeshData* mesh) { return s.from < mesh; });
            if (swap != swapsEnd && swap->from == planned.meshData)
            {
                planned.meshData = swap->to;
                changed[k] = 1;
            }
            planned.meshData->AddRef();
        }
        shared->geometry[k] = planned;
    }
    // A small rewrite runs here as a small build does, after what its batch fence still holds.
    const bool here = WritesGeometryHere(count, totalVertexCount);
    if (here && !batches.batchFence.IsEmpty())
        CompleteFenceInternal(batches.batchFence);
    ScheduleGeometryJob(batches, shared, totalVertexCount, totalIndexCount, settings.shaderChannelFlags, device, here,
                        changed);
    return true;
}
} // namespace UI
