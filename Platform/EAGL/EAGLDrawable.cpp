// Drawable storage and presentation. A layer's renderbuffer has storage of
// its own; a present copies it into framebuffer 0 of an EGL surface of the
// layer's (a window surface on its X11 window, else a pbuffer that keeps the
// frame) and swaps. The context is made current on that surface only for the
// copy, so the engine never sees a framebuffer 0 of its own. OpenGL ES 2 has
// no blit: there a context of the share group's own draws the storage, copied
// into a texture, over framebuffer 0.

#include "Platform/EAGL/EAGLDrawable.h"

#include "Platform/EAGL/EAGLContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace eagl
{
const char* const kEAGLColorFormatRGBA8 = "EAGLColorFormatRGBA8";
const char* const kEAGLColorFormatRGB565 = "EAGLColorFormat565";

// Ties a drawable to the renderbuffer that holds its storage and to the EGL surface its frames go
// to. The two are made and replaced independently: storage by RenderbufferStorageFromDrawable, the
// surface by the next present that finds it no longer fits.
struct EAGLDrawable::Presentation
{
    EAGLDrawable* drawable = nullptr;
    // The renderbuffer holding the drawable's storage, in the share group's
    // namespace; 0 for none.
    EAGLSharegroup* sharegroup = nullptr;
    GLuint renderbuffer = 0;
    // Pixel size of the storage when it was allocated, not the layer's size now; a present copies
    // exactly this rectangle.
    int width = 0;
    int height = 0;
    EGLSurface surface = EGL_NO_SURFACE;
    // What the surface was made for: its window, or 0 for a pbuffer, and the storage size at that
    // time. PresentationSurface compares these with the present values.
    unsigned long surfaceWindow = 0;
    int surfaceWidth = 0;
    int surfaceHeight = 0;
    // True once a swap on the current surface has succeeded; a new surface clears it, since it
    // holds no frame yet.
    bool presented = false;
};

namespace
{
// GL as EGL resolves it: the stand-in does not link the GL library, so the
// engine's own lookups see only what the program links.
struct GL
{
    PFNGLGETINTEGERVPROC GetIntegerv;
    PFNGLISENABLEDPROC IsEnabled;
    PFNGLENABLEPROC Enable;
    PFNGLDISABLEPROC Disable;
    PFNGLVIEWPORTPROC Viewport;
    PFNGLSCISSORPROC Scissor;
    PFNGLRENDERBUFFERSTORAGEPROC RenderbufferStorage;
    PFNGLGENFRAMEBUFFERSPROC GenFramebuffers;
    PFNGLDELETEFRAMEBUFFERSPROC DeleteFramebuffers;
    PFNGLBINDFRAMEBUFFERPROC BindFramebuffer;
    PFNGLBINDBUFFERPROC BindBuffer;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC FramebufferRenderbuffer;
    PFNGLBLITFRAMEBUFFERPROC BlitFramebuffer;
    PFNGLREADPIXELSPROC ReadPixels;
    PFNGLPIXELSTOREIPROC PixelStorei;
    // The OpenGL ES 2 copy.
    PFNGLGENTEXTURESPROC GenTextures;
    PFNGLBINDTEXTUREPROC BindTexture;
    PFNGLTEXPARAMETERIPROC TexParameteri;
    PFNGLCOPYTEXIMAGE2DPROC CopyTexImage2D;
    PFNGLCREATESHADERPROC CreateShader;
    PFNGLSHADERSOURCEPROC ShaderSource;
    PFNGLCOMPILESHADERPROC CompileShader;
    PFNGLCREATEPROGRAMPROC CreateProgram;
    PFNGLATTACHSHADERPROC AttachShader;
    PFNGLBINDATTRIBLOCATIONPROC BindAttribLocation;
    PFNGLLINKPROGRAMPROC LinkProgram;
    PFNGLGETPROGRAMIVPROC GetProgramiv;
    PFNGLUSEPROGRAMPROC UseProgram;
    PFNGLVERTEXATTRIBPOINTERPROC VertexAttribPointer;
    PFNGLENABLEVERTEXATTRIBARRAYPROC EnableVertexAttribArray;
    PFNGLDRAWARRAYSPROC DrawArrays;
};

template<typename T>
void Resolve(T& slot, const char* name)
{
    slot = reinterpret_cast<T>(eglGetProcAddress(name));
}

const GL& Functions()
{
    // Filled once, on first use. EGL's function pointers do not depend on the current context, so
    // one table serves the callers' contexts and the share group's copy context alike.
    static const GL gl = [] {
        GL f{};
        Resolve(f.GetIntegerv, "glGetIntegerv");
        Resolve(f.IsEnabled, "glIsEnabled");
        Resolve(f.Enable, "glEnable");
        Resolve(f.Disable, "glDisable");
        Resolve(f.Viewport, "glViewport");
        Resolve(f.Scissor, "glScissor");
        Resolve(f.RenderbufferStorage, "glRenderbufferStorage");
        Resolve(f.GenFramebuffers, "glGenFramebuffers");
        Resolve(f.DeleteFramebuffers, "glDeleteFramebuffers");
        Resolve(f.BindFramebuffer, "glBindFramebuffer");
        Resolve(f.BindBuffer, "glBindBuffer");
        Resolve(f.FramebufferRenderbuffer, "glFramebufferRenderbuffer");
        Resolve(f.BlitFramebuffer, "glBlitFramebuffer");
        Resolve(f.ReadPixels, "glReadPixels");
        Resolve(f.PixelStorei, "glPixelStorei");
        Resolve(f.GenTextures, "glGenTextures");
        Resolve(f.BindTexture, "glBindTexture");
        Resolve(f.TexParameteri, "glTexParameteri");
        Resolve(f.CopyTexImage2D, "glCopyTexImage2D");
        Resolve(f.CreateShader, "glCreateShader");
        Resolve(f.ShaderSource, "glShaderSource");
        Resolve(f.CompileShader, "glCompileShader");
        Resolve(f.CreateProgram, "glCreateProgram");
        Resolve(f.AttachShader, "glAttachShader");
        Resolve(f.BindAttribLocation, "glBindAttribLocation");
        Resolve(f.LinkProgram, "glLinkProgram");
        Resolve(f.GetProgramiv, "glGetProgramiv");
        Resolve(f.UseProgram, "glUseProgram");
        Resolve(f.VertexAttribPointer, "glVertexAttribPointer");
        Resolve(f.EnableVertexAttribArray, "glEnableVertexAttribArray");
        Resolve(f.DrawArrays, "glDrawArrays");
        return f;
    }();
    return gl;
}

GLint Get(GLenum name)
{
    // Stays 0 if GL rejects the name. Only for single values: the viewport and scissor box write
    // four integers and are read straight into arrays.
    GLint value = 0;
    Functions().GetIntegerv(name, &value);
    return value;
}

// Every drawable that has had storage, so a present can find the drawable
// of the bound renderbuffer.
std::vector<EAGLDrawable::Presentation*>& Presentations()
{
    static std::vector<EAGLDrawable::Presentation*> all;
    return all;
}

// Picks the config for a drawable's surface. The sizes asked for are minimums, so an alpha size of
// 0 for a window still lets configs with alpha through, and the loop below has to tell them apart.
EGLConfig ChooseConfig(EGLDisplay display, bool window)
{
    const EGLint attributes[] = {
        EGL_SURFACE_TYPE, window ? EGL_WINDOW_BIT : EGL_PBUFFER_BIT,
        EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
        EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8,
        EGL_ALPHA_SIZE, window ? 0 : 8,
        EGL_NONE,
    };
    EGLConfig configs[64];
    EGLint count = 0;
    if (!eglChooseConfig(display, attributes, configs, 64, &count) || count == 0)
        return nullptr;
    // A window takes the plain 24-bit visual the window was made with.
    for (EGLint i = 0; i < count; ++i)
    {
        // EGL_BUFFER_SIZE counts the colour bits, not the depth buffer: 8 + 8 + 8 = 24 without
        // alpha, 32 with 8 bits of it. A pbuffer takes the first config whatever its size.
        EGLint depth = 0;
        eglGetConfigAttrib(display, configs[i], EGL_BUFFER_SIZE, &depth);
        if (!window || depth == 24)
            return configs[i];
    }
    // No 24-bit config among those returned: use EGL's first choice rather than fail.
    return configs[0];
}

// The surface of the drawable as it is now: a new one when its window or
// (headless) its size changed.
EGLSurface PresentationSurface(EAGLDrawable::Presentation& p, EGLDisplay display)
{
    const unsigned long window = p.drawable->nativeWindow();
    // A window surface is kept while the window is the same, whatever the storage size, because
    // the present scales to it. A pbuffer has a fixed size: one made at 640x480 no longer fits
    // once the storage is 800x600. Gaining or losing a window fails the test as well.
    const bool fits = window != 0 ? p.surfaceWindow == window
                                  : p.surfaceWindow == 0 && p.surfaceWidth == p.width && p.surfaceHeight == p.height;
    if (p.surface != EGL_NO_SURFACE && fits)
        return p.surface;
    if (p.surface != EGL_NO_SURFACE)
        eglDestroySurface(display, p.surface);
    // Cleared before anything below can fail, so a failed attempt leaves no destroyed handle
    // behind and the next present tries again.
    p.surface = EGL_NO_SURFACE;
    p.presented = false;
    EGLConfig config = ChooseConfig(display, window != 0);
    if (config == nullptr)
        return EGL_NO_SURFACE;
    if (window != 0)
    {
        EGLNativeWindowType native = static_cast<EGLNativeWindowType>(window);
        p.surface = eglCreateWindowSurface(display, config, native, nullptr);
    }
    else
    {
        const EGLint size[] = { EGL_WIDTH, p.width, EGL_HEIGHT, p.height, EGL_NONE };
        p.surface = eglCreatePbufferSurface(display, config, size);
    }
    if (p.surface == EGL_NO_SURFACE)
    {
        std::fprintf(stderr, "EAGL: cannot make the drawable's surface (error 0x%x)\n", eglGetError());
        return EGL_NO_SURFACE;
    }
    // Recorded only for a surface that exists; after a failure these may be stale, but the test
    // for EGL_NO_SURFACE makes them irrelevant.
    p.surfaceWindow = window;
    p.surfaceWidth = p.width;
    p.surfaceHeight = p.height;
    return p.surface;
}

// What a present or a read-back changes, put back on every path.
// OpenGL ES 2 has one framebuffer binding and no pack buffer or row length.
class SavedState
{
public:
    // Must be built while the caller's context is still current and before any surface change,
    // since it reads both EGL's and GL's state. The es3 flag describes that caller's context, not
    // the one a copy may switch to.
    SavedState(EGLDisplay display, bool es3)
        : m_Display(display)
        , m_Draw(eglGetCurrentSurface(EGL_DRAW))
        , m_Read(eglGetCurrentSurface(EGL_READ))
        , m_Context(eglGetCurrentContext())
        , m_ES3(es3)
    {
        const GL& gl = Functions();
        // This name has the same value as ES 2's GL_FRAMEBUFFER_BINDING, so the query works for
        // both versions. The ones under m_ES3 would be invalid names in ES 2.
        m_DrawFramebuffer = Get(GL_DRAW_FRAMEBUFFER_BINDING);
        if (m_ES3)
        {
            m_ReadFramebuffer = Get(GL_READ_FRAMEBUFFER_BINDING);
            m_PackBuffer = Get(GL_PIXEL_PACK_BUFFER_BINDING);
            m_PackRowLength = Get(GL_PACK_ROW_LENGTH);
        }
        m_PackAlignment = Get(GL_PACK_ALIGNMENT);
        gl.GetIntegerv(GL_VIEWPORT, m_Viewport);
        gl.GetIntegerv(GL_SCISSOR_BOX, m_Scissor);
        m_ScissorTest = gl.IsEnabled(GL_SCISSOR_TEST);
    }
    ~SavedState()
    {
        // A surface change can move the viewport and scissor box: set them
        // once the old surfaces are back.
        eglMakeCurrent(m_Display, m_Draw, m_Read, m_Context);
        const GL& gl = Functions();
        // ES 3 can have different framebuffers bound for drawing and reading, so each goes back to
        // its own target; binding GL_FRAMEBUFFER would set both to one.
        if (m_ES3)
        {
            gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(m_DrawFramebuffer));
            gl.BindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(m_ReadFramebuffer));
            gl.BindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(m_PackBuffer));
            gl.PixelStorei(GL_PACK_ROW_LENGTH, m_PackRowLength);
        }
        else
            gl.BindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(m_DrawFramebuffer));
        gl.PixelStorei(GL_PACK_ALIGNMENT, m_PackAlignment);
        gl.Viewport(m_Viewport[0], m_Viewport[1], m_Viewport[2], m_Viewport[3]);
        gl.Scissor(m_Scissor[0], m_Scissor[1], m_Scissor[2], m_Scissor[3]);
        if (m_ScissorTest)
            gl.Enable(GL_SCISSOR_TEST);
        else
            gl.Disable(GL_SCISSOR_TEST);
    }
    SavedState(const SavedState&) = delete;
    SavedState& operator=(const SavedState&) = delete;

