/*
 * Wraps the GL functions of the back end and remembers what is bound and enabled, so that calls
 * which would change nothing are mostly skipped. Init loads the function table, then the
 * capabilities, then the translation tables, as each step is handed the result of the one before.
 * The remembered state describes one context at a time: Invalidate puts GL and the members into
 * the same known state with the cache off, then turns the cache on. The bind, enable and draw
 * methods rely on these members afterwards, so GL state changed around them makes the cache wrong.
 */
#include "Runtime/GfxDevice/opengles/ApiGLES.h"

#include "Platform/EAGL/EAGLContext.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxContextGLES.h"
#include "Runtime/GfxDevice/opengles/FormatCapsGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Argv.h"

#include <cstring>

ApiGLES* gGL = nullptr;

namespace
{
// Indexed by gl::EnabledCap, so the order must follow the enum. The size comes from
// kEnabledCapCount, so a missing entry would be 0 and not a compile error.
const GLenum kEnabledCapGL[gl::kEnabledCapCount] = {
    GL_BLEND, GL_CULL_FACE, GL_DEBUG_OUTPUT, GL_DEBUG_OUTPUT_SYNCHRONOUS, GL_DEPTH_TEST, GL_DITHER,
    0x8DB9 /* FRAMEBUFFER_SRGB */, 0x0B20 /* LINE_SMOOTH */, 0x809D /* MULTISAMPLE */, GL_POLYGON_OFFSET_FILL,
    0x2A02 /* POLYGON_OFFSET_LINE */, GL_RASTERIZER_DISCARD, GL_SAMPLE_ALPHA_TO_COVERAGE, GL_SCISSOR_TEST,
    GL_STENCIL_TEST, 0x884F /* TEXTURE_CUBE_MAP_SEAMLESS */, 0x8642 /* PROGRAM_POINT_SIZE */, 0x864F /* DEPTH_CLAMP */,
};

const GLenum kBufferTargetGL[gl::kBufferTargetCount] = {
    GL_ELEMENT_ARRAY_BUFFER, GL_ARRAY_BUFFER, GL_COPY_WRITE_BUFFER, GL_COPY_READ_BUFFER, GL_DISPATCH_INDIRECT_BUFFER,
    GL_DRAW_INDIRECT_BUFFER, GL_UNIFORM_BUFFER, GL_TRANSFORM_FEEDBACK_BUFFER, GL_SHADER_STORAGE_BUFFER,
    GL_ATOMIC_COUNTER_BUFFER,
};

const GLenum kShaderStageGL[] = {
    GL_VERTEX_SHADER, GL_TESS_CONTROL_SHADER, GL_TESS_EVALUATION_SHADER, GL_GEOMETRY_SHADER, GL_FRAGMENT_SHADER,
    GL_COMPUTE_SHADER,
};

// Quads have no GL mode: the device draws them as triangles.
GLenum PrimitiveGL(int type)
{
    switch (type)
    {
        case 1: return GL_TRIANGLE_STRIP;
        case 3: return GL_LINES;
        case 4: return GL_LINE_STRIP;
        case 5: return GL_POINTS;
        default: return GL_TRIANGLES;
    }
}

// GL does not hand out 0 for an object, and kInvalidName is the mark left by the Delete methods,
// so neither may reach a GL delete, attach or label call.
bool IsUsableName(GLuint name)
{
    return name != 0 && name != gl::kInvalidName;
}

const int kMaxReportedErrors = 10;

const char* ErrorText(GLenum error)
{
    switch (error)
    {
        case GL_INVALID_ENUM: return "GL_INVALID_ENUM: enum argument out of range";
        case GL_INVALID_VALUE: return "GL_INVALID_VALUE: Numeric argument out of range";
        case GL_INVALID_OPERATION: return "GL_INVALID_OPERATION: Operation illegal in current state";
        case GL_STACK_OVERFLOW_KHR: return "GL_STACK_OVERFLOW_KHR: OpenGL stack overflow";
        case GL_STACK_UNDERFLOW_KHR: return "GL_STACK_UNDERFLOW_KHR: OpenGL stack underflow";
        case GL_OUT_OF_MEMORY: return "GL_OUT_OF_MEMORY: Not enough memory left to execute command";
        case GL_INVALID_FRAMEBUFFER_OPERATION:
            return "GL_INVALID_FRAMEBUFFER_OPERATION: Framebuffer is not complete or incompatible with command";
        default: return "Unknown error";
    }
}

} // namespace

// The address of the thread's current EAGL context serves as the handle, with kNoContext in place
// of null, so handles can be compared without touching the context object.
gl::ContextHandle GetCurrentContextGLES()
{
    eagl::EAGLContext* context = eagl::EAGLContext::GetCurrentContext();
    return context != nullptr ? reinterpret_cast<gl::ContextHandle>(context) : gl::kNoContext;
}

ApiGLES::ApiGLES()
{
    m_Framebuffer[0] = m_Framebuffer[1] = gl::Handle{};
}

ApiGLES::~ApiGLES()
{
    if (gGL == this)
        gGL = nullptr;
}

