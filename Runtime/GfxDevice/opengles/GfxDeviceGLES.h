#pragma once
// The OpenGL ES device (renderers 8, 11 and 17, always direct). Its
// creation, its contexts and the call wrapper are its own; the drawing,
// texture, framebuffer and render-state families are still the recording
// device's, which it derives from until they exist. The thread that owns
// the GL context only.

#include "Runtime/GfxDevice/GfxDeviceRecording.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/BlitFramebufferGLES.h"
#include "Runtime/GfxDevice/opengles/ComputeGLES.h"

class GfxContextGLES;
struct GLESTexture;
class GfxFramebufferGLES;

// The level the device was asked for at creation (GfxDeviceLevelGL).
extern int g_RequestedGLLevel;

class GfxDeviceGLES : public GfxDeviceRecording
{
public:
    // No GL call: the context layer is made by Init.
    GfxDeviceGLES();
    ~GfxDeviceGLES() override;

    // Makes the shell's context current, loads the entry points and the
    // capabilities (which may lower the level) and makes the engine's
    // context the master. False when the shell has no context to render
    // with.
    bool Init(int level);

    // Handle 1 is the engine's own context; any other is a plug-in's.
    void SetActiveContext(void* context) override;
    void AcquireThreadOwnership() override;
    void ReleaseThreadOwnership() override;
    void FinishRendering() override;

    ApiGLES& GetApi() { return m_Api; }
    GfxContextGLES* GetContext() { return m_Context; }

    // --- Frames, contexts, presentation, buffers, debug names (GfxDeviceGLES.cpp)

    // --- Render state, programs, matrices and draw calls (GfxDeviceGLESState.cpp)

    // --- Framebuffers and render surfaces (GfxDeviceGLESSurfaces.cpp, FrameBufferGLES)

