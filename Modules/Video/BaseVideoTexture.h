#pragma once
// A texture whose picture changes over time. It keeps the frame size, an
// optional CPU copy of the frame in a 32-bit format, a playing flag and
// whether the picture changed this frame; every live one is on one list,
// through which the player loop updates the playing ones once a frame and
// scene loads and quitting pause or stop them all.
//
// Threads: main thread only. The list has no lock: textures join it in
// AwakeFromLoad and leave it in MainThreadCleanup, never while it is walked.

#include "Runtime/Graphics/Texture.h"

#include <cstdint>

class BaseVideoTexture : public Texture
{
    VORLA_DECLARE_OBJECT(BaseVideoTexture, Texture)
public:
    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    int64_t GetRuntimeMemorySize() const override;
    int GetDataWidth() const override { return m_VideoWidth; }
    int GetDataHeight() const override { return m_VideoHeight; }
    TextureDimension GetDimension() const override { return kTexDim2D; }
    void UnloadFromGfxDevice(bool) override {}
    void UploadToGfxDevice() override {}
    // False, destination untouched, without a CPU copy of the frame.
    bool ExtractImageImpl(ImageReference* destination, ImageReference::BlitMode mode, bool useMipMaps,
                          int image) const override;

    // Sizes the frame and makes the device texture. With the CPU-buffer
    // flag the buffer is allocated with one spare row before it and filled
    // with opaque black; size overflow logs and leaves nothing allocated or
    // uploaded.
    virtual void InitVideoMemory(int width, int height);
    virtual void ReleaseVideoMemory();
    virtual uint32_t* GetImageBuffer() const { return m_ImageBuffer; }
    // Replaces the device image with the CPU copy, when there is one.
    virtual void UploadTextureData();
    virtual void Update() = 0;
    virtual void Play() { m_IsPlaying = true; }
    virtual void Pause() { m_IsPlaying = false; }
    virtual void Stop() { m_IsPlaying = false; }
    virtual bool IsPlaying() const { return m_IsPlaying; }
    virtual void Suspend() {}
    virtual void Resume() {}
    virtual int GetVideoRotationAngle() const { return 0; }
    virtual bool IsVideoVerticallyMirrored() const { return false; }
    virtual TextureFormat GetBufferTextureFormat() const { return kTexFormatARGB32; }

    bool IsFrameUpdated() const { return m_FrameUpdated; }
    void SetFrameUpdated(bool updated) { m_FrameUpdated = updated; }
    bool UsesCPUBuffer() const { return m_UseCPUBuffer; }
    void SetUseCPUBuffer(bool use) { m_UseCPUBuffer = use; }

    // The buffer format's graphics format: its sRGB form when the project
    // renders linear and the texture is stored sRGB, else (or when there is
    // no sRGB form) the linear one.
    GraphicsFormat GetBufferGraphicsFormat() const;

    // Over every listed texture, in list order.
    static void UpdateVideoTextures();
    static void PauseVideoTextures();
    static void StopVideoTextures();
    static void SuspendVideoTextures();
    static void ResumeVideoTextures();
    // The listed textures, in the order they joined.
    static size_t GetVideoTextureCount();
    static BaseVideoTexture* GetVideoTexture(size_t index);

protected:
    void ThreadedCleanup() override;
    // Uploads the CPU copy as a new device texture (with the flag), then
    // applies the video sampling settings to the texture ID.
    void CreateGfxTextureAndUploadData();
    void UploadGfxTextureBuffer(const uint32_t* pixels);

    // One row (video width pixels) into the block it was allocated in.
    uint32_t* m_ImageBuffer;
    int32_t m_VideoWidth;
    int32_t m_VideoHeight;
    bool m_IsPlaying;
    bool m_FrameUpdated;
    bool m_UseCPUBuffer;

private:
    // Where the buffer's block starts, kept so that a size changed by a
    // derived class cannot misplace the free.
    uint32_t* m_ImageBlock;
};

void RegisterClass_BaseVideoTexture();
// Adds the class to the player's start-up registrations (ordered start-up).
void InstallVideoTextureHooks(void*);
