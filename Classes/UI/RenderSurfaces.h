#pragma once
// The shell's readers of the engine settings that shape the display
// surfaces, the OpenGL ES capability flags set at graphics start, and the
// context functions the display records are made with. Rendering thread.

namespace eagl
{
class EAGLContext;
}

// Set once at graphics start.
extern bool _supportsMSAA;
extern bool _supportsDiscard;
extern bool _supportsPackedStencil;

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