private:
    EGLDisplay m_Display;
    EGLSurface m_Draw;
    EGLSurface m_Read;
    EGLContext m_Context;
    bool m_ES3;
    GLint m_DrawFramebuffer = 0;
    GLint m_ReadFramebuffer = 0;
    GLint m_PackBuffer = 0;
    GLint m_PackRowLength = 0;
    GLint m_PackAlignment = 4;
    GLint m_Viewport[4] = {};
    GLint m_Scissor[4] = {};
    GLboolean m_ScissorTest = GL_FALSE;
};
} // namespace

// The share group's context for OpenGL ES 2 presents and what it draws with.
struct PresentCopy
{
    // Made once per group and kept for later presents. It is not one of the group's counted
    // members, so it does not keep the group alive.
    EGLContext context = EGL_NO_CONTEXT;
    // 0 also means the objects below are not made yet; PresentByDrawing then calls
    // MakeCopyObjects.
    GLuint program = 0;
    GLuint texture = 0;
    GLuint framebuffer = 0;
};

namespace
{
// Corners run from -1 to 1 and texture coordinates from 0 to 1: -1 * 0.5 + 0.5 = 0 and 1 * 0.5 +
// 0.5 = 1. Bottom left maps to bottom left, so the frame is not flipped.
const char* const kCopyVertex = "attribute vec2 corner;\n"
                                "varying vec2 uv;\n"
                                "void main() { uv = corner * 0.5 + 0.5; gl_Position = vec4(corner, 0.0, 1.0); }\n";
// The sampler is never assigned, so it keeps its initial value 0 and reads texture unit 0, the
// unit active in the copy's context.
const char* const kCopyFragment = "precision highp float;\n"
                                  "uniform sampler2D frame;\n"
                                  "varying vec2 uv;\n"
                                  "void main() { gl_FragColor = texture2D(frame, uv); }\n";

// The copy's program and objects, made in its context; false when linking fails.
bool MakeCopyObjects(PresentCopy& copy)
{
    const GL& gl = Functions();
    copy.program = gl.CreateProgram();
    // Compile results are not read one by one: a stage that failed to compile makes the link fail,
    // and the link status is checked below.
    for (auto [stage, text] : { std::pair{ GLenum(GL_VERTEX_SHADER), kCopyVertex }, std::pair{ GLenum(GL_FRAGMENT_SHADER), kCopyFragment } })
    {
        const GLuint shader = gl.CreateShader(stage);
        gl.ShaderSource(shader, 1, &text, nullptr);
        gl.CompileShader(shader);
        gl.AttachShader(copy.program, shader);
    }
    // Attribute locations take effect at link time, so this has to come before LinkProgram. The
    // draw feeds its corners to location 0.
    gl.BindAttribLocation(copy.program, 0, "corner");
    gl.LinkProgram(copy.program);
    GLint linked = GL_FALSE;
    gl.GetProgramiv(copy.program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE)
    {
        std::fprintf(stderr, "EAGL: cannot link the present copy's program\n");
        // Back to the "not made" value, so the next present builds the program again instead of
        // drawing with an unlinked one.
        copy.program = 0;
        return false;
    }
    // Framebuffer objects are not shared between contexts, so this one exists only in the copy's
    // context. The texture's name comes from the group's shared namespace and cannot clash with a
    // caller's.
    gl.GenTextures(1, &copy.texture);
    gl.GenFramebuffers(1, &copy.framebuffer);
    return true;
}
} // namespace

