#include "Classes/UI/RenderSurfaces.h"

#include "Classes/VorlaAppController.h"
#include "Platform/EAGL/EAGLContext.h"
#include "Runtime/Core/Modules/ICaptureScreenshot.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/SystemInfo.h"

#include <algorithm>

bool _supportsMSAA = false;
bool _supportsDiscard = false;
bool _supportsPackedStencil = false;

extern "C" {
int VorlaDisableDepthAndStencilBuffers()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr && settings->disableDepthAndStencilBuffers ? 1 : 0;
}

int VorlaMetalFramebufferOnly()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr && settings->metalFramebufferOnly ? 1 : 0;
}

int VorlaGetDesiredMSAASampleCount(int defaultCount)
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    const int count = quality != nullptr && !quality->GetQualitySettings().empty() ? quality->GetCurrent().antiAliasing
                                                                                    : defaultCount;
    return std::clamp(count, 0, 4);
}

int VorlaGetSRGBRequested()
{
    return GetActiveColorSpace() == 1 ? 1 : 0;
}

int VorlaGetWideColorRequested()
{
    // The fixed device's screen has no wide gamut, so the engine never
    // activates one here.
    return 0;
}

bool VorlaIsCaptureScreenshotRequested()
{
    ICaptureScreenshot* capture = GetICaptureScreenshot();
    return capture != nullptr && capture->IsCaptureScreenshotRequested();
}

void VorlaCaptureScreenshot()
{
    if (ICaptureScreenshot* capture = GetICaptureScreenshot())
        capture->CaptureScreenshot();
}

eagl::EAGLContext* VorlaCreateContextEAGL(eagl::EAGLContext* parent, int api)
{
    if (parent != nullptr)
        return eagl::EAGLContext::InitWithAPI(parent->GetAPI(), parent->GetSharegroup());
    return eagl::EAGLContext::InitWithAPI(static_cast<eagl::EAGLRenderingAPI>(api), nullptr);
}

void VorlaMakeCurrentContextEAGL(eagl::EAGLContext* context)
{
    eagl::EAGLContext::SetCurrentContext(context);
}

eagl::EAGLContext* VorlaGetCurrentContextEAGL()
{
    return eagl::EAGLContext::GetCurrentContext();
}

eagl::EAGLContext* VorlaGetDataContextGLES()
{
    return VorlaGetDataContextEAGL();
}
}
