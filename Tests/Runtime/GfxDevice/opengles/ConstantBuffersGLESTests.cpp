/*
 * Checks, on a live GL context, a table of constant buffers and a cache of plain uniforms,
 * comparing what each records with what GL reports. In the table, UpdateCB creates or refreshes a
 * slot, BindCB gives it a binding point, UpdateBuffers uploads and binds it, and RecordRender
 * marks the bound ones as in use by the frame. These tests share the fixture's m_Buffers, whose
 * GPU buffers come from the global buffer manager, so both must be emptied before the context
 * goes. The uniform cache test builds its own program, writes values into the cache and reads them
 * back from GL after Submit.
 */
#include "Runtime/GfxDevice/opengles/ConstantBuffersGLES.h"

#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/UniformCacheGLES.h"
#include "Tests/Runtime/GfxDevice/opengles/GLESTestContext.h"

#include <GLES3/gl32.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// The size fills the high 32 bits and the name the low ones, so Key(7, 32) is 0x2000000007 and
// differs from Key(7, 64). The cast must come before the shift, since shifting a 32-bit value by
// 32 is undefined.
CbKey Key(uint32_t name, uint32_t size)
{
    return (static_cast<uint64_t>(size) << 32) | name;
}

class ConstantBuffersGLESTest : public GLESTestContext
{
protected:
    void SetUp() override
    {
        GLESTestContext::SetUp();
        // Without fences a buffer counts as busy by frame arithmetic alone, so the stall checks do
        // not depend on how fast the driver finishes.
        GetGraphicsCapsGLES().hasFenceSync = false;
    }
    // m_Buffers is a member and would outlive the context, so it is cleared by hand. It gives up
    // its buffers first, then the manager goes, and the context last, because deleting GL names
    // needs a current context.
    void TearDown() override
    {
        m_Buffers.Clear();
        ReleaseBufferManagerGLES();
        GLESTestContext::TearDown();
    }
    // Asks GL itself for the indexed binding, so the answer does not come from any record kept on
    // the engine side. Zero means nothing is bound there.
    GLuint BoundUniformBuffer(int binding)
    {
        GLint name = 0;
        glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, binding, &name);
        return static_cast<GLuint>(name);
    }
    // Count is in floats and the mapping in bytes. A failed mapping gives an empty vector, which
    // makes a comparison with the expected values fail.
    std::vector<float> ReadFloats(GLuint buffer, size_t count)
    {
        glBindBuffer(GL_COPY_READ_BUFFER, buffer);
        const float* data = static_cast<const float*>(glMapBufferRange(GL_COPY_READ_BUFFER, 0, count * 4, GL_MAP_READ_BIT));
        std::vector<float> values;
        if (data != nullptr)
            values.assign(data, data + count);
        glUnmapBuffer(GL_COPY_READ_BUFFER);
        glBindBuffer(GL_COPY_READ_BUFFER, 0);
        // The binds above call GL directly and bypass m_Api, so whatever it remembers about bound
        // buffers has to be dropped.
        m_Api->Invalidate(GetCurrentContextGLES());
        return values;
    }

    ConstantBuffersGLES m_Buffers;
};

TEST_F(ConstantBuffersGLESTest, BuffersAreFoundByKeyAndOnlyRealChangesDirtyThem)
{
    // An unknown key gives -1; slots are then numbered from 0 in the order they are created. Null
    // data still creates the slot, with its bytes zeroed and marked dirty.
    EXPECT_EQ(m_Buffers.FindCB(Key(7, 32)), -1);
    EXPECT_EQ(m_Buffers.UpdateCB(Key(7, 32), nullptr, 32), 0);
    EXPECT_EQ(m_Buffers.UpdateCB(Key(7, 64), nullptr, 64), 1) << "the size is part of the key";
    EXPECT_EQ(m_Buffers.FindCB(Key(7, 64)), 1);
    EXPECT_TRUE(m_Buffers.IsDirty(0));
    EXPECT_EQ(m_Buffers.GetBinding(0), -1);
    EXPECT_EQ(std::vector<uint8_t>(m_Buffers.GetData(0), m_Buffers.GetData(0) + 32), std::vector<uint8_t>(32, 0));

    m_Buffers.BindCB(0, 3);
    // This clears the dirty flag, without which the checks on unchanged writes below would prove
    // nothing.
    m_Buffers.UpdateBuffers(ConstantBuffersGLES::kEyeMono, false);
    EXPECT_FALSE(m_Buffers.IsDirty(0));

    const float value = 0.0f;
    m_Buffers.SetCBConstant(0, 4, &value, 4);
    EXPECT_FALSE(m_Buffers.IsDirty(0)) << "an unchanged 4-byte value";
    // Three zeros over bytes 8 to 19, which are already zero: the same rule for a write longer
    // than four bytes.
    const float vector[3] = { 0.0f, 0.0f, 0.0f };
    m_Buffers.SetCBConstant(0, 8, vector, 12);
    EXPECT_FALSE(m_Buffers.IsDirty(0));
    // Only slots 0 and 1 exist, so a write to slot 5 has to pass without effect.
    m_Buffers.SetCBConstant(5, 0, &value, 4);
    const float one = 1.0f;
    // 30 + 4 = 34 passes the end of the 32-byte slot.
    m_Buffers.SetCBConstant(0, 30, &one, 4);
    EXPECT_FALSE(m_Buffers.IsDirty(0)) << "a write past the end is ignored";
    m_Buffers.SetCBConstant(0, 4, &one, 4);
    EXPECT_TRUE(m_Buffers.IsDirty(0));

    const float data[8] = { 1, 2, 3, 4, 5, 6, 7, 8 };
    // A key that is already present keeps its slot and has its contents replaced.
    EXPECT_EQ(m_Buffers.UpdateCB(Key(7, 32), data, 32), 0);
    EXPECT_EQ(std::memcmp(m_Buffers.GetData(0), data, 32), 0);
}

