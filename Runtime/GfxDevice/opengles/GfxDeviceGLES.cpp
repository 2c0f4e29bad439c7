/*
 * Runs the GL device: start-up and shutdown, context switches, frame boundaries, buffer writes,
 * debug names and the hook that creates the device. Init makes the GL context, the context table
 * and the wrapper, then enters the engine's context through SetActiveContext, which later switches
 * use too. Drawing targets come from the current context's framebuffer manager, so that switch has
 * to precede any use of GetFramebuffer. Buffer writes go through EnsureBuffer, which picks the GL
 * storage, and then through either a mapped range or a staging copy.
 */
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GpuProgramFactoryGLES.h"

#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/BufferGLES.h"
#include "Runtime/GfxDevice/opengles/ContextGLES.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/DeviceStateGLES.h"
#include "Runtime/GfxDevice/opengles/FrameBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GfxContextGLES.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"
#include "Runtime/GfxDevice/opengles/RenderStateGLES.h"
#include "Runtime/GfxDevice/opengles/TexturesGLES.h"
#include "Runtime/GfxDevice/opengles/TransformFeedbackSkinningGLES.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/PluginInterface/PluginInterface.h"

#include <algorithm>

// Holds the level last passed to Init, also when that Init failed.
int g_RequestedGLLevel = kGfxLevelUninitialized;

namespace
{
// Set by Init once a GL context exists, not by the constructor, so a device whose creation failed
// early never shows up here.
GfxDeviceGLES* s_Device = nullptr;
// The default framebuffer's stereo draw buffers (desktop GL names).
constexpr GLenum kBackLeft = 0x0402;
constexpr GLenum kBackRight = 0x0403;
} // namespace

GfxFramebufferGLES& GfxDeviceGLES::GetFramebuffer()
{
    // Dereferences without a check: a context must have been made current first, which Init does
    // through SetActiveContext.
    return *m_Context->GetFramebuffer();
}

GfxDeviceGLES* GetRealGfxDeviceGLES()
{
    return s_Device;
}

GfxDeviceGLES::GfxDeviceGLES()
    : GfxThreadableDevice(kMemGfxDevice), m_PendingMipGens(kMemGfxDevice), m_StereoGlobalsBuffers(kMemGfxDevice),
      m_OverrideValues(kMemGfxDevice)
{
}

GfxDeviceGLES::~GfxDeviceGLES()
{
    // The context has to be current on this thread before the GL objects below can be deleted.
    // Plug-ins hear of the shutdown while those objects still exist, and the context itself is
    // destroyed last.
    ContextGLES::Acquire();
    PluginsSetGraphicsDevice(nullptr, m_Renderer, kGfxDeviceEventShutdown);
    // Null when Init returned before making the context table; there is then nothing of this
    // device's to release in GL.
    if (m_Context != nullptr)
    {
        TransformFeedbackSkinning::CleanupTransformFeedbackShaders();
        EndGeometryJobFrame();
        CleanupSharedBuffers();
        m_ConstantBuffers.Clear();
        DeleteDynamicVBO();
        ReleaseBufferManagerGLES();
        m_VertexDeclarations.Clear();
        if (GetGraphicsCapsGLES().hasSamplerObject)
            for (GLuint& sampler : m_State.samplers)
                if (sampler != 0)
                {
                    m_Api.glDeleteSamplers(1, &sampler);
                    sampler = 0;
                }
        VORLA_DELETE(m_Context, kMemGfxDevice);
        // They lived in the context's framebuffers.
        m_BackBufferColor = m_BackBufferDepth = nullptr;
    }
    if (m_State.api == &m_Api)
        gles::ClearRenderStates(m_State);
    if (g_DeviceStateGLES == &m_State)
        g_DeviceStateGLES = nullptr;
    if (s_Device == this)
        s_Device = nullptr;
    ContextGLES::Destroy();
}

