#pragma once
// Storage-format questions whose answer depends on the active device.
// Main thread, or the thread that owns the device.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/TextureFormat.h"

// True for a block-compressed format the capability record does not list
// as supported: its data must be decoded on the CPU before upload.
bool NeedToDecompressTextureFormat(TextureFormat format);
// Whether pixels can be read back into the format on that renderer.
bool IsSupportedReadPixelsFormat(TextureFormat format, GfxDeviceRenderer renderer);
