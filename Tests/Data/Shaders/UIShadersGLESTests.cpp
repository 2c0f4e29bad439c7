// The UI and text shaders on the OpenGL ES device (llvmpipe): every variant
// compiles and links; the UI pass's stencil and colour-mask state, read
// from material properties as drawing reads it, tests and writes the
// stencil; the distance-field text shader inks a numpy-made disc where numpy
// puts its edge, with and without an outline; the GUI rounded rectangle's
// Metal source draws on the Metal stand-in what its GL ES source draws.
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/ShaderState.h"
#include "Runtime/UI/UIShaderNames.h"
#include "Tests/Support/GLESDeviceHarness.h"
#include "Tests/Support/TempFolder.h"
#include "Platform/Metal/Metal.h"
#include "Tools/ShaderWriter/MetalShaderWriter.h"
#include "Tools/ShaderWriter/ShaderWriter.h"
#include "Tools/ShaderWriter/UIShaders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <map>
#include <fstream>
#include <string>
#include <vector>

using Lumaq::FastPropertyName;
using shaderwriter::UIShaderDefinition;

namespace
{
std::string Source(const UIShaderDefinition& shader)
{
    return shaderwriter::ReadShaderSource(std::string(VORLA_SOURCE_DIR) + "/Data/Shaders", shader.source);
}

const UIShaderDefinition& Definition(const char* shaderName)
{
    for (const UIShaderDefinition& shader : shaderwriter::UIShaderDefinitions())
        if (std::string(shader.shaderName) == shaderName)
            return shader;
    ADD_FAILURE() << shaderName;
    return shaderwriter::UIShaderDefinitions()[0];
}

Lumaq::FloatVal Value(const Lumaq::SerializedShaderFloatValue& stored)
{
    Lumaq::FloatVal value(stored.val);
    if (stored.name.IsValid())
        value.name = stored.name;
    return value;
}

// A position, a colour and two texture coordinates.
struct Vertex
{
    float x, y, z;
    float r, g, b, a;
    float u, v;
    float u1, v1;
};

// Two triangles over the clip-space rectangle, uv 0-1 across it.
std::vector<Vertex> Quad(float x0, float y0, float x1, float y1, float packedScale = 1.0f)
{
    auto at = [&](float x, float y, float u, float v) {
        return Vertex{x, y, 0, 1, 1, 1, 1, u, v, 0, packedScale};
    };
    return {at(x0, y0, 0, 0), at(x1, y0, 1, 0), at(x1, y1, 1, 1),
            at(x0, y0, 0, 0), at(x1, y1, 1, 1), at(x0, y1, 0, 1)};
}

class UIShadersGLES : public ::testing::Test
{
protected:
    static constexpr int kSize = 64;

    void SetUp() override
    {
        // The shaders' state binds property names, which need the registry.
        Lumaq::CommonPropertyNames::StaticInitialize();
        m_Harness.Start(kSize, kSize);
        GfxDeviceGLES& device = m_Harness.Device();
        m_Depth = device.CreateRenderDepthSurface(TextureID(), kSize, kSize, 1, 1, kTexDim2D,
                                                  kDepthFormatMin24bits_Stencil, 0);
        ASSERT_TRUE(m_Depth.IsValid());
        GfxRenderTargetSetup setup;
        setup.color[0] = device.GetActiveRenderColorSurface(0).object;
        setup.depth = m_Depth.object;
        setup.colorCount = 1;
        device.SetRenderTargets(setup);
        device.SetViewport(RectT<int>(0, 0, kSize, kSize));
        // Clip-space geometry, from both sides, without depth: only the
        // stencil and colour states are looked at here.
        Matrix4x4f identity;
        identity.SetIdentity();
        device.SetViewMatrix(identity);
        device.SetProjectionMatrix(identity);
        device.UpdateViewProjectionMatrix();
        device.SetWorldMatrix(identity);
        GfxRasterState raster = {};
        raster.cullMode = kCullOff;
        raster.depthClip = 1;
        device.SetRasterState(device.CreateRasterState(raster));
        device.SetDepthState(device.CreateDepthState(GfxDepthState{0, 8}));
    }
    void TearDown() override
    {
        if (m_Texture != 0)
            m_Harness.Api().glDeleteTextures(1, &m_Texture);
        if (m_SecondTexture != 0)
            m_Harness.Api().glDeleteTextures(1, &m_SecondTexture);
        m_Harness.Device().DestroyRenderSurface(m_Depth);
        m_Harness.Stop();
    }

    GlslGpuProgramGLES* Program(const char* shaderName, const std::vector<std::string>& keywords = {})
    {
        const UIShaderDefinition& shader = Definition(shaderName);
        const GpuProgramParameters* parameters = nullptr;
        GlslGpuProgramGLES* program =
            m_Harness.MakeProgram(shaderwriter::UIShaderVariantText(shader, Source(shader), keywords), &parameters);
        EXPECT_NE(program, nullptr) << shaderName;
        m_Parameters[program] = parameters;
        return program;
    }

    // Values handed to the program with its next draws, as prepared values
    // are; names the program lacks are skipped.
    void Uniform(GlslGpuProgramGLES* program, const char* name, float x, float y = 0, float z = 0, float w = 0)
    {
        m_Values[program].push_back({GetGfxShaderPropertyHooks().nameToID(name), {x, y, z, w}});
    }

    // A matrix the program reads that the device does not upload itself.
    void MatrixUniform(GlslGpuProgramGLES* program, const char* name, const Matrix4x4f& value)
    {
        m_Matrices[program].push_back({GetGfxShaderPropertyHooks().nameToID(name), value});
    }