// The context must already be current, because Load asks GL for its version and extensions. Only
// the function, capability and translation tables are set up here; the remembered GL state becomes
// valid with the first Invalidate.
void ApiGLES::Init(gl::ContextHandle context, int& level)
{
    m_Context = context;
    gGL = this;
    // QueryExtension and GetExtensionString read this level to choose their query, so it must be
    // set before anything asks for an extension.
    GetGraphicsCapsGLES().featureLevel = level;
    Load(level);
    gles::InitCaps(*this, GetGraphicsCaps(), level);
    translate.Init(GetGraphicsCapsGLES(), level);
    for (GLenum& target : m_TextureTarget)
        target = GL_TEXTURE_2D;
    gles::InitLegacyFormatTables(GetGraphicsCaps());
}

// Only records the handle, which new framebuffers and vertex arrays then carry and ContextName
// compares against. It does not make the context current in EAGL and does not reset the cache.
bool ApiGLES::ActivateContext(gl::ContextHandle context)
{
    if (context == gl::kNoContext)
        return false;
    m_Context = context;
    return true;
}

void ApiGLES::Submit(gl::SubmitMode mode)
{
    if (mode == gl::kSubmitFinish)
        glFinish();
    else
        glFlush();
}

GLint ApiGLES::Get(GLenum name) const
{
    // Set to 0 first, so a query that GL rejects yields 0 and not a random value; a loop over a
    // count then does nothing.
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

const char* ApiGLES::GetDriverString(gl::DriverQuery query) const
{
    // GL_VENDOR, GL_RENDERER and GL_VERSION are consecutive values (0x1F00 to 0x1F02) in the order
    // of DriverQuery: query 2 gives 0x1F02, the version.
    return reinterpret_cast<const char*>(glGetString(GL_VENDOR + query));
}

bool ApiGLES::QueryExtension(const char* name) const
{
    // With this argument every extension reads as absent here. ApiFunctionGLES keeps its own list,
    // so the function table is filled all the same.
    if (HasARGV("no-extensions"))
        return false;
    if (IsGfxLevelES2(GetGraphicsCapsGLES().featureLevel))
    {
        const char* all = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        const char* found = all != nullptr ? std::strstr(all, name) : nullptr;
        if (found == nullptr)
            return false;
        const char next = found[std::strlen(name)];
        return next == ' ' || next == '\0';
    }
    const GLint count = Get(GL_NUM_EXTENSIONS);
    for (GLint i = 0; i < count; ++i)
    {
        const char* extension = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
        if (extension != nullptr && std::strcmp(extension, name) == 0)
            return true;
    }
    return false;
}

core::string ApiGLES::GetExtensionString() const
{
    if (IsGfxLevelES2(GetGraphicsCapsGLES().featureLevel))
    {
        const char* all = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        return core::string(all != nullptr ? all : "");
    }
    core::string result;
    const GLint count = Get(GL_NUM_EXTENSIONS);
    for (GLint i = 0; i < count; ++i)
    {
        result += " ";
        result += reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
    }
    return result;
}

// Turns a handle into the name to pass to GL. Name 0 is valid in every context and passes through;
// a name owned by another context becomes kInvalidName, since the same number may denote a
// different object here. Name 7 made in one context gives 7 while that context is recorded in
// m_Context, and 0xFFFFFFFF otherwise.
GLuint ApiGLES::ContextName(const gl::Handle& handle) const
{
    return handle.name != 0 && handle.context != m_Context ? gl::kInvalidName : handle.name;
}

void ApiGLES::Invalidate(GfxContextGLES& context)
{
    InvalidateState(&context);
}

void ApiGLES::Invalidate(gl::ContextHandle context)
{
    m_Context = context;
    InvalidateState(nullptr);
}

// Brings GL and the remembered members to one known state, whatever either held before. The
// context must be current. The thread that runs this is recorded in m_Thread.
void ApiGLES::InvalidateState(GfxContextGLES* context)
{
    const GraphicsCapsGLES& caps = GetGraphicsCapsGLES();
    const int level = caps.featureLevel;
    m_Thread = std::this_thread::get_id();
    // From here to the last step the setters that test this flag issue their GL calls even if the
    // members already agree, because what GL really holds is unknown.
    m_CacheOn = false;
    m_EnabledMask = 0;

    // 1. Enables.
    Disable(gl::kDepthTest);
    Disable(gl::kBlend);
    Disable(gl::kSampleAlphaToCoverage);
    Disable(gl::kStencilTest);
    Disable(gl::kPolygonOffsetFill);
    Disable(gl::kScissorTest);
    if (caps.hasSRGBWriteControl)
        Disable(gl::kFramebufferSRGB);
    Enable(gl::kDither);
    if (IsGfxLevelCore(level) && caps.hasMultisample)
        Enable(gl::kMultisample);
    if (caps.hasSeamlessCubemapEnable)
        Enable(gl::kTextureCubeMapSeamless);
    if (IsGfxLevelCore(level))
        Enable(gl::kProgramPointSize);

    // 2. Depth, colour, blend and stencil.
    glDepthMask(GL_FALSE);
    Enable(gl::kDepthTest);
    glDepthFunc(GL_ALWAYS);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glBlendFuncSeparate(GL_ONE, GL_ZERO, GL_ONE, GL_ZERO);
    glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
    for (GLenum face : { GL_FRONT, GL_BACK })
    {
        glStencilFuncSeparate(face, GL_ALWAYS, 0, 255);
        glStencilOpSeparate(face, GL_KEEP, GL_KEEP, GL_KEEP);
    }
    glStencilMask(255);
    // Null matches no state that BindStencilState acts on, so the next call with a state sends its
    // values in full.
    m_StencilState = nullptr;
    m_StencilReference = -1;

    // 3. Rasteriser.
    SetCullMode(2);
    glFrontFace(GL_CW);
    if (caps.hasPolygonMode && glPolygonMode != nullptr)
        glPolygonMode(GL_FRONT_AND_BACK, 0x1B02 /* FILL */);
    EnableClipPlanes(0);

    // 4. Samplers.
    for (GLuint& sampler : m_Sampler)
        sampler = gl::kInvalidName;
    if (caps.hasSamplerObject)
        for (int unit = 0; unit < std::min(caps.maxTextureUnits, gl::kMaxTextureUnits); ++unit)
            BindSampler(unit, 0);

    // 5. Buffers.
    for (GLuint& buffer : m_Buffer)
        buffer = gl::kInvalidName;
    // Targets that are not bound in this step keep kInvalidName, which equals no real buffer, so
    // their first use reaches GL.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    m_Buffer[gl::kArrayBuffer] = 0;
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    m_Buffer[gl::kElementArrayBuffer] = 0;
    if (caps.hasIndirectDraw)
    {
        glBindBuffer(GL_DRAW_INDIRECT_BUFFER, 0);
        m_Buffer[gl::kDrawIndirectBuffer] = 0;
    }
    if (caps.hasCopyBuffer)
    {
        glBindBuffer(GL_COPY_READ_BUFFER, 0);
        glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
        m_Buffer[gl::kCopyReadBuffer] = m_Buffer[gl::kCopyWriteBuffer] = 0;
    }
    if (caps.hasUniformBuffer)
        for (int i = 0; i < caps.maxUniformBufferBindings; ++i)
        {
            m_UniformBuffer[i] = 0;
            glBindBufferBase(GL_UNIFORM_BUFFER, i, 0);
        }
    // No patch size is -1, so the first SetPatchVertices after this reaches GL.
    m_PatchVertices = -1;
    for (int i = 0; i < caps.maxTransformFeedbackBufferBindings; ++i)
    {
        m_TransformFeedbackBuffer[i] = 0;
        glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, i, 0);
    }
    if (caps.hasComputeShader)
    {
        for (int i = 0; i < caps.maxShaderStorageBufferBindings; ++i)
        {
            m_ShaderStorageBuffer[i] = 0;
            glBindBufferBase(GL_SHADER_STORAGE_BUFFER, i, 0);
        }
        for (int i = 0; i < caps.maxAtomicCounterBufferBindings; ++i)
        {
            m_AtomicCounterBuffer[i] = 0;
            glBindBufferBase(GL_ATOMIC_COUNTER_BUFFER, i, 0);
        }
        glBindBuffer(GL_DISPATCH_INDIRECT_BUFFER, 0);
        m_Buffer[gl::kDispatchIndirectBuffer] = 0;
    }

    // 6. Program.
    glUseProgram(0);
    m_Program = 0;
    m_ProgramHasTessellation = false;

    // 7. Textures, ending on unit 0.
    m_ActiveUnit = -1;
    for (int unit = std::min(caps.maxTextureUnits, gl::kMaxTextureUnits) - 1; unit >= 0; --unit)
    {
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, 0);
        m_Texture[unit] = 0;
        m_TextureTarget[unit] = GL_TEXTURE_2D;
    }
    m_ActiveUnit = 0;

    // 8. Pixel storage.
    if (level >= kGfxLevelES3)
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // GL's default alignment is 4, under which a row of 3 bytes would be taken to fill 4. With 1,
    // rows follow each other without padding, on reads as well as uploads.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

    // 9. Framebuffers.
    m_Framebuffer[0] = m_Framebuffer[1] = gl::Handle{};
    // The handles were just reset because BindFramebuffer compares even while the cache is off;
    // with the old values left in place, a bind needed here could be skipped.
    BindFramebuffer(gl::kDrawFramebuffer, context != nullptr ? context->GetDefaultFBO() : gl::Handle{ 0, m_Context });
    BindFramebuffer(gl::kReadFramebuffer, gl::Handle{ 0, m_Context });

    // 10. The context's default vertex array, made again if GL lost it.
    m_VertexArray = gl::Handle{};
    if (caps.hasVertexArrayObject)
        BindVertexArray(context != nullptr ? context->GetDefaultVertexArray() : gl::Handle{ 0, m_Context });

    // 11. Attributes.
    for (int i = 0; i < caps.maxAttributes; ++i)
        glDisableVertexAttribArray(i);
    // The enable bits belong to the bound vertex array, which is why the loop above runs after
    // step 10.
    m_AttribEnabledMask = 0;
    for (VertexAttrib& attrib : m_VertexAttribs)
        attrib = VertexAttrib{};

    // 12.
    m_CacheOn = true;
}

