/*
 * Builds GL programs from single GLSL texts that hold their stages in VERTEX and FRAGMENT blocks,
 * and checks the results against the driver's own answers. A fixture keeps the output record, the
 * program and a small name table; Make compiles and links, after which Params gives the reflected
 * uniforms, blocks and samplers. Those parameters supply the indices for hand-written value
 * streams, which ApplyGpuProgramGLES reads and Bind sends to GL. Further tests cover failed
 * builds, instanced variants chosen by array size, and the text edits made to sources before
 * compiling.
 */
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"

#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/ShaderPropertyHooks.h"
#include "Runtime/GfxDevice/opengles/ConstantBuffersGLES.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Tests/Runtime/GfxDevice/opengles/GLESTestContext.h"
#include "Tests/Support/LogCapture.h"

#include <GLES3/gl32.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Property names as the shader side would intern them.
std::vector<std::string> s_Names;
// The ID of a name is its position in the table, found by a linear search. Unknown names are
// appended, so a lookup cannot fail, and the table is not cleared between tests, which keeps the
// IDs stable for the whole run.
int32_t InternName(const char* name)
{
    for (size_t i = 0; i < s_Names.size(); ++i)
        if (s_Names[i] == name)
            return static_cast<int32_t>(i);
    s_Names.push_back(name);
    return static_cast<int32_t>(s_Names.size() - 1);
}

// Copies the characters without a terminating zero, so the program has to go by the size of the
// blob.
dynamic_array<uint8_t> Blob(const std::string& text)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(text.begin(), text.end());
    return bytes;
}

// Returns a pointer into the array itself, or null if the name was not reflected. Tests subtract
// begin() from it to get the parameter's index, so it must not be kept once the array changes or
// is freed.
const GpuProgramParameters::ValueParameter* FindValue(const dynamic_array<GpuProgramParameters::ValueParameter>& params, const char* name)
{
    for (const GpuProgramParameters::ValueParameter& param : params)
        if (param.nameID == InternName(name))
            return &param;
    return nullptr;
}

class GlslGpuProgramGLESTest : public GLESTestContext
{
protected:
    // The name hook has to be installed before a program is built, because reflection turns
    // uniform names into the IDs that FindValue compares.
    void SetUp() override
    {
        GLESTestContext::SetUp();
        GfxShaderPropertyHooks hooks = {};
        hooks.nameToID = &InternName;
        SetGfxShaderPropertyHooks(hooks);
        GetGraphicsCapsGLES().hasFenceSync = false;
    }
    // The program and the buffer manager go before the base class tears down the context, since
    // they hold GL objects. The parameters are a raw pointer in the output record, and the fixture
    // is the one that frees them.
    void TearDown() override
    {
        m_Program.reset();
        delete m_Output.parameters;
        SetGfxShaderPropertyHooks(GfxShaderPropertyHooks{});
        ReleaseBufferManagerGLES();
        GLESTestContext::TearDown();
    }
    // Builds a program into the fixture. The output record keeps a pointer to m_Name, and the
    // instancing keyword bit stays set in it until the record is replaced. To build a second
    // program in one test, reset the first, delete its parameters and assign a fresh record.
    GlslGpuProgramGLES& Make(const std::string& text, bool instancing = false)
    {
        m_Output.programName = &m_Name;
        if (instancing)
            m_Output.keywords[0] |= 1ull << 26;
        m_Program = std::make_unique<GlslGpuProgramGLES>(Blob(text), m_Output);
        return *m_Program;
    }
    // Valid only after Make has filled in the parameters.
    GpuProgramParameters& Params() { return *m_Output.parameters; }

    core::string m_Name = "Test/Shader";
    CreateGpuProgramOutput m_Output;
    std::unique_ptr<GlslGpuProgramGLES> m_Program;
};

