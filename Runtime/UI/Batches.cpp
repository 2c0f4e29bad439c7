#include "Runtime/UI/Batches.h"

#include "Runtime/Camera/CanvasBatchIntermediateRenderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Misc/PlayerGfxDevice.h"
#include "Runtime/Misc/SystemInfo.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/UI/DepthSort.h"
#include "Runtime/UI/UIShaderNames.h"
#include "Runtime/Utilities/Prefetch.h"

#include <cmath>
#include <limits>

namespace UI
{
namespace
{
struct SubBatchPropertyNames
{
    Lumaq::FastPropertyName mainTex{kMainTex};
    Lumaq::FastPropertyName mainTexTexelSize{kMainTexTexelSize};
    Lumaq::FastPropertyName alphaTex{kAlphaTex};
    Lumaq::FastPropertyName textureSampleAdd{kTextureSampleAdd};
    Lumaq::FastPropertyName useClipRect{kUseClipRect};
    Lumaq::FastPropertyName clipRect{kClipRect};
};

const SubBatchPropertyNames& Names()
{
    static const SubBatchPropertyNames s_Names;
    return s_Names;
}

bool SameSubBatch(const RenderableUIInstruction& first, const RenderableUIInstruction& r)
{
    if (r.nestedCanvas || r.material != first.material || r.clipping != first.clipping ||
        r.texture.m_ID != first.texture.m_ID || r.alphaOnlyTexture != first.alphaOnlyTexture)
        return false;
    if (!first.clipping)
        return true;
    const float kTolerance = 1e-6f;
    return std::fabs(r.clipRect.x - first.clipRect.x) <= kTolerance &&
           std::fabs(r.clipRect.y - first.clipRect.y) <= kTolerance &&
           std::fabs(r.clipRect.width - first.clipRect.width) <= kTolerance &&
           std::fabs(r.clipRect.height - first.clipRect.height) <= kTolerance;
}

void FillSheet(ShaderPropertySheet& sheet, const RenderableUIInstruction& r)
{
    const SubBatchPropertyNames& names = Names();
    sheet.Clear(true);
    sheet.ReservePropertyCount(6);
    sheet.SetTextureWithNoAuxiliaryProperties(names.mainTex, r.texture, kTexDim2D, VRTextureUsage(0));
    sheet.SetVector(names.mainTexTexelSize, r.texelSize);
    sheet.SetTextureWithNoAuxiliaryProperties(names.alphaTex, r.alphaTexture, kTexDim2D, VRTextureUsage(0));
    sheet.SetVector(names.textureSampleAdd, r.alphaOnlyTexture ? Vector4f(1, 1, 1, 0) : Vector4f(0, 0, 0, 0));
    sheet.SetFloat(names.useClipRect, r.clipping ? 1.0f : 0.0f);
    const float inf = std::numeric_limits<float>::infinity();
    const Rectf& c = r.clipRect;
    sheet.SetVector(names.clipRect, r.clipping ? Vector4f(c.x, c.y, c.x + c.width, c.y + c.height)
                                               : Vector4f(-inf, -inf, inf, inf));
}

// A sheet a camera renderer still holds is left as it is; the slot gets a new one.
ShaderPropertySheet& TakeSheet(SubBatch& slot)
{
    if (slot.sheet != nullptr && slot.sheet->GetRefCount() != 1)
    {
        slot.sheet->Release();
        slot.sheet = nullptr;
    }
    if (slot.sheet == nullptr)
        slot.sheet = VORLA_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
    return *slot.sheet;
}

float QuantiseToByte(float value)
{
    const float clamped = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
    return std::floor(clamped * 255.0f + 0.5f) / 255.0f;
}

void EncapsulateBounds(MinMaxAABB& bounds, const MinMaxAABB& other)
{
    bounds.m_Min = min(bounds.m_Min, other.m_Min);
    bounds.m_Max = max(bounds.m_Max, other.m_Max);
}

// The gather reads the renderables out of order: those a few places ahead are fetched early.
constexpr int kFetchAhead = 8;

// sorted(k) is the renderable at place k of the drawing order.
template<class Sorted>
void PrepareBatchesInOrder(Batches& batches, const Sorted& sorted, TransformGeometryInstruction* geometry, int count,
                           ColorRGBAf canvasColor)
{
    const bool linear = GetActiveColorSpace() == 1;
    ColorRGBAf canvas(QuantiseToByte(canvasColor.r), QuantiseToByte(canvasColor.g), QuantiseToByte(canvasColor.b),
                      QuantiseToByte(canvasColor.a));
    if (linear)
        canvas = ColorRGBAf(GammaToLinearSpace(canvas.r), GammaToLinearSpace(canvas.g), GammaToLinearSpace(canvas.b),
                            canvas.a);

    uint32_t vertices = 0;
    uint32_t indices = 0;
    int position = 0;
    while (position < count)
    {
        Batch batch;
        const RenderableUIInstruction& head = sorted(position);
        if (head.nestedCanvas)
        {
            batch.nestedCanvas = true;
            geometry[position].valid = false;
            ++position;
            batches.batches.push_back(batch);
            continue;
        }
        batch.material = head.material;
        batch.firstSubBatch = int32_t(batches.subBatchesInUse);
        do
        {
            if (batches.subBatchesInUse == batches.subBatches.size())
                batches.subBatches.push_back(SubBatch());
            SubBatch& subBatch = batches.subBatches[batches.subBatchesInUse++];
            const RenderableUIInstruction& first = sorted(position);
            FillSheet(TakeSheet(subBatch), first);
            subBatch.range = DrawBuffersRange{GfxPrimitiveType(0), 2 * indices, 0, vertices, 0, 0, 0, 0};
            const uint32_t baseVertex = vertices;
            const int start = position;
            for (int k = start; k < count; ++k)
            {
                if (k + kFetchAhead < count)
                    PrefetchLines(&sorted(k + kFetchAhead), sizeof(RenderableUIInstruction));
                const RenderableUIInstruction& r = sorted(k);
                if (k != start && (!SameSubBatch(first, r) || r.subMesh.vertexCount + (vertices - baseVertex) >= 65536))
                    break;
                position = k + 1;
                TransformGeometryInstruction& record = geometry[k];
                // An element too large for 16-bit indices is never drawn.
                if (!r.valid || r.subMesh.vertexCount >= 65536)
                {
                    record.valid = false;
                    continue;
                }
                record.meshData = r.meshData;
                record.firstVertex = r.subMesh.firstVertex;
                record.vertexCount = r.subMesh.vertexCount;
                record.firstIndexByte = r.subMesh.firstByte;
                record.indexCount = r.subMesh.indexCount;
                record.transform = r.transform;
                record.subBatchBaseVertex = baseVertex;
                record.valid = true;
                ColorRGBAf color = r.color;
                if (linear)
                    color = ColorRGBAf(GammaToLinearSpace(color.r), GammaToLinearSpace(color.g),
                                       GammaToLinearSpace(color.b), color.a);
                record.colorMultiplier = ColorRGBAf(canvas.r * color.r, canvas.g * color.g, canvas.b * color.b,
                                                    canvas.a * color.a * r.inheritedAlpha);
                vertices += r.subMesh.vertexCount;
                indices += r.subMesh.indexCount;
                EncapsulateBounds(batches.bounds, r.canvasBounds);
            }
            subBatch.range.vertexCount = vertices - baseVertex;
            subBatch.range.indexCount = indices - subBatch.range.firstIndexByte / 2;
            ++batch.subBatchCount;
        } while (position < count && !sorted(position).nestedCanvas && sorted(position).material == batch.material);
        batches.batches.push_back(batch);
    }
}
} // namespace

float CanvasGammaToLinear(float value)
{
    return GammaToLinearSpace(value);
}

void SubBatch::Destroy()
{
    if (sheet != nullptr)
        sheet->Release();
    sheet = nullptr;
}

void WrittenGeometry::Clear()
{
    vertices.clear();
    indices.clear();
    vertexAt.clear();
    indexAt.clear();
    valid = false;
}

void Batches::Destroy()
{
    for (SubBatch& subBatch : subBatches)
        subBatch.Destroy();
    if (geometryJobID != 0 && IsGfxDevice())
        GetGfxDevice().PutGeometryJobFence(geometryJobID);
    if (buffers != nullptr)
        buffers->Release();
    buffers = nullptr;
    dynamic_array<Batch> noBatches(kMemRenderer);
    batches.swap(noBatches);
    dynamic_array<SubBatch> noSubBatches(kMemRenderer);
    subBatches.swap(noSubBatches);
    geometryPlan.clear();
    geometryPlanKept = false;
    written.Clear();
    subBatchesInUse = 0;
    vertexDeclaration = nullptr;
    geometryJobID = 0;
}

void PrepareBatches(Batches& batches, const RenderableUIInstruction* sorted, TransformGeometryInstruction* geometry,
                    int count, ColorRGBAf canvasColor)
{
    PrepareBatchesInOrder(
        batches, [sorted](int k) -> const RenderableUIInstruction& { return sorted[k]; }, geometry, count, canvasColor);
}

void PrepareBatches(Batches& batches, const RenderableUIInstruction* renderables, const int32_t* order,
                    TransformGeometryInstruction* geometry, int count, ColorRGBAf canvasColor)
{
    PrepareBatchesInOrder(
        batches, [renderables, order](int k) -> const RenderableUIInstruction& { return renderables[order[k]]; },
        geometry, count, canvasColor);
}
} // namespace UI
