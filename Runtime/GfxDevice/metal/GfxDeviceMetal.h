#pragma once
// The Metal graphics device (renderer 16): owns the back end's managers
// (scratch and constant buffers, textures, the read-back frame record), the
// render-state objects, frames and command buffers, and the lazily opened
// render pass of the active target. Thread that owns the real device; only
// command-buffer completion handlers run elsewhere.

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/SinglePassStereoSupport.h"
#include "Runtime/GfxDevice/metal/ClearMetal.h"
#include "Runtime/GfxDevice/metal/ComputeMetal.h"
#include "Runtime/GfxDevice/metal/ConstantBuffersMetal.h"
#include "Runtime/GfxDevice/metal/DrawMetal.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/metal/MetalIORemapState.h"
#include "Runtime/GfxDevice/metal/MetalScratchBuffer.h"
#include "Runtime/GfxDevice/metal/PipelineStatesMetal.h"
#include "Runtime/GfxDevice/metal/ReadPixelsMetal.h"
#include "Runtime/GfxDevice/metal/RenderSurfaceMetal.h"
#include "Runtime/GfxDevice/metal/ShaderBindingsMetal.h"
#include "Runtime/GfxDevice/metal/TexturesMetal.h"
#include "Runtime/Threads/CappedSemaphore.h"

#include <atomic>
#include <cstdint>
#include <map>

namespace mtl
{
class MTLBuffer;
class MTLClass;
class MTLCommandBuffer;
class MTLCommandQueue;
class MTLComputeCommandEncoder;
class MTLBlitCommandEncoder;
class MTLDevice;
class MTLParallelRenderCommandEncoder;
class MTLRenderCommandEncoder;
class MTLRenderPassDescriptor;
class MTLRenderPipelineState;
} // namespace mtl

class BufferMetal;
class GfxDeviceWorker;
class ThreadedStreamBuffer;

// The command buffer being recorded and its open encoders.
struct MetalContext
{
    enum CommandBufferCommitType
    {
        kCommitOnly = 0,
        kCommitWaitScheduled = 1,
        kCommitWaitCompleted = 2,
    };

    mtl::MTLCommandBuffer* commandBuffer = nullptr;
    mtl::MTLParallelRenderCommandEncoder* parallelEncoder = nullptr;
    mtl::MTLRenderCommandEncoder* renderEncoder = nullptr;
    mtl::MTLComputeCommandEncoder* computeEncoder = nullptr;
    bool parallel = false;
    bool drawableTarget = false;
    mtl::MTLRenderPassDescriptor* passDescriptor = nullptr;
};

// What the capabilities are computed from (the device's answers), so the
// table can be checked without a particular GPU.
struct MetalCapsQuery
{
    const char* deviceName = "";
    bool gpuFamily2 = false;
    bool gpuFamily3 = false;
    bool gpuFamily3v2 = false;
    int systemVersion = 0;
    // Bit n - 1 when n samples are accepted (n = 1..32).
    uint64_t sampleCountMask = 1;
    bool encoderHasSetVertexBufferOffset = false;
    bool textureHasViews = false;
    float videoMemoryMB = 16.0f;
};
void InitMetalGraphicsCaps(GraphicsCaps& caps, const MetalCapsQuery& query);
MetalCapsQuery QueryMetalCaps(mtl::MTLDevice* device, int systemVersion);

class GfxDeviceMetal : public GfxThreadableDevice, public ISinglePassStereoImpl
{
public:
    explicit GfxDeviceMetal(mtl::MTLDevice* device);
    ~GfxDeviceMetal() override;

