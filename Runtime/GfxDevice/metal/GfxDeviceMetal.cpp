/*
 * Implements the engine's graphics device on Metal, from capability detection and construction to
 * draws and read-back. State setters mostly record a value and mark it dirty; a draw goes through
 * CommonDrawSetup, which opens the pass, finds the pipeline, writes and binds the constants and
 * sends what is dirty. A new encoder remembers nothing, so InvalidateState marks that state for
 * sending again. The active render target lives in the global metal::g_VorlaFBO, while the command
 * buffer and encoders belong to the device's context. Read-backs borrow that command buffer
 * through FrameLoan and hand it back afterwards.
 */
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"

#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/VertexBufferData.h"
#include "Runtime/GfxDevice/metal/BufferMetal.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetalShell.h"
#include "Runtime/GfxDevice/metal/MetalDynamicVBO.h"
#include "Runtime/GfxDevice/metal/TextureFormatsMetal.h"
#include "Runtime/Graphics/TextureFormatInfo.h"
#include "Runtime/Misc/SystemInfo.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/MatrixVectorUnit.h"
#include "Runtime/PluginInterface/PluginInterface.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Platform/Metal/MTLCommandEncoder.h"
#include "Platform/Metal/MTLBuffer.h"
#include "Platform/Metal/MTLCommandQueue.h"
#include "Platform/Metal/MTLDevice.h"
#include "Platform/Metal/MTLObject.h"
#include "Platform/Metal/MTLRenderPipeline.h"
#include "Platform/Metal/MTLTexture.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

using namespace mtl;

namespace metal
{
// The device and semaphore pointers are set by GfxDeviceMetal's constructor and cleared by its
// destructor if they still point at that device's objects. They hold no reference of their own.
MTLDevice* g_Device = nullptr;
MTLCommandQueue* g_CommandQueue = nullptr;
CappedSemaphore* g_VorlaFrameSemaphore = nullptr;
// Filled by InitMetalSupport. An entry is null when the bundle has no class of that name.
MTLClass* g_DescriptorClasses[kMetalDescriptorClassCount] = {};

namespace
{
GfxDeviceMetal* s_RealDevice = nullptr;

// The position in this table is the index into g_DescriptorClasses, so the order must stay in step
// with the enumeration that counts the classes.
const char* const kDescriptorClassNames[kMetalDescriptorClassCount] = {
    "MTLDepthStencilDescriptor",
    "MTLStencilDescriptor",
    "MTLRenderPipelineDescriptor",
    "MTLComputePipelineDescriptor",
    "MTLRenderPipelineColorAttachmentDescriptor",
    "MTLRenderPassDescriptor",
    "MTLRenderPassAttachmentDescriptor",
    "MTLRenderPassColorAttachmentDescriptor",
    "MTLRenderPassDepthAttachmentDescriptor",
    "MTLRenderPassStencilAttachmentDescriptor",
    "MTLSamplerDescriptor",
    "MTLVertexDescriptor",
    "MTLVertexAttributeDescriptor",
    "MTLVertexBufferLayoutDescriptor",
    "MTLTextureDescriptor",
    "MTLCompileOptions",
};

} // namespace

// Only the text is lowered, so the word must be given in lower case: "gpu" is found in "My GPU",
// but "GPU" would not be. The cast to unsigned char is needed because tolower is undefined for
// negative values.
bool ContainsNoCase(const char* text, const char* word)
{
    const size_t n = std::strlen(word);
    for (const char* p = text; *p != '\0'; ++p)
    {
        size_t i = 0;
        while (i < n && p[i] != '\0' && std::tolower(static_cast<unsigned char>(p[i])) == word[i])
            ++i;
        if (i == n)
            return true;
    }
    return false;
}

bool InitMetalSupport()
{
    const MetalShellHooks& shell = GetMetalShellHooks();
    // The shell may name the bundle to search. Without that hook, or when it returns null, the
    // framework's own bundle is used.
    MTLBundle* bundle = shell.getMetalBundle != nullptr ? shell.getMetalBundle() : nullptr;
    if (bundle == nullptr)
        bundle = MTLBundle::FrameworkBundle();
    bool all = true;
    // A missing class does not stop the loop: the others are still looked up, and the result tells
    // whether the table is complete.
    for (int i = 0; i < kMetalDescriptorClassCount; ++i)
    {
        g_DescriptorClasses[i] = bundle != nullptr ? bundle->classNamed(kDescriptorClassNames[i]) : nullptr;
        all = all && g_DescriptorClasses[i] != nullptr;
    }
    return all;
}

GfxDeviceMetal* GetRealMetalDevice()
{
    return s_RealDevice;
}

// Sets up in a fixed order: descriptor classes, the shell's screen callback, the MTLDevice, the
// capabilities and last the device object, whose constructor already creates buffers. Without an
// MTLDevice it returns null and the capabilities are left as they were.
GfxDeviceMetal* CreateMetalGfxDevice()
{
    InitMetalSupport();
    const MetalShellHooks& shell = GetMetalShellHooks();
    if (shell.initMainScreenRenderingCallback != nullptr)
        shell.initMainScreenRenderingCallback();
    MTLDevice* device = shell.getMetalDevice != nullptr ? shell.getMetalDevice() : nullptr;
    if (device == nullptr)
        return nullptr;
    if (shell.addNewMetalAPIImplIfNeeded != nullptr)
        shell.addNewMetalAPIImplIfNeeded(device);
    // Without the hook the version is 0, which counts as older than any threshold, so features
    // that need a minimum system version stay off.
    const int system = shell.getOperatingSystemNumeric != nullptr ? shell.getOperatingSystemNumeric() : 0;
    InitMetalGraphicsCaps(GetGraphicsCaps(), QueryMetalCaps(device, system));
    return new (kMemGfxDevice, 16, __FILE__, __LINE__) GfxDeviceMetal(device);
}

namespace
{
GfxDevice* CreateMetalDeviceHook()
{
    return CreateMetalGfxDevice();
}

GpuProgram* CreateMetalProgramHook(ShaderGpuProgramType type, const dynamic_array<uint8_t>& source,
                                   CreateGpuProgramOutput&)
{
    // g_Device is set only between the device's construction and destruction, so a program
    // requested outside that span gives null.
    if (g_Device == nullptr)
        return nullptr;
    return CreateMetalShaderLumaq(g_Device, type, source.data(), source.size());
}
} // namespace

void InstallMetalGfxDevice()
{
    // Starts from the hooks already installed and replaces three of them, so entries set for other
    // backends survive.
    GfxDeviceBackendHooks backends = GetGfxDeviceBackendHooks();
    backends.createMetalDevice = &CreateMetalDeviceHook;
    backends.createMetalProgram = &CreateMetalProgramHook;
    backends.runWorkerCommandInPool = &GfxDeviceWorkerAutoreleasePoolProxy;
    SetGfxDeviceBackendHooks(backends);
}
} // namespace metal

bool GfxDeviceWorkerAutoreleasePoolProxy(GfxDeviceWorker* worker,
                                         bool (GfxDeviceWorker::*function)(ThreadedStreamBuffer&),
                                         ThreadedStreamBuffer& queue)
{
    // Metal hands out autoreleased objects, and they need a pool on the thread that runs the
    // command. The pool lives for this one call, so what the command left in it is released when
    // the function returns, whatever the result.
    MTLAutoreleasePool pool;
    return (worker->*function)(queue);
}

// ---------------------------------------------------------------------------
// Capabilities.

MetalCapsQuery QueryMetalCaps(MTLDevice* device, int systemVersion)
{
    // Gathers what has to be asked of the device and the runtime. InitMetalGraphicsCaps then works
    // from this record and takes no device.
    MetalCapsQuery query;
    query.deviceName = device->name();
    query.gpuFamily2 = device->supportsFeatureSet(MTLFeatureSet_iOS_GPUFamily2_v1);
    query.gpuFamily3 = device->supportsFeatureSet(MTLFeatureSet_iOS_GPUFamily3_v1);
    query.gpuFamily3v2 = device->supportsFeatureSet(MTLFeatureSet_iOS_GPUFamily3_v2);
    query.systemVersion = systemVersion;
    query.sampleCountMask = 0;
    // An older runtime lacks the query: one sample only.
    const bool canAsk = device->respondsToSelector("supportsTextureSampleCount:");
    // Bit n - 1 stands for n samples, so support for 1, 2 and 4 gives binary 1011. One sample is
    // set without asking.
    for (uint64_t n = 1; n <= 32; ++n)
        if (n == 1 || (canAsk && device->supportsTextureSampleCount(n)))
            query.sampleCountMask |= uint64_t(1) << (n - 1);
    // Asks whether the running system's protocol declares the method, so that callers can avoid a
    // selector an older runtime does not have.
    query.encoderHasSetVertexBufferOffset =
        ProtocolDeclaresSelector("MTLRenderCommandEncoder", "setVertexBufferOffset:atIndex:");
    query.textureHasViews =
        ProtocolDeclaresSelector("MTLTexture", "newTextureViewWithPixelFormat:textureType:levels:slices:");
    const GfxDeviceShellHooks& shell = GetGfxDeviceShellHooks();
    query.videoMemoryMB = float(shell.getVideoMemoryMB != nullptr ? shell.getVideoMemoryMB() : 16);
    return query;
}

