// Running a recorded command buffer: references resolved, then every record
// executed in stream order on the device, with the temporaries of the run.
#include "Runtime/Graphics/RenderingCommandBuffer.h"

#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/DeviceMatrices.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Instancing.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/CopyTexture.h"
#include "Runtime/Graphics/DrawUtil.h"
#include "Runtime/Graphics/GPUFence.h"
#include "Runtime/Graphics/GraphicsHelper.h"
#include "Runtime/Graphics/ImageFilters.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshBuffers.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Graphics/RenderingCommandBufferRecords.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/RepeatingLogMessage.h"
#include "Runtime/Math/Color.h"
#include "Runtime/PluginInterface/IVorlaInterface.h"
#include "Runtime/Shaders/CameraQueries.h"
#include "Runtime/Shaders/ComputeBuffer.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/Word.h"

#include <cstring>

namespace rc = rendercommands;

namespace
{
constexpr uint32_t kNoCommand = kRenderCommandCount;
constexpr int kBuiltinVectorTag = 1;
constexpr int kBuiltinMatrixTag = 2;
constexpr int kInstancingKeyword = 26;
constexpr int kProceduralInstancingKeyword = 27;

size_t AlignUp(size_t value, size_t alignment)
{
    return (value + alignment - 1) & ~(alignment - 1);
}

bool SuitableForAsyncCompute(uint32_t id)
{
    switch (id)
    {
        case kRenderCommandSetComputeValueParam:
        case kRenderCommandSetComputeTextureParam:
        case kRenderCommandSetComputeBufferParam:
        case kRenderCommandDispatchCompute:
        case kRenderCommandCopyCount:
        case kRenderCommandCopyTexture:
        case kRenderCommandInsertCustomMarkerCallback:
        case kRenderCommandNoOp35:
        case kRenderCommandNoOp36:
        case kRenderCommandCreateGPUFence:
        case kRenderCommandWaitOnGPUFence:
            return true;
        default:
            return false;
    }
}

Lumaq::FastPropertyName Name(int32_t index)
{
    Lumaq::FastPropertyName name;
    name.index = index;
    return name;
}

ComputeShader* FindComputeShader(int32_t instanceID)
{
    Object* object = InstanceIDToObject(instanceID);
    return object != nullptr && object->Is<ComputeShader>() ? static_cast<ComputeShader*>(object) : nullptr;
}

template<class T>
T* FindObject(int32_t instanceID)
{
    Object* object = InstanceIDToObject(instanceID);
    return object != nullptr && object->Is<T>() ? static_cast<T*>(object) : nullptr;
}

// The passes a material draw applies: -1 every pass, a valid index that one;
// any other index logs and applies none.
bool PassRange(int pass, int count, const char* command, int& first, int& end)
{
    if (pass == -1)
    {
        first = 0;
        end = count;
        return true;
    }
    if (pass >= 0 && pass < count)
    {
        first = pass;
        end = pass + 1;
        return true;
    }
    LogRepeatingStringWithFlags(Format("RenderingCommandBuffer: invalid pass index %i in %s", pass, command), kLogMessageFlagError);
    return false;
}

RenderSurfaceHandle BackBufferColor()
{
    return RenderSurfaceHandle(GetGfxDevice().GetBackBufferColorSurface());
}

RenderSurfaceHandle BackBufferDepth()
{
    return RenderSurfaceHandle(GetGfxDevice().GetBackBufferDepthSurface());
}
} // namespace

// What one run keeps besides the buffer's own state.
struct RenderingCommandBuffer::RunState
{
    ShaderPassContext& context;
    RenderNodeQueue& queue;
    bool renderTargetChanged = false;
    RenderTexture* shadowMap = nullptr;
    int shadowMapFilterMode = 0;
};

void RenderingCommandBuffer::CleanupTemporaryRTArray(TempRTArray& temporaries)
{
    RenderBufferManager* pool = GetRenderBufferManagerPtr();
    for (TempRTPair& pair : temporaries)
        if (pool != nullptr && pair.second != nullptr)
            pool->ReleaseTempBuffer(pair.second);
    temporaries.clear();
}

void RenderingCommandBuffer::CleanupCommandBuffer()
{
    CleanupTemporaryRTArray(m_OwnTempRTs);
    m_ActiveTempRTs = nullptr;
    for (const SharedMaterialData* data : m_SharedMaterials)
        if (data != nullptr)
            data->Release();
    m_SharedMaterials.clear();
    ReleaseFences();
    m_NodeIndices.clear();
    m_Shaders.clear();
}

TempRTPair* RenderingCommandBuffer::FindTempRTPair(const Lumaq::FastPropertyName& name) const
{
    if (m_ActiveTempRTs == nullptr)
    {
        ErrorString(Format("CommandBuffer %s FindTempRTPair %s called while command buffer is not setup for execution "
                           "(m_ActiveTempRTs is NULL)",
                           m_Name.c_str(), name.GetName())
                        .c_str());
        return nullptr;
    }
    for (TempRTPair& pair : *m_ActiveTempRTs)
        if (pair.first.index == name.index)
            return &pair;
    return nullptr;
}