TEST_F(ConstantBuffersGLESTest, UpdateUploadsDirtyBuffersAndBindsThem)
{
    const float data[8] = { 1, 2, 3, 4, 5, 6, 7, 8 };
    const int index = m_Buffers.UpdateCB(Key(9, 32), data, 32);
    // Slot 1 is never given a binding, so it can show that RecordRender stamps only bound buffers.
    m_Buffers.UpdateCB(Key(10, 16), nullptr, 16);
    m_Buffers.BindCB(index, 2);
    m_Buffers.UpdateBuffers(ConstantBuffersGLES::kEyeMono, false);
    const GLuint name = m_Buffers.GetGPUBuffer(index)->GetBuffer();
    ASSERT_NE(name, 0u);
    EXPECT_EQ(BoundUniformBuffer(2), name);
    EXPECT_EQ(ReadFloats(name, 8), std::vector<float>(data, data + 8));

    // Used by this frame's draws: the next change goes to another buffer.
    m_Buffers.RecordRender();
    const DataBufferGLES* used = m_Buffers.GetGPUBuffer(index);
    EXPECT_TRUE(BufferUpdateCausesStallGLES(used));
    EXPECT_FALSE(BufferUpdateCausesStallGLES(m_Buffers.GetGPUBuffer(1))) << "an unbound buffer is not stamped";
    // The slot's buffer is still in use by frame 4's draws, so this change may not be written into
    // it. UpdateBuffers has to take another buffer, rebind point 2 to it and leave the old one
    // pending in the manager.
    const float nine = 9.0f;
    m_Buffers.SetCBConstant(index, 0, &nine, 4);
    m_Buffers.UpdateBuffers(ConstantBuffersGLES::kEyeMono, false);
    EXPECT_NE(m_Buffers.GetGPUBuffer(index), used);
    EXPECT_EQ(GetBufferManagerGLES().GetPendingCount(), 1u);
    const GLuint fresh = m_Buffers.GetGPUBuffer(index)->GetBuffer();
    EXPECT_EQ(BoundUniformBuffer(2), fresh);
    EXPECT_EQ(ReadFloats(fresh, 1)[0], 9.0f);

    // Binding point 2 moves from the first slot to slot 1, and the first is left unbound at -1.
    m_Buffers.SwapBind(index, 1);
    EXPECT_EQ(m_Buffers.GetBinding(index), -1);
    EXPECT_EQ(m_Buffers.GetBinding(1), 2);
    m_Buffers.ResetBinds();
    EXPECT_EQ(m_Buffers.GetBinding(1), -1);
}

TEST_F(ConstantBuffersGLESTest, StereoBuffersStandInForTheCombinedOne)
{
    const float left[4] = { 1, 1, 1, 1 };
    const float right[4] = { 2, 2, 2, 2 };
    const int leftIndex = m_Buffers.UpdateCB(Key(20, 16), left, 16);
    const int rightIndex = m_Buffers.UpdateCB(Key(21, 16), right, 16);
    const int combined = m_Buffers.UpdateCB(Key(22, 16), nullptr, 16);
    // Takes the bare names with one shared size, which together form the keys Key(20, 16), Key(21,
    // 16) and Key(22, 16) used above.
    m_Buffers.SetStereoCBs(20, 21, 22, 16);
    // Only the combined slot is bound. At point 1 the left or right buffer then takes its place
    // according to the eye, without a BindCB of its own.
    m_Buffers.BindCB(combined, 1);
    m_Buffers.UpdateBuffers(ConstantBuffersGLES::kEyeLeft, true);
    EXPECT_EQ(BoundUniformBuffer(1), m_Buffers.GetGPUBuffer(leftIndex)->GetBuffer());
    m_Buffers.UpdateBuffers(ConstantBuffersGLES::kEyeRight, true);
    EXPECT_EQ(BoundUniformBuffer(1), m_Buffers.GetGPUBuffer(rightIndex)->GetBuffer());
    // The mono eye selects the combined buffer even with the stereo argument set.
    m_Buffers.UpdateBuffers(ConstantBuffersGLES::kEyeMono, true);
    EXPECT_EQ(BoundUniformBuffer(1), m_Buffers.GetGPUBuffer(combined)->GetBuffer());
    // The right slot was never passed to BindCB, yet its data must have reached GL.
    EXPECT_EQ(ReadFloats(m_Buffers.GetGPUBuffer(rightIndex)->GetBuffer(), 4), std::vector<float>(right, right + 4));
}

