#pragma once
// A device that draws nothing and writes down every call, one short text per
// call ("BeginFrame", "Clear(7)", "CreateBuffer(1,16,0)"). It stands in for
// the back ends in tests and, until they exist, in the player: it presents
// through the shell's present callback after drawing (present mode 1). It
// keeps only the most recent calls. One thread drives it, as any device.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Core/String.h"
#include "Runtime/GfxDevice/GfxDevice.h"

class GfxDeviceRecording : public GfxThreadableDevice
{
public:
    // Past this many entries the older half is dropped.
    static constexpr size_t kRecordLimit = 1 << 14;

    explicit GfxDeviceRecording(GfxDeviceRenderer renderer, int backBufferWidth = 1125, int backBufferHeight = 2436);
    ~GfxDeviceRecording() override;

    void Clear(GfxClearFlags flags, const ColorRGBAf& color, float depth, uint32_t stencil) override;
    void SetSRGBWrite(bool enable) override;
    bool GetSRGBWrite() override { return m_SRGBWrite; }
    void SetUserBackfaceMode(bool enable) override;
    void SetForceCullMode(CullMode mode) override;
    void SetWireframe(bool wire) override;
    bool GetWireframe() const override { return m_Wireframe; }
    void SetBackfaceMode(bool backface) override;
    void SetViewport(const RectT<int>& rect) override;
    RectT<int> GetViewport() const override { return m_Viewport; }
    void SetScissorRect(const RectT<int>& rect) override;
    void DisableScissor() override;
    bool IsScissorEnabled() const override { return m_ScissorEnabled; }
    RectT<int> GetScissorRect() const override { return m_Scissor; }
    void UpdateConstantBuffer(CbKey key, const void* data, unsigned long size) override;
    void SetTextures(ShaderType shaderType, int count, const GfxTextureParam* textures) override;
    void SetSamplers(ShaderType shaderType, int count, const GfxSamplerParam* samplers) override;
    void SetTextureSamplingParams(TextureID id, const GfxTextureSamplingParams& params) override;
    void SetBlendState(const DeviceBlendState* state) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int reference) override;
    void SetShaderPropertiesCopied(const ShaderPropertySheet& sheet) override;
    bool IsShaderActive(ShaderType type) const override { return (m_ActiveShaderStages & (1u << type)) != 0; }
    void DestroySubProgram(Lumaq::SubProgram* subProgram) override;
    void SetComputeProgramName(ComputeProgramHandle handle, const char* name) override;
    // Writes the buffer count and the instance count the bindings are sized for.
    void AdjustInstancingConstantBufferBindings(const CbKey* from, const CbKey* to, unsigned long count,
                                                uint32_t instances) override;

    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc, const void* initialData, GfxUpdateBufferFlags flags) override;
    void UpdateBuffer(GfxBuffer* buffer, const void* data, GfxUpdateBufferFlags flags) override;
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override;
    void EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    using GfxDevice::DrawBuffers;
    void DrawBuffers(GfxBuffer* indexBuffer, int indexStride, const VertexStreamSource* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                     ShaderChannelMask channels) override;
    void DrawNullGeometry(GfxPrimitiveType topology, int vertexCount, int instanceCount) override;
    void DrawNullGeometryIndirect(GfxPrimitiveType topology, ComputeBufferID arguments, unsigned int offset) override;
    void DrawBuffersIndirect(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                             VertexDeclaration* declaration, ShaderChannelMask channels, GfxPrimitiveType topology,
                             ComputeBufferID arguments, unsigned int offset) override;
    void EndAsyncJobFrame() override;

    void ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination) override;
    void DiscardContents(RenderSurfaceHandle& handle) override;
    RenderSurfaceHandle GetActiveRenderColorSurface(int index) const override;
    RenderSurfaceHandle GetActiveRenderDepthSurface() const override;
    int GetActiveRenderTargetCount() const override { return static_cast<int>(m_ActiveTargets.colorCount); }
    size_t RenderSurfaceStructMemorySize(bool) override { return sizeof(RenderSurfaceBase); }
    bool CreateColorRenderSurfacePlatform(RenderSurfaceBase* surface, RenderTextureFormat format) override;
    bool CreateDepthRenderSurfacePlatform(RenderSurfaceBase* surface, DepthBufferFormat format) override;
    void ResizeRenderSurface(RenderSurfaceBase* surface, float widthScale, float heightScale) override;
    void DestroyRenderSurfacePlatform(RenderSurfaceBase* surface) override;

    void UploadTexture2D(TextureID id, TextureDimension dim, const uint8_t* data, int dataSize, int width, int height,
                         GraphicsFormat format, int mipCount, uint32_t uploadFlags) override;
    void UploadTextureSubData2D(TextureID id, const uint8_t* data, int dataSize, int mipLevel, int x, int y, int width,
                                int height, GraphicsFormat format) override;
    void UploadTextureCube(TextureID id, const uint8_t* data, int dataSize, int faceDataSize, int size,
                           GraphicsFormat format, int mipCount, uint32_t uploadFlags) override;
    void UploadTexture3D(TextureID id, const uint8_t* data, int dataSize, int width, int height, int depth,
                         GraphicsFormat format, int mipCount, uint32_t uploadFlags) override;
    void DeleteTexture(TextureID id) override;
    bool CaptureScreenshot(int x, int y, int width, int height, uint8_t* rgba32) override;
    // Nothing is drawn: the region reads back black and opaque.
    bool ReadbackImage(ImageReference& image, int x, int y, int width, int height, int destX, int destY) override;
    void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width,
                               int height) override;

    PresentMode GetPresentMode() override { return m_PresentMode; }
    void BeginFrame() override;
    void EndFrame() override;
    void PresentFrame() override;
    bool IsValidState() override { return m_Valid; }
    bool HandleInvalidState() override;
    void FinishRendering() override;
    void BeforeDrawCall() override;
    bool ActivateDisplay(uint32_t display) override;
    bool SetDisplayTarget(uint32_t display) override;
    void ReleaseSharedMeshData(SharedMeshData* data) override;
    void ReleaseSharedTextureData(SharedTextureData* data) override;
    void SwitchColorRenderSurfaceOutOfFastMemoryPlatform(RenderSurfaceBase* surface, bool copyContents) override;
    void SwitchDepthRenderSurfaceOutOfFastMemoryPlatform(RenderSurfaceBase* surface, bool copyContents) override;
    void SwitchColorRenderSurfaceIntoFastMemoryPlatform(RenderSurfaceBase* surface, SurfaceUsage usage,
                                                        FastMemoryFlags flags, bool copyContents,
                                                        float residency) override;
    void SwitchDepthRenderSurfaceIntoFastMemoryPlatform(RenderSurfaceBase* surface, bool first, SurfaceUsage usage,
                                                        FastMemoryFlags flags, bool copyContents,
                                                        float residency) override;
    bool ShouldJobsSyncAtEndOfFrame() const override { return m_SyncAtEndOfFrame; }
    void OnDeviceCreated(bool threaded) override;
    // Writes the bound stages as a mask of the stages with a program.
    void SetShadersThreadable(GpuProgram* const* programs, const GpuProgramParameters* const* parameters,
                              const uint8_t* const* values) override;
    void InvalidateState() override;

    // The CPU storage of a buffer this device made.
    static const uint8_t* BufferBytes(const GfxBuffer* buffer);
    // The vertex streams of the latest draw.
    const dynamic_array<VertexStreamSource>& GetLastDrawStreams() const { return m_LastDrawStreams; }
    // Every range drawn since the record was last cleared.
    const dynamic_array<DrawBuffersRange>& GetDrawnRanges() const { return m_DrawnRanges; }
    // The latest calls, oldest first.
    const dynamic_array<core::string>& GetRecord() const;
    void ClearRecord()
    {
        // A record cleared every frame keeps its storage.
        ClearPending();
        m_Record.clear();
        m_DrawnRanges.clear_dealloc_none();
    }
    // Only the entries that start with prefix, in order.
    dynamic_array<core::string> RecordOf(const char* prefix) const;
    int GetPresentCount() const { return m_PresentCount; }
    const GfxRenderTargetSetup& GetActiveTargets() const { return m_ActiveTargets; }

    void SetPresentMode(PresentMode mode) { m_PresentMode = mode; }
    // An invalid device stays invalid while recovery is refused.
    void SetValidState(bool valid, bool canRecover);
    void SetSyncAtEndOfFrame(bool sync) { m_SyncAtEndOfFrame = sync; }
    // Bit i set: a program of ShaderType i counts as bound. None at first.
    void SetActiveShaderStages(uint32_t stages) { m_ActiveShaderStages = stages; }
    // Platform surface creation answers false while set.
    void SetSurfaceCreationFails(bool fails) { m_SurfaceCreationFails = fails; }
    // While off, calls still count and draws keep their ranges, but no text
    // is written: a direct device as cheap as one that draws nothing.
    void SetWritesText(bool writes) { m_WritesText = writes; }