bool RenderingCommandBuffer::GetAndCheckRT(int type, const Lumaq::FastPropertyName& name, const char* use, RenderTexture** texture)
{
    if (type == 1)
    {
        *texture = RenderTexture::GetActive(0);
        return true;
    }
    if (type >= 2 && type < kBuiltinTargetCount)
    {
        *texture = m_BuiltinTargets[type];
        if (type == 2 || *texture != nullptr)
            return true;
        LogRepeatingStringWithFlags(Format("CommandBuffer: built-in render texture type %i not found while executing %s (%s)",
                                           type, m_Name.c_str(), use),
                                    kLogMessageFlagScriptingWarning);
        return false;
    }
    if (name.index == -1)
        return true;
    const TempRTPair* pair = FindTempRTPair(name);
    if (pair != nullptr && pair->second != nullptr)
    {
        *texture = pair->second;
        return true;
    }
    *texture = nullptr;
    LogRepeatingStringWithFlags(Format("CommandBuffer: temporary render texture %s not found while executing %s (%s)",
                                       name.GetName(), m_Name.c_str(), use),
                                kLogMessageFlagScriptingWarning);
    return false;
}

RenderTexture* RenderingCommandBuffer::RetrieveRenderTexture(const RenderTextureParam& param, const char* use)
{
    if (param.instanceID != 0)
    {
        Object* object = InstanceIDToObject(param.instanceID);
        return object != nullptr && object->Is<RenderTexture>() ? static_cast<RenderTexture*>(object) : nullptr;
    }
    RenderTexture* texture = nullptr;
    GetAndCheckRT(param.type, Name(param.name), use, &texture);
    return texture;
}

void RenderingCommandBuffer::ResolveNodes(RenderNodeQueue& queue)
{
    if (m_NodeResolve.empty())
        return;
    PerThreadPageAllocator pages(queue.GetPageAllocator());
    const int oldSize = queue.GetNodesCount();
    queue.GetNodes().resize_initialized(size_t(oldSize) + m_NodeResolve.size());
    m_NodeIndices.resize_initialized(m_NodeResolve.size());
    for (size_t i = 0; i < m_NodeResolve.size(); ++i)
    {
        const NodeResolveInfo& info = m_NodeResolve[i];
        const int nodeIndex = oldSize + int(i);
        Renderer* renderer = FindObject<Renderer>(info.renderer);
        Mesh* mesh = FindObject<Mesh>(info.mesh);
        Material* material = m_Materials.Get(info.materialIndex);
        RenderNode& node = queue.GetNode(nodeIndex);
        if (renderer != nullptr && material != nullptr)
        {
            renderer->EnsureTransformInfoUpToDate();
            BaseRenderer& base = *renderer;
            base.RendererCullingCallback();
            const DeprecatedSourceData source{&base, 0.0f, nodeIndex, &pages};
            m_NodeIndices[i] = uint32_t(base.AddAsRenderNode(queue, source));
            continue;
        }
        bool made = false;
        if (mesh != nullptr && material != nullptr)
        {
            if ((info.flags & 1) != 0 && !material->GetEnableInstancingVariants())
                LogRepeatingStringWithFlags(Format("CommandBuffer: material '%s' cannot be used with DrawMeshInstanced because "
                                                   "it doesn't enable instancing.",
                                                   material->GetName()),
                                            kLogMessageFlagError, material->GetInstanceID());
            else if (void* memory = AllocateFromPages(pages, sizeof(MeshRenderingData), 8))
            {
                if ((mesh->GetStateBits() & (Mesh::kVerticesDirty | Mesh::kIndicesDirty)) != 0)
                    mesh->CreateMesh();
                MeshRenderingData* data = static_cast<MeshRenderingData*>(memory);
                data->Init(mesh, nullptr, 0, nullptr, nullptr);
                node.customProperties = nullptr;
                node.materialCount = 0;
                node.rendererData = data;
                node.cleanupCallback = &DrawUtil::CleanupDrawMeshRawFromNodeQueue;
                made = true;
            }
        }
        if (!made)
        {
            node.cleanupCallback = nullptr;
            node.customProperties = nullptr;
            node.materialCount = 0;
        }
        m_NodeIndices[i] = made ? uint32_t(nodeIndex) : uint32_t(-1);
    }
}

template<class Draw>
void RenderingCommandBuffer::MaterialDraw(uint32_t material, int pass, const char* command, ShaderPassContext& context,
                                          Draw&& draw, int builtinKeyword)
{
    Shader* shader = material < m_Shaders.size() ? m_Shaders[material] : nullptr;
    const SharedMaterialData* data = material < m_SharedMaterials.size() ? m_SharedMaterials[material] : nullptr;
    if (shader == nullptr || data == nullptr || shader->GetIntShader() == nullptr)
        return;
    Lumaq::SubShader& subShader = shader->GetIntShader()->GetActiveSubShader();
    const ShaderKeywordSet saved = context.keywords;
    context.keywords |= data->GetKeywords();
    if (builtinKeyword >= 0)
        context.keywords.Enable(builtinKeyword);
    int first = 0, end = 0;
    if (PassRange(pass, subShader.GetPassCount(), command, first, end))
    {
        for (int i = first; i < end; ++i)
        {
            Lumaq::SubPrograms programs;
            const uint32_t channels = subShader.GetPass(i)->ApplyPass(data->GetStateKey(), &data->GetProperties(), context,
                                                                      shader, i, nullptr, &programs, nullptr);
            if (channels != 0xFFFFFFFFu)
                draw(ShaderChannelMask(channels), programs);
        }
    }
    context.keywords = saved;
}

