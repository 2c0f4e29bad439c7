#pragma once
// Keys of the constant buffers the device fills itself (single-pass stereo,
// per-draw information): the expected byte size in the high half, the
// buffer name's id in the low half. Made once by the ordered start-up.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

struct StereoGlobalsConstantBuffer
{
    static CbKey kCbKey;
    static CbKey kInternalStereoCbKey;
};

struct StereoEyeIndexConstantBuffer
{
    static CbKey kCbKey;
    static CbKey kInternalStereoCbKeys[2];
};

struct StereoEyeIndicesConstantBuffer
{
    static CbKey kCbKey;
    static CbKey kInternalStereoCbKey;
};

struct DrawCallInfoConstantBuffer
{
    static CbKey kCbKey;
};

// Ordered start-up, order 1 (after the property names).
void InitializeGlobalCBKeys(void* = nullptr);
