#include "Runtime/GfxDevice/GfxDeviceClient.h"

#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/GfxDisplayList.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ScalableBufferManager.h"
#include "Runtime/GfxDevice/ThreadedDynamicVBO.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/PluginInterface/IVorlaInterface.h"
#include "Runtime/PreloadManager/AsyncUploadHooks.h"

#include <chrono>
#include <cstring>

namespace
{
const uint32_t kStreamChunkSize = 4096;

int64_t NowTicks()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void InitClientSurface(ClientRenderSurface& surface, bool color)
{
    memset(static_cast<void*>(&surface), 0, sizeof(surface));
    surface.samples = 1;
    surface.dim = kTexDim2D;
    surface.colorSurface = color;
}

// Takes the real record's description and points at it.
void WrapSurface(ClientRenderSurface& wrapper, RenderSurfaceBase* real)
{
    if (real != nullptr)
        memcpy(static_cast<RenderSurfaceBase*>(&wrapper), real, sizeof(RenderSurfaceBase));
    wrapper.realSurface = real;
}

void CopyDescription(RenderSurfaceBase* surface)
{
    RenderSurfaceBase* real = RealSurfaceOf(surface);
    if (real != nullptr)
        memcpy(real, surface, sizeof(RenderSurfaceBase));
}
} // namespace

int64_t GfxDeviceClient::WaitProfiler::startTime = -2;
int64_t GfxDeviceClient::WaitProfiler::accumulatedTime = 0;

void GfxDeviceClient::WaitProfiler::Callback(bool waiting)
{
    if (waiting)
    {
        startTime = NowTicks();
        return;
    }
    accumulatedTime += NowTicks() - startTime;
    startTime = -2;
}

DisplayListContext::~DisplayListContext()
{
    if (buffer != nullptr)
        VORLA_DELETE(buffer, kMemGfxThread);
}

void DisplayListContext::Reset()
{
    notReusable = false;
    shadersSet = false;
    for (bool& active : stageActive)
        active = false;
    stencilRef = 0;
    if (buffer != nullptr)
    {
        buffer->ResetGrowable();
        buffer->WriteSubmitData();
    }
    for (int type = 0; type < GfxPatch::kTypeCount; ++type)
    {
        patchInfo.patches[type].clear_dealloc_none();
        patchInfo.counts[type] = 0;
    }
}

// ---------------------------------------------------------------------------
// Construction, binding, destruction

GfxDeviceClient::GfxDeviceClient(MemLabelId label, GfxCreateDeviceFlags flags, size_t commandBufferSize)
    : GfxDevice(label), m_RealDevice(nullptr), m_RecordingDepth(0), m_Recording(false),
      m_CurrentCommandBuffer(nullptr), m_CurrentContext(&m_Contexts[0]), m_Worker(nullptr), m_ScissorState(-1),
      m_Wireframe(false), m_SRGBWrite(false), m_ActiveColorSurfaces(), m_ActiveDepthSurface(nullptr),
      m_ActiveColorCount(1), m_RandomWriteTargetSet(false), m_OwnershipNesting(0), m_LastCPUFence(0),
      m_PresentPending(false), m_PresentCount(0), m_CurrentGPU(0), m_PreparedValues(kMemTempAlloc)
{
    m_Threaded = GetGfxThreadingMode() != kGfxThreadingModeNonThreadedClient;
    m_Serialize = m_Threaded;
    m_NoWorker = (flags & kGfxCreateDeviceNoWorker) != 0;

    if (m_Threaded)
        m_Contexts[0].buffer =
            VORLA_NEW(ThreadedStreamBuffer, kMemGfxThread)(ThreadedStreamBuffer::kModeThreaded, commandBufferSize,
                                                           kMemGfxThread);
    m_Contexts[1].buffer =
        VORLA_NEW(ThreadedStreamBuffer, kMemGfxThread)(ThreadedStreamBuffer::kModeGrowable, 0, kMemGfxThread);
    m_CurrentCommandBuffer = m_Contexts[0].buffer;
    if (!m_NoWorker && m_Contexts[0].buffer != nullptr)
        m_Contexts[0].buffer->SetProducerWaitCallback(&WaitProfiler::Callback);

    m_WorldMatrix.SetIdentity();
    m_ProjectionMatrix.SetIdentity();
    for (Matrix4x4f& matrix : m_BuiltinParamValues.matrices)
        matrix.SetIdentity();

    if (!m_NoWorker)
        m_Worker = CreateGfxDeviceWorker(m_CurrentCommandBuffer);

    InitClientSurface(m_BackBufferColorWrapper, true);
    InitClientSurface(m_BackBufferDepthWrapper, false);
    m_BackBufferColorWrapper.backBuffer = true;
    m_BackBufferDepthWrapper.backBuffer = true;
    m_BackBufferColor = &m_BackBufferColorWrapper;
    m_BackBufferDepth = &m_BackBufferDepthWrapper;
    ThreadedVertexDeclarationCache::AddUser();
}

GfxDeviceClient::~GfxDeviceClient()
{
    CommitVertexDecls();
    ThreadedVertexDeclarationCache::RemoveUser();
    DestroyDefaultVertexBuffersThreaded();
    CleanupSharedBuffers();
    DeleteDynamicVBO();
    if (m_Threaded && m_Worker != nullptr && m_RealDevice != nullptr)
    {
        WriteCommand(kGfxCmd_Quit);
        SubmitCommands();
        m_Worker->GetCompletionSemaphore().WaitForSignal();
    }
    m_CurrentCommandBuffer = nullptr;
    for (DisplayListContext& context : m_Contexts)
    {
        if (context.buffer != nullptr)
            VORLA_DELETE(context.buffer, kMemGfxThread);
    }
    if (m_Worker != nullptr)
        VORLA_DELETE(m_Worker, kMemGfxThread);
    m_BackBufferColor = nullptr;
    m_BackBufferDepth = nullptr;
}

void GfxDeviceClient::SetRealDevice(GfxThreadableDevice* real)
{
    m_RealDevice = real;
    if (real == nullptr)
    {
        m_Renderer = kGfxRendererNull;
        m_MaxBufferedFrames = 1;
        m_CurrentGPU = 0;
        return;
    }
    m_Renderer = real->GetRenderer();
    m_CurrentGPU = real->GetCurrentGPU();
    WrapSurface(m_BackBufferColorWrapper, real->GetBackBufferColorSurface());
    WrapSurface(m_BackBufferDepthWrapper, real->GetBackBufferDepthSurface());
    m_BackBufferColorWrapper.backBuffer = true;
    m_BackBufferDepthWrapper.backBuffer = true;
    m_BackBufferColorWrapper.colorSurface = true;
    m_BackBufferDepthWrapper.colorSurface = false;
    CreateDefaultVertexBuffersThreaded();
}

void GfxDeviceClient::CreateDefaultVertexBuffersThreaded()
{
    if (!GetGraphicsCaps().hasZeroStrideDefaultStreams)
        return;
    DestroyDefaultVertexBuffersThreaded();
    for (int type = 0; type < kGfxDefaultVertexBufferCount; ++type)
    {
        uint32_t stride = 0;
        GfxBuffer* real = m_RealDevice->GetDefaultVertexBuffer(GfxDefaultVertexBufferType(type), 1, stride);
        if (real == nullptr)
            continue;
        ThreadedBuffer* wrapper = VORLA_NEW(ThreadedBuffer, kMemGfxThread)();
        wrapper->desc = real->desc;
        wrapper->realBuffer = real;
        m_DefaultVertexBuffers[type] = wrapper;
    }
}

void GfxDeviceClient::DestroyDefaultVertexBuffersThreaded()
{
    if (!GetGraphicsCaps().hasZeroStrideDefaultStreams)
        return;
    for (GfxBuffer*& buffer : m_DefaultVertexBuffers)
    {
        if (buffer != nullptr)
        {
            ThreadedBuffer* wrapper = static_cast<ThreadedBuffer*>(buffer);
            VORLA_DELETE(wrapper, kMemGfxThread);
            buffer = nullptr;
        }
    }
}

// ---------------------------------------------------------------------------
// Writing and publishing

void GfxDeviceClient::SubmitCommands()
{
    Queue().WriteSubmitData();
}

void GfxDeviceClient::WriteBufferData(const void* data, size_t size, bool byReference)
{
    ThreadedStreamBuffer& queue = Queue();
    if (byReference)
    {
        WritePointer(data);
        SubmitCommands();
        return;
    }
    if (size > queue.GetMaxNonStreamingSize())
    {
        queue.WriteStreamingData(data, uint32_t(size), 4, kStreamChunkSize);
        return;
    }
    SubmitCommands();
    void* destination = queue.GetWriteDataPointer(uint32_t(size), 4);
    if (size != 0)
        memcpy(destination, data, size);
    SubmitCommands();
}

void GfxDeviceClient::WriteName(const char* name)
{
    const uint32_t length = uint32_t(strlen(name) + 1);
    uint8_t* destination = static_cast<uint8_t*>(Queue().GetWriteDataPointer(length, 4));
    memcpy(destination, name, length);
    memset(destination + length, 0, ((length + 3) & ~3u) - length);
}

void GfxDeviceClient::SubmitAndWaitForCompletion()
{
    SubmitCommands();
    if (m_Worker != nullptr)
        m_Worker->GetCompletionSemaphore().WaitForSignal();
}

// ---------------------------------------------------------------------------
// Display-list recording

bool GfxDeviceClient::BeginRecording()
{
    DisplayListContext& previous = *m_CurrentContext;
    ++m_RecordingDepth;
    m_Recording = true;
    m_CurrentContext = &m_Contexts[1];
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
        m_CurrentContext->stageActive[stage] = previous.stageActive[stage];
    m_CurrentContext->shadersSet = false;
    m_CurrentContext->stencilRef = 0;
    m_CurrentCommandBuffer = m_CurrentContext->buffer;
    m_Serialize = true;
    return true;
}

bool GfxDeviceClient::EndRecording(GfxDisplayList** list, const ShaderPropertySheet& globals)
{
    WriteCommand(kGfxCmd_EndOfList);
    DisplayListContext& context = *m_CurrentContext;
    const void* bytes = context.buffer->GetBuffer();
    const size_t size = context.buffer->GetCurrentSize();
    const bool notReusable = context.notReusable;
    ThreadedDisplayList* recorded = VORLA_NEW(ThreadedDisplayList, kMemGfxDevice)(*this, bytes, size, context);
    context.Reset();
    --m_RecordingDepth;
    m_Recording = m_RecordingDepth > 0;
    m_Serialize = m_RecordingDepth > 0 || (m_Threaded && m_OwnershipNesting == 0);
    m_CurrentContext = &m_Contexts[m_RecordingDepth > 0 ? 1 : 0];
    m_CurrentCommandBuffer = m_CurrentContext->buffer;
    recorded->Call(globals);
    if (notReusable)
    {
        recorded->Release();
        *list = nullptr;
        return false;
    }
    *list = recorded;
    return true;
}

// ---------------------------------------------------------------------------
// State

void GfxDeviceClient::InvalidateState()
{
    GfxDevice::InvalidateState();
    m_WorldMatrix.SetIdentity();
    m_ProjectionMatrix.SetIdentity();
    m_BuiltinParamValues.matrices[kShaderMatView].SetIdentity();
    m_BuiltinParamValues.matrices[kShaderMatProj].SetIdentity();
    m_BuiltinParamValues.matrices[kShaderMatViewProj].SetIdentity();
    m_WorldViewMatrixStale = true;
    if (m_Serialize)
        WriteCommand(kGfxCmd_InvalidateState);
    else
        Real().InvalidateState();
}

int GfxDeviceClient::GetDeviceLevel() const
{
    return m_RealDevice != nullptr ? m_RealDevice->GetDeviceLevel() : 0;
}

void GfxDeviceClient::SetMaxBufferedFrames(int frames)
{
    m_MaxBufferedFrames = frames;
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetMaxBufferedFrames);
        Write<int32_t>(frames);
    }
    else
    {
        Real().SetMaxBufferedFrames(frames);
    }
}

void GfxDeviceClient::Clear(GfxClearFlags flags, const ColorRGBAf& color, float depth, uint32_t stencil)
{
    if (!m_Serialize)
    {
        Real().Clear(flags, color, depth, stencil);
        return;
    }
    WriteCommand(kGfxCmd_Clear);
    GfxCmdClear record = {uint32_t(flags), {color.r, color.g, color.b, color.a}, depth, stencil};
    Write(record);
    SubmitCommands();
}

void GfxDeviceClient::SetInvertProjectionMatrix(bool enable)
{
    if (enable == m_InvertProjectionMatrix)
        return;
    GfxDevice::SetInvertProjectionMatrix(enable);
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetInvertProjectionMatrix);
        WriteBool(enable);
    }
    else
    {
        Real().SetInvertProjectionMatrix(enable);
    }
}

void GfxDeviceClient::RenderTargetBarrier()
{
    if (m_Serialize)
        WriteCommand(kGfxCmd_RenderTargetBarrier);
    else
        Real().RenderTargetBarrier();
}

int GfxDeviceClient::GetNumGraphicsJobs(unsigned long nodes)
{
    return Real().GetNumGraphicsJobs(nodes);
}

int GfxDeviceClient::GetMinimumNodesPerGraphicsJob()
{
    return Real().GetMinimumNodesPerGraphicsJob();
}

namespace
{
template<class Map, class Description, class Mirror>
Mirror* FindOrInsertMirror(Map& map, const Description& description, bool& inserted)
{
    auto found = map.find(description);
    inserted = found == map.end();
    if (!inserted)
        return &found->second;
    Mirror& mirror = map[description];
    mirror.sourceState = description;
    return &mirror;
}
} // namespace

DeviceBlendState* GfxDeviceClient::CreateBlendState(const GfxBlendState& state)
{
    bool inserted = false;
    ClientDeviceBlendState* mirror =
        FindOrInsertMirror<decltype(m_BlendStates), GfxBlendState, ClientDeviceBlendState>(m_BlendStates, state, inserted);
    if (!inserted)
        return mirror;
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_CreateBlendState);
        WritePointer(mirror);
        SubmitCommands();
    }
    else
    {
        mirror->realState = Real().CreateBlendState(state);
    }
    return mirror;
}