EAGLDrawable::~EAGLDrawable()
{
    // A drawable that was never given storage has no record, no list entry and no surface.
    if (m_Presentation == nullptr)
        return;
    auto& all = Presentations();
    // Out of the list before the record is freed: storage calls, presents and the share group's
    // destructor walk every pointer in it. The renderbuffer itself stays with its owner, but
    // presenting it now returns false.
    all.erase(std::remove(all.begin(), all.end(), m_Presentation), all.end());
    if (m_Presentation->surface != EGL_NO_SURFACE)
        eglDestroySurface(static_cast<EGLDisplay>(GetDisplay()), m_Presentation->surface);
    delete m_Presentation;
}

// Reached from the last context's destructor, after that context has left the group. Drawables can
// outlive the group, so their records are only detached here; each keeps its surface and can be
// given storage in another group.
EAGLSharegroup::~EAGLSharegroup()
{
    // Its objects go with its context.
    if (m_PresentCopy != nullptr)
    {
        if (m_PresentCopy->context != EGL_NO_CONTEXT)
            eglDestroyContext(static_cast<EGLDisplay>(GetDisplay()), m_PresentCopy->context);
        delete m_PresentCopy;
    }
    // The group's renderbuffers are gone with its last context.
    for (EAGLDrawable::Presentation* p : Presentations())
    {
        if (p->sharegroup == this)
        {
            // A later group could be allocated at this same address and reuse the same
            // renderbuffer number; a record left as it was would then match a renderbuffer it has
            // nothing to do with.
            p->sharegroup = nullptr;
            p->renderbuffer = 0;
        }
    }
}