bool GfxDeviceGLES::Init(int level)
{
    g_RequestedGLLevel = level;
    // Every level but kGfxLevelES2 asks for 3, the desktop core levels included.
    const int api = level == kGfxLevelES2 ? 2 : 3;
    const bool created = ContextGLES::Create(api);
    // Every step from here on calls GL: without a current context there is
    // no device.
    if (!created || GetCurrentContextGLES() == gl::kNoContext)
        return false;
    if (level == kGfxLevelES2)
        m_Renderer = kGfxRendererOpenGLES20;
    else if (level >= kGfxLevelES3 && level <= kGfxLevelES31AEP)
        m_Renderer = kGfxRendererOpenGLES3x;
    else if (IsGfxLevelCore(level))
        m_Renderer = kGfxRendererOpenGLCore;
    // SetActiveContext below uses the context table, the wrapper and the state together, so all
    // three are set up before it. Passing the engine handle registers the first instance, which
    // becomes the master and brings the framebuffer manager.
    g_DeviceStateGLES = &m_State;
    m_Context = VORLA_NEW(GfxContextGLES, kMemGfxDevice)();
    m_Api.Init(GetCurrentContextGLES(), level);
    m_State.api = &m_Api;
    s_Device = this;
    SetActiveContext(reinterpret_cast<void*>(GfxContextGLES::kEngineContext));
    // The version is the context's own; the level may be lower.
    const GraphicsCaps& caps = GetGraphicsCaps();
    printf_console("OPENGL LOG: Creating OpenGL%s%d.%d graphics device ; Context level %s ; Context handle %d\n",
                   IsGfxLevelES(level) ? " ES " : " ", caps.gles.majorVersion, caps.gles.minorVersion,
                   GetGfxDeviceLevelString(level), static_cast<int>(m_Api.GetContext()));
    gles::InitCommonState(*m_Context, m_State);
    InvalidateState();
    m_PrepareShadersOnCallingSide = true;
    m_GlobalDepthBiasFactor = 0.0f;
    m_GlobalDepthBiasUnits = 0.0f;
    m_UserBackfaceMode = false;
    m_RenderStateDirty = true;
    m_SinglePassStereoSupport.InitSinglePassStereoSupport(this, this);
    CreateDefaultVertexBuffers();
    // Sent as the last step, so that a plug-in reacting to the event finds the default buffers and
    // the state already set up.
    PluginsSetGraphicsDevice(nullptr, m_Renderer, kGfxDeviceEventInitialize);
    return true;
}

int GfxDeviceGLES::GetDeviceLevel() const
{
    return GetGraphicsCaps().gles.featureLevel;
}

void GfxDeviceGLES::BeforePluginRender()
{
    // Render targets are bound lazily. Without this the plug-in would draw into whatever
    // framebuffer was bound before the pending change.
    GetFramebuffer().Prepare();
    CheckErrorGLES(&m_Api, "OPENGL NATIVE PLUG-IN ERROR", __FILE__, __LINE__);
}

void GfxDeviceGLES::AfterPluginRender()
{
    CheckErrorGLES(&m_Api, "OPENGL NATIVE PLUG-IN ERROR", __FILE__, __LINE__);
    // The plug-in calls GL directly, so what the device remembers of the GL state may no longer
    // hold.
    InvalidateState();
}

void GfxDeviceGLES::RenderTargetBarrier()
{
    const GraphicsCapsGLES& caps = GetGraphicsCapsGLES();
    // Overlapping advanced blends need a barrier between them unless the hardware is coherent, in
    // which case GL orders them itself.
    if (caps.hasBlendAdvanced && !caps.hasBlendAdvancedCoherent && m_Api.glBlendBarrier != nullptr)
        m_Api.glBlendBarrier();
}

void GfxDeviceGLES::SetActiveContext(void* context)
{
    // The argument is a context handle carried in a pointer, never an address to read. The switch
    // comes first because the steps after it, such as making the queued mips, issue GL calls that
    // must land in the new context.
    m_Context->MakeCurrent(m_Api, reinterpret_cast<gl::ContextHandle>(context));
    gles::Invalidate(*m_Context, m_State);
    ProcessPendingMipGens();
    ActiveContextFramebufferChanged();
}

void GfxDeviceGLES::AcquireThreadOwnership()
{
    ContextGLES::Acquire();
}