    // The texture on unit 0 (on unit 1 with second), RGBA8 with linear filtering.
    void BindTexture(int width, int height, const std::vector<uint8_t>& rgba, bool second = false)
    {
        ApiGLES& api = m_Harness.Api();
        GLuint& name = second ? m_SecondTexture : m_Texture;
        api.glGenTextures(1, &name);
        api.glActiveTexture(second ? GL_TEXTURE1 : GL_TEXTURE0);
        api.glBindTexture(GL_TEXTURE_2D, name);
        api.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        api.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        api.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        api.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        api.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        api.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        api.glActiveTexture(GL_TEXTURE0);
    }

    GlslGpuProgramGLES* ProgramFromSource(const char* source)
    {
        const GpuProgramParameters* parameters = nullptr;
        GlslGpuProgramGLES* program = m_Harness.MakeProgram(
            shaderwriter::ReadShaderSource(std::string(VORLA_SOURCE_DIR) + "/Data/Shaders", source), &parameters);
        EXPECT_NE(program, nullptr) << source;
        m_Parameters[program] = parameters;
        return program;
    }

    void Draw(const std::vector<Vertex>& vertices, GlslGpuProgramGLES& program)
    {
        GfxDeviceGLES& device = m_Harness.Device();
        // The prepared-value stream: (index | count << 16, the value) per
        // uniform and an end mark, then empty lists per constant buffer, of
        // textures, buffers and samplers.
        const GpuProgramParameters& parameters = *m_Parameters[&program];
        std::vector<uint8_t>& stream = m_Streams[&program];
        stream.clear();
        auto word = [&](uint32_t value) {
            stream.insert(stream.end(), reinterpret_cast<uint8_t*>(&value), reinterpret_cast<uint8_t*>(&value) + 4);
        };
        // Every property the program reads gets a value, 0 unless given, as
        // sheets give theirs; the device's own built-ins are left to it.
        for (size_t i = 0; i < parameters.m_ValueParams.size(); ++i)
        {
            const GpuProgramParameters::ValueParameter& param = parameters.m_ValueParams[i];
            if ((param.flags & GpuProgramParameters::ValueParameter::kMatrixFlag) != 0)
            {
                for (const NamedMatrix& matrix : m_Matrices[&program])
                    if (param.nameID == matrix.nameID)
                    {
                        word(uint32_t(i) | (1u << 16));
                        for (int k = 0; k < 16; ++k)
                        {
                            uint32_t bits;
                            std::memcpy(&bits, &matrix.value.m_Data[k], 4);
                            word(bits);
                        }
                    }
                continue;
            }
            if (param.nameID < 0)
                continue;
            float given[4] = {0, 0, 0, 0};
            for (const NamedValue& value : m_Values[&program])
                if (value.nameID == param.nameID)
                    std::memcpy(given, value.value, sizeof(given));
            // Float arrays of up to four take the given values element by element.
            const int elements = param.colCount == 1 && param.arraySize > 1 ? std::min(param.arraySize, 4) : 1;
            word(uint32_t(i) | (uint32_t(elements) << 16));
            for (int k = 0; k < (param.colCount == 1 ? elements : 4); ++k)
            {
                uint32_t bits;
                std::memcpy(&bits, &given[k], 4);
                word(bits);
            }
        }
        word(0xFFFF);
        for (size_t i = 0; i < parameters.m_ConstantBuffers.size(); ++i)
            word(0xFFFF);
        // No textures (the test binds its own), no buffers, no samplers.
        word(0);
        word(kBufferSectionEnd);
        word(0);
        GpuProgram* programs[kShaderTypeCount] = {};
        const GpuProgramParameters* params[kShaderTypeCount] = {};
        const uint8_t* values[kShaderTypeCount] = {};
        programs[kShaderVertex] = &program;
        params[kShaderVertex] = &parameters;
        values[kShaderVertex] = stream.data();
        device.SetShadersThreadable(programs, params, values);
        // Making programs binds textures of their own: the test's goes back on unit 0.
        if (m_Texture != 0)
        {
            m_Harness.Api().glActiveTexture(GL_TEXTURE0);
            m_Harness.Api().glBindTexture(GL_TEXTURE_2D, m_Texture);
        }
        if (m_SecondTexture != 0)
        {
            m_Harness.Api().glActiveTexture(GL_TEXTURE1);
            m_Harness.Api().glBindTexture(GL_TEXTURE_2D, m_SecondTexture);
            m_Harness.Api().glActiveTexture(GL_TEXTURE0);
        }
        GfxBufferDesc desc = {};
        desc.size = uint32_t(vertices.size() * sizeof(Vertex));
        desc.target = kGfxBufferTargetVertex;
        desc.mode = kGfxBufferModeImmutable;
        desc.stride = sizeof(Vertex);
        GfxBuffer* buffer = device.CreateBuffer(desc, vertices.data(), 0);
        VertexChannelsInfo channels = {};
        channels.channels[0] = ChannelInfo{0, 0, kVertexFormatFloat, 3};
        channels.channels[2] = ChannelInfo{0, 12, kVertexFormatFloat, 4};
        channels.channels[3] = ChannelInfo{0, 28, kVertexFormatFloat, 2};
        channels.channels[4] = ChannelInfo{0, 36, kVertexFormatFloat, 2};
        VertexDeclaration* declaration = device.GetVertexDeclaration(channels);
        const VertexStreamSource source = {buffer, sizeof(Vertex)};
        DrawBuffersRange range = {};
        range.topology = kPrimitiveTriangles;
        range.vertexCount = uint32_t(vertices.size());
        device.DrawBuffers(nullptr, 2, &source, 1, &range, 1, declaration, program.GetChannelMask());
        device.DeleteBuffer(buffer);
    }

