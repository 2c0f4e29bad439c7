/*
 * Declares a table of GL entry points and the lists it is built from. Two macro lists name the
 * functions, one with the ES version that brings each, the other with each pointer type; they
 * expand into member slots here and again in Load, which empties and fills those slots. A table
 * belongs to the context that was current at its Load, and until Load has run its slots are null.
 * Code then calls GL through the slots, which bear the names of the GL functions.
 */
#pragma once
// The table of GL entry points of the GL back end. A slot stays null when the
// driver does not export the function for the context's version or
// extensions; callers test capabilities before calling optional ones.

#include <GLES3/gl32.h>
#include <GLES2/gl2ext.h>

#include "Runtime/Containers/dynamic_array.h"

// Core OpenGL ES functions by the version that brings them.
#define VORLA_GLES_CORE_FUNCTIONS(X)                                                                                        \
    X(glActiveTexture, 20) X(glAttachShader, 20) X(glBindAttribLocation, 20) X(glBindBuffer, 20)                         \
    X(glBindFramebuffer, 20) X(glBindRenderbuffer, 20) X(glBindTexture, 20) X(glBlendColor, 20) X(glBlendEquation, 20)    \
    X(glBlendEquationSeparate, 20) X(glBlendFuncSeparate, 20) X(glBufferData, 20) X(glBufferSubData, 20)                  \
    X(glCheckFramebufferStatus, 20) X(glClear, 20) X(glClearColor, 20) X(glClearDepthf, 20) X(glClearStencil, 20)         \
    X(glColorMask, 20) X(glCompileShader, 20) X(glCompressedTexImage2D, 20) X(glCompressedTexSubImage2D, 20)              \
    X(glCopyTexSubImage2D, 20) X(glCreateProgram, 20) X(glCreateShader, 20) X(glCullFace, 20) X(glDeleteBuffers, 20)      \
    X(glDeleteFramebuffers, 20) X(glDeleteProgram, 20) X(glDeleteRenderbuffers, 20) X(glDeleteShader, 20)                 \
    X(glDeleteTextures, 20) X(glDepthFunc, 20) X(glDepthMask, 20) X(glDetachShader, 20) X(glDisable, 20)                  \
    X(glDisableVertexAttribArray, 20) X(glDrawArrays, 20) X(glDrawElements, 20) X(glEnable, 20)                           \
    X(glEnableVertexAttribArray, 20) X(glFinish, 20) X(glFlush, 20) X(glFramebufferRenderbuffer, 20)                      \
    X(glFramebufferTexture2D, 20) X(glFrontFace, 20) X(glGenBuffers, 20) X(glGenerateMipmap, 20)                          \
    X(glGenFramebuffers, 20) X(glGenRenderbuffers, 20) X(glGenTextures, 20) X(glGetActiveAttrib, 20)                      \
    X(glGetActiveUniform, 20) X(glGetAttribLocation, 20) X(glGetBooleanv, 20) X(glGetError, 20) X(glGetFloatv, 20)        \
    X(glGetFramebufferAttachmentParameteriv, 20) X(glGetIntegerv, 20) X(glGetProgramInfoLog, 20) X(glGetProgramiv, 20)    \
    X(glGetRenderbufferParameteriv, 20) X(glGetShaderInfoLog, 20) X(glGetShaderiv, 20)                                    \
    X(glGetShaderPrecisionFormat, 20) X(glGetShaderSource, 20) X(glGetString, 20) X(glGetTexParameteriv, 20)              \
    X(glGetUniformLocation, 20) X(glGetUniformiv, 20) X(glIsBuffer, 20) X(glIsFramebuffer, 20) X(glIsProgram, 20) X(glIsRenderbuffer, 20)       \
    X(glIsShader, 20) X(glIsTexture, 20) X(glLinkProgram, 20) X(glPixelStorei, 20) X(glPolygonOffset, 20)                 \
    X(glReadPixels, 20) X(glRenderbufferStorage, 20) X(glScissor, 20) X(glShaderSource, 20)                               \
    X(glStencilFuncSeparate, 20) X(glStencilMask, 20) X(glStencilOpSeparate, 20) X(glTexImage2D, 20)                      \
    X(glTexParameterf, 20) X(glTexParameteri, 20) X(glTexSubImage2D, 20) X(glUniform1i, 20) X(glUniform1fv, 20)           \
    X(glUniform2fv, 20) X(glUniform3fv, 20) X(glUniform4fv, 20) X(glUniform1iv, 20) X(glUniform2iv, 20)                   \
    X(glUniform3iv, 20) X(glUniform4iv, 20) X(glUniformMatrix3fv, 20) X(glUniformMatrix4fv, 20) X(glUseProgram, 20)       \
    X(glValidateProgram, 20) X(glVertexAttrib4fv, 20) X(glVertexAttribPointer, 20) X(glViewport, 20)                      \
    X(glBeginQuery, 30) X(glEndQuery, 30) X(glGenQueries, 30) X(glDeleteQueries, 30) X(glGetQueryObjectuiv, 30)           \
    X(glBindVertexArray, 30) X(glDeleteVertexArrays, 30) X(glGenVertexArrays, 30) X(glIsVertexArray, 30)                  \
    X(glBeginTransformFeedback, 30) X(glEndTransformFeedback, 30) X(glTransformFeedbackVaryings, 30)                      \
    X(glTexImage3D, 30) X(glTexSubImage3D, 30) X(glCompressedTexImage3D, 30) X(glCompressedTexSubImage3D, 30)             \
    X(glTexStorage2D, 30) X(glTexStorage3D, 30) X(glBlitFramebuffer, 30) X(glRenderbufferStorageMultisample, 30)          \
    X(glGetStringi, 30) X(glGetIntegeri_v, 30) X(glMapBufferRange, 30) X(glUnmapBuffer, 30)                               \
    X(glFlushMappedBufferRange, 30) X(glInvalidateFramebuffer, 30) X(glDrawArraysInstanced, 30)                           \
    X(glDrawElementsInstanced, 30) X(glCopyBufferSubData, 30) X(glDrawBuffers, 30) X(glReadBuffer, 30)                    \
    X(glFramebufferTextureLayer, 30) X(glGetUniformBlockIndex, 30) X(glUniformBlockBinding, 30)                           \
    X(glGetActiveUniformBlockiv, 30) X(glGetActiveUniformBlockName, 30) X(glGetActiveUniformsiv, 30) X(glGetUniformIndices, 30)                      \
    X(glBindBufferBase, 30) X(glBindBufferRange, 30) X(glVertexAttribIPointer, 30) X(glGetProgramBinary, 30)              \
    X(glProgramBinary, 30) X(glProgramParameteri, 30) X(glGenSamplers, 30) X(glDeleteSamplers, 30)                        \
    X(glBindSampler, 30) X(glSamplerParameteri, 30) X(glSamplerParameterf, 30) X(glGetInternalformativ, 30) X(glFenceSync, 30)                       \
    X(glClientWaitSync, 30) X(glDeleteSync, 30) X(glUniform1uiv, 30) X(glUniform2uiv, 30) X(glUniform3uiv, 30)            \
    X(glUniform4uiv, 30)                                                                                                  \
    X(glProgramUniform1fv, 31) X(glProgramUniform2fv, 31) X(glProgramUniform3fv, 31) X(glProgramUniform4fv, 31)           \
    X(glProgramUniform1iv, 31) X(glProgramUniform2iv, 31) X(glProgramUniform3iv, 31) X(glProgramUniform4iv, 31)           \
    X(glProgramUniform1uiv, 31) X(glProgramUniform2uiv, 31) X(glProgramUniform3uiv, 31) X(glProgramUniform4uiv, 31)       \
    X(glProgramUniformMatrix2fv, 31) X(glProgramUniformMatrix3fv, 31) X(glProgramUniformMatrix4fv, 31)                    \
    X(glProgramUniformMatrix2x3fv, 31) X(glProgramUniformMatrix3x2fv, 31) X(glProgramUniformMatrix2x4fv, 31)              \
    X(glProgramUniformMatrix4x2fv, 31) X(glProgramUniformMatrix3x4fv, 31) X(glProgramUniformMatrix4x3fv, 31)              \
    X(glBindImageTexture, 31) X(glDispatchCompute, 31) X(glDispatchComputeIndirect, 31)                                   \
    X(glGetProgramInterfaceiv, 31) X(glGetProgramResourceiv, 31) X(glGetProgramResourceName, 31)                          \
    X(glGetProgramResourceIndex, 31) X(glDrawArraysIndirect, 31) X(glDrawElementsIndirect, 31) X(glMemoryBarrier, 31)     \
    X(glTexStorage2DMultisample, 31)                                                                                      \
    X(glFramebufferTexture, 32) X(glPatchParameteri, 32) X(glCopyImageSubData, 32) X(glDrawElementsBaseVertex, 32)        \
    X(glDrawElementsInstancedBaseVertex, 32) X(glBlendFuncSeparatei, 32) X(glBlendEquationi, 32)                          \
    X(glBlendEquationSeparatei, 32) X(glColorMaski, 32) X(glTexBuffer, 32) X(glDebugMessageControl, 32)                   \
    X(glDebugMessageCallback, 32) X(glDebugMessageInsert, 32) X(glObjectLabel, 32) X(glGetObjectLabel, 32)                \
    X(glPushDebugGroup, 32) X(glPopDebugGroup, 32)

