#pragma once
// A real GL ES context on llvmpipe with the wrapper made and its cache on,
// as the device leaves it after creation. Fails, never skips, without EGL.

#include "Platform/EAGL/EAGLContext.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"
#include "Runtime/GfxDevice/opengles/RenderStateGLES.h"

#include <gtest/gtest.h>

#include <memory>

class GLESTestContext : public ::testing::Test
{
protected:
    void SetUp() override { Start(kGfxLevelES3); }
    void Start(int requested)
    {
        m_Api.reset();
        if (m_Context == nullptr)
        {
            m_Context.reset(eagl::EAGLContext::InitWithAPI(eagl::kEAGLRenderingAPIOpenGLES3));
            ASSERT_NE(m_Context, nullptr) << "EGL with Mesa's llvmpipe is required";
            ASSERT_TRUE(eagl::EAGLContext::SetCurrentContext(m_Context.get()));
        }
        m_Api = std::make_unique<ApiGLES>();
        m_Level = requested;
        m_Api->Init(GetCurrentContextGLES(), m_Level);
        m_Api->Invalidate(GetCurrentContextGLES());
        // No device: the wrapper and the state helpers use this state.
        m_State = DeviceStateGLES{};
        m_State.api = m_Api.get();
        g_DeviceStateGLES = &m_State;
    }
    void TearDown() override
    {
        while (m_Api != nullptr && m_Api->glGetError() != GL_NO_ERROR)
            ;
        m_Api.reset();
        gles::ClearRenderStates(m_State);
        m_State = DeviceStateGLES{};
        g_DeviceStateGLES = nullptr;
        GetGraphicsCapsGLES() = GraphicsCapsGLES{};
        GraphicsCaps::CleanupGraphicsCapsMemory();
        eagl::EAGLContext::SetCurrentContext(nullptr);
    }

    std::unique_ptr<eagl::EAGLContext> m_Context;
    std::unique_ptr<ApiGLES> m_Api;
    int m_Level = 0;
    DeviceStateGLES m_State;
};