    // The UI pass's stencil, colour-mask and blend state for these property
    // values, as drawing turns the pass's state into device state.
    void ApplyUIPassState(const ShaderPropertySheet& properties, bool blend)
    {
        Lumaq::SerializedShader parsed;
        Lumaq::SerializedSubShader sub;
        shaderwriter::MakeUIShader(Definition(UI::kDefaultShader), parsed, sub);
        const Lumaq::SerializedShaderState& state = sub.m_Passes[0].m_State;
        Lumaq::ShaderStencilStateDesc stencil;
        stencil.stencilReadMask = Value(state.stencilReadMask);
        stencil.stencilWriteMask = Value(state.stencilWriteMask);
        auto op = [](const Lumaq::SerializedStencilOp& in, Lumaq::ShaderStencilStateDesc::OpDesc& out) {
            out.comp = Value(in.comp);
            out.pass = Value(in.pass);
            out.fail = Value(in.fail);
            out.zFail = Value(in.zFail);
        };
        op(state.stencilOp, stencil.general);
        op(state.stencilOpFront, stencil.front);
        op(state.stencilOpBack, stencil.back);
        // Which faces take the general operation follows the pass's culling.
        Lumaq::ShaderRasterStateDesc rasterDesc;
        rasterDesc.culling = Value(state.culling);
        GfxRasterState raster = Lumaq::DefaultGfxRasterState();
        rasterDesc.ToGfxRasterState(&properties, nullptr, raster);
        GfxStencilState gfxStencil = Lumaq::DefaultGfxStencilState();
        stencil.ToGfxStencilState(&properties, nullptr, raster, gfxStencil);
        const int reference = int(Value(state.stencilRef).Read(&properties, nullptr));

        Lumaq::ShaderBlendStateDesc blendDesc;
        const auto& target = state.rtBlend[0];
        blendDesc.rt[0].srcBlend = Value(blend ? target.srcBlend : Lumaq::SerializedShaderFloatValue(1));
        blendDesc.rt[0].destBlend = Value(blend ? target.destBlend : Lumaq::SerializedShaderFloatValue(0));
        blendDesc.rt[0].srcBlendAlpha = Value(blend ? target.srcBlendAlpha : Lumaq::SerializedShaderFloatValue(1));
        blendDesc.rt[0].destBlendAlpha = Value(blend ? target.destBlendAlpha : Lumaq::SerializedShaderFloatValue(0));
        blendDesc.rt[0].colMask = Value(target.colMask);
        GfxBlendState gfxBlend = Lumaq::DefaultGfxBlendState();
        blendDesc.ToGfxBlendState(&properties, nullptr, gfxBlend);

        GfxDeviceGLES& device = m_Harness.Device();
        device.SetStencilState(device.CreateStencilState(gfxStencil), reference);
        device.SetBlendState(device.CreateBlendState(gfxBlend));
    }