    // Render surfaces are RenderSurfaceGLES records; the operations forward
    // to the current context's framebuffer.
    size_t RenderSurfaceStructMemorySize(bool colorSurface) override;
    bool CreateColorRenderSurfacePlatform(RenderSurfaceBase* surface, RenderTextureFormat format) override;
    bool CreateDepthRenderSurfacePlatform(RenderSurfaceBase* surface, DepthBufferFormat format) override;
    void DestroyRenderSurfacePlatform(RenderSurfaceBase* surface) override;
    void AliasRenderSurfacePlatform(RenderSurfaceBase* surface, TextureID source) override;
    void SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth) override;
    // The pending targets: what the engine asked for last.
    RenderSurfaceHandle GetActiveRenderColorSurface(int index) const override;
    RenderSurfaceHandle GetActiveRenderDepthSurface() const override;
    int GetActiveRenderTargetCount() const override;
    void ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination) override;
    void ResolveDepthIntoTexture(RenderSurfaceHandle source, RenderSurfaceHandle destination) override;
    void DiscardContents(RenderSurfaceHandle& handle) override;
    void Clear(GfxClearFlags flags, const ColorRGBAf& color, float depth, uint32_t stencil) override;
    // Nothing when the setup keys as the pending one, unless flag 0x10 asks
    // to bind at once.
    void SetRenderTargetsImpl(const GfxRenderTargetSetup& setup) override;
    // After the current context changed: the base's back-buffer surfaces
    // become that context's default surfaces.
    void ActiveContextFramebufferChanged();

    // --- Texture records, uploads, copies, read-back and blits (GfxDeviceGLESTextures.cpp, TexturesGLES)

    // Every upload checks its data size against the sizes it is given and
    // uploads nothing (with an error) when the data is short.
    void UploadTexture2D(TextureID id, TextureDimension dim, const uint8_t* data, int dataSize, int width, int height,
                         GraphicsFormat format, int mipCount, uint32_t uploadFlags) override;
    void UploadTextureSubData2D(TextureID id, const uint8_t* data, int dataSize, int mipLevel, int x, int y, int width,
                                int height, GraphicsFormat format) override;
    void UploadTextureCube(TextureID id, const uint8_t* data, int dataSize, int faceDataSize, int size,
                           GraphicsFormat format, int mipCount, uint32_t uploadFlags) override;
    void UploadTexture3D(TextureID id, const uint8_t* data, int dataSize, int width, int height, int depth,
                         GraphicsFormat format, int mipCount, uint32_t uploadFlags) override;
    // The data holds `layers` elements of elementSize bytes.
    void UploadTexture2DArray(TextureID id, const uint8_t* data, size_t elementSize, int width, int height, int layers,
                              GraphicsFormat format, int mipCount, uint32_t uploadFlags) override;
    void UploadTextureCubeArray(TextureID id, const uint8_t* data, size_t elementSize, int width, int cubeCount,
                                GraphicsFormat format, int mipCount, uint32_t uploadFlags) override;
    void DeleteTexture(TextureID id) override;
    void RegisterNativeTexture(TextureID id, intptr_t nativeTexture, TextureDimension dim) override;
    // The GL texture stays.
    void UnregisterNativeTexture(TextureID id) override;
    intptr_t GetNativeTexturePointer(TextureID id) override;
    void CopyTexture(TextureID source, TextureID destination) override;
    void CopyTexture(TextureID source, int sourceElement, int sourceMip, int sourceMipCount, TextureID destination,
                     int destinationElement, int destinationMip, int destinationMipCount) override;
    void CopyTexture(TextureID source, int sourceElement, int sourceMip, int sourceMipCount, int sourceX, int sourceY,
                     int width, int height, TextureID destination, int destinationElement, int destinationMip,
                     int destinationMipCount, int destinationX, int destinationY) override;
    void InsertPluginTextureUpdateCallback(void (*callback)(int, void*), VorlaRenderingExtTextureUpdateParams& params) override;
    void CreateSparseTexture(TextureID id, int width, int height, GraphicsFormat format, int mipCount, int& tileWidth,
                             int& tileHeight) override;
    void UploadSparseTextureTile(TextureID id, int tileX, int tileY, int mip, const uint8_t* data, int rowBytes,
                                 int dataSize) override;
    bool CaptureScreenshot(int x, int y, int width, int height, uint8_t* rgba32) override;
    bool ReadbackImage(ImageReference& image, int x, int y, int width, int height, int destX, int destY) override;
    // Nothing for a null or back-buffer destination; the second surface is not used.
    void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width,
                               int height) override;
    // From EndFrame: the next frame's first upload waits for the GPU again.
    void EndFrameTextureUploads() { m_TextureUploadFinishDone = false; }

    // --- Compute, random-write targets, barriers and skinning (GfxDeviceGLESCompute.cpp, ComputeGLES)
    void SetComputeBufferData(GfxBuffer* buffer, const void* data, unsigned long size, unsigned long offset) override;
    void GetComputeBufferData(GfxBuffer* buffer, void* destination, unsigned long size, unsigned long offset) override;
    void SetComputeBufferCounterValue(GfxBuffer* buffer, uint32_t value) override;
    void CopyComputeBufferCount(GfxBuffer* source, GfxBuffer* destination, uint32_t offset) override;
    void SetRandomWriteTargetTexture(int index, TextureID id) override;
    void SetRandomWriteTargetBuffer(int index, ComputeBufferID id) override;
    void ClearRandomWriteTargets() override;
    bool HasActiveRandomWriteTarget() const override;
    ComputeProgramHandle CreateComputeProgram(const unsigned char* source, unsigned long length) override;
    void DestroyComputeProgram(ComputeProgramHandle& handle) override;
    void ResolveComputeProgramResources(ComputeProgramHandle handle, ComputeShaderKernel& kernel,
                                        dynamic_array<ComputeShaderCB>& constantBuffers,
                                        dynamic_array<ComputeShaderParam>& valueParams, bool keepExisting) override;
    void CreateComputeConstantBuffers(unsigned int count, const unsigned int* sizes, ConstantBufferHandle* handles) override;
    void DestroyComputeConstantBuffers(unsigned int count, ConstantBufferHandle* handles) override;
    void SetComputeUniform(ComputeProgramHandle handle, ComputeShaderParam& param, unsigned long byteCount, const void* data) override;
    void UpdateComputeConstantBuffers(unsigned int count, ConstantBufferHandle* handles, unsigned int dirtyMask,
                                      unsigned long dataSize, const unsigned char* data, const unsigned int* sizes,
                                      const unsigned int* offsets, const int* bindPoints) override;
    void UpdateComputeResources(unsigned int textureCount, const TextureID* textures, const TextureDimension* dimensions,
                                const int* textureBinds, const unsigned int* samplers, unsigned int bufferCount,
                                const ComputeBufferID* buffers, const int* bufferBinds, const ComputeBufferCounter* bufferCounters,
                                unsigned int randomWriteCount, const ComputeBufferID* randomWrites, const int* randomWriteBinds,
                                const ComputeBufferCounter* randomWriteCounters) override;
    void DispatchComputeProgram(ComputeProgramHandle handle, unsigned int x, unsigned int y, unsigned int z) override;
    void DispatchComputeProgram(ComputeProgramHandle handle, ComputeBufferID arguments, unsigned int offset) override;

    // Pose buffers only where the capabilities report GPU skinning.
    GPUSkinPoseBuffer* CreateGPUSkinPoseBuffer() override;
    void DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* buffer) override;
    // Waits for the info's job, uploads its bones and frees it.
    void UpdateSkinPoseBuffer(GPUSkinPoseBuffer* buffer, SkinMeshInfo* info) override;
    void SkinOnGPU(const VertexStreamSource& source, GfxBuffer* skin, GPUSkinPoseBuffer* pose, GfxBuffer* destination,
                   int vertexCount, int bonesPerVertex, ShaderChannelMask channels, bool flush) override;

    // What draws, uploads, grabs and resolves use of the compute side.
    ComputeGLES& GetCompute() { return m_Compute; }
    void DoMemoryBarriers() { m_Compute.DoMemoryBarriers(); }
    void MemoryBarrierImmediate(uint64_t writeTime, gles::BarrierKind kind) { m_Compute.MemoryBarrierImmediate(writeTime, kind); }
    void SetImageTexture(TextureID id, int unit) { m_Compute.SetImageTexture(id, unit); }
    void SetComputeBuffer(ComputeBufferID id, int bindPoint, ComputeBufferCounter counter, bool recordRender, bool recordWrite)
    {
        m_Compute.SetComputeBuffer(id, bindPoint, counter, recordRender, recordWrite);
    }