    // State.
    void InvalidateState() override;
    void Clear(GfxClearFlags flags, const ColorRGBAf& color, float depth, uint32_t stencil) override;
    void SetInvertProjectionMatrix(bool enable) override;
    void SetBlendState(const DeviceBlendState* state) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int reference) override;
    void SetSRGBWrite(bool enable) override { m_SRGBWrite = enable; }
    bool GetSRGBWrite() override { return m_SRGBWrite; }
    void SetUserBackfaceMode(bool enable) override;
    void SetForceCullMode(CullMode mode) override;
    void SetWireframe(bool wire) override;
    bool GetWireframe() const override { return m_Wireframe; }
    void SetBackfaceMode(bool backface) override;
    void SetGlobalDepthBias(float factor, float units) override;

    // Matrices.
    void SetViewMatrix(const Matrix4x4f& matrix) override;
    void SetProjectionMatrix(const Matrix4x4f& matrix) override;
    void UpdateViewProjectionMatrix() override;

    // Viewport and scissor (the caller's rectangles; the encoder gets them flipped).
    void SetViewport(const RectT<int>& rect) override;
    RectT<int> GetViewport() const override { return m_Viewport; }
    void SetScissorRect(const RectT<int>& rect) override;
    void DisableScissor() override;
    bool IsScissorEnabled() const override { return m_ScissorEnabled; }
    RectT<int> GetScissorRect() const override { return m_ScissorRect; }

    // Textures.
    void SetTextures(ShaderType shaderType, int count, const GfxTextureParam* textures) override;
    void SetTextureSamplingParams(TextureID id, const GfxTextureSamplingParams& params) override;
    void UploadTexture2D(TextureID id, TextureDimension dim, const uint8_t* data, int dataSize, int width, int height,
                         GraphicsFormat format, int mipCount, uint32_t uploadFlags) override;
    void UploadTextureSubData2D(TextureID id, const uint8_t* data, int dataSize, int mipLevel, int x, int y, int width,
                                int height, GraphicsFormat format) override;
    void UploadTextureCube(TextureID id, const uint8_t* data, int dataSize, int faceDataSize, int size,
                           GraphicsFormat format, int mipCount, uint32_t uploadFlags) override;
    void UploadTexture3D(TextureID id, const uint8_t* data, int dataSize, int width, int height, int depth,
                         GraphicsFormat format, int mipCount, uint32_t uploadFlags) override;
    void UploadTexture2DArray(TextureID id, const uint8_t* data, size_t elementSize, int width, int height,
                              int layers, GraphicsFormat format, int mipCount, uint32_t uploadFlags) override;
    void UploadTextureCubeArray(TextureID id, const uint8_t* data, size_t elementSize, int width, int cubeCount,
                                GraphicsFormat format, int mipCount, uint32_t uploadFlags) override;
    void DeleteTexture(TextureID id) override;
    // The map holds this back end's records, never bare textures: a native
    // texture is registered as a record of its own.
    void RegisterNativeTexture(TextureID id, intptr_t nativeTexture, TextureDimension dim) override;
    void UnregisterNativeTexture(TextureID id) override;
    intptr_t GetNativeTexturePointer(TextureID id) override;
    // A plug-in fills a registered texture between the begin and end events.
    void InsertPluginTextureUpdateCallback(void (*callback)(int, void*),
                                           VorlaRenderingExtTextureUpdateParams& params) override;

    // Programs.
    bool IsShaderActive(ShaderType stage) const override;
    void DestroySubProgram(Lumaq::SubProgram* subProgram) override;
    void DestroyGpuProgram(const GpuProgram* program) override;
    void SetShadersThreadable(GpuProgram* const* programs, const GpuProgramParameters* const* parameters,
                              const uint8_t* const* values) override;
    void SetShaderPropertiesCopied(const ShaderPropertySheet& sheet) override;
    void UpdateConstantBuffer(CbKey key, const void* data, unsigned long size) override;
    void AdjustInstancingConstantBufferBindings(const CbKey* keys, const CbKey* newKeys, unsigned long count,
                                                uint32_t value) override;

    // Draws. Each prepares its pipeline from the bound programs, the
    // vertex layout and the target's formats; a draw without one is skipped.
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo& channels) override;
    using GfxDevice::DrawBuffers;
    void DrawBuffers(GfxBuffer* indexBuffer, int indexStride, const VertexStreamSource* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                     ShaderChannelMask channels) override;
    void DrawBuffersIndirect(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                             VertexDeclaration* declaration, ShaderChannelMask channels, GfxPrimitiveType topology,
                             ComputeBufferID arguments, unsigned int offset) override;
    void DrawNullGeometry(GfxPrimitiveType topology, int vertexCount, int instanceCount) override;
    void DrawIndexedNullGeometry(GfxPrimitiveType topology, GfxBuffer* indexBuffer, int indexCount, int instanceCount,
                                 int firstIndex) override;
    void DrawNullGeometryIndirect(GfxPrimitiveType topology, ComputeBufferID arguments, unsigned int offset) override;
    void DrawIndexedNullGeometryIndirect(GfxPrimitiveType topology, GfxBuffer* indexBuffer, ComputeBufferID arguments,
                                         unsigned int offset) override;
    void AfterDrawCall() override;

    // Single-pass stereo's half on this device.
    void SetViewportPlatform(const RectT<int>& rect) override;
    void EnableScissorRectsPlatform() override { m_ScissorEnabled = true; }
    void SetScissorRectPlatform(const RectT<int>& rect) override;
    void UpdateActiveConstantBuffersPlatform(MonoOrStereoscopicEye eye, bool perDrawOnly) override;
    void InitStereoGlobalsBuffersPlatform(int, int, unsigned long, const void*) override {}
    void SetStereoGlobalsBufferPlatform(int, const void*) override {}
    void SetStereoConstantPlatform(int, unsigned int, const Matrix4x4f&) override {}
    void SetStereoConstantPlatform(int, unsigned int, const Vector4f&) override {}
    void DrawBufferRangesPlatform(GfxBuffer* indexBuffer, int indexStride, const VertexStreamSource* streams,
                                  int streamCount, const DrawBuffersRange* ranges, int rangeCount,
                                  VertexDeclaration* declaration, ShaderChannelMask channels,
                                  unsigned long largestVertexCount, bool stereoInstancing) override;

    // Buffers.
    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc, const void* initialData, GfxUpdateBufferFlags flags) override;
    void UpdateBuffer(GfxBuffer* buffer, const void* data, GfxUpdateBufferFlags flags) override;
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override;
    void EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    void* GetNativeBufferPointer(GfxBuffer* buffer) override;

    // Render targets.
    void ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination) override;
    void ResolveDepthIntoTexture(RenderSurfaceHandle color, RenderSurfaceHandle destination) override;
    void DiscardContents(RenderSurfaceHandle& handle) override;
    RenderSurfaceHandle GetActiveRenderColorSurface(int index) const override;
    RenderSurfaceHandle GetActiveRenderDepthSurface() const override;
    int GetActiveRenderTargetCount() const override;
    void SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth) override;
    size_t RenderSurfaceStructMemorySize(bool colorSurface) override;
    void DeallocRenderSurface(RenderSurfaceBase* surface) override;
    bool CreateColorRenderSurfacePlatform(RenderSurfaceBase* surface, RenderTextureFormat format) override;
    bool CreateDepthRenderSurfacePlatform(RenderSurfaceBase* surface, DepthBufferFormat format) override;
    void DestroyRenderSurfacePlatform(RenderSurfaceBase* surface) override;
    void CopyRenderSurfaceDesc(RenderSurfaceBase* destination, const RenderSurfaceBase* source) override;
    void AliasRenderSurfacePlatform(RenderSurfaceBase* surface, TextureID id) override;
    void SetSurfaceFlags(RenderSurfaceHandle handle, uint32_t flags) override;
    void GenerateRenderSurfaceMips(RenderSurfaceBase* surface) override;

    // Frames.
    PresentMode GetPresentMode() override { return kPresentAfterDraw; }
    void BeginFrame() override;
    void EndFrame() override;
    void PresentFrame() override;
    void Flush() override;
    void FinishRendering() override;
    bool CaptureScreenshot(int x, int y, int width, int height, uint8_t* rgba32) override;
    bool ReadbackImage(ImageReference& image, int x, int y, int width, int height, int destX, int destY) override;
    void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width,
                               int height) override;
    void BeforeDrawCall() override;

    // Debug names: a multisampled texture's label ends in " MSAA", its
    // resolved copy's in " resolved".
    void SetTextureName(TextureID id, const char* name) override;
    void SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name) override;
    void SetBufferName(GfxBuffer* buffer, const char* name) override;
    void SetGpuProgramName(GpuProgram* program, const char* name) override;

    RenderTextureFormat GetDefaultRTFormat() const override;
    RenderTextureFormat GetDefaultHDRRTFormat() const override { return kRTFormatARGBHalf; }
    void* GetNativeGfxDevice() override { return m_Device; }

    bool IsPositionRequiredForTexGen(int) const { return false; }
    bool IsNormalRequiredForTexGen(int) const { return false; }
    bool IsPositionRequiredForTexGen() const { return false; }
    bool IsNormalRequiredForTexGen() const { return false; }

    // The back end's own.
    mtl::MTLDevice* GetMTLDevice() const { return m_Device; }
    metal::PipelineStateCache& GetPipelineCache() { return m_PipelineCache; }
    MetalContext& GetContext() { return m_Context; }
    MetalFrameState& GetFrameState() { return m_Frame; }
    ConstantBuffersMetal& GetConstantBuffers() { return m_ConstantBuffers; }
    TexturesMetal& GetTextures() { return m_Textures; }
    MetalScratchBuffer& GetScratchBuffer() { return *m_ScratchBuffer; }
    MetalScratchBufferManager& GetScratchBufferManager() { return m_ScratchManager; }
    MetalProgramTarget& GetProgramTarget();
    const MetalIORemapState& GetIORemapState() const { return m_IORemapState; }
    mtl::MTLBuffer* GetDefaultAttributeBuffer() const { return m_DefaultAttributeBuffer; }
    // At a frame's start: the constant blocks take their new area first, so
    // the scratch statistics of the frame count that reservation.
    void ResetBuffers();

    const DeviceBlendState* GetCurrentBlendState() const { return m_CurrentBlend; }
    const DeviceRasterState* GetCurrentRasterState() const { return m_CurrentRaster; }
    const DeviceDepthState* GetCurrentDepthState() const { return m_CurrentDepth; }
    const DeviceStencilState* GetCurrentStencilState() const { return m_CurrentStencil; }
    int GetStencilRef() const { return m_StencilRef; }
    bool IsRasterDirty() const { return m_RasterDirty; }
    bool IsDepthStencilDirty() const { return m_DepthStencilDirty; }
    // The draw path clears both once it has sent the states.
    void ClearStateDirty() { m_RasterDirty = m_DepthStencilDirty = false; }
    bool GetBackfaceMode() const { return m_BackfaceMode; }
    float GetDepthBiasFactor() const { return m_GlobalDepthBiasFactor; }
    float GetDepthBiasUnits() const { return m_GlobalDepthBiasUnits; }

    // Command buffers and encoders.
    void CreateCommandBuffer();
    void PrepareCommandBufferIfNeeded();
    void CommitCommandBuffer(MetalContext::CommandBufferCommitType type);
    void CreateNewEncoder(mtl::MTLRenderPassDescriptor* descriptor, bool parallel);
    void EndEncoding();
    void EndComputeEncoding();
    mtl::MTLRenderCommandEncoder* GetRenderEncoder() const { return m_Context.renderEncoder; }
    // The open compute encoder, autoreleased; null when none is open.
    mtl::MTLComputeCommandEncoder* GetComputeEncoder();
    // A new blit encoder of the current command buffer; the caller ends it.
    mtl::MTLBlitCommandEncoder* GetBlitCommandEncoder();

    // The render-target format index of the active target (-1: not computed).
    int GetRTFormatIndex() const { return m_RTFormatIndex; }
    void SetRTFormatIndex(int index) { m_RTFormatIndex = index; }
    void OnFinishCurrentRenderTarget() { m_RTFormatIndex = -1; }

    // The frames-in-flight limit (tests watch it).
    CappedSemaphore& GetFrameSemaphore() { return m_FrameSemaphore; }

    // Texture copies.
    void CopyTexture(TextureID source, TextureID destination) override;
    void CopyTexture(TextureID source, int sourceElement, int sourceMip, int sourceMipCount, TextureID destination,
                     int destinationElement, int destinationMip, int destinationMipCount) override;
    void CopyTexture(TextureID source, int sourceElement, int sourceMip, int sourceMipCount, int sourceX, int sourceY,
                     int width, int height, TextureID destination, int destinationElement, int destinationMip,
                     int destinationMipCount, int destinationX, int destinationY) override;
    // The drawn clear's programs (made on the first clear inside a pass),
    // and the bound programs it puts back afterwards.
    metal::ClearFramebufferDrawQuad& GetClearQuad() { return m_ClearQuad; }
    GpuProgram* GetActiveProgram(ShaderType stage) const { return m_ActivePrograms[stage]; }
    const GpuProgramParameters* GetActiveParameters(ShaderType stage) const { return m_ActiveParameters[stage]; }

    // Compute and random-write targets.
    void SetComputeBufferData(GfxBuffer* buffer, const void* data, unsigned long size, unsigned long offset) override;
    void GetComputeBufferData(GfxBuffer* buffer, void* destination, unsigned long size, unsigned long offset) override;
    void SetComputeBufferCounterValue(GfxBuffer* buffer, uint32_t value) override;
    void CopyComputeBufferCount(GfxBuffer* source, GfxBuffer* destination, uint32_t offset) override;
    // Indices 0-7; others are refused with an error.
    void SetRandomWriteTargetTexture(int index, TextureID id) override;
    void SetRandomWriteTargetBuffer(int index, ComputeBufferID id) override;
    void ClearRandomWriteTargets() override;
    bool HasActiveRandomWriteTarget() const override { return m_RandomWriteHighest != -1; }
    // A blob is kernel source ("computeMain") and the threadgroup size (three
    // u32); null without compute support or when it does not compile.
    ComputeProgramHandle CreateComputeProgram(const unsigned char* blob, unsigned long size) override;
    void DestroyComputeProgram(ComputeProgramHandle& handle) override;
    void UpdateComputeConstantBuffers(unsigned int count, ConstantBufferHandle* handles, unsigned int dirtyMask,
                                      unsigned long dataSize, const unsigned char* data, const unsigned int* sizes,
                                      const unsigned int* offsets, const int* bindPoints) override;
    // Textures: unit in the low 16 bits of the bind value, sampler unit in the
    // high ones. Random writes: a negative bind value is a texture at its low
    // 31 bits, the id then being a texture id.
    void UpdateComputeResources(unsigned int textureCount, const TextureID* textures,
                                const TextureDimension* dimensions, const int* textureBinds,
                                const unsigned int* samplers, unsigned int bufferCount, const ComputeBufferID* buffers,
                                const int* bufferBinds, const ComputeBufferCounter* bufferCounters,
                                unsigned int randomWriteCount, const ComputeBufferID* randomWrites,
                                const int* randomWriteBinds, const ComputeBufferCounter* randomWriteCounters) override;
    // A new compute encoder with the program active.
    void SetComputeProgram(ComputeProgramHandle handle) override;
    // Each dispatch ends the compute encoder.
    void DispatchComputeProgram(ComputeProgramHandle handle, unsigned int x, unsigned int y, unsigned int z) override;
    // Group counts from the arguments buffer at the byte offset of its data.
    void DispatchComputeProgram(ComputeProgramHandle handle, ComputeBufferID arguments, unsigned int offset) override;

    // The cached state of the kernel (nil results cached too); not retained
    // for the caller.
    mtl::MTLComputePipelineState* GetComputePipeline(mtl::MTLFunction* function);
    const metal::ComputePipelineCache& GetComputePipelineCache() const { return m_ComputePipelines; }
    // Binds the buffer of the id on the compute stage, or on the vertex
    // (shader type 1) or fragment stage; with `write` the buffer counts as
    // written by the current command buffer. Unknown ids are ignored.
    void SetComputeBuffer(ComputeBufferID id, int slot, bool write);
    void SetComputeBufferForShader(ComputeBufferID id, int slot, ShaderType shaderType, bool write);
    // The compute buffer of the id, or null.
    BufferMetal* FindComputeBuffer(ComputeBufferID id) const;
    // Buffers with a compute target join the map when made, leave it when deleted.
    void AddComputeBuffer(BufferMetal* buffer);
    void RemoveComputeBuffer(BufferMetal* buffer);
    // Before a draw: the random-write targets bound on the fragment stage.
    void BindFragmentRandomWriteTargets();
    // A render pass that starts again (after a commit) gets the vertex and
    // fragment stages' compute buffers bound since the last SetShaders.
    void ReapplyStageBuffers();
    TextureID GetRandomWriteTexture(int index) const { return m_RandomWriteTextures[index]; }
    ComputeBufferID GetRandomWriteBuffer(int index) const { return m_RandomWriteBuffers[index]; }
    int GetRandomWriteHighest() const { return m_RandomWriteHighest; }

