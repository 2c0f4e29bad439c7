#pragma once
// Every GL call of the GL back end goes through one ApiGLES (gGL): the entry
// points, a shadow of the binding and enable state so that a call that would
// not change GL state is not issued, extension queries and error checks.
// Only the thread that owns the current context may use it (no locks).

#include "Runtime/GfxDevice/opengles/ApiConstantsGLES.h"
#include "Runtime/GfxDevice/opengles/ApiFunctionGLES.h"
#include "Runtime/GfxDevice/opengles/DeviceStateGLES.h"
#include "Runtime/GfxDevice/opengles/TranslateGLES.h"
#include "Runtime/Core/String.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <thread>

class GfxContextGLES;
struct GfxTextureSamplingParams;
template<class T>
struct RectT;

// The GL device's own state, which the wrapper flags; null while no GL
// device is initialised. Set in the device's Init only.
extern DeviceStateGLES* g_DeviceStateGLES;

class ApiGLES : public ApiFunctionGLES
{
public:
    ApiGLES();
    ~ApiGLES();
    ApiGLES(const ApiGLES&) = delete;
    ApiGLES& operator=(const ApiGLES&) = delete;

    // Once per device, after the context exists and is current: loads the
    // entry points and detects the capabilities, which may lower the level.
    void Init(gl::ContextHandle context, int& level);
    // Makes the cache trustworthy again for the context just made current:
    // the draw framebuffer and the vertex array become the context's default
    // ones.
    void Invalidate(GfxContextGLES& context);
    // The same for a wrapper used without the context layer: the default
    // framebuffer is name 0 and no default vertex array is bound.
    void Invalidate(gl::ContextHandle context);
    bool ActivateContext(gl::ContextHandle context);
    gl::ContextHandle GetContext() const { return m_Context; }
    void Submit(gl::SubmitMode mode);
    bool IsCacheOn() const { return m_CacheOn; }

    // The device's GL enumerants, filled by Init.
    TranslateGLES translate;

    GLint Get(GLenum name) const;
    const char* GetDriverString(gl::DriverQuery query) const;
    bool QueryExtension(const char* name) const;
    core::string GetExtensionString() const;
    // Names a GL object for debuggers; nothing without the debug-label extension.
    void DebugLabel(gl::ObjectType type, GLuint name, const char* text);

    void Enable(gl::EnabledCap cap);
    void Disable(gl::EnabledCap cap);
    bool IsEnabled(gl::EnabledCap cap) const { return (m_EnabledMask & (1u << cap)) != 0; }
    // CullMode 0 off, 1 front, 2 back.
    void SetCullMode(int mode);

    // Shaders and programs: a failed check deletes the object and leaves
    // the caller's name at kInvalidName.
    GLuint CreateShader(gl::ShaderStage stage, const char* source);
    bool CheckShader(GLuint& shader, bool printLog, int objectId);
    void DeleteShader(GLuint& shader);
    GLuint CreateProgram();
    GLuint CreateGraphicsProgram(GLuint vertex, GLuint hull, GLuint domain, GLuint geometry, GLuint fragment);
    // Creates a program, attaches the shader and links it; CheckProgram tells the result.
    GLuint CreateComputeProgram(GLuint shader);
    void LinkProgram(GLuint program);
    bool CheckProgram(GLuint& program);
    void BindProgram(GLuint program, bool hasTessellation = false);
    void DeleteProgram(GLuint& program);
    GLuint GetBoundProgram() const { return m_Program; }

    gl::Handle CreateFramebuffer();
    void BindFramebuffer(gl::FramebufferTarget target, gl::Handle framebuffer);
    gl::Handle GetFramebufferBinding(gl::FramebufferTarget target) const { return m_Framebuffer[target]; }
    // A framebuffer bound for drawing or reading gives way to the default
    // one first (to name 0 when it is the default itself).
    void DeleteFramebuffer(gl::Handle& framebuffer, gl::Handle defaultFramebuffer);
    // The framebuffer must be bound already.
    void BindFramebufferDrawBuffers(gl::Handle framebuffer, int count, const GLenum* buffers);
    // Keeps both framebuffer bindings and the source's read buffer. A
    // multisampled source scaled without scaled resolves is resolved into
    // the temporary framebuffer first. readSelector 1 leaves the read buffer.
    void BlitFramebuffer(gl::Handle source, int readSelector, gl::Handle destination, gl::Handle temporary,
                         const RectT<int>& from, const RectT<int>& to, gl::FramebufferType type);
    // The whole size from the origin; nothing without framebuffer blits.
    void BlitFramebuffer(gl::Handle source, int readSelector, gl::Handle destination, int width, int height,
                         gl::FramebufferType type);

