#pragma once
// What the GL device asks of the shell's contexts: to fetch them and make
// the main one current at creation, to make it current on another thread
// and to let it go again, to present a frame, and to drop them at the end.
// The shell installs the record at start-up; the device calls the
// ContextGLES functions only.

#include <cstdint>

struct BlitFramebufferDrawQuad;

struct ContextGLESHooks
{
    // Makes the shell's rendering context (API 2 or 3) current; false when
    // the shell has no data context. Null: the context current now serves,
    // false when there is none.
    bool (*create)(int api);
    // The rendering context becomes current on the calling thread. Null: nothing.
    void (*acquire)();
    // No context is current afterwards. Null: nothing.
    void (*release)();
    // Null: nothing.
    void (*destroy)();
    // Hands the drawn frame to the shell, which presents it. Null: nothing.
    void (*present)();
};
void SetContextGLESHooks(const ContextGLESHooks& hooks);
const ContextGLESHooks& GetContextGLESHooks();

namespace ContextGLES
{
bool Create(int api);
bool IsValid();
void Destroy();
bool HandleInvalidState(bool* recreated);
void Acquire();
void Release();
void Present();
// The full-screen blit the shell draws its frames to the back buffer with:
// made on first use with opaque alpha, converting to sRGB when the active
// colour space is linear and the device renders sRGB. Dropped by Destroy.
BlitFramebufferDrawQuad& GetBlitFramebuffer();
} // namespace ContextGLES