// Translates the query into the engine's capability record. Other code branches on these fields,
// so a changed value here can change which path draws, copies and surface flags take.
void InitMetalGraphicsCaps(GraphicsCaps& caps, const MetalCapsQuery& query)
{
    printf_console("Initializing Metal device caps: %s\n", query.deviceName);
    caps.rendererString = query.deviceName;
    caps.vendorString = "Apple";
    caps.driverVersionString = "Metal";
    caps.fixedVersionString = "Metal";
    caps.driverLibraryString = "Metal";
    using metal::ContainsNoCase;
    // Matched by name, since the query carries no numeric vendor id. The first match below wins,
    // and an unknown name gives 0.
    const bool intel = ContainsNoCase(query.deviceName, "intel");
    caps.vendorID = intel ? 0x8086 : ContainsNoCase(query.deviceName, "amd") ? 0x1002
                  : ContainsNoCase(query.deviceName, "nvidia") ? 0x10DE
                  : ContainsNoCase(query.deviceName, "apple") ? 0x106B : 0;
    // The extra shader requirement goes with the same GPU family that raises maxMRTs to 8 below.
    caps.shaderCaps = 0xCFF7u | (query.gpuFamily2 ? uint32_t(kShaderRequireMRT8) : 0u);
    caps.isNewerDeviceGeneration = true;
    // Normal, colour and tangent can come from the default streams.
    caps.defaultVertexChannelMask = 134;
    caps.videoMemoryMB = query.videoMemoryMB;
    caps.maxConstantBufferSize = 65536;
    caps.usesReverseZ = true;
    caps.usesOpenGLTextureCoords = false;
    caps.usesTopLeftTextureOrigin = true;
    caps.renderTargetsFlippedVertically = false;
    caps.maxAnisoLevel = 16;
    caps.maxTextureUnits = 31;
    caps.maxTextureSize = caps.maxCubeMapSize = caps.maxRenderTextureSize = 4096;
    caps.maxTextureArraySlices = 2048;
    caps.maxMRTs = query.gpuFamily2 ? 8 : 4;
    caps.maxRandomWrites = 8;
    caps.hasRandomWriteTarget = true;
    caps.hasMultiSample = true;
    caps.hasMipMappedRenderTextures = true;
    caps.hasSeparateMRTBlend = true;
    // Intel GPUs before system 10.13.4 mis-handle 32-bit indices.
    caps.has32BitIndexBuffer = !(intel && query.systemVersion < 101304);
    // Versions are written as major × 10000 + minor × 100 + patch, so 100000 means 10.0.0, and
    // 10.13.4 would be 101304.
    caps.hasMemorylessRenderTextures = query.systemVersion >= 100000;
    const bool storeAndResolve = query.gpuFamily3v2;
    // Needs both the system version and the store-and-resolve action, so it can be off where
    // single-sample memoryless textures are on.
    caps.hasMultisampleMemoryless = query.systemVersion >= 100000 && storeAndResolve;
    for (int f = 0; f < kTexFormatTotalCount; ++f)
    {
        bool supported = (f <= 8) || (f >= 12 && f <= 21) || (f >= 29 && f <= 33) || (f >= 40 && f <= 46) ||
                         f == 61 || f == 62 || (f >= 65 && f <= 73) || (f >= 75 && f <= 84) || (f >= 87 && f <= 90);
        // These formats are absent from the list above, so this test alone decides them. The same
        // goes for 91 and 92 below, which depend on a later feature set.
        if (f >= 47 && f <= 58)
            supported = query.gpuFamily2;
        if (f == 91 || f == 92)
            supported = query.gpuFamily3v2;
        caps.supportsTextureFormat[f] = supported;
    }
    // Render textures of every format the surfaces can make: the depth
    // formats as depth textures, colour formats with a renderable pixel format.
    for (int f = 0; f < kRTFormatCount; ++f)
    {
        // These two values are skipped, so their entries in the record are not written here.
        if (f == kRTFormatDefault || f == kRTFormatDefaultHDR)
            continue;
        const MTLPixelFormat pixels = metal::PixelFormat(RenderTextureFormat(f), false);
        const bool depth = f == kRTFormatDepth || f == kRTFormatShadowMap;
        // Depth formats are accepted without asking whether their pixel format is colour
        // renderable. The blending entry is written for colour formats only.
        caps.supportsRenderTextureFormat[f] = depth || metal::IsColorRenderable(pixels);
        if (!depth)
            caps.supportsBlendingOnRenderTextureFormat[f] = metal::SupportsBlending(pixels);
    }
    // The record's readers take bit k as 2^k samples.
    uint32_t sampleMask = 0;
    // Converts from one bit per count to one bit per power of two. Support for 1, 2 and 4 samples
    // arrives as bits 0, 1 and 3 and leaves as bits 0, 1 and 2, which is 7.
    for (int k = 0; k <= 5; ++k)
        if ((query.sampleCountMask >> ((1u << k) - 1)) & 1u)
            sampleMask |= 1u << k;
    caps.rtSampleCountMask = FilledRTFormatMask(sampleMask);
    caps.rtSampleCountMaskSRGB = FilledRTFormatMask(sampleMask);
    for (uint32_t& mask : caps.depthSampleCountMask)
        mask = sampleMask;
    for (size_t f = 0; f < caps.vertexFormatDimensions.size(); ++f)
        caps.vertexFormatDimensions[f] = (f == 0 || f == 11 || f == 12) ? 15 : 14;
    caps.hasMirrorOnce = false;
    caps.has3DTextures = true;
    caps.hasRenderTo3D = true;
    caps.hasNativeDepthTexture = true;
    caps.hasNativeShadowMap = true;
    caps.hasShadows = true;
    caps.hasStencilInDepthTexture = true;
    caps.hasRenderToCubemap = true;
    caps.hasRenderTo2DArray = true;
    caps.npotTextureSupport = 2;
    caps.npotRenderTextureSupport = 2;
    caps.hasSRGBReadWrite = true;
    caps.hasNativeRenderPass = true;
    caps.metal.hasFeatureSet1 = query.gpuFamily2;
    caps.metal.hasGPUFamily2 = query.gpuFamily2;
    caps.metal.hasStoreAndResolve = storeAndResolve;
    caps.metal.hasDeferredStoreActions = false;
    // Set only when neither of the family 3 feature sets is available.
    caps.metal.useResolvedBufferWorkaround = !query.gpuFamily3 && !query.gpuFamily3v2;
    caps.metal.hasDepthResolve = query.gpuFamily3;
    // When this is off, DrawIndirect reads the arguments on the CPU, which is why the indirect
    // draws sync the argument buffer before opening the pass.
    caps.metal.hasIndirectDraws = query.gpuFamily3;
    // DrawState passes this on, and the depth-stencil lookup takes it together with the
    // inverted-projection flag.
    caps.metal.swapStencilFacesWhenInverted = query.systemVersion < 80100;
    caps.metal.hasBufferOffsetOnly = query.encoderHasSetVertexBufferOffset;
    caps.metal.hasTextureViews = query.textureHasViews;
    caps.metal.hasWideColorGamut = query.gpuFamily3v2;
}

// ---------------------------------------------------------------------------
// The program target: applied parameter values land in the constant buffers.

class GfxDeviceMetal::ProgramTarget : public MetalProgramTarget
{
public:
    // Keeps references only. The device deletes this object in its destructor's body, before the
    // constant buffers it refers to are destroyed.
    ProgramTarget(ConstantBuffersMetal& buffers, GfxDeviceMetal& device) : m_Buffers(buffers), m_Device(device) {}
    int FindCbIndex(uint64_t key) override { return m_Buffers.FindCbIndex(key); }
    int WriteConstant(int binding, uint32_t byteOffset, const void* source, uint32_t length) override
    {
        return m_Buffers.WriteConstant(binding, byteOffset, source, length);
    }
    // The program's shader may write the buffer: a CPU read waits for it.
    void SetComputeBufferForShader(ShaderType shaderType, int bindPoint, ComputeBufferID buffer) override
    {
        m_Device.SetComputeBufferForShader(buffer, bindPoint, shaderType, true);
    }

private:
    ConstantBuffersMetal& m_Buffers;
    GfxDeviceMetal& m_Device;
};

MetalProgramTarget& GfxDeviceMetal::GetProgramTarget()
{
    return *m_ProgramTarget;
}

// ---------------------------------------------------------------------------
// Construction.

namespace
{
// Device scratch buffer: 4 MiB at least, a pool of 16, 4 kept.
MetalScratchBuffer* MakeDeviceScratch(MTLDevice* device, MetalScratchBufferManager* manager)
{
    return VORLA_NEW(MetalScratchBuffer, kMemGfxDevice)(device, manager, kMetalScratchBufferDevice, 4u << 20, 16, 4);
}
} // namespace

// The scratch buffer needs its manager, the constant buffers take a reference to the scratch
// buffer, and the program target refers to the constant buffers. C++ initialises members in the
// order they are declared in the class, so that declaration order has to respect this chain.
GfxDeviceMetal::GfxDeviceMetal(MTLDevice* device)
    : GfxThreadableDevice(kMemGfxDevice)
    , m_Device(Retain(device))
    , m_ScratchBuffer(MakeDeviceScratch(device, &m_ScratchManager))
    , m_ConstantBuffers(*m_ScratchBuffer)
    , m_ProgramTarget(VORLA_NEW(ProgramTarget, kMemGfxDevice)(m_ConstantBuffers, *this))
    , m_Textures(device)
    , m_PipelineCache(device)
    , m_FrameSemaphore(4)
{
    metal::g_Device = device;
    metal::s_RealDevice = this;
    m_Renderer = kGfxRendererMetal;
    m_RenderStateDirty = true;
    m_GlobalDepthBiasFactor = 0.0f;
    m_GlobalDepthBiasUnits = 0.0f;
    m_MaxBufferedFrames = 4;
    m_PrepareShadersOnCallingSide = true;

    // Four frames may be in flight.
    m_FrameSemaphore.Signal(4);
    metal::g_VorlaFrameSemaphore = &m_FrameSemaphore;

    // The back-buffer records: zeroed, one sample, 2D, marked as back buffers.
    std::memset(static_cast<void*>(&metal::g_BackBufferColorSurface), 0, sizeof(metal::g_BackBufferColorSurface));
    // The records are static and outlast a device. The destructor lets go of their textures, so
    // when one device follows another this clearing drops no reference.
    std::memset(static_cast<void*>(&metal::g_BackBufferDepthSurface), 0, sizeof(metal::g_BackBufferDepthSurface));
    for (RenderSurfaceBase* surface :
         {static_cast<RenderSurfaceBase*>(&metal::g_BackBufferColorSurface),
          static_cast<RenderSurfaceBase*>(&metal::g_BackBufferDepthSurface)})
    {
        surface->samples = 1;
        surface->depth = 1;
        surface->dim = kTexDim2D;
        surface->backBuffer = true;
    }
    // Set on the colour record alone. CopyRenderSurfaceDesc and SetRenderSurfaceName use this flag
    // to decide which derived type to cast to, so a wrong value would make them read the wrong
    // fields.
    metal::g_BackBufferColorSurface.colorSurface = true;
    m_BackBufferColor = &metal::g_BackBufferColorSurface;
    m_BackBufferDepth = &metal::g_BackBufferDepthSurface;

    m_ConstantBuffers.Reset();
    // Minus one means not looked up yet; DrawState fills it in at the next draw.
    m_RTFormatIndex = -1;
    m_Frame.device = device;

    // Without a shell queue the device draws on a queue of its own.
    m_OwnQueue = device->newCommandQueue();

    // The starting target is the pair of back buffers, marked as not activated because no pass has
    // been opened for it.
    metal::g_VorlaFBO = GfxRenderTargetSetup();
    metal::g_VorlaFBO.color[0] = m_BackBufferColor;
    metal::g_VorlaFBO.depth = m_BackBufferDepth;
    metal::g_VorlaFBO.colorCount = 1;
    metal::g_VorlaFBOActivated = false;

    ClearRandomWriteTargets();
    InvalidateState();
    ResetFrameStats();

    m_DefaultAttributeBuffer = metal::NewDefaultAttributeBuffer(device);
    CreateDefaultVertexBuffers();
    m_SinglePassStereoSupport.InitSinglePassStereoSupport(this, this);
    // Native plug-ins learn the device.
    PluginsSetGraphicsDevice(device, kGfxRendererMetal, kGfxDeviceEventInitialize);
}

