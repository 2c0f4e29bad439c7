#pragma once
// The camera texture: a video texture whose picture is the newest frame of
// one camera. It copies no pixels on the drawing path: the shell's capture
// turns each frame into a native texture and VorlaDidCaptureVideoFrame
// registers it under the texture's own ID. A CPU copy is made on request.
// Main thread only; the capture delivers its frames on the main queue, so
// the record shared with the shell needs no lock.

#include "Modules/Video/BaseWebCamTexture.h"
#include "Runtime/Core/String.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

#include <cstdint>

// Owned by the texture; the shell keeps a plain pointer to it and writes
// into it on each frame.
struct WebCamCaptureRecord
{
    void* capture = nullptr;      // the shell's capture controller
    uintptr_t nativeTexture = 0;  // the newest frame's GL name or MTLTexture
    TextureID textureID;
    uint8_t newFrame = 0;         // set by each frame, cleared by Update
    uint8_t frameRead = 0;        // the current frame is in the CPU buffer
};

// What a platform that captures more than the picture would hand over with
// a frame; nothing here does.
struct PlatformDependentCaptureData;

// One camera as the device list shows it.
struct WebCamDeviceName
{
    core::string name;
    int32_t flags;
};
typedef dynamic_array<WebCamDeviceName> WebCamDeviceNames;

class WebCamTexture : public BaseWebCamTexture
{
    // Registered right below BaseVideoTexture: BaseWebCamTexture is no class
    // of the type tree.
    VORLA_DECLARE_OBJECT(WebCamTexture, BaseVideoTexture)
public:
    static void InitializeClass() {}
    static void CleanupClass() {}

    // Opens the capture of the device named by the texture; leaves the
    // texture not running when there is none or it cannot be opened.
    void Create();
    void Play() override;
    void Pause() override;
    void Stop() override;
    void Update() override;
    bool IsRunning() override { return m_IsRunning; }
    int GetVideoRotationAngle() const override;
    bool IsVideoVerticallyMirrored() const override;
    // The newest frame as BGRA pixels, row 0 the bottom of the picture;
    // copied at most once a frame. Null before any frame.
    uint32_t* GetImageBuffer() const override;
    TextureFormat GetBufferTextureFormat() const override { return kTexFormatBGRA32; }
    // Frees the CPU copy, one block without a spare row, or the base's frame
    // memory when that is what the texture holds.
    void ReleaseVideoMemory() override;

    // This platform captures nothing beyond the camera's picture.
    virtual bool CaptureNextFrame(PlatformDependentCaptureData*) { return false; }
    virtual void HandleCaptureRequests() {}
    virtual const Vector3f& GetWorldOffset() const;
    virtual const Matrix4x4f& GetCameraProjection() const;

    const WebCamCaptureRecord* GetCaptureRecord() const { return m_Capture; }

    // The platform's cameras in its order, each name made unique within
    // the list.
    static void GetDeviceNames(WebCamDeviceNames& list);
    // The script view of the list, registered devices appended.
    static void GetDeviceNames(MonoWebCamDevices& list, bool);
    // The index of the named camera in the platform's order, or -1 after
    // an error; an empty name is the first camera.
    static int GetDeviceIdFromDeviceList(const core::string& name);
    // Appends " %d" with a rising counter while another listed device has
    // the same name: three cameras "X" give "X", "X 1", "X 1 2".
    static void EnsureUniqueName(core::string& name, const WebCamDeviceNames& list);

    // The frame textures are the capture's: the ID lets go of its frame
    // before the base deletes the device texture.
    void MainThreadCleanup() override;

protected:
    void ThreadedCleanup() override;

private:
    void FreeCapture();

    bool m_IsRunning;
    WebCamCaptureRecord* m_Capture;
};

void RegisterClass_WebCamTexture();

// The script object's texture made for a camera: through a registered
// device's factory when one has the name, else a camera texture; a name left
// empty becomes the texture's device. Opens no capture.
BaseWebCamTexture* CreateWebCamTextureForScript(ScriptingObjectPtr self, const core::string& deviceName, int width, int height,
                                                float fps);

// The shell's capture controller calls this with each frame's native texture
// and the record given at creation.
void VorlaDidCaptureVideoFrame(uintptr_t nativeTexture, void* record);
