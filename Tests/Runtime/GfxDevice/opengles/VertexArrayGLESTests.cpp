/*
 * Checks the GL state left behind by the vertex setup and the stencil binding by reading it back
 * from a live context. The fixture makes three zero-filled vertex buffers, two as streams and one
 * as the default stream, and Layout() describes the channels placed in them. The tests call
 * SetVertexStateGLES or the m_Api wrapper, then query GL through ReadAttrib or glGet calls. The
 * stencil test also swaps one entry of m_Api for a counting function, to see calls that a state
 * query cannot show.
 */
#include "Runtime/GfxDevice/opengles/VertexArrayGLES.h"

#include "Runtime/GfxDevice/opengles/BufferGLES.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Tests/Runtime/GfxDevice/opengles/GLESTestContext.h"
#include "Tests/Support/LogCapture.h"

#include <GLES3/gl32.h>

#include <memory>

namespace
{
// The fields are GLint because glGetVertexAttribiv writes that type, so buffer is cast to GLuint
// before it is compared with a GL name.
struct AttribState
{
    GLint enabled, size, type, stride, buffer, normalized, integer;
    uintptr_t pointer;
};

// The pointer has its own query function. For an attribute sourced from a buffer it is a byte
// offset into that buffer, which is why it is kept as an integer the tests can compute.
AttribState ReadAttrib(GLuint index)
{
    AttribState state = {};
    glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &state.enabled);
    glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_SIZE, &state.size);
    glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_TYPE, &state.type);
    glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &state.stride);
    glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &state.buffer);
    glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, &state.normalized);
    glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_INTEGER, &state.integer);
    void* pointer = nullptr;
    glGetVertexAttribPointerv(index, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
    state.pointer = reinterpret_cast<uintptr_t>(pointer);
    return state;
}

class VertexArrayGLESTest : public GLESTestContext
{
protected:
    void SetUp() override
    {
        GLESTestContext::SetUp();
        GetGraphicsCapsGLES().hasFenceSync = false;
        GfxBufferDesc desc = {};
        desc.size = 256;
        desc.target = kGfxBufferTargetVertex;
        const std::vector<uint8_t> zeros(256);
        m_Stream0 = std::make_unique<BufferGLES>(desc, zeros.data());
        m_Stream1 = std::make_unique<BufferGLES>(desc, zeros.data());
        m_Default = std::make_unique<BufferGLES>(desc, zeros.data());
    }
    void TearDown() override
    {
        // The buffers go before the buffer manager and both before the base TearDown, since GL
        // names can be deleted only while a context is current.
        m_Stream0.reset();
        m_Stream1.reset();
        m_Default.reset();
        ReleaseBufferManagerGLES();
        GLESTestContext::TearDown();
    }
    // In each entry the numbers are stream, byte offset, format and component count. Colour, for
    // example, is stream 1, offset 4, format 2, four components.
    static VertexChannelsInfo Layout()
    {
        VertexChannelsInfo info = {};
        info.channels[0] = { 0, 0, 0, 3 };   // position: float3 in stream 0
        info.channels[1] = { 2, 0, 0, 3 };   // normal: the default stream (stream count 2)
        info.channels[2] = { 1, 4, 2, 4 };   // colour: unorm8 x4 in stream 1
        info.channels[3] = { 0, 12, 1, 2 };  // uv0: half2 in stream 0
        info.channels[4] = { 1, 0, 9, 2 };   // uv1: uint16 integer x2 in stream 1
        return info;
    }

    std::unique_ptr<BufferGLES> m_Stream0, m_Stream1, m_Default;
};

