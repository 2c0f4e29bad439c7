// The command buffer as recorded: its stream, the objects and sheets the
// records refer to, and its lifetime (copies, references, clearing).
#include "Runtime/Graphics/RenderingCommandBuffer.h"

#include "Runtime/Graphics/GPUFence.h"
#include "Runtime/Graphics/RenderingCommandBufferRecords.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
constexpr size_t kStreamInitialCapacity = 256;
constexpr size_t kStreamGrowthStep = 1024;
} // namespace

namespace rendercommands
{
RecordShape GetRecordShape(uint32_t id)
{
    static_assert(sizeof(DrawRenderer) == 12 && sizeof(DrawMesh) == 80 && sizeof(DrawProcedural) == 88, "draw records");
    static_assert(sizeof(DrawProceduralIndirect) == 88 && sizeof(DrawMeshInstanced) == 16, "draw records");
    static_assert(sizeof(DrawMeshInstancedIndirect) == 24, "draw records");
    static_assert(sizeof(SetComputeValueParam) == 12 && sizeof(SetComputeTextureParam) == 24, "compute records");
    static_assert(sizeof(SetComputeBufferParam) == 16 && sizeof(DispatchCompute) == 28 && sizeof(CopyCount) == 24, "compute");
    static_assert(sizeof(SetRenderTarget) == 24 && sizeof(SetRenderTargetBuffers) == 124, "target records");
    static_assert(sizeof(SetRandomWriteTarget) == 8 && sizeof(SetRandomWriteTargetBuffer) == 16, "random-write records");
    static_assert(sizeof(SetViewport) == 16 && sizeof(CopyTexture) == 68 && sizeof(Blit) == 48, "copy records");
    static_assert(sizeof(Clear) == 28 && sizeof(GetTempRT) == 60 && sizeof(ReleaseTempRT) == 4, "clear and temporaries");
    static_assert(sizeof(SetGlobalFloat) == 8 && sizeof(SetGlobalVector) == 20 && sizeof(SetGlobalMatrix) == 68, "globals");
    static_assert(sizeof(SetGlobalTexture) == 16 && sizeof(SetGlobalBuffer) == 8 && sizeof(SetGlobalArray) == 8, "globals");
    static_assert(sizeof(SetKeyword) == 8 && sizeof(SetViewProjection) == 132 && sizeof(SetGlobalDepthBias) == 8, "state");
    static_assert(sizeof(SetShadowSamplingMode) == 16 && sizeof(InsertCustomMarkerCallback) == 16, "markers");
    static_assert(sizeof(NoOp) == 8 && sizeof(GPUFence) == 16 && sizeof(GenerateMips) == 4, "fences");
    static_assert(sizeof(InsertCustomMarkerCallbackAndData) == 24 && sizeof(InsertCustomBlitCallbackAndData) == 48, "plug-ins");
    static_assert(sizeof(InsertPluginTextureUpdateCallback) == 16, "plug-ins");
    static const RecordShape kShapes[kRenderCommandCount] = {
        {12, 4}, {80, 4}, {88, 4}, {88, 4}, {16, 4}, {24, 4}, {12, 4}, {24, 4}, {16, 4}, {28, 4}, {24, 8},
        {24, 4}, {124, 4}, {8, 4}, {16, 8}, {0, 4}, {16, 4}, {68, 4}, {48, 4}, {28, 4}, {60, 4}, {4, 4},
        {8, 4}, {20, 4}, {68, 4}, {16, 4}, {8, 4}, {8, 4}, {8, 4}, {8, 4}, {8, 4}, {132, 4}, {8, 4},
        {16, 4}, {16, 8}, {8, 8}, {8, 8}, {16, 8}, {16, 8}, {4, 4}, {24, 8}, {48, 8}, {16, 8}};
    return id < kRenderCommandCount ? kShapes[id] : RecordShape{0, 4};
}
} // namespace rendercommands

RenderingCommandBuffer::RenderingCommandBuffer(MemLabelId label, const char* name)
    : m_Label(label), m_Stream(label, kStreamInitialCapacity, kStreamGrowthStep), m_Name(name)
{
}

RenderingCommandBuffer::RenderingCommandBuffer(MemLabelId label, const RenderingCommandBuffer& other)
    : m_Label(label), m_Stream(other.m_Stream), m_PropertySheets(other.m_PropertySheets, kMemRenderer),
      m_SharedMaterials(other.m_SharedMaterials, kMemRenderer), m_OwnTempRTs(other.m_OwnTempRTs, kMemRenderer),
      m_ActiveTempRTs(other.m_ActiveTempRTs), m_NodeResolve(other.m_NodeResolve, kMemRenderer),
      m_NodeIndices(other.m_NodeIndices, kMemRenderer), m_Shaders(other.m_Shaders, kMemRenderer), m_Name(other.m_Name)
{
    m_Textures.references = other.m_Textures.references;
    m_Textures.objects = other.m_Textures.objects;
    m_Materials.references = other.m_Materials.references;
    m_Materials.objects = other.m_Materials.objects;
    m_RenderTextures.references = other.m_RenderTextures.references;
    m_RenderTextures.objects = other.m_RenderTextures.objects;
    for (ShaderPropertySheet* sheet : m_PropertySheets)
        if (sheet != nullptr)
            sheet->Retain();
    for (GPUFenceInternals* fence : other.m_Fences)
        AddFence(fence);
}

RenderingCommandBuffer::~RenderingCommandBuffer()
{
    ClearCommands();
}

void RenderingCommandBuffer::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        std::atomic_thread_fence(std::memory_order_seq_cst);
        RenderingCommandBuffer* self = this;
        const MemLabelId label = m_Label;
        VORLA_DELETE(self, label);
    }
}

void RenderingCommandBuffer::AddFence(GPUFenceInternals* fence)
{
    if (fence == nullptr)
        return;
    fence->Retain();
    m_Fences.push_back(fence);
}

void RenderingCommandBuffer::ClearCommands()
{
    m_Stream.Clear();
    m_NodeResolve.clear();
    for (ShaderPropertySheet* sheet : m_PropertySheets)
        if (sheet != nullptr)
            sheet->Release();
    m_PropertySheets.clear();
    m_Textures.Clear();
    m_Materials.Clear();
    m_RenderTextures.Clear();
    ReleaseFences();
}

void RenderingCommandBuffer::ReleaseFences()
{
    for (GPUFenceInternals* fence : m_Fences)
        fence->Release();
    m_Fences.clear();
}
