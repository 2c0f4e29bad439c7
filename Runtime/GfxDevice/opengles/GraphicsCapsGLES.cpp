#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"

GraphicsCapsGLES& GetGraphicsCapsGLES()
{
    static GraphicsCapsGLES s_Caps;
    return s_Caps;
}
