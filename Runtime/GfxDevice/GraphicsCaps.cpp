#include "Runtime/GfxDevice/GraphicsCaps.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"

namespace
{
GraphicsCaps s_Caps;
}

GraphicsCaps& GetGraphicsCaps()
{
    return s_Caps;
}

bool GraphicsCaps::SupportsGLProgramType(int type) const
{
    for (int i = 0; i < supportedGLProgramTypeCount && i < kMaxSupportedGLProgramTypes; ++i)
    {
        if (supportedGLProgramTypes[i] == type)
            return true;
    }
    return false;
}

void GraphicsCaps::SharedCapsPostInitialize()
{
    GlobalCallbacks::Get().graphicsCapsFinalized.Invoke();
}

void GraphicsCaps::CleanupGraphicsCapsMemory()
{
    s_Caps = GraphicsCaps();
}