// Attribute indices are handed out to the channels in the mask without gaps. 0x17 is binary 10111,
// so channels 0, 1, 2 and 4 become attributes 0 to 3, and uv1 lands on attribute 3.
TEST_F(VertexArrayGLESTest, AttributesFollowTheChannelsInOrder)
{
    const VertexDeclarationGLES declaration(Layout());
    const VertexStreamSource streams[2] = { { m_Stream0.get(), 16 }, { m_Stream1.get(), 8 } };
    const VertexStreamSource defaultStream = { m_Default.get(), 28 };
    // Position, normal, colour and uv1: uv0 is not in the mask.
    SetVertexStateGLES(0x17, declaration, streams, 2, 2, 1, defaultStream);

    const AttribState position = ReadAttrib(0);
    EXPECT_EQ(position.enabled, GL_TRUE);
    EXPECT_EQ(position.size, 3);
    EXPECT_EQ(position.type, GL_FLOAT);
    EXPECT_EQ(position.stride, 16);
    EXPECT_EQ(static_cast<GLuint>(position.buffer), m_Stream0->GetGLName());
    EXPECT_EQ(position.pointer, 32u) << "first vertex 2 x stride 16";

    const AttribState normal = ReadAttrib(1);
    EXPECT_EQ(static_cast<GLuint>(normal.buffer), m_Default->GetGLName());
    EXPECT_EQ(normal.stride, 28);
    // The default stream is advanced by the first vertex too: 2 x 28 plus offset 0.
    EXPECT_EQ(normal.pointer, 56u);

    const AttribState colour = ReadAttrib(2);
    EXPECT_EQ(colour.type, GL_UNSIGNED_BYTE);
    EXPECT_EQ(colour.normalized, GL_TRUE);
    EXPECT_EQ(colour.integer, GL_FALSE);
    // Offset 4 within the vertex plus first vertex 2 x stride 8.
    EXPECT_EQ(colour.pointer, 4u + 16u);
    EXPECT_EQ(static_cast<GLuint>(colour.buffer), m_Stream1->GetGLName());

    const AttribState uv1 = ReadAttrib(3);
    EXPECT_EQ(uv1.type, GL_UNSIGNED_SHORT);
    EXPECT_EQ(uv1.integer, GL_TRUE);
    EXPECT_EQ(uv1.size, 2);
    EXPECT_EQ(ReadAttrib(4).enabled, GL_FALSE);

    // Without default vertices the normal is left unset, and attributes
    // from 1 up that were not set are disabled.
    SetVertexStateGLES(0x3, declaration, streams, 0, 2, 0, defaultStream);
    // Position alone survives from mask 0x3. Attributes 2 and 3 were enabled by the previous call,
    // so finding them disabled shows that stale state is cleared.
    EXPECT_EQ(ReadAttrib(0).enabled, GL_TRUE);
    EXPECT_EQ(ReadAttrib(0).pointer, 0u);
    EXPECT_EQ(ReadAttrib(1).enabled, GL_FALSE);
    EXPECT_EQ(ReadAttrib(2).enabled, GL_FALSE);
    EXPECT_EQ(ReadAttrib(3).enabled, GL_FALSE);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(VertexArrayGLESTest, TooManyAttributesAreReportedAndSkipped)
{
    // Mask 0x7 asks for three attributes, one more than this limit. The warning's "got 2" is
    // therefore the number already placed when the third is refused, not the number requested.
    GetGraphicsCapsGLES().maxAttributes = 2;
    const VertexDeclarationGLES declaration(Layout());
    const VertexStreamSource streams[2] = { { m_Stream0.get(), 16 }, { m_Stream1.get(), 8 } };
    LogCapture log;
    SetVertexStateGLES(0x7, declaration, streams, 0, 2, 1, VertexStreamSource{ m_Default.get(), 28 });
    EXPECT_TRUE(log.Contains("OpenGL warning: Trying to bind too many vertex attributes (got 2 max is 2).\n"));
    EXPECT_EQ(ReadAttrib(2).enabled, GL_FALSE);
}

// With stride 0 the attribute array stays disabled and a constant is set in its place. The default
// buffer holds zeros, yet values such as (0, 0, -1, 0) are expected, so they are chosen by format
// and offset and not read from the buffer.
TEST_F(VertexArrayGLESTest, ZeroStrideAttributesTakeTheDefaultVertexValues)
{
    struct Case
    {
        int format;
        uintptr_t offset;
        float expected[4];
    };
    const Case cases[] = {
        { 0, 0, { 0, 0, -1, 0 } }, { 0, 12, { 1, 0, 0, -1 } }, { 2, 0, { 0, 0, 0, 1 } },
        { 2, 4, { 1, 0, 0, 0 } }, { 2, 8, { 1, 1, 1, 1 } }, { 2, 12, { 0, 0, 0, 0 } },
    };
    for (const Case& c : cases)
    {
        m_Api->SetVertexArrayAttrib(5, m_Default->GetGLName(), c.format, 4, 0, reinterpret_cast<const void*>(c.offset));
        GLfloat value[4] = {};
        // The current attribute value is what a shader reads while the array is disabled.
        glGetVertexAttribfv(5, GL_CURRENT_VERTEX_ATTRIB, value);
        EXPECT_EQ(std::vector<float>(value, value + 4), std::vector<float>(c.expected, c.expected + 4)) << c.format << " " << c.offset;
        EXPECT_EQ(ReadAttrib(5).enabled, GL_FALSE);
    }
}

// Counts stencil calls to see which ones the wrapper drops.
int s_StencilCalls = 0;
// Keeps the real entry point so that the counting function can forward to it and GL still receives
// the state.
decltype(ApiGLES::glStencilFuncSeparate) s_StencilFunc = nullptr;
// The table entry is a plain function pointer and cannot carry captured data, hence the file-level
// counter and saved pointer.
void GL_APIENTRY CountStencilFunc(GLenum face, GLenum func, GLint ref, GLuint mask)
{
    ++s_StencilCalls;
    s_StencilFunc(face, func, ref, mask);
}

TEST_F(VertexArrayGLESTest, StencilStatesAreComparedByObjectAndReference)
{
    // GL reports the reference clamped to the framebuffer's stencil bits.
    GLuint framebuffer = 0, stencil = 0;
    glGenFramebuffers(1, &framebuffer);
    glGenRenderbuffers(1, &stencil);
    glBindRenderbuffer(GL_RENDERBUFFER, stencil);
    // Eight stencil bits hold references up to 255, so 9 can be read back unchanged.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, 4, 4);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, stencil);

    // The pointer has to be saved before it is replaced, otherwise the counter would forward to
    // itself without end.
    s_StencilFunc = m_Api->glStencilFuncSeparate;
    m_Api->glStencilFuncSeparate = &CountStencilFunc;
    s_StencilCalls = 0;
    // Front: LESS, pass REPLACE, fail KEEP, depth-fail INCR; back: GEQUAL, INVERT, ZERO, DECR_WRAP.
    const GfxStencilState state = { 1, 0x0F, 0xF0, 0, 2, 2, 0, 3, 7, 5, 1, 7 };
    m_Api->BindStencilState(&state, 9);
    // One call for the front face and one for the back, so a bind that is not dropped adds 2 to
    // the count.
    EXPECT_EQ(s_StencilCalls, 2);
    GLint value = 0;
    glGetIntegerv(GL_STENCIL_FUNC, &value);
    EXPECT_EQ(value, GL_LESS);
    glGetIntegerv(GL_STENCIL_REF, &value);
    EXPECT_EQ(value, 9);
    glGetIntegerv(GL_STENCIL_VALUE_MASK, &value);
    EXPECT_EQ(value, 0x0F);
    glGetIntegerv(GL_STENCIL_WRITEMASK, &value);
    EXPECT_EQ(value, 0xF0);
    glGetIntegerv(GL_STENCIL_PASS_DEPTH_PASS, &value);
    EXPECT_EQ(value, GL_REPLACE);
    glGetIntegerv(GL_STENCIL_PASS_DEPTH_FAIL, &value);
    EXPECT_EQ(value, GL_INCR);
    glGetIntegerv(GL_STENCIL_BACK_FUNC, &value);
    EXPECT_EQ(value, GL_GEQUAL);
    glGetIntegerv(GL_STENCIL_BACK_PASS_DEPTH_PASS, &value);
    EXPECT_EQ(value, GL_INVERT);
    glGetIntegerv(GL_STENCIL_BACK_FAIL, &value);
    EXPECT_EQ(value, GL_ZERO);
    glGetIntegerv(GL_STENCIL_BACK_PASS_DEPTH_FAIL, &value);
    EXPECT_EQ(value, GL_DECR_WRAP);
    EXPECT_TRUE(glIsEnabled(GL_STENCIL_TEST));

    m_Api->BindStencilState(&state, 9);
    EXPECT_EQ(s_StencilCalls, 2) << "the same object and reference";
    m_Api->BindStencilState(&state, 10);
    EXPECT_EQ(s_StencilCalls, 4);
    const GfxStencilState equal = state;
    // The cache goes by the object's address: a copy with the same contents and the same reference
    // 10 still costs two more calls.
    m_Api->BindStencilState(&equal, 10);
    EXPECT_EQ(s_StencilCalls, 6) << "equal contents in another object still bind";
    const GfxStencilState off = { 0, 0xFF, 0xFF, 0, 8, 0, 0, 0, 8, 0, 0, 0 };
    m_Api->BindStencilState(&off, 0);
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
    m_Api->glStencilFuncSeparate = s_StencilFunc;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(1, &stencil);
}
} // namespace