void GfxDeviceGLES::ReleaseThreadOwnership()
{
    // Commands still queued in this context are pushed to GL before another thread may take it
    // over. A lost context has nothing worth flushing.
    if (IsValidState())
        m_Api.Submit(gl::kSubmitFlush);
    ContextGLES::Release();
}

void GfxDeviceGLES::BeginFrame()
{
    m_InsideFrame = true;
    m_RenderStateDirty = true;
    // The previous frame's contents need not be loaded.
    GetFramebuffer().Activate(GfxFramebufferGLES::kBackBuffer, true);
}

void GfxDeviceGLES::EndFrame()
{
    GfxFramebufferGLES& framebuffer = GetFramebuffer();
    // A frame that drew nothing never bound its back buffer: without the
    // bind's load clear the shell would present whatever the buffer held.
    // Without the shell's surfaces there is nothing to present or bind.
    if (framebuffer.IsBackBufferPending() && framebuffer.HasShellBackBuffer())
        framebuffer.Prepare();
    // Depth and stencil are not presented, so dropping them spares tile-based GPUs from writing
    // them to memory. It comes after the Prepare above, since it acts only when the back buffer is
    // bound.
    framebuffer.TryInvalidateDepthStencilBuffer(true, false);
    GetBufferManagerGLES().AdvanceFrame();
    EndFrameTextureUploads();
    m_InsideFrame = false;
    m_RenderStateDirty = true;
}

void GfxDeviceGLES::PresentFrame()
{
    ContextGLES::Present();
}

bool GfxDeviceGLES::IsValidState()
{
    return ContextGLES::IsValid();
}

bool GfxDeviceGLES::HandleInvalidState()
{
    bool reload = false;
    if (!ContextGLES::HandleInvalidState(&reload))
        return false;
    if (reload)
        ReloadResources();
    InvalidateState();
    GetFramebuffer().UpdateDefaultFramebufferViewport();
    return true;
}

void GfxDeviceGLES::ReloadResources()
{
    GetBufferManagerGLES().InvalidateAll();
    TransformFeedbackSkinning::CleanupTransformFeedbackShaders();
    DeleteDynamicVBO();
    GetDynamicVBO();
    CommonReloadResources(7);
    m_Context->Invalidate(m_Api);
    InvalidateState();
}

void GfxDeviceGLES::Flush()
{
    m_Api.Submit(gl::kSubmitFlush);
}

void GfxDeviceGLES::FinishRendering()
{
    m_Api.Submit(gl::kSubmitFinish);
}

void GfxDeviceGLES::SetStereoTarget(StereoscopicEye eye)
{
    GfxFramebufferGLES& framebuffer = GetFramebuffer();
    // The draw buffer is state of the framebuffer named in the call, so the back buffer is made
    // current before its name is read. Any eye other than the left one gets the right buffer.
    framebuffer.MakeCurrentFramebuffer(GfxFramebufferGLES::kBackBuffer);
    const GLenum buffer = eye == kStereoscopicEyeLeft ? kBackLeft : kBackRight;
    m_Api.BindFramebufferDrawBuffers(framebuffer.GetCurrentFramebufferName(), 1, &buffer);
}

void GfxDeviceGLES::EndStereoEye(StereoscopicEye)
{
    // Unlike EndFrame, this does not require the back buffer to be bound, as an eye may be drawn
    // into another target.
    GetFramebuffer().TryInvalidateDepthStencilBuffer(false, false);
}

void GfxDeviceGLES::AddPendingMipGen(RenderSurfaceBase* surface)
{
    // The queue keeps the bare pointer until the next SetActiveContext. A surface destroyed before
    // that must be taken out with CancelPendingMipGen, or the processing would read freed memory.
    m_PendingMipGens.push_back(surface);
}

void GfxDeviceGLES::CancelPendingMipGen(RenderSurfaceBase* surface)
{
    // Removes every entry of the surface, as it may have been queued more than once.
    m_PendingMipGens.erase(std::remove(m_PendingMipGens.begin(), m_PendingMipGens.end(), surface), m_PendingMipGens.end());
}

void GfxDeviceGLES::ProcessPendingMipGens()
{
    for (RenderSurfaceBase* surface : m_PendingMipGens)
        GenerateRenderSurfaceMips(surface);
    m_PendingMipGens.clear_dealloc_none();
}

