/*
 * Fills the table of GL function pointers for the context that is current when Load runs. Load
 * fetches the query functions from the program image, reads the context's version and extension
 * list with them, and then fills the slots in a fixed sequence: core names first, extension names
 * after them. The addresses come from Resolve, which asks the image and then, if Covered agrees,
 * the driver. Since Fill leaves an occupied slot alone, the order of the calls in Load is the
 * order of preference. Another Load empties the slots and starts over.
 */
#include "Runtime/GfxDevice/opengles/ApiFunctionGLES.h"

#include "Platform/EAGL/EAGLContext.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <mutex>

namespace gles
{
// The handle from dlopen(nullptr) stands for the main program and the libraries loaded with it, so
// dlsym finds GL functions without a library path. call_once makes racing threads wait for the one
// result, and the handle stays open.
void* GetProcAddress(const char* name)
{
    static void* s_Image = nullptr;
    static std::once_flag s_Once;
    std::call_once(s_Once, [] { s_Image = dlopen(nullptr, RTLD_LAZY); });
    return s_Image != nullptr ? dlsym(s_Image, name) : nullptr;
}
} // namespace gles

namespace
{
// The desktop levels, which this platform's OpenGL ES never reaches.
const int kDesktopOnly = 1000;

bool IsDesktopLevel(int level)
{
    return level >= 5;
}
} // namespace

bool ApiFunctionGLES::HasExtension(const char* name) const
{
    for (const char* extension : m_Extensions)
        if (std::strcmp(extension, name) == 0)
            return true;
    return false;
}

// An extension name, when given, decides alone and version is not looked at; the calls that pass
// one put 0 there. Without one the version counts: on a 3.1 context (31) a function of 30 or 31 is
// covered, one of 32 is not, and kDesktopOnly (1000) is out of reach.
bool ApiFunctionGLES::Covered(int version, const char* extension) const
{
    if (extension != nullptr)
        return HasExtension(extension);
    return version <= m_ContextVersion;
}

// The program image first: the GL library exports what it serves. The
// driver's resolver answers for any name (a dispatch stub), so its answer
// counts only when the context's version or extensions cover the name.
void* ApiFunctionGLES::Resolve(const char* name, int version, const char* extension) const
{
    // The image's answer is taken without the coverage test, so a filled slot alone does not prove
    // that the current context supports the function.
    if (void* address = gles::GetProcAddress(name))
        return address;
    return Covered(version, extension) ? eagl::GetProcAddress(name) : nullptr;
}

void ApiFunctionGLES::Load(int level)
{
    // The queries the coverage rules need come first.
    glGetString = reinterpret_cast<decltype(glGetString)>(gles::GetProcAddress("glGetString"));
    // These come from the image alone, since Covered cannot judge before the version and
    // extensions are known. The core pass below empties and fills the three slots again like the
    // others.
    glGetIntegerv = reinterpret_cast<decltype(glGetIntegerv)>(gles::GetProcAddress("glGetIntegerv"));
    glGetStringi = reinterpret_cast<decltype(glGetStringi)>(gles::GetProcAddress("glGetStringi"));
    // Reset first: if the string is missing or has another form, version 0 and an empty list
    // remain, and the driver's resolver is then refused for the core functions.
    m_ContextVersion = 0;
    m_Extensions.clear();
    const char* version = glGetString != nullptr ? reinterpret_cast<const char*>(glGetString(GL_VERSION)) : nullptr;
    int major = 0, minor = 0;
    // "OpenGL ES 3.2" with any text after it gives 3 and 2, stored as 32. Both numbers must be
    // read; "OpenGL ES-CM 1.1" stops at the hyphen and leaves 0.
    if (version != nullptr && std::sscanf(version, "OpenGL ES %d.%d", &major, &minor) == 2)
        m_ContextVersion = major * 10 + minor;
    if (m_ContextVersion >= 30 && glGetStringi != nullptr)
    {
        GLint count = 0;
        glGetIntegerv(GL_NUM_EXTENSIONS, &count);
        for (GLint i = 0; i < count; ++i)
            if (const GLubyte* name = glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)))
                m_Extensions.push_back(reinterpret_cast<const char*>(name));
    }
    else if (m_ContextVersion > 0)
    {
        // ES 2.0 lists its extensions in one string; the names stay in it.
        static thread_local char s_Names[16384];
        const char* all = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        // GL's own string is copied because the split below writes into it. The buffer is static
        // since m_Extensions keeps pointers into it after Load returns; a list over 16383
        // characters is cut there.
        std::snprintf(s_Names, sizeof(s_Names), "%s", all != nullptr ? all : "");
        for (char* p = s_Names; *p != '\0';)
        {
            // Each blank becomes a terminator, which ends the name before it. For "GL_A GL_B" the
            // first round stores the pointer to GL_A and stops at the blank; the second zeroes the
            // blank and stores GL_B.
            while (*p == ' ')
                *p++ = '\0';
            if (*p == '\0')
                break;
            m_Extensions.push_back(p);
            while (*p != '\0' && *p != ' ')
                ++p;
        }
    }

    // 1. The core set.