DeviceDepthState* GfxDeviceClient::CreateDepthState(const GfxDepthState& state)
{
    bool inserted = false;
    ClientDeviceDepthState* mirror =
        FindOrInsertMirror<decltype(m_DepthStates), GfxDepthState, ClientDeviceDepthState>(m_DepthStates, state, inserted);
    if (!inserted)
        return mirror;
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_CreateDepthState);
        WritePointer(mirror);
        SubmitCommands();
    }
    else
    {
        mirror->realState = Real().CreateDepthState(state);
    }
    return mirror;
}

DeviceStencilState* GfxDeviceClient::CreateStencilState(const GfxStencilState& state)
{
    bool inserted = false;
    ClientDeviceStencilState* mirror =
        FindOrInsertMirror<decltype(m_StencilStates), GfxStencilState, ClientDeviceStencilState>(m_StencilStates, state,
                                                                                               inserted);
    if (!inserted)
        return mirror;
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_CreateStencilState);
        WritePointer(mirror);
        SubmitCommands();
    }
    else
    {
        mirror->realState = Real().CreateStencilState(state);
    }
    return mirror;
}

DeviceRasterState* GfxDeviceClient::CreateRasterState(const GfxRasterState& state)
{
    bool inserted = false;
    ClientDeviceRasterState* mirror =
        FindOrInsertMirror<decltype(m_RasterStates), GfxRasterState, ClientDeviceRasterState>(m_RasterStates, state,
                                                                                            inserted);
    if (!inserted)
        return mirror;
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_CreateRasterState);
        WritePointer(mirror);
        SubmitCommands();
    }
    else
    {
        mirror->realState = Real().CreateRasterState(state);
    }
    return mirror;
}

void GfxDeviceClient::SetBlendState(const DeviceBlendState* state)
{
    const ClientDeviceBlendState* mirror = static_cast<const ClientDeviceBlendState*>(state);
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetBlendState);
        WritePointer(mirror);
    }
    else
    {
        Real().SetBlendState(mirror->realState);
    }
}

void GfxDeviceClient::SetRasterState(const DeviceRasterState* state)
{
    const ClientDeviceRasterState* mirror = static_cast<const ClientDeviceRasterState*>(state);
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetRasterState);
        WritePointer(mirror);
    }
    else
    {
        Real().SetRasterState(mirror->realState);
    }
}

void GfxDeviceClient::SetDepthState(const DeviceDepthState* state)
{
    const ClientDeviceDepthState* mirror = static_cast<const ClientDeviceDepthState*>(state);
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetDepthState);
        WritePointer(mirror);
    }
    else
    {
        Real().SetDepthState(mirror->realState);
    }
}

void GfxDeviceClient::SetStencilState(const DeviceStencilState* state, int reference)
{
    const ClientDeviceStencilState* mirror = static_cast<const ClientDeviceStencilState*>(state);
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetStencilState);
        WritePointer(mirror);
        Write<int32_t>(reference);
    }
    else
    {
        Real().SetStencilState(mirror->realState, reference);
    }
}

void GfxDeviceClient::SetStencilRefWhenStencilWasSkipped(int reference)
{
    m_StencilRefWhenSkipped = reference;
    m_CurrentContext->stencilRef = reference;
}

void GfxDeviceClient::SetSRGBWrite(bool enable)
{
    m_SRGBWrite = enable;
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetSRGBWrite);
        WriteBool(enable);
    }
    else
    {
        Real().SetSRGBWrite(enable);
    }
}

void GfxDeviceClient::SetUserBackfaceMode(bool enable)
{
    m_UserBackfaceMode = enable;
    m_RenderStateDirty = true;
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetUserBackfaceMode);
        WriteBool(enable);
    }
    else
    {
        Real().SetUserBackfaceMode(enable);
    }
}

void GfxDeviceClient::SetForceCullMode(CullMode mode)
{
    m_ForceCullMode = mode;
    m_RenderStateDirty = true;
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetForceCullMode);
        Write<int32_t>(mode);
    }
    else
    {
        Real().SetForceCullMode(mode);
    }
}

void GfxDeviceClient::SetWireframe(bool wire)
{
    m_Wireframe = wire;
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetWireframe);
        WriteBool(wire);
    }
    else
    {
        Real().SetWireframe(wire);
    }
}

// ---------------------------------------------------------------------------
// Matrices and stereo

void GfxDeviceClient::SetWorldMatrix(const Matrix4x4f& matrix)
{
    GfxDevice::SetWorldMatrix(matrix);
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetWorldMatrix);
        Write(matrix);
    }
    else
    {
        Real().SetWorldMatrix(matrix);
    }
}

void GfxDeviceClient::SetViewMatrix(const Matrix4x4f& matrix)
{
    GfxDevice::SetViewMatrix(matrix);
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetViewMatrix);
        Write(matrix);
    }
    else
    {
        Real().SetViewMatrix(matrix);
    }
}

void GfxDeviceClient::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    GfxDevice::SetProjectionMatrix(matrix);
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetProjectionMatrix);
        Write(matrix);
    }
    else
    {
        Real().SetProjectionMatrix(matrix);
    }
}

void GfxDeviceClient::UpdateViewProjectionMatrix()
{
    GfxDevice::UpdateViewProjectionMatrix();
    if (m_Serialize)
        WriteCommand(kGfxCmd_UpdateViewProjectionMatrix);
    else
        Real().UpdateViewProjectionMatrix();
}

void GfxDeviceClient::SetSinglePassStereoEyeMask(uint32_t mask)
{
    if (mask == m_SinglePassStereoEyeMask)
        return;
    m_SinglePassStereoEyeMask = mask;
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetSinglePassStereoEyeMask);
        Write<uint32_t>(mask);
    }
    else
    {
        Real().SetSinglePassStereoEyeMask(mask);
    }
}

void GfxDeviceClient::UpdateStereoViewProjectionMatrix(MonoOrStereoscopicEye eye)
{
    m_SinglePassStereoSupport.UpdateStereoViewProjectionMatrix(eye, true);
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_UpdateStereoViewProjectionMatrix);
        Write<int32_t>(eye);
    }
    else
    {
        Real().UpdateStereoViewProjectionMatrix(eye);
    }
}

void GfxDeviceClient::SetStereoMatrix(MonoOrStereoscopicEye eye, int param, const Matrix4x4f& matrix)
{
    m_SinglePassStereoSupport.SetStereoMatrix(eye, param, matrix);
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetStereoMatrix);
        Write<int32_t>(eye);
        Write<int32_t>(param);
        Write(matrix);
    }
    else
    {
        Real().SetStereoMatrix(eye, param, matrix);
    }
}

void GfxDeviceClient::SetStereoViewport(StereoscopicEye eye, const RectT<int>& rect)
{
    m_SinglePassStereoSupport.SetStereoViewport(eye, rect, true);
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetStereoViewport);
        Write<int32_t>(eye);
        Write(rect);
    }
    else
    {
        Real().SetStereoViewport(eye, rect);
    }
}

void GfxDeviceClient::SetStereoScissorRects(const RectT<int>* rects)
{
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetStereoScissorRects);
        Write(rects[0]);
        Write(rects[1]);
    }
    else
    {
        Real().SetStereoScissorRects(rects);
    }
}

void GfxDeviceClient::SetStereoConstantBuffers(int a, int b, int c, unsigned long d)
{
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetStereoConstantBuffers);
        GfxCmdStereoConstantBuffers record = {a, b, c, d};
        Write(record);
    }
    else
    {
        Real().SetStereoConstantBuffers(a, b, c, d);
    }
}

void GfxDeviceClient::SaveStereoConstants()
{
    if (m_Serialize)
        WriteCommand(kGfxCmd_SaveStereoConstants);
    else
        Real().SaveStereoConstants();
}

void GfxDeviceClient::RestoreStereoConstants()
{
    if (m_Serialize)
        WriteCommand(kGfxCmd_RestoreStereoConstants);
    else
        Real().RestoreStereoConstants();
}

void GfxDeviceClient::SetStereoTarget(StereoscopicEye eye)
{
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetStereoTarget);
        Write<uint32_t>(eye);
    }
    else
    {
        Real().SetStereoTarget(eye);
    }
}

void GfxDeviceClient::EndStereoEye(StereoscopicEye eye)
{
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_EndStereoEye);
        Write<uint32_t>(eye);
    }
    else
    {
        Real().EndStereoEye(eye);
    }
}

void GfxDeviceClient::SetSinglePassStereo(SinglePassStereo mode)
{
    if (int(mode) == m_SinglePassStereo)
        return;
    m_SinglePassStereo = mode;
    m_RenderStateDirty = true;
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetSinglePassStereo);
        Write<uint32_t>(mode);
    }
    else
    {
        Real().SetSinglePassStereo(mode);
    }
}

void GfxDeviceClient::SetBackfaceMode(bool backface)
{
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetBackfaceMode);
        WriteBool(backface);
    }
    else
    {
        Real().SetBackfaceMode(backface);
    }
}

void GfxDeviceClient::SetViewport(const RectT<int>& rect)
{
    m_Viewport = rect;
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetViewport);
        Write(rect);
    }
    else
    {
        Real().SetViewport(rect);
    }
}

void GfxDeviceClient::SetScissorRect(const RectT<int>& rect)
{
    m_ScissorRect = rect;
    m_ScissorState = 1;
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetScissorRect);
        Write(rect);
    }
    else
    {
        Real().SetScissorRect(rect);
    }
}

void GfxDeviceClient::DisableScissor()
{
    m_ScissorState = 0;
    if (m_Serialize)
        WriteCommand(kGfxCmd_DisableScissor);
    else
        Real().DisableScissor();
}

void GfxDeviceClient::SetTextures(ShaderType shaderType, int count, const GfxTextureParam* textures)
{
    if (!m_Serialize)
    {
        Real().SetTextures(shaderType, count, textures);
        return;
    }
    WriteCommand(kGfxCmd_SetTextures);
    Write<uint32_t>(shaderType);
    Write<int32_t>(count);
    void* destination = Queue().GetWriteDataPointer(uint32_t(count * sizeof(GfxTextureParam)), 4);
    memcpy(destination, textures, count * sizeof(GfxTextureParam));
}

void GfxDeviceClient::SetSamplers(ShaderType shaderType, int count, const GfxSamplerParam* samplers)
{
    if (!m_Serialize)
    {
        Real().SetSamplers(shaderType, count, samplers);
        return;
    }
    WriteCommand(kGfxCmd_SetSamplers);
    Write<uint32_t>(shaderType);
    Write<int32_t>(count);
    void* destination = Queue().GetWriteDataPointer(uint32_t(count * sizeof(GfxSamplerParam)), 4);
    memcpy(destination, samplers, count * sizeof(GfxSamplerParam));
}

void GfxDeviceClient::SetTextureSamplingParams(TextureID id, const GfxTextureSamplingParams& params)
{
    if (!GateTS())
    {
        Real().SetTextureSamplingParams(id, params);
        return;
    }
    WriteCommand(kGfxCmd_SetTextureSamplingParams);
    Write<uint32_t>(id.m_ID);
    Write(params);
    SubmitCommands();
}

// ---------------------------------------------------------------------------
// Programs and shader values

GpuProgram* GfxDeviceClient::CreateGpuProgram(ShaderGpuProgramType type, const dynamic_array<uint8_t>& source,
                                              CreateGpuProgramOutput& output)
{
    if (!m_Threaded || IsRealGfxDeviceThread() || m_Worker == nullptr || m_OwnershipNesting > 0)
        return Real().CreateGpuProgram(type, source, output);
    GpuProgram* program = nullptr;
    GfxCreateGpuProgramQueue::Command* request = m_Worker->GetProgramQueue().Enqueue(type, source, &output, &program);
    ThreadedStreamBuffer& main = *m_Contexts[0].buffer;
    main.WriteValueType<int32_t>(kGfxCmd_CreateGpuProgram);
    main.WriteSubmitData();
    request->done.WaitForSignal();
    GfxCreateGpuProgramQueue::Destroy(request);
    return program;
}

void GfxDeviceClient::DestroyGpuProgram(const GpuProgram* program)
{
    if (m_Threaded && !IsRealGfxDeviceThread())
    {
        MarkNotReusable();
        WriteCommand(kGfxCmd_DestroyGpuProgram);
        WritePointer(program);
        return;
    }
    Real().DestroyGpuProgram(program);
}

void GfxDeviceClient::DestroySubProgram(Lumaq::SubProgram* subProgram)
{
    if (!m_Serialize)
    {
        Real().DestroySubProgram(subProgram);
        return;
    }
    MarkNotReusable();
    WriteCommand(kGfxCmd_DestroySubProgram);
    WritePointer(subProgram);
}

void GfxDeviceClient::SetShadersMainThread(const Lumaq::SubPrograms& programs, const ShaderPropertySheet* local,
                                           const ShaderPropertySheet* global)
{
    GfxShaderStages stages;
    const GfxDeviceShaderHooks& hooks = GetGfxDeviceShaderHooks();
    if (hooks.resolveSubPrograms != nullptr)
        hooks.resolveSubPrograms(programs, stages.programs, stages.parameters);
    SetShaderStages(stages, local, global);
}

void GfxDeviceClient::SetShaderStages(const GfxShaderStages& given, const ShaderPropertySheet* local,
                                      const ShaderPropertySheet* global)
{
    DisplayListContext& context = *m_CurrentContext;
    GfxShaderStages stages;
    for (bool& active : context.stageActive)
        active = false;
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
    {
        GpuProgram* program = given.programs[stage];
        if (program == nullptr || given.parameters[stage] == nullptr)
            continue;
        stages.programs[stage] = program;
        stages.parameters[stage] = given.parameters[stage];
        const int type = program->m_BackendValue;
        if (type == 6)
        {
            context.stageActive[kShaderVertex] = true;
            context.stageActive[kShaderFragment] = true;
        }
        else
        {
            context.stageActive[stage] = context.stageActive[stage] || type == stage;
        }
    }
    context.shadersSet = true;
    if (!m_Serialize)
    {
        SetShaderStagesDirect(stages, local, global);
        return;
    }
    WriteCommand(kGfxCmd_SetShadersMainThread);
    Write(stages);
    ThreadedStreamBuffer& queue = Queue();
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
    {
        if (stages.programs[stage] == nullptr)
            continue;
        const uint32_t size = stages.parameters[stage]->GetMaximumBufferSize();
        Write<uint32_t>(size);
        uint8_t* reserved = static_cast<uint8_t*>(queue.GetWriteDataPointer(size, 4));
        const size_t patchBase = m_Recording ? size_t(reserved - static_cast<const uint8_t*>(queue.GetBuffer())) : 0;
        m_PreparedValues.clear_dealloc_none();
        bool usedDefaultTexture = false;
        stages.parameters[stage]->PrepareValues(local, global, m_PreparedValues, patchBase,
                                                m_Recording ? &context.patchInfo : nullptr, &usedDefaultTexture);
        memcpy(reserved, m_PreparedValues.data(), std::min<size_t>(size, m_PreparedValues.size()));
        if (usedDefaultTexture)
            context.notReusable = true;
    }
    SubmitCommands();
}

