#include "Modules/Video/BaseWebCamTexture.h"

#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Utilities/RuntimeStatic.h"

VORLA_DEFINE_SEAM(WebCamTextureHooks)

namespace
{
typedef dynamic_array<WebCamDevice> WebCamDeviceList;
RuntimeStatic<WebCamDeviceList> sWebCams("WebCamDevices", nullptr, kMemWebCam, 16, kRuntimeStaticCreateOnFirstAccess,
                                         0);

const WebCamDevice* FindRegisteredDevice(const core::string& name)
{
    const WebCamDeviceList* devices = sWebCams.GetPtr();
    if (devices == nullptr)
        return nullptr;
    for (const WebCamDevice& device : *devices)
        if (device.name == name)
            return &device;
    return nullptr;
}
} // namespace

BaseWebCamTexture::BaseWebCamTexture(MemLabelId label, ObjectCreationMode mode)
    : BaseVideoTexture(label, mode), m_RequestedWidth(0), m_RequestedHeight(0), m_RequestedFPS(0.0f),
      m_DeviceName(kMemWebCam)
{
}

BaseWebCamTexture::~BaseWebCamTexture()
{
}

core::string BaseWebCamTexture::GetDevice() const
{
    if (!m_DeviceName.empty())
        return m_DeviceName;
    core::string first(kMemWebCam);
    if (const WebCamTextureHooks& hooks = GetWebCamTextureHooks();
        hooks.firstDeviceName != nullptr && hooks.firstDeviceName(first))
        return first;
    return core::string("no camera available.", kMemWebCam);
}

void RegisterWebCamDevice(const WebCamDevice& device)
{
    sWebCams->push_back(device);
}

void ClearRegisteredWebCamDevices()
{
    if (WebCamDeviceList* devices = sWebCams.GetPtr(); devices != nullptr)
        devices->clear();
}

void GetRegisteredWebCamDevices(MonoWebCamDevices& list)
{
    const WebCamDeviceList* devices = sWebCams.GetPtr();
    if (devices == nullptr)
        return;
    for (const WebCamDevice& device : *devices)
    {
        bool listed = false;
        for (const MonoWebCamDevice& entry : list)
            if (scripting_cpp_string_for(entry.name) == device.name)
            {
                listed = true;
                break;
            }
        if (!listed)
            list.push_back(MonoWebCamDevice{scripting_string_new(device.name.c_str()), device.flags});
    }
}

bool IsWebCamDeviceRegistered(const core::string& name)
{
    return FindRegisteredDevice(name) != nullptr;
}

BaseWebCamTexture* CreateWebCamTexture(const core::string& name)
{
    const WebCamDevice* device = FindRegisteredDevice(name);
    return device != nullptr && device->factory != nullptr ? device->factory() : nullptr;
}
