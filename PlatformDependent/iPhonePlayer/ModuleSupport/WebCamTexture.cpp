#include "PlatformDependent/iPhonePlayer/ModuleSupport/WebCamTexture.h"

#include "Classes/CameraCapture.h"
#include "Classes/VorlaAppController.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/BaseClasses/Type.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Scripting/InternalCalls.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingObjectOfType.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

#include <cstdio>

namespace
{
const HasNoReferencesAttribute s_NoReferences;
const ConstVariantRef s_Attributes[] = {{TypeOf<HasNoReferencesAttribute>(), &s_NoReferences}};

constexpr int kRenderingAPIMetal = 4;

void AddDevice(void* userData, const char* name, int isFrontFacing)
{
    auto& list = *static_cast<WebCamDeviceNames*>(userData);
    WebCamDeviceName device{core::string(name != nullptr ? name : ""), isFrontFacing ? kWebCamFrontFacing : 0};
    WebCamTexture::EnsureUniqueName(device.name, list);
    list.push_back(device);
}

bool FirstDeviceName(core::string& name)
{
    WebCamDeviceNames devices(kMemWebCam);
    WebCamTexture::GetDeviceNames(devices);
    if (devices.empty())
        return false;
    name = devices.front().name;
    return true;
}
} // namespace

WebCamTexture::WebCamTexture(MemLabelId label, ObjectCreationMode mode)
    : BaseWebCamTexture(label, mode), m_IsRunning(false), m_Capture(nullptr)
{
}

// The base's destructor would free the buffer as a block with a spare row.
WebCamTexture::~WebCamTexture()
{
    FreeCapture();
    ReleaseVideoMemory();
}

void WebCamTexture::EnsureUniqueName(core::string& name, const WebCamDeviceNames& list)
{
    auto taken = [&] {
        for (const WebCamDeviceName& device : list)
            if (device.name == name)
                return true;
        return false;
    };
    // The suffixes pile up on the name as it stands.
    for (int counter = 0; taken();)
    {
        char suffix[16];
        std::snprintf(suffix, sizeof(suffix), " %d", ++counter);
        name += suffix;
    }
}

void WebCamTexture::GetDeviceNames(WebCamDeviceNames& list)
{
    list.clear();
    VorlaEnumVideoCaptureDevices(&list, &AddDevice);
}

void WebCamTexture::GetDeviceNames(MonoWebCamDevices& list, bool)
{
    WebCamDeviceNames devices(kMemWebCam);
    GetDeviceNames(devices);
    list.clear();
    for (const WebCamDeviceName& device : devices)
        list.push_back(MonoWebCamDevice{scripting_string_new(device.name.c_str(), device.name.size()), device.flags});
    GetRegisteredWebCamDevices(list);
}

int WebCamTexture::GetDeviceIdFromDeviceList(const core::string& name)
{
    WebCamDeviceNames devices(kMemWebCam);
    GetDeviceNames(devices);
    if (name.empty())
    {
        if (!devices.empty())
            return 0;
        ErrorString("No available webcams are found. Either there is no webcam connected, or they are all in use by other "
                    "applications (like Skype).");
        return -1;
    }
    for (size_t i = 0; i < devices.size(); ++i)
        if (devices[i].name == name)
            return static_cast<int>(i);
    ErrorString((core::string("Cannot find webcam device ") + name + ".").c_str());
    return -1;
}

void WebCamTexture::Create()
{
    SetUseCPUBuffer(false);
    const int device = GetDeviceIdFromDeviceList(m_DeviceName);
    if (device < 0)
        return;
    FreeCapture();
    m_Capture = VORLA_NEW(WebCamCaptureRecord, kMemWebCam)();
    m_Capture->capture = VorlaInitCameraCapture(device, m_RequestedWidth, m_RequestedHeight, static_cast<int>(m_RequestedFPS), m_Capture);
    m_Capture->textureID = GetTextureID();
    m_IsRunning = m_Capture->capture != nullptr;
    if (!m_IsRunning)
        Stop();
}

void WebCamTexture::Play()
{
    if (!m_IsRunning)
        Create();
    if (m_IsRunning)
        VorlaStartCameraCapture(m_Capture->capture);
    Super::Play();
}

void WebCamTexture::Pause()
{
    if (m_IsRunning)
        VorlaPauseCameraCapture(m_Capture->capture);
    Super::Pause();
}

void WebCamTexture::Stop()
{
    if (m_IsRunning)
    {
        FreeCapture();
        m_IsRunning = false;
        ReleaseVideoMemory();
    }
    Super::Stop();
}

// The frame textures belong to the capture's texture cache and go with it:
// the ID lets go of the last one rather than have the device delete it later.
void WebCamTexture::FreeCapture()
{
    if (m_Capture == nullptr)
        return;
    if (m_Capture->capture != nullptr)
        VorlaStopCameraCapture(m_Capture->capture);
    if (m_Capture->nativeTexture != 0)
        if (GfxDevice* device = GetUncheckedGfxDevice())
            device->UnregisterNativeTexture(m_Capture->textureID);
    VORLA_DELETE(m_Capture, kMemWebCam);
    m_Capture = nullptr;
}

