#pragma once
// The camera side of video textures: the requested capture size, rate and
// device, and the registry through which a platform module adds camera
// devices of its own, each with a factory for its texture. The registry is
// empty unless such a module registers a device. Main thread.

#include "Modules/Video/BaseVideoTexture.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Core/String.h"
#include "Runtime/ScriptingBackend/ScriptingTypes.h"
#include "Runtime/Utilities/Seam.h"

#include <cstdint>

// One element of the script array of camera devices, as laid out there.
struct MonoWebCamDevice
{
    ScriptingStringPtr name;
    int32_t flags;
};
typedef dynamic_array<MonoWebCamDevice> MonoWebCamDevices;

enum WebCamDeviceFlags : int32_t
{
    kWebCamFrontFacing = 1,
};

// Not a registered class of its own: a camera texture declares itself with
// BaseVideoTexture as its registered base, VORLA_DECLARE_OBJECT(Name,
// BaseVideoTexture), and constructs this class.
class BaseWebCamTexture : public BaseVideoTexture
{
public:
    BaseWebCamTexture(MemLabelId label, ObjectCreationMode mode);
    ~BaseWebCamTexture() override;

    virtual bool IsRunning() = 0;

    // The device name when set, else the first camera the platform reports,
    // else "no camera available.".
    core::string GetDevice() const;
    const core::string& GetDeviceName() const { return m_DeviceName; }
    void SetDevice(const core::string& name) { m_DeviceName = name; }

    int GetRequestedWidth() const { return m_RequestedWidth; }
    int GetRequestedHeight() const { return m_RequestedHeight; }
    float GetRequestedFPS() const { return m_RequestedFPS; }
    void SetRequestedWidth(int width) { m_RequestedWidth = width; }
    void SetRequestedHeight(int height) { m_RequestedHeight = height; }
    void SetRequestedFPS(float fps) { m_RequestedFPS = fps; }

protected:
    int32_t m_RequestedWidth;
    int32_t m_RequestedHeight;
    float m_RequestedFPS;
    core::string m_DeviceName;
};

// What GetDevice asks of the camera texture, which lives with the shell's
// capture above this library. Null: no camera.
struct WebCamTextureHooks
{
    // Sets name to the first camera the platform lists; false when none.
    bool (*firstDeviceName)(core::string& name);
};
void SetWebCamTextureHooks(const WebCamTextureHooks& hooks);
const WebCamTextureHooks& GetWebCamTextureHooks();

// A camera device a platform module adds, with the factory of its texture.
struct WebCamDevice
{
    core::string name;
    int32_t flags;
    BaseWebCamTexture* (*factory)();
};

void RegisterWebCamDevice(const WebCamDevice& device);
void ClearRegisteredWebCamDevices();
// Appends each registered device whose name is not in list yet, in
// registry order.
void GetRegisteredWebCamDevices(MonoWebCamDevices& list);
bool IsWebCamDeviceRegistered(const core::string& name);
// The first device of exactly this name makes it; null when none has it.
BaseWebCamTexture* CreateWebCamTexture(const core::string& name);