// Bits are numbered by EnabledCap: kDepthTest is 4, so its bit is 16. The 18 caps fit the 32-bit
// mask.
void ApiGLES::Enable(gl::EnabledCap cap)
{
    const uint32_t bit = 1u << cap;
    if (m_CacheOn && (m_EnabledMask & bit) != 0)
        return;
    m_EnabledMask |= bit;
    glEnable(kEnabledCapGL[cap]);
}

void ApiGLES::Disable(gl::EnabledCap cap)
{
    const uint32_t bit = 1u << cap;
    if (m_CacheOn && (m_EnabledMask & bit) == 0)
        return;
    m_EnabledMask &= ~bit;
    glDisable(kEnabledCapGL[cap]);
}

void ApiGLES::SetCullMode(int mode)
{
    if (m_CacheOn && m_CullMode == mode)
        return;
    m_CullMode = mode;
    if (mode == 0)
        Disable(gl::kCullFace);
    else if (mode == 1 || mode == 2)
    {
        glCullFace(mode == 1 ? GL_FRONT : GL_BACK);
        Enable(gl::kCullFace);
    }
}

GLuint ApiGLES::CreateShader(gl::ShaderStage stage, const char* source)
{
    const GLuint shader = glCreateShader(kShaderStageGL[stage]);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

// Returns true for a compiled shader and leaves it alone. On failure it reports if asked, deletes
// the shader and sets the caller's variable to kInvalidName, so the dead name cannot be attached
// later. CreateShader does not look at the compile result, so this call has to.
bool ApiGLES::CheckShader(GLuint& shader, bool printLog, int objectId)
{
    GLint status = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status == GL_TRUE)
        return true;
    if (printLog)
    {
        GLint length = 0;
        glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
        if (length > 1)
        {
            core::string log;
            log.resize(static_cast<size_t>(length));
            glGetShaderInfoLog(shader, length, nullptr, &log[0]);
            printf_console("%s\n", log.c_str());
        }
        else
            ErrorStringObject("GLSL compilation failed, no infolog provided", objectId);
    }
    DeleteShader(shader);
    return false;
}