void GfxDeviceClient::SetShaderStagesDirect(const GfxShaderStages& stages, const ShaderPropertySheet* local,
                                            const ShaderPropertySheet* global)
{
    size_t offsets[kShaderTypeCount] = {};
    m_PreparedValues.clear_dealloc_none();
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
    {
        offsets[stage] = m_PreparedValues.size();
        if (stages.programs[stage] != nullptr)
        {
            bool usedDefaultTexture = false;
            stages.parameters[stage]->PrepareValues(local, global, m_PreparedValues, 0, nullptr, &usedDefaultTexture);
        }
    }
    const uint8_t* values[kShaderTypeCount] = {};
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
        if (stages.programs[stage] != nullptr)
            values[stage] = m_PreparedValues.data() + offsets[stage];
    Real().SetShadersThreadable(stages.programs, stages.parameters, values);
    Real().ClearMatrixChangedBits();
}

void GfxDeviceClient::SetShaderPropertiesCopied(const ShaderPropertySheet& sheet)
{
    if (!m_Serialize)
    {
        Real().SetShaderPropertiesCopied(sheet);
        return;
    }
    const GfxDeviceShaderHooks& hooks = GetGfxDeviceShaderHooks();
    if (hooks.sheetPropertyCount == nullptr || hooks.sheetPropertyCount(&sheet) == 0 ||
        hooks.sheetSerializeSize == nullptr || hooks.sheetSerializeTo == nullptr)
        return;
    const size_t size = hooks.sheetSerializeSize(&sheet);
    WriteCommand(kGfxCmd_SetShaderPropertiesCopied);
    Write<uint64_t>(size);
    uint8_t* destination = static_cast<uint8_t*>(Queue().GetWriteDataPointer(uint32_t(size), 4));
    hooks.sheetSerializeTo(&sheet, destination);
}

void GfxDeviceClient::SetShaderPropertiesShared(const ShaderPropertySheet& sheet)
{
    if (!m_Serialize)
    {
        Real().SetShaderPropertiesShared(sheet);
        return;
    }
    const GfxDeviceShaderHooks& hooks = GetGfxDeviceShaderHooks();
    if (hooks.sheetPropertyCount == nullptr || hooks.sheetPropertyCount(&sheet) == 0 || hooks.retainSheet == nullptr)
        return;
    hooks.retainSheet(&sheet);
    WriteCommand(kGfxCmd_SetShaderPropertiesShared);
    WritePointer(&sheet);
}

bool GfxDeviceClient::IsShaderActive(ShaderType type) const
{
    return type >= 0 && type < kShaderTypeCount && m_CurrentContext->stageActive[type];
}

void GfxDeviceClient::UpdateConstantBuffer(CbKey key, const void* data, unsigned long size)
{
    if (!m_Serialize)
    {
        Real().UpdateConstantBuffer(key, data, size);
        return;
    }
    WriteCommand(kGfxCmd_UpdateConstantBuffer);
    const uint64_t sent = data != nullptr ? size : 0;
    GfxCmdUpdateConstantBuffer header = {key, sent};
    Write(header);
    if (sent != 0)
        WriteBufferData(data, size_t(sent), false);
    else
        SubmitCommands();
}

void GfxDeviceClient::AdjustInstancingConstantBufferBindings(const CbKey* keysA, const CbKey* keysB,
                                                             unsigned long count, uint32_t flags)
{
    if (!m_Serialize)
    {
        Real().AdjustInstancingConstantBufferBindings(keysA, keysB, count, flags);
        return;
    }
    WriteCommand(kGfxCmd_AdjustInstancingConstantBufferBindings);
    Write<uint64_t>(count);
    memcpy(Queue().GetWriteDataPointer(uint32_t(count * sizeof(CbKey)), 8), keysA, count * sizeof(CbKey));
    memcpy(Queue().GetWriteDataPointer(uint32_t(count * sizeof(CbKey)), 8), keysB, count * sizeof(CbKey));
    Write<uint32_t>(flags);
}

void GfxDeviceClient::MapConstantBuffers(void** blocks, const CbKey* keys, unsigned long* sizes, unsigned long count)
{
    if (!m_Serialize)
    {
        Real().MapConstantBuffers(blocks, keys, sizes, count);
        return;
    }
    for (unsigned long i = 0; i < count; ++i)
        blocks[i] = VORLA_MALLOC_ALIGNED(kMemTempJobAlloc, sizes[i], 16);
}

void GfxDeviceClient::UnmapConstantBuffers(JobFence& fence, void** blocks, const CbKey* keys, unsigned long* sizes,
                                           unsigned long count)
{
    if (!m_Serialize)
    {
        Real().UnmapConstantBuffers(fence, blocks, keys, sizes, count);
        return;
    }
    WriteCommand(kGfxCmd_UnmapConstantBuffers);
    GfxCmdUnmapConstantBuffers header = {};
    static_assert(sizeof(JobFence) == sizeof(header.fence), "stream layout");
    memcpy(header.fence, static_cast<const void*>(&fence), sizeof(fence));
    header.count = count;
    Write(header);
    memcpy(Queue().GetWriteDataPointer(uint32_t(count * sizeof(void*)), 8), blocks, count * sizeof(void*));
    memcpy(Queue().GetWriteDataPointer(uint32_t(count * sizeof(CbKey)), 8), keys, count * sizeof(CbKey));
    uint64_t* sent = static_cast<uint64_t*>(Queue().GetWriteDataPointer(uint32_t(count * sizeof(uint64_t)), 8));
    for (unsigned long i = 0; i < count; ++i)
        sent[i] = sizes[i];
    // The copy in the stream now carries the wait; the caller's fence is emptied without one.
    fence = JobFence();
}

// ---------------------------------------------------------------------------
// Buffers

GfxBuffer* GfxDeviceClient::CreateBuffer(const GfxBufferDesc& desc, const void* initialData, GfxUpdateBufferFlags flags)
{
    ThreadedBuffer* buffer = VORLA_NEW(ThreadedBuffer, kMemGfxThread)();
    buffer->desc = desc;
    OnCreateBuffer(buffer);
    if (!m_Serialize)
    {
        buffer->realBuffer = Real().CreateBuffer(desc, initialData, flags);
        return buffer;
    }
    WriteCommand(kGfxCmd_CreateBuffer);
    WritePointer(buffer);
    WriteBool(initialData != nullptr);
    Write<uint32_t>(flags);
    if (initialData != nullptr)
        WriteBufferData(initialData, desc.size, (flags & 1) != 0);
    else
        SubmitCommands();
    return buffer;
}

void GfxDeviceClient::UpdateBuffer(GfxBuffer* buffer, const void* data, GfxUpdateBufferFlags flags)
{
    ThreadedBuffer* wrapper = static_cast<ThreadedBuffer*>(buffer);
    if (!m_Serialize)
    {
        Real().UpdateBuffer(wrapper->realBuffer, data, flags);
        return;
    }
    WriteCommand(kGfxCmd_UpdateBuffer);
    GfxCmdUpdateBuffer args = {wrapper, flags, data != nullptr ? 1u : 0u};
    Write(args);
    if (data != nullptr)
        WriteBufferData(data, wrapper->desc.size, (flags & 1) != 0);
}

void* GfxDeviceClient::BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size)
{
    ThreadedBuffer* wrapper = static_cast<ThreadedBuffer*>(buffer);
    if (!m_Serialize)
        return Real().BeginBufferWrite(wrapper->realBuffer, offset, size);
    if (offset == 0 && size == 0)
        size = wrapper->desc.size;
    wrapper->staging = VORLA_MALLOC_ALIGNED(kMemGfxThread, size != 0 ? size : 1, 32);
    wrapper->stagingOffset = offset;
    wrapper->stagingSize = size;
    return wrapper->staging;
}

void GfxDeviceClient::EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten)
{
    ThreadedBuffer* wrapper = static_cast<ThreadedBuffer*>(buffer);
    if (!m_Serialize)
    {
        Real().EndBufferWrite(wrapper->realBuffer, bytesWritten);
        return;
    }
    if (bytesWritten > 0 && wrapper->staging != nullptr)
    {
        WriteCommand(kGfxCmd_EndBufferWrite);
        GfxCmdEndBufferWrite args = {wrapper, wrapper->stagingOffset, bytesWritten};
        Write(args);
        WriteBufferData(wrapper->staging, bytesWritten, false);
    }
    if (wrapper->staging != nullptr)
        VORLA_FREE(kMemGfxThread, wrapper->staging);
    wrapper->staging = nullptr;
    wrapper->stagingOffset = 0;
    wrapper->stagingSize = 0;
}

void GfxDeviceClient::DeleteBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    ThreadedBuffer* wrapper = static_cast<ThreadedBuffer*>(buffer);
    OnDeleteBuffer(wrapper);
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_DeleteBuffer);
        WritePointer(wrapper);
        SubmitCommands();
        return;
    }
    if (wrapper->realBuffer != nullptr)
        Real().DeleteBuffer(wrapper->realBuffer);
    VORLA_DELETE(wrapper, kMemGfxThread);
}

VertexDeclaration* GfxDeviceClient::GetVertexDeclaration(const VertexChannelsInfo& channels)
{
    return ThreadedVertexDeclarationCache::Get()->GetVertexDecl(channels);
}

// ---------------------------------------------------------------------------
// Draws, batching, geometry jobs

void GfxDeviceClient::DrawBuffers(GfxBuffer* indexBuffer, int indexStride, const VertexStreamSource* streams,
                                  int streamCount, const DrawBuffersRange* ranges, int rangeCount,
                                  VertexDeclaration* declaration, ShaderChannelMask channels)
{
    if (!m_Threaded)
    {
        VertexStreamSource realStreams[kMaxDrawStreams];
        const int count = RealStreamsOf(streams, streamCount, realStreams);
        Real().DrawBuffers(RealBufferOf(indexBuffer), indexStride, realStreams, count, ranges, rangeCount,
                           RealDeclarationOf(declaration, Real()), channels);
        return;
    }
    ThreadedStreamBuffer& queue = Queue();
    queue.WriteValueType<int32_t>(kGfxCmd_DrawBuffers);
    GfxCmdDrawBuffers* args = queue.GetWritePointer<GfxCmdDrawBuffers>();
    *args = GfxCmdDrawBuffers{indexBuffer, indexStride, streamCount, rangeCount, declaration, channels};
    memcpy(queue.GetWriteDataPointer(uint32_t(streamCount * sizeof(VertexStreamSource)), 8), streams,
           streamCount * sizeof(VertexStreamSource));
    memcpy(queue.GetWriteDataPointer(uint32_t(rangeCount * sizeof(DrawBuffersRange)), 4), ranges,
           rangeCount * sizeof(DrawBuffersRange));
    queue.WriteSubmitData();
}

void GfxDeviceClient::DrawNullGeometry(GfxPrimitiveType topology, int vertexCount, int instanceCount)
{
    if (!m_Serialize)
    {
        Real().DrawNullGeometry(topology, vertexCount, instanceCount);
        return;
    }
    WriteCommand(kGfxCmd_DrawNullGeometry);
    Write<uint32_t>(uint32_t(topology));
    Write<int32_t>(vertexCount);
    Write<int32_t>(instanceCount);
}

void GfxDeviceClient::DrawIndexedNullGeometry(GfxPrimitiveType topology, GfxBuffer* indexBuffer, int a, int b, int c)
{
    if (!m_Serialize)
    {
        Real().DrawIndexedNullGeometry(topology, RealBufferOf(indexBuffer), a, b, c);
        return;
    }
    WriteCommand(kGfxCmd_DrawIndexedNullGeometry);
    Write<uint32_t>(uint32_t(topology));
    WritePointer(indexBuffer);
    Write<int32_t>(a);
    Write<int32_t>(b);
    Write<int32_t>(c);
}

void GfxDeviceClient::DrawBuffersIndirect(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                                          VertexDeclaration* declaration, ShaderChannelMask channels,
                                          GfxPrimitiveType topology, ComputeBufferID arguments, unsigned int offset)
{
    // Clamped to the local array of the direct path and the render thread.
    streamCount = std::min<int>(streamCount, kMaxDrawStreams);
    if (!m_Threaded)
    {
        VertexStreamSource realStreams[kMaxDrawStreams];
        RealStreamsOf(streams, streamCount, realStreams);
        Real().DrawBuffersIndirect(RealBufferOf(indexBuffer), realStreams, streamCount,
                                   RealDeclarationOf(declaration, Real()), channels, topology, arguments, offset);
        return;
    }
    ThreadedStreamBuffer& queue = Queue();
    queue.WriteValueType<int32_t>(kGfxCmd_DrawBuffersIndirect);
    GfxCmdDrawBuffersIndirect* args = queue.GetWritePointer<GfxCmdDrawBuffersIndirect>();
    *args = GfxCmdDrawBuffersIndirect{indexBuffer, streamCount, declaration, channels, uint32_t(topology),
                                      arguments.m_ID, offset};
    memcpy(queue.GetWriteDataPointer(uint32_t(streamCount * sizeof(VertexStreamSource)), 8), streams,
           streamCount * sizeof(VertexStreamSource));
    queue.WriteSubmitData();
}