// Takes things down from users to what they use. Plug-ins are told first, while the device still
// works; then the pass is closed and the GPU is waited for; only then do buffers, textures and
// scratch memory go. The globals are reset at the end, and the semaphore, queue and device
// pointers only if they are still this device's own.
GfxDeviceMetal::~GfxDeviceMetal()
{
    PluginsSetGraphicsDevice(nullptr, kGfxRendererMetal, kGfxDeviceEventShutdown);
    metal::FinishCurrentRenderTarget(*this, false);
    // Waits until the GPU has finished, because what follows frees resources that submitted
    // commands may still be using.
    CommitCommandBuffer(MetalContext::kCommitWaitCompleted);
    metal::UninitializeClearFramebuffer(m_ClearQuad);
    DeleteDynamicVBO();
    CleanupSharedBuffers();
    m_VertexDeclarations.Clear();
    m_ConstantBuffers.Clear();
    m_Textures.ClearTextureResources();
    Release(m_DefaultAttributeBuffer);
    VORLA_DELETE(m_ProgramTarget, kMemGfxDevice);
    // The scratch buffer was built on the manager, so it is emptied and deleted before the
    // manager's free buffers are pruned.
    m_ScratchBuffer->Clear();
    VORLA_DELETE(m_ScratchBuffer, kMemGfxDevice);
    m_ScratchManager.PruneFreeBuffers(true);
    EndComputeEncoding();
    EndEncoding();
    // The global queue may be one the shell supplied. It is cleared only when it is the queue
    // released on the next line.
    if (metal::g_CommandQueue == m_OwnQueue)
        metal::g_CommandQueue = nullptr;
    Release(m_OwnQueue);
    // The back-buffer records stay (static) but their textures go.
    metal::DestroyRenderSurfaceDesc(&metal::g_BackBufferColorSurface);
    metal::DestroyRenderSurfaceDesc(&metal::g_BackBufferDepthSurface);
    if (metal::g_VorlaFrameSemaphore == &m_FrameSemaphore)
        metal::g_VorlaFrameSemaphore = nullptr;
    if (metal::s_RealDevice == this)
        metal::s_RealDevice = nullptr;
    if (metal::g_Device == m_Device)
        metal::g_Device = nullptr;
    metal::g_VorlaFBO = GfxRenderTargetSetup();
    // Balances the Retain in the constructor and comes last, after everything that was created
    // from the device.
    Release(m_Device);
}

// ---------------------------------------------------------------------------
// State.

void GfxDeviceMetal::InvalidateState()
{
    // Marks what the previous encoder had been told as unsent. With the current pipeline null,
    // ApplyDrawState's comparison fails on the next draw and the pipeline is set again.
    m_RasterDirty = true;
    m_DepthStencilDirty = true;
    // A new encoder has no pipeline set.
    m_CurrentPipeline = nullptr;
    m_CurrentComputePipeline = nullptr;
    m_ConstantBuffers.OnBufferStatesInvalidated();
    // The reference stays: a pass opened by a draw starts here, after the
    // draw's SetStencilState, and the dirty flag re-sends it.
}

void GfxDeviceMetal::Clear(GfxClearFlags flags, const ColorRGBAf& color, float depth, uint32_t stencil)
{
    metal::ClearRenderTarget(*this, flags, color, depth, stencil);
}

void GfxDeviceMetal::SetInvertProjectionMatrix(bool enable)
{
    // Leaves early on an unchanged value, which avoids resending raster and depth-stencil state
    // for nothing.
    if (enable == m_InvertProjectionMatrix)
        return;
    GfxDevice::SetInvertProjectionMatrix(enable);
    m_SinglePassStereoSupport.AfterSetInvertProjectionMatrix();
    // Winding and stencil faces depend on it.
    m_RasterDirty = true;
    m_DepthStencilDirty = true;
}

void GfxDeviceMetal::SetBlendState(const DeviceBlendState* state)
{
    // Needs no dirty flag: the blend state is part of the pipeline key, so a change simply leads
    // PrepareDrawPipeline to another key.
    m_CurrentBlend = state;
}

void GfxDeviceMetal::SetRasterState(const DeviceRasterState* state)
{
    // Compares addresses, not contents. A state object must therefore not be modified in place
    // while it is bound, or the encoder would keep the old values.
    if (state == m_CurrentRaster)
        return;
    m_CurrentRaster = state;
    m_RasterDirty = true;
}

void GfxDeviceMetal::SetDepthState(const DeviceDepthState* state)
{
    if (state == m_CurrentDepth)
        return;
    m_CurrentDepth = state;
    m_DepthStencilDirty = true;
}

void GfxDeviceMetal::SetStencilState(const DeviceStencilState* state, int reference)
{
    // The reference is compared too, because ApplyDrawState sends it under the same flag as the
    // depth-stencil state. The same state with a new reference must still mark it dirty.
    if (state == m_CurrentStencil && reference == m_StencilRef)
        return;
    m_CurrentStencil = state;
    m_StencilRef = reference;
    m_DepthStencilDirty = true;
}

void GfxDeviceMetal::SetUserBackfaceMode(bool enable)
{
    if (enable == m_UserBackfaceMode)
        return;
    m_UserBackfaceMode = enable;
    m_RenderStateDirty = true;
    m_RasterDirty = true;
}

void GfxDeviceMetal::SetForceCullMode(CullMode mode)
{
    if (mode == m_ForceCullMode)
        return;
    m_ForceCullMode = mode;
    m_RenderStateDirty = true;
    m_RasterDirty = true;
}

void GfxDeviceMetal::SetWireframe(bool wire)
{
    if (wire == m_Wireframe)
        return;
    m_Wireframe = wire;
    m_RasterDirty = true;
}

void GfxDeviceMetal::SetBackfaceMode(bool backface)
{
    if (backface == m_BackfaceMode)
        return;
    m_BackfaceMode = backface;
    m_RasterDirty = true;
}

void GfxDeviceMetal::SetGlobalDepthBias(float factor, float units)
{
    GfxDevice::SetGlobalDepthBias(factor, units);
    m_RenderStateDirty = true;
    m_RasterDirty = true;
}

void GfxDeviceMetal::SetViewMatrix(const Matrix4x4f& matrix)
{
    // The base class stores the matrix before the stereo support is told, so the hook sees the
    // device's new value. The projection and view-projection functions below keep the same order.
    GfxDevice::SetViewMatrix(matrix);
    m_SinglePassStereoSupport.AfterSetViewMatrix();
}

void GfxDeviceMetal::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    GfxDevice::SetProjectionMatrix(matrix);
    m_SinglePassStereoSupport.AfterSetProjectionMatrix();
}

void GfxDeviceMetal::UpdateViewProjectionMatrix()
{
    GfxDevice::UpdateViewProjectionMatrix();
    m_SinglePassStereoSupport.AfterUpdateViewProjectionMatrix();
}

// ---------------------------------------------------------------------------
// Viewport and scissor.

void GfxDeviceMetal::SetViewport(const RectT<int>& rect)
{
    // Stored as the caller gave it, before any flipping, and also when the function returns early.
    m_Viewport = rect;
    // Mode 1 is side-by-side stereo, where each eye covers its own part of the target. A single
    // viewport for the whole target must not be sent then; SetViewportPlatform takes an eye's
    // rectangle instead.
    if (m_SinglePassStereo == 1)
        return;
    RectT<int> flipped = rect;
    GfxDevice::FlipRectForSurface(metal::g_VorlaFBO.color[0], flipped);
    metal::SetActiveViewport(*this, flipped);
}

void GfxDeviceMetal::SetScissorRect(const RectT<int>& rect)
{
    // As with the viewport, the member keeps the caller's rectangle and only the local copy is
    // flipped for the surface.
    m_ScissorRect = rect;
    m_ScissorEnabled = true;
    RectT<int> flipped = rect;
    GfxDevice::FlipRectForSurface(metal::g_VorlaFBO.color[0], flipped);
    metal::SetActiveScissor(*this, flipped);
}

void GfxDeviceMetal::DisableScissor()
{
    metal::DisableScissor(*this);
    m_ScissorEnabled = false;
}

// ---------------------------------------------------------------------------
// Textures.

