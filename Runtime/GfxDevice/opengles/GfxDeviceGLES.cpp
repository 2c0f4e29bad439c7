#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GpuProgramFactoryGLES.h"

#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/opengles/ContextGLES.h"
#include "Runtime/GfxDevice/opengles/DeviceStateGLES.h"
#include "Runtime/GfxDevice/opengles/GfxContextGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/PluginInterface/PluginInterface.h"

int g_RequestedGLLevel = kGfxLevelUninitialized;

GfxDeviceGLES::GfxDeviceGLES()
    : GfxDeviceRecording(kGfxRendererOpenGLES3x)
{
}

GfxDeviceGLES::~GfxDeviceGLES()
{
    ContextGLES::Acquire();
    PluginsSetGraphicsDevice(nullptr, m_Renderer, kGfxDeviceEventShutdown);
    if (m_Context != nullptr)
    {
        if (GetGraphicsCapsGLES().hasSamplerObject)
            for (GLuint& sampler : g_DeviceStateGLES.samplers)
                if (sampler != 0)
                {
                    m_Api.glDeleteSamplers(1, &sampler);
                    sampler = 0;
                }
        VORLA_DELETE(m_Context, kMemGfxDevice);
        // They lived in the context's framebuffers.
        if (m_BackBufferFromFramebuffer)
            m_BackBufferColor = m_BackBufferDepth = nullptr;
    }
    if (g_DeviceStateGLES.api == &m_Api)
        g_DeviceStateGLES = DeviceStateGLES{};
    ContextGLES::Destroy();
}

bool GfxDeviceGLES::Init(int level)
{
    g_RequestedGLLevel = level;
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
    m_Context = VORLA_NEW(GfxContextGLES, kMemGfxDevice)();
    m_Api.Init(GetCurrentContextGLES(), level);
    g_DeviceStateGLES.api = &m_Api;
    SetActiveContext(reinterpret_cast<void*>(GfxContextGLES::kEngineContext));
    const gl::LevelDesc* desc = gl::GetLevelDesc(level);
    printf_console("OPENGL LOG: Creating OpenGL%s%d.%d graphics device ; Context level %s ; Context handle %d\n",
                   IsGfxLevelES(level) ? " ES " : " ", desc != nullptr ? desc->major : 0, desc != nullptr ? desc->minor : 0,
                   GetGfxDeviceLevelString(level), static_cast<int>(m_Api.GetContext()));
    InvalidateState();
    m_PrepareShadersOnCallingSide = true;
    m_GlobalDepthBiasFactor = 0.0f;
    m_GlobalDepthBiasUnits = 0.0f;
    m_UserBackfaceMode = false;
    m_RenderStateDirty = true;
    PluginsSetGraphicsDevice(nullptr, m_Renderer, kGfxDeviceEventInitialize);
    return true;
}

void GfxDeviceGLES::SetActiveContext(void* context)
{
    m_Context->MakeCurrent(m_Api, reinterpret_cast<gl::ContextHandle>(context));
    gles::Invalidate(*m_Context, g_DeviceStateGLES);
    ActiveContextFramebufferChanged();
}

void GfxDeviceGLES::AcquireThreadOwnership()
{
    ContextGLES::Acquire();
}

void GfxDeviceGLES::ReleaseThreadOwnership()
{
    if (IsValidState())
        m_Api.Submit(gl::kSubmitFlush);
    ContextGLES::Release();
}

void GfxDeviceGLES::FinishRendering()
{
    m_Api.Submit(gl::kSubmitFinish);
    GfxDeviceRecording::FinishRendering();
}

int GLESDeviceLevelForRenderer(GfxDeviceRenderer renderer, int selectedAPI)
{
    switch (renderer)
    {
        case kGfxRendererOpenGLES20: return kGfxLevelES2;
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
    if (!device->Init(GLESDeviceLevelForRenderer(renderer, selected)))
    {
        VORLA_DELETE(device, kMemGfxDevice);
        return nullptr;
    }
    return device;
}

void InstallGLESGfxDevice()
{
    GfxDeviceBackendHooks backends = GetGfxDeviceBackendHooks();
    backends.createGLESDevice = &CreateGLESGfxDevice;
    backends.createGLESProgram = &gles::CreateGpuProgramGLES;
    SetGfxDeviceBackendHooks(backends);
}
