#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