    struct NamedValue
    {
        int32_t nameID;
        float value[4];
    };
    std::map<GlslGpuProgramGLES*, std::vector<NamedValue>> m_Values;
    struct NamedMatrix
    {
        int32_t nameID;
        Matrix4x4f value;
    };
    std::map<GlslGpuProgramGLES*, std::vector<NamedMatrix>> m_Matrices;
    std::map<GlslGpuProgramGLES*, const GpuProgramParameters*> m_Parameters;
    std::map<GlslGpuProgramGLES*, std::vector<uint8_t>> m_Streams;
    GLESDeviceHarness m_Harness;
    RenderSurfaceHandle m_Depth;
    GLuint m_Texture = 0;
    // Bound on unit 1 at every draw when set.
    GLuint m_SecondTexture = 0;
};

struct Pixel
{
    uint8_t r, g, b, a;
};

Pixel At(const std::vector<uint8_t>& pixels, int x, int y, int width)
{
    const uint8_t* p = &pixels[(size_t(y) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}
} // namespace

// The OpenGL ES 2 platform's programs: every variant of the UI shaders and
// every built-in source, as GLSL ES 1.00, compiles and links in Mesa's
// compiler (the versions before the vertex number included).
TEST_F(UIShadersGLES, EveryVariantLinksAsGlslES100)
{
    std::vector<std::pair<std::string, std::string>> programs;
    for (const UIShaderDefinition& shader : shaderwriter::UIShaderDefinitions())
        for (const std::vector<std::string>& keywords : shaderwriter::UIShaderVariants(shader))
        {
            std::string name = shader.shaderName;
            for (const std::string& k : keywords)
                name += " " + k;
            programs.push_back({name, shaderwriter::UIShaderVariantText(shader, Source(shader), keywords)});
        }
    for (const char* source : {"Internal-Clear.glsl", "Internal-ErrorShader.glsl", "Unlit-Color.glsl", "Internal-BlitCopy.glsl",
                               "Internal-GUITexture.glsl", "Internal-GUITextureClip.glsl", "Internal-GUITextureClipText.glsl",
                               "Internal-GUIRoundedRect.glsl"})
        programs.push_back({source, shaderwriter::ReadShaderSource(std::string(VORLA_SOURCE_DIR) + "/Data/Shaders", source)});
    programs.push_back({"Unlit-Color.glsl VORLA_FULLSCREEN_TRIANGLE",
                        shaderwriter::ReadShaderSource(std::string(VORLA_SOURCE_DIR) + "/Data/Shaders", "Unlit-Color.glsl")});
    programs.back().second.insert(programs.back().second.find('\n') + 1, "#define VORLA_FULLSCREEN_TRIANGLE 1\n");
    for (const auto& [name, code] : programs)
    {
        ASSERT_FALSE(code.empty()) << name;
        const std::string translated = shaderwriter::GlslES100FromES300(code);
        EXPECT_EQ(translated.rfind("#version 100\n", 0), 0u) << name;
        EXPECT_NE(m_Harness.MakeProgram(translated), nullptr) << name << "\n" << translated;
    }
}

TEST_F(UIShadersGLES, EveryVariantOfEveryShaderLinks)
{
    for (const UIShaderDefinition& shader : shaderwriter::UIShaderDefinitions())
    {
        const std::string code = Source(shader);
        ASSERT_FALSE(code.empty()) << shader.source;
        for (const std::vector<std::string>& keywords : shaderwriter::UIShaderVariants(shader))
        {
            std::string set;
            for (const std::string& k : keywords)
                set += k + " ";
            EXPECT_NE(m_Harness.MakeProgram(shaderwriter::UIShaderVariantText(shader, code, keywords)), nullptr)
                << shader.shaderName << " with " << set;
        }
    }
}

TEST_F(UIShadersGLES, AStencilEqualOneDrawsOnlyWhereAReplaceWroteOneAndColourMaskZeroKeepsColour)
{
    GlslGpuProgramGLES* program = Program(UI::kDefaultShader);
    ASSERT_NE(program, nullptr);
    // No texture is bound: the sample reads (0, 0, 0, 1); the add makes it white.
    Uniform(program, UI::kTextureSampleAdd, 1, 1, 1, 0);
    Uniform(program, UI::kColor, 1, 1, 1, 1);
    GfxDeviceGLES& device = m_Harness.Device();
    device.Clear(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f), 1.0f, 0);

    // The left half: replace with 1, every colour channel masked.
    ShaderPropertySheet write(kMemTempAlloc);
    write.SetFloat(FastPropertyName(UI::kStencilRef), 1, 0);
    write.SetFloat(FastPropertyName(UI::kStencilOp), 2, 0);
    write.SetFloat(FastPropertyName(UI::kStencilComp), 8, 0);
    write.SetFloat(FastPropertyName(UI::kStencilReadMask), 255, 0);
    write.SetFloat(FastPropertyName(UI::kStencilWriteMask), 255, 0);
    write.SetFloat(FastPropertyName(UI::kColorMask), 0, 0);
    ApplyUIPassState(write, false);
    Draw(Quad(-1, -1, 0, 1), *program);
    const std::vector<uint8_t> masked = m_Harness.ReadPixels();
    for (int x : {5, 40})
    {
        const Pixel p = At(masked, x, 32, kSize);
        EXPECT_TRUE(p.r == 0 && p.g == 0 && p.b == 255) << "colour mask 0 wrote colour at x " << x;
    }

    // The whole target: equal to 1, colour on.
    ShaderPropertySheet test(kMemTempAlloc);
    test.SetFloat(FastPropertyName(UI::kStencilRef), 1, 0);
    test.SetFloat(FastPropertyName(UI::kStencilOp), 0, 0);
    test.SetFloat(FastPropertyName(UI::kStencilComp), 3, 0);
    test.SetFloat(FastPropertyName(UI::kStencilReadMask), 255, 0);
    test.SetFloat(FastPropertyName(UI::kStencilWriteMask), 255, 0);
    test.SetFloat(FastPropertyName(UI::kColorMask), 15, 0);
    ApplyUIPassState(test, false);
    Draw(Quad(-1, -1, 1, 1), *program);
    const std::vector<uint8_t> pixels = m_Harness.ReadPixels();
    int white = 0, blue = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
        {
            const Pixel p = At(pixels, x, y, kSize);
            const bool isWhite = p.r == 255 && p.g == 255 && p.b == 255;
            const bool isBlue = p.r == 0 && p.g == 0 && p.b == 255;
            EXPECT_TRUE(x < kSize / 2 ? isWhite : isBlue) << x << ", " << y;
            white += isWhite;
            blue += isBlue;
        }
    EXPECT_EQ(white, kSize * kSize / 2);
    EXPECT_EQ(blue, kSize * kSize / 2);
}

namespace
{
// numpy's disc: alpha 0.5 + (radius - r) / (2 x gradient scale), clipped,
// in bytes; and, for an alpha read-back, the largest distance from
// numpy's edge radius of a pixel whose inked state (alpha >= 0.5) differs
// from lying inside that radius.
const char* kDiscProgram = R"(
import sys, numpy as np
size, radius, scale = int(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4])
c = (np.arange(size) + 0.5) - size / 2.0
r = np.hypot(*np.meshgrid(c, c))
if sys.argv[1] == 'field':
    a = np.clip(0.5 + (radius - r) / (2.0 * scale), 0.0, 1.0)
    rgba = np.zeros((size, size, 4), np.uint8)
    rgba[..., 3] = np.round(a * 255.0)
    sys.stdout.buffer.write(rgba.tobytes())
else:
    edge = float(sys.argv[5])
    alpha = np.frombuffer(open(sys.argv[6], 'rb').read(), np.uint8).reshape(size, size, 4)[..., 3]
    wrong = (alpha >= 128) != (r <= edge)
    print('%.3f %d' % (np.abs(r[wrong] - edge).max() if wrong.any() else 0.0, int((alpha >= 128).sum())))
)";