void GfxDeviceMetal::SetTextures(ShaderType shaderType, int count, const GfxTextureParam* textures)
{
    // A render encoder has separate texture slots for vertex and fragment work, so any shader type
    // other than fragment is sent to the vertex stage here.
    const MetalTextureStage stage = shaderType == kShaderFragment ? kMetalStageFragment : kMetalStageVertex;
    for (int i = 0; i < count; ++i)
        m_Textures.SetTexture(stage, textures[i].textureUnit, textures[i].samplerUnit, textures[i].textureID,
                              m_Context.renderEncoder, nullptr);
}

void GfxDeviceMetal::SetTextureSamplingParams(TextureID id, const GfxTextureSamplingParams& params)
{
    TexturesMetal::SetTextureSamplingParams(id, params);
}

void GfxDeviceMetal::UploadTexture2D(TextureID id, TextureDimension dim, const uint8_t* data, int dataSize, int width,
                                     int height, GraphicsFormat format, int mipCount, uint32_t)
{
    m_Textures.UploadTexture2D(id, dim, data, dataSize, width, height, format, mipCount);
}

void GfxDeviceMetal::UploadTextureSubData2D(TextureID id, const uint8_t* data, int dataSize, int mipLevel, int x, int y,
                                            int width, int height, GraphicsFormat format)
{
    m_Textures.UploadTextureSubData2D(id, data, dataSize, mipLevel, x, y, width, height, format);
}

void GfxDeviceMetal::UploadTextureCube(TextureID id, const uint8_t* data, int dataSize, int faceDataSize, int size,
                                       GraphicsFormat format, int mipCount, uint32_t)
{
    m_Textures.UploadTextureCube(id, data, dataSize, faceDataSize, size, format, mipCount);
}

void GfxDeviceMetal::UploadTexture3D(TextureID id, const uint8_t* data, int dataSize, int width, int height, int depth,
                                     GraphicsFormat format, int mipCount, uint32_t)
{
    m_Textures.UploadTexture3D(id, data, dataSize, width, height, depth, format, mipCount);
}

void GfxDeviceMetal::UploadTexture2DArray(TextureID id, const uint8_t* data, size_t elementSize, int width, int height,
                                          int layers, GraphicsFormat format, int mipCount, uint32_t)
{
    m_Textures.UploadTexture2DArray(id, data, elementSize, width, height, layers, format, mipCount);
}

void GfxDeviceMetal::UploadTextureCubeArray(TextureID id, const uint8_t* data, size_t elementSize, int width,
                                            int cubeCount, GraphicsFormat format, int mipCount, uint32_t)
{
    m_Textures.UploadTextureCubeArray(id, data, elementSize, width, cubeCount, format, mipCount);
}

void GfxDeviceMetal::DeleteTexture(TextureID id)
{
    m_Textures.DeleteTexture(id);
}

void GfxDeviceMetal::RegisterNativeTexture(TextureID id, intptr_t nativeTexture, TextureDimension)
{
    TexturesMetal::AddCreatedTexture(id, reinterpret_cast<MTLTexture*>(nativeTexture), false);
}

void GfxDeviceMetal::UnregisterNativeTexture(TextureID id)
{
    TexturesMetal::RemoveCreatedTexture(id);
}

intptr_t GfxDeviceMetal::GetNativeTexturePointer(TextureID id)
{
    return reinterpret_cast<intptr_t>(TexturesMetal::GetNativeTexture(id));
}

void GfxDeviceMetal::InsertPluginTextureUpdateCallback(void (*callback)(int, void*),
                                                       VorlaRenderingExtTextureUpdateParams& params)
{
    const TextureID id(params.textureID);
    MTLTexture* texture = TexturesMetal::GetNativeTexture(id);
    // Both are checked before the plug-in is called, so it gets either both events or neither.
    if (texture == nullptr || callback == nullptr)
        return;
    const TextureFormat format = metal::VorlaTextureFormat(texture->pixelFormat());
    // Describes the texture as it is now. The plug-in receives the structure by address and may
    // change the size and fill in texData during the begin event.
    params.format = uint32_t(format);
    params.width = uint32_t(texture->width());
    params.height = uint32_t(texture->height());
    params.bpp = uint32_t(GetRowBytesFromWidthAndFormat(1, format));
    params.texData = nullptr;
    callback(kVorlaRenderingExtEventUpdateTextureBegin, &params);
    // The upload happens between the two events, so the plug-in can keep its memory alive until
    // the end event and free it there. No data means no upload, but the end event is still sent.
    if (params.texData != nullptr)
    {
        // Read back after the callback, because the plug-in may have asked for a smaller area. The
        // upload goes to level 0 at the origin.
        const int width = int(params.width), height = int(params.height);
        const bool srgb = GetActiveColorSpace() != 1;
        // Rows are taken as tightly packed: 64 by 64 at 4 bytes per texel is 256 × 64 = 16384
        // bytes. The format is the texture's own, not one the plug-in may have written into the
        // structure.
        const int size = GetRowBytesFromWidthAndFormat(width, format) * height;
        m_Textures.UploadTextureSubData2D(id, static_cast<const uint8_t*>(params.texData), size, 0, 0, 0, width,
                                          height, GetGraphicsFormat(format, srgb ? kTexColorSpaceSRGB : kTexColorSpaceLinear));
    }
    callback(kVorlaRenderingExtEventUpdateTextureEnd, &params);
}

// ---------------------------------------------------------------------------
// Programs.

bool GfxDeviceMetal::IsShaderActive(ShaderType stage) const
{
    // The bounds are tested before the array is indexed, so an out-of-range stage simply reads as
    // inactive.
    return stage >= 0 && stage < kShaderTypeCount && m_ActivePrograms[stage] != nullptr;
}

void GfxDeviceMetal::DestroySubProgram(Lumaq::SubProgram* subProgram)
{
    DeleteSubProgram(subProgram);
}

void GfxDeviceMetal::DestroyGpuProgram(const GpuProgram* program)
{
    if (program == nullptr)
        return;
    // Pipelines built from the program hold its functions; the active slots
    // must not point at freed memory.
    m_PipelineCache.RemoveProgram(static_cast<const GpuProgramMetal*>(program));
    // A pipeline made later may take a released one's address.
    m_CurrentPipeline = nullptr;
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
    {
        if (m_ActivePrograms[stage] == program)
        {
            m_ActivePrograms[stage] = nullptr;
            m_ActiveParameters[stage] = nullptr;
        }
    }
    // Comes last, since the steps above still use the program's address and the pipelines made
    // from it.
    GfxDevice::DestroyGpuProgram(program);
}

// Makes a new set of programs current. The old bindings are dropped, the constant buffers of the
// stages are registered, and only then are values applied, because a value can reach a buffer only
// through a binding that is already registered. Null arrays are accepted and leave the stages
// without programs, parameters or values.
void GfxDeviceMetal::SetShadersThreadable(GpuProgram* const* programs, const GpuProgramParameters* const* parameters,
                                          const uint8_t* const* values)
{
    metal::PrepareRenderTargetIfNeeded(*this);
    m_ConstantBuffers.ClearBindings();
    ForgetStageBuffers();
    for (int stage = kShaderVertex; stage < kShaderTypeCount; ++stage)
    {
        m_ActivePrograms[stage] = programs != nullptr ? programs[stage] : nullptr;
        m_ActiveParameters[stage] = parameters != nullptr ? parameters[stage] : nullptr;
        if (m_ActivePrograms[stage] != nullptr && m_ActiveParameters[stage] != nullptr)
            metal::RegisterConstantBuffers(m_ConstantBuffers, ShaderType(stage), *m_ActiveParameters[stage]);
    }
    // A second loop on purpose: with each stage registered first, the constant blocks can be laid
    // out from the full list before anything is written to them.
    for (int stage = kShaderVertex; stage < kShaderTypeCount; ++stage)
        if (m_ActivePrograms[stage] != nullptr && m_ActiveParameters[stage] != nullptr && values != nullptr &&
            values[stage] != nullptr)
            static_cast<GpuProgramMetal*>(m_ActivePrograms[stage])
                ->ApplyGpuProgram(*m_ActiveParameters[stage], values[stage], *m_ProgramTarget, *this);
    // Finds once where each stage keeps its built-in matrices, so that BeforeDrawCall can write
    // them without a lookup by name. The results are binding indices, so this has to follow
    // registration and be redone after each program change.
    metal::RebuildMatrixCache(m_MatrixCache, m_ActiveParameters, m_ConstantBuffers);

    // The channel table of the vertex program (-1: the channel is not read).
    m_HasAttributeTable = false;
    if (const GpuProgram* vertex = m_ActivePrograms[kShaderVertex])
    {
        // The program's inputs are copied into a plain array whose size is checked at compile
        // time, one entry per shader channel.
        int32_t inputs[kShaderChannelCount];
        static_assert(sizeof(inputs) == sizeof(vertex->m_PassThrough), "one input per channel");
        std::memcpy(inputs, vertex->m_PassThrough, sizeof(inputs));
        for (int c = 0; c < kShaderChannelCount; ++c)
        {
            // Besides filtering out unread channels, the range check makes the narrowing to int8_t
            // lossless: input 3 is stored as 3, while a negative or too large one becomes -1.
            const bool valid = inputs[c] >= 0 && inputs[c] < mtl::kMaxVertexAttributes;
            m_AttributeOfChannel[c] = valid ? int8_t(inputs[c]) : int8_t(-1);
            // Becomes true when at least one channel is read. Otherwise AttributeOfChannel reports
            // no table at all.
            m_HasAttributeTable = m_HasAttributeTable || valid;
        }
    }
    // The new layout of the constants holds none of the built-in matrices yet.
    m_MatrixChangedBits |= 3;
}