namespace gles
{
// Functions of desktop OpenGL only, which no OpenGL ES context exports.
using PFNGLTEXIMAGE2DMULTISAMPLEPROC = void(GL_APIENTRYP)(GLenum, GLsizei, GLenum, GLsizei, GLsizei, GLboolean);
using PFNGLFRAMEBUFFERTEXTURE3DPROC = void(GL_APIENTRYP)(GLenum, GLenum, GLenum, GLuint, GLint, GLint);
using PFNGLGETQUERYOBJECTUI64VPROC = void(GL_APIENTRYP)(GLuint, GLenum, GLuint64*);
using PFNGLDRAWBUFFERPROC = void(GL_APIENTRYP)(GLenum);
using PFNGLPOLYGONMODEPROC = void(GL_APIENTRYP)(GLenum, GLenum);
using PFNGLCLEARDEPTHPROC = void(GL_APIENTRYP)(double);
using PFNGLGETTEXTUREPARAMETERIVPROC = void(GL_APIENTRYP)(GLuint, GLenum, GLint*);
using PFNGLGETTEXTURELEVELPARAMETERIVPROC = void(GL_APIENTRYP)(GLuint, GLint, GLenum, GLint*);
using PFNGLTEXTUREVIEWPROC = void(GL_APIENTRYP)(GLuint, GLenum, GLuint, GLenum, GLuint, GLuint, GLuint, GLuint);
using PFNGLTEXPAGECOMMITMENTPROC = void(GL_APIENTRYP)(GLenum, GLint, GLint, GLint, GLint, GLsizei, GLsizei, GLsizei, GLboolean);
} // namespace gles