// One text with a case for each branch of the reflection. Everything declared is also used in
// main, because the linker may drop unused uniforms and attributes; reading _Offsets[2] likewise
// keeps the array at its full length of 3.
const char* const kProgramText = R"(#version 300 es
// common to both stages
uniform vec4 _Color;
#ifdef VERTEX
in vec4 _glesVertex;
in vec4 in_POSITION0;
in vec3 _glesNormal;
in vec4 in_TEXCOORD0;
uniform vec4 hlslcc_mtx4x4vorla_ObjectToWorld[4];
uniform mat3 _Rotation;
uniform vec4 _Offsets[3];
uniform ivec2 _Steps;
layout(std140) uniform VorlaInstancingData { vec4 _InstanceTint; mat4 _InstanceMatrix; };
layout(std140) uniform Globals { vec4 _Time; float _Scale; };
out vec4 v_Color;
out vec2 v_UV;
void main()
{
    vec4 p = _glesVertex + in_POSITION0 * _Scale + _Time + _Offsets[2] + vec4(_Rotation * _glesNormal, float(_Steps.x));
    gl_Position = hlslcc_mtx4x4vorla_ObjectToWorld[0] * p.x + hlslcc_mtx4x4vorla_ObjectToWorld[3] + _InstanceMatrix * p;
    v_Color = _Color + _InstanceTint;
    v_UV = in_TEXCOORD0.xy;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform samplerCube _Cube;
in vec4 v_Color;
in vec2 v_UV;
out vec4 o_Color;
void main() { o_Color = v_Color * texture(_MainTex, v_UV) + texture(_Cube, vec3(v_UV, 1.0)); }
#endif
)";