// Applies a property sheet on top of the values already set. Nothing is registered or cleared
// here, so constants the sheet does not name keep what SetShadersThreadable wrote.
void GfxDeviceMetal::SetShaderPropertiesCopied(const ShaderPropertySheet& sheet)
{
    if (sheet.GetPropertyCount() == 0)
        return;
    metal::PrepareRenderTargetIfNeeded(*this);
    for (int stage = kShaderVertex; stage < kShaderTypeCount; ++stage)
    {
        if (m_ActivePrograms[stage] == nullptr || m_ActiveParameters[stage] == nullptr)
            continue;
        // Empties the shared scratch array but keeps its memory, so that repeated calls need not
        // allocate. It must be cleared for each stage, or one stage's values would be applied to
        // the next.
        m_OverrideValues.clear_dealloc_none();
        m_ActiveParameters[stage]->PrepareOverridingValues(&sheet, m_OverrideValues);
        if (!m_OverrideValues.empty())
            static_cast<GpuProgramMetal*>(m_ActivePrograms[stage])
                ->ApplyGpuProgram(*m_ActiveParameters[stage], m_OverrideValues.data(), *m_ProgramTarget, *this);
    }
}

void GfxDeviceMetal::UpdateConstantBuffer(CbKey key, const void* data, unsigned long size)
{
    metal::UpdateConstantBuffer(m_ConstantBuffers, key, data, uint32_t(size));
}

void GfxDeviceMetal::AdjustInstancingConstantBufferBindings(const CbKey* keys, const CbKey* newKeys,
                                                            unsigned long count, uint32_t)
{
    metal::AdjustInstancingConstantBufferBindings(m_ConstantBuffers, keys, newKeys, int(count));
}

// ---------------------------------------------------------------------------
// Buffers.

GfxBuffer* GfxDeviceMetal::CreateBuffer(const GfxBufferDesc& desc, const void* initialData, GfxUpdateBufferFlags)
{
    BufferMetal* buffer = metal::CreateBuffer(*this, m_Device, &m_ScratchManager, desc, initialData);
    // Lets the indirect draws find the buffer by its id through FindComputeBuffer. DeleteBuffer
    // takes it off again.
    AddComputeBuffer(buffer);
    return buffer;
}

void GfxDeviceMetal::UpdateBuffer(GfxBuffer* buffer, const void* data, GfxUpdateBufferFlags)
{
    metal::UpdateBuffer(*this, buffer, data);
}

void* GfxDeviceMetal::BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size)
{
    return metal::BeginBufferWrite(buffer, offset, size);
}

void GfxDeviceMetal::EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten)
{
    metal::EndBufferWrite(*this, buffer, bytesWritten);
}

// Both tables refer to the buffer by address, so the entries go before the buffer does. One left
// behind could be mistaken for a later buffer at the same address.
void GfxDeviceMetal::DeleteBuffer(GfxBuffer* buffer)
{
    m_BufferNames.erase(buffer);
    RemoveComputeBuffer(static_cast<BufferMetal*>(buffer));
    metal::DeleteBuffer(*this, buffer);
}

void* GfxDeviceMetal::GetNativeBufferPointer(GfxBuffer* buffer)
{
    return metal::GetNativeBufferPointer(buffer);
}

void GfxDeviceMetal::ResetBuffers()
{
    m_ConstantBuffers.Reset();
    m_ScratchBuffer->SwapBuffers();
    m_ScratchManager.PruneFreeBuffers(false);
}

DynamicVBO* GfxDeviceMetal::CreateDynamicVBO()
{
    return VORLA_NEW(MetalDynamicVBO, kMemGfxDevice)(*this, *m_ScratchBuffer);
}

// ---------------------------------------------------------------------------
// Render-surface glue.

size_t GfxDeviceMetal::RenderSurfaceStructMemorySize(bool colorSurface)
{
    return metal::RenderSurfaceStructMemorySize(colorSurface);
}

void GfxDeviceMetal::DeallocRenderSurface(RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return;
    // Drops the record's textures first, because the base class then frees the memory that holds
    // the pointers to them.
    metal::DestroyRenderSurfaceDesc(static_cast<RenderSurfaceMetal*>(surface));
    GfxDevice::DeallocRenderSurface(surface);
}

bool GfxDeviceMetal::CreateColorRenderSurfacePlatform(RenderSurfaceBase* surface, RenderTextureFormat format)
{
    metal::CreateColorRenderSurface(m_Device, static_cast<ColorRenderSurfaceMetal*>(surface), format);
    return true;
}

bool GfxDeviceMetal::CreateDepthRenderSurfacePlatform(RenderSurfaceBase* surface, DepthBufferFormat format)
{
    metal::CreateDepthRenderSurface(m_Device, static_cast<DepthRenderSurfaceMetal*>(surface), format);
    return true;
}

void GfxDeviceMetal::DestroyRenderSurfacePlatform(RenderSurfaceBase* surface)
{
    // A surface of the active target: its pass ends now and the target
    // forgets it, so nothing reads the record once it is freed.
    GfxRenderTargetSetup& active = metal::g_VorlaFBO;
    bool inActive = surface != nullptr && active.depth == surface;
    // Looks at all slots rather than just the active count, so a pointer left in an unused slot is
    // found as well.
    for (int i = 0; i < kMaxSupportedRenderTargets; ++i)
        inActive = inActive || (surface != nullptr && active.color[i] == surface);
    if (inActive)
    {
        metal::FinishCurrentRenderTarget(*this, true);
        // The same surface may sit in several slots, so the loop does not stop at the first one.
        for (int i = 0; i < kMaxSupportedRenderTargets; ++i)
            if (active.color[i] == surface)
                active.color[i] = nullptr;
        if (active.depth == surface)
            active.depth = nullptr;
    }
    metal::DestroyRenderSurface(static_cast<RenderSurfaceMetal*>(surface));
}

// Makes one surface record describe the same textures as another. The destination must be of the
// kind, colour or depth, that the source's flag names, since both are cast accordingly.
void GfxDeviceMetal::CopyRenderSurfaceDesc(RenderSurfaceBase* destination, const RenderSurfaceBase* source)
{
    if (destination == nullptr || source == nullptr || destination == source)
        return;
    RenderSurfaceMetal* to = static_cast<RenderSurfaceMetal*>(destination);
    const RenderSurfaceMetal* from = static_cast<const RenderSurfaceMetal*>(source);
    // Compared before the base part is overwritten, because that assignment makes these fields
    // equal. When they already matched, the destination keeps its own flags and, for depth, its
    // own format.
    const bool same = to->textureID == from->textureID && to->width == from->width && to->height == from->height;
    const uint32_t keptFlags = to->renderSurfaceFlags;
    const bool wasBackBuffer = to->backBuffer;
    // Copies only the fields of the common base. The Metal textures follow through Assign, which
    // keeps the reference counts right where a plain structure copy would not.
    static_cast<RenderSurfaceBase&>(*to) = static_cast<const RenderSurfaceBase&>(*from);
    // Once a record is marked as a back buffer, copying an ordinary surface into it does not
    // remove the mark.
    to->backBuffer = wasBackBuffer || from->backBuffer;
    Assign(to->texture, from->texture);
    to->renderSurfaceFlags = same ? keptFlags : from->renderSurfaceFlags;
    if (from->colorSurface)
    {
        ColorRenderSurfaceMetal* c = static_cast<ColorRenderSurfaceMetal*>(to);
        const ColorRenderSurfaceMetal* s = static_cast<const ColorRenderSurfaceMetal*>(from);
        Assign(c->resolveTexture, s->resolveTexture);
        c->pendingDrawableSurface = s->pendingDrawableSurface;
    }
    else
    {
        DepthRenderSurfaceMetal* d = static_cast<DepthRenderSurfaceMetal*>(to);
        const DepthRenderSurfaceMetal* s = static_cast<const DepthRenderSurfaceMetal*>(from);
        const DepthBufferFormat keptFormat = d->depthFormat;
        Assign(d->stencilTexture, s->stencilTexture);
        Assign(d->resolvedDepthTexture, s->resolvedDepthTexture);
        Assign(d->resolvedStencilTexture, s->resolvedStencilTexture);
        d->depthFormat = same ? keptFormat : s->depthFormat;
    }
}

void GfxDeviceMetal::AliasRenderSurfacePlatform(RenderSurfaceBase* surface, TextureID id)
{
    // Registers the surface's texture under the id, so that lookups by id find the same
    // MTLTexture. An invalid id or a surface without a texture is ignored.
    RenderSurfaceMetal* metalSurface = static_cast<RenderSurfaceMetal*>(surface);
    if (id.IsValid() && metalSurface != nullptr && metalSurface->texture != nullptr)
        TexturesMetal::AddCreatedTexture(id, metalSurface->texture, false);
}

void GfxDeviceMetal::SetSurfaceFlags(RenderSurfaceHandle handle, uint32_t flags)
{
    RenderSurfaceMetal* surface = static_cast<RenderSurfaceMetal*>(handle.object);
    if (surface == nullptr)
        return;
    // Only devices without store-and-resolve need this check. Textures are compared instead of
    // records, because two records can share one texture after CopyRenderSurfaceDesc. A surface
    // found in the open target loses the resolved-buffer flag and keeps the rest of its new flags.
    if ((flags & metal::kUseResolvedBuffer) != 0 && !GetGraphicsCaps().metal.hasStoreAndResolve &&
        surface->texture != nullptr)
    {
        // A surface bound to the open target keeps rendering where it does.
        bool active = metal::g_VorlaFBO.depth != nullptr &&
                      static_cast<RenderSurfaceMetal*>(metal::g_VorlaFBO.depth)->texture == surface->texture;
        for (uint32_t i = 0; i < metal::g_VorlaFBO.colorCount && i < kMaxSupportedRenderTargets; ++i)
            if (metal::g_VorlaFBO.color[i] != nullptr &&
                static_cast<RenderSurfaceMetal*>(metal::g_VorlaFBO.color[i])->texture == surface->texture)
                active = true;
        if (active)
            flags &= ~uint32_t(metal::kUseResolvedBuffer);
    }
    metal::SetRenderSurfaceFlags(surface, flags);
}

RenderTextureFormat GfxDeviceMetal::GetDefaultRTFormat() const
{
    const MetalShellHooks& shell = GetMetalShellHooks();
    const bool wide = shell.getWideColorRequested != nullptr && shell.getWideColorRequested();
    return wide ? static_cast<RenderTextureFormat>(27) : kRTFormatARGB32;
}


// ---------------------------------------------------------------------------
// Read-back, through the frame record the read-back paths share.

