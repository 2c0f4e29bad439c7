#pragma once
// Rendering contexts of the OpenGL ES APIs, over EGL. Every context lives on
// one display, chosen before the first context: a native X11 display when a
// window will be shown, else the surfaceless platform. Which APIs the driver
// supports is also a setting, so callers can be run against a device that
// refuses one. Main thread, except where noted.

#include <cstdint>
#include <vector>

#include "Platform/EAGL/EAGLDrawable.h"

namespace eagl
{

enum EAGLRenderingAPI
{
    kEAGLRenderingAPIOpenGLES1 = 1,
    kEAGLRenderingAPIOpenGLES2 = 2,
    kEAGLRenderingAPIOpenGLES3 = 3,
};

class EAGLContext;

// The contexts whose objects (textures, buffers, programs) are shared.
// Lives as long as one of its contexts.
class EAGLSharegroup
{
public:
    int GetContextCount() const { return m_Count; }

    ~EAGLSharegroup();

private:
    friend class EAGLContext;
    EAGLContext* m_Members[8] = {};
    int m_Count = 0;
    // The group's own context and objects for presents where the API has no
    // framebuffer blit (OpenGL ES 2); made on the first such present.
    struct PresentCopy* m_PresentCopy = nullptr;
};

class EAGLContext
{
public:
    // Null when the driver does not support the API or EGL fails. With a
    // share group, the new context shares its objects (the group may be full:
    // null then too).
    static EAGLContext* InitWithAPI(EAGLRenderingAPI api);
    static EAGLContext* InitWithAPI(EAGLRenderingAPI api, EAGLSharegroup* sharegroup);
    ~EAGLContext();
    EAGLContext(const EAGLContext&) = delete;
    EAGLContext& operator=(const EAGLContext&) = delete;

    EAGLRenderingAPI GetAPI() const { return m_API; }
    EAGLSharegroup* GetSharegroup() const { return m_Sharegroup; }
    // The EGLContext (opaque here so callers need no EGL header).
    void* GetNativeContext() const { return m_Context; }

    // The calling thread's current context; null for none. Any thread.
    static bool SetCurrentContext(EAGLContext* context);
    static EAGLContext* GetCurrentContext();

    // renderbufferStorage:fromDrawable: the renderbuffer bound to target
    // (GL_RENDERBUFFER) gets storage of its own, of the drawable's pixel size
    // and colour format; a null drawable takes the storage away. False when
    // this context is not current, no renderbuffer is bound or the drawable
    // has no size.
    bool RenderbufferStorageFromDrawable(unsigned target, EAGLDrawable* drawable);
    // presentRenderbuffer: shows the bound renderbuffer in its drawable's
    // window: a blit into framebuffer 0 of the drawable's presentation
    // surface, then a swap (headless, the surface keeps the frame for
    // read-back). Leaves every binding, the viewport, the scissor box and the
    // scissor test as it found them. False when the renderbuffer has no
    // drawable's storage or this context is not current.
    bool PresentRenderbuffer(unsigned target);
    // The frame last presented on a headless drawable: RGBA8 rows, bottom row
    // first. False before the first present and for a drawable with a window.
    bool ReadPresentedPixels(EAGLDrawable* drawable, std::vector<uint8_t>& rgba, int& width, int& height);

private:
    EAGLContext(EAGLRenderingAPI api, void* context, EAGLSharegroup* sharegroup);
    // The present without a framebuffer blit, onto the drawable's EGL surface.
    bool PresentByDrawing(EAGLDrawable::Presentation& presentation, void* surface);
    EAGLRenderingAPI m_API;
    void* m_Context;
    EAGLSharegroup* m_Sharegroup;
};

// Picks the display before the first context: an X11 display (an SDL
// window's) or null for the surfaceless platform. Later calls are ignored
// once a display is open. False when EGL cannot open it.
bool SelectDisplay(void* nativeX11Display);
// The EGLDisplay in use (opened on first need); null before or on failure.
void* GetDisplay();
// True when the display is the surfaceless one.
bool IsSurfacelessDisplay();

// Address of a GL or EGL function as the driver answers it. The driver may
// answer for names the context lacks: callers check the version or extension.
void* GetProcAddress(const char* name);

// Whether InitWithAPI succeeds for the API; OpenGL ES 2 and 3 by default.
void SetAPISupported(EAGLRenderingAPI api, bool supported);
bool IsAPISupported(EAGLRenderingAPI api);
// Back to the default support (tests).
void ResetAPISupport();
// Contexts made so far, refused requests included (tests).
int GetContextRequestCount();
} // namespace eagl