protected:
    DynamicVBO* CreateDynamicVBO() override;
    void SetRenderTargetsImpl(const GfxRenderTargetSetup& setup) override;
    void BeginRenderPassImpl(const RenderPassSetup& setup) override;
    void NextSubPassImpl() override;
    void EndRenderPassImpl() override;

private:
    void Record(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // A call as its format and arguments: the text is made only when read.
    // A null format: the call's text, formatted at once, is the next of
    // m_PendingTexts (which holds them in the entries' order).
    struct PendingEntry
    {
        union Argument
        {
            long long integer;
            unsigned long long unsignedInteger;
            double real;
        };
        const char* format;
        Argument arguments[12];
    };
    PendingEntry& NewPendingEntry();
    void FormatPending() const;
    void ClearPending() const;
    void DropOlderHalf();

    // The pending calls grow at the end until they fill kRecordLimit slots,
    // then wrap around as a ring: dropping the older half moves no entry.
    mutable dynamic_array<PendingEntry> m_Pending;
    mutable size_t m_PendingFirst;
    mutable size_t m_PendingCount;
    // Counts calls since the pending ones were last emptied: the oldest
    // pending call's number. A text carries its call's number, so the texts
    // of dropped calls are known without walking the calls.
    mutable uint64_t m_PendingSerial;
    mutable dynamic_array<core::string> m_PendingTexts;
    mutable dynamic_array<uint64_t> m_PendingTextSerials;
    mutable size_t m_PendingTextsFirst;
    mutable dynamic_array<core::string> m_Record;
    PresentMode m_PresentMode;
    bool m_Valid;
    bool m_CanRecover;
    bool m_SyncAtEndOfFrame;
    bool m_SRGBWrite;
    bool m_Wireframe;
    bool m_ScissorEnabled;
    bool m_SurfaceCreationFails;
    bool m_WritesText;
    RectT<int> m_Viewport;
    RectT<int> m_Scissor;
    GfxRenderTargetSetup m_ActiveTargets;
    int m_PresentCount;
    uint32_t m_ActiveShaderStages;
    dynamic_array<VertexStreamSource> m_LastDrawStreams;
    dynamic_array<DrawBuffersRange> m_DrawnRanges;
};