namespace
{
// Hands the device's command buffer to the frame record with the pass ended
// (kept current) and takes back whatever buffer the read left.
struct FrameLoan
{
    GfxDeviceMetal& device;
    MetalFrameState& frame;
    // Ends the pass first, since the read-back needs encoders of its own, then makes sure a
    // command buffer exists to lend. The frame takes its own reference to that buffer, and the
    // current target and projection flag are copied for the read-back code.
    explicit FrameLoan(GfxDeviceMetal& d) : device(d), frame(d.GetFrameState())
    {
        metal::FinishCurrentRenderTarget(device, true);
        device.PrepareCommandBufferIfNeeded();
        frame.queue = metal::g_CommandQueue;
        Assign(frame.commandBuffer, device.GetContext().commandBuffer);
        frame.activeColor = static_cast<RenderSurfaceMetal*>(metal::g_VorlaFBO.color[0]);
        frame.activeDepth = static_cast<RenderSurfaceMetal*>(metal::g_VorlaFBO.depth);
        frame.activeCubemapFace = metal::g_VorlaFBO.cubemapFace;
        frame.invertProjection = device.GetInvertProjectionMatrix();
    }
    // Runs when the read-back function returns. An encoder the read left open is ended before the
    // buffer goes back to the device, so the device can open its next pass on it.
    ~FrameLoan()
    {
        metal::EndCurrentEncoder(frame);
        MetalContext& context = device.GetContext();
        // In both branches the context ends up with exactly one reference. A replaced buffer moves
        // over together with the frame's reference, while an unchanged one just loses the extra
        // reference taken in the constructor.
        if (frame.commandBuffer != context.commandBuffer)
        {
            // The read committed the device's buffer: it takes no more work.
            Release(context.commandBuffer);
            context.commandBuffer = frame.commandBuffer;
        }
        else
            Release(frame.commandBuffer);
        frame.commandBuffer = nullptr;
    }
};
} // namespace

bool GfxDeviceMetal::CaptureScreenshot(int x, int y, int width, int height, uint8_t* rgba32)
{
    // The loan must stay in scope for the whole read. Its destructor runs after the result has
    // been computed, and that returns the command buffer on success and failure alike.
    FrameLoan loan(*this);
    m_Frame.prepareScreenshot = GetMetalShellHooks().prepareScreenshot;
    return metal::CaptureScreenshot(m_Frame, x, y, width, height, rgba32);
}

bool GfxDeviceMetal::ReadbackImage(ImageReference& image, int x, int y, int width, int height, int destX, int destY)
{
    FrameLoan loan(*this);
    return metal::ReadbackImage(m_Frame, image, x, y, width, height, destX, destY);
}

void GfxDeviceMetal::GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y,
                                           int width, int height)
{
    // A grab copies the current target's pass: open it first; the loan ends it.
    metal::PrepareRenderTargetIfNeeded(*this);
    // Noted before the loan is made, because the loan ends the pass and the answer would then be
    // lost.
    const bool passOpen = GetRenderEncoder() != nullptr;
    FrameLoan loan(*this);
    m_Frame.renderEncoderOpen = passOpen;
    metal::GrabIntoRenderTexture(*this, m_Frame, static_cast<ColorRenderSurfaceMetal*>(color.object),
                                 static_cast<RenderSurfaceMetal*>(depth.object), x, y, width, height);
}

// ---------------------------------------------------------------------------
// Debug names.

namespace
{
// With the name "Shadow" a multisampled texture is labelled "Shadow MSAA" and its resolve "Shadow
// MSAA resolved". A null name leaves existing labels alone.
void LabelTextures(MTLTexture* texture, MTLTexture* resolved, const char* name)
{
    if (name == nullptr)
        return;
    std::string label = name;
    if (texture != nullptr)
    {
        if (texture->sampleCount() > 1)
            label += " MSAA";
        texture->setLabel(label.c_str());
    }
    // The two pointers can be the same texture, which then keeps the plain label.
    if (resolved != nullptr && resolved != texture)
        resolved->setLabel((label + " resolved").c_str());
}
} // namespace

void GfxDeviceMetal::SetTextureName(TextureID id, const char* name)
{
    if (TexturesMetal::Record* record = TexturesMetal::QueryRecord(id))
        LabelTextures(record->texture, record->resolved, name);
}

void GfxDeviceMetal::SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name)
{
    if (surface == nullptr || metal::IsDummySurface(surface))
        return;
    RenderSurfaceMetal* metalSurface = static_cast<RenderSurfaceMetal*>(surface);
    if (surface->colorSurface)
    {
        LabelTextures(metalSurface->texture, static_cast<ColorRenderSurfaceMetal*>(surface)->resolveTexture, name);
        return;
    }
    // Depth and stencil may be separate textures, each with its own resolved version, so the name
    // is applied to both pairs.
    DepthRenderSurfaceMetal* depth = static_cast<DepthRenderSurfaceMetal*>(surface);
    LabelTextures(depth->texture, depth->resolvedDepthTexture, name);
    LabelTextures(depth->stencilTexture, depth->resolvedStencilTexture, name);
}

void GfxDeviceMetal::SetBufferName(GfxBuffer* buffer, const char* name)
{
    if (buffer == nullptr)
        return;
    if (name == nullptr)
    {
        m_BufferNames.erase(buffer);
        static_cast<BufferMetal*>(buffer)->SetName(nullptr);
        return;
    }
    // The map owns the text, so the pointer given to the buffer does not depend on the caller's
    // string. The entry stays until the name is removed or the buffer is deleted.
    core::string& kept = m_BufferNames[buffer];
    kept = name;
    static_cast<BufferMetal*>(buffer)->SetName(kept.c_str());
}

void GfxDeviceMetal::SetGpuProgramName(GpuProgram* program, const char* name)
{
    if (program != nullptr)
        static_cast<GpuProgramMetal*>(program)->SetProgramName(name);
}

// ---------------------------------------------------------------------------
// Draws.

VertexDeclaration* GfxDeviceMetal::GetVertexDeclaration(const VertexChannelsInfo& channels)
{
    return m_VertexDeclarations.GetVertexDecl(channels);
}

const int8_t* GfxDeviceMetal::AttributeOfChannel()
{
    // Null stands for no vertex program, or one that reads none of the channels. The pipeline
    // lookup receives it in that form.
    return m_HasAttributeTable ? m_AttributeOfChannel : nullptr;
}

// Builds a snapshot of the state a draw depends on. It is a copy: what ApplyDrawState changes in
// it has no effect on the device until CommonDrawSetup writes it back. The pass must already be
// open, as the target's formats are read here.
metal::MetalDrawState GfxDeviceMetal::DrawState()
{
    metal::MetalDrawState state;
    state.vertexProgram = static_cast<GpuProgramMetal*>(m_ActivePrograms[kShaderVertex]);
    state.fragmentProgram = static_cast<GpuProgramMetal*>(m_ActivePrograms[kShaderFragment]);
    state.firstSlot = metal::FirstVertexBufferSlot(m_ActiveParameters[kShaderVertex]);
    state.attributeOfChannel = AttributeOfChannel();
    state.blend = m_CurrentBlend;
    state.raster = m_CurrentRaster;
    state.depth = m_CurrentDepth;
    state.stencil = m_CurrentStencil;
    // Metal takes an unsigned reference, so a negative one is sent as 0 instead of wrapping to a
    // huge value.
    state.stencilRef = m_StencilRef > 0 ? uint32_t(m_StencilRef) : 0u;
    state.remap = m_IORemapState;
    // Describing the target and looking up its formats is done once and then remembered. The index
    // belongs to the current target, so it has to be -1 again whenever the target or its formats
    // change, or pipelines for the wrong formats would be picked.
    if (m_RTFormatIndex < 0)
    {
        const GfxRenderTargetSetup& fbo = metal::g_VorlaFBO;
        const RenderSurfaceMetal* colors[kMaxSupportedRenderTargets] = {};
        // The count is capped at the size of the local array that the loop fills.
        const int colorCount = int(std::min<uint32_t>(fbo.colorCount, kMaxSupportedRenderTargets));
        for (int i = 0; i < colorCount; ++i)
            colors[i] = static_cast<const RenderSurfaceMetal*>(fbo.color[i]);
        const metal::RTFormatDesc desc =
            metal::DescribeRenderTarget(colors, colorCount, static_cast<const RenderSurfaceMetal*>(fbo.depth),
                                        GetGraphicsCaps().metal.hasStoreAndResolve);
        m_RTFormatIndex = m_PipelineCache.FormatIndex(desc);
    }
    state.formatIndex = m_RTFormatIndex;
    metal::DepthAttachments(static_cast<const RenderSurfaceMetal*>(metal::g_VorlaFBO.depth), state.hasDepth,
                            state.hasStencil);
    state.forcedCullMode = int(m_ForceCullMode);
    state.backfaceMode = m_BackfaceMode;
    state.userBackface = m_UserBackfaceMode;
    state.invertProjection = m_InvertProjectionMatrix;
    state.wireframe = m_Wireframe;
    state.globalDepthBias = m_GlobalDepthBiasFactor;
    state.globalSlopeBias = m_GlobalDepthBiasUnits;
    state.swapStencilFaces = GetGraphicsCaps().metal.swapStencilFacesWhenInverted;
    state.rasterDirty = m_RasterDirty;
    state.depthStencilDirty = m_DepthStencilDirty;
    state.currentPipeline = m_CurrentPipeline;
    return state;
}