void ApiGLES::DeleteShader(GLuint& shader)
{
    if (IsUsableName(shader))
        glDeleteShader(shader);
    shader = gl::kInvalidName;
}

GLuint ApiGLES::CreateProgram()
{
    return glCreateProgram();
}

// Stages that are not used are passed as 0 or kInvalidName and skipped. The program comes back
// unlinked; LinkProgram and then CheckProgram come next.
GLuint ApiGLES::CreateGraphicsProgram(GLuint vertex, GLuint hull, GLuint domain, GLuint geometry, GLuint fragment)
{
    const GLuint program = glCreateProgram();
    for (GLuint shader : { vertex, hull, domain, geometry, fragment })
        if (IsUsableName(shader))
            glAttachShader(program, shader);
    return program;
}

void ApiGLES::LinkProgram(GLuint program)
{
    glLinkProgram(program);
}

bool ApiGLES::CheckProgram(GLuint& program)
{
    GLint status = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &status);
    if (status == GL_TRUE)
        return true;
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    if (length > 1)
    {
        core::string log;
        log.resize(static_cast<size_t>(length));
        glGetProgramInfoLog(program, length, nullptr, &log[0]);
        core::string message = "-------- GLSL link error: ";
        message += log.c_str();
        message += "\n\n";
        ErrorString(message.c_str());
    }
    else
        ErrorString("-------- GLSL link failed, no info log provided.");
    DeleteProgram(program);
    return false;
}

// The tessellation flag is remembered with the program, because DrawArrays and DrawElements choose
// GL_PATCHES by it. The cache compares the program alone, so the flag must be the same for each
// bind of one program.
void ApiGLES::BindProgram(GLuint program, bool hasTessellation)
{
    if (m_CacheOn && m_Program == program)
        return;
    m_Program = program;
    m_ProgramHasTessellation = hasTessellation;
    glUseProgram(program);
}

void ApiGLES::DeleteProgram(GLuint& program)
{
    if (IsUsableName(program))
    {
        // GL keeps a deleted program alive while it is in use, and the cache would take a new
        // program of the same name for bound. Unbinding first avoids both.
        if (m_Program == program)
            BindProgram(0);
        glDeleteProgram(program);
    }
    program = gl::kInvalidName;
}

gl::Handle ApiGLES::CreateFramebuffer()
{
    GLuint name = 0;
    glGenFramebuffers(1, &name);
    return gl::Handle{ name, m_Context };
}

void ApiGLES::BindFramebuffer(gl::FramebufferTarget target, gl::Handle framebuffer)
{
    // Compared even with the cache off: a redundant bind is never issued.
    const gl::Handle& cached = m_Framebuffer[target];
    // Name 0 counts as equal whatever the context; other names need the same context too, since
    // two contexts may both have a framebuffer 3.
    if ((framebuffer.name == 0 && cached.name == 0) || framebuffer == cached)
        return;
    const bool split = GetGraphicsCapsGLES().hasReadDrawFramebuffer;
    const GLenum glTarget = !split ? GL_FRAMEBUFFER : (target == gl::kDrawFramebuffer ? GL_DRAW_FRAMEBUFFER : GL_READ_FRAMEBUFFER);
    // GL_FRAMEBUFFER sets the draw and the read binding at once, so both cached handles change.
    if (glTarget == GL_FRAMEBUFFER)
        m_Framebuffer[0] = m_Framebuffer[1] = framebuffer;
    else
        m_Framebuffer[target] = framebuffer;
    glBindFramebuffer(glTarget, ContextName(framebuffer));
}

gl::Handle ApiGLES::CreateVertexArray()
{
    GLuint name = 0;
    glGenVertexArrays(1, &name);
    return gl::Handle{ name, m_Context };
}

void ApiGLES::BindVertexArray(gl::Handle vertexArray)
{
    if (m_CacheOn && ((vertexArray.name == 0 && m_VertexArray.name == 0) || vertexArray == m_VertexArray))
        return;
    m_VertexArray = vertexArray;
    glBindVertexArray(ContextName(vertexArray));
}

