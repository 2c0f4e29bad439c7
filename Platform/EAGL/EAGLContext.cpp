/*
 * Opens one EGL display for the process and makes OpenGL ES contexts on it, keeping a per-thread
 * record of the current one. The first attempt to open a display, from SelectDisplay or from the
 * first InitWithAPI that needs one, settles the outcome for good, and the later EGL calls use the
 * handle it leaves. A context joins a share group when constructed and leaves it when destroyed;
 * the last to leave deletes the group. Contexts are made current here without a surface, so
 * drawing goes to framebuffer objects until a present brings a surface in.
 */
#include "Platform/EAGL/EAGLContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>
#include <mutex>

namespace eagl
{
namespace
{
// One bit per API number: ES 2 and ES 3 give 4 | 8 = 12, and taking ES 3 away leaves 12 & ~8 = 4.
const unsigned kDefaultSupport = (1u << kEAGLRenderingAPIOpenGLES2) | (1u << kEAGLRenderingAPIOpenGLES3);
unsigned s_Supported = kDefaultSupport;
int s_Requests = 0;
thread_local EAGLContext* t_Current = nullptr;

EGLDisplay s_Display = EGL_NO_DISPLAY;
bool s_DisplayTried = false;
bool s_Surfaceless = false;
std::mutex s_DisplayMutex;

EGLDisplay OpenDisplay(void* nativeX11Display)
{
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay == nullptr)
        return EGL_NO_DISPLAY;
    // Asked for by platform so that a machine with a display still gets the
    // surfaceless one headless, and a window's display is SDL's own.
    if (nativeX11Display != nullptr)
        return getPlatformDisplay(EGL_PLATFORM_X11_KHR, nativeX11Display, nullptr);
    return getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
}

bool OpenDisplayLocked(void* nativeX11Display)
{
    if (s_DisplayTried)
        return s_Display != EGL_NO_DISPLAY;
    // Set before the attempt, so a failed open is not repeated: later calls return false at the
    // check above, whatever display they pass.
    s_DisplayTried = true;
    EGLDisplay display = OpenDisplay(nativeX11Display);
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor))
    {
        std::fprintf(stderr, "EAGL: cannot open the EGL display (error 0x%x)\n", eglGetError());
        return false;
    }
    // Stored only once eglInitialize has succeeded, so a handle other than EGL_NO_DISPLAY means an
    // initialised display.
    s_Display = display;
    s_Surfaceless = nativeX11Display == nullptr;
    std::fprintf(stderr, "EAGL: EGL %d.%d display on the %s platform\n", major, minor,
                 s_Surfaceless ? "surfaceless" : "X11");
    return true;
}

EGLDisplay Display()
{
    std::lock_guard<std::mutex> lock(s_DisplayMutex);
    OpenDisplayLocked(nullptr);
    return s_Display;
}
} // namespace

EAGLContext::EAGLContext(EAGLRenderingAPI api, void* context, EAGLSharegroup* sharegroup)
    : m_API(api)
    , m_Context(context)
    , m_Sharegroup(sharegroup)
{
    // InitWithAPI has checked that there is room; the count is also the index of the next free
    // slot.
    m_Sharegroup->m_Members[m_Sharegroup->m_Count++] = this;
}

EAGLContext::~EAGLContext()
{
    if (t_Current == this)
        SetCurrentContext(nullptr);
    eglDestroyContext(s_Display, m_Context);
    EAGLSharegroup* group = m_Sharegroup;
    for (int i = 0; i < group->m_Count; ++i)
    {
        if (group->m_Members[i] == this)
        {
            // The last member fills the gap, so the live ones stay packed from index 0: removing A
            // from A, B, C leaves C, B. InitWithAPI relies on slot 0 being filled.
            group->m_Members[i] = group->m_Members[--group->m_Count];
            break;
        }
    }
    if (group->m_Count == 0)
        delete group;
}

EAGLContext* EAGLContext::InitWithAPI(EAGLRenderingAPI api)
{
    return InitWithAPI(api, nullptr);
}

EAGLContext* EAGLContext::InitWithAPI(EAGLRenderingAPI api, EAGLSharegroup* sharegroup)
{
    ++s_Requests;
    if (!IsAPISupported(api))
        return nullptr;
    if (sharegroup != nullptr && sharegroup->m_Count == static_cast<int>(sizeof(sharegroup->m_Members) / sizeof(sharegroup->m_Members[0])))
        return nullptr;
    EGLDisplay display = Display();
    if (display == EGL_NO_DISPLAY || !eglBindAPI(EGL_OPENGL_ES_API))
        return nullptr;
    const EGLint attributes[] = { EGL_CONTEXT_MAJOR_VERSION, static_cast<EGLint>(api), EGL_NONE };
    // Sharing with one member shares with the whole group, and a group has at least one member for
    // as long as it exists.
    EGLContext shared = sharegroup != nullptr ? sharegroup->m_Members[0]->m_Context : EGL_NO_CONTEXT;
    // One context serves every surface of the display, so no config is fixed.
    EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, shared, attributes);
    if (context == EGL_NO_CONTEXT)
    {
        std::fprintf(stderr, "EAGL: cannot create an OpenGL ES %d context (error 0x%x)\n", static_cast<int>(api), eglGetError());
        return nullptr;
    }
    return new EAGLContext(api, context, sharegroup != nullptr ? sharegroup : new EAGLSharegroup);
}

bool EAGLContext::SetCurrentContext(EAGLContext* context)
{
    if (context == t_Current)
        return true;
    // Without a display no context can exist, so only a request for none succeeds.
    if (s_Display == EGL_NO_DISPLAY)
    {
        if (context != nullptr)
            return false;
        t_Current = nullptr;
        return true;
    }
    EGLContext native = context != nullptr ? context->m_Context : EGL_NO_CONTEXT;
    if (!eglMakeCurrent(s_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, native))
        return false;
    // Recorded only after EGL has switched, so a failed call leaves the record on the context that
    // is still current.
    t_Current = context;
    return true;
}

EAGLContext* EAGLContext::GetCurrentContext()
{
    return t_Current;
}

bool SelectDisplay(void* nativeX11Display)
{
    std::lock_guard<std::mutex> lock(s_DisplayMutex);
    return OpenDisplayLocked(nativeX11Display);
}

void* GetDisplay()
{
    return s_Display;
}

bool IsSurfacelessDisplay()
{
    return s_Display != EGL_NO_DISPLAY && s_Surfaceless;
}

void* GetProcAddress(const char* name)
{
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}

void SetAPISupported(EAGLRenderingAPI api, bool supported)
{
    const unsigned bit = 1u << api;
    s_Supported = supported ? (s_Supported | bit) : (s_Supported & ~bit);
}

bool IsAPISupported(EAGLRenderingAPI api)
{
    return api >= kEAGLRenderingAPIOpenGLES1 && api <= kEAGLRenderingAPIOpenGLES3 && (s_Supported & (1u << api)) != 0;
}

void ResetAPISupport()
{
    s_Supported = kDefaultSupport;
    s_Requests = 0;
}

int GetContextRequestCount()
{
    return s_Requests;
}
} // namespace eagl