bool EAGLContext::RenderbufferStorageFromDrawable(unsigned target, EAGLDrawable* drawable)
{
    if (GetCurrentContext() != this || target != GL_RENDERBUFFER)
        return false;
    const GL& gl = Functions();
    // The call works on whatever the caller has bound; 0 means no renderbuffer, so there is
    // nothing to give storage to.
    const GLuint renderbuffer = static_cast<GLuint>(Get(GL_RENDERBUFFER_BINDING));
    if (renderbuffer == 0)
        return false;
    // The renderbuffer's storage belongs to one drawable at a time.
    for (EAGLDrawable::Presentation* p : Presentations())
    {
        // Renderbuffer numbers are unique only within a share group, so both must match. Detaching
        // the old owner keeps at most one record per renderbuffer, which the lookup in
        // PresentRenderbuffer relies on.
        if (p->sharegroup == m_Sharegroup && p->renderbuffer == renderbuffer)
        {
            p->sharegroup = nullptr;
            p->renderbuffer = 0;
        }
    }
    if (drawable == nullptr)
    {
        // A zero-sized image releases the memory while the renderbuffer's name and binding stay
        // valid.
        gl.RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 0, 0);
        return true;
    }
    const int width = drawable->drawablePixelWidth();
    const int height = drawable->drawablePixelHeight();
    // By now the renderbuffer has been detached from its former drawable, so after this failure it
    // cannot be presented until a later call succeeds.
    if (width <= 0 || height <= 0)
        return false;
    // The record is made on the first storage request and reused by later ones, so a drawable is
    // listed once however often it is resized.
    if (drawable->m_Presentation == nullptr)
    {
        drawable->m_Presentation = new EAGLDrawable::Presentation;
        drawable->m_Presentation->drawable = drawable;
        Presentations().push_back(drawable->m_Presentation);
    }
    EAGLDrawable::Presentation& p = *drawable->m_Presentation;
    // Formats other than the RGB565 one get RGBA8 storage.
    const bool rgb565 = drawable->drawableProperties().colorFormat == kEAGLColorFormatRGB565;
    gl.RenderbufferStorage(GL_RENDERBUFFER, rgb565 ? GL_RGB565 : GL_RGBA8, width, height);
    // Replaces any renderbuffer the drawable had before, which then no longer presents. The
    // surface is left alone here; the next present compares it with the new size.
    p.sharegroup = m_Sharegroup;
    p.renderbuffer = renderbuffer;
    p.width = width;
    p.height = height;
    return true;
}