// Functions without a core OpenGL ES slot: desktop ones and extension-only ones.
#define VORLA_GLES_OTHER_FUNCTIONS(X)                                                                                      \
    X(glTexImage2DMultisample, gles::PFNGLTEXIMAGE2DMULTISAMPLEPROC)                                                      \
    X(glFramebufferTexture3D, gles::PFNGLFRAMEBUFFERTEXTURE3DPROC)                                                        \
    X(glGetQueryObjectui64v, gles::PFNGLGETQUERYOBJECTUI64VPROC) X(glDrawBuffer, gles::PFNGLDRAWBUFFERPROC)               \
    X(glPolygonMode, gles::PFNGLPOLYGONMODEPROC) X(glClearDepth, gles::PFNGLCLEARDEPTHPROC)                               \
    X(glGetTextureParameteriv, gles::PFNGLGETTEXTUREPARAMETERIVPROC)                                                      \
    X(glGetTextureLevelParameteriv, gles::PFNGLGETTEXTURELEVELPARAMETERIVPROC)                                            \
    X(glTextureView, gles::PFNGLTEXTUREVIEWPROC) X(glTexPageCommitment, gles::PFNGLTEXPAGECOMMITMENTPROC)                 \
    X(glRenderbufferStorageMultisampleEXT, PFNGLRENDERBUFFERSTORAGEMULTISAMPLEEXTPROC)                                    \
    X(glFramebufferTexture2DMultisampleEXT, PFNGLFRAMEBUFFERTEXTURE2DMULTISAMPLEEXTPROC)                                  \
    X(glResolveMultisampleFramebufferAPPLE, PFNGLRESOLVEMULTISAMPLEFRAMEBUFFERAPPLEPROC)                                  \
    X(glPushGroupMarkerEXT, PFNGLPUSHGROUPMARKEREXTPROC) X(glPopGroupMarkerEXT, PFNGLPOPGROUPMARKEREXTPROC)               \
    X(glLabelObjectEXT, PFNGLLABELOBJECTEXTPROC) X(glGetObjectLabelEXT, PFNGLGETOBJECTLABELEXTPROC)                       \
    X(glMapBuffer, PFNGLMAPBUFFEROESPROC) X(glBlendBarrier, PFNGLBLENDBARRIERKHRPROC)                                     \
    X(glFramebufferTextureMultiviewOVR, PFNGLFRAMEBUFFERTEXTUREMULTIVIEWOVRPROC)                                          \
    X(glFramebufferTextureMultisampleMultiviewOVR, PFNGLFRAMEBUFFERTEXTUREMULTISAMPLEMULTIVIEWOVRPROC)