std::string RunPython(const std::string& arguments, std::vector<uint8_t>* bytes = nullptr)
{
    setenv("VORLA_DISC_PROGRAM", kDiscProgram, 1);
    const std::string command = std::string(VORLA_NUMPY_PYTHON) + " -c \"$VORLA_DISC_PROGRAM\" " + arguments;
    FILE* pipe = popen(command.c_str(), "r");
    std::string text;
    if (pipe == nullptr)
        return text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
    {
        if (bytes != nullptr)
            bytes->insert(bytes->end(), buffer, buffer + n);
        else
            text.append(buffer, n);
    }
    pclose(pipe);
    return text;
}
} // namespace

TEST_F(UIShadersGLES, TheDistanceFieldDiscInksWithinAPixelOfNumpysEdgeAndAnOutlineMovesItWhereNumpyPutsIt)
{
    constexpr float kRadius = 18, kGradientScale = 5;
    std::vector<uint8_t> field;
    RunPython("field " + std::to_string(kSize) + " " + std::to_string(kRadius) + " " + std::to_string(kGradientScale),
              &field);
    ASSERT_EQ(field.size(), size_t(kSize) * kSize * 4);
    BindTexture(kSize, kSize, field);
    GfxDeviceGLES& device = m_Harness.Device();
    ShaderPropertySheet none(kMemTempAlloc);
    none.SetFloat(FastPropertyName(UI::kStencilComp), 8, 0);
    none.SetFloat(FastPropertyName(UI::kColorMask), 15, 0);
    none.SetFloat(FastPropertyName(UI::kStencilReadMask), 255, 0);
    none.SetFloat(FastPropertyName(UI::kStencilWriteMask), 255, 0);

    struct Case
    {
        float outline, weightBold, packedScale;
        // Where numpy puts the edge: outwards by half the outline and by a
        // quarter of the weight, in gradient ranges of 5 texels (ratio A 1).
        float edge;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 1.0f, kRadius},
        {0.8f, 0.0f, 1.0f, kRadius + kGradientScale * 0.4f},
        {0.0f, 1.6f, -1.0f, kRadius + kGradientScale * 0.4f},
    };
    for (const Case& c : cases)
    {
        GlslGpuProgramGLES* program = Program(UI::kDistanceFieldShader);
        ASSERT_NE(program, nullptr);
        Uniform(program, UI::kFaceColor, 1, 1, 1, 1);
        Uniform(program, UI::kOutlineColor, 1, 0, 0, 1);
        Uniform(program, UI::kOutlineWidth, c.outline);
        Uniform(program, UI::kWeightBold, c.weightBold);
        Uniform(program, UI::kScaleRatioA, 1);
        Uniform(program, UI::kGradientScale, kGradientScale);
        device.Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
        ApplyUIPassState(none, false);
        Draw(Quad(-1, -1, 1, 1, c.packedScale), *program);
        const std::vector<uint8_t> pixels = m_Harness.ReadPixels();
        const std::string path = std::string(getenv("HOME")) + "/disc.rgba";
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(pixels.data()), std::streamsize(pixels.size()));
        const std::string answer = RunPython("check " + std::to_string(kSize) + " " + std::to_string(kRadius) + " " +
                                             std::to_string(kGradientScale) + " " + std::to_string(c.edge) + " " + path);
        float error = 99;
        int inked = 0;
        ASSERT_EQ(std::sscanf(answer.c_str(), "%f %d", &error, &inked), 2) << answer;
        EXPECT_LE(error, 1.0f) << "outline " << c.outline << " bold " << c.weightBold << ": " << answer;
        // The inked area is the disc of numpy's edge radius, to a pixel's ring.
        EXPECT_NEAR(std::sqrt(inked / 3.14159265f), c.edge, 1.0f) << answer;
    }
}

namespace
{
void WriteText(const std::string& path, const char* text)
{
    std::ofstream(path, std::ios::binary) << text;
}
} // namespace

// Include lines are replaced by their file's text, nested ones too; a missing
// file or a cycle gives no source rather than a partial one.
TEST(ShaderSourceIncludes, IncludeLinesAreReplacedAndMissingOrCyclicFilesGiveNothing)
{
    const std::string folder = MakeTestFolder("shader-includes");
    WriteText(folder + "/Main.glsl", "a\n#include \"Inner.glsl\"\nd #include \"Inner.glsl\"\n");
    WriteText(folder + "/Inner.glsl", "b\n#include \"Leaf.glsl\"\n");
    WriteText(folder + "/Leaf.glsl", "c\n");
    WriteText(folder + "/Broken.glsl", "a\n#include \"Absent.glsl\"\n");
    WriteText(folder + "/Cycle.glsl", "#include \"Cycle.glsl\"\n");
    EXPECT_EQ(shaderwriter::ReadShaderSource(folder, "Main.glsl"), "a\nb\nc\nd #include \"Inner.glsl\"\n");
    EXPECT_EQ(shaderwriter::ReadShaderSource(folder, "Broken.glsl"), "");
    EXPECT_EQ(shaderwriter::ReadShaderSource(folder, "Cycle.glsl"), "");
}