void WebCamTexture::Update()
{
    if (!m_IsRunning || m_Capture == nullptr || !m_Capture->newFrame)
        return;
    int width = 0, height = 0;
    VorlaCameraCaptureExtents(m_Capture->capture, &width, &height);
    if (width != m_VideoWidth || height != m_VideoHeight)
    {
        ReleaseVideoMemory();
        m_VideoWidth = width;
        m_VideoHeight = height;
        if (width == 0 || height == 0)
            SetTexelSize(1.0f, 1.0f);
        else
            SetTexelSize(1.0f / width, 1.0f / height);
    }
    // Each frame from the GL texture cache is a new texture object without
    // its sampler state; Metal keeps samplers apart from textures.
    if (VorlaSelectedRenderingAPI() != kRenderingAPIMetal)
    {
        GfxDevice& device = GetGfxDevice();
        GfxTextureParam binding{};
        binding.textureID = GetTextureID();
        device.SetTextures(kShaderFragment, 1, &binding);
        GfxTextureSamplingParams params{};
        params.dimension = kTexDim2D;
        params.filter = kTexFilterBilinear;
        params.wrapU = params.wrapV = params.wrapW = kTexWrapClamp;
        params.anisoLevel = 1;
        params.mipBias = 0.0f;
        params.hasMipMaps = false;
        params.colorSpace = 0;
        params.shadowSamplingMode = 2;
        device.SetTextureSamplingParams(GetTextureID(), params);
    }
    SetFrameUpdated(true);
    m_Capture->newFrame = 0;
}

int WebCamTexture::GetVideoRotationAngle() const
{
    if (m_Capture == nullptr)
    {
        ErrorStringObject("Accesing WebCamTexture.videoRotationAngle before it is fully inited. Returning 0", GetInstanceID());
        return 0;
    }
    return VorlaCameraCaptureVideoRotationDeg(m_Capture->capture);
}

bool WebCamTexture::IsVideoVerticallyMirrored() const
{
    if (m_Capture == nullptr)
    {
        ErrorStringObject("Accesing WebCamTexture.videoVerticallyMirrored before it is fully inited. Returning false", GetInstanceID());
        return false;
    }
    return m_Capture->capture != nullptr && VorlaCameraCaptureVerticallyMirrored(m_Capture->capture);
}

uint32_t* WebCamTexture::GetImageBuffer() const
{
    if (m_Capture == nullptr || m_Capture->capture == nullptr || m_Capture->frameRead)
        return m_ImageBuffer;
    int width = 0, height = 0;
    VorlaCameraCaptureExtents(m_Capture->capture, &width, &height);
    // A new size waits for the next Update to take it.
    if (width != m_VideoWidth || height != m_VideoHeight || width <= 0 || height <= 0)
        return m_ImageBuffer;
    // The copy is a cache of the frame, not part of the texture's state.
    WebCamTexture& self = const_cast<WebCamTexture&>(*this);
    if (self.m_ImageBuffer == nullptr)
        self.m_ImageBuffer = static_cast<uint32_t*>(
            VORLA_MALLOC_ALIGNED(GetMemoryLabel(), static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 16));
    VorlaCameraCaptureReadToMemory(m_Capture->capture, self.m_ImageBuffer, width, height);
    m_Capture->frameRead = 1;
    return m_ImageBuffer;
}

void WebCamTexture::ReleaseVideoMemory()
{
    // Frame memory the base made (a spare row before the picture) is its
    // block to free; what is left is the copy made here, a block of its own.
    Super::ReleaseVideoMemory();
    if (m_ImageBuffer == nullptr)
        return;
    VORLA_FREE(GetMemoryLabel(), m_ImageBuffer);
    m_ImageBuffer = nullptr;
}

const Vector3f& WebCamTexture::GetWorldOffset() const
{
    static const Vector3f s_Zero(0.0f, 0.0f, 0.0f);
    return s_Zero;
}

