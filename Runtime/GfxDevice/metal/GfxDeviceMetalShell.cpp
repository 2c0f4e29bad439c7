/*
 * Instantiates the seam macro for the shell's record of Metal hooks.
 */
#include "Runtime/GfxDevice/metal/GfxDeviceMetalShell.h"

VORLA_DEFINE_SEAM(MetalShellHooks)
