#pragma once
// The OpenGL ES device on llvmpipe for tests that look at pixels: a shell
// context of its own, the device made through the factory, an engine RGBA8
// render surface as the target, GLSL ES 3.00 programs from text, coloured-triangle draws
// through DrawBuffers, and the read-back. Fails, never skips, without EGL.

#include "Platform/EAGL/EAGLContext.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertyHooks.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/VertexBufferData.h"
#include "Runtime/GfxDevice/opengles/ContextGLES.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/FrameBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class GLESDeviceHarness
{
public:
    // Position (x, y, z) then colour (r, g, b, a): 28 bytes a vertex.
    struct Vertex
    {
        float x, y, z;
        float r, g, b, a;
    };

    // A pass-through program: clip position = VP x ObjectToWorld x vertex,
    // colour from the vertex. Both built-in matrices reach it from the device.
    static const char* ColorProgramText()
    {
        return R"(#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec4 _glesColor;
uniform mat4 vorla_ObjectToWorld;
uniform mat4 vorla_MatrixVP;
out vec4 v_Color;
void main()
{
    gl_Position = vorla_MatrixVP * (vorla_ObjectToWorld * _glesVertex);
    v_Color = _glesColor;
}
#endif
#ifdef FRAGMENT
precision mediump float;
in vec4 v_Color;
out vec4 o_Color;
void main() { o_Color = v_Color; }
#endif
)";
    }

    // The shell's context and the hooks a GL device needs, without a device,
    // for tests that make the device themselves. Selected API 3 gives the
    // OpenGL ES 3.0 level, 2 the ES 2.0 one.
    static void StartContext(int selectedAPI = 3)
    {
        s_Context.reset(eagl::EAGLContext::InitWithAPI(eagl::kEAGLRenderingAPIOpenGLES3));
        ASSERT_NE(s_Context, nullptr) << "EGL with Mesa's llvmpipe is required";
        s_SelectedAPI = selectedAPI;
        GfxDeviceShellHooks shell = {};
        shell.getSelectedRenderingAPI = [] { return s_SelectedAPI; };
        SetGfxDeviceShellHooks(shell);
        ContextGLESHooks hooks = {};
        hooks.create = [](int) { return eagl::EAGLContext::SetCurrentContext(s_Context.get()); };
        hooks.acquire = [] { eagl::EAGLContext::SetCurrentContext(s_Context.get()); };
        hooks.release = [] { eagl::EAGLContext::SetCurrentContext(nullptr); };
        hooks.present = [] { ++s_Presents; };
        SetContextGLESHooks(hooks);
        GfxShaderPropertyHooks names = {};
        names.nameToID = &InternName;
        SetGfxShaderPropertyHooks(names);
        InitializeBuiltinShaderParamNames();
        TextureIdMap::Initialize();
        s_Presents = 0;
    }

    static void StopContext()
    {
        TextureIdMap::Cleanup();
        CleanupBuiltinShaderParamNames();
        SetGfxShaderPropertyHooks(GfxShaderPropertyHooks{});
        SetContextGLESHooks(ContextGLESHooks{});
        SetGfxDeviceShellHooks(GfxDeviceShellHooks{});
        GetGraphicsCapsGLES() = GraphicsCapsGLES{};
        GraphicsCaps::CleanupGraphicsCapsMemory();
        eagl::EAGLContext::SetCurrentContext(nullptr);
        s_Context.reset();
    }

    void Start(int width, int height, int selectedAPI = 3)
    {
        m_Width = width;
        m_Height = height;
        StartContext(selectedAPI);
        if (s_Context == nullptr)
            return;

        m_Device = static_cast<GfxDeviceGLES*>(CreateGLESGfxDevice(kGfxRendererOpenGLES3x));
        ASSERT_NE(m_Device, nullptr);
        // An engine colour surface (a renderbuffer) as the only target.
        m_Color = m_Device->CreateRenderColorSurface(TextureID(), width, height, 1, 1, kTexDim2D, kRTFormatARGB32, 0);
        ASSERT_TRUE(m_Color.IsValid());
        GfxRenderTargetSetup setup;
        setup.color[0] = m_Color.object;
        setup.colorCount = 1;
        m_Device->SetRenderTargets(setup);
        m_Device->SetViewport(RectT<int>(0, 0, width, height));
    }

    void Stop()
    {
        if (m_Device != nullptr)
        {
            ApiGLES& api = m_Device->GetApi();
            while (api.glGetError() != GL_NO_ERROR)
                ;
            for (GfxBuffer* buffer : m_Buffers)
                m_Device->DeleteBuffer(buffer);
            m_Buffers.clear();
            for (std::unique_ptr<Program>& program : m_Programs)
                delete program->output.parameters;
            m_Programs.clear();
            GfxRenderTargetSetup back;
            back.color[0] = m_Device->GetBackBufferColorSurface();
            back.depth = m_Device->GetBackBufferDepthSurface();
            back.colorCount = 1;
            m_Device->SetRenderTargets(back);
            m_Device->DestroyRenderSurface(m_Color);
            VORLA_DELETE(m_Device, kMemGfxDevice);
        }
        StopContext();
    }

    GfxDeviceGLES& Device() { return *m_Device; }
    ApiGLES& Api() { return m_Device->GetApi(); }
    static int PresentCount() { return s_Presents; }

    // The program and its parameters, owned by the harness; null when the
    // driver refused it.
    GlslGpuProgramGLES* MakeProgram(const std::string& text, const GpuProgramParameters** parameters = nullptr)
    {
        std::unique_ptr<Program> program = std::make_unique<Program>();
        dynamic_array<uint8_t> blob(kMemTempAlloc);
        blob.assign(text.begin(), text.end());
        program->program = std::make_unique<GlslGpuProgramGLES>(blob, program->output);
        if (!program->program->IsSupported())
            return nullptr;
        if (parameters != nullptr)
            *parameters = program->output.parameters;
        m_Programs.push_back(std::move(program));
        return m_Programs.back()->program.get();
    }

    // Makes the program active the way shader application does (index 1
    // carries the GLSL program); no prepared values.
    void UseProgram(GlslGpuProgramGLES* program)
    {
        const GpuProgramParameters* parameters = nullptr;
        for (std::unique_ptr<Program>& entry : m_Programs)
            if (entry->program.get() == program)
                parameters = entry->output.parameters;
        GpuProgram* programs[kShaderTypeCount] = {};
        const GpuProgramParameters* params[kShaderTypeCount] = {};
        const uint8_t* values[kShaderTypeCount] = {};
        programs[kShaderVertex] = program;
        params[kShaderVertex] = parameters;
        m_Device->SetShadersThreadable(programs, params, values);
    }

    void Clear(float r, float g, float b, float a) { m_Device->Clear(kGfxClearColor, ColorRGBAf(r, g, b, a), 1.0f, 0); }

    // Triangles from consecutive vertex triples, drawn with one DrawBuffers
    // call and the program's own channels.
    void DrawTriangles(const std::vector<Vertex>& vertices, GlslGpuProgramGLES& program)
    {
        GfxBufferDesc desc = {};
        desc.size = static_cast<uint32_t>(vertices.size() * sizeof(Vertex));
        desc.target = kGfxBufferTargetVertex;
        desc.mode = kGfxBufferModeImmutable;
        desc.stride = sizeof(Vertex);
        GfxBuffer* buffer = m_Device->CreateBuffer(desc, vertices.data(), 0);
        m_Buffers.push_back(buffer);
        VertexChannelsInfo channels = {};
        channels.channels[0] = ChannelInfo{ 0, 0, kVertexFormatFloat, 3 };
        channels.channels[2] = ChannelInfo{ 0, 12, kVertexFormatFloat, 4 };
        VertexDeclaration* declaration = m_Device->GetVertexDeclaration(channels);
        const VertexStreamSource stream = { buffer, sizeof(Vertex) };
        DrawBuffersRange range = {};
        range.topology = kPrimitiveTriangles;
        range.vertexCount = static_cast<uint32_t>(vertices.size());
        m_Device->DrawBuffers(nullptr, 2, &stream, 1, &range, 1, declaration, program.GetChannelMask());
    }

    // RGBA8 rows, bottom row first (GL's order).
    std::vector<uint8_t> ReadPixels()
    {
        std::vector<uint8_t> pixels(static_cast<size_t>(m_Width) * m_Height * 4);
        GfxFramebufferGLES& framebuffer = m_Device->GetFramebuffer();
        framebuffer.Prepare();
        Api().BindFramebuffer(gl::kReadFramebuffer, framebuffer.GetCurrentFramebufferName());
        Api().glReadPixels(0, 0, m_Width, m_Height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    int Width() const { return m_Width; }
    int Height() const { return m_Height; }

private:
    struct Program
    {
        CreateGpuProgramOutput output;
        std::unique_ptr<GlslGpuProgramGLES> program;
    };

    // As the shader layer's names: built-in names keep their built-in IDs,
    // so prepared values read the built-ins from the main device.
    static int32_t InternName(const char* name)
    {
        int index = 0;
        if (IsVectorBuiltinParam(name, &index))
            return kBuiltinVectorNameBit | index;
        if (IsMatrixBuiltinParam(name, &index))
            return kBuiltinMatrixNameBit | index;
        if (IsTexEnvBuiltinParam(name, &index))
            return kBuiltinTexEnvNameBits | index;
        static std::vector<std::string> names;
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == name)
                return static_cast<int32_t>(i);
        names.push_back(name);
        return static_cast<int32_t>(names.size() - 1);
    }

    static inline std::unique_ptr<eagl::EAGLContext> s_Context;
    static inline int s_SelectedAPI = 3;
    static inline int s_Presents = 0;
    GfxDeviceGLES* m_Device = nullptr;
    int m_Width = 0;
    int m_Height = 0;
    RenderSurfaceHandle m_Color;
    std::vector<GfxBuffer*> m_Buffers;
    std::vector<std::unique_ptr<Program>> m_Programs;
};