protected:
    DynamicVBO* CreateDynamicVBO() override;
    void SetRenderTargetsImpl(const GfxRenderTargetSetup& setup) override;
    void BeginRenderPassImpl(const RenderPassSetup& setup) override;
    void NextSubPassImpl() override;
    void EndRenderPassImpl() override;

private:
    class ProgramTarget;
    friend void SetupMetalFBO(GfxDeviceMetal& device, uint32_t clearFlags, const ColorRGBAf* color, float depth,
                              uint32_t stencil);

    void ApplyActiveViewportAndScissor();

    // The draw's pipeline on the encoder and its dirty states sent; false
    // (nothing to draw) without a pipeline. The pass is open afterwards.
    bool CommonDrawSetup(VertexDeclarationMetal* declaration, const VertexStreamSource* streams, int streamCount,
                         ShaderChannelMask channels, metal::PipeKey& key);
    // The device state a draw's pipeline and states are made from.
    metal::MetalDrawState DrawState();
    // The vertex program's attribute per channel, or null to read channel c
    // from attribute c (programs made without a channel table).
    const int8_t* AttributeOfChannel();
    void UpdateDrawCallInfoBuffer(uint32_t drawCallInfo, uint32_t instanceCount);
    // The counts a draw adds to the frame's statistics.
    void AddDrawStatistics(const metal::MetalDrawStatistics& statistics);
    // The same for a draw without geometry, whose eyes' passes are one batch.
    void AddNullGeometryStatistics(metal::MetalDrawStatistics statistics);
    // Draws once, or per eye when single-pass stereo asks for two passes
    // (the active eye first, then the other after switching to it).
    template<class Draw>
    void DrawPerEye(Draw draw);
    // Null geometry's draws between the common set-up and the after-draw
    // step; false (nothing drawn) when the set-up refuses.
    template<class Draw>
    bool DrawNullGeometryPasses(Draw draw);

    mtl::MTLDevice* m_Device;
    MetalContext m_Context;
    MetalScratchBufferManager m_ScratchManager;
    MetalScratchBuffer* m_ScratchBuffer;
    ConstantBuffersMetal m_ConstantBuffers;
    ProgramTarget* m_ProgramTarget;
    TexturesMetal m_Textures;
    MetalFrameState m_Frame;
    metal::PipelineStateCache m_PipelineCache;
    int m_RTFormatIndex = -1;
    VertexDeclarationCacheMetal m_VertexDeclarations;
    mtl::MTLRenderPipelineState* m_CurrentPipeline = nullptr;

    GpuProgram* m_ActivePrograms[kShaderTypeCount] = {};
    const GpuProgramParameters* m_ActiveParameters[kShaderTypeCount] = {};
    int8_t m_AttributeOfChannel[kShaderChannelCount] = {};
    bool m_HasAttributeTable = false;
    metal::MetalMatrixCache m_MatrixCache = {};
    dynamic_array<uint8_t> m_OverrideValues{kMemGfxDevice};

    RectT<int> m_Viewport;
    RectT<int> m_ScissorRect;

    const DeviceBlendState* m_CurrentBlend = nullptr;
    const DeviceRasterState* m_CurrentRaster = nullptr;
    const DeviceDepthState* m_CurrentDepth = nullptr;
    const DeviceStencilState* m_CurrentStencil = nullptr;
    int m_StencilRef = 0;
    bool m_RasterDirty = true;
    bool m_DepthStencilDirty = true;

    MetalIORemapState m_IORemapState;
    uint32_t m_DepthAttachmentIndex = 0;

    mtl::MTLBuffer* m_DefaultAttributeBuffer = nullptr;
    CappedSemaphore m_FrameSemaphore;
    mtl::MTLCommandQueue* m_OwnQueue = nullptr;

    // Buffers keep a pointer to their name; the caller's text (a command
    // queue's bytes on the render thread) does not outlive the call.
    std::map<const GfxBuffer*, core::string> m_BufferNames;

    bool m_BackfaceMode = false;
    bool m_Wireframe = false;
    bool m_ScissorEnabled = false;
    bool m_SRGBWrite = false;

    // The drawn clear; emptied when the device goes.
    metal::ClearFramebufferDrawQuad m_ClearQuad;

    // Compute and random-write targets.
    static constexpr int kMaxRandomWriteTargets = 8;
    bool SetUpCompute();
    void BindStageBuffer(BufferMetal* buffer, int slot, ShaderType shaderType);
    std::map<uint32_t, BufferMetal*> m_ComputeBuffers;
    metal::ComputePipelineCache m_ComputePipelines;
    metal::ComputeProgramMetal* m_ActiveComputeProgram = nullptr;
    // Not retained: compared only, and only on the encoder it was set on.
    mtl::MTLComputePipelineState* m_CurrentComputePipeline = nullptr;
    mtl::MTLComputeCommandEncoder* m_CurrentComputePipelineEncoder = nullptr;
    // What the compute stage has bound since SetComputeProgram: an encoder
    // that a commit replaced gets it again before the dispatch.
    static constexpr int kComputeSlots = 31;
    struct ComputeBufferBinding
    {
        mtl::StrongRef<mtl::MTLBuffer> buffer;
        uint64_t offset = 0;
        // Whose buffer, and bound for writing.
        ComputeBufferID id;
        bool write = false;
    };
    struct ComputeTextureBinding
    {
        TextureID id;
        int sampler = -1;
    };
    ComputeBufferBinding m_ComputeBufferBindings[kComputeSlots];
    // The same for the vertex (0) and fragment (1) stages.
    ComputeBufferBinding m_StageBufferBindings[2][kComputeSlots];
    ComputeTextureBinding m_ComputeTextureBindings[kComputeSlots];
    void SetComputeTexture(int unit, int sampler, TextureID id);
    void ReapplyComputeBindings();
    // The command buffer recording a dispatch or draw writes what its stages
    // have bound for writing.
    void MarkWriters(const ComputeBufferBinding* bindings);
    void ForgetComputeBindings();
    void ForgetStageBuffers();
    TextureID m_RandomWriteTextures[kMaxRandomWriteTargets];
    ComputeBufferID m_RandomWriteBuffers[kMaxRandomWriteTargets];
    int m_RandomWriteHighest = -1;
    // Slot `index` holds the texture or the buffer (the other one empty).
    void SetRandomWriteTarget(int index, TextureID texture, ComputeBufferID buffer);
};