// The common start of the draw functions in this file. On success the encoder has its pipeline,
// state and constants, and the key tells the caller where the vertex streams go. On false the
// caller must issue nothing.
bool GfxDeviceMetal::CommonDrawSetup(VertexDeclarationMetal* declaration, const VertexStreamSource* streams,
                                     int streamCount, ShaderChannelMask channels, metal::PipeKey& key)
{
    // The pass opens first: the back buffer's drawable, and with it the
    // target's formats, is known only then.
    metal::PrepareRenderTargetIfNeeded(*this);
    // Four strides at most go into the pipeline key, and a negative stream count is treated as
    // none. Unused entries stay zero.
    uint32_t strides[4] = {};
    const int supplied = std::clamp(streamCount, 0, 4);
    for (int s = 0; s < supplied; ++s)
        strides[s] = streams[s].stride;
    metal::MetalDrawState state = DrawState();
    MTLRenderPipelineState* pipeline = metal::PrepareDrawPipeline(m_PipelineCache, state, declaration, strides,
                                                                  supplied, uint32_t(channels), key);
    // Left before BeforeDrawCall, so a draw without a pipeline writes no constants and leaves the
    // dirty flags for the next one.
    if (pipeline == nullptr)
        return false;
    BeforeDrawCall();
    MTLRenderCommandEncoder* encoder = m_Context.renderEncoder;
    if (encoder == nullptr)
        return false;
    // BeforeDrawCall may have begun the pass, which invalidates the states.
    state.rasterDirty = m_RasterDirty;
    state.depthStencilDirty = m_DepthStencilDirty;
    state.currentPipeline = m_CurrentPipeline;
    metal::ApplyDrawState(encoder, m_PipelineCache, state, key, pipeline);
    // Carries the cleared flags and the new pipeline back from the snapshot. Without this each
    // draw would send the same state again.
    m_RasterDirty = state.rasterDirty;
    m_DepthStencilDirty = state.depthStencilDirty;
    m_CurrentPipeline = state.currentPipeline;
    return true;
}

// Brings constants up to date just before a draw: the lazily computed world-view matrix, the
// built-in matrices, then the stereo constants and the binding of the blocks. The pass is opened
// before any of these constants are written, because a new encoder starts with none of the blocks
// bound.
void GfxDeviceMetal::BeforeDrawCall()
{
    // The product of view and world is computed only when it was marked stale, so draws that share
    // a transform do not repeat it.
    if (m_WorldViewMatrixStale)
    {
        MultiplyMatrices4x4_NEON(m_BuiltinParamValues.matrices[kShaderMatView].m_Data, m_WorldMatrix.m_Data,
                                 m_WorldViewMatrix.m_Data);
        m_WorldViewMatrixStale = false;
    }
    metal::PrepareRenderTargetIfNeeded(*this);
    // Per-instance built-in matrices, only into the stages that read them.
    enum { kObjectToWorld, kWorldToObject, kView, kInverseView, kProjection, kViewProjection };
    // The world matrix is written on each draw, while the view and projection matrices further
    // down wait for a change bit. The names passed here are slot numbers in the matrix cache and
    // must match the order in which RebuildMatrixCache fills it.
    metal::WriteInstanceMatrix(m_ConstantBuffers, m_MatrixCache, kObjectToWorld, m_WorldMatrix.m_Data);
    const metal::MetalMatrixCache::Slot& worldToObject = m_MatrixCache.slots[kWorldToObject];
    // Inverting a matrix for each draw is costly, so it is done only when at least one stage has a
    // binding for the result.
    if (std::any_of(worldToObject.binding, worldToObject.binding + kShaderTypeCount, [](int b) { return b >= 0; }))
    {
        Matrix4x4f inverse;
        InvertMatrix4x4_General3D(m_WorldMatrix, inverse);
        metal::WriteInstanceMatrix(m_ConstantBuffers, m_MatrixCache, kWorldToObject, inverse.m_Data);
    }
    // Bit 1 means the view changed and bit 2 the projection. The view-projection product depends
    // on both, so it is written when either is set. A change of programs sets both bits, because
    // the new layout starts without the matrices.
    if (m_MatrixChangedBits != 0)
    {
        const Matrix4x4f* m = m_BuiltinParamValues.matrices;
        if ((m_MatrixChangedBits & 1) != 0)
        {
            metal::WriteInstanceMatrix(m_ConstantBuffers, m_MatrixCache, kView, m[kShaderMatView].m_Data);
            metal::WriteInstanceMatrix(m_ConstantBuffers, m_MatrixCache, kInverseView, m[kShaderMatInvView].m_Data);
        }
        if ((m_MatrixChangedBits & 2) != 0)
            metal::WriteInstanceMatrix(m_ConstantBuffers, m_MatrixCache, kProjection, m[kShaderMatProj].m_Data);
        metal::WriteInstanceMatrix(m_ConstantBuffers, m_MatrixCache, kViewProjection, m[kShaderMatViewProj].m_Data);
        m_MatrixChangedBits = 0;
    }
    // Binds the constant blocks (through UpdateActiveConstantBuffersPlatform).
    m_SinglePassStereoSupport.BeforeDrawCallStereo();
    BindFragmentRandomWriteTargets();
    // Marks the buffers bound to the vertex and fragment stages that this draw may write, so that
    // a later CPU read knows to wait for the GPU.
    MarkWriters(m_StageBufferBindings[0]);
    MarkWriters(m_StageBufferBindings[1]);
}

void GfxDeviceMetal::AfterDrawCall()
{
    m_SinglePassStereoSupport.AfterDrawCallStereo();
}

void GfxDeviceMetal::UpdateDrawCallInfoBuffer(uint32_t drawCallInfo, uint32_t instanceCount)
{
    metal::UpdateDrawCallInfoBuffer(m_ConstantBuffers, m_Context.renderEncoder, drawCallInfo, instanceCount);
}

// Takes its argument by value, so the limit on batches does not reach the caller's copy. Drawing
// both eyes side by side gives 2 draw calls and 2 batches, which are recorded as 2 ranges and 1
// call.
void GfxDeviceMetal::AddNullGeometryStatistics(metal::MetalDrawStatistics statistics)
{
    // Both eyes' passes are one batch.
    statistics.batches = std::min(statistics.batches, 1u);
    AddDrawStatistics(statistics);
}

void GfxDeviceMetal::AddDrawStatistics(const metal::MetalDrawStatistics& statistics)
{
    GfxDeviceStats::Draws& draws = m_Stats.m_Draws;
    // The names shift here: batches are counted as calls, and the individual draws as ranges. One
    // DrawBufferRanges call with three ranges adds 1 and 3.
    draws.calls += statistics.batches;
    draws.ranges += statistics.drawCalls;
    draws.triangles += statistics.primitives;
    draws.primitives += statistics.primitives;
    draws.vertices += statistics.vertices;
}

// Passes the draw to the stereo support instead of drawing directly. DrawBufferRangesPlatform
// below is the Metal side, which does the setup and issues the ranges for one pass.
void GfxDeviceMetal::DrawBuffers(GfxBuffer* indexBuffer, int indexStride, const VertexStreamSource* streams,
                                 int streamCount, const DrawBuffersRange* ranges, int rangeCount,
                                 VertexDeclaration* declaration, ShaderChannelMask channels)
{
    if (declaration == nullptr)
        return;
    // The largest vertex count among the ranges: 24, 100 and 36 give 100, and an empty list gives
    // 0.
    unsigned long largest = 0;
    for (int i = 0; i < rangeCount; ++i)
        largest = std::max<unsigned long>(largest, ranges[i].vertexCount);
    m_SinglePassStereoSupport.DrawBuffersStereo(indexBuffer, indexStride, streams, streamCount, ranges, rangeCount,
                                                declaration, channels, largest);
    AfterDrawCall();
}

// Does the whole setup on each call, so constants or state changed between two passes are picked
// up. The largest vertex count is not used here.
void GfxDeviceMetal::DrawBufferRangesPlatform(GfxBuffer* indexBuffer, int indexStride, const VertexStreamSource* streams,
                                              int streamCount, const DrawBuffersRange* ranges, int rangeCount,
                                              VertexDeclaration* declaration, ShaderChannelMask channels,
                                              unsigned long, bool stereoInstancing)
{
    if (declaration == nullptr)
        return;
    metal::PipeKey key;
    if (!CommonDrawSetup(static_cast<VertexDeclarationMetal*>(declaration), streams, streamCount, channels, key))
        return;
    // Converts the engine's streams to the form DrawBufferRanges takes. A stream without a buffer
    // stays null and is skipped there.
    metal::MetalDrawStream metalStreams[kMaxVertexStreams] = {};
    const int count = std::clamp(streamCount, 0, int(kMaxVertexStreams));
    for (int s = 0; s < count; ++s)
        metalStreams[s] = {static_cast<BufferMetal*>(streams[s].buffer), streams[s].stride};
    metal::MetalDrawStatistics statistics;
    // Passing the constant buffers makes each range write its own draw-call info before it draws.
    metal::DrawBufferRanges(m_Context.renderEncoder, key, static_cast<BufferMetal*>(indexBuffer), uint32_t(indexStride),
                            metalStreams, count, ranges, rangeCount, m_DefaultAttributeBuffer, stereoInstancing,
                            statistics, &m_ConstantBuffers);
    AddDrawStatistics(statistics);
}

// Runs an already prepared draw once, or once per eye in the stereo modes. Setup must be complete
// before the call, because between the eyes only BeforeSecondEyeDrawCall runs.
template<class Draw>
void GfxDeviceMetal::DrawPerEye(Draw draw)
{
    const int mode = GetSinglePassStereoMode();
    if (mode == 1 || mode == 2)
    {
        // Side by side and instancing: the active eye when the mask has it,
        // then the other one after switching to it. The active eye stays
        // switched, so it is not always the left one.
        const uint32_t mask = GetSinglePassStereoEyeMask();
        // The mask uses 1 for the left eye and 2 for the right, and current ^ 3 gives the other
        // one. With mask 3 and the right eye active, the right is drawn, then 2 ^ 3 = 1 selects
        // the left. With mask 1 the first draw is skipped, but the switch and the left eye's draw
        // still happen.
        const uint32_t current =
            m_SinglePassStereoSupport.GetActiveMonoOrStereoscopicEye() == kMonoOrStereoscopicEyeRight ? 2u : 1u;
        if ((mask & current) != 0)
            draw();
        if ((mask & (current ^ 3u)) != 0)
        {
            m_SinglePassStereoSupport.BeforeSecondEyeDrawCall();
            draw();
        }
        return;
    }
    draw();
}

