#pragma once
// The keys of the constant buffers the device fills itself (single-pass
// stereo, per-draw information), stored in the buffers' records: the
// expected byte size in the high half, the buffer name's id in the low half.

#include "Runtime/GfxDevice/SinglePassStereoSupport.h"

// Ordered start-up, order 1 (after the property names); no clean-up.
void InitializeGlobalCBKeys(void* = nullptr);