TEST_F(GlslGpuProgramGLESTest, TheDriverLinksTheSplitStagesAndTheProgramIsReflected)
{
    GlslGpuProgramGLES& program = Make(kProgramText);
    ASSERT_TRUE(program.IsSupported());
    ASSERT_NE(program.GetGLProgram(), 0u);
    EXPECT_TRUE(program.HasStage(GlslGpuProgramGLES::kVertex));
    EXPECT_TRUE(program.HasStage(GlslGpuProgramGLES::kFragment));
    EXPECT_FALSE(program.HasStage(GlslGpuProgramGLES::kGeometry));

    // Attributes in order of discovery; the position bit once.
    const GLuint gl = program.GetGLProgram();
    // Locations follow the order in which the attributes are declared. The channel mask has fewer
    // bits than there are attributes: both position names share bit 0, the normal is bit 1 and the
    // first texture coordinate bit 3, so 1 + 2 + 8 = 0x0B.
    EXPECT_EQ(glGetAttribLocation(gl, "_glesVertex"), 0);
    EXPECT_EQ(glGetAttribLocation(gl, "in_POSITION0"), 1);
    EXPECT_EQ(glGetAttribLocation(gl, "_glesNormal"), 2);
    EXPECT_EQ(glGetAttribLocation(gl, "in_TEXCOORD0"), 3);
    EXPECT_EQ(program.GetChannelMask(), 0x0Bu);
    EXPECT_EQ(m_Output.backendResult, 0x0B);

    const GpuProgramParameters& params = Params();
    const GpuProgramParameters::ValueParameter* color = FindValue(params.m_ValueParams, "_Color");
    ASSERT_NE(color, nullptr);
    // For a plain uniform the parameter's index is its GL location; for a block member, further
    // down, it is a byte offset.
    EXPECT_EQ(color->index, glGetUniformLocation(gl, "_Color"));
    EXPECT_EQ(color->colCount, 4);
    // A plain vector has array size 0, while the matrix below, declared as an array of four
    // vectors, is folded into one 4x4 value with array size 1.
    EXPECT_EQ(color->arraySize, 0);

    const GpuProgramParameters::ValueParameter* matrix = FindValue(params.m_ValueParams, "vorla_ObjectToWorld");
    ASSERT_NE(matrix, nullptr) << "the vectorised matrix loses its prefix";
    EXPECT_EQ(matrix->rowCount, 4);
    EXPECT_EQ(matrix->colCount, 4);
    EXPECT_EQ(matrix->arraySize, 1);
    EXPECT_EQ(matrix->flags, 3);

    const GpuProgramParameters::ValueParameter* rotation = FindValue(params.m_ValueParams, "_Rotation");
    ASSERT_NE(rotation, nullptr);
    EXPECT_EQ(rotation->rowCount, 3);
    EXPECT_EQ(rotation->flags, 1);
    const GpuProgramParameters::ValueParameter* offsets = FindValue(params.m_ValueParams, "_Offsets");
    ASSERT_NE(offsets, nullptr) << "arrays lose their [0]";
    EXPECT_EQ(offsets->arraySize, 3);
    const GpuProgramParameters::ValueParameter* steps = FindValue(params.m_ValueParams, "_Steps");
    ASSERT_NE(steps, nullptr);
    // Integer uniforms keep their own type, which decides how the float values of the stream are
    // converted at bind.
    EXPECT_EQ(steps->type, kShaderParamInt);
    EXPECT_EQ(steps->colCount, 2);

    // Blocks: bound to their own index, sized by the driver, members by offset.
    ASSERT_EQ(params.m_ConstantBuffers.size(), 2u);
    for (const GpuProgramParameters::ConstantBuffer& buffer : params.m_ConstantBuffers)
    {
        const bool instancing = buffer.nameID == static_cast<uint32_t>(InternName("VorlaInstancingData"));
        const GLuint block = glGetUniformBlockIndex(gl, instancing ? "VorlaInstancingData" : "Globals");
        EXPECT_EQ(buffer.bindIndex, static_cast<int32_t>(block));
        // GL binds a new program's blocks to point 0, so the block with index 1 matches only if
        // the program assigned the binding itself.
        GLint binding = -1, size = 0;
        glGetActiveUniformBlockiv(gl, block, GL_UNIFORM_BLOCK_BINDING, &binding);
        glGetActiveUniformBlockiv(gl, block, GL_UNIFORM_BLOCK_DATA_SIZE, &size);
        EXPECT_EQ(binding, static_cast<GLint>(block));
        EXPECT_EQ(buffer.size, static_cast<uint32_t>(size));
        EXPECT_EQ(buffer.kind, instancing ? kConstantBufferInstancing : kConstantBufferOrdinary);
        if (instancing)
        {
            const GpuProgramParameters::ValueParameter* tint = FindValue(buffer.valueParams, "_InstanceTint");
            const GpuProgramParameters::ValueParameter* instanceMatrix = FindValue(buffer.valueParams, "_InstanceMatrix");
            ASSERT_NE(tint, nullptr);
            ASSERT_NE(instanceMatrix, nullptr);
            // Under std140 the tint takes bytes 0 to 15 and the matrix starts at 16. In the other
            // block _Scale follows the vec4 _Time and so also lands on 16.
            EXPECT_EQ(tint->index, 0);
            EXPECT_EQ(instanceMatrix->index, 16);
        }
        else
        {
            const GpuProgramParameters::ValueParameter* scale = FindValue(buffer.valueParams, "_Scale");
            ASSERT_NE(scale, nullptr);
            EXPECT_EQ(scale->index, 16);
            EXPECT_EQ(scale->colCount, 1);
        }
    }

    // Samplers get the units in order and the uniforms are set to them.
    ASSERT_EQ(params.m_TextureParams.size(), 2u);
    for (const GpuProgramParameters::TextureParameter& texture : params.m_TextureParams)
    {
        const bool cube = texture.nameID == InternName("_Cube");
        EXPECT_EQ(texture.dim, cube ? kTexDimCUBE : kTexDim2D);
        // Starts at -1, which is no valid unit, so a failed query cannot match.
        GLint unit = -1;
        glGetUniformiv(gl, glGetUniformLocation(gl, cube ? "_Cube" : "_MainTex"), &unit);
        EXPECT_EQ(unit, texture.textureUnit);
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// One stage that does not compile makes the whole program unsupported, with GL name 0, even though
// the vertex stage is correct.
TEST_F(GlslGpuProgramGLESTest, CompileErrorsAreLoggedAndLeaveTheProgramUnsupported)
{
    LogCapture log;
    GlslGpuProgramGLES& program = Make(R"(#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
void main() { gl_Position = _glesVertex; }
#endif
#ifdef FRAGMENT
out vec4 o_Color;
void main() { o_Color = undefinedThing; }
#endif
)");
    EXPECT_FALSE(program.IsSupported());
    EXPECT_EQ(program.GetGLProgram(), 0u);
    EXPECT_TRUE(log.Contains("undefinedThing")) << "the driver's compile log is printed";
    EXPECT_TRUE(log.Contains("Note: Creation of internal variant of shader 'Test/Shader' failed.\n"));
}

// The vertex stage compiles by itself, so the failure appears at the link, where OpenGL ES wants
// both a vertex and a fragment shader.
TEST_F(GlslGpuProgramGLESTest, AProgramWithoutAFragmentBlockIsLeftToTheLinker)
{
    LogCapture log;
    GlslGpuProgramGLES& program = Make("#version 300 es\n#ifdef VERTEX\nin vec4 _glesVertex;\nvoid main() { gl_Position = _glesVertex; }\n#endif\n");
    EXPECT_FALSE(program.IsSupported());
    EXPECT_TRUE(log.Contains("-------- GLSL link error: "));
    EXPECT_TRUE(log.Contains("Note: Creation of internal variant of shader 'Test/Shader' failed.\n"));

    m_Program.reset();
    // An empty blob has no stage at all and must end as unsupported too, without reading any text.
    dynamic_array<uint8_t> empty(kMemTempAlloc);
    GlslGpuProgramGLES none(empty, m_Output);
    EXPECT_FALSE(none.IsSupported());
}

TEST_F(GlslGpuProgramGLESTest, NineKnownAttributesAreTooManyForEight)
{
    // Lowered before the program is built. ES 3.0 drivers accept at least 16 attributes, so the
    // refusal comes from this capability and not from the linker. The two position names share a
    // channel but still count as two attributes, which makes nine.
    GetGraphicsCapsGLES().maxAttributes = 8;
    LogCapture log;
    GlslGpuProgramGLES& program = Make(R"(#version 300 es
#ifdef VERTEX
in vec4 _glesVertex; in vec3 _glesNormal; in vec4 _glesColor; in vec4 _glesMultiTexCoord0; in vec4 _glesMultiTexCoord1;
in vec4 _glesMultiTexCoord2; in vec4 _glesMultiTexCoord3; in vec4 _glesTANGENT; in vec4 in_POSITION0;
void main() { gl_Position = _glesVertex + vec4(_glesNormal, 0.0) + _glesColor + _glesMultiTexCoord0 + _glesMultiTexCoord1
    + _glesMultiTexCoord2 + _glesMultiTexCoord3 + _glesTANGENT + in_POSITION0; }
#endif
#ifdef FRAGMENT
out lowp vec4 o_Color;
void main() { o_Color = vec4(1.0); }
#endif
)");
    EXPECT_FALSE(program.IsSupported());
    EXPECT_TRUE(log.Contains("Shader uses too many vertex attributes for this platform (max is 8)"));
}

// The guard around the array size lets a variant define a larger one ahead of it; without that the
// size is 2. Under std140 an element is a vec4 of 16 bytes plus a mat4 of 64, so 80 bytes.
const char* const kInstancedText = R"(#version 300 es
#ifdef VERTEX
#ifndef VORLA_RUNTIME_INSTANCING_ARRAY_SIZE
    #define VORLA_RUNTIME_INSTANCING_ARRAY_SIZE 2
#endif
in vec4 _glesVertex;
uniform vec4 _Color;
struct InstanceData { vec4 tint; mat4 world; };
layout(std140) uniform VorlaInstancingProps { InstanceData props[VORLA_RUNTIME_INSTANCING_ARRAY_SIZE]; };
out vec4 v_Color;
void main()
{
    gl_Position = props[gl_InstanceID].world * _glesVertex;
    v_Color = props[gl_InstanceID].tint + _Color;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
in vec4 v_Color;
out vec4 o_Color;
void main() { o_Color = v_Color * texture(_MainTex, vec2(0.5)); }
#endif
)";

TEST_F(GlslGpuProgramGLESTest, InstancedVariantsAreCompiledOncePerArraySizeAndKeptSorted)
{
    GlslGpuProgramGLES& program = Make(kInstancedText, true);
    ASSERT_TRUE(program.IsSupported());
    ASSERT_TRUE(program.GetPatchingInfo().kept);
    // A marker is the position where an array size can be put into a stage's text. The vertex
    // stage has one; -1 means that the fragment stage has none and can stay as it is.
    EXPECT_GE(program.GetPatchingInfo().markers[GlslGpuProgramGLES::kVertex], 0);
    EXPECT_EQ(program.GetPatchingInfo().markers[GlslGpuProgramGLES::kFragment], -1);

    // The array of structures becomes a structure parameter of the block.
    const GpuProgramParameters& params = Params();
    ASSERT_EQ(params.m_ConstantBuffers.size(), 1u);
    const GpuProgramParameters::ConstantBuffer& block = params.m_ConstantBuffers[0];
    EXPECT_EQ(block.kind, kConstantBufferInstancing);
    // Two elements of 80 bytes, the default size in the text, so 160. The structure parameter
    // repeats that layout as stride 80 from offset 0.
    EXPECT_EQ(block.size, 2u * 80u);
    ASSERT_EQ(block.structParams.size(), 1u);
    const GpuProgramParameters::StructParameter& props = block.structParams[0];
    EXPECT_EQ(props.nameID, InternName("props"));
    EXPECT_EQ(props.stride, 80);
    EXPECT_EQ(props.offset, 0);
    EXPECT_EQ(props.arraySize, 2);
    ASSERT_EQ(props.members.size(), 2u);

    // Kept to show at the end that the first program is still the same GL object after the
    // variants were added.
    const GLuint first = program.GetGLProgram();
    // SwitchProgram returns whether the current program changed. Size 8 is compiled before 4 on
    // purpose: the list must come out as 0, 4, 8, with 4 inserted ahead of the older entry, and
    // the second request for 8 must find the existing one.
    EXPECT_TRUE(program.SwitchProgram(8));
    EXPECT_TRUE(program.SwitchProgram(4));
    EXPECT_FALSE(program.SwitchProgram(4)) << "already current";
    EXPECT_TRUE(program.SwitchProgram(8));
    ASSERT_EQ(program.GetPrograms().size(), 3u) << "8 was compiled once";
    EXPECT_EQ(program.GetPrograms()[0].arraySize, 0);
    EXPECT_EQ(program.GetPrograms()[1].arraySize, 4);
    EXPECT_EQ(program.GetPrograms()[2].arraySize, 8);
    EXPECT_EQ(program.GetPrograms()[0].name, first);

    // The last switch left the size 8 variant current, so this is its GL name.
    const GLuint eight = program.GetGLProgram();
    GLint size = 0;
    glGetActiveUniformBlockiv(eight, glGetUniformBlockIndex(eight, "VorlaInstancingProps"), GL_UNIFORM_BLOCK_DATA_SIZE, &size);
    EXPECT_EQ(size, 8 * 80) << "the variant was compiled with its array size";
    // Locations of the plain uniforms and the sampler units carried over.
    const GlslGpuProgramGLES::GLProgram& variant = program.GetPrograms()[2];
    const GpuProgramParameters::ValueParameter* color = FindValue(params.m_ValueParams, "_Color");
    ASSERT_NE(color, nullptr);
    // The variant's locations run parallel to m_ValueParams, so the parameter's index there also
    // finds its location. A variant is a separate GL program and may place the same uniform
    // elsewhere.
    const size_t colorIndex = static_cast<size_t>(color - params.m_ValueParams.begin());
    EXPECT_EQ(variant.locations[colorIndex], glGetUniformLocation(eight, "_Color"));
    EXPECT_EQ(variant.locations.size(), params.m_ValueParams.size() + 6);
    GLint unit = -1;
    glGetUniformiv(eight, glGetUniformLocation(eight, "_MainTex"), &unit);
    EXPECT_EQ(unit, 0);

    // Without the instancing keyword nothing is kept for variants.
    m_Program.reset();
    // The record is about to be overwritten, so its parameters are freed first. The references and
    // pointers taken from them above are dead from here on, which is why the last check calls
    // Params() again.
    delete m_Output.parameters;
    // A fresh record also clears the instancing keyword bit set by the first Make.
    m_Output = CreateGpuProgramOutput{};
    LogCapture log;
    GlslGpuProgramGLES& plain = Make(kInstancedText, false);
    EXPECT_TRUE(log.Contains("GLSL: ignoring struct parameter 'props[0].tint'."));
    EXPECT_TRUE(plain.GetPatchingInfo().kept) << "the marker alone keeps the sources";
    // With the keyword off, the block is still reflected but its array of structures is skipped,
    // as the log says.
    EXPECT_TRUE(Params().m_ConstantBuffers[0].structParams.empty());
}

TEST_F(GlslGpuProgramGLESTest, AppliedValuesReachTheDriverAtBind)
{
    GlslGpuProgramGLES& program = Make(kProgramText);
    ASSERT_TRUE(program.IsSupported());
    const GpuProgramParameters& params = Params();
    const GpuProgramParameters::ValueParameter* color = FindValue(params.m_ValueParams, "_Color");
    const GpuProgramParameters::ValueParameter* steps = FindValue(params.m_ValueParams, "_Steps");
    ASSERT_TRUE(color != nullptr && steps != nullptr);
    const uint32_t colorIndex = static_cast<uint32_t>(color - params.m_ValueParams.begin());
    const uint32_t stepsIndex = static_cast<uint32_t>(steps - params.m_ValueParams.begin());

    // A stream: the global block, then one block per constant buffer.
    std::vector<uint32_t> words;
    // Copies the bits of each float into a word unchanged, since the stream mixes headers and
    // float data in one array of 32-bit words.
    auto push = [&](const float* values, int count) {
        for (int i = 0; i < count; ++i)
        {
            uint32_t word;
            std::memcpy(&word, &values[i], 4);
            words.push_back(word);
        }
    };
    const float colorValue[4] = { 0.5f, 0.25f, 0.125f, 1.0f };
    // The fractions separate truncation from the other roundings: 3.9 must become 3 and not 4, and
    // -2.7 must become -2 and not -3.
    const float stepsValue[4] = { 3.9f, -2.7f, 0.0f, 0.0f };
    // A value starts with a header word that has the parameter's index in its low half, followed
    // by its floats. Both values here carry four floats, although _Steps has just two components.
    words.push_back((1u << 16) | colorIndex);
    push(colorValue, 4);
    words.push_back((1u << 16) | stepsIndex);
    push(stepsValue, 4);
    // 0xFFFF in place of a header ends a block. The reader expects the global block first and then
    // one block per constant buffer in parameter order, so an empty block still needs its
    // terminator.
    words.push_back(0xFFFF);
    ConstantBuffersGLES constantBuffers;
    int globals = -1;
    for (size_t b = 0; b < params.m_ConstantBuffers.size(); ++b)
    {
        const GpuProgramParameters::ConstantBuffer& buffer = params.m_ConstantBuffers[b];
        // The key packs the buffer size into the upper 32 bits and the name ID into the lower 32.
        // No initial data is given; the value comes from the stream.
        const int cb = constantBuffers.UpdateCB((static_cast<uint64_t>(buffer.size) << 32) | buffer.nameID, nullptr, buffer.size);
        if (buffer.nameID == static_cast<uint32_t>(InternName("Globals")))
        {
            globals = cb;
            const GpuProgramParameters::ValueParameter* scale = FindValue(buffer.valueParams, "_Scale");
            const float scaleValue = 2.5f;
            words.push_back((1u << 16) | static_cast<uint32_t>(scale - buffer.valueParams.begin()));
            push(&scaleValue, 1);
        }
        words.push_back(0xFFFF);
    }
    // A sentinel behind the last block. The returned pointer has to land exactly on it: a value
    // read with the wrong length would stop short of it or run past it.
    words.push_back(0xDEADBEEF);

    const uint8_t* stream = reinterpret_cast<const uint8_t*>(words.data());
    const uint8_t* end = program.ApplyGpuProgramGLES(7, params, stream, constantBuffers, true);
    uint32_t after;
    std::memcpy(&after, end, 4);
    EXPECT_EQ(after, 0xDEADBEEFu) << "the reader stops after the value blocks";
    ASSERT_GE(globals, 0);
    float scale = 0.0f;
    // Block members are written into the constant buffer's data by the apply, here at byte 16
    // where _Scale lies, and can be checked before any bind.
    std::memcpy(&scale, constantBuffers.GetData(globals) + 16, 4);
    EXPECT_EQ(scale, 2.5f);
    // Using the buffer's index on the parameter array works because the loop above added the
    // buffers in the same order.
    EXPECT_EQ(constantBuffers.GetBinding(globals), params.m_ConstantBuffers[globals].bindIndex);

    // Plain uniforms are sent to GL at this point, so they are read back after the bind.
    program.Bind(7, params, 0);
    const GLuint gl = program.GetGLProgram();
    float readColor[4] = {};
    glGetUniformfv(gl, glGetUniformLocation(gl, "_Color"), readColor);
    EXPECT_EQ(std::vector<float>(readColor, readColor + 4), std::vector<float>(colorValue, colorValue + 4));
    GLint readSteps[2] = {};
    glGetUniformiv(gl, glGetUniformLocation(gl, "_Steps"), readSteps);
    EXPECT_EQ(readSteps[0], 3) << "integers are truncated";
    EXPECT_EQ(readSteps[1], -2);
    constantBuffers.Clear();
}

// The stream carries a 3x3 matrix as four columns of four floats, and the padding has to be
// dropped on the way to GL. Copying the first nine floats in a row would put the padding zero at
// read[3], where 4 is expected.
TEST_F(GlslGpuProgramGLESTest, AThreeByThreeMatrixUniformReachesTheDriverAtBind)
{
    GlslGpuProgramGLES& program = Make(kProgramText);
    ASSERT_TRUE(program.IsSupported());
    const GpuProgramParameters& params = Params();
    const GpuProgramParameters::ValueParameter* rotation = FindValue(params.m_ValueParams, "_Rotation");
    ASSERT_TRUE(rotation != nullptr);
    EXPECT_EQ(rotation->rowCount, 3);
    EXPECT_EQ(rotation->colCount, 3);

    // The stream holds the matrix as a 4x4 column-major value.
    std::vector<uint32_t> words;
    words.push_back((1u << 16) | static_cast<uint32_t>(rotation - params.m_ValueParams.begin()));
    for (int c = 0; c < 4; ++c)
    {
        for (int r = 0; r < 4; ++r)
        {
            // Numbers the 3x3 part 1 to 9 in column order, so column 1, row 2 is 1 + 3 + 2 = 6.
            // The fourth row and column are zero and easy to tell from real values.
            const float value = c < 3 && r < 3 ? float(1 + c * 3 + r) : 0.0f;
            uint32_t word;
            std::memcpy(&word, &value, 4);
            words.push_back(word);
        }
    }
    words.push_back(0xFFFF);
    // No block member gets a value here, but the reader still needs a terminator for each constant
    // buffer.
    for (size_t b = 0; b < params.m_ConstantBuffers.size(); ++b)
        words.push_back(0xFFFF);
    ConstantBuffersGLES constantBuffers;
    program.ApplyGpuProgramGLES(3, params, reinterpret_cast<const uint8_t*>(words.data()), constantBuffers, false);
    program.Bind(3, params, 0);

    const GLuint gl = program.GetGLProgram();
    float read[9] = {};
    // GL returns a mat3 as nine floats in column order without padding.
    glGetUniformfv(gl, glGetUniformLocation(gl, "_Rotation"), read);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(read[i], float(1 + i)) << i;
    constantBuffers.Clear();
}

// The driver's own offsets and matrix stride of a std140 block are the reference.
TEST_F(GlslGpuProgramGLESTest, AThreeByThreeMatrixInABlockTakesTheDriversColumnStride)
{
    GlslGpuProgramGLES& program = Make(R"(#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
layout(std140) uniform Mats { mat3 _Basis; vec4 _After; };
void main() { gl_Position = vec4(_Basis * _glesVertex.xyz, 1.0) + _After; }
#endif
#ifdef FRAGMENT
out lowp vec4 o_Color;
void main() { o_Color = vec4(1.0); }
#endif
)");
    ASSERT_TRUE(program.IsSupported());
    const GpuProgramParameters& params = Params();
    ASSERT_EQ(params.m_ConstantBuffers.size(), 1u);
    const GpuProgramParameters::ConstantBuffer& buffer = params.m_ConstantBuffers[0];
    const GpuProgramParameters::ValueParameter* basis = FindValue(buffer.valueParams, "_Basis");
    const GpuProgramParameters::ValueParameter* after = FindValue(buffer.valueParams, "_After");
    ASSERT_TRUE(basis != nullptr && after != nullptr);

    const GLuint gl = program.GetGLProgram();
    const char* names[2] = { "_Basis", "_After" };
    GLuint indices[2] = {};
    // Asks the driver for the layout instead of assuming it, so the checks below hold the written
    // data against the positions the shader really reads.
    glGetUniformIndices(gl, 2, names, indices);
    GLint offsets[2] = {}, strides[2] = {};
    glGetActiveUniformsiv(gl, 2, indices, GL_UNIFORM_OFFSET, offsets);
    glGetActiveUniformsiv(gl, 2, indices, GL_UNIFORM_MATRIX_STRIDE, strides);
    // Three packed floats are 12 bytes. The test needs a larger stride, since with 12 a copy that
    // ignores the stride would pass as well.
    ASSERT_GT(strides[0], 12);

    // The stream holds matrices as 4x4 column-major values.
    float basisValue[16] = {};
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            basisValue[c * 4 + r] = float(1 + c * 3 + r);
    // _After follows the matrix in the block, so these values also reveal a matrix write that runs
    // too far or a value placed at the wrong offset.
    const float afterValue[4] = { 10.0f, 11.0f, 12.0f, 13.0f };
    std::vector<uint32_t> words;
    auto push = [&](const float* values, int count) {
        for (int i = 0; i < count; ++i)
        {
            uint32_t word;
            std::memcpy(&word, &values[i], 4);
            words.push_back(word);
        }
    };
    // An empty global block comes first, because the program has no plain uniforms but the reader
    // still expects that block.
    words.push_back(0xFFFF);
    words.push_back((1u << 16) | static_cast<uint32_t>(basis - buffer.valueParams.begin()));
    push(basisValue, 16);
    words.push_back((1u << 16) | static_cast<uint32_t>(after - buffer.valueParams.begin()));
    push(afterValue, 4);
    words.push_back(0xFFFF);

    ConstantBuffersGLES constantBuffers;
    const int cb = constantBuffers.UpdateCB((static_cast<uint64_t>(buffer.size) << 32) | buffer.nameID, nullptr, buffer.size);
    program.ApplyGpuProgramGLES(1, params, reinterpret_cast<const uint8_t*>(words.data()), constantBuffers, true);
    const uint8_t* data = constantBuffers.GetData(cb);
    for (int c = 0; c < 3; ++c)
    {
        for (int r = 0; r < 3; ++r)
        {
            float value = 0.0f;
            // The address uses the driver's stride between columns and 4 bytes between rows, so a
            // column written at a 12 byte step would be found in the wrong place.
            std::memcpy(&value, data + offsets[0] + c * strides[0] + r * 4, 4);
            EXPECT_EQ(value, float(1 + c * 3 + r)) << "column " << c << " row " << r;
        }
    }
    float read[4] = {};
    std::memcpy(read, data + offsets[1], 16);
    EXPECT_EQ(std::vector<float>(read, read + 4), std::vector<float>(afterValue, afterValue + 4));
    constantBuffers.Clear();
}

TEST(GlslSourcePatching, HeaderSplitAndInsertedLines)
{
    core::string header, body;
    // Comments, blank space and extension lines after the version belong to the header, and the
    // body starts at the first line of real code. Lines inserted between the two therefore stay
    // behind the directives that GLSL wants at the top.
    gles::SplitSourceIntoHeaderAndProgram("#version 300 es\n// note\n/* block\n comment */\n  #extension GL_X : enable\nuniform float a;\n", header, body);
    EXPECT_EQ(header, "#version 300 es\n// note\n/* block\n comment */\n  #extension GL_X : enable\n");
    EXPECT_EQ(body, "uniform float a;\n");
    core::string patched;
    // The define goes in directly after the version line, because #version has to stay the first
    // statement of a shader.
    gles::PatchShaderSourceForAdrenoES3Workaround("#version 100\nvoid main() {}", patched);
    EXPECT_EQ(patched, "#version 100\n#define VORLA_ADRENO_ES3 1\nvoid main() {}");
}

TEST_F(GlslGpuProgramGLESTest, FragmentSourcesGetAPrecisionAndThePowerVRReplacement)
{
    LogCapture log;
    // The precision line must follow the extension line, since GLSL ES wants #extension ahead of
    // any other code. The flag turns on the PowerVR replacement.
    GLuint shader = gles::CompileFragmentShader(
        "#extension GL_EXT_shader_texture_lod : enable\nuniform samplerCube c;\nvoid main() { gl_FragColor = textureCubeLodEXT(c, vec3(1.0), 0.0); }\n", true);
    char source[512] = {};
    glGetShaderSource(shader, sizeof(source), nullptr, source);
    // Three spaces pad the new name to the length of the old one, 14 + 3 = 17 characters, so the
    // rest of the text keeps its position.
    EXPECT_EQ(std::string(source), "#extension GL_EXT_shader_texture_lod : enable\nprecision highp float;\nuniform samplerCube c;\n"
                                   "void main() { gl_FragColor = textureCubeLod   (c, vec3(1.0), 0.0); }\n");
    EXPECT_TRUE(log.Contains("textureCubeLodEXT or textureCubeGradEXT usage detected.\n"));
    EXPECT_TRUE(log.Contains("GL_EXT_shader_texture_lod extension is buggy on PowerVR drivers.\n"));
    // This shader was compiled without a program that would own it, so the test deletes it.
    m_Api->DeleteShader(shader);
}
} // namespace