// The context is compared first, as the same number may name an unrelated vertex array in this
// one. glIsVertexArray is false for a name that was generated but never bound.
bool ApiGLES::IsVertexArray(gl::Handle vertexArray) const
{
    return vertexArray.context == m_Context && glIsVertexArray(vertexArray.name) == GL_TRUE;
}

void ApiGLES::SetPatchVertices(int count)
{
    if (m_CacheOn && m_PatchVertices == count)
        return;
    m_PatchVertices = count;
    glPatchParameteri(GL_PATCH_VERTICES, count);
}

void ApiGLES::EnableClipPlanes(uint32_t mask)
{
    if (!GetGraphicsCapsGLES().hasClipDistance)
        return;
    // With the cache off every plane is set, since GL's state is not known.
    const uint32_t changed = m_CacheOn ? (m_ClipPlaneMask ^ mask) : 0xFFu;
    // The old mask has been used for changed, so it may be overwritten only now. Going from mask 3
    // to mask 6 with the cache on, changed is 5: plane 0 is disabled, plane 2 enabled and plane 1
    // left alone.
    m_ClipPlaneMask = mask;
    for (int plane = 0; plane < 8; ++plane)
    {
        if ((changed & (1u << plane)) == 0)
            continue;
        if ((mask & (1u << plane)) != 0)
            glEnable(GL_CLIP_DISTANCE0_EXT + plane);
        else
            glDisable(GL_CLIP_DISTANCE0_EXT + plane);
    }
}

void ApiGLES::ActiveTextureUnit(int unit)
{
    if (m_CacheOn && m_ActiveUnit == unit)
        return;
    m_ActiveUnit = unit;
    glActiveTexture(GL_TEXTURE0 + unit);
}

// Selects the unit even if the texture is already bound there, so later calls that act on the
// active unit reach this one.
void ApiGLES::BindTexture(int unit, GLuint texture, GLenum target)
{
    ActiveTextureUnit(unit);
    if (m_CacheOn && m_Texture[unit] == texture)
        return;
    glBindTexture(target, texture);
    m_Texture[unit] = texture;
    m_TextureTarget[unit] = target;
}

void ApiGLES::BindTexture(GLuint texture, GLenum target)
{
    BindTexture(m_ActiveUnit < 0 ? 0 : m_ActiveUnit, texture, target);
}

void ApiGLES::BindSampler(int unit, GLuint sampler)
{
    if (m_CacheOn && m_Sampler[unit] == sampler)
        return;
    m_Sampler[unit] = sampler;
    glBindSampler(unit, sampler);
}

GLuint ApiGLES::CreateBuffer(gl::BufferTarget target, GLsizeiptr size, const void* data, GLenum usage)
{
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    const GLenum glTarget = BindMemoryBuffer(buffer, target);
    glBufferData(glTarget, size, data, usage);
    return buffer;
}

// Binds a buffer for a memory operation and returns the GL target really used, which callers must
// pass on to GL. Unless useMaliBufferTargets is set, the requested target gives way to the one in
// caps.bufferTarget, so a request for kUniformBuffer may end up at another binding point.
GLenum ApiGLES::BindMemoryBuffer(GLuint buffer, gl::BufferTarget target)
{
    const GraphicsCapsGLES& caps = GetGraphicsCapsGLES();
    const gl::BufferTarget used = caps.useMaliBufferTargets ? target : static_cast<gl::BufferTarget>(caps.bufferTarget);
    // Binding here can replace the index buffer that draws rely on, so the device state is marked
    // even if the cache then skips the bind.
    if (used == gl::kElementArrayBuffer && g_DeviceStateGLES != nullptr)
        g_DeviceStateGLES->vertexInputChanged = true;
    if (!(m_CacheOn && m_Buffer[used] == buffer))
    {
        m_Buffer[used] = buffer;
        glBindBuffer(kBufferTargetGL[used], buffer);
    }
    return kBufferTargetGL[used];
}

void ApiGLES::UnbindMemoryBuffer(gl::BufferTarget target)
{
    const GraphicsCapsGLES& caps = GetGraphicsCapsGLES();
    const gl::BufferTarget used = caps.useMaliBufferTargets ? target : static_cast<gl::BufferTarget>(caps.bufferTarget);
    m_Buffer[used] = 0;
    glBindBuffer(kBufferTargetGL[used], 0);
}

void ApiGLES::BindElementArrayBuffer(GLuint buffer)
{
    if (g_DeviceStateGLES != nullptr)
        g_DeviceStateGLES->vertexInputChanged = true;
    if (m_CacheOn && m_Buffer[gl::kElementArrayBuffer] == buffer)
        return;
    m_Buffer[gl::kElementArrayBuffer] = buffer;
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
}

namespace
{
// Shared by the four indexed binding points. An index outside the cache array is ignored, so it
// neither writes past the array nor reaches GL. glBindBufferBase is passed in because it is a slot
// of the function table, which a free function cannot see.
void BindIndexed(bool cacheOn, GLuint* cache, int count, int index, GLenum target, GLuint buffer, PFNGLBINDBUFFERBASEPROC bind)
{
    if (index < 0 || index >= count)
        return;
    if (cacheOn && cache[index] == buffer)
        return;
    cache[index] = buffer;
    bind(target, static_cast<GLuint>(index), buffer);
}
} // namespace

void ApiGLES::BindUniformBuffer(int index, GLuint buffer)
{
    BindIndexed(m_CacheOn, m_UniformBuffer, gl::kMaxUniformBufferBindings, index, GL_UNIFORM_BUFFER, buffer, glBindBufferBase);
}

