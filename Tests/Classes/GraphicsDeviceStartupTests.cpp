#include "Classes/VorlaAppController.h"
#include "Runtime/GfxDevice/GfxDeviceRecording.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Misc/PlayerLoopCallbacks.h"
#include "Runtime/Scripting/Bindings/ScriptingPlatformHooks.h"
#include "Tests/Classes/ShellProcessTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace
{
// Reports what the running player's graphics device looks like on one tick.
class DeviceReportingController : public VorlaAppController
{
public:
    void repaintDisplayLink() override
    {
        VorlaAppController::repaintDisplayLink();
        if (++ticks != 30)
            return;
        GfxDevice& device = GetGfxDevice();
        const GfxDeviceRecording& recording = static_cast<const GfxDeviceRecording&>(device);
        std::fprintf(stderr, "renderer=%d mode=%d direct=%d backbuffer=%d lateStep=%d textureMap=%d devicePresents=%d shellPresents=%d maxTextureSize=%d\n",
                     int(device.GetRenderer()), int(GetGfxThreadingMode()), GetUncheckedRealGfxDevice() == &device ? 1 : 0,
                     device.IsRenderingToBackBuffer() ? 1 : 0,
                     gPlayerLoopCallbacks.PreLateUpdate.EndGraphicsJobsLate != nullptr ? 1 : 0,
                     TextureIdMap::IsInitialized() ? 1 : 0, recording.GetPresentCount(), presentCount(),
                     GetScriptingPlatformHooks().maxTextureSize());
    }
    int ticks = 0;
};

void BootRunAndReportTheDevice()
{
    shellprocesstest::PrepareProcess();
    DeviceReportingController* controller = new DeviceReportingController();
    const int status = shellprocesstest::RunApplication(*controller, 40);
    std::fprintf(stderr, "after the run: device=%d\n", IsGfxDevice() ? 1 : 0);
    exit(status);
}

// The shell's OpenGL ES API gives renderer 8 or 11, direct, on the back
// buffer; every frame the device presents reaches the shell's present step,
// which lets the silent first frame go without presenting it. The script
// layer's SystemInfo.maxTextureSize reads the capability record.
TEST(GraphicsDeviceStartupDeathTest, PlayerDrawsOnTheDeviceItCreatedAndDestroysItAtTheEnd)
{
    EXPECT_EXIT(BootRunAndReportTheDevice(), ::testing::ExitedWithCode(0),
                "renderer=(8|11) mode=0 direct=1 backbuffer=1 lateStep=1 textureMap=1 devicePresents=32 shellPresents=31 maxTextureSize=4096\n"
                "(.|\n)*after the run: device=0");
}
} // namespace