    // Textures. Operations that bind a texture for their work put the
    // active unit's texture back afterwards.
    GLuint GenTexture();
    // Allocates the texture's storage and returns the level count used:
    // formats whose smallest mip is a block drop their smallest levels.
    int CreateTexture(GLuint texture, GLenum target, GraphicsFormat format, int levels, int width, int height, int depth,
                      int samples);
    GLuint CreateTexture(GLenum target, GraphicsFormat format, int levels, int width, int height, int depth, int samples,
                         int* levelsUsed);
    // False, with the message, for a size that is not a multiple of the format's page size.
    // Answers the page size and the number of sparse levels; the tail below them is committed.
    bool CreateSparseTexture(GLuint texture, GLenum target, GraphicsFormat format, int levels, int width, int height,
                             int depth, int& tileWidth, int& tileHeight, int& sparseLevels);
    void CommitSparseTexturePages(GLuint texture, GLenum target, int level, int x, int y, int width, int height, bool commit);
    void CreateBufferTexture(GLuint texture, GraphicsFormat format, GLuint buffer);
    // Unbinds it from every unit first; the name becomes kInvalidName.
    void DeleteTexture(GLuint& texture);
    GLenum GetTextureTarget(int dimension, GLuint texture) const;
    // One image of a level (a cube face's for cube maps).
    void TextureImage(GLuint texture, GLenum target, int level, int face, GraphicsFormat format, int width, int height,
                      int depth, size_t size, const void* data);
    void TextureSubImage(GLuint texture, GLenum target, int level, int face, GraphicsFormat format, int x, int y, int z,
                         int width, int height, int depth, size_t size, const void* data);
    // Every layer of every level; nothing where images cannot be copied.
    void CopyTextureImage(GLuint source, GLenum sourceTarget, GLuint destination, GLenum destinationTarget, int width,
                          int height, int depth, int layers, int levels);
    // One region of one level: z is the layer (or the slice of a 3D texture),
    // depth the number of layers or slices; nothing where images cannot be copied.
    void CopyTextureImage(GLuint source, GLenum sourceTarget, int sourceLevel, int sourceX, int sourceY, int sourceZ,
                          GLuint destination, GLenum destinationTarget, int destinationLevel, int destinationX,
                          int destinationY, int destinationZ, int width, int height, int depth);
    void GenerateMipmap(GLuint texture, GLenum target);
    void TextureSampler(GLuint texture, GLenum target, const GfxTextureSamplingParams& params, TextureColorSpace colorSpace);
    void TextureSwizzle(GLuint texture, GLenum target, const FormatSwizzle swizzle[4]);
    // TextureFilterMode and TextureWrapMode values; as for a texture without mips.
    GLuint CreateSampler(int filter, int wrapU, int wrapV, int wrapW, int anisotropy);
    void DeleteSampler(GLuint& sampler);
    // Leaves no renderbuffer bound.
    GLuint CreateRenderbuffer(int samples, GraphicsFormat format, int width, int height);
    void DeleteRenderbuffer(GLuint& renderbuffer);

    gl::Handle CreateVertexArray();
    void BindVertexArray(gl::Handle vertexArray);
    bool IsVertexArray(gl::Handle vertexArray) const;
    gl::Handle GetVertexArrayBinding() const { return m_VertexArray; }

    void SetPatchVertices(int count);
    // Bit n enables clip distance n; only where clip distances exist.
    void EnableClipPlanes(uint32_t mask);

    // A zero stride gives the attribute the constant value the device's
    // default vertex holds at that offset instead of an array.
    void SetVertexArrayAttrib(GLuint attribute, GLuint buffer, int vertexFormat, int components, GLsizei stride, const void* pointer);
    void DisableVertexArrayAttrib(GLuint attribute);
    // Compares the state object by address and the reference, cache on or off.
    void BindStencilState(const GfxStencilState* state, int reference);

    void ActiveTextureUnit(int unit);
    void BindTexture(int unit, GLuint texture, GLenum target);
    void BindTexture(GLuint texture, GLenum target);
    void BindSampler(int unit, GLuint sampler);