void ApiGLES::BindTransformFeedbackBuffer(int index, GLuint buffer)
{
    BindIndexed(m_CacheOn, m_TransformFeedbackBuffer, gl::kMaxTransformFeedbackBufferBindings, index, GL_TRANSFORM_FEEDBACK_BUFFER, buffer, glBindBufferBase);
}

void ApiGLES::BindShaderStorageBuffer(int index, GLuint buffer)
{
    BindIndexed(m_CacheOn, m_ShaderStorageBuffer, gl::kMaxShaderStorageBufferBindings, index, GL_SHADER_STORAGE_BUFFER, buffer, glBindBufferBase);
}

void ApiGLES::BindAtomicCounterBuffer(int index, GLuint buffer)
{
    BindIndexed(m_CacheOn, m_AtomicCounterBuffer, gl::kMaxAtomicCounterBufferBindings, index, GL_ATOMIC_COUNTER_BUFFER, buffer, glBindBufferBase);
}

void ApiGLES::UploadBufferSubData(GLuint buffer, gl::BufferTarget target, GLintptr offset, GLsizeiptr size, const void* data)
{
    const GLenum glTarget = BindMemoryBuffer(buffer, target);
    glBufferSubData(glTarget, offset, size, data);
}

void ApiGLES::RecreateBuffer(GLuint buffer, gl::BufferTarget target, GLsizeiptr size, const void* data, GLenum usage)
{
    const GLenum glTarget = BindMemoryBuffer(buffer, target);
    glBufferData(glTarget, size, data, usage);
}

void* ApiGLES::MapBuffer(GLuint buffer, gl::BufferTarget target, GLintptr offset, GLsizeiptr length, GLbitfield access)
{
    const GLenum glTarget = BindMemoryBuffer(buffer, target);
    return glMapBufferRange(glTarget, offset, length, access);
}

void ApiGLES::UnmapBuffer(GLuint buffer, gl::BufferTarget target)
{
    const GLenum glTarget = BindMemoryBuffer(buffer, target);
    glUnmapBuffer(glTarget);
}

// offset counts from the start of the mapped range, not of the buffer: with a range mapped at 256,
// offset 16 flushes from byte 272. GL accepts this only for a mapping made with
// GL_MAP_FLUSH_EXPLICIT_BIT.
void ApiGLES::FlushBuffer(GLuint buffer, gl::BufferTarget target, GLintptr offset, GLsizeiptr length)
{
    const GLenum glTarget = BindMemoryBuffer(buffer, target);
    glFlushMappedBufferRange(glTarget, offset, length);
}

void ApiGLES::CopyBufferSubData(GLuint source, GLuint destination, GLintptr sourceOffset, GLintptr destinationOffset, GLsizeiptr size)
{
    // BindMemoryBuffer can redirect the destination away from GL_COPY_WRITE_BUFFER, so its result
    // is what the copy is given. The source is bound to the read point directly.
    const GLenum writeTarget = BindMemoryBuffer(destination, gl::kCopyWriteBuffer);
    if (!(m_CacheOn && m_Buffer[gl::kCopyReadBuffer] == source))
    {
        m_Buffer[gl::kCopyReadBuffer] = source;
        glBindBuffer(GL_COPY_READ_BUFFER, source);
    }
    glCopyBufferSubData(GL_COPY_READ_BUFFER, writeTarget, sourceOffset, destinationOffset, size);
}