#define VORLA_GLES_LOAD_CORE(name, version) name = nullptr; Fill(name, #name, version, nullptr);
#define VORLA_GLES_LOAD_NONE(name, type) name = nullptr;
    // Each slot is emptied before it is filled, since Fill skips one that still holds an address
    // from an earlier Load. The functions of the second list are only emptied here; the steps
    // below look them up.
    VORLA_GLES_CORE_FUNCTIONS(VORLA_GLES_LOAD_CORE)
    VORLA_GLES_OTHER_FUNCTIONS(VORLA_GLES_LOAD_NONE)
#undef VORLA_GLES_LOAD_CORE
#undef VORLA_GLES_LOAD_NONE
    Fill(glTexImage2DMultisample, "glTexImage2DMultisample", kDesktopOnly, nullptr);
    // No ES version covers 1000, so these slots are filled here only if the program image itself
    // exports the name.
    Fill(glFramebufferTexture3D, "glFramebufferTexture3D", kDesktopOnly, nullptr);
    Fill(glGetQueryObjectui64v, "glGetQueryObjectui64v", kDesktopOnly, nullptr);
    Fill(glDrawBuffer, "glDrawBuffer", kDesktopOnly, nullptr);
    Fill(glPolygonMode, "glPolygonMode", kDesktopOnly, nullptr);
    Fill(glClearDepth, "glClearDepth", kDesktopOnly, nullptr);
    Fill(glGetTextureParameteriv, "glGetTextureParameteriv", kDesktopOnly, nullptr);
    Fill(glGetTextureLevelParameteriv, "glGetTextureLevelParameteriv", kDesktopOnly, nullptr);

    // 2. Indexed blending of the ARB extension.
    if (HasExtension("GL_ARB_draw_buffers_blend"))
    {
        Fill(glBlendFuncSeparatei, "glBlendFuncSeparateiARB", 0, "GL_ARB_draw_buffers_blend");
        Fill(glBlendEquationi, "glBlendEquationiARB", 0, "GL_ARB_draw_buffers_blend");
        Fill(glBlendEquationSeparatei, "glBlendEquationSeparateiARB", 0, "GL_ARB_draw_buffers_blend");
    }

    // 3. Multisampled rendering to textures replaces plain multisampling.
    Fill(glRenderbufferStorageMultisampleEXT, "glRenderbufferStorageMultisampleEXT", 0, "GL_EXT_multisampled_render_to_texture");
    // Assigned directly because Fill would keep the core function already in the slot. It runs
    // before the IMG lookup below, so an IMG function does not land in the plain slot.
    if (glRenderbufferStorageMultisampleEXT != nullptr)
        glRenderbufferStorageMultisample = glRenderbufferStorageMultisampleEXT;
    Fill(glFramebufferTexture2DMultisampleEXT, "glFramebufferTexture2DMultisampleEXT", 0, "GL_EXT_multisampled_render_to_texture");
    Fill(glRenderbufferStorageMultisampleEXT, "glRenderbufferStorageMultisampleIMG", 0, "GL_IMG_multisampled_render_to_texture");
    Fill(glFramebufferTexture2DMultisampleEXT, "glFramebufferTexture2DMultisampleIMG", 0, "GL_IMG_multisampled_render_to_texture");
    Fill(glRenderbufferStorageMultisample, "glRenderbufferStorageMultisampleAPPLE", 0, "GL_APPLE_framebuffer_multisample");
    Fill(glResolveMultisampleFramebufferAPPLE, "glResolveMultisampleFramebufferAPPLE", 0, "GL_APPLE_framebuffer_multisample");
    Fill(glRenderbufferStorageMultisample, "glRenderbufferStorageMultisampleNV", 0, "GL_NV_framebuffer_multisample");

    // 4. Debug output, labels and markers.
    if (!IsDesktopLevel(level))
    {
        // On ES the functions of GL_KHR_debug carry the KHR suffix, so the suffixed names are
        // tried only there. Where the core names of 3.2 were found, these calls change nothing.
        Fill(glDebugMessageControl, "glDebugMessageControlKHR", 0, "GL_KHR_debug");
        Fill(glDebugMessageCallback, "glDebugMessageCallbackKHR", 0, "GL_KHR_debug");
        Fill(glDebugMessageInsert, "glDebugMessageInsertKHR", 0, "GL_KHR_debug");
        Fill(glObjectLabel, "glObjectLabelKHR", 0, "GL_KHR_debug");
        Fill(glGetObjectLabel, "glGetObjectLabelKHR", 0, "GL_KHR_debug");
        Fill(glPushDebugGroup, "glPushDebugGroupKHR", 0, "GL_KHR_debug");
        Fill(glPopDebugGroup, "glPopDebugGroupKHR", 0, "GL_KHR_debug");
    }
    Fill(glPushGroupMarkerEXT, "glPushGroupMarkerEXT", 0, "GL_EXT_debug_marker");
    Fill(glPopGroupMarkerEXT, "glPopGroupMarkerEXT", 0, "GL_EXT_debug_marker");
    Fill(glLabelObjectEXT, "glLabelObjectEXT", 0, "GL_EXT_debug_label");
    Fill(glGetObjectLabelEXT, "glGetObjectLabelEXT", 0, "GL_EXT_debug_label");

    // 5. Timer queries of the extensions.
    Fill(glGenQueries, "glGenQueriesEXT", 0, "GL_EXT_disjoint_timer_query");
    Fill(glDeleteQueries, "glDeleteQueriesEXT", 0, "GL_EXT_disjoint_timer_query");
    Fill(glBeginQuery, "glBeginQueryEXT", 0, "GL_EXT_disjoint_timer_query");
    Fill(glEndQuery, "glEndQueryEXT", 0, "GL_EXT_disjoint_timer_query");
    Fill(glGetQueryObjectui64v, "glGetQueryObjectui64vEXT", 0, "GL_EXT_disjoint_timer_query");
    Fill(glGetQueryObjectui64v, "glGetQueryObjectui64vNV", 0, "GL_NV_timer_query");

    // 6. Texture buffers and views.
    if (level == 3 || level == 4)
        Fill(glTexBuffer, "glTexBufferEXT", 0, "GL_EXT_texture_buffer");
    else if (level < 10)
        glTexBuffer = nullptr;
    // From level 10 on, null is passed as the extension with version 0, and 0 <= m_ContextVersion
    // holds for any context, so the driver's resolver may answer. Below that the first extension
    // found picks the suffix: none for ARB, then OES, then EXT.
    if (level >= 10 || HasExtension("GL_ARB_texture_view"))
        Fill(glTextureView, "glTextureView", 0, level >= 10 ? nullptr : "GL_ARB_texture_view");
    else if (HasExtension("GL_OES_texture_view"))
        Fill(glTextureView, "glTextureViewOES", 0, "GL_OES_texture_view");
    else if (HasExtension("GL_EXT_texture_view"))
        Fill(glTextureView, "glTextureViewEXT", 0, "GL_EXT_texture_view");

    // 7. Extension fallbacks into empty slots.
    Fill(glTexImage3D, "glTexImage3DOES", 0, "GL_OES_texture_3D");
    Fill(glTexSubImage3D, "glTexSubImage3DOES", 0, "GL_OES_texture_3D");
    Fill(glBindVertexArray, "glBindVertexArrayOES", 0, "GL_OES_vertex_array_object");
    Fill(glDeleteVertexArrays, "glDeleteVertexArraysOES", 0, "GL_OES_vertex_array_object");
    Fill(glGenVertexArrays, "glGenVertexArraysOES", 0, "GL_OES_vertex_array_object");
    if (HasExtension("GL_EXT_draw_buffers"))
        Fill(glDrawBuffers, "glDrawBuffersEXT", 0, "GL_EXT_draw_buffers");
    else
        Fill(glDrawBuffers, "glDrawBuffersNV", 0, "GL_NV_draw_buffers");
    Fill(glReadBuffer, "glReadBufferNV", 0, "GL_NV_read_buffer");
    Fill(glBlitFramebuffer, "glBlitFramebufferNV", 0, "GL_NV_framebuffer_blit");
    // glDiscardFramebufferEXT takes the same target, count and attachment list, so it can serve in
    // this slot. The extension is tested outside because Resolve would take a symbol of the image
    // without that test.
    if (glInvalidateFramebuffer == nullptr && HasExtension("GL_EXT_discard_framebuffer"))
        glInvalidateFramebuffer = reinterpret_cast<decltype(glInvalidateFramebuffer)>(
            Resolve("glDiscardFramebufferEXT", 0, "GL_EXT_discard_framebuffer"));
    if (HasExtension("GL_EXT_map_buffer_range"))
    {
        Fill(glMapBufferRange, "glMapBufferRangeEXT", 0, "GL_EXT_map_buffer_range");
        Fill(glFlushMappedBufferRange, "glFlushMappedBufferRangeEXT", 0, "GL_EXT_map_buffer_range");
        Fill(glUnmapBuffer, "glUnmapBufferOES", 0, "GL_EXT_map_buffer_range");
        Fill(glUnmapBuffer, "glUnmapBufferEXT", 0, "GL_EXT_map_buffer_range");
    }
    Fill(glMapBuffer, "glMapBufferOES", 0, "GL_OES_mapbuffer");
    Fill(glUnmapBuffer, "glUnmapBufferOES", 0, "GL_OES_mapbuffer");
    Fill(glGetProgramBinary, "glGetProgramBinaryOES", 0, "GL_OES_get_program_binary");
    Fill(glProgramBinary, "glProgramBinaryOES", 0, "GL_OES_get_program_binary");
    Fill(glCopyImageSubData, "glCopyImageSubDataOES", 0, "GL_OES_copy_image");
    Fill(glCopyImageSubData, "glCopyImageSubDataEXT", 0, "GL_EXT_copy_image");
    Fill(glPatchParameteri, "glPatchParameteriOES", 0, "GL_OES_tessellation_shader");
    Fill(glPatchParameteri, "glPatchParameteriEXT", 0, "GL_EXT_tessellation_shader");
    Fill(glDrawElementsBaseVertex, "glDrawElementsBaseVertexOES", 0, "GL_OES_draw_elements_base_vertex");
    Fill(glDrawElementsInstancedBaseVertex, "glDrawElementsInstancedBaseVertexOES", 0, "GL_OES_draw_elements_base_vertex");
    Fill(glDrawElementsBaseVertex, "glDrawElementsBaseVertexEXT", 0, "GL_EXT_draw_elements_base_vertex");
    Fill(glDrawElementsInstancedBaseVertex, "glDrawElementsInstancedBaseVertexEXT", 0, "GL_EXT_draw_elements_base_vertex");
    Fill(glTexPageCommitment, "glTexPageCommitmentARB", 0, "GL_ARB_sparse_texture");
    Fill(glTexPageCommitment, "glTexPageCommitmentEXT", 0, "GL_EXT_sparse_texture");
    Fill(glTexStorage2D, "glTexStorage2DEXT", 0, "GL_EXT_texture_storage");
    Fill(glTexStorage3D, "glTexStorage3DEXT", 0, "GL_EXT_texture_storage");
    Fill(glBlendBarrier, "glBlendBarrierKHR", 0, "GL_KHR_blend_equation_advanced");
    Fill(glBlendBarrier, "glBlendBarrierNV", 0, "GL_NV_blend_equation_advanced");
    // At levels outside 2 to 4 both slots stay null.
    if (level >= 2 && level <= 4)
    {
        Fill(glFramebufferTextureMultiviewOVR, "glFramebufferTextureMultiviewOVR", 0, "GL_OVR_multiview");
        Fill(glFramebufferTextureMultisampleMultiviewOVR, "glFramebufferTextureMultisampleMultiviewOVR", 0,
            "GL_OVR_multiview_multisampled_render_to_texture");
    }
    Fill(glTexImage2DMultisample, "glTexImage2DMultisample", kDesktopOnly, nullptr);
    Fill(glTexStorage2DMultisample, "glTexStorage2DMultisample", 31, nullptr);
    if (HasExtension("GL_ARB_direct_state_access"))
        Fill(glGetTextureParameteriv, "glGetTextureParameteriv", 0, "GL_ARB_direct_state_access");
}