void GfxDeviceGLES::GenerateRenderSurfaceMips(RenderSurfaceBase* surface)
{
    // Null surfaces and those without a GL texture, such as renderbuffers, are passed over.
    const GLESTexture* record = surface != nullptr ? gles::QueryTexture(surface->textureID) : nullptr;
    if (record != nullptr && record->texture != 0)
        m_Api.GenerateMipmap(record->texture, record->target);
}

DynamicVBO* GfxDeviceGLES::CreateDynamicVBO()
{
    return VORLA_NEW(GenericDynamicVBO, kMemGfxDevice)(*this, kGfxBufferModeDynamic, 0, 0);
}

GfxBuffer* GfxDeviceGLES::CreateBuffer(const GfxBufferDesc& desc, const void* initialData, GfxUpdateBufferFlags)
{
    BufferGLES* buffer = VORLA_NEW(BufferGLES, kMemGfxDevice)(desc, initialData);
    if (initialData != nullptr)
        m_Stats.AddBufferUpload(static_cast<uint32_t>(desc.target), desc.size);
    OnCreateBuffer(buffer);
    return buffer;
}

void GfxDeviceGLES::DeleteBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    OnDeleteBuffer(buffer);
    // Copied out first because the description dies with the buffer, while the ID is given back
    // after the deletion.
    const ComputeBufferID computeID = buffer->desc.computeID;
    const bool compute = (static_cast<uint32_t>(buffer->desc.target) & BufferGLES::kComputeTargetMask) != 0;
    VORLA_DELETE(buffer, kMemGfxDevice);
    if (compute)
        FreeComputeBufferID(computeID);
}

void GfxDeviceGLES::EnsureBuffer(BufferGLES& buffer, size_t size)
{
    DataBufferGLES* data = buffer.GetDataBuffer();
    const int usage = buffer.GetUsage();
    // Storage is replaced when it is too small or when writing to it would wait for the GPU. With
    // 256 bytes held, a request for 200 keeps them if no stall threatens, and one for 300 takes
    // another buffer. The old contents are not copied over, so a caller must not count on them
    // after this.
    if (data != nullptr && (data->GetSize() < size || BufferUpdateCausesStallGLES(data)))
    {
        data->Release();
        data = nullptr;
    }
    if (data == nullptr)
        data = GetBufferManagerGLES().AcquireBuffer(size, usage,
                                                    (static_cast<uint32_t>(buffer.desc.target) & BufferGLES::kComputeTargetMask) != 0);
    if (usage == DataBufferGLES::kGPUWrittenVertex)
        data->EnsureStorage(size);
    buffer.SetDataBuffer(data);
}

void GfxDeviceGLES::UpdateBuffer(GfxBuffer* buffer, const void* data, GfxUpdateBufferFlags)
{
    BufferGLES& gles = static_cast<BufferGLES&>(*buffer);
    // The whole buffer is rewritten, so it does not matter if its old contents are lost to a
    // replacement.
    EnsureBuffer(gles, gles.GetBufferSize());
    gles.GetDataBuffer()->Upload(0, gles.GetBufferSize(), data);
    m_Stats.AddBufferUpload(static_cast<uint32_t>(buffer->desc.target), buffer->GetBufferSize());
}