void RenderingCommandBuffer::ExecuteCommandBuffer(ShaderPassContext& context, RenderNodeQueue& queue, uint32_t flags,
                                                  TempRTArray* temporaries, ComputeQueueType queueType,
                                                  RenderTexture* cameraTarget)
{
    const size_t streamSize = m_Stream.GetUsedSize();
    if (streamSize == 0)
        return;
    m_ActiveTempRTs = temporaries != nullptr ? temporaries : &m_OwnTempRTs;

    const CameraQueryHooks& cameras = GetCameraQueryHooks();
    const bool hasCamera = GetCurrentCameraPtr() != nullptr && cameras.getBuiltinRenderTexture != nullptr;
    for (int i = 0; i < kBuiltinTargetCount; ++i)
        m_BuiltinTargets[i] = hasCamera ? cameras.getBuiltinRenderTexture(i) : nullptr;
    if (cameraTarget != nullptr)
        m_BuiltinTargets[2] = cameraTarget;

    m_Textures.Resolve();
    m_Materials.Resolve();
    m_Shaders.resize_initialized(m_Materials.objects.size());
    m_SharedMaterials.resize_initialized(m_Materials.objects.size());
    for (size_t i = 0; i < m_Materials.objects.size(); ++i)
    {
        Material* material = m_Materials.objects[i];
        m_SharedMaterials[i] = material != nullptr ? material->AcquireSharedMaterialData() : nullptr;
        m_Shaders[i] = material != nullptr ? material->GetShader() : nullptr;
    }
    m_RenderTextures.Resolve();
    ResolveNodes(queue);

    GfxDevice& device = GetGfxDevice();
    float savedBias = 0.0f, savedSlopeBias = 0.0f;
    device.GetGlobalDepthBias(savedBias, savedSlopeBias);
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    const Matrix4x4f savedProjection = device.GetProjectionMatrix();
    RenderSurfaceHandle savedColors[kMaxSupportedRenderTargets];
    RenderSurfaceHandle savedDepth;
    const int savedCount = device.GetActiveRenderTargets(savedColors, savedDepth);
    RenderTexture* savedTextures[kMaxSupportedRenderTargets] = {};
    for (int i = 0; i < savedCount; ++i)
        savedTextures[i] = RenderTexture::GetActive(i);
    const int savedFace = device.GetActiveCubemapFace();
    const uint32_t savedFlag = context.m_Word;
    context.m_Word = 1;
    device.SetTargetQueueType(queueType);

    RunState run{context, queue};
    uint32_t previous = kNoCommand;
    int asyncSuitable = 0;
    const uint8_t* stream = m_Stream.GetData();
    size_t position = 0;
    while (position < streamSize)
    {
        position = AlignUp(position, 4);
        if (position + 4 > streamSize)
            break;
        uint32_t id;
        std::memcpy(&id, stream + position, 4);
        position += 4;
        if (id >= kRenderCommandCount)
        {
            LogRepeatingStringWithFlags(
                Format("Unknown RenderingCommandBuffer command: %d (previous command: %d) in %s", int(id), int(previous),
                       m_Name.c_str()),
                kLogMessageFlagError);
            if (queueType != kComputeQueueTypeGraphics)
                LogRepeatingStringWithFlags(Format("Command buffer %s contains at least one command (command type: %d) that is "
                                                   "not suitable to be executed in async compute: (previous command: %d)",
                                                   m_Name.c_str(), int(id), int(previous)),
                                            kLogMessageFlagError);
            break;
        }
        const rc::RecordShape shape = rc::GetRecordShape(id);
        position = AlignUp(position, shape.alignment);
        // A record cut short by the stream's end runs nothing.
        if (position + shape.size > streamSize)
            break;
        const size_t recordStart = position;
        position += shape.size;
        RunCommand(id, stream + recordStart, position, run);
        if (position > streamSize)
            break;
        if (SuitableForAsyncCompute(id))
            ++asyncSuitable;
        else if (queueType != kComputeQueueTypeGraphics)
            LogRepeatingStringWithFlags(Format("Command buffer %s contains at least one command (command type: %d) that is not "
                                               "suitable to be executed in async compute: (previous command: %d)",
                                               m_Name.c_str(), int(id), int(previous)),
                                        kLogMessageFlagError);
        previous = id;
    }

    if (queueType != kComputeQueueTypeGraphics)
        device.SetTargetQueueType(kComputeQueueTypeGraphics);

    if ((flags & kExecuteKeepState) != 0)
        return;
    if (run.shadowMap != nullptr)
    {
        run.shadowMap->SetShadowSamplingMode(kShadowSamplingCompareDepths);
        run.shadowMap->SetFilterMode(run.shadowMapFilterMode);
    }
    if (run.renderTargetChanged)
        RenderTexture::SetActive(savedCount, savedColors, savedDepth, savedTextures[0], 0, savedFace, 0, 0);
    context.m_Word = savedFlag;
    device.SetGlobalDepthBias(savedBias, savedSlopeBias);
    device.SetProjectionMatrix(savedProjection);
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
    SetClippingPlaneShaderProps(device);
}