// The GUI's clipped texture and text shaders: texel (or, for text, the
// atlas's alpha) times the vertex colour and _Color, with the alpha faded by
// the clip texture through the clip matrix; here the clip texture is opaque
// over the left half of the target only.
TEST_F(UIShadersGLES, GUIClipShadersMultiplyTexelVertexColourAndColorAndFadeByTheClipTexture)
{
    // A flat texel (200, 100, 50, 204); the 2 x 1 clip texture: opaque, then transparent.
    std::vector<uint8_t> texel;
    for (int i = 0; i < 4; ++i)
        texel.insert(texel.end(), {200, 100, 50, 204});
    BindTexture(2, 2, texel);
    BindTexture(2, 1, {255, 255, 255, 255, 255, 255, 255, 0}, true);
    ApiGLES& api = m_Harness.Api();
    api.glActiveTexture(GL_TEXTURE1);
    api.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    api.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    api.glActiveTexture(GL_TEXTURE0);
    GfxDeviceGLES& device = m_Harness.Device();
    // Clip space x -1..1 onto u 0..1.
    Matrix4x4f clip;
    clip.SetIdentity();
    clip.Get(0, 0) = 0.5f;
    clip.Get(0, 3) = 0.5f;
    clip.Get(1, 1) = 0.5f;
    clip.Get(1, 3) = 0.5f;
    ShaderPropertySheet none(kMemTempAlloc);
    none.SetFloat(FastPropertyName(UI::kStencilComp), 8, 0);
    none.SetFloat(FastPropertyName(UI::kColorMask), 15, 0);
    none.SetFloat(FastPropertyName(UI::kStencilReadMask), 255, 0);
    none.SetFloat(FastPropertyName(UI::kStencilWriteMask), 255, 0);

    struct Case
    {
        const char* source;
        // Expected left-half colour; the right half keeps only alpha 0.
        float r, g, b, a;
    };
    // Vertex colour (0.5, 1, 1, 1), _Color (1, 0.5, 1, 0.5).
    const Case cases[] = {
        {"Internal-GUITextureClip.glsl", 100, 50, 50, 102},
        {"Internal-GUITextureClipText.glsl", 127.5f, 127.5f, 255, 102},
    };
    for (const Case& c : cases)
    {
        GlslGpuProgramGLES* program = ProgramFromSource(c.source);
        ASSERT_NE(program, nullptr);
        Uniform(program, "_Color", 1, 0.5f, 1, 0.5f);
        MatrixUniform(program, "vorla_GUIClipTextureMatrix", clip);
        device.Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
        ApplyUIPassState(none, false);
        std::vector<Vertex> quad = Quad(-1, -1, 1, 1);
        for (Vertex& v : quad)
            v.r = 0.5f;
        Draw(quad, *program);
        const std::vector<uint8_t> pixels = m_Harness.ReadPixels();
        const Pixel left = At(pixels, 16, 32, kSize), right = At(pixels, 48, 32, kSize);
        EXPECT_NEAR(left.r, c.r, 2) << c.source;
        EXPECT_NEAR(left.g, c.g, 2) << c.source;
        EXPECT_NEAR(left.b, c.b, 2) << c.source;
        EXPECT_NEAR(left.a, c.a, 2) << c.source;
        EXPECT_NEAR(right.a, 0, 1) << c.source;
    }
}

// The GUI rounded rectangle in GUI pixels: outside the rectangle and beyond a
// rounded corner nothing; with widths that reach across it is filled, with
// a 6-pixel border only the band along the edge is.
TEST_F(UIShadersGLES, GUIRoundedRectCutsItsCornersAndLeavesTheInsideOfItsBorderEmpty)
{
    BindTexture(1, 1, {255, 255, 255, 255});
    BindTexture(1, 1, {255, 255, 255, 255}, true);
    GfxDeviceGLES& device = m_Harness.Device();
    // GUI space is the target's pixels.
    Matrix4x4f view, projection;
    view.SetIdentity();
    view.Get(0, 0) = view.Get(1, 1) = kSize / 2.0f;
    view.Get(0, 3) = view.Get(1, 3) = kSize / 2.0f;
    projection.SetIdentity();
    projection.Get(0, 0) = projection.Get(1, 1) = 2.0f / kSize;
    projection.Get(0, 3) = projection.Get(1, 3) = -1.0f;
    device.SetViewMatrix(view);
    device.SetProjectionMatrix(projection);
    device.UpdateViewProjectionMatrix();
    ShaderPropertySheet none(kMemTempAlloc);
    none.SetFloat(FastPropertyName(UI::kStencilComp), 8, 0);
    none.SetFloat(FastPropertyName(UI::kColorMask), 15, 0);
    none.SetFloat(FastPropertyName(UI::kStencilReadMask), 255, 0);
    none.SetFloat(FastPropertyName(UI::kStencilWriteMask), 255, 0);

    struct Case
    {
        float width;
        // Alpha at the centre, beside the left edge inside, in the cut corner, left of the rectangle.
        uint8_t centre, edge, corner, outside;
    };
    for (const Case& c : {Case{52, 255, 255, 0, 0}, Case{6, 0, 255, 0, 0}})
    {
        GlslGpuProgramGLES* program = ProgramFromSource("Internal-GUIRoundedRect.glsl");
        ASSERT_NE(program, nullptr);
        Uniform(program, "_Color", 1, 1, 1, 1);
        Uniform(program, "_Rect", 6, 6, 52, 52);
        Uniform(program, "_CornerRadiuses", 12, 12, 12, 12);
        Uniform(program, "_BorderWidths", c.width, c.width, c.width, c.width);
        device.Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
        ApplyUIPassState(none, false);
        Draw(Quad(-1, -1, 1, 1), *program);
        const std::vector<uint8_t> pixels = m_Harness.ReadPixels();
        EXPECT_EQ(At(pixels, 32, 32, kSize).a, c.centre) << c.width;
        EXPECT_EQ(At(pixels, 8, 32, kSize).a, c.edge) << c.width;
        EXPECT_EQ(At(pixels, 7, 7, kSize).a, c.corner) << c.width;
        EXPECT_EQ(At(pixels, 3, 32, kSize).a, c.outside) << c.width;
    }
}

