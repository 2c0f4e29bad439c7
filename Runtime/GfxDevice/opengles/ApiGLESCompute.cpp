// The wrapper's compute programs, dispatches and transform-feedback draws.

#include "Runtime/GfxDevice/opengles/ApiGLES.h"

// Links one compute shader into a program and issues dispatches and transform-feedback draws,
// which run with whatever program is current.
GLuint ApiGLES::CreateComputeProgram(GLuint shader)
{
    const GLuint program = glCreateProgram();
    glAttachShader(program, shader);
    glLinkProgram(program);
    return program;
}

void ApiGLES::DrawCapture(int type, GLsizei count)
{
    const GLenum mode = m_ProgramHasTessellation ? GL_PATCHES : gl::PrimitiveType(type);
    glBeginTransformFeedback(mode);
    glDrawArrays(mode, 0, count);
    glEndTransformFeedback();
}

void ApiGLES::Dispatch(GLuint x, GLuint y, GLuint z)
{
    glDispatchCompute(x, y, z);
}

void ApiGLES::DispatchIndirect(GLuint buffer, GLintptr offset)
{
    // The bind is skipped only while the cache is on and already holds this buffer. The offset
    // below counts bytes into the bound buffer.
    if (!(m_CacheOn && m_Buffer[gl::kDispatchIndirectBuffer] == buffer))
    {
        m_Buffer[gl::kDispatchIndirectBuffer] = buffer;
        glBindBuffer(GL_DISPATCH_INDIRECT_BUFFER, buffer);
    }
    glDispatchComputeIndirect(offset);
}
