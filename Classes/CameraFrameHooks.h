#pragma once
// Where the capture controller hands each camera frame: the engine's camera
// texture installs itself here. Until then frames are sampled but go to
// nobody. Main thread.

#include "Runtime/Utilities/Seam.h"

#include <cstdint>

struct CameraFrameHooks
{
    // VorlaDidCaptureVideoFrame: the frame's native texture (GL name or
    // MTLTexture object) and the camera texture's record given at creation.
    // Null: nothing.
    void (*didCaptureVideoFrame)(uintptr_t texture, void* userData);
};
void SetCameraFrameHooks(const CameraFrameHooks& hooks);
const CameraFrameHooks& GetCameraFrameHooks();