namespace metal
{
extern mtl::MTLDevice* g_Device;
extern mtl::MTLCommandQueue* g_CommandQueue;
extern CappedSemaphore* g_VorlaFrameSemaphore;

// The active render target.
extern GfxRenderTargetSetup g_VorlaFBO;
extern ColorRGBAf g_VorlaFBOColorClearVals[kMaxSupportedRenderTargets];
struct DepthClearValue
{
    float depth = 0.0f;
    uint32_t stencil = 0;
    uint32_t reserved[2] = {};
};
extern DepthClearValue g_VorlaFBODepthClear;
// The active viewport, then the active scissor, already flipped.
extern RectT<int> g_VorlaFBOSetup[2];
extern bool g_VorlaFBOActivated;

// The sixteen descriptor classes, looked up by name in the shell's bundle.
enum MetalDescriptorClass
{
    kMTLDepthStencilDescriptor,
    kMTLStencilDescriptor,
    kMTLRenderPipelineDescriptor,
    kMTLComputePipelineDescriptor,
    kMTLRenderPipelineColorAttachmentDescriptor,
    kMTLRenderPassDescriptor,
    kMTLRenderPassAttachmentDescriptor,
    kMTLRenderPassColorAttachmentDescriptor,
    kMTLRenderPassDepthAttachmentDescriptor,
    kMTLRenderPassStencilAttachmentDescriptor,
    kMTLSamplerDescriptor,
    kMTLVertexDescriptor,
    kMTLVertexAttributeDescriptor,
    kMTLVertexBufferLayoutDescriptor,
    kMTLTextureDescriptor,
    kMTLCompileOptions,
    kMetalDescriptorClassCount,
};
extern mtl::MTLClass* g_DescriptorClasses[kMetalDescriptorClassCount];
// False when a class is missing.
bool InitMetalSupport();

GfxDeviceMetal* CreateMetalGfxDevice();
// The device's null after it was destroyed.
GfxDeviceMetal* GetRealMetalDevice();

// Frames.
void StartFrame(GfxDeviceMetal& device, RenderSurfaceBase* color, RenderSurfaceBase* depth);
void PrepareEndFrame(GfxDeviceMetal& device);

// Render targets and passes.
void SetRenderTarget(GfxDeviceMetal& device, const GfxRenderTargetSetup& setup, const ColorRGBAf* colorClears,
                     const DepthClearValue* depthClear);
void FinishCurrentRenderTarget(GfxDeviceMetal& device, bool keepCurrent);
void PrepareRenderTargetIfNeeded(GfxDeviceMetal& device);
// Clear flags: 1 colour, 2 depth, 4 stencil. Before the pass begins it is
// started with load action clear; afterwards the clear is drawn.
void ClearRenderTarget(GfxDeviceMetal& device, uint32_t flags, const ColorRGBAf& color, float depth,
                       uint32_t stencil);
void SetActiveViewport(GfxDeviceMetal& device, const RectT<int>& rect);
void SetActiveScissor(GfxDeviceMetal& device, const RectT<int>& rect);
void DisableScissor(GfxDeviceMetal& device);

// Installs createMetalDevice and createMetalProgram.
void InstallMetalGfxDevice();
} // namespace metal

// Runs one command of the render-thread worker inside its own autorelease pool.
bool GfxDeviceWorkerAutoreleasePoolProxy(GfxDeviceWorker* worker,
                                         bool (GfxDeviceWorker::*function)(ThreadedStreamBuffer&),
                                         ThreadedStreamBuffer& queue);
// The current command buffer, autoreleased; null between frames.
extern "C" void* VorlaCurrentMTLCommandBuffer();