bool EAGLContext::PresentRenderbuffer(unsigned target)
{
    if (GetCurrentContext() != this || target != GL_RENDERBUFFER)
        return false;
    const GLuint renderbuffer = static_cast<GLuint>(Get(GL_RENDERBUFFER_BINDING));
    EAGLDrawable::Presentation* found = nullptr;
    for (EAGLDrawable::Presentation* p : Presentations())
        if (renderbuffer != 0 && p->sharegroup == m_Sharegroup && p->renderbuffer == renderbuffer)
            found = p;
    if (found == nullptr)
        return false;
    // The surface is settled before the state is saved, as a replacement can be made without
    // touching what is current.
    EGLDisplay display = static_cast<EGLDisplay>(GetDisplay());
    EGLSurface surface = PresentationSurface(*found, display);
    if (surface == EGL_NO_SURFACE)
        return false;

    const GL& gl = Functions();
    // Its destructor runs on each return below, including the one after PresentByDrawing, and
    // brings back the caller's context, surfaces and GL state.
    SavedState saved(display, m_API == kEAGLRenderingAPIOpenGLES3);
    if (m_API != kEAGLRenderingAPIOpenGLES3)
        return PresentByDrawing(*found, surface);
    // The same context, now with a surface attached, so that framebuffer 0 is the surface's back
    // buffer or pbuffer.
    if (!eglMakeCurrent(display, surface, surface, static_cast<EGLContext>(m_Context)))
        return false;
    // A window may have been resized since the storage was allocated, so its real size is asked
    // for; the storage size stands if a query fails.
    EGLint surfaceWidth = found->width, surfaceHeight = found->height;
    eglQuerySurface(display, surface, EGL_WIDTH, &surfaceWidth);
    eglQuerySurface(display, surface, EGL_HEIGHT, &surfaceHeight);
    GLuint source = 0;
    // A blit reads from a framebuffer, not from a renderbuffer, so a temporary one wraps the
    // storage as the source.
    gl.GenFramebuffers(1, &source);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, source);
    gl.FramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // The scissor test clips a blit's destination; left on, a caller's box would let only part of
    // the frame through.
    gl.Disable(GL_SCISSOR_TEST);
    // Storage of 640x480 in a 1280x960 window is stretched to fill it and filtered linearly; equal
    // sizes are copied pixel for pixel. The proportions are not kept if the two differ in shape.
    const bool sameSize = surfaceWidth == found->width && surfaceHeight == found->height;
    gl.BlitFramebuffer(0, 0, found->width, found->height, 0, 0, surfaceWidth, surfaceHeight, GL_COLOR_BUFFER_BIT,
                       sameSize ? GL_NEAREST : GL_LINEAR);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    gl.DeleteFramebuffers(1, &source);
    // For a pbuffer the swap has no effect on the contents, which is why ReadPresentedPixels can
    // still find the frame there.
    const bool swapped = eglSwapBuffers(display, surface) == EGL_TRUE;
    found->presented = swapped;
    return swapped;
}

