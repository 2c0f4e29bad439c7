#pragma once
// The main display's context and the GL device, made and torn down in the
// player's order, for tests of the shell's GL ES paths on llvmpipe.

#include "Classes/ShellContextGLES.h"
#include "Classes/UI/DisplayManager.h"
#include "Classes/UI/RenderSurfaces.h"
#include "Classes/UI/VorlaView.h"
#include "Classes/VorlaAppController.h"
#include "Classes/VorlaForwarding.h"
#include "Platform/EAGL/EAGLContext.h"
#include "Platform/UIKit/UIScreen.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/opengles/ContextGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"

#include <gtest/gtest.h>

#include <memory>

class ShellGLESDevice
{
public:
    // Call under ASSERT_NO_FATAL_FAILURE: fails the test without EGL on llvmpipe.
    void Create()
    {
        VorlaRenderingView::InitializeForAPI(apiOpenGLES3);
        const int apis[] = {apiOpenGLES3};
        ASSERT_EQ(VorlaChooseRenderingAPI(apis, 1), apiOpenGLES3) << "EGL with Mesa's llvmpipe is required";
        _renderingAPI = apiOpenGLES3;
        DisplayManager::Destroy();
        DisplayManager::Initialize();
        m_View = std::make_unique<VorlaView>(uikit::UIScreen::mainScreen().bounds(), 3.0);
        DisplayManager::Instance().mainDisplay()->createWithWindow(nullptr, m_View.get());
        GfxDeviceShellHooks shell = {};
        shell.getSelectedRenderingAPI = &VorlaGetSelectedRenderingAPI;
        SetGfxDeviceShellHooks(shell);
        InstallContextGLES();
        TextureIdMap::Initialize();
        m_Device = CreateGLESGfxDevice(kGfxRendererOpenGLES3x);
        ASSERT_NE(m_Device, nullptr);
        SetRealGfxDevice(m_Device);
        SetRealGfxDeviceThreadID(pthread_self());
        InitRenderingGLES();
    }

    // The engine's display buffers, then the device while the main display's
    // context it renders with still exists, then the displays.
    void Destroy()
    {
        VorlaDestroyVorlaRenderSurfaces();
        SetRealGfxDevice(nullptr);
        if (m_Device != nullptr)
            VORLA_DELETE(m_Device, kMemGfxDevice);
        m_Device = nullptr;
        DisplayManager::Destroy();
        TextureIdMap::Cleanup();
        SetContextGLESHooks(ContextGLESHooks{});
        SetGfxDeviceShellHooks(GfxDeviceShellHooks{});
        GetGraphicsCapsGLES() = GraphicsCapsGLES{};
        GraphicsCaps::CleanupGraphicsCapsMemory();
        eagl::EAGLContext::SetCurrentContext(nullptr);
        delete _GlesContext;
        _GlesContext = nullptr;
        _renderingAPI = 0;
        _supportsMSAA = _supportsDiscard = _supportsPackedStencil = false;
        m_View.reset();
    }

    GfxDevice* Device() const { return m_Device; }

private:
    std::unique_ptr<VorlaView> m_View;
    GfxDevice* m_Device = nullptr;
};