// Each uniform feeds an output, because a linker may drop an unused one and its location would
// then be -1. The raw string opens directly on #version, which has to come before anything else in
// the source. Integer outputs must be flat in this GLSL version.
const char* const kVertexSource = R"(#version 300 es
uniform vec4 u_Color;
uniform mat4 u_Matrix;
uniform ivec2 u_Ints;
uniform uvec3 u_Uints;
uniform vec4 u_Rows[4];
in vec4 a_Position;
flat out ivec2 v_Ints;
flat out uvec3 v_Uints;
out vec4 v_Color;
void main()
{
    gl_Position = u_Matrix * a_Position + u_Rows[0] + u_Rows[1] + u_Rows[2] + u_Rows[3];
    v_Ints = u_Ints;
    v_Uints = u_Uints;
    v_Color = u_Color;
}
)";
// Reads each varying, so the uniforms behind them stay active after linking.
const char* const kFragmentSource = R"(#version 300 es
precision mediump float;
flat in ivec2 v_Ints;
flat in uvec3 v_Uints;
in vec4 v_Color;
out vec4 o_Color;
void main() { o_Color = v_Color + vec4(float(v_Ints.x + v_Ints.y), float(v_Uints.x + v_Uints.z), 0.0, 0.0); }
)";

// A failed compile is not checked on its own; it shows up as a failed link. The check is an EXPECT
// because an ASSERT cannot be used in a function that returns a value. Deleting the attached
// shaders only flags them, and they go when the program does.
GLuint CompileProgram()
{
    auto compile = [](GLenum stage, const char* source) {
        GLuint shader = glCreateShader(stage);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        return shader;
    };
    const GLuint program = glCreateProgram();
    const GLuint vertex = compile(GL_VERTEX_SHADER, kVertexSource);
    const GLuint fragment = compile(GL_FRAGMENT_SHADER, kFragmentSource);
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_TRUE);
    return program;
}

// The name is the location plus 100, so location 3 gets name 103 and a test can tell whether the
// cache stored the one or the other.
GpuProgramParameters::ValueParameter Param(int location, ShaderParamType type, int rows, int columns, int arraySize, uint8_t flags)
{
    GpuProgramParameters::ValueParameter param = {};
    param.nameID = location + 100;
    param.index = location;
    param.arraySize = arraySize;
    param.type = type;
    param.rowCount = static_cast<uint8_t>(rows);
    param.colCount = static_cast<uint8_t>(columns);
    param.flags = flags;
    return param;
}