const Matrix4x4f& WebCamTexture::GetCameraProjection() const
{
    static const Matrix4x4f s_Zero(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    return s_Zero;
}

void WebCamTexture::MainThreadCleanup()
{
    FreeCapture();
    m_IsRunning = false;
    Super::MainThreadCleanup();
}

void WebCamTexture::ThreadedCleanup()
{
    FreeCapture();
    m_IsRunning = false;
    Super::ThreadedCleanup();
}

BaseWebCamTexture* CreateWebCamTextureForScript(ScriptingObjectPtr self, const core::string& deviceName, int width, int height,
                                                float fps)
{
    BaseWebCamTexture* texture = nullptr;
    if (IsWebCamDeviceRegistered(deviceName))
        texture = CreateWebCamTexture(deviceName);
    // A factory may hand over an object nothing has numbered yet.
    if (texture != nullptr && texture->GetInstanceID() == 0)
        Object::AllocateAndAssignInstanceID(texture);
    if (texture == nullptr)
        texture = static_cast<WebCamTexture*>(
            Object::Produce(TypeOf<WebCamTexture>(), TypeOf<WebCamTexture>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (texture == nullptr)
        return nullptr;
    texture->Reset();
    if (self != nullptr)
        Scripting::ConnectScriptingWrapperToObject(self, texture);
    texture->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    texture->SetRequestedWidth(width);
    texture->SetRequestedHeight(height);
    texture->SetRequestedFPS(fps);
    texture->SetDevice(deviceName.empty() ? texture->GetDevice() : deviceName);
    return texture;
}

void VorlaDidCaptureVideoFrame(uintptr_t nativeTexture, void* userData)
{
    auto* record = static_cast<WebCamCaptureRecord*>(userData);
    if (record == nullptr)
        return;
    record->nativeTexture = nativeTexture;
    record->newFrame = 1;
    record->frameRead = 0;
    // Harnesses may capture without a device.
    if (GfxDevice* device = GetUncheckedGfxDevice())
        device->RegisterNativeTexture(record->textureID, static_cast<intptr_t>(nativeTexture), kTexDim2D);
}

// ---- Script calls ----

namespace
{
BaseWebCamTexture& Self(ScriptingObjectPtr self)
{
    return *ScriptingObjectOfType<BaseWebCamTexture>(self).GetReference();
}

void WebCamTexture_CUSTOM_Internal_CreateWebCamTexture(ScriptingObjectPtr self, ScriptingStringPtr device, int32_t width, int32_t height,
                                                       int32_t fps)
{
    CreateWebCamTextureForScript(self, scripting_cpp_string_for(device), width, height, static_cast<float>(fps));
}

void WebCamTexture_CUSTOM_INTERNAL_CALL_Play(ScriptingObjectPtr self)
{
    Self(self).Play();
}

ScriptingArrayPtr WebCamTexture_Get_Custom_PropDevices()
{
    MonoWebCamDevices list(kMemWebCam);
    WebCamTexture::GetDeviceNames(list, true);
    ScriptingClassPtr klass = GetAudioScriptingClasses().webCamDevice;
    ScriptingArrayPtr array = scripting_array_new(klass, sizeof(MonoWebCamDevice), static_cast<uint32_t>(list.size()));
    for (size_t i = 0; i < list.size(); ++i)
        *static_cast<MonoWebCamDevice*>(scripting_array_element_ptr(array, static_cast<uint32_t>(i), sizeof(MonoWebCamDevice))) = list[i];
    return array;
}

int32_t WebCamTexture_Get_Custom_PropVideoRotationAngle(ScriptingObjectPtr self)
{
    return Self(self).GetVideoRotationAngle();
}

bool WebCamTexture_Get_Custom_PropVideoVerticallyMirrored(ScriptingObjectPtr self)
{
    return Self(self).IsVideoVerticallyMirrored();
}

void RegisterWebCamTextureInternalCalls()
{
    scripting_add_internal_call<&WebCamTexture_CUSTOM_Internal_CreateWebCamTexture>(
        "VorlaEngine.WebCamTexture::Internal_CreateWebCamTexture");
    scripting_add_internal_call<&WebCamTexture_CUSTOM_INTERNAL_CALL_Play>("VorlaEngine.WebCamTexture::INTERNAL_CALL_Play");
    scripting_add_internal_call<&WebCamTexture_Get_Custom_PropDevices>("VorlaEngine.WebCamTexture::get_devices");
    scripting_add_internal_call<&WebCamTexture_Get_Custom_PropVideoRotationAngle>("VorlaEngine.WebCamTexture::get_videoRotationAngle");
    scripting_add_internal_call<&WebCamTexture_Get_Custom_PropVideoVerticallyMirrored>(
        "VorlaEngine.WebCamTexture::get_videoVerticallyMirrored");
}

// The player registers the camera texture with the classes below it.
void (*s_RegisterOtherClasses)() = nullptr;

void RegisterWebCamTextureClassAtStartup()
{
    if (s_RegisterOtherClasses != nullptr)
        s_RegisterOtherClasses();
    RegisterClass_WebCamTexture();
}

void InstallWebCamTexture(void*)
{
    PlayerStartupHooks startup = GetPlayerStartupHooks();
    if (startup.registerMoreClasses != &RegisterWebCamTextureClassAtStartup)
        s_RegisterOtherClasses = startup.registerMoreClasses;
    startup.registerMoreClasses = &RegisterWebCamTextureClassAtStartup;
    SetPlayerStartupHooks(startup);
    AddInternalCallRegistration(&RegisterWebCamTextureInternalCalls);
    SetWebCamTextureHooks({&FirstDeviceName});
}

RegisterRuntimeInitializeAndCleanup s_WebCamTextureRegistration(&InstallWebCamTexture, nullptr, 0);
} // namespace

VORLA_IMPLEMENT_REGISTER_CLASS_WITH_ATTRIBUTES(WebCamTexture, 158, "", kHasInitializeAndCleanupClass, s_Attributes)