void GfxDeviceClient::DrawNullGeometryIndirect(GfxPrimitiveType topology, ComputeBufferID arguments, unsigned int offset)
{
    if (!m_Serialize)
    {
        Real().DrawNullGeometryIndirect(topology, arguments, offset);
        return;
    }
    WriteCommand(kGfxCmd_DrawNullGeometryIndirect);
    Write<uint32_t>(uint32_t(topology));
    Write<uint32_t>(arguments.m_ID);
    Write<uint32_t>(offset);
}

void GfxDeviceClient::DrawIndexedNullGeometryIndirect(GfxPrimitiveType topology, GfxBuffer* indexBuffer,
                                                      ComputeBufferID arguments, unsigned int offset)
{
    if (!m_Serialize)
    {
        Real().DrawIndexedNullGeometryIndirect(topology, RealBufferOf(indexBuffer), arguments, offset);
        return;
    }
    WriteCommand(kGfxCmd_DrawIndexedNullGeometryIndirect);
    Write<uint32_t>(uint32_t(topology));
    WritePointer(indexBuffer);
    Write<uint32_t>(arguments.m_ID);
    Write<uint32_t>(offset);
}

void GfxDeviceClient::ScheduleGeometryJobsInternal(GeometryJobFunc function, const GeometryJobInstruction* instructions,
                                                   unsigned count)
{
    if (!m_Threaded)
    {
        const_cast<GeometryJobTasks&>(Real().GetGeometryJobTasks())
            .ScheduleGeometryJobs(Real(), function, instructions, count, true);
        return;
    }
    WriteCommand(kGfxCmd_ScheduleGeometryJobsInternal);
    WritePointer(reinterpret_cast<const void*>(function));
    Write<uint32_t>(count);
    memcpy(Queue().GetWriteDataPointer(uint32_t(count * sizeof(GeometryJobInstruction)), 8), instructions,
           count * sizeof(GeometryJobInstruction));
    SubmitCommands();
}

void GfxDeviceClient::ScheduleDynamicVBOGeometryJobsInternal(DynamicVBOGeometryJobFunc function,
                                                             DynamicVBOGeometryJobCleanupFunc cleanup,
                                                             DynamicVBOGeometryJobScheduledFunc onScheduled,
                                                             DynamicVBOGeometryJobData* data, unsigned count,
                                                             GfxPrimitiveType primitive, DynamicVBOChunkHandle* handle)
{
    if (!m_Threaded)
    {
        const_cast<GeometryJobTasks&>(Real().GetGeometryJobTasks())
            .ScheduleDynamicVBOGeometryJobs(Real(), function, cleanup, onScheduled, data, count, primitive, handle);
        return;
    }
    *handle = GetDynamicVBO().AllocateHandle();
    WriteCommand(kGfxCmd_ScheduleDynamicVBOGeometryJobsInternal);
    WritePointer(reinterpret_cast<const void*>(function));
    WritePointer(reinterpret_cast<const void*>(cleanup));
    WritePointer(reinterpret_cast<const void*>(onScheduled));
    Write<uint32_t>(count);
    WritePointer(data);
    Write<uint32_t>(uint32_t(primitive));
    Write(*handle);
    SubmitCommands();
}

void GfxDeviceClient::PutGeometryJobFence(UniqueSmallID id)
{
    if (!GeometryJobFenceExists(id))
        return;
    m_GeometryJobIDs.DestroyID(id);
    const uint32_t index = uint32_t(id) & 0xFFFFFF;
    if (m_Threaded)
    {
        WriteCommand(kGfxCmd_PutGeometryJobFence);
        Write<uint32_t>(index);
    }
    else
    {
        const_cast<GeometryJobTasks&>(Real().GetGeometryJobTasks()).PutGeometryJobFence(Real(), index);
    }
}

void GfxDeviceClient::EndGeometryJobFrame()
{
    m_GeometryJobIDs.DestroyAllIndices();
    if (m_Threaded)
    {
        WriteCommand(kGfxCmd_EndGeometryJobFrame);
        SubmitCommands();
    }
    else
    {
        Real().EndGeometryJobFrame();
    }
}

void GfxDeviceClient::AddSetPassStat()
{
    if (m_Threaded)
        WriteCommand(kGfxCmd_AddSetPassStat);
    else
        Real().AddSetPassStat();
}

void GfxDeviceClient::ReleaseSharedMeshData(SharedMeshData* data)
{
    if (!m_Threaded)
    {
        Real().ReleaseSharedMeshData(data);
        return;
    }
    // A replayed release would drop a reference that was taken once.
    MarkNotReusable();
    WriteCommand(kGfxCmd_ReleaseSharedMeshData);
    WritePointer(data);
}

void GfxDeviceClient::ReleaseSharedTextureData(SharedTextureData* data)
{
    if (!m_Threaded)
    {
        Real().ReleaseSharedTextureData(data);
        return;
    }
    MarkNotReusable();
    WriteCommand(kGfxCmd_ReleaseSharedTextureData);
    WritePointer(data);
}

void GfxDeviceClient::ReleaseAsyncCommandHeader(GfxDeviceAsyncCommand::Arg* arg)
{
    if (!m_Threaded)
    {
        Real().ReleaseAsyncCommandHeader(arg);
        return;
    }
    MarkNotReusable();
    WriteCommand(kGfxCmd_ReleaseAsyncCommandHeader);
    WritePointer(arg);
}

void GfxDeviceClient::BeginDynamicBatching(ShaderChannelMask channels, ShaderChannelMask availableChannels,
                                           uint32_t stride, VertexDeclaration* declaration, size_t maxVertices,
                                           size_t maxIndices, GfxPrimitiveType primitive)
{
    if (!m_Threaded)
    {
        Real().BeginDynamicBatching(channels, availableChannels, stride, RealDeclarationOf(declaration, Real()),
                                    maxVertices, maxIndices, primitive);
        return;
    }
    WriteCommand(kGfxCmd_BeginDynamicBatching);
    GfxCmdBeginDynamicBatching args = {channels, availableChannels, stride, declaration, maxVertices, maxIndices,
                                       uint32_t(primitive)};
    Write(args);
}

void GfxDeviceClient::DynamicBatchMesh(const Matrix4x4f& matrix, const VertexBufferData& data, uint32_t firstVertex,
                                       uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount,
                                       GfxTransformVerticesFlags flags, uint32_t extra)
{
    if (!m_Threaded)
    {
        Real().DynamicBatchMesh(matrix, data, firstVertex, vertexCount, indices, indexCount, flags, extra);
        return;
    }
    WriteCommand(kGfxCmd_DynamicBatchMesh);
    Write(matrix);
    Write(data);
    Write<uint32_t>(firstVertex);
    Write<uint32_t>(vertexCount);
    WritePointer(indices);
    Write<uint32_t>(indexCount);
    Write<uint32_t>(flags);
    Write<uint32_t>(extra);
    SubmitCommands();
}

void GfxDeviceClient::EndDynamicBatching(TransformType transformType)
{
    if (!m_Threaded)
    {
        Real().EndDynamicBatching(transformType);
        return;
    }
    WriteCommand(kGfxCmd_EndDynamicBatching);
    Write<uint32_t>(uint32_t(transformType));
    SubmitCommands();
}

DynamicVBO* GfxDeviceClient::CreateDynamicVBO()
{
    return VORLA_NEW(ThreadedDynamicVBO, m_MemoryLabel)(*this);
}

void GfxDeviceClient::Flush()
{
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_Flush);
        SubmitCommands();
    }
    else
    {
        Real().Flush();
    }
}

void GfxDeviceClient::ImmediateVertex(float x, float y, float z)
{
    if (!m_Serialize)
    {
        Real().ImmediateVertex(x, y, z);
        return;
    }
    WriteCommand(kGfxCmd_ImmediateVertex);
    Write<float>(x);
    Write<float>(y);
    Write<float>(z);
    SubmitCommands();
}

void GfxDeviceClient::ImmediateNormal(float x, float y, float z)
{
    if (!m_Serialize)
    {
        Real().ImmediateNormal(x, y, z);
        return;
    }
    WriteCommand(kGfxCmd_ImmediateNormal);
    Write<float>(x);
    Write<float>(y);
    Write<float>(z);
}

void GfxDeviceClient::ImmediateColor(float r, float g, float b, float a)
{
    if (!m_Serialize)
    {
        Real().ImmediateColor(r, g, b, a);
        return;
    }
    WriteCommand(kGfxCmd_ImmediateColor);
    Write<float>(r);
    Write<float>(g);
    Write<float>(b);
    Write<float>(a);
}

void GfxDeviceClient::ImmediateTexCoordAll(float x, float y, float z)
{
    if (!m_Serialize)
    {
        Real().ImmediateTexCoordAll(x, y, z);
        return;
    }
    WriteCommand(kGfxCmd_ImmediateTexCoordAll);
    Write<float>(x);
    Write<float>(y);
    Write<float>(z);
}

void GfxDeviceClient::ImmediateTexCoord(int set, float x, float y, float z)
{
    if (!m_Serialize)
    {
        Real().ImmediateTexCoord(set, x, y, z);
        return;
    }
    WriteCommand(kGfxCmd_ImmediateTexCoord);
    Write<int32_t>(set);
    Write<float>(x);
    Write<float>(y);
    Write<float>(z);
}

void GfxDeviceClient::ImmediateBegin(GfxPrimitiveType primitive, ShaderChannelMask channels)
{
    if (!m_Serialize)
    {
        Real().ImmediateBegin(primitive, channels);
        return;
    }
    WriteCommand(kGfxCmd_ImmediateBegin);
    Write<uint32_t>(uint32_t(primitive));
    Write<uint32_t>(channels);
    SubmitCommands();
}

void GfxDeviceClient::ImmediateEnd()
{
    if (!m_Serialize)
    {
        Real().ImmediateEnd();
        return;
    }
    WriteCommand(kGfxCmd_ImmediateEnd);
    SubmitCommands();
}

// ---------------------------------------------------------------------------
// Render surfaces and targets

RenderSurfaceBase* GfxDeviceClient::AllocRenderSurface(bool colorSurface)
{
    ClientRenderSurface* surface =
        static_cast<ClientRenderSurface*>(VORLA_MALLOC_ALIGNED(kMemGfxThread, sizeof(ClientRenderSurface), 16));
    InitClientSurface(*surface, colorSurface);
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_AllocRenderSurface);
        WritePointer(surface);
        WriteBool(colorSurface);
    }
    else
    {
        surface->realSurface = Real().AllocRenderSurface(colorSurface);
    }
    return surface;
}

void GfxDeviceClient::DeallocRenderSurface(RenderSurfaceBase* surface)
{
    if (surface == nullptr || surface == &m_BackBufferColorWrapper || surface == &m_BackBufferDepthWrapper)
        return;
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_DeallocRenderSurface);
        WritePointer(surface);
        return;
    }
    if (RealSurfaceOf(surface) != nullptr)
        Real().DeallocRenderSurface(RealSurfaceOf(surface));
    VORLA_FREE(kMemGfxThread, surface);
}

bool GfxDeviceClient::CreateColorRenderSurfacePlatform(RenderSurfaceBase* surface, RenderTextureFormat format)
{
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_CreateColorRenderSurfacePlatform);
        WritePointer(surface);
        Write<uint32_t>(uint32_t(format));
        return true;
    }
    CopyDescription(surface);
    return Real().CreateColorRenderSurfacePlatform(RealSurfaceOf(surface), format);
}

bool GfxDeviceClient::CreateDepthRenderSurfacePlatform(RenderSurfaceBase* surface, DepthBufferFormat format)
{
    static_cast<ClientRenderSurface*>(surface)->depthFormat = int32_t(format);
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_CreateDepthRenderSurfacePlatform);
        WritePointer(surface);
        Write<uint32_t>(uint32_t(format));
        return true;
    }
    CopyDescription(surface);
    return Real().CreateDepthRenderSurfacePlatform(RealSurfaceOf(surface), format);
}

void GfxDeviceClient::SwitchColorRenderSurfaceOutOfFastMemoryPlatform(RenderSurfaceBase* surface, bool copyContents)
{
    if (!m_Serialize)
    {
        Real().SwitchColorRenderSurfaceOutOfFastMemoryPlatform(RealSurfaceOf(surface), copyContents);
        return;
    }
    WriteCommand(kGfxCmd_SwitchColorRenderSurfaceOutOfFastMemoryPlatform);
    WritePointer(surface);
    WriteBool(copyContents);
}

void GfxDeviceClient::SwitchDepthRenderSurfaceOutOfFastMemoryPlatform(RenderSurfaceBase* surface, bool copyContents)
{
    if (!m_Serialize)
    {
        Real().SwitchDepthRenderSurfaceOutOfFastMemoryPlatform(RealSurfaceOf(surface), copyContents);
        return;
    }
    WriteCommand(kGfxCmd_SwitchDepthRenderSurfaceOutOfFastMemoryPlatform);
    WritePointer(surface);
    WriteBool(copyContents);
}

void GfxDeviceClient::SwitchColorRenderSurfaceIntoFastMemoryPlatform(RenderSurfaceBase* surface, SurfaceUsage usage,
                                                                     FastMemoryFlags flags, bool copyContents,
                                                                     float residency)
{
    if (!m_Serialize)
    {
        Real().SwitchColorRenderSurfaceIntoFastMemoryPlatform(RealSurfaceOf(surface), usage, flags, copyContents,
                                                              residency);
        return;
    }
    WriteCommand(kGfxCmd_SwitchColorRenderSurfaceIntoFastMemoryPlatform);
    WritePointer(surface);
    Write<uint32_t>(uint32_t(usage));
    Write<uint32_t>(uint32_t(flags));
    WriteBool(copyContents);
    Write<float>(residency);
}

void GfxDeviceClient::SwitchDepthRenderSurfaceIntoFastMemoryPlatform(RenderSurfaceBase* surface, bool first,
                                                                     SurfaceUsage usage, FastMemoryFlags flags,
                                                                     bool copyContents, float residency)
{
    if (!m_Serialize)
    {
        Real().SwitchDepthRenderSurfaceIntoFastMemoryPlatform(RealSurfaceOf(surface), first, usage, flags, copyContents,
                                                              residency);
        return;
    }
    WriteCommand(kGfxCmd_SwitchDepthRenderSurfaceIntoFastMemoryPlatform);
    WritePointer(surface);
    WriteBool(first);
    Write<uint32_t>(uint32_t(usage));
    Write<uint32_t>(uint32_t(flags));
    WriteBool(copyContents);
    Write<float>(residency);
}