void RenderingCommandBuffer::RunCommand(uint32_t id, const uint8_t* record, size_t& position, RunState& run)
{
    GfxDevice& device = GetGfxDevice();
    ShaderPropertySheet& globals = run.context.properties;
    const size_t streamSize = m_Stream.GetUsedSize();
    // Records are 4-byte aligned in the stream; read them by copy.
    auto read = [record](auto& out) { std::memcpy(&out, record, sizeof(out)); };

    switch (id)
    {
        case kRenderCommandDrawRenderer:
        {
            rc::DrawRenderer r;
            read(r);
            const int node = RecordedNode(r.node);
            if (node < 0)
                return;
            const RenderNode& rendered = run.queue.GetNode(node);
            SetupObjectMatrix(rendered.worldMatrix, TransformType(rendered.transformType));
            int subMesh = r.subMesh;
            const int count = rendered.staticBatchInfo.subMeshCount;
            if (count != 0 && subMesh >= count)
                subMesh = count - 1;
            const int subset = subMesh + rendered.staticBatchInfo.firstSubMesh;
            MaterialDraw(r.material, r.pass, "DrawRenderer", run.context, [&](ShaderChannelMask channels, const Lumaq::SubPrograms&) {
                if (rendered.executeCallback != nullptr)
                    rendered.executeCallback(run.queue, node, channels, subset);
            });
            return;
        }
        case kRenderCommandDrawMesh:
        {
            rc::DrawMesh r;
            read(r);
            const int node = RecordedNode(r.node);
            if (node < 0)
                return;
            const MeshRenderingData* data = static_cast<const MeshRenderingData*>(run.queue.GetNode(node).rendererData);
            ShaderPropertySheet* sheet = RecordedSheet(r.sheet);
            SetupObjectMatrix(r.matrix, ComputeTransformType(r.matrix, 0.00001f));
            MaterialDraw(r.material, r.pass, "DrawMesh", run.context, [&](ShaderChannelMask channels, const Lumaq::SubPrograms&) {
                if (sheet != nullptr)
                    device.SetShaderPropertiesShared(*sheet);
                MeshBuffers buffers;
                DrawBuffersRange range = {};
                range.topology = kPrimitiveInvalid;
                if (data != nullptr && data->ExtractMeshBuffersAndDrawRange(channels, r.subMesh, buffers, range, false))
                    device.DrawBuffers(buffers.indexBuffer, buffers.vertexStreams, buffers.vertexStreamCount, &range, 1,
                        buffers.vertexDecl, channels);
            });
            return;
        }
        case kRenderCommandDrawProcedural:
        {
            rc::DrawProcedural r;
            read(r);
            if (r.material >= m_SharedMaterials.size() || m_SharedMaterials[r.material] == nullptr)
                return;
            ShaderPropertySheet* sheet = RecordedSheet(r.sheet);
            SetupObjectMatrix(r.matrix, TransformType(1));
            MaterialDraw(r.material, r.pass, "DrawProcedural", run.context, [&](ShaderChannelMask, const Lumaq::SubPrograms&) {
                if (sheet != nullptr)
                    device.SetShaderPropertiesShared(*sheet);
                DrawUtil::DrawProcedural(GfxPrimitiveType(r.topology), r.vertexCount, r.instanceCount);
            });
            return;
        }
        case kRenderCommandDrawProceduralIndirect:
        {
            rc::DrawProceduralIndirect r;
            read(r);
            if (r.material >= m_SharedMaterials.size() || m_SharedMaterials[r.material] == nullptr)
                return;
            ShaderPropertySheet* sheet = RecordedSheet(r.sheet);
            SetupObjectMatrix(r.matrix, TransformType(1));
            MaterialDraw(r.material, r.pass, "DrawProceduralIndirect", run.context,
                         [&](ShaderChannelMask, const Lumaq::SubPrograms&) {
                             if (sheet != nullptr)
                                 device.SetShaderPropertiesShared(*sheet);
                             DrawUtil::DrawProceduralIndirect(GfxPrimitiveType(r.topology), ComputeBufferID(r.arguments),
                                                              r.argumentsOffset);
                         });
            return;
        }
        case kRenderCommandDrawMeshInstanced:
        {
            rc::DrawMeshInstanced r;
            read(r);
            const int node = RecordedNode(r.node);
            if (node < 0)
                return;
            const MeshRenderingData* data = static_cast<const MeshRenderingData*>(run.queue.GetNode(node).rendererData);
            ShaderPropertySheet* instances = RecordedSheet(r.sheet);
            const SharedMaterialData* material = r.material < m_SharedMaterials.size() ? m_SharedMaterials[r.material] : nullptr;
            Shader* shader = r.material < m_Shaders.size() ? m_Shaders[r.material] : nullptr;
            if (data == nullptr)
                return;
            MaterialDraw(r.material, r.pass, "DrawMeshInstanced", run.context,
                         [&](ShaderChannelMask channels, const Lumaq::SubPrograms& programs) {
                             if (instances == nullptr)
                                 return;
                             InstancedMeshDraw mesh = {};
                             MeshBuffers buffers;
                             mesh.range.topology = kPrimitiveInvalid;
                             if (!data->ExtractMeshBuffersAndDrawRange(channels, r.subMesh, buffers, mesh.range, false))
                                 return;
                             InstancingBatcher batcher;
                             batcher.BuildFrom(programs, shader);
                             batcher.m_FallbackSheet = &material->GetProperties();
                             if (batcher.GetMaxInstanceCount() <= 0)
                                 return;
                             mesh.indexBuffer = buffers.indexBuffer;
                             mesh.indexStride = buffers.indexBuffer != nullptr && buffers.indexBuffer->desc.stride != 0
                                                    ? int(buffers.indexBuffer->desc.stride)
                                                    : 2;
                             mesh.streamCount = buffers.vertexStreamCount;
                             for (int s = 0; s < buffers.vertexStreamCount; ++s)
                                 mesh.streams[s] = buffers.vertexStreams[s];
                             mesh.declaration = buffers.vertexDecl;
                             batcher.RenderInstances(device, *instances, mesh, channels);
                         },
                         kInstancingKeyword);
            return;
        }
        case kRenderCommandDrawMeshInstancedIndirect:
        {
            rc::DrawMeshInstancedIndirect r;
            read(r);
            const int node = RecordedNode(r.node);
            if (node < 0)
                return;
            const MeshRenderingData* data = static_cast<const MeshRenderingData*>(run.queue.GetNode(node).rendererData);
            ShaderPropertySheet* sheet = RecordedSheet(r.sheet);
            if (data == nullptr)
                return;
            MaterialDraw(r.material, r.pass, "DrawMeshInstancedIndirect", run.context,
                         [&](ShaderChannelMask channels, const Lumaq::SubPrograms&) {
                             if (sheet != nullptr)
                                 device.SetShaderPropertiesShared(*sheet);
                             MeshBuffers buffers;
                             DrawBuffersRange range = {};
                             range.topology = kPrimitiveInvalid;
                             if (data->ExtractMeshBuffersAndDrawRange(channels, r.subMesh, buffers, range, false))
                                 device.DrawBuffersIndirect(buffers.indexBuffer, buffers.vertexStreams,
                                                            buffers.vertexStreamCount, buffers.vertexDecl, channels,
                                                            GfxPrimitiveType(range.topology), ComputeBufferID(r.arguments),
                                                            r.argumentsOffset);
                         },
                         kProceduralInstancingKeyword);
            return;
        }
        case kRenderCommandSetComputeValueParam:
        {
            rc::SetComputeValueParam r;
            read(r);
            if (r.byteCount < 0 || size_t(r.byteCount) > streamSize - position)
            {
                position = streamSize + 1;
                return;
            }
            position += size_t(r.byteCount);
            if (ComputeShader* shader = FindComputeShader(r.shader))
                shader->SetValueParam(Name(r.name), uint32_t(r.byteCount), record + sizeof(r));
            return;
        }
        case kRenderCommandSetComputeTextureParam:
        {
            rc::SetComputeTextureParam r;
            read(r);
            ComputeShader* shader = FindComputeShader(r.shader);
            if (shader == nullptr)
                return;
            Object* object = InstanceIDToObject(r.texture);
            Texture* texture = object != nullptr && object->Is<Texture>() ? static_cast<Texture*>(object) : nullptr;
            if (texture == nullptr)
            {
                RenderTexture* target = nullptr;
                GetAndCheckRT(r.type, Name(r.tempName), "SetComputeTextureParam", &target);
                texture = target;
            }
            if (texture == nullptr)
                texture = builtintex::GetBlackTexture();
            if (texture != nullptr)
                shader->SetTextureParam(r.kernel, Name(r.name), texture->GetTextureID(), texture->GetDimension());
            return;
        }
        case kRenderCommandSetComputeBufferParam:
        {
            rc::SetComputeBufferParam r;
            read(r);
            if (ComputeShader* shader = FindComputeShader(r.shader))
                shader->SetBufferParam(r.kernel, Name(r.name), ComputeBufferID(r.buffer));
            return;
        }
        case kRenderCommandDispatchCompute:
        {
            rc::DispatchCompute r;
            read(r);
            ComputeShader* shader = FindComputeShader(r.shader);
            if (shader == nullptr)
                return;
            if (r.arguments == 0)
                shader->DispatchComputeShader(r.kernel, uint32_t(r.x), uint32_t(r.y), uint32_t(r.z));
            else
                shader->DispatchComputeShader(r.kernel, ComputeBufferID(r.arguments), r.argumentsOffset);
            return;
        }
        case kRenderCommandCopyCount:
        {
            rc::CopyCount r;
            read(r);
            ComputeBuffer::CopyCount(r.source, r.destination, r.offset);
            return;
        }
        case kRenderCommandSetRenderTarget:
        {
            rc::SetRenderTarget r;
            read(r);
            RenderTexture* target = m_RenderTextures.Get(r.renderTexture);
            if (!GetAndCheckRT(r.type, Name(r.name), "SetRenderTarget", &target))
                return;
            RenderTexture::SetActive(target, r.mip, r.face, r.depthSlice, 0);
            run.renderTargetChanged = true;
            return;
        }
        case kRenderCommandSetRenderTargetBuffers:
        {
            rc::SetRenderTargetBuffers r;
            read(r);
            // The arrays hold eight targets; any other count is not a target set.
            if (r.colorCount < 0 || r.colorCount > kMaxSupportedRenderTargets)
                return;
            RenderSurfaceHandle colors[kMaxSupportedRenderTargets];
            RenderTexture* textures[kMaxSupportedRenderTargets] = {};
            bool found = true;
            for (int i = 0; i < r.colorCount; ++i)
            {
                RenderTexture* texture = m_RenderTextures.Get(r.colorTextures[i]);
                found = GetAndCheckRT(r.colorTypes[i], Name(r.colorNames[i]), "SetRenderTarget color buffer", &texture) && found;
                texture = EnsureRenderTextureIsCreated(texture);
                textures[i] = texture;
                colors[i] = texture != nullptr ? texture->GetColorSurfaceHandle() : BackBufferColor();
            }
            RenderTexture* depthTexture = m_RenderTextures.Get(r.depthTexture);
            found = GetAndCheckRT(r.depthType, Name(r.depthName), "SetRenderTarget depth buffer", &depthTexture) && found;
            depthTexture = EnsureRenderTextureIsCreated(depthTexture);
            const RenderSurfaceHandle depth = depthTexture != nullptr ? depthTexture->GetDepthSurfaceHandle() : BackBufferDepth();
            if (!found)
                return;
            RenderTexture::SetActive(r.colorCount, colors, depth, textures[0], r.mip, r.face, r.depthSlice, 0);
            run.renderTargetChanged = true;
            return;
        }
        case kRenderCommandSetRandomWriteTarget:
        {
            rc::SetRandomWriteTarget r;
            read(r);
            RenderTexture* texture = m_RenderTextures.Get(r.renderTexture);
            TextureID bound;
            if (texture != nullptr && (texture->GetCreationFlags() & RenderTexture::kRandomWrite) == 0)
                LogRepeatingStringWithFlags(Format("CommandBuffer: RenderTexture '%s' cannot be used with SetRandomWriteTarget "
                                                   "because it does not have random write enabled",
                                                   texture->GetName()),
                                            kLogMessageFlagError);
            else if (texture != nullptr)
                bound = texture->GetTextureID();
            device.SetRandomWriteTargetTexture(r.slot, bound);
            return;
        }
        case kRenderCommandSetRandomWriteTargetBuffer:
        {
            rc::SetRandomWriteTargetBuffer r;
            read(r);
            if (r.buffer == nullptr)
                return;
            if (r.keepCounter == 0)
                r.buffer->SetCounterValue(0);
            device.SetRandomWriteTargetBuffer(r.slot, r.buffer->GetBufferHandle());
            return;
        }
        case kRenderCommandClearRandomWriteTargets:
            device.ClearRandomWriteTargets();
            return;
        case kRenderCommandSetViewport:
        {
            rc::SetViewport r;
            read(r);
            device.SetViewport(RectT<int>(r.x, r.y, r.width, r.height));
            return;
        }
        case kRenderCommandCopyTexture:
        {
            rc::CopyTexture r;
            read(r);
            Texture* source = m_Textures.Get(r.source);
            if (source == nullptr)
            {
                RenderTexture* found = nullptr;
                GetAndCheckRT(r.sourceType, Name(r.sourceName), "Copy source", &found);
                source = found;
            }
            Texture* destination = m_Textures.Get(r.destination);
            if (destination == nullptr)
            {
                RenderTexture* found = nullptr;
                GetAndCheckRT(r.destinationType, Name(r.destinationName), "Copy destination", &found);
                destination = found;
            }
            if (source == nullptr || destination == nullptr)
                return;
            switch (r.mode)
            {
                case 1: CopyTexture(source, destination); break;
                case 2: CopyTexture(source, r.sourceElement, destination, r.destinationElement); break;
                case 3: CopyTexture(source, r.sourceElement, r.sourceMip, destination, r.destinationElement, r.destinationMip); break;
                case 4:
                    CopyTexture(source, r.sourceElement, r.sourceMip, r.sourceX, r.sourceY, r.sourceWidth, r.sourceHeight,
                        destination, r.destinationElement, r.destinationMip, r.destinationX, r.destinationY);
                    break;
                default: break;
            }
            return;
        }
        case kRenderCommandBlit:
        {
            rc::Blit r;
            read(r);
            Texture* source = m_Textures.Get(r.source);
            if (source == nullptr && r.sourceType != 1)
            {
                // A source that is not found blits from null.
                RenderTexture* found = nullptr;
                GetAndCheckRT(r.sourceType, Name(r.sourceName), "Blit source", &found);
                source = found;
            }
            Shader* shader = r.material < m_Shaders.size() ? m_Shaders[r.material] : nullptr;
            const SharedMaterialData* data = r.material < m_SharedMaterials.size() ? m_SharedMaterials[r.material] : nullptr;
            // Decided before a type-1 source is looked up: such a source never sets the main texture.
            uint32_t blitFlags = ImageFilters::kBlitSetRenderTarget;
            if (source != nullptr && data != nullptr && data->GetProperties().HasProperty(Lumaq::FastPropertyName("_MainTex")))
                blitFlags |= ImageFilters::kBlitSetMainTexture;
            if (source == nullptr && r.sourceType == 1)
            {
                RenderTexture* active = nullptr;
                GetAndCheckRT(1, Name(r.sourceName), "Blit source", &active);
                source = active;
            }
            RenderTexture* destination = m_RenderTextures.Get(r.destination);
            if (!GetAndCheckRT(r.destinationType, Name(r.destinationName), "Blit destination", &destination))
                return;
            int depthSlice = 0;
            if (r.destinationType == 1)
                depthSlice = device.GetActiveDepthSlice();
            else if (source != nullptr && destination != nullptr && source->GetDimension() == kTexDim2DArray &&
                     destination->GetDimension() == kTexDim2DArray && source->GetVRUsage() == 2 && destination->GetVRUsage() == 2)
                depthSlice = -1;
            if (data == nullptr)
                ImageFilters::Blit(run.context, source, destination, depthSlice, Vector2f(r.scale[0], r.scale[1]),
                    Vector2f(r.offset[0], r.offset[1]), false);
            else
                ImageFilters::Blit(run.context, source, destination, depthSlice, data, "(Unknown material)", shader, r.pass,
                    ImageFilters::BlitFlags(blitFlags), -1, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
            run.renderTargetChanged = true;
            return;
        }
        case kRenderCommandClear:
        {
            rc::Clear r;
            read(r);
            GraphicsHelper::Clear(GfxClearFlags(r.flags), ColorRGBAf(r.color[0], r.color[1], r.color[2], r.color[3]), r.depth,
                r.stencil, run.context);
            return;
        }
        case kRenderCommandGetTempRT:
        {
            rc::GetTempRT r;
            read(r);
            RenderTextureDesc desc = r.desc;
            if (r.stereoFromDevice != 0)
                desc.vrUsage = device.GetSinglePassStereoMode() != 0 ? 2 : 0;
            RenderBufferManager* pool = GetRenderBufferManagerPtr();
            RenderTexture* texture = pool != nullptr ? pool->GetTempBuffer(desc) : nullptr;
            if (texture == nullptr)
                return;
            texture->SetFilterMode(r.filterMode);
            m_ActiveTempRTs->push_back(TempRTPair(Name(r.name), texture));
            globals.SetTexture(FastTexturePropertyName(Name(r.name)), texture);
            return;
        }
        case kRenderCommandReleaseTempRT:
        {
            rc::ReleaseTempRT r;
            read(r);
            TempRTPair* pair = FindTempRTPair(Name(r.name));
            if (pair == nullptr)
                return;
            if (RenderBufferManager* pool = GetRenderBufferManagerPtr())
                pool->ReleaseTempBuffer(pair->second);
            *pair = m_ActiveTempRTs->back();
            m_ActiveTempRTs->pop_back();
            return;
        }
        case kRenderCommandSetGlobalFloat:
        {
            rc::SetGlobalFloat r;
            read(r);
            globals.SetFloat(Name(r.name), r.value);
            return;
        }
        case kRenderCommandSetGlobalVector:
        {
            rc::SetGlobalVector r;
            read(r);
            const uint32_t bits = uint32_t(r.name);
            if (r.name != -1 && (bits >> 30) == kBuiltinVectorTag && (bits & 0x3FFFFFFFu) < kBuiltinVectorParamCount)
                device.GetBuiltinParamValues().GetWritableVectorParam(BuiltinShaderVectorParam(bits & 0x3FFFFFFFu)) = r.value;
            else
                globals.SetVector(Name(r.name), r.value);
            return;
        }
        case kRenderCommandSetGlobalMatrix:
        {
            rc::SetGlobalMatrix r;
            read(r);
            const uint32_t bits = uint32_t(r.name);
            if (r.name != -1 && (bits >> 30) == kBuiltinMatrixTag && (bits & 0x3FFFFFFFu) < kBuiltinMatrixParamCount)
                device.GetBuiltinParamValues().GetWritableMatrixParam(BuiltinShaderMatrixParam(bits & 0x3FFFFFFFu)) = r.value;
            else
                globals.SetMatrix(Name(r.name), r.value);
            return;
        }
        case kRenderCommandSetGlobalTexture:
        {
            rc::SetGlobalTexture r;
            read(r);
            Texture* texture = m_Textures.Get(r.texture);
            if (r.type != -1)
            {
                RenderTexture* target = nullptr;
                if (!GetAndCheckRT(r.type, Name(r.tempName), "SetGlobalTexture", &target))
                    return;
                // Type 0 without a name keeps the table's texture.
                if ((r.type >= 1 && r.type < kBuiltinTargetCount) || r.tempName != -1)
                    texture = target;
            }
            globals.SetTexture(FastTexturePropertyName(Name(r.name)), texture);
            return;
        }
        case kRenderCommandSetGlobalBuffer:
        {
            rc::SetGlobalBuffer r;
            read(r);
            globals.SetComputeBuffer(Name(r.name), ComputeBufferID(r.buffer));
            return;
        }
        case kRenderCommandSetGlobalFloatArray:
        case kRenderCommandSetGlobalVectorArray:
        case kRenderCommandSetGlobalMatrixArray:
        {
            rc::SetGlobalArray r;
            read(r);
            const size_t element = id == kRenderCommandSetGlobalFloatArray ? 4 : id == kRenderCommandSetGlobalVectorArray ? 16 : 64;
            if (r.count < 0 || size_t(r.count) > (streamSize - position) / element)
            {
                position = streamSize + 1;
                return;
            }
            position += size_t(r.count) * element;
            const ShaderPropertySheet::PropertyType type = id == kRenderCommandSetGlobalFloatArray ? ShaderPropertySheet::kFloat
                                                           : id == kRenderCommandSetGlobalVectorArray ? ShaderPropertySheet::kVector
                                                                                                    : ShaderPropertySheet::kMatrix;
            globals.SetArrayProperty(Name(r.name), type, record + sizeof(r), r.count);
            return;
        }
        case kRenderCommandSetKeyword:
        {
            rc::SetKeyword r;
            read(r);
            // The set holds 256 keywords; other indices would write past it.
            if (r.index < 0 || r.index > 255)
                return;
            if (r.enable != 0)
                run.context.keywords.Enable(r.index);
            else
                run.context.keywords.Disable(r.index);
            return;
        }
        case kRenderCommandSetViewProjection:
        {
            rc::SetViewProjection r;
            read(r);
            if (r.hasProjection != 0)
            {
                device.SetProjectionMatrix(r.projection);
                if (r.hasView != 0)
                    device.SetViewMatrix(r.view);
                else
                    device.UpdateViewProjectionMatrix();
            }
            else if (r.hasView != 0)
                device.SetViewMatrix(r.view);
            SetClippingPlaneShaderProps(device);
            return;
        }
        case kRenderCommandSetGlobalDepthBias:
        {
            rc::SetGlobalDepthBias r;
            read(r);
            device.SetGlobalDepthBias(r.bias, r.slopeBias);
            return;
        }
        case kRenderCommandSetShadowSamplingMode:
        {
            rc::SetShadowSamplingMode r;
            read(r);
            RenderTexture* target = m_RenderTextures.Get(r.renderTexture);
            if (!GetAndCheckRT(r.type, Name(r.name), "Shadowmap", &target) || target == nullptr ||
                target->GetColorFormat() != kRTFormatShadowMap)
                return;
            target->SetShadowSamplingMode(ShadowSamplingMode(r.mode));
            run.shadowMap = target;
            run.shadowMapFilterMode = target->GetSettings().m_FilterMode;
            if (r.mode == kShadowSamplingNone)
                target->SetFilterMode(0);
            return;
        }
        case kRenderCommandInsertCustomMarkerCallback:
        {
            rc::InsertCustomMarkerCallback r;
            read(r);
            if (r.callback != nullptr)
                device.InsertCustomMarkerCallback(r.callback, r.eventID);
            return;
        }
        case kRenderCommandNoOp35:
        case kRenderCommandNoOp36:
            return;
        case kRenderCommandCreateGPUFence:
        case kRenderCommandWaitOnGPUFence:
        {
            rc::GPUFence r;
            read(r);
            if (id == kRenderCommandCreateGPUFence)
                device.CreateGPUFence(r.fence, r.stage);
            else
                device.WaitOnGPUFence(r.fence, r.stage);
            return;
        }
        case kRenderCommandGenerateMips:
        {
            rc::GenerateMips r;
            read(r);
            Object* object = InstanceIDToObject(r.renderTexture);
            if (object != nullptr && object->Is<RenderTexture>())
                static_cast<RenderTexture*>(object)->GenerateMips();
            return;
        }
        case kRenderCommandInsertCustomMarkerCallbackAndData:
        {
            rc::InsertCustomMarkerCallbackAndData r;
            read(r);
            if (r.callback != nullptr)
                device.InsertCustomMarkerCallbackAndData(r.callback, r.eventID, r.data, 0);
            return;
        }
        case kRenderCommandInsertPluginTextureUpdateCallback:
        {
            rc::InsertPluginTextureUpdateCallback r;
            read(r);
            if (r.callback == nullptr)
                return;
            VorlaRenderingExtTextureUpdateParams params = {};
            params.textureID = r.textureID;
            params.userData = r.userData;
            device.InsertPluginTextureUpdateCallback(r.callback, params);
            return;
        }
        case kRenderCommandInsertCustomBlitCallbackAndData:
        {
            rc::InsertCustomBlitCallbackAndData r;
            read(r);
            if (r.callback == nullptr)
                return;
            RenderTexture* source = RetrieveRenderTexture(r.source, "Plugin Custom Blit Source");
            RenderTexture* destination = RetrieveRenderTexture(r.destination, "Plugin Custom Blit Destination");
            VorlaRenderingExtCustomBlitParams params = {};
            params.source = source != nullptr ? source->GetTextureID().m_ID : 0;
            params.destination = destination != nullptr ? destination->GetColorSurfaceHandle().object : nullptr;
            params.command = r.command;
            params.commandParam = r.parameter;
            params.commandFlags = r.flags;
            device.InsertCustomBlitCallbackAndData(reinterpret_cast<void (*)(int, void*)>(r.callback), params);
            return;
        }
        default:
            return;
    }
}