void* GfxDeviceGLES::BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size)
{
    BufferGLES& gles = static_cast<BufferGLES&>(*buffer);
    BufferGLES::WriteState& write = gles.GetWriteState();
    const size_t whole = gles.GetBufferSize();
    // Size 0 stands for the rest of the buffer: with 1024 bytes and offset 256 it becomes 768. An
    // offset at or past the end leaves it 0.
    if (size == 0)
        size = offset < whole ? whole - offset : 0;
    const GraphicsCapsGLES& caps = GetGraphicsCapsGLES();
    if (caps.hasMapbufferRange)
    {
        GLbitfield access = 0;
        if (gles.desc.mode == kGfxBufferModeDynamic)
        {
            // A dynamic write gives up all earlier contents, so the storage need reach only to the
            // end of this write. The mapping can be unsynchronized because EnsureBuffer has just
            // swapped out storage whose update would stall.
            EnsureBuffer(gles, offset + size);
            access = GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT | GL_MAP_FLUSH_EXPLICIT_BIT | GL_MAP_UNSYNCHRONIZED_BIT;
        }
        else if (gles.desc.mode == kGfxBufferModeCircular)
        {
            // Circular writes append behind data the GPU may still be reading, so at other offsets
            // the storage must stay the same and the mapping must not invalidate it. Only the wrap
            // to offset 0 may switch storage. GL does not synchronize here, so a caller must not
            // write again over a range used since the last wrap.
            if (offset == 0)
                EnsureBuffer(gles, whole);
            access = GL_MAP_WRITE_BIT | GL_MAP_FLUSH_EXPLICIT_BIT | GL_MAP_UNSYNCHRONIZED_BIT;
        }
        else
            return nullptr;
        // Dynamic and circular buffers get this far; the other modes got null above, with their
        // write state untouched, and must not go on to EndBufferWrite.
        write.offset = offset;
        write.mapped = true;
        return gles.GetDataBuffer()->Map(offset, size, access);
    }
    // The staging copy spans the whole buffer, so that offsets agree on both sides: a write at 64
    // goes to staging byte 64 and is uploaded from there to byte 64.
    if (write.staging.size() < whole)
        write.staging.resize_uninitialized(whole);
    write.offset = offset;
    write.mapped = false;
    return write.staging.data() + offset;
}

void GfxDeviceGLES::EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten)
{
    BufferGLES& gles = static_cast<BufferGLES&>(*buffer);
    BufferGLES::WriteState& write = gles.GetWriteState();
    if (write.mapped)
    {
        DataBufferGLES* data = gles.GetDataBuffer();
        // The flushed range counts from the start of the mapping, hence 0 and not write.offset.
        // The mapping asked for explicit flushes, so bytes beyond bytesWritten are not guaranteed
        // to reach the buffer, and the flush has to come before the unmap.
        data->FlushMappedRange(0, bytesWritten);
        data->Unmap();
        write.mapped = false;
    }
    else
    {
        EnsureBuffer(gles, write.offset + bytesWritten);
        gles.GetDataBuffer()->Upload(write.offset, bytesWritten, write.staging.data() + write.offset);
        // An immutable buffer empties its staging copy after the upload; the other modes keep
        // theirs for the next write.
        if (gles.desc.mode == kGfxBufferModeImmutable)
            write.staging.clear();
    }
    m_Stats.AddBufferUpload(static_cast<uint32_t>(buffer->desc.target), bytesWritten);
}

VertexDeclaration* GfxDeviceGLES::GetVertexDeclaration(const VertexChannelsInfo& channels)
{
    return m_VertexDeclarations.GetVertexDecl(channels);
}

void GfxDeviceGLES::UpdateConstantBuffer(CbKey key, const void* data, unsigned long size)
{
    m_ConstantBuffers.UpdateCB(key, data, static_cast<uint32_t>(size));
}

void GfxDeviceGLES::AdjustInstancingConstantBufferBindings(const CbKey* from, const CbKey* to, unsigned long count,
                                                           uint32_t value)
{
    for (unsigned long i = 0; i < count; ++i)
    {
        if (from[i] == to[i])
            continue;
        const int old = m_ConstantBuffers.FindCB(from[i]);
        int next = m_ConstantBuffers.FindCB(to[i]);
        // The upper 32 bits of a key are its size in bytes: 0x0000004000000005 asks for 64. A
        // target not yet known is created with that size and no data, so that there is something
        // to swap to.
        if (next < 0)
            next = m_ConstantBuffers.UpdateCB(to[i], nullptr, static_cast<uint32_t>(to[i] >> 32));
        // A source key that was never created has no binding to hand over.
        if (old >= 0)
            m_ConstantBuffers.SwapBind(old, next);
    }
    m_InstancingValue = value;
}

void GfxDeviceGLES::SetStereoConstantBuffers(int left, int right, int combined, unsigned long size)
{
    m_ConstantBuffers.SetStereoCBs(static_cast<uint32_t>(left), static_cast<uint32_t>(right),
                                   static_cast<uint32_t>(combined), static_cast<uint32_t>(size));
}