void GfxDeviceClient::ResizeRenderSurface(RenderSurfaceBase* surface, float scaleX, float scaleY)
{
    if (!m_Serialize)
    {
        Real().ResizeRenderSurface(RealSurfaceOf(surface), scaleX, scaleY);
        return;
    }
    WriteCommand(kGfxCmd_ResizeRenderSurface);
    WritePointer(surface);
    Write<float>(scaleX);
    Write<float>(scaleY);
}

void GfxDeviceClient::DestroyRenderSurfacePlatform(RenderSurfaceBase* surface)
{
    if (!m_Serialize)
    {
        Real().DestroyRenderSurfacePlatform(RealSurfaceOf(surface));
        return;
    }
    WriteCommand(kGfxCmd_DestroyRenderSurfacePlatform);
    WritePointer(surface);
}

void GfxDeviceClient::CopyRenderSurfaceDesc(RenderSurfaceBase* destination, const RenderSurfaceBase* source)
{
    memcpy(destination, source, sizeof(RenderSurfaceBase));
    static_cast<ClientRenderSurface*>(destination)->depthFormat =
        static_cast<const ClientRenderSurface*>(source)->depthFormat;
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_CopyRenderSurfaceDesc);
        WritePointer(destination);
        WritePointer(source);
    }
    else if (RealSurfaceOf(destination) != nullptr && RealSurfaceOf(const_cast<RenderSurfaceBase*>(source)) != nullptr)
    {
        Real().CopyRenderSurfaceDesc(RealSurfaceOf(destination), RealSurfaceOf(const_cast<RenderSurfaceBase*>(source)));
    }
}

void GfxDeviceClient::AliasRenderSurfacePlatform(RenderSurfaceBase* surface, TextureID id)
{
    if (!m_Serialize)
    {
        CopyDescription(surface);
        Real().AliasRenderSurfacePlatform(RealSurfaceOf(surface), id);
        return;
    }
    WriteCommand(kGfxCmd_AliasRenderSurfacePlatform);
    WritePointer(surface);
    Write<uint32_t>(id.m_ID);
}

bool GfxDeviceClient::IsRenderTargetConfigValid(uint32_t width, uint32_t height, RenderTextureFormat color,
                                                DepthBufferFormat depth)
{
    return Real().IsRenderTargetConfigValid(width, height, color, depth);
}

void GfxDeviceClient::SetSurfaceFlags(RenderSurfaceHandle handle, uint32_t flags)
{
    if (!m_Serialize)
    {
        Real().SetSurfaceFlags(RenderSurfaceHandle(RealSurfaceOf(handle.object)), flags);
        return;
    }
    WriteCommand(kGfxCmd_SetSurfaceFlags);
    GfxCmdSurfaceAndValue args = {handle.object, flags};
    Write(args);
}

RenderSurfaceBase* GfxDeviceClient::CreateRenderSurfaceWrapper()
{
    ClientRenderSurface* surface =
        static_cast<ClientRenderSurface*>(VORLA_MALLOC_ALIGNED(kMemGfxDevice, sizeof(ClientRenderSurface), 16));
    InitClientSurface(*surface, false);
    return surface;
}

void GfxDeviceClient::UpdateRenderSurfaceWrapper(RenderSurfaceHandle& handle, RenderSurfaceBase* surface,
                                                 DepthBufferFormat format)
{
    ClientRenderSurface* wrapper = static_cast<ClientRenderSurface*>(handle.object);
    if (wrapper == nullptr)
        return;
    WrapSurface(*wrapper, surface);
    wrapper->depthFormat = int32_t(format);
}

void GfxDeviceClient::CleanupRenderSurfaceWrapper(RenderSurfaceHandle& handle)
{
    if (handle.object != nullptr)
        VORLA_FREE(kMemGfxDevice, handle.object);
    handle.Reset();
}

void GfxDeviceClient::GenerateRenderSurfaceMips(RenderSurfaceBase* surface)
{
    if (!m_Serialize)
    {
        Real().GenerateRenderSurfaceMips(RealSurfaceOf(surface));
        return;
    }
    WriteCommand(kGfxCmd_GenerateRenderSurfaceMips);
    WritePointer(surface);
}

void GfxDeviceClient::ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination)
{
    if (!m_Serialize)
    {
        Real().ResolveColorSurface(RenderSurfaceHandle(RealSurfaceOf(source.object)),
                                   RenderSurfaceHandle(RealSurfaceOf(destination.object)));
        return;
    }
    WriteCommand(kGfxCmd_ResolveColorSurface);
    WritePointer(source.object);
    WritePointer(destination.object);
}

void GfxDeviceClient::ResolveDepthIntoTexture(RenderSurfaceHandle source, RenderSurfaceHandle destination)
{
    if (!m_Serialize)
    {
        Real().ResolveDepthIntoTexture(RenderSurfaceHandle(RealSurfaceOf(source.object)),
                                       RenderSurfaceHandle(RealSurfaceOf(destination.object)));
        return;
    }
    WriteCommand(kGfxCmd_ResolveDepthIntoTexture);
    WritePointer(source.object);
    WritePointer(destination.object);
}

void GfxDeviceClient::DiscardContents(RenderSurfaceHandle& handle)
{
    if (handle.object == nullptr)
        return;
    handle.object->loadAction = kGfxRTLoadActionDontCare;
    if (!m_Serialize)
    {
        RenderSurfaceHandle real(RealSurfaceOf(handle.object));
        Real().DiscardContents(real);
        return;
    }
    WriteCommand(kGfxCmd_DiscardContents);
    WritePointer(handle.object);
}

RenderSurfaceHandle GfxDeviceClient::GetActiveRenderColorSurface(int index) const
{
    if (m_CurrentSubPass >= 0)
    {
        const RenderPassSetup::SubPass& subPass = m_RenderPassSubPasses[m_CurrentSubPass];
        if (index < 0 || size_t(index) >= subPass.colorAttachments.size())
            return RenderSurfaceHandle();
        return RenderSurfaceHandle(m_RenderPassAttachments[subPass.colorAttachments[index]].surface);
    }
    if (index < 0 || index >= kMaxSupportedRenderTargets)
        return RenderSurfaceHandle();
    return RenderSurfaceHandle(m_ActiveColorSurfaces[index]);
}

RenderSurfaceHandle GfxDeviceClient::GetActiveRenderDepthSurface() const
{
    if (m_CurrentSubPass >= 0)
        return m_RenderPassDepthIndex >= 0 ? RenderSurfaceHandle(m_RenderPassAttachments[m_RenderPassDepthIndex].surface)
                                           : RenderSurfaceHandle();
    return RenderSurfaceHandle(m_ActiveDepthSurface);
}

int GfxDeviceClient::GetActiveRenderTargetCount() const
{
    if (m_CurrentSubPass >= 0)
        return int(m_RenderPassSubPasses[m_CurrentSubPass].colorAttachments.size());
    return m_ActiveColorCount;
}

int GfxDeviceClient::GetActiveRenderSurfaceWidth() const
{
    const RenderSurfaceBase* surface = GetActiveRenderColorSurface(0).object;
    if (surface == nullptr)
        return 0;
    int width = surface->width;
    if (width == 0 && RealSurfaceOf(const_cast<RenderSurfaceBase*>(surface)) != nullptr)
        width = RealSurfaceOf(const_cast<RenderSurfaceBase*>(surface))->width;
    if (IsScalableSurface(*surface))
        width = int(ceilf(float(width) * ScalableBufferManager::GetInstance().GetWidthScaleFactor()));
    return width;
}

int GfxDeviceClient::GetActiveRenderSurfaceHeight() const
{
    const RenderSurfaceBase* surface = GetActiveRenderColorSurface(0).object;
    if (surface == nullptr)
        return 0;
    int height = surface->height;
    if (height == 0 && RealSurfaceOf(const_cast<RenderSurfaceBase*>(surface)) != nullptr)
        height = RealSurfaceOf(const_cast<RenderSurfaceBase*>(surface))->height;
    if (IsScalableSurface(*surface))
        height = int(ceilf(float(height) * ScalableBufferManager::GetInstance().GetHeightScaleFactor()));
    return height;
}

bool GfxDeviceClient::IsRenderingToBackBuffer() const
{
    const RenderSurfaceBase* surface = GetActiveRenderColorSurface(0).object;
    return surface != nullptr && surface->backBuffer;
}

void GfxDeviceClient::SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetBackBufferColorDepthSurface);
        WritePointer(color);
        WritePointer(depth);
        SubmitCommands();
    }
    else
    {
        Real().SetBackBufferColorDepthSurface(RealSurfaceOf(color), RealSurfaceOf(depth));
    }
    if (color != nullptr)
        memcpy(static_cast<void*>(&m_BackBufferColorWrapper), color, sizeof(ClientRenderSurface));
    if (depth != nullptr)
        memcpy(static_cast<void*>(&m_BackBufferDepthWrapper), depth, sizeof(ClientRenderSurface));
    m_BackBufferColorWrapper.backBuffer = true;
    m_BackBufferDepthWrapper.backBuffer = true;
}

void GfxDeviceClient::SetScalableBufferFrameData(ScalableBufferManagerData::FrameData* data)
{
    if (!m_Serialize)
    {
        Real().SetScalableBufferFrameData(data);
        return;
    }
    WriteCommand(kGfxCmd_SetScalableBufferFrameData);
    WritePointer(data);
}

void GfxDeviceClient::SetRenderTargetsImpl(const GfxRenderTargetSetup& setup)
{
    const uint32_t count = std::min<uint32_t>(setup.colorCount, kMaxSupportedRenderTargets);
    for (uint32_t i = 0; i < kMaxSupportedRenderTargets; ++i)
        m_ActiveColorSurfaces[i] = i < count ? setup.color[i] : nullptr;
    m_ActiveDepthSurface = setup.depth;
    m_ActiveColorCount = int32_t(setup.colorCount);
    const RenderSurfaceBase* first = m_ActiveColorSurfaces[0];
    if (first != nullptr && !first->backBuffer && setup.depth != nullptr &&
        (first->width != setup.depth->width || first->height != setup.depth->height))
        ErrorString("Dimensions of color surface does not match dimensions of depth surface");
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetRenderTargetsImpl);
        Write(setup);
        SubmitCommands();
        return;
    }
    GfxRenderTargetSetup real = setup;
    for (uint32_t i = 0; i < count; ++i)
    {
        RenderSurfaceBase* surface = RealSurfaceOf(setup.color[i]);
        real.color[i] = surface != nullptr ? surface : Real().GetBackBufferColorSurface();
    }
    RenderSurfaceBase* depth = RealSurfaceOf(setup.depth);
    real.depth = depth != nullptr ? depth : Real().GetBackBufferDepthSurface();
    Real().SetRenderTargets(real);
}

void GfxDeviceClient::BeginRenderPassImpl(const RenderPassSetup& setup)
{
    if (!GetGraphicsCaps().hasNativeRenderPass)
    {
        GfxDevice::BeginRenderPassImpl(setup);
        return;
    }
    if (!m_Serialize)
    {
        RenderPassSetup real = setup;
        for (RenderPassSetup::Attachment& attachment : real.attachments)
            attachment.surface = RealSurfaceOf(attachment.surface);
        Real().BeginRenderPass(real);
        return;
    }
    WriteCommand(kGfxCmd_BeginRenderPassImpl);
    Write<uint64_t>(setup.subPasses.size());
    for (const RenderPassSetup::SubPass& subPass : setup.subPasses)
    {
        Write<uint64_t>(subPass.inputs.size());
        memcpy(Queue().GetWriteDataPointer(uint32_t(subPass.inputs.size() * 4), 4), subPass.inputs.data(),
               subPass.inputs.size() * 4);
        Write<uint64_t>(subPass.colorAttachments.size());
        memcpy(Queue().GetWriteDataPointer(uint32_t(subPass.colorAttachments.size() * 4), 4),
               subPass.colorAttachments.data(), subPass.colorAttachments.size() * 4);
        WriteBool(subPass.readOnlyDepth);
    }
    Write<uint64_t>(setup.attachments.size());
    memcpy(Queue().GetWriteDataPointer(uint32_t(setup.attachments.size() * sizeof(RenderPassSetup::Attachment)), 8),
           setup.attachments.data(), setup.attachments.size() * sizeof(RenderPassSetup::Attachment));
    Write<int32_t>(setup.depthAttachmentIndex);
    SubmitCommands();
}

void GfxDeviceClient::NextSubPassImpl()
{
    if (!GetGraphicsCaps().hasNativeRenderPass)
    {
        GfxDevice::NextSubPassImpl();
        return;
    }
    if (!m_Serialize)
    {
        Real().NextSubPass();
        return;
    }
    WriteCommand(kGfxCmd_NextSubPassImpl);
    SubmitCommands();
}

void GfxDeviceClient::EndRenderPassImpl()
{
    if (!GetGraphicsCaps().hasNativeRenderPass)
    {
        GfxDevice::EndRenderPassImpl();
        return;
    }
    if (!m_Serialize)
    {
        Real().EndRenderPass();
        return;
    }
    WriteCommand(kGfxCmd_EndRenderPassImpl);
    SubmitCommands();
}

// ---------------------------------------------------------------------------
// Textures

void GfxDeviceClient::RegisterNativeTexture(TextureID id, intptr_t nativeTexture, TextureDimension dim)
{
    if (!m_Serialize)
    {
        Real().RegisterNativeTexture(id, nativeTexture, dim);
        return;
    }
    WriteCommand(kGfxCmd_RegisterNativeTexture);
    GfxCmdRegisterNativeTexture args = {id.m_ID, int64_t(nativeTexture), uint32_t(dim)};
    Write(args);
    SubmitCommands();
}

void GfxDeviceClient::UnregisterNativeTexture(TextureID id)
{
    if (!m_Serialize)
    {
        Real().UnregisterNativeTexture(id);
        return;
    }
    WriteCommand(kGfxCmd_UnregisterNativeTexture);
    Write<uint32_t>(id.m_ID);
    SubmitCommands();
}