namespace gles
{
// Address of a symbol of the running program's own image (the GL library
// it links), null when not exported. Any thread.
void* GetProcAddress(const char* name);
} // namespace gles

// Adding a core function takes one entry in the first list, with its version times ten; slot,
// reset and lookup follow from it. A function of the second list also needs a Fill in Load, since
// the list alone gives it only an empty slot. The members hide the global GL functions of the same
// names, so in a class derived from this one a plain glFlush() calls through the slot.
struct ApiFunctionGLES
{
// The slot's type comes from the prototype in the GL header. The leading :: is needed because the
// member bears the same name, and since decltype does not evaluate its operand, the slot makes no
// link reference to the function. For glFlush the line gives a member glFlush of the type of
// &::glFlush, null at first. The version is not used here, only in Load.
#define VORLA_GLES_SLOT_CORE(name, version) decltype(&::name) name = nullptr;
// These functions have no prototype in the core ES header, so the list states the pointer type:
// one from the extension header or one declared in gles above.
#define VORLA_GLES_SLOT_OTHER(name, type) type name = nullptr;
    // Both lists expand into members of one struct, so a name may stand in only one of them; a
    // function in both would be declared twice. The helper macros are dropped right after, as the
    // lists are expanded with other macros in Load.
    VORLA_GLES_CORE_FUNCTIONS(VORLA_GLES_SLOT_CORE)
    VORLA_GLES_OTHER_FUNCTIONS(VORLA_GLES_SLOT_OTHER)
#undef VORLA_GLES_SLOT_CORE
#undef VORLA_GLES_SLOT_OTHER

    // Fills the table for the current context: its version and extension
    // list decide which names the driver's resolver may answer. Never fails
    // as a whole. level is the device level (1-4 ES, 5-12 desktop).
    void Load(int level);
    // Context's OpenGL ES version times ten (32 for 3.2), read by Load.
    int GetContextVersion() const { return m_ContextVersion; }

private:
    // Exact, case-sensitive match against m_Extensions. It can answer true only after Load has
    // read the list; before that the list is empty and the result is false.
    bool HasExtension(const char* name) const;
    // Tells whether the driver's answer for a name may be believed. With an extension only that
    // extension counts; with null the context's version must be at least version. Passing 0 and
    // null thus accepts any context: 0 <= 20 holds as well as 0 <= 32.
    bool Covered(int version, const char* extension) const;
    // Looks in the program image, then asks the driver if Covered allows it. Null means that no
    // address was found, and the caller's slot stays empty. It depends on the version and the
    // extensions, so Load reads these first.
    void* Resolve(const char* name, int version, const char* extension) const;
    // Fills an empty slot and leaves a full one alone, so of several calls for one slot the first
    // that finds an address wins. For glDrawElementsBaseVertex, Load tries the core name, then the
    // OES and then the EXT one. If only the EXT name resolves, the first two calls store null and
    // the third fills the slot; if the core name resolves, the other two do nothing. To prefer
    // another function over one already found, Load assigns the slot directly.
    template<typename T>
    void Fill(T& slot, const char* name, int version, const char* extension) const
    {
        // T is the slot's own pointer type, so the cast is right only if the named function has
        // that signature. The compiler cannot check this, which matters when a suffixed name is
        // loaded into a core slot.
        if (slot == nullptr)
            slot = reinterpret_cast<T>(Resolve(name, version, extension));
    }

    // Major times ten plus minor, so 3.1 is 31 and compares directly with the numbers in the core
    // list. It stays 0 until Load has read a version string of the expected form, and with 0 no
    // entry of that list is covered, as the lowest asks for 20.
    int m_ContextVersion = 0;
    // Names as the context answers them (owned by GL, valid while it lives).
    dynamic_array<const char*> m_Extensions{ kMemGfxDevice };
};