namespace
{
// The Metal source of a shader drawn on the Metal stand-in as its program
// factory makes it: the clip-space quad with its uv, the vertex globals
// (object-to-world, view, view-projection, clip-texture matrix) and the
// fragment globals as the stored programs lay them out, white on both
// texture slots. RGBA8 rows, top row first.
std::vector<uint8_t> DrawMetalSource(const char* file, const std::vector<Vertex>& quad, const float vertexGlobals[64],
                                     const std::vector<float>& fragmentGlobals, int size)
{
    using namespace mtl;
    std::vector<uint8_t> pixels;
    MTLAutoreleasePool pool;
    MTLDevice* device = MTLCreateSystemDefaultDevice();
    if (device == nullptr)
    {
        ADD_FAILURE() << "no Vulkan 1.3 device";
        return pixels;
    }
    MTLCommandQueue* queue = device->newCommandQueue();
    const std::string text = shaderwriter::ReadShaderSource(std::string(VORLA_SOURCE_DIR) + "/Data/Shaders", file);
    const std::vector<uint8_t> v = shaderwriter::MetalProgramBlob("VERTEX", text);
    const std::vector<uint8_t> f = shaderwriter::MetalProgramBlob("FRAGMENT", text);
    GpuProgramMetal* vertex = CreateMetalShaderLumaq(device, kShaderGpuProgramMetalVS, v.data(), v.size());
    GpuProgramMetal* fragment = CreateMetalShaderLumaq(device, kShaderGpuProgramMetalFS, f.data(), f.size());
    EXPECT_TRUE(vertex->IsSupported() && fragment->IsSupported()) << file;

    MTLVertexDescriptor* layout = MTLVertexDescriptor::vertexDescriptor();
    const struct
    {
        int location;
        MTLVertexFormat format;
        size_t offset;
    } attributes[] = {{0, MTLVertexFormatFloat3, offsetof(Vertex, x)},
                      {2, MTLVertexFormatFloat4, offsetof(Vertex, r)},
                      {3, MTLVertexFormatFloat2, offsetof(Vertex, u)}};
    for (const auto& a : attributes)
    {
        layout->attributes()->objectAtIndexedSubscript(a.location)->setFormat(a.format);
        layout->attributes()->objectAtIndexedSubscript(a.location)->setOffset(a.offset);
        layout->attributes()->objectAtIndexedSubscript(a.location)->setBufferIndex(1);
    }
    layout->layouts()->objectAtIndexedSubscript(1)->setStride(sizeof(Vertex));
    MTLRenderPipelineDescriptor* d = MTLRenderPipelineDescriptor::New();
    d->setVertexFunction(vertex->GetShader(MetalIORemapState()));
    d->setFragmentFunction(fragment->GetShader(MetalIORemapState()));
    d->setVertexDescriptor(layout);
    d->colorAttachments()->objectAtIndexedSubscript(0)->setPixelFormat(MTLPixelFormatRGBA8Unorm);
    MTLError* error = nullptr;
    MTLRenderPipelineState* pipeline = device->newRenderPipelineStateWithDescriptor(d, &error);
    d->release();
    EXPECT_NE(pipeline, nullptr) << (error != nullptr ? error->localizedFailureReason() : "");

    MTLTextureDescriptor* td = MTLTextureDescriptor::New();
    td->setPixelFormat(MTLPixelFormatRGBA8Unorm);
    td->setWidth(1);
    td->setHeight(1);
    td->setUsage(MTLTextureUsageShaderRead);
    MTLTexture* white = device->newTextureWithDescriptor(td);
    const uint8_t texel[4] = {255, 255, 255, 255};
    white->replaceRegion(MTLRegionMake2D(0, 0, 1, 1), 0, texel, 4);
    td->setWidth(size);
    td->setHeight(size);
    td->setUsage(MTLTextureUsage(MTLTextureUsageShaderRead | MTLTextureUsageRenderTarget));
    MTLTexture* target = device->newTextureWithDescriptor(td);
    td->release();
    MTLSamplerDescriptor* sd = MTLSamplerDescriptor::New();
    MTLSamplerState* sampler = device->newSamplerStateWithDescriptor(sd);
    sd->release();

    if (pipeline != nullptr)
    {
        MTLRenderPassDescriptor* pass = MTLRenderPassDescriptor::renderPassDescriptor();
        MTLRenderPassColorAttachmentDescriptor* colour = pass->colorAttachments()->objectAtIndexedSubscript(0);
        colour->setTexture(target);
        colour->setLoadAction(MTLLoadActionClear);
        colour->setStoreAction(MTLStoreActionStore);
        colour->setClearColor({0, 0, 0, 0});
        MTLCommandBuffer* commands = queue->commandBuffer();
        MTLRenderCommandEncoder* encoder = commands->renderCommandEncoderWithDescriptor(pass);
        encoder->setRenderPipelineState(pipeline);
        encoder->setVertexBytes(vertexGlobals, 64 * sizeof(float), 0);
        encoder->setVertexBytes(quad.data(), quad.size() * sizeof(Vertex), 1);
        encoder->setFragmentBytes(fragmentGlobals.data(), fragmentGlobals.size() * sizeof(float), 0);
        for (int slot : {0, 1})
        {
            encoder->setFragmentTexture(white, slot);
            encoder->setFragmentSamplerState(sampler, slot);
        }
        encoder->drawPrimitives(MTLPrimitiveTypeTriangle, 0, quad.size());
        encoder->endEncoding();
        commands->commit();
        commands->waitUntilCompleted();
        pixels.resize(size_t(size) * size * 4);
        target->getBytes(pixels.data(), size_t(size) * 4, MTLRegionMake2D(0, 0, size, size), 0);
        Release(pipeline);
    }
    Release(sampler);
    white->release();
    target->release();
    VORLA_DELETE(vertex, kMemGfxDevice);
    VORLA_DELETE(fragment, kMemGfxDevice);
    Release(queue);
    Release(device);
    return pixels;
}
} // namespace