void GfxDeviceClient::UploadTexture2D(TextureID id, TextureDimension dim, const uint8_t* data, int dataSize, int width,
                                      int height, GraphicsFormat format, int mipCount, uint32_t uploadFlags)
{
    if (!GateTS())
    {
        Real().UploadTexture2D(id, dim, data, dataSize, width, height, format, mipCount, uploadFlags);
        return;
    }
    MarkNotReusable();
    WriteCommand(kGfxCmd_UploadTexture2D);
    GfxCmdUploadTexture2D args = {id.m_ID, uint32_t(dim), dataSize, width, height, uint32_t(format), mipCount,
                                  uploadFlags, 0};
    Write(args);
    WriteBufferData(data, size_t(dataSize), (uploadFlags & 1) != 0);
}

void GfxDeviceClient::UploadTextureSubData2D(TextureID id, const uint8_t* data, int dataSize, int mipLevel, int x,
                                             int y, int width, int height, GraphicsFormat format)
{
    if (!GateTS())
    {
        Real().UploadTextureSubData2D(id, data, dataSize, mipLevel, x, y, width, height, format);
        return;
    }
    MarkNotReusable();
    WriteCommand(kGfxCmd_UploadTextureSubData2D);
    GfxCmdUploadTextureSubData2D args = {id.m_ID, dataSize, mipLevel, x, y, width, height, uint32_t(format)};
    Write(args);
    WriteBufferData(data, size_t(dataSize), false);
}

void GfxDeviceClient::UploadTextureCube(TextureID id, const uint8_t* data, int dataSize, int faceDataSize, int size,
                                        GraphicsFormat format, int mipCount, uint32_t uploadFlags)
{
    if (!GateTS())
    {
        Real().UploadTextureCube(id, data, dataSize, faceDataSize, size, format, mipCount, uploadFlags);
        return;
    }
    MarkNotReusable();
    WriteCommand(kGfxCmd_UploadTextureCube);
    GfxCmdUploadTextureCube args = {id.m_ID, dataSize, faceDataSize, size, uint32_t(format), mipCount, uploadFlags};
    Write(args);
    WriteBufferData(data, size_t(dataSize), (uploadFlags & 1) != 0);
}

void GfxDeviceClient::UploadTexture3D(TextureID id, const uint8_t* data, int dataSize, int width, int height, int depth,
                                      GraphicsFormat format, int mipCount, uint32_t uploadFlags)
{
    if (!GateTS())
    {
        Real().UploadTexture3D(id, data, dataSize, width, height, depth, format, mipCount, uploadFlags);
        return;
    }
    MarkNotReusable();
    WriteCommand(kGfxCmd_UploadTexture3D);
    GfxCmdUploadTexture3D args = {id.m_ID, dataSize, width, height, depth, uint32_t(format), mipCount, uploadFlags};
    Write(args);
    WriteBufferData(data, size_t(dataSize), (uploadFlags & 1) != 0);
}

void GfxDeviceClient::UploadTexture2DArray(TextureID id, const uint8_t* data, size_t elementSize, int width,
                                           int height, int depth, GraphicsFormat format, int mipCount,
                                           uint32_t uploadFlags)
{
    if (!GateTS())
    {
        Real().UploadTexture2DArray(id, data, elementSize, width, height, depth, format, mipCount, uploadFlags);
        return;
    }
    MarkNotReusable();
    WriteCommand(kGfxCmd_UploadTexture2DArray);
    GfxCmdUploadTexture2DArray args = {id.m_ID, elementSize, width, height, depth, uint32_t(format), mipCount,
                                       uploadFlags};
    Write(args);
    WriteBufferData(data, elementSize * size_t(depth), (uploadFlags & 1) != 0);
}

void GfxDeviceClient::UploadTextureCubeArray(TextureID id, const uint8_t* data, size_t faceDataSize, int size,
                                             int count, GraphicsFormat format, int mipCount, uint32_t uploadFlags)
{
    if (!GateTS())
    {
        Real().UploadTextureCubeArray(id, data, faceDataSize, size, count, format, mipCount, uploadFlags);
        return;
    }
    MarkNotReusable();
    WriteCommand(kGfxCmd_UploadTextureCubeArray);
    GfxCmdUploadTextureCubeArray args = {id.m_ID, faceDataSize, size, count, uint32_t(format), mipCount, uploadFlags};
    Write(args);
    WriteBufferData(data, faceDataSize * size_t(count) * 6, (uploadFlags & 1) != 0);
}

void GfxDeviceClient::DeleteTexture(TextureID id)
{
    if (!m_Serialize)
    {
        Real().DeleteTexture(id);
        return;
    }
    WriteCommand(kGfxCmd_DeleteTexture);
    Write<uint32_t>(id.m_ID);
}

void GfxDeviceClient::CopyTexture(TextureID source, TextureID destination)
{
    if (!GateTS())
    {
        Real().CopyTexture(source, destination);
        return;
    }
    MarkNotReusable();
    WriteCommand(kGfxCmd_CopyTexture);
    Write<uint32_t>(source.m_ID);
    Write<uint32_t>(destination.m_ID);
}

void GfxDeviceClient::CreateSparseTexture(TextureID id, int width, int height, GraphicsFormat format, int mipCount,
                                          int& tileWidth, int& tileHeight)
{
    if (!m_Serialize)
    {
        Real().CreateSparseTexture(id, width, height, format, mipCount, tileWidth, tileHeight);
        return;
    }
    MarkNotReusable();
    int32_t result[2] = {1, 1};
    WriteCommand(kGfxCmd_CreateSparseTexture);
    GfxCmdCreateSparseTexture args = {id.m_ID, width, height, uint32_t(format), mipCount, result};
    Write(args);
    SubmitAndWaitForCompletion();
    tileWidth = result[0];
    tileHeight = result[1];
}

void GfxDeviceClient::UploadSparseTextureTile(TextureID id, int tileX, int tileY, int mip, const uint8_t* data,
                                              int dataSize, int rowPitch)
{
    if (!m_Serialize)
    {
        Real().UploadSparseTextureTile(id, tileX, tileY, mip, data, dataSize, rowPitch);
        return;
    }
    MarkNotReusable();
    WriteCommand(kGfxCmd_UploadSparseTextureTile);
    GfxCmdUploadSparseTextureTile args = {id.m_ID, tileX, tileY, mip, dataSize, rowPitch};
    Write(args);
    if (dataSize != 0)
        WriteBufferData(data, size_t(dataSize), false);
}

// ---------------------------------------------------------------------------
// Frames, fences, ownership, read-backs

GfxDevice::PresentMode GfxDeviceClient::GetPresentMode()
{
    if (m_Threaded)
        return kPresentAfterDraw;
    return Real().GetPresentMode();
}

void GfxDeviceClient::CommitVertexDecls()
{
    if (ThreadedVertexDeclarationCache* cache = ThreadedVertexDeclarationCache::Get())
        cache->Commit();
}

void GfxDeviceClient::BeginFrame()
{
    m_InsideFrame = true;
    m_RenderStateDirty = true;
    if (m_Serialize)
    {
        if (m_PresentPending && m_Worker != nullptr)
            m_Worker->GetPresentSemaphore().WaitForSignal();
        m_PresentPending = false;
        WriteCommand(kGfxCmd_BeginFrame);
    }
    else
    {
        Real().BeginFrame();
    }
    m_CurrentGPU = Real().GetCurrentGPU();
}

void GfxDeviceClient::EndFrame()
{
    if (!m_InsideFrame)
        return;
    m_InsideFrame = false;
    m_RenderStateDirty = true;
    if (m_Serialize)
        WriteCommand(kGfxCmd_EndFrame);
    else
        Real().EndFrame();
    CommitVertexDecls();
}

void GfxDeviceClient::PresentFrame(ShaderChannelMask mask)
{
    if (!m_Serialize)
    {
        if (mask == 0xFFFFFFFFu)
            Real().PresentFrame();
        else
            Real().PresentFrame(mask);
        return;
    }
    GfxCmdPresentFrame args = {};
    args.signal = m_PresentPending ? 0 : 1;
    m_PresentPending = true;
    ++m_PresentCount;
    args.mask = mask;
    args.presentCount = m_PresentCount;
    WriteCommand(kGfxCmd_PresentFrame);
    Write(args);
    SubmitCommands();
}

void GfxDeviceClient::SwapDynamicVBOBuffers(uint32_t frame)
{
    if (!m_Threaded)
    {
        Real().SwapDynamicVBOBuffers(frame);
        return;
    }
    WriteCommand(kGfxCmd_SwapDynamicVBOBuffers);
    Write<uint32_t>(frame);
    SubmitCommands();
}

bool GfxDeviceClient::IsValidState()
{
    return m_RealDevice == nullptr || m_RealDevice->IsValidState();
}

bool GfxDeviceClient::HandleInvalidState()
{
    if (IsValidState())
        return true;
    EndGeometryJobFrame();
    const bool wasInsideFrame = m_InsideFrame;
    if (wasInsideFrame)
        EndFrame();
    AcquireThreadOwnership();
    const bool recovered = Real().HandleInvalidState();
    ReleaseThreadOwnership();
    if (wasInsideFrame && recovered)
    {
        BeginFrame();
        return true;
    }
    return recovered;
}

void GfxDeviceClient::FinishRendering()
{
    if (!m_Serialize)
    {
        Real().FinishRendering();
        return;
    }
    WriteCommand(kGfxCmd_FinishRendering);
    SubmitAndWaitForCompletion();
}

uint32_t GfxDeviceClient::InsertCPUFence()
{
    if (!m_Threaded)
        return 0;
    WriteCommand(kGfxCmd_InsertCPUFence);
    SubmitCommands();
    ++m_LastCPUFence;
    if (m_LastCPUFence == 0)
        m_LastCPUFence = 1;
    return m_LastCPUFence;
}

uint32_t GfxDeviceClient::GetNextCPUFence()
{
    if (!m_Threaded)
        return 0;
    const uint32_t next = m_LastCPUFence + 1;
    return next == 0 ? 1 : next;
}

void GfxDeviceClient::WaitOnCPUFence(uint32_t fence)
{
    if (!m_Threaded || m_Worker == nullptr)
        return;
    if (int32_t(fence - m_LastCPUFence) > 0)
    {
        ErrorString("CPU fence is invalid or very old!");
        return;
    }
    while (int32_t(fence - m_Worker->GetPassedFence()) > 0)
        m_Worker->GetFenceSemaphore().WaitForSignal();
}

void GfxDeviceClient::AcquireThreadOwnership()
{
    if (!m_Threaded)
        return;
    if (m_OwnershipNesting++ > 0)
        return;
    WriteCommand(kGfxCmd_AcquireThreadOwnership);
    SubmitAndWaitForCompletion();
    Real().AcquireThreadOwnership();
    SetRealGfxDeviceThreadID(pthread_self());
    m_Serialize = m_RecordingDepth > 0;
}

void GfxDeviceClient::ReleaseThreadOwnership()
{
    if (!m_Threaded)
        return;
    if (m_OwnershipNesting-- > 1)
        return;
    Real().ReleaseThreadOwnership();
    m_Serialize = true;
    WriteCommand(kGfxCmd_ReleaseThreadOwnership);
    SubmitAndWaitForCompletion();
}

bool GfxDeviceClient::CaptureScreenshot(int x, int y, int width, int height, uint8_t* rgba32)
{
    if (!m_Serialize)
        return Real().CaptureScreenshot(x, y, width, height, rgba32);
    bool success = false;
    WriteCommand(kGfxCmd_CaptureScreenshot);
    GfxCmdCaptureScreenshot args = {x, y, width, height, rgba32, &success};
    Write(args);
    SubmitAndWaitForCompletion();
    return success;
}

bool GfxDeviceClient::ReadbackImage(ImageReference& image, int x, int y, int width, int height, int destX, int destY)
{
    if (!m_Serialize)
        return Real().ReadbackImage(image, x, y, width, height, destX, destY);
    bool success = false;
    WriteCommand(kGfxCmd_ReadbackImage);
    GfxCmdReadbackImage args = {&image, {x, y, width, height, destX, destY}, &success};
    Write(args);
    SubmitAndWaitForCompletion();
    return success;
}

void GfxDeviceClient::GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y,
                                            int width, int height)
{
    if (!m_Serialize)
    {
        Real().GrabIntoRenderTexture(RenderSurfaceHandle(RealSurfaceOf(color.object)),
                                     RenderSurfaceHandle(RealSurfaceOf(depth.object)), x, y, width, height);
        return;
    }
    WriteCommand(kGfxCmd_GrabIntoRenderTexture);
    GfxCmdGrabIntoRenderTexture args = {color.object, depth.object, x, y, width, height};
    Write(args);
    SubmitCommands();
}

void GfxDeviceClient::SetActiveContext(void* context)
{
    if (!m_Serialize)
    {
        Real().SetActiveContext(context);
        WrapSurface(m_BackBufferColorWrapper, Real().GetBackBufferColorSurface());
        WrapSurface(m_BackBufferDepthWrapper, Real().GetBackBufferDepthSurface());
        return;
    }
    WriteCommand(kGfxCmd_SetActiveContext);
    WritePointer(context);
    WritePointer(&m_BackBufferColorWrapper);
    WritePointer(&m_BackBufferDepthWrapper);
    SubmitAndWaitForCompletion();
}

// ---------------------------------------------------------------------------
// Statistics

void GfxDeviceClient::ResetFrameStats()
{
    m_Stats.ResetClientStats();
    if (m_Serialize)
        WriteCommand(kGfxCmd_ResetFrameStats);
    else
        Real().ResetFrameStats();
}

void GfxDeviceClient::BeginFrameStats()
{
    m_Stats.BeginFrameStats();
    if (m_Serialize)
    {
        WaitProfiler::accumulatedTime = 0;
        WriteCommand(kGfxCmd_BeginFrameStats);
    }
    else
    {
        Real().BeginFrameStats();
    }
}

void GfxDeviceClient::EndFrameStats()
{
    m_Stats.EndClientFrameStats();
    if (m_Serialize)
    {
        m_Stats.m_Timing.clientFrameTime -= float(double(WaitProfiler::accumulatedTime) * 1e-9);
        WriteCommand(kGfxCmd_EndFrameStats);
    }
    else
    {
        Real().EndFrameStats();
    }
}

