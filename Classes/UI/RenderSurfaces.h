#pragma once
// The shell's readers of the engine settings that shape the display
// surfaces, the OpenGL ES capability flags set at graphics start, and the
// context functions the display records are made with. Rendering thread.

#include <cstdint>

namespace eagl
{
class EAGLContext;
}
namespace mtl
{
class MTLTexture;
}
struct RenderSurfaceBase;
struct RenderSurfaceDesc;
struct VorlaDisplaySurfaceMTL;

// Set once at graphics start.
extern bool _supportsMSAA;
extern bool _supportsDiscard;
extern bool _supportsPackedStencil;

class GfxFramebufferGLES;
// The framebuffer manager of the current GL context; null without a GL device.
GfxFramebufferGLES* VorlaCurrentFramebufferGLES();

inline bool VorlaSupportsMSAA()
{
    return _supportsMSAA;
}

extern "C" {
// Player settings "disableDepthAndStencilBuffers" and "metalFramebufferOnly".
int VorlaDisableDepthAndStencilBuffers();
int VorlaMetalFramebufferOnly();
// The current quality level's anti-aliasing (else the default), within 0 .. 4.
int VorlaGetDesiredMSAASampleCount(int defaultCount);
// 1 when the active colour space is linear.
int VorlaGetSRGBRequested();
// 1 when the active colour gamut is the wide one.
int VorlaGetWideColorRequested();

// The engine's handle on a GL texture or renderbuffer the shell made (0 for
// the one it lacks), made when null and updated in place otherwise. Without
// a GL device the handle is returned as it is.
RenderSurfaceBase* VorlaCreateExternalSurfaceGLES(RenderSurfaceBase* surface, bool isColor, uint32_t texture,
                                                  uint32_t renderbuffer, uint32_t glFormat, const RenderSurfaceDesc& desc);
// The engine's handle on Metal textures the shell made, made when null and
// updated in place otherwise; the handle holds its own references. The
// colour form adds the resolve texture and the display whose drawable the
// device acquires when it first renders into the surface. Without a Metal
// device the handle is returned as it is.
RenderSurfaceBase* VorlaCreateExternalSurfaceMTL(RenderSurfaceBase* surface, bool isColor, mtl::MTLTexture* texture,
                                                 const RenderSurfaceDesc& desc);
RenderSurfaceBase* VorlaCreateExternalColorSurfaceMTL(RenderSurfaceBase* surface, mtl::MTLTexture* texture,
                                                      mtl::MTLTexture* resolveTexture, const RenderSurfaceDesc& desc,
                                                      VorlaDisplaySurfaceMTL* display);
RenderSurfaceBase* VorlaCreateExternalDepthSurfaceMTL(RenderSurfaceBase* surface, mtl::MTLTexture* depthTexture,
                                                      mtl::MTLTexture* stencilTexture, const RenderSurfaceDesc& desc);
// A placeholder for a buffer the engine cannot address; an existing handle
// is reset in place (its texture deleted first). Null for an API other than
// OpenGL ES or Metal when no handle is given.
RenderSurfaceBase* VorlaCreateDummySurface(RenderSurfaceBase* surface, bool isColor, const RenderSurfaceDesc& desc);
// Null does nothing.
void VorlaDestroyExternalSurface(RenderSurfaceBase* surface);
// Lets the GPU finish with buffers that go away.
void VorlaDisableRenderBuffers(RenderSurfaceBase* color, RenderSurfaceBase* depth);
// A null colour binds a depth-only target.
void VorlaSetRenderTarget(RenderSurfaceBase* color, RenderSurfaceBase* depth);
// Draws the source colour over the system buffers of a display.
void VorlaBlitToBackbuffer(RenderSurfaceBase* source, RenderSurfaceBase* systemColor, RenderSurfaceBase* systemDepth);

// The registered screenshot-capture module's: never pending without one.
bool VorlaIsCaptureScreenshotRequested();
void VorlaCaptureScreenshot();

// With a parent: its API and share group; without: a context of api alone.
eagl::EAGLContext* VorlaCreateContextEAGL(eagl::EAGLContext* parent, int api);
void VorlaMakeCurrentContextEAGL(eagl::EAGLContext* context);
eagl::EAGLContext* VorlaGetCurrentContextEAGL();
// The engine's data context, the one made at API selection.
eagl::EAGLContext* VorlaGetDataContextGLES();
}