// Draws the storage as a textured rectangle, for APIs without a blit. It leaves the copy's context
// current on every path past the switch, so it must run under the caller's SavedState. A separate
// context means no program, texture or vertex state of the caller's has to be saved.
bool EAGLContext::PresentByDrawing(EAGLDrawable::Presentation& presentation, void* surfaceHandle)
{
    EGLDisplay display = static_cast<EGLDisplay>(GetDisplay());
    EGLSurface surface = static_cast<EGLSurface>(surfaceHandle);
    if (m_Sharegroup->m_PresentCopy == nullptr)
        m_Sharegroup->m_PresentCopy = new PresentCopy;
    PresentCopy& copy = *m_Sharegroup->m_PresentCopy;
    if (copy.context == EGL_NO_CONTEXT)
    {
        const EGLint attributes[] = { EGL_CONTEXT_MAJOR_VERSION, 2, EGL_NONE };
        // Sharing with this context makes the drawable's renderbuffer visible by the same number
        // in the copy's context.
        copy.context = eglCreateContext(display, EGL_NO_CONFIG_KHR, static_cast<EGLContext>(m_Context), attributes);
        if (copy.context == EGL_NO_CONTEXT)
        {
            std::fprintf(stderr, "EAGL: cannot make the present copy's context (error 0x%x)\n", eglGetError());
            return false;
        }
    }
    // Switching away flushes the caller's context, so its drawing into the renderbuffer is
    // submitted ahead of the copy.
    if (!eglMakeCurrent(display, surface, surface, copy.context))
        return false;
    // Needs the copy's context current, so it comes after the switch; on later presents the
    // program is there and this is skipped.
    if (copy.program == 0 && !MakeCopyObjects(copy))
        return false;
    EGLint surfaceWidth = presentation.width, surfaceHeight = presentation.height;
    eglQuerySurface(display, surface, EGL_WIDTH, &surfaceWidth);
    eglQuerySurface(display, surface, EGL_HEIGHT, &surfaceHeight);
    const GL& gl = Functions();
    const bool rgb565 = presentation.drawable->drawableProperties().colorFormat == kEAGLColorFormatRGB565;
    gl.BindFramebuffer(GL_FRAMEBUFFER, copy.framebuffer);
    // Attached again at each present: the group's drawables share this one framebuffer, and each
    // has a renderbuffer of its own.
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, presentation.renderbuffer);
    gl.BindTexture(GL_TEXTURE_2D, copy.texture);
    // Defines the texture's size anew each time, so drawables of different sizes can take turns.
    // The format must not ask for components the source lacks: RGBA from RGB565 storage, which has
    // no alpha, would be an error.
    gl.CopyTexImage2D(GL_TEXTURE_2D, 0, rgb565 ? GL_RGB : GL_RGBA, 0, 0, presentation.width, presentation.height, 0);
    // Texel centres land on pixel centres at the same size: nearest copies exactly.
    const bool sameSize = surfaceWidth == presentation.width && surfaceHeight == presentation.height;
    const GLint filter = sameSize ? GL_NEAREST : GL_LINEAR;
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    // ES 2 samples a texture whose sides are not powers of two only with clamped edges and a
    // filter without mipmaps; otherwise it reads as black.
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // ES 2 has a single framebuffer binding for reading and drawing, so the storage must already
    // be in the texture before framebuffer 0 becomes the target.
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.Viewport(0, 0, surfaceWidth, surfaceHeight);
    gl.UseProgram(copy.program);
    // Bottom left, bottom right, top left, top right: as a strip, two triangles covering the whole
    // viewport. No vertex buffer is bound in this context, so the pointer below is read directly
    // from this array.
    static const float kCorners[] = { -1, -1, 1, -1, -1, 1, 1, 1 };
    gl.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, kCorners);
    gl.EnableVertexAttribArray(0);
    gl.DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    const bool swapped = eglSwapBuffers(display, surface) == EGL_TRUE;
    presentation.presented = swapped;
    return swapped;
}

