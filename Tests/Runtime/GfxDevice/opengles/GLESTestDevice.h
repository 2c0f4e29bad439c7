#pragma once
// The GL ES device made through the factory as the player makes it, on a
// real llvmpipe context, at the level the shell's selected API gives (6:
// level 4, OpenGL ES 3.1 with the extension pack). Fails, never skips,
// without EGL.

#include "Platform/EAGL/EAGLContext.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/opengles/ContextGLES.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"

#include <gtest/gtest.h>

#include <memory>

class GLESTestDevice : public ::testing::Test
{
protected:
    void SetUp() override { Start(6); }
    void Start(int selectedAPI)
    {
        ShellContext().reset(eagl::EAGLContext::InitWithAPI(eagl::kEAGLRenderingAPIOpenGLES3));
        ASSERT_NE(ShellContext(), nullptr) << "EGL with Mesa's llvmpipe is required";
        SelectedAPI() = selectedAPI;
        GfxDeviceShellHooks shell = {};
        shell.getSelectedRenderingAPI = [] { return SelectedAPI(); };
        SetGfxDeviceShellHooks(shell);
        ContextGLESHooks hooks = {};
        hooks.create = [](int) { return eagl::EAGLContext::SetCurrentContext(ShellContext().get()); };
        hooks.acquire = [] { eagl::EAGLContext::SetCurrentContext(ShellContext().get()); };
        hooks.release = [] { eagl::EAGLContext::SetCurrentContext(nullptr); };
        SetContextGLESHooks(hooks);
        // The texture records live in the map the player's device set-up makes.
        TextureIdMap::Initialize();
        m_Device = static_cast<GfxDeviceGLES*>(CreateGLESGfxDevice(kGfxRendererOpenGLES3x));
        ASSERT_NE(m_Device, nullptr);
    }
    // Objects that hold GL names go first (BeforeDeviceDestruction).
    virtual void BeforeDeviceDestruction() {}
    void TearDown() override
    {
        BeforeDeviceDestruction();
        if (m_Device != nullptr)
            VORLA_DELETE(m_Device, kMemGfxDevice);
        ReleaseBufferManagerGLES();
        TextureIdMap::Cleanup();
        SetContextGLESHooks(ContextGLESHooks{});
        SetGfxDeviceShellHooks(GfxDeviceShellHooks{});
        GetGraphicsCapsGLES() = GraphicsCapsGLES{};
        GraphicsCaps::CleanupGraphicsCapsMemory();
        eagl::EAGLContext::SetCurrentContext(nullptr);
        ShellContext().reset();
    }

    static std::unique_ptr<eagl::EAGLContext>& ShellContext()
    {
        static std::unique_ptr<eagl::EAGLContext> context;
        return context;
    }
    static int& SelectedAPI()
    {
        static int api = 6;
        return api;
    }

    GfxDeviceGLES* m_Device = nullptr;
};
