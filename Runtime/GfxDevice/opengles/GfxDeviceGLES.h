#pragma once
// The OpenGL ES device (renderers 8, 11 and 17, always direct). Its
// creation, its contexts and the call wrapper are its own; the drawing,
// texture, framebuffer and render-state families are still the recording
// device's, which it derives from until they exist. The thread that owns
// the GL context only.

#include "Runtime/GfxDevice/GfxDeviceRecording.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"

class GfxContextGLES;

// The level the device was asked for at creation (GfxDeviceLevelGL).
extern int g_RequestedGLLevel;

class GfxDeviceGLES : public GfxDeviceRecording
{
public:
    // No GL call: the context layer is made by Init.
    GfxDeviceGLES();
    ~GfxDeviceGLES() override;

    // Makes the shell's context current, loads the entry points and the
    // capabilities (which may lower the level) and makes the engine's
    // context the master. False when the shell has no context to render
    // with.
    bool Init(int level);

    // Handle 1 is the engine's own context; any other is a plug-in's.
    void SetActiveContext(void* context) override;
    void AcquireThreadOwnership() override;
    void ReleaseThreadOwnership() override;
    void FinishRendering() override;

    ApiGLES& GetApi() { return m_Api; }
    GfxContextGLES* GetContext() { return m_Context; }

    // --- Frames, contexts, presentation, buffers, debug names (GfxDeviceGLES.cpp)

    // --- Render state, programs, matrices and draw calls (GfxDeviceGLESState.cpp)

    // --- Framebuffers and render surfaces (GfxDeviceGLESSurfaces.cpp, FrameBufferGLES)

    // --- Texture records, uploads, copies, read-back and blits (GfxDeviceGLESTextures.cpp, TexturesGLES)

    // --- Compute, random-write targets, barriers and skinning (GfxDeviceGLESCompute.cpp, ComputeGLES)

private:
    ApiGLES m_Api;
    GfxContextGLES* m_Context = nullptr;

    // --- Device core members

    // --- Render-state members

    // --- Framebuffer members

    // --- Texture members

    // --- Compute and skinning members
};

// The factory device creation calls for the OpenGL ES renderers: renderer
// 8 gives level 1, 11 level 4 or the shell's selected API minus one (2 to
// 5), 17 level 12. Null when the device cannot start.
GfxDevice* CreateGLESGfxDevice(GfxDeviceRenderer renderer);
// The device level a renderer gets with the shell's selected API.
int GLESDeviceLevelForRenderer(GfxDeviceRenderer renderer, int selectedAPI);
// Makes device creation use CreateGLESGfxDevice (at start-up).
void InstallGLESGfxDevice();