void GfxDeviceGLES::SetTextureName(TextureID id, const char* name)
{
    if (const GLESTexture* record = gles::QueryTexture(id))
        m_Api.DebugLabel(gl::kObjectTexture, record->texture, name);
}

void GfxDeviceGLES::SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name)
{
    if (surface == nullptr || name == nullptr || !GetGraphicsCapsGLES().hasDebugLabel || gles::IsDummySurface(surface))
        return;
    // A surface with a valid texture ID is labelled as a texture; otherwise its buffer field is
    // taken as a renderbuffer name.
    if (surface->textureID.IsValid())
        SetTextureName(surface->textureID, name);
    else
        m_Api.DebugLabel(gl::kObjectRenderbuffer, static_cast<RenderSurfaceGLES*>(surface)->buffer, name);
}

void GfxDeviceGLES::SetBufferName(GfxBuffer* buffer, const char* name)
{
    if (buffer == nullptr || name == nullptr)
        return;
    m_Api.DebugLabel(gl::kObjectBuffer, static_cast<BufferGLES*>(buffer)->GetGLName(), name);
}

void GfxDeviceGLES::SetGpuProgramName(GpuProgram* program, const char* name)
{
    if (program != nullptr && name != nullptr && program->IsSupported())
        static_cast<GlslGpuProgramGLES*>(program)->SetGpuProgramName(name);
}

RenderTextureFormat GfxDeviceGLES::GetDefaultHDRRTFormat() const
{
    // The same number serves as the format and as the index into formatCaps, so the two must
    // change together.
    return HasRenderTexture(static_cast<GraphicsFormat>(48), kMSAALevelNone, GetGraphicsCaps().formatCaps[48])
               ? kRTFormatARGBHalf
               : GetDefaultRTFormat();
}

void* GfxDeviceGLES::GetNativeBufferPointer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return nullptr;
    // The GL name itself is returned as a pointer value: name 5 comes back as address 5. It must
    // not be dereferenced, only cast back to an integer.
    return reinterpret_cast<void*>(static_cast<uintptr_t>(static_cast<BufferGLES*>(buffer)->GetGLName()));
}

int GLESDeviceLevelForRenderer(GfxDeviceRenderer renderer, int selectedAPI)
{
    switch (renderer)
    {
        case kGfxRendererOpenGLES20: return kGfxLevelES2;
        // Selections 2 to 5 are turned into a level by subtracting one, so 3 gives level 2, which
        // ties them to the numeric order of the level constants. Anything else, such as the 0 used
        // when the shell has no hook, gives kGfxLevelES31AEP.
        case kGfxRendererOpenGLES3x: return selectedAPI >= 2 && selectedAPI <= 5 ? selectedAPI - 1 : kGfxLevelES31AEP;
        case kGfxRendererOpenGLCore: return kGfxLevelCore45;
        default: return kGfxLevelUninitialized;
    }
}

GfxDevice* CreateGLESGfxDevice(GfxDeviceRenderer renderer)
{
    const GfxDeviceShellHooks& shell = GetGfxDeviceShellHooks();
    const int selected = shell.getSelectedRenderingAPI != nullptr ? shell.getSelectedRenderingAPI() : 0;
    GfxDeviceGLES* device = VORLA_NEW(GfxDeviceGLES, kMemGfxDevice)();
    // A device that failed to start is deleted here, which its destructor allows for by checking
    // what Init got to. The caller sees null and may try another renderer.
    if (!device->Init(GLESDeviceLevelForRenderer(renderer, selected)))
    {
        VORLA_DELETE(device, kMemGfxDevice);
        return nullptr;
    }
    return device;
}

void InstallGLESGfxDevice()
{
    // The current hooks are read, changed and written back, so that the entries of other backends
    // survive.
    GfxDeviceBackendHooks backends = GetGfxDeviceBackendHooks();
    backends.createGLESDevice = &CreateGLESGfxDevice;
    backends.createGLESProgram = &gles::CreateGpuProgramGLES;
    SetGfxDeviceBackendHooks(backends);
}