bool EAGLContext::ReadPresentedPixels(EAGLDrawable* drawable, std::vector<uint8_t>& rgba, int& width, int& height)
{
    if (GetCurrentContext() != this || drawable == nullptr || drawable->m_Presentation == nullptr)
        return false;
    EAGLDrawable::Presentation& p = *drawable->m_Presentation;
    // Only a pbuffer keeps its frame for reading. A surface replaced since its last present has
    // the flag cleared, but a mere change of storage leaves the old frame readable.
    if (!p.presented || p.surfaceWindow != 0 || p.surface == EGL_NO_SURFACE)
        return false;
    EGLDisplay display = static_cast<EGLDisplay>(GetDisplay());
    const GL& gl = Functions();
    const bool es3 = m_API == kEAGLRenderingAPIOpenGLES3;
    SavedState saved(display, es3);
    if (!eglMakeCurrent(display, p.surface, p.surface, static_cast<EGLContext>(m_Context)))
        return false;
    // The surface's size, not the storage's: after a resize without a new present, the pbuffer
    // still holds the frame at the old size.
    width = p.surfaceWidth;
    height = p.surfaceHeight;
    // Four bytes per pixel with no gaps: 640x480 takes 640 * 480 * 4 = 1228800 bytes. The cast
    // makes the multiplication run in size_t.
    rgba.assign(static_cast<size_t>(width) * height * 4, 0);
    if (es3)
    {
        gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        // With a pack buffer bound, ReadPixels would take the pointer as an offset into that
        // buffer; a leftover row length would space the rows wider than the vector allows for.
        gl.BindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        gl.PixelStorei(GL_PACK_ROW_LENGTH, 0);
    }
    else
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    // A row is width * 4 bytes, already a multiple of 4, so this alignment adds no padding.
    gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
    gl.ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return true;
}
} // namespace eagl