// Shares setup and eye handling among the draws without vertex streams. It returns false only when
// setup failed, which tells callers not to count the draw.
template<class Draw>
bool GfxDeviceMetal::DrawNullGeometryPasses(Draw draw)
{
    metal::PipeKey key;
    // No declaration, no streams and no channels: the vertex program gets nothing from vertex
    // streams.
    if (!CommonDrawSetup(nullptr, nullptr, 0, 0, key))
        return false;
    // Side by side draws each eye the mask asks for, the active one first;
    // instancing doubles the instances in one draw instead.
    if (GetSinglePassStereoMode() != 1)
        draw();
    else
    {
        const uint32_t mask = GetSinglePassStereoEyeMask();
        // An eye index here, not a mask bit: with the right eye active, first is 1 and the second
        // pass uses 1 - 1 = 0.
        const int first =
            m_SinglePassStereoSupport.GetActiveMonoOrStereoscopicEye() == kMonoOrStereoscopicEyeRight ? 1 : 0;
        if (ShouldIssueDrawCall(first, mask, 0))
            draw();
        // The switch is made even if the first eye was masked out, so the second test and draw run
        // with the other eye's constants.
        m_SinglePassStereoSupport.BeforeSecondEyeDrawCall();
        if (ShouldIssueDrawCall(1 - first, mask, 0))
            draw();
    }
    AfterDrawCall();
    return true;
}

namespace
{
// Binds the streams for indirect draws. Unlike DrawBufferRanges it adds no base vertex, as the CPU
// does not have one here. A stream without a buffer leaves its slot as it was.
void BindStreams(MTLRenderCommandEncoder* encoder, const metal::PipeKey& key, const VertexStreamSource* streams,
                 int streamCount, MTLBuffer* defaultAttributes)
{
    const int first = key.FirstSlot();
    for (int s = 0; s < streamCount; ++s)
    {
        BufferMetal* buffer = static_cast<BufferMetal*>(streams[s].buffer);
        if (buffer == nullptr)
            continue;
        encoder->setVertexBuffer(buffer->GetMTLBuffer(), metal::BindOffset(buffer), uint64_t(first + s));
        buffer->Touch();
    }
    if (key.NeedsDefaultAttributes())
        encoder->setVertexBuffer(defaultAttributes, 0, uint64_t(first + metal::kDefaultAttributeStream));
}

// Without indirect support the CPU reads the arguments, so what the GPU
// writes there must have landed first. Done before the pass opens: the
// commit ends it.
void SyncArgumentsForCPU(GfxDeviceMetal& device, BufferMetal* arguments)
{
    if (!GetGraphicsCaps().metal.hasIndirectDraws)
        arguments->SyncData(device);
}
} // namespace

void GfxDeviceMetal::DrawBuffersIndirect(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                                         VertexDeclaration* declaration, ShaderChannelMask channels,
                                         GfxPrimitiveType topology, ComputeBufferID arguments, unsigned int offset)
{
    BufferMetal* argumentsBuffer = FindComputeBuffer(arguments);
    if (argumentsBuffer == nullptr || declaration == nullptr)
        return;
    // Must come before CommonDrawSetup, because the sync may commit the command buffer and so end
    // a pass that setup had just opened.
    SyncArgumentsForCPU(*this, argumentsBuffer);
    metal::PipeKey key;
    if (!CommonDrawSetup(static_cast<VertexDeclarationMetal*>(declaration), streams, streamCount, channels, key))
        return;
    BindStreams(m_Context.renderEncoder, key, streams, std::clamp(streamCount, 0, int(kMaxVertexStreams)),
                m_DefaultAttributeBuffer);
    // The real instance count sits in the argument buffer, so zeros are passed, and the constant
    // receives {0, 1, 0, 0}.
    UpdateDrawCallInfoBuffer(0, 0);
    const bool indirect = GetGraphicsCaps().metal.hasIndirectDraws;
    // No statistics are added for this draw, since the vertex and instance counts are not returned
    // by DrawIndirect.
    DrawPerEye([&] {
        metal::DrawIndirect(m_Context.renderEncoder, topology, static_cast<BufferMetal*>(indexBuffer), argumentsBuffer,
                            offset, indirect);
    });
    AfterDrawCall();
}

void GfxDeviceMetal::DrawNullGeometry(GfxPrimitiveType topology, int vertexCount, int instanceCount)
{
    // Captured by reference, so in side-by-side mode both eyes' passes add to the same totals
    // before they are recorded once.
    metal::MetalDrawStatistics statistics;
    // Only the instancing mode doubles the instances. Side by side calls the lambda once per eye
    // instead, so the work is not doubled twice.
    const bool instancing = GetSinglePassStereoMode() == 2;
    if (DrawNullGeometryPasses([&] {
            metal::DrawNullGeometry(m_Context.renderEncoder, topology, uint32_t(std::max(vertexCount, 0)),
                                    uint32_t(std::max(instanceCount, 0)), instancing, statistics);
        }))
        AddNullGeometryStatistics(statistics);
}

void GfxDeviceMetal::DrawIndexedNullGeometry(GfxPrimitiveType topology, GfxBuffer* indexBuffer, int indexCount,
                                             int instanceCount, int firstIndex)
{
    // Checked before the setup, so a draw without indices neither opens a pass nor writes
    // constants.
    if (indexBuffer == nullptr)
        return;
    metal::MetalDrawStatistics statistics;
    const bool instancing = GetSinglePassStereoMode() == 2;
    if (DrawNullGeometryPasses([&] {
            // Negative counts and a negative first index become 0 before the cast, which would
            // otherwise turn them into huge unsigned numbers. An instance count of 0 is later
            // raised to 1.
            metal::DrawIndexedNullGeometry(m_Context.renderEncoder, topology, static_cast<BufferMetal*>(indexBuffer),
                                           uint32_t(std::max(indexCount, 0)), uint32_t(std::max(instanceCount, 0)),
                                           uint32_t(std::max(firstIndex, 0)), instancing, statistics);
        }))
        AddNullGeometryStatistics(statistics);
}

void GfxDeviceMetal::DrawNullGeometryIndirect(GfxPrimitiveType topology, ComputeBufferID arguments, unsigned int offset)
{
    BufferMetal* argumentsBuffer = FindComputeBuffer(arguments);
    if (argumentsBuffer == nullptr)
        return;
    SyncArgumentsForCPU(*this, argumentsBuffer);
    const bool indirect = GetGraphicsCaps().metal.hasIndirectDraws;
    // The result is ignored because there are no statistics to record, whether or not the draw was
    // issued.
    DrawNullGeometryPasses([&] {
        metal::DrawIndirect(m_Context.renderEncoder, topology, nullptr, argumentsBuffer, offset, indirect);
    });
}

void GfxDeviceMetal::DrawIndexedNullGeometryIndirect(GfxPrimitiveType topology, GfxBuffer* indexBuffer,
                                                     ComputeBufferID arguments, unsigned int offset)
{
    BufferMetal* argumentsBuffer = FindComputeBuffer(arguments);
    if (argumentsBuffer == nullptr || indexBuffer == nullptr)
        return;
    // The same order as in the other indirect draws: sync the arguments first, then let the setup
    // open the pass.
    SyncArgumentsForCPU(*this, argumentsBuffer);
    const bool indirect = GetGraphicsCaps().metal.hasIndirectDraws;
    DrawNullGeometryPasses([&] {
        metal::DrawIndirect(m_Context.renderEncoder, topology, static_cast<BufferMetal*>(indexBuffer), argumentsBuffer,
                            offset, indirect);
    });
}

// ---------------------------------------------------------------------------
// Single-pass stereo.

void GfxDeviceMetal::SetViewportPlatform(const RectT<int>& rect)
{
    metal::SetActiveViewport(*this, rect);
}

void GfxDeviceMetal::SetScissorRectPlatform(const RectT<int>& rect)
{
    // Only the copy is flipped, and m_ScissorRect is not touched, so an eye's rectangle does not
    // replace the one the caller set.
    RectT<int> flipped = rect;
    GfxDevice::FlipRectForSurface(metal::g_VorlaFBO.color[0], flipped);
    metal::SetActiveScissor(*this, flipped);
}

// Writes the stereo constants for one eye and binds the blocks. Writes come before binds in both
// paths, because writing to a block the encoder has seen moves it, and the encoder must get the
// new place.
void GfxDeviceMetal::UpdateActiveConstantBuffersPlatform(MonoOrStereoscopicEye eye, bool perDrawOnly)
{
    const int eyeIndex = m_ConstantBuffers.FindCbIndex(StereoEyeIndexConstantBuffer::kCbKey);
    if (eyeIndex >= 0)
    {
        // Mono shares index 0, since a shader reading the eye index still needs a valid one.
        const uint32_t value = eye == kMonoOrStereoscopicEyeMono ? 0u : uint32_t(eye);
        m_ConstantBuffers.WriteConstant(eyeIndex, 0, &value, sizeof(value));
    }
    // The short path for a switch of eye alone: only the small per-draw block is bound again, and
    // the stereo globals and other blocks stay as they are.
    if (perDrawOnly)
    {
        m_ConstantBuffers.BindPerDrawBuffer(m_Context.renderEncoder);
        return;
    }
    const int globals = m_ConstantBuffers.FindCbIndex(StereoGlobalsConstantBuffer::kCbKey);
    if (globals >= 0)
    {
        // The cache has the buffer's layout.
        const StereoGlobalsConstantBuffer* cache =
            m_SinglePassStereoSupport.GetStereoGlobalsCache(eye == kMonoOrStereoscopicEyeMono ? 0 : 1);
        // Limited to the size the program registered, so a smaller declared buffer is not written
        // past its end into its neighbour in the block.
        m_ConstantBuffers.WriteConstant(globals, 0, cache,
                                        std::min<uint32_t>(sizeof(*cache), m_ConstantBuffers.GetBindings()[globals].size));
    }
    // Binds the constant blocks for the whole draw; BeforeDrawCall relies on this step for the
    // matrices it has just written.
    m_ConstantBuffers.BindBuffers(m_Context.renderEncoder);
}