TEST_F(ConstantBuffersGLESTest, UniformCacheUploadsWhatChangedSinceTheStamp)
{
    const GLuint program = CompileProgram();
    glUseProgram(program);
    GpuProgramParameters parameters;
    const GLint color = glGetUniformLocation(program, "u_Color");
    const GLint matrix = glGetUniformLocation(program, "u_Matrix");
    const GLint ints = glGetUniformLocation(program, "u_Ints");
    const GLint uints = glGetUniformLocation(program, "u_Uints");
    const GLint rows = glGetUniformLocation(program, "u_Rows");
    // The order of these calls fixes the entry numbers used below: 0 colour, 1 matrix, 2 ints, 3
    // uints, 4 rows.
    parameters.m_ValueParams.push_back(Param(color, kShaderParamFloat, 1, 4, 0, 0));
    parameters.m_ValueParams.push_back(Param(matrix, kShaderParamFloat, 4, 4, 0, GpuProgramParameters::ValueParameter::kMatrixFlag));
    parameters.m_ValueParams.push_back(Param(ints, kShaderParamInt, 1, 2, 0, 0));
    parameters.m_ValueParams.push_back(Param(uints, kShaderParamUInt, 1, 3, 0, 0));
    // u_Rows is an array of four vec4 in the shader, so its 16 floats must go up as vectors; GL
    // rejects a matrix upload to such a uniform. The second flag tells it apart from u_Matrix,
    // which has the same shape.
    parameters.m_ValueParams.push_back(Param(rows, kShaderParamFloat, 4, 4, 0,
        GpuProgramParameters::ValueParameter::kMatrixFlag | GpuProgramParameters::ValueParameter::kVectorizedMatrixFlag));

    UniformCacheGLES cache;
    dynamic_array<int32_t> locations;
    cache.Create(parameters, locations);
    ASSERT_EQ(cache.GetEntryCount(), 5);
    EXPECT_EQ(std::vector<int32_t>(locations.begin(), locations.end()), (std::vector<int32_t> { color, matrix, ints, uints, rows }));
    // Offsets count four-byte components and not bytes: the colour takes 4, so the matrix starts
    // at 4 and the rows at 4 + 16 + 2 + 3 = 25.
    EXPECT_EQ(cache.GetEntry(1).offset, 4u);
    EXPECT_EQ(cache.GetEntry(4).offset, 4u + 16u + 2u + 3u);
    EXPECT_EQ(cache.GetEntry(0).nameID, color + 100);
    // Fresh values are NaN, which compares unequal to everything, so no real value can be mistaken
    // for one already stored.
    EXPECT_TRUE(std::isnan(cache.GetValues(0)[0]) && std::isnan(cache.GetValues(4)[15]));

    const float colorValue[4] = { 0.25f, 0.5f, 0.75f, 1.0f };
    std::memcpy(cache.GetValues(0), colorValue, sizeof(colorValue));
    float matrixValue[16];
    for (int i = 0; i < 16; ++i)
        matrixValue[i] = static_cast<float>(i);
    std::memcpy(cache.GetValues(1), matrixValue, sizeof(matrixValue));
    // The storage is typed as float but holds integers as raw bits, hence memcpy; assigning -3
    // through the float pointer would store the bits of -3.0f.
    const int32_t intValue[2] = { -3, 7 };
    std::memcpy(cache.GetValues(2), intValue, sizeof(intValue));
    // 4000000000 is above the largest signed 32-bit value, so a detour through a signed or clamped
    // conversion would show.
    const uint32_t uintValue[3] = { 4000000000u, 2, 3 };
    std::memcpy(cache.GetValues(3), uintValue, sizeof(uintValue));
    float rowValues[16];
    for (int i = 0; i < 16; ++i)
        rowValues[i] = 100.0f + i;
    std::memcpy(cache.GetValues(4), rowValues, sizeof(rowValues));
    // Submit sends the entries whose stamp has reached the one passed in, so all five go up here.
    for (int entry = 0; entry < 5; ++entry)
        cache.GetEntry(entry).stamp = 5;
    cache.Submit(5, parameters, locations);

    float readColor[4], readMatrix[16], readRow[4];
    GLint readInts[2];
    GLuint readUints[3];
    glGetUniformfv(program, color, readColor);
    glGetUniformfv(program, matrix, readMatrix);
    glGetUniformiv(program, ints, readInts);
    glGetUniformuiv(program, uints, readUints);
    // The fourth row holds elements 12 to 15, so it reads 112 to 115.
    glGetUniformfv(program, glGetUniformLocation(program, "u_Rows[3]"), readRow);
    EXPECT_EQ(std::vector<float>(readColor, readColor + 4), std::vector<float>(colorValue, colorValue + 4));
    EXPECT_EQ(std::vector<float>(readMatrix, readMatrix + 16), std::vector<float>(matrixValue, matrixValue + 16));
    EXPECT_EQ(readInts[0], -3);
    EXPECT_EQ(readInts[1], 7);
    EXPECT_EQ(readUints[0], 4000000000u);
    EXPECT_EQ(readRow[0], 112.0f);
    EXPECT_EQ(readRow[3], 115.0f);

    // A value stamped before the submission's stamp stays as GL has it.
    cache.GetValues(0)[0] = 9.0f;
    // The bits of 0.0f are all zero, which is also integer 0, so a float assignment works for this
    // one value.
    cache.GetValues(2)[0] = 0.0f;
    // Only the ints move to stamp 6. The colour stays at 5, so its new 9.0 is not sent and GL
    // still holds 0.25.
    cache.GetEntry(2).stamp = 6;
    cache.Submit(6, parameters, locations);
    glGetUniformfv(program, color, readColor);
    glGetUniformiv(program, ints, readInts);
    EXPECT_EQ(readColor[0], 0.25f);
    EXPECT_EQ(readInts[0], 0);
    // A program that is still current is only flagged by glDeleteProgram, so it is unbound first.
    glUseProgram(0);
    glDeleteProgram(program);
}
} // namespace