private:
    ApiGLES m_Api;
    GfxContextGLES* m_Context = nullptr;

    // --- Device core members

    // --- Render-state members

    // --- Framebuffer members
    // False while the base's back-buffer surfaces are its own allocation.
    bool m_BackBufferFromFramebuffer = false;

    // --- Texture members
    bool m_TextureUploadFinishDone = false;
    // Draws texture sources of grabs (programs and buffers are shared by the contexts).
    BlitFramebufferDrawQuad m_GrabQuad;
    // The work-around of drivers whose uploads race the frame in flight.
    void BeforeTextureUpload();
    GLESTexture* PrepareTextureUpload(TextureID id, GLenum target);
    // The current context's framebuffer, its pending target bound; null before one exists.
    GfxFramebufferGLES* PrepareFramebufferForReading();

    // --- Compute and skinning members
    ComputeGLES m_Compute{ *this };
};

// The factory device creation calls for the OpenGL ES renderers: renderer
// 8 gives level 1, 11 level 4 or the shell's selected API minus one (2 to
// 5), 17 level 12. Null when the device cannot start.
GfxDevice* CreateGLESGfxDevice(GfxDeviceRenderer renderer);
// The device level a renderer gets with the shell's selected API.
int GLESDeviceLevelForRenderer(GfxDeviceRenderer renderer, int selectedAPI);
// Makes device creation use CreateGLESGfxDevice (at start-up).
void InstallGLESGfxDevice();