// The rounded rectangle's Metal source, run on the Metal stand-in, draws
// what its GL ES source draws on llvmpipe: the same rectangle, four
// different corner radii and four different border widths, in GUI pixels
// (so that a corner or a width taken from the wrong side would show).
TEST_F(UIShadersGLES, GUIRoundedRectDrawsTheSameOnMetalAsOnGLES)
{
    BindTexture(1, 1, {255, 255, 255, 255});
    BindTexture(1, 1, {255, 255, 255, 255}, true);
    GfxDeviceGLES& device = m_Harness.Device();
    Matrix4x4f view, projection;
    view.SetIdentity();
    view.Get(0, 0) = view.Get(1, 1) = kSize / 2.0f;
    view.Get(0, 3) = view.Get(1, 3) = kSize / 2.0f;
    projection.SetIdentity();
    projection.Get(0, 0) = projection.Get(1, 1) = 2.0f / kSize;
    projection.Get(0, 3) = projection.Get(1, 3) = -1.0f;
    device.SetViewMatrix(view);
    device.SetProjectionMatrix(projection);
    device.UpdateViewProjectionMatrix();
    ShaderPropertySheet none(kMemTempAlloc);
    none.SetFloat(FastPropertyName(UI::kStencilComp), 8, 0);
    none.SetFloat(FastPropertyName(UI::kColorMask), 15, 0);
    none.SetFloat(FastPropertyName(UI::kStencilReadMask), 255, 0);
    none.SetFloat(FastPropertyName(UI::kStencilWriteMask), 255, 0);

    const float colour[4] = {0.8f, 0.4f, 0.2f, 1.0f};
    const float rect[4] = {5, 9, 50, 40};
    const float radii[4] = {4, 8, 12, 16};
    const float widths[4] = {3, 5, 7, 2};
    GlslGpuProgramGLES* program = ProgramFromSource("Internal-GUIRoundedRect.glsl");
    ASSERT_NE(program, nullptr);
    Uniform(program, "_Color", colour[0], colour[1], colour[2], colour[3]);
    Uniform(program, "_Rect", rect[0], rect[1], rect[2], rect[3]);
    Uniform(program, "_CornerRadiuses", radii[0], radii[1], radii[2], radii[3]);
    Uniform(program, "_BorderWidths", widths[0], widths[1], widths[2], widths[3]);
    device.Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
    ApplyUIPassState(none, false);
    const std::vector<Vertex> quad = Quad(-1, -1, 1, 1);
    Draw(quad, *program);
    const std::vector<uint8_t> gles = m_Harness.ReadPixels();

    // The GL program reads no clip matrix either: both sample the white
    // clip texture at (0, 0).
    Matrix4x4f viewProjection = projection;
    viewProjection *= view;
    float vertexGlobals[64] = {};
    Matrix4x4f identity;
    identity.SetIdentity();
    std::memcpy(vertexGlobals, identity.m_Data, 64);
    std::memcpy(vertexGlobals + 16, view.m_Data, 64);
    std::memcpy(vertexGlobals + 32, viewProjection.m_Data, 64);
    std::vector<float> fragmentGlobals(colour, colour + 4);
    for (const float* values : {rect, radii, widths})
        fragmentGlobals.insert(fragmentGlobals.end(), values, values + 4);
    const std::vector<uint8_t> metal = DrawMetalSource("Internal-GUIRoundedRect.metal", quad, vertexGlobals,
                                                       fragmentGlobals, kSize);
    ASSERT_EQ(metal.size(), gles.size());

    // GL reads rows bottom first, Metal top first.
    int inked = 0, differing = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
        {
            const Pixel g = At(gles, x, kSize - 1 - y, kSize);
            const Pixel m = At(metal, x, y, kSize);
            inked += g.a > 0 ? 1 : 0;
            const int difference = std::max({std::abs(g.r - m.r), std::abs(g.g - m.g), std::abs(g.b - m.b),
                                             std::abs(g.a - m.a)});
            if (difference > 1 && ++differing <= 8)
                ADD_FAILURE() << "(" << x << ", " << y << "): GL ES (" << int(g.r) << ", " << int(g.g) << ", "
                              << int(g.b) << ", " << int(g.a) << "), Metal (" << int(m.r) << ", " << int(m.g) << ", "
                              << int(m.b) << ", " << int(m.a) << ")";
        }
    EXPECT_EQ(differing, 0);
    // A ring, not nothing and not the whole rectangle.
    EXPECT_GT(inked, 200);
    EXPECT_LT(inked, 50 * 40 / 2);
}