void ApiGLES::ClearBufferSubData(GLuint buffer, gl::BufferTarget target, GLintptr offset, GLsizeiptr size)
{
    // GL_MAP_INVALIDATE_RANGE_BIT lets the driver drop the old bytes of the range, which fits
    // because all of them are overwritten with zero. If the mapping fails, nothing is written and
    // the caller is not told.
    void* data = MapBuffer(buffer, target, offset, size, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
    if (data == nullptr)
        return;
    std::memset(data, 0, static_cast<size_t>(size));
    UnmapBuffer(buffer, target);
}

// Describes one vertex attribute. With a stride the attribute is read from buffer, and pointer is
// a byte offset into it. Stride 0 does not mean tightly packed as it does in GL: the array is
// disabled and a constant, chosen by format and offset, is set in its place.
void ApiGLES::SetVertexArrayAttrib(GLuint attribute, GLuint buffer, int vertexFormat, int components, GLsizei stride, const void* pointer)
{
    if (attribute >= static_cast<GLuint>(gl::kMaxVertexAttribs))
        return;
    if (stride != 0)
    {
        const uint32_t bit = 1u << attribute;
        if (!(m_CacheOn && (m_AttribEnabledMask & bit) != 0))
        {
            m_AttribEnabledMask |= bit;
            glEnableVertexAttribArray(attribute);
        }
    }
    else
        DisableVertexArrayAttrib(attribute);

    VertexAttrib& cached = m_VertexAttribs[attribute];
    // Enabling has its own mask above, so an attribute that was switched off and comes back with
    // the same description costs only the enable call.
    if (m_CacheOn && cached.buffer == buffer && cached.format == vertexFormat && cached.components == components
        && cached.stride == stride && cached.pointer == pointer)
        return;
    cached = VertexAttrib{ buffer, vertexFormat, components, stride, pointer };

    // glVertexAttribPointer takes its buffer from GL_ARRAY_BUFFER at the moment of the call, so
    // this bind must come first.
    if (!(m_CacheOn && m_Buffer[gl::kArrayBuffer] == buffer))
    {
        m_Buffer[gl::kArrayBuffer] = buffer;
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
    }
    if (stride != 0)
    {
        const uint64_t desc = translate.GetVertexFormatDesc(vertexFormat);
        const GLenum type = static_cast<GLenum>(desc & 0xFFFFFFFFu);
        const uint32_t flags = static_cast<uint32_t>(desc >> 32);
        if ((flags & gl::kVertexFormatInteger) != 0)
            glVertexAttribIPointer(attribute, components, type, stride, pointer);
        else
            glVertexAttribPointer(attribute, components, type, (flags & gl::kVertexFormatNormalized) != 0 ? GL_TRUE : GL_FALSE, stride, pointer);
        return;
    }
    // The default vertex: normal (0, 0, -1) and tangent (1, 0, 0, -1) as floats,
    // colours white and black as bytes.
    const uintptr_t offset = reinterpret_cast<uintptr_t>(pointer);
    static const GLfloat kNormal[4] = { 0.0f, 0.0f, -1.0f, 0.0f };
    static const GLfloat kTangent[4] = { 1.0f, 0.0f, 0.0f, -1.0f };
    static const GLfloat kByteValues[4][4] = {
        { 0.0f, 0.0f, 0.0f, 1.0f }, { 1.0f, 0.0f, 0.0f, 0.0f }, { 1.0f, 1.0f, 1.0f, 1.0f }, { 0.0f, 0.0f, 0.0f, 0.0f },
    };
    // Format 0 picks between the two float constants. Other formats use the table: offset 0 gives
    // row 0, 4 gives row 1, 8 gives row 2 and any other offset row 3.
    if (vertexFormat == 0)
        glVertexAttrib4fv(attribute, offset == 0 ? kNormal : kTangent);
    else
        glVertexAttrib4fv(attribute, kByteValues[offset == 0 ? 0 : offset == 4 ? 1 : offset == 8 ? 2 : 3]);
}

void ApiGLES::DisableVertexArrayAttrib(GLuint attribute)
{
    const uint32_t bit = 1u << attribute;
    if (m_CacheOn && (m_AttribEnabledMask & bit) == 0)
        return;
    m_AttribEnabledMask &= ~bit;
    glDisableVertexAttribArray(attribute);
}

void ApiGLES::DebugLabel(gl::ObjectType type, GLuint name, const char* text)
{
    const GraphicsCapsGLES& caps = GetGraphicsCapsGLES();
    if (!caps.hasDebugLabel || text == nullptr || !IsUsableName(name))
        return;
    const GLenum kind = translate.ObjectType(type);
    // A length of -1 tells glObjectLabel that the text ends with a zero byte; glLabelObjectEXT
    // uses 0 for the same.
    if (caps.hasDebugKHR && glObjectLabel != nullptr)
        glObjectLabel(kind, name, -1, text);
    else if (glLabelObjectEXT != nullptr)
        glLabelObjectEXT(kind, name, 0, text);
}

void ApiGLES::BindStencilState(const GfxStencilState* state, int reference)
{
    // States are compared by address, so a state must not be altered in place while it is bound:
    // the change would not be sent. This test applies with the cache off too; InvalidateState
    // clears the pointer to force the next bind.
    if (state == nullptr || (state == m_StencilState && reference == m_StencilReference))
        return;
    m_StencilState = state;
    m_StencilReference = reference;
    if (state->stencilEnable != 0)
        Enable(gl::kStencilTest);
    else
        Disable(gl::kStencilTest);
    glStencilFuncSeparate(GL_FRONT, gl::CompareFunction(state->stencilFuncFront), reference, state->readMask);
    glStencilOpSeparate(GL_FRONT, gl::StencilOperation(state->stencilFailOpFront), gl::StencilOperation(state->stencilZFailOpFront),
        gl::StencilOperation(state->stencilPassOpFront));
    glStencilFuncSeparate(GL_BACK, gl::CompareFunction(state->stencilFuncBack), reference, state->readMask);
    glStencilOpSeparate(GL_BACK, gl::StencilOperation(state->stencilFailOpBack), gl::StencilOperation(state->stencilZFailOpBack),
        gl::StencilOperation(state->stencilPassOpBack));
    glStencilMask(state->writeMask);
}

void ApiGLES::DeleteBuffer(GLuint& buffer)
{
    if (!IsUsableName(buffer))
        return;
    // GL unbinds a deleted buffer only in the current context's points it
    // knows; the cache must forget it everywhere or a new buffer of the same
    // name would be taken for bound.
    for (int target = 0; target < gl::kNonIndexedBufferTargetCount; ++target)
    {
        if (m_Buffer[target] != buffer)
            continue;
        if (target == gl::kElementArrayBuffer)
            BindElementArrayBuffer(0);
        else
        {
            m_Buffer[target] = 0;
            glBindBuffer(kBufferTargetGL[target], 0);
        }
    }
    for (int i = 0; i < gl::kMaxUniformBufferBindings; ++i)
        if (m_UniformBuffer[i] == buffer)
            BindUniformBuffer(i, 0);
    for (int i = 0; i < gl::kMaxTransformFeedbackBufferBindings; ++i)
        if (m_TransformFeedbackBuffer[i] == buffer)
            BindTransformFeedbackBuffer(i, 0);
    for (int i = 0; i < gl::kMaxShaderStorageBufferBindings; ++i)
        if (m_ShaderStorageBuffer[i] == buffer)
            BindShaderStorageBuffer(i, 0);
    for (int i = 0; i < gl::kMaxAtomicCounterBufferBindings; ++i)
        if (m_AtomicCounterBuffer[i] == buffer)
            BindAtomicCounterBuffer(i, 0);
    // Comes after the unbinds, because once deleted the name may be handed out again by
    // glGenBuffers.
    glDeleteBuffers(1, &buffer);
    buffer = gl::kInvalidName;
}

void ApiGLES::DrawArrays(int type, GLint first, GLsizei count, GLsizei instances)
{
    const GLenum mode = m_ProgramHasTessellation ? GL_PATCHES : PrimitiveGL(type);
    if (instances > 1 && GetGraphicsCapsGLES().hasInstancing)
        glDrawArraysInstanced(mode, first, count, instances);
    else
        glDrawArrays(mode, first, count);
}

void ApiGLES::DrawElements(int type, const void* indices, GLsizei count, GLint baseVertex, GLsizei instances, int indexSize)
{
    const GraphicsCapsGLES& caps = GetGraphicsCapsGLES();
    if (indexSize == 4 && !caps.has32BitIndexBuffer)
    {
        ErrorString("OpenGL: GPU does not support 32 bit mesh index buffers; skipped draw call");
        return;
    }
    const GLenum mode = m_ProgramHasTessellation ? GL_PATCHES : PrimitiveGL(type);
    const GLenum indexType = indexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
    // GL adds baseVertex to each index before fetching the vertex: index 5 with base 100 reads
    // vertex 105. With 0 the plain calls give the same result and need no support for base
    // vertices.
    if (baseVertex != 0 && caps.hasDrawBaseVertex)
    {
        if (instances > 1)
            glDrawElementsInstancedBaseVertex(mode, count, indexType, indices, instances, baseVertex);
        else
            glDrawElementsBaseVertex(mode, count, indexType, indices, baseVertex);
    }
    else if (instances > 1 && caps.hasInstancing)
        glDrawElementsInstanced(mode, count, indexType, indices, instances);
    else
        glDrawElements(mode, count, indexType, indices);
}

void ApiGLES::BindDrawIndirectBuffer(GLuint buffer)
{
    if (m_CacheOn && m_Buffer[gl::kDrawIndirectBuffer] == buffer)
        return;
    m_Buffer[gl::kDrawIndirectBuffer] = buffer;
    glBindBuffer(GL_DRAW_INDIRECT_BUFFER, buffer);
}

void ApiGLES::DrawArraysIndirect(int type, GLuint buffer, GLintptr offset)
{
    BindDrawIndirectBuffer(buffer);
    // With a buffer bound to GL_DRAW_INDIRECT_BUFFER, GL reads the pointer argument as a byte
    // offset into it, hence the cast here and the bind before it.
    glDrawArraysIndirect(PrimitiveGL(type), reinterpret_cast<const void*>(offset));
}

void ApiGLES::DrawElementsIndirect(int type, GLuint buffer, GLintptr offset, int indexSize)
{
    BindDrawIndirectBuffer(buffer);
    // The index type follows the bound index buffer: a fixed 16-bit type
    // read 32-bit indices as pairs of wrong ones.
    glDrawElementsIndirect(PrimitiveGL(type), indexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                           reinterpret_cast<const void*>(offset));
}

void ApiGLES::Clear(GLbitfield mask, const float color[4], bool alphaOnly, float depth, int stencil)
{
    if (mask == 0)
        return;
    // glClear obeys the colour mask, so this confines the colour clear to alpha. All four channels
    // are opened again after the clear.
    if (alphaOnly)
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    if ((mask & GL_COLOR_BUFFER_BIT) != 0)
        glClearColor(color[0], color[1], color[2], color[3]);
    if ((mask & GL_DEPTH_BUFFER_BIT) != 0)
    {
        if (glClearDepthf != nullptr)
            glClearDepthf(depth);
        else
            glClearDepth(depth);
    }
    if ((mask & GL_STENCIL_BUFFER_BIT) != 0)
        glClearStencil(stencil);
    glClear(mask);
    if (alphaOnly)
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

// Returns true if GL had no error to report, and also if there is no api or its table is not
// loaded, so it may be called before Init. GL can hold several errors and glGetError hands out one
// per call, so it is read until GL_NO_ERROR.
bool CheckErrorGLES(const ApiGLES* api, const char* message, const char* file, long line)
{
    if (api == nullptr || api->glGetError == nullptr)
        return true;
    int errors = 0;
    for (GLenum error = api->glGetError(); error != GL_NO_ERROR; error = api->glGetError())
    {
        ++errors;
        LogGLES(message, ErrorText(error), file, line);
        // Bounds a loop that would not end if GL kept returning errors; any that remain are left
        // unread.
        if (errors > kMaxReportedErrors)
        {
            printf_console("GLES: error count exceeds %i, stop reporting errors\n", kMaxReportedErrors);
            return false;
        }
    }
    return errors == 0;
}

// A null or empty message gives just the error text, otherwise the two are joined as "message:
// text". file and line are passed on from the caller, so the entry names the place of the check
// and not this function.
void LogGLES(const char* message, const char* errorText, const char* file, long line)
{
    core::string text;
    if (message != nullptr && message[0] != '\0')
    {
        text = message;
        text += ": ";
    }
    text += errorText;
    DebugStringToFile(text.c_str(), 0, file, static_cast<int>(line), kLogMessageFlagScriptingWarning, 0);
}