    GLuint CreateBuffer(gl::BufferTarget target, GLsizeiptr size, const void* data, GLenum usage);
    // Binds for an upload; returns the GL target the data call must use.
    GLenum BindMemoryBuffer(GLuint buffer, gl::BufferTarget target);
    void UnbindMemoryBuffer(gl::BufferTarget target);
    void BindElementArrayBuffer(GLuint buffer);
    void BindUniformBuffer(int index, GLuint buffer);
    void BindTransformFeedbackBuffer(int index, GLuint buffer);
    void BindShaderStorageBuffer(int index, GLuint buffer);
    void BindAtomicCounterBuffer(int index, GLuint buffer);
    void UploadBufferSubData(GLuint buffer, gl::BufferTarget target, GLintptr offset, GLsizeiptr size, const void* data);
    // glBufferData on an existing name.
    void RecreateBuffer(GLuint buffer, gl::BufferTarget target, GLsizeiptr size, const void* data, GLenum usage);
    void* MapBuffer(GLuint buffer, gl::BufferTarget target, GLintptr offset, GLsizeiptr length, GLbitfield access);
    void UnmapBuffer(GLuint buffer, gl::BufferTarget target);
    void FlushBuffer(GLuint buffer, gl::BufferTarget target, GLintptr offset, GLsizeiptr length);
    void CopyBufferSubData(GLuint source, GLuint destination, GLintptr sourceOffset, GLintptr destinationOffset, GLsizeiptr size);
    // Zeroes a range through a write-and-invalidate mapping.
    void ClearBufferSubData(GLuint buffer, gl::BufferTarget target, GLintptr offset, GLsizeiptr size);
    void DeleteBuffer(GLuint& buffer);

    // index size 2 or 4 bytes; GfxPrimitiveType as the engine numbers it.
    void DrawArrays(int type, GLint first, GLsizei count, GLsizei instances);
    // The arguments come from the buffer, bound as the draw-indirect buffer.
    void DrawArraysIndirect(int type, GLuint buffer, GLintptr offset);
    void DrawElementsIndirect(int type, GLuint buffer, GLintptr offset, int indexSize);
    void DrawElements(int type, const void* indices, GLsizei count, GLint baseVertex, GLsizei instances, int indexSize);
    void Clear(GLbitfield mask, const float color[4], bool alphaOnly, float depth, int stencil);
    // Vertices from 0 captured into the bound transform-feedback buffers.
    void DrawCapture(int type, GLsizei count);
    void Dispatch(GLuint x, GLuint y, GLuint z);
    // Group counts read from the buffer at the byte offset.
    void DispatchIndirect(GLuint buffer, GLintptr offset);

private:
    void BindDrawIndirectBuffer(GLuint buffer);

    gl::ContextHandle m_Context = gl::kNoContext;
    std::thread::id m_Thread;
    bool m_CacheOn = false;
    uint32_t m_EnabledMask = 0;
    GLuint m_Program = 0;
    bool m_ProgramHasTessellation = false;
    gl::Handle m_Framebuffer[2];
    GLuint m_Buffer[gl::kNonIndexedBufferTargetCount] = {};
    GLuint m_UniformBuffer[gl::kMaxUniformBufferBindings] = {};
    GLuint m_TransformFeedbackBuffer[gl::kMaxTransformFeedbackBufferBindings] = {};
    GLuint m_ShaderStorageBuffer[gl::kMaxShaderStorageBufferBindings] = {};
    GLuint m_AtomicCounterBuffer[gl::kMaxAtomicCounterBufferBindings] = {};
    int m_ActiveUnit = -1;
    GLuint m_Texture[gl::kMaxTextureUnits] = {};
    GLenum m_TextureTarget[gl::kMaxTextureUnits] = {};
    GLuint m_Sampler[gl::kMaxTextureUnits] = {};
    gl::Handle m_VertexArray;
    uint32_t m_AttribEnabledMask = 0;
    struct VertexAttrib
    {
        GLuint buffer = gl::kInvalidName;
        int format = -1;
        int components = 0;
        GLsizei stride = -1;
        const void* pointer = nullptr;
    };
    VertexAttrib m_VertexAttribs[gl::kMaxVertexAttribs];
    const GfxStencilState* m_StencilState = nullptr;
    int m_StencilReference = -1;
    int m_CullMode = -1;
    int m_PatchVertices = -1;
    uint32_t m_ClipPlaneMask = 0;

    class TemporaryTextureBind;
    void InvalidateState(GfxContextGLES* context);
    GLuint ContextName(const gl::Handle& handle) const;
};

// The wrapper in use; null before a GL device exists.
extern ApiGLES* gGL;

// Reads GL errors until none is left and logs each; true when the first
// read was already clean (and when glGetError is not available).
bool CheckErrorGLES(const ApiGLES* api, const char* message, const char* file, long line);
void LogGLES(const char* message, const char* errorText, const char* file, long line);
// The calling thread's current shell context as a handle.
gl::ContextHandle GetCurrentContextGLES();