void GfxDeviceClient::SaveDrawStats()
{
    m_SavedStats.CopyClientStats(m_Stats);
    if (m_Serialize)
        WriteCommand(kGfxCmd_SaveDrawStats);
    else
        Real().SaveDrawStats();
}

void GfxDeviceClient::RestoreDrawStats()
{
    m_Stats.CopyClientStats(m_SavedStats);
    if (m_Serialize)
        WriteCommand(kGfxCmd_RestoreDrawStats);
    else
        Real().RestoreDrawStats();
}

void GfxDeviceClient::SynchronizeStats()
{
    if (m_Threaded)
    {
        if (m_Worker != nullptr)
            m_Worker->GetLastFrameStats(m_Stats);
        WriteCommand(kGfxCmd_SynchronizeStats);
    }
    else
    {
        m_Stats.CopyAllDrawStats(Real().GetFrameStats());
    }
}

void GfxDeviceClient::SetGlobalDepthBias(float factor, float units)
{
    GfxDevice::SetGlobalDepthBias(factor, units);
    m_RenderStateDirty = true;
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetGlobalDepthBias);
        Write<float>(factor);
        Write<float>(units);
    }
    else
    {
        Real().SetGlobalDepthBias(factor, units);
    }
}

// ---------------------------------------------------------------------------
// Names, native pointers, markers

void GfxDeviceClient::SetTextureName(TextureID id, const char* name)
{
    if (!m_Serialize)
    {
        Real().SetTextureName(id, name);
        return;
    }
    MarkNotReusable();
    WriteCommand(kGfxCmd_SetTextureName);
    Write<uint32_t>(id.m_ID);
    Write<uint32_t>(uint32_t(strlen(name) + 1));
    WriteName(name);
}

void GfxDeviceClient::AsyncResourceUpload(int timeSliceMs, int bufferSizeMB, TextureID textureID)
{
    if (!m_Serialize)
    {
        Real().AsyncResourceUpload(timeSliceMs, bufferSizeMB, textureID);
        return;
    }
    MarkNotReusable();
    WriteCommand(kGfxCmd_AsyncResourceUpload);
    GfxCmdAsyncResourceUpload args = {timeSliceMs, bufferSizeMB, textureID.m_ID, 0, nullptr, 0};
    Write(args);
}

void GfxDeviceClient::SyncAsyncResourceUpload(TextureID textureID, const AsyncFence& fence, int bufferSizeMB)
{
    if (!m_Serialize)
    {
        Real().SyncAsyncResourceUpload(textureID, fence, bufferSizeMB);
        return;
    }
    MarkNotReusable();
    WriteCommand(kGfxCmd_SyncAsyncResourceUpload);
    GfxCmdAsyncResourceUpload args = {0, bufferSizeMB, textureID.m_ID, 0, fence.instruction, fence.fence};
    Write(args);
    SubmitAndWaitForCompletion();
}

void GfxDeviceClient::SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name)
{
    if (!m_Serialize)
    {
        Real().SetRenderSurfaceName(RealSurfaceOf(surface), name);
        return;
    }
    MarkNotReusable();
    WriteCommand(kGfxCmd_SetRenderSurfaceName);
    GfxCmdSurfaceAndValue args = {surface, uint32_t(strlen(name) + 1)};
    Write(args);
    WriteName(name);
}

void GfxDeviceClient::SetBufferName(GfxBuffer* buffer, const char* name)
{
    if (!m_Serialize)
    {
        Real().SetBufferName(RealBufferOf(buffer), name);
        return;
    }
    MarkNotReusable();
    WriteCommand(kGfxCmd_SetBufferName);
    GfxCmdSurfaceAndValue args = {buffer, uint32_t(strlen(name) + 1)};
    Write(args);
    WriteName(name);
}

void GfxDeviceClient::SetGpuProgramName(GpuProgram* program, const char* name)
{
    if (!m_Serialize)
    {
        Real().SetGpuProgramName(program, name);
        return;
    }
    MarkNotReusable();
    WriteCommand(kGfxCmd_SetGpuProgramName);
    GfxCmdSurfaceAndValue args = {program, uint32_t(strlen(name) + 1)};
    Write(args);
    WriteName(name);
}

void GfxDeviceClient::SetComputeProgramName(ComputeProgramHandle handle, const char* name)
{
    if (!m_Serialize)
    {
        Real().SetComputeProgramName(RealProgramOf(handle), name);
        return;
    }
    MarkNotReusable();
    WriteCommand(kGfxCmd_SetComputeProgramName);
    GfxCmdSurfaceAndValue args = {handle.object, uint32_t(strlen(name) + 1)};
    Write(args);
    WriteName(name);
}

RenderTextureFormat GfxDeviceClient::GetDefaultRTFormat() const
{
    return m_RealDevice->GetDefaultRTFormat();
}

RenderTextureFormat GfxDeviceClient::GetDefaultHDRRTFormat() const
{
    return m_RealDevice->GetDefaultHDRRTFormat();
}

void* GfxDeviceClient::GetNativeGfxDevice()
{
    AcquireThreadOwnership();
    void* native = Real().GetNativeGfxDevice();
    ReleaseThreadOwnership();
    return native;
}

intptr_t GfxDeviceClient::GetNativeTexturePointer(TextureID id)
{
    AcquireThreadOwnership();
    const intptr_t native = Real().GetNativeTexturePointer(id);
    ReleaseThreadOwnership();
    return native;
}

void* GfxDeviceClient::GetNativeBufferPointer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return nullptr;
    AcquireThreadOwnership();
    void* native = Real().GetNativeBufferPointer(RealBufferOf(buffer));
    ReleaseThreadOwnership();
    return native;
}

void GfxDeviceClient::InsertCustomMarkerCallbackAndData(void (*callback)(int, void*), int eventID, void* data,
                                                        unsigned long size)
{
    if (!m_Serialize)
    {
        Real().InsertCustomMarkerCallbackAndData(callback, eventID, data, 0);
        return;
    }
    WriteCommand(kGfxCmd_InsertCustomMarkerCallbackAndData);
    WritePointer(reinterpret_cast<const void*>(callback));
    Write<int32_t>(eventID);
    Write<uint64_t>(size);
    if (size > 0)
        memcpy(Queue().GetWriteDataPointer(uint32_t(size), 4), data, size);
    else
        WritePointer(data);
    SubmitCommands();
}

void GfxDeviceClient::InsertCustomMarkerCallback(void (*callback)(int), int eventID)
{
    if (!m_Serialize)
    {
        Real().InsertCustomMarkerCallback(callback, eventID);
        return;
    }
    WriteCommand(kGfxCmd_InsertCustomMarkerCallback);
    WritePointer(reinterpret_cast<const void*>(callback));
    Write<int32_t>(eventID);
}

void GfxDeviceClient::InsertCustomMarker(int eventID)
{
    if (!m_Serialize)
    {
        Real().InsertCustomMarker(eventID);
        return;
    }
    WriteCommand(kGfxCmd_InsertCustomMarker);
    Write<int32_t>(eventID);
}

// ---------------------------------------------------------------------------
// Compute buffers, random-write targets, GPU fences

void GfxDeviceClient::SetComputeBufferData(GfxBuffer* buffer, const void* data, unsigned long size,
                                           unsigned long offset)
{
    if (!m_Serialize)
    {
        Real().SetComputeBufferData(RealBufferOf(buffer), data, size, offset);
        return;
    }
    MarkNotReusable();
    WriteCommand(kGfxCmd_SetComputeBufferData);
    WritePointer(buffer);
    Write<uint64_t>(size);
    Write<uint64_t>(offset);
    WriteBufferData(data, size, false);
}

void GfxDeviceClient::GetComputeBufferData(GfxBuffer* buffer, void* destination, unsigned long size,
                                           unsigned long offset)
{
    if (!m_Serialize)
    {
        Real().GetComputeBufferData(RealBufferOf(buffer), destination, size, offset);
        return;
    }
    WriteCommand(kGfxCmd_GetComputeBufferData);
    WritePointer(buffer);
    Write<uint64_t>(size);
    Write<uint64_t>(offset);
    WritePointer(destination);
    SubmitAndWaitForCompletion();
}

void GfxDeviceClient::SetComputeBufferCounterValue(GfxBuffer* buffer, uint32_t value)
{
    if (!m_Serialize)
    {
        Real().SetComputeBufferCounterValue(RealBufferOf(buffer), value);
        return;
    }
    WriteCommand(kGfxCmd_SetComputeBufferCounterValue);
    WritePointer(buffer);
    Write<uint32_t>(value);
}

void GfxDeviceClient::CopyComputeBufferCount(GfxBuffer* source, GfxBuffer* destination, uint32_t offset)
{
    if (!m_Serialize)
    {
        Real().CopyComputeBufferCount(RealBufferOf(source), RealBufferOf(destination), offset);
        return;
    }
    WriteCommand(kGfxCmd_CopyComputeBufferCount);
    WritePointer(source);
    WritePointer(destination);
    Write<uint32_t>(offset);
}

void GfxDeviceClient::SetRandomWriteTargetTexture(int index, TextureID id)
{
    m_RandomWriteTargetSet = true;
    if (!m_Serialize)
    {
        Real().SetRandomWriteTargetTexture(index, id);
        return;
    }
    WriteCommand(kGfxCmd_SetRandomWriteTargetTexture);
    Write<int32_t>(index);
    Write<uint32_t>(id.m_ID);
}

void GfxDeviceClient::SetRandomWriteTargetBuffer(int index, ComputeBufferID id)
{
    m_RandomWriteTargetSet = true;
    if (!m_Serialize)
    {
        Real().SetRandomWriteTargetBuffer(index, id);
        return;
    }
    WriteCommand(kGfxCmd_SetRandomWriteTargetBuffer);
    Write<int32_t>(index);
    Write<uint32_t>(id.m_ID);
}

void GfxDeviceClient::ClearRandomWriteTargets()
{
    m_RandomWriteTargetSet = false;
    if (m_Serialize)
        WriteCommand(kGfxCmd_ClearRandomWriteTargets);
    else
        Real().ClearRandomWriteTargets();
}

bool GfxDeviceClient::HasActiveRandomWriteTarget() const
{
    return GetGraphicsCaps().hasRandomWriteTarget && m_RandomWriteTargetSet;
}

int GfxDeviceClient::GetMultiGPUCount()
{
    return Real().GetMultiGPUCount();
}

bool GfxDeviceClient::SetDisplayTarget(uint32_t display)
{
    if (!m_Serialize)
    {
        Real().SetDisplayTarget(display);
        m_BackBufferColorWrapper.realSurface = Real().GetBackBufferColorSurface();
        m_BackBufferDepthWrapper.realSurface = Real().GetBackBufferDepthSurface();
        return true;
    }
    WriteCommand(kGfxCmd_SetDisplayTarget);
    Write<uint32_t>(display);
    WritePointer(&m_BackBufferColorWrapper);
    WritePointer(&m_BackBufferDepthWrapper);
    SubmitCommands();
    return true;
}

void GfxDeviceClient::CopyContextDataFrom(const GfxDevice* other)
{
    if (other == this)
        return;
    GfxDevice::CopyContextDataFrom(other);
    for (RenderSurfaceBase*& surface : m_ActiveColorSurfaces)
        surface = nullptr;
    m_ActiveDepthSurface = nullptr;
    m_ActiveColorCount = 0;
    if (const GfxDeviceClient* client = dynamic_cast<const GfxDeviceClient*>(other))
        m_SRGBWrite = client->m_SRGBWrite;
}

void GfxDeviceClient::CreateGPUFence(GPUFenceInternals* fence, int stage)
{
    if (!m_Serialize)
    {
        Real().CreateGPUFence(fence, stage);
        return;
    }
    const GPUFencePoolHooks& fences = GetGPUFencePoolHooks();
    if (fences.retainFence != nullptr)
        fences.retainFence(fence);
    WriteCommand(kGfxCmd_CreateGPUFence);
    WritePointer(fence);
    Write<int32_t>(stage);
    SubmitCommands();
}

void GfxDeviceClient::WaitOnGPUFence(GPUFenceInternals* fence, int stage)
{
    if (!m_Serialize)
    {
        Real().WaitOnGPUFence(fence, stage);
        return;
    }
    const GPUFencePoolHooks& fences = GetGPUFencePoolHooks();
    if (fences.retainFence != nullptr)
        fences.retainFence(fence);
    WriteCommand(kGfxCmd_WaitOnGPUFence);
    WritePointer(fence);
    Write<int32_t>(stage);
}

void GfxDeviceClient::CopyTexture(TextureID source, int sourceElement, int sourceMip, int sourceMipCount,
                                  TextureID destination, int destinationElement, int destinationMip,
                                  int destinationMipCount)
{
    if (!GateTS())
    {
        Real().CopyTexture(source, sourceElement, sourceMip, sourceMipCount, destination, destinationElement,
                           destinationMip, destinationMipCount);
        return;
    }
    MarkNotReusable();
    WriteCommand(kGfxCmd_CopyTextureElement);
    GfxCmdCopyTextureElement args = {source.m_ID, sourceElement, sourceMip, sourceMipCount, destination.m_ID,
                                     destinationElement, destinationMip, destinationMipCount};
    Write(args);
}

void GfxDeviceClient::CopyTexture(TextureID source, int sourceElement, int sourceMip, int sourceMipCount, int x, int y,
                                  int width, int height, TextureID destination, int destinationElement,
                                  int destinationMip, int destinationMipCount, int destinationX, int destinationY)
{
    if (!GateTS())
    {
        Real().CopyTexture(source, sourceElement, sourceMip, sourceMipCount, x, y, width, height, destination,
                           destinationElement, destinationMip, destinationMipCount, destinationX, destinationY);
        return;
    }
    MarkNotReusable();
    WriteCommand(kGfxCmd_CopyTextureRegion);
    GfxCmdCopyTextureRegion args = {source.m_ID, sourceElement, sourceMip, sourceMipCount, x, y, width, height,
                                    destination.m_ID, destinationElement, destinationMip, destinationMipCount,
                                    destinationX, destinationY};
    Write(args);
}

