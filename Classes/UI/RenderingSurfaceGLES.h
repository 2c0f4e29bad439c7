#pragma once
// The OpenGL ES buffers of a display surface record: the layer's system
// framebuffer, the render-size target and MSAA buffers, the shared depth
// buffer, the engine's handles on them, and the present path (resolve,
// screenshot, blit, discard, present). The display manager decides when each
// is rebuilt. GL goes through the device's wrapper, so nothing here runs
// before the GL device exists. The thread that owns the GL context.

#include <cstdint>
#include <vector>

namespace eagl
{
class EAGLContext;
}
namespace uikit
{
class CAEAGLLayer;
}
class GfxDevice;
struct VorlaDisplaySurfaceBase;
struct VorlaDisplaySurfaceGLES;

// Makes a context current for a scope and tells the engine's GL state cache
// of every switch; the previous context is current again on leaving. A null
// context (and a Metal record) switches nothing.
class EAGLContextSetCurrentAutoRestore
{
public:
    explicit EAGLContextSetCurrentAutoRestore(eagl::EAGLContext* context);
    explicit EAGLContextSetCurrentAutoRestore(const VorlaDisplaySurfaceBase* surface);
    ~EAGLContextSetCurrentAutoRestore();
    EAGLContextSetCurrentAutoRestore(const EAGLContextSetCurrentAutoRestore&) = delete;
    EAGLContextSetCurrentAutoRestore& operator=(const EAGLContextSetCurrentAutoRestore&) = delete;

private:
    // Off the real device's thread, the device taken over for the scope: a
    // render thread must not use the context while this thread has it.
    GfxDevice* m_Owner;
    eagl::EAGLContext* m_Old;
    eagl::EAGLContext* m_New;
};

// The client device's render thread owns the real device and its context,
// and this thread does not: the frame is recorded, not drawn, here.
bool RenderThreadOwnsContextGLES();

// The bound GL_RENDERBUFFER gets the layer's storage; with no layer it loses it.
bool AllocateRenderBufferStorageFromEAGLLayer(eagl::EAGLContext* context, uikit::CAEAGLLayer* layer);
void DeallocateRenderBufferStorageFromEAGLLayer(eagl::EAGLContext* context);

// Sets the capability flags once the device is up: all three under OpenGL
// ES 3, by extension under OpenGL ES 2.
void InitRenderingGLES();

void CreateSystemRenderingSurfaceGLES(VorlaDisplaySurfaceGLES* surface);
void DestroySystemRenderingSurfaceGLES(VorlaDisplaySurfaceGLES* surface);
// The render-size colour texture (only when it differs from the screen's)
// and the MSAA colour buffer (only with more than one sample).
void CreateRenderingSurfaceGLES(VorlaDisplaySurfaceGLES* surface);
void DestroyRenderingSurfaceGLES(VorlaDisplaySurfaceGLES* surface);
void CreateSharedDepthbufferGLES(VorlaDisplaySurfaceGLES* surface);
void DestroySharedDepthbufferGLES(VorlaDisplaySurfaceGLES* surface);

// The engine's colour and depth handles on the framebuffer it renders into,
// and the system handles when it renders somewhere else first; registered
// with the current context's framebuffer cache. No context switch.
void CreateVorlaRenderBuffersGLES(VorlaDisplaySurfaceGLES* surface);
void DestroyVorlaRenderBuffersGLES(VorlaDisplaySurfaceGLES* surface);

void PreparePresentGLES(VorlaDisplaySurfaceGLES* surface);
void PresentGLES(VorlaDisplaySurfaceGLES* surface);
void StartFrameRenderingGLES(VorlaDisplaySurfaceGLES* surface);
void EndFrameRenderingGLES(VorlaDisplaySurfaceGLES* surface);

// The framebuffer bound for reading, of the main display's frame size, as
// RGBA8 rows bottom row first (what a screenshot captures). False without a
// GL device or a main display record.
bool VorlaReadBoundFramebuffer(std::vector<uint8_t>& rgba, int& width, int& height);