void GfxDeviceClient::InsertPluginTextureUpdateCallback(void (*callback)(int, void*),
                                                        VorlaRenderingExtTextureUpdateParams& params)
{
    if (!m_Serialize)
    {
        Real().InsertPluginTextureUpdateCallback(callback, params);
        return;
    }
    WriteCommand(kGfxCmd_InsertPluginTextureUpdateCallback);
    WritePointer(reinterpret_cast<const void*>(callback));
    Write(params);
    SubmitCommands();
}

void GfxDeviceClient::InsertCustomBlitCallbackAndData(void (*callback)(int, void*),
                                                      VorlaRenderingExtCustomBlitParams& params)
{
    if (!m_Serialize)
    {
        VorlaRenderingExtCustomBlitParams real = params;
        real.destination = RealSurfaceOf(static_cast<RenderSurfaceBase*>(params.destination));
        Real().InsertCustomBlitCallbackAndData(callback, real);
        return;
    }
    WriteCommand(kGfxCmd_InsertCustomBlitCallbackAndData);
    WritePointer(reinterpret_cast<const void*>(callback));
    Write(params);
    SubmitCommands();
}

// ---------------------------------------------------------------------------
// Compute programs

ComputeProgramHandle GfxDeviceClient::CreateComputeProgram(const unsigned char* code, unsigned long size)
{
    ComputeProgramCell* cell = VORLA_NEW(ComputeProgramCell, kMemGfxThread)();
    if (!m_Serialize)
    {
        cell->realProgram = Real().CreateComputeProgram(code, size).object;
        return ComputeProgramHandle(cell);
    }
    MarkNotReusable();
    WriteCommand(kGfxCmd_CreateComputeProgram);
    WritePointer(cell);
    Write<uint64_t>(size);
    Queue().WriteStreamingData(code, uint32_t(size), 4, kStreamChunkSize);
    return ComputeProgramHandle(cell);
}

void GfxDeviceClient::DestroyComputeProgram(ComputeProgramHandle& handle)
{
    ComputeProgramCell* cell = static_cast<ComputeProgramCell*>(handle.object);
    if (cell == nullptr)
        return;
    handle.Reset();
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_DestroyComputeProgram);
        WritePointer(cell);
        return;
    }
    ComputeProgramHandle real(cell->realProgram);
    Real().DestroyComputeProgram(real);
    VORLA_DELETE(cell, kMemGfxThread);
}

void GfxDeviceClient::ResolveComputeProgramResources(ComputeProgramHandle handle, ComputeShaderKernel& kernel,
                                                     dynamic_array<ComputeShaderCB>& constantBuffers,
                                                     dynamic_array<ComputeShaderParam>& parameters, bool flag)
{
    if (!handle.IsValid())
        return;
    if (!m_Serialize)
    {
        Real().ResolveComputeProgramResources(RealProgramOf(handle), kernel, constantBuffers, parameters, flag);
        return;
    }
    WriteCommand(kGfxCmd_ResolveComputeProgramResources);
    GfxCmdResolveComputeProgramResources args = {handle.object, &kernel, &constantBuffers, &parameters,
                                                 uint8_t(flag ? 1 : 0)};
    Write(args);
    SubmitAndWaitForCompletion();
}

void GfxDeviceClient::SetComputeProgram(ComputeProgramHandle handle)
{
    if (!m_Serialize)
    {
        Real().SetComputeProgram(RealProgramOf(handle));
        return;
    }
    WriteCommand(kGfxCmd_SetComputeProgram);
    WritePointer(handle.object);
}

void GfxDeviceClient::DispatchComputeProgram(ComputeProgramHandle handle, unsigned int x, unsigned int y,
                                             unsigned int z)
{
    if (!m_Serialize)
    {
        Real().DispatchComputeProgram(RealProgramOf(handle), x, y, z);
        return;
    }
    WriteCommand(kGfxCmd_DispatchComputeProgram);
    WritePointer(handle.object);
    Write<uint32_t>(x);
    Write<uint32_t>(y);
    Write<uint32_t>(z);
}

void GfxDeviceClient::DispatchComputeProgram(ComputeProgramHandle handle, ComputeBufferID arguments,
                                             unsigned int offset)
{
    if (!m_Serialize)
    {
        Real().DispatchComputeProgram(RealProgramOf(handle), arguments, offset);
        return;
    }
    WriteCommand(kGfxCmd_DispatchComputeProgramIndirect);
    WritePointer(handle.object);
    Write<uint32_t>(arguments.m_ID);
    Write<uint32_t>(offset);
}

void GfxDeviceClient::SetTargetQueueType(ComputeQueueType type)
{
    if (!m_Serialize)
    {
        Real().SetTargetQueueType(type);
        return;
    }
    WriteCommand(kGfxCmd_SetTargetQueueType);
    Write<uint32_t>(uint32_t(type));
}

// Compute constant buffers: one cell per buffer, handed out at once; the
// render thread puts the real handle in it.
void GfxDeviceClient::CreateComputeConstantBuffers(unsigned int count, const unsigned int* sizes,
                                                   ConstantBufferHandle* handles)
{
    for (unsigned int i = 0; i < count; ++i)
    {
        ComputeConstantBufferCell* cell = VORLA_NEW(ComputeConstantBufferCell, kMemGfxThread)();
        cell->size = sizes[i];
        handles[i] = ConstantBufferHandle(cell);
    }
    if (!m_Serialize)
    {
        dynamic_array<ConstantBufferHandle> real(count, kMemTempAlloc);
        Real().CreateComputeConstantBuffers(count, sizes, real.data());
        for (unsigned int i = 0; i < count; ++i)
            static_cast<ComputeConstantBufferCell*>(handles[i].object)->realBuffer = real[i];
        return;
    }
    WriteCommand(kGfxCmd_CreateComputeConstantBuffers);
    Write<uint32_t>(count);
    for (unsigned int i = 0; i < count; ++i)
        WritePointer(handles[i].object);
}

void GfxDeviceClient::DestroyComputeConstantBuffers(unsigned int count, ConstantBufferHandle* handles)
{
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_DestroyComputeConstantBuffers);
        Write<uint32_t>(count);
        for (unsigned int i = 0; i < count; ++i)
            WritePointer(handles[i].object);
    }
    else
    {
        dynamic_array<ConstantBufferHandle> real(count, kMemTempAlloc);
        for (unsigned int i = 0; i < count; ++i)
            real[i] = RealConstantBufferOf(handles[i]);
        Real().DestroyComputeConstantBuffers(count, real.data());
        for (unsigned int i = 0; i < count; ++i)
        {
            ComputeConstantBufferCell* cell = static_cast<ComputeConstantBufferCell*>(handles[i].object);
            if (cell != nullptr)
                VORLA_DELETE(cell, kMemGfxThread);
        }
    }
    for (unsigned int i = 0; i < count; ++i)
        handles[i].Reset();
}

void GfxDeviceClient::UpdateComputeConstantBuffers(unsigned int count, ConstantBufferHandle* handles,
                                                   unsigned int dirtyMask, unsigned long dataSize,
                                                   const unsigned char* data, const unsigned int* sizes,
                                                   const unsigned int* offsets, const int* bindPoints)
{
    if (count == 0)
        return;
    if (!m_Serialize)
    {
        dynamic_array<ConstantBufferHandle> real(count, kMemTempAlloc);
        for (unsigned int i = 0; i < count; ++i)
            real[i] = RealConstantBufferOf(handles[i]);
        Real().UpdateComputeConstantBuffers(count, real.data(), dirtyMask, dataSize, data, sizes, offsets, bindPoints);
        return;
    }
    WriteCommand(kGfxCmd_UpdateComputeConstantBuffers);
    Write<uint32_t>(count);
    Write<uint32_t>(dirtyMask);
    for (unsigned int i = 0; i < count; ++i)
    {
        const GfxCmdComputeConstantBuffer entry = {handles[i].object, sizes[i], offsets[i], bindPoints[i]};
        Write(entry);
    }
    const uint64_t sent = data != nullptr ? dataSize : 0;
    Write<uint64_t>(sent);
    Queue().WriteStreamingData(data, uint32_t(sent), 4, kStreamChunkSize);
}

void GfxDeviceClient::UpdateComputeResources(unsigned int textureCount, const TextureID* textures,
                                             const TextureDimension* dimensions, const int* textureBinds,
                                             const unsigned int* samplers, unsigned int bufferCount,
                                             const ComputeBufferID* buffers, const int* bufferBinds,
                                             const ComputeBufferCounter* bufferCounters,
                                             unsigned int randomWriteCount, const ComputeBufferID* randomWrites,
                                             const int* randomWriteBinds,
                                             const ComputeBufferCounter* randomWriteCounters)
{
    if (!m_Serialize)
    {
        Real().UpdateComputeResources(textureCount, textures, dimensions, textureBinds, samplers, bufferCount,
                                      buffers, bufferBinds, bufferCounters, randomWriteCount, randomWrites,
                                      randomWriteBinds, randomWriteCounters);
        return;
    }
    WriteCommand(kGfxCmd_UpdateComputeResources);
    Write<uint32_t>(textureCount);
    for (unsigned int i = 0; i < textureCount; ++i)
        Write(GfxCmdComputeTexture{textures[i].m_ID, uint32_t(dimensions[i]), textureBinds[i]});
    // One sampler value per texture.
    Write<uint32_t>(textureCount);
    for (unsigned int i = 0; i < textureCount; ++i)
        Write<uint32_t>(samplers[i]);
    Write<uint32_t>(bufferCount);
    for (unsigned int i = 0; i < bufferCount; ++i)
        Write(GfxCmdComputeBufferBinding{buffers[i].m_ID, bufferBinds[i], bufferCounters[i].bindIndex,
                                         bufferCounters[i].offset});
    Write<uint32_t>(randomWriteCount);
    for (unsigned int i = 0; i < randomWriteCount; ++i)
        Write(GfxCmdComputeBufferBinding{randomWrites[i].m_ID, randomWriteBinds[i],
                                         randomWriteCounters[i].bindIndex, randomWriteCounters[i].offset});
}

// ---------------------------------------------------------------------------
// GPU skinning

GPUSkinPoseBuffer* GfxDeviceClient::CreateGPUSkinPoseBuffer()
{
    ThreadedGPUSkinPoseBuffer* buffer = VORLA_NEW(ThreadedGPUSkinPoseBuffer, kMemGfxThread)();
    if (!m_Threaded)
    {
        buffer->realBuffer = Real().CreateGPUSkinPoseBuffer();
        return buffer;
    }
    WriteCommand(kGfxCmd_CreateGPUSkinPoseBuffer);
    WritePointer(buffer);
    SubmitCommands();
    return buffer;
}

void GfxDeviceClient::DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    ThreadedGPUSkinPoseBuffer* wrapper = static_cast<ThreadedGPUSkinPoseBuffer*>(buffer);
    if (m_Threaded)
    {
        WriteCommand(kGfxCmd_DeleteGPUSkinPoseBuffer);
        WritePointer(wrapper);
        SubmitCommands();
        return;
    }
    if (wrapper->realBuffer != nullptr)
        Real().DeleteGPUSkinPoseBuffer(wrapper->realBuffer);
    VORLA_DELETE(wrapper, kMemGfxThread);
}

void GfxDeviceClient::UpdateSkinPoseBuffer(GPUSkinPoseBuffer* buffer, SkinMeshInfo* info)
{
    ThreadedGPUSkinPoseBuffer* wrapper = static_cast<ThreadedGPUSkinPoseBuffer*>(buffer);
    wrapper->boneCount = info != nullptr ? info->boneCount : 0;
    if (!m_Threaded)
    {
        Real().UpdateSkinPoseBuffer(wrapper->realBuffer, info);
        return;
    }
    WriteCommand(kGfxCmd_UpdateSkinPoseBuffer);
    WritePointer(wrapper);
    WritePointer(info);
    SubmitCommands();
}

void GfxDeviceClient::SkinOnGPU(const VertexStreamSource& source, GfxBuffer* skin, GPUSkinPoseBuffer* pose,
                                GfxBuffer* destination, int vertexCount, int bonesPerVertex, ShaderChannelMask channels,
                                bool flush)
{
    if (!m_Threaded)
    {
        VertexStreamSource real = source;
        real.buffer = RealBufferOf(source.buffer);
        Real().SkinOnGPU(real, RealBufferOf(skin), RealPoseBufferOf(pose), RealBufferOf(destination), vertexCount,
                         bonesPerVertex, channels, flush);
        return;
    }
    WriteCommand(kGfxCmd_SkinOnGPU);
    GfxCmdSkinOnGPU args = {source.buffer, source.stride, skin, pose, destination, vertexCount, bonesPerVertex,
                            channels, uint8_t(flush ? 1 : 0)};
    Write(args);
    SubmitCommands();
}

// ---------------------------------------------------------------------------
// Threaded vertex declarations

VertexDeclaration* ThreadedVertexDeclaration::GetRealDeclaration(GfxDevice& realDevice)
{
    if (m_Real == nullptr)
        m_Real = realDevice.GetVertexDeclaration(m_Channels);
    return m_Real;
}

ThreadedVertexDeclarationCache* ThreadedVertexDeclarationCache::s_VertDeclCache = nullptr;
std::atomic<int> ThreadedVertexDeclarationCache::s_Users{0};

namespace
{
Mutex s_VertDeclCacheMutex;
}

ThreadedVertexDeclarationCache& ThreadedVertexDeclarationCache::AddUser()
{
    Mutex::AutoLock lock(s_VertDeclCacheMutex);
    if (s_Users.fetch_add(1) == 0)
        s_VertDeclCache = VORLA_NEW(ThreadedVertexDeclarationCache, kMemGfxDevice)();
    return *s_VertDeclCache;
}

void ThreadedVertexDeclarationCache::RemoveUser()
{
    Mutex::AutoLock lock(s_VertDeclCacheMutex);
    if (s_Users.fetch_sub(1) == 1)
        VORLA_DELETE(s_VertDeclCache, kMemGfxDevice);
}

VertexDeclaration* ThreadedVertexDeclarationCache::CreateVertexDeclaration(const VertexChannelsInfo& info)
{
    return VORLA_NEW(ThreadedVertexDeclaration, kMemGfxThread)(info);
}

void ThreadedVertexDeclarationCache::DestroyVertexDeclaration(VertexDeclaration* declaration)
{
    VORLA_DELETE(declaration, kMemGfxThread);
}
