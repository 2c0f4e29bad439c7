#include "Classes/VorlaAppController.h"
#include "Runtime/Networking/WexaManager.h"
#include "Runtime/PluginInterface/PluginInterface.h"
#include "Runtime/VR/PluginInterface/VRDeviceRegistry.h"
#include "Tests/Classes/ShellProcessTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
// Registers a device as a native VR plug-in would, mid-run, and reports
// what the registry and the transport hold.
class VRReportingController : public VorlaAppController
{
public:
    void repaintDisplayLink() override
    {
        VorlaAppController::repaintDisplayLink();
        if (++ticks != 10)
            return;
        const IVorlaVR* vr = static_cast<const IVorlaVR*>(GetVorlaInterfaces()->GetInterfaceSplit(0x3c1feeff22f14e65ull, 0x80ccba4f19682df3ull));
        if (vr != nullptr)
        {
            VorlaVRDeviceDefinition definition = {};
            std::strcpy(definition.deviceName, "Lumen");
            vr->RegisterVRDevice(definition);
            vr->RequestRecreateEyeTexturesBeforeNextUpdate();
        }
        std::fprintf(stderr, "vr=%d list=%d registered=%d transport=%d\n", vr != nullptr ? 1 : 0,
                     GetRegisteredVRDevices() != nullptr ? 1 : 0,
                     GetRegisteredVRDevices() != nullptr ? int(GetRegisteredVRDevices()->size()) : -1,
                     GetWexaManagerPtr() != nullptr ? 1 : 0);
    }
    int ticks = 0;
};

void BootRunAndReportTheVRRegistry()
{
    shellprocesstest::PrepareProcess();
    VRReportingController* controller = new VRReportingController();
    const int status = shellprocesstest::RunApplication(*controller, 20);
    std::fprintf(stderr, "after the run: list=%d transport=%d\n", GetRegisteredVRDevices() != nullptr ? 1 : 0,
                 GetWexaManagerPtr() != nullptr ? 1 : 0);
    exit(status);
}

// The built project enables no VR device, so a plug-in's registration is
// ignored; the ordered clean-up frees the list, and no transport ever exists.
TEST(PlayerVRInterfaceDeathTest, PlayerPublishesTheVRInterfaceAndFreesItsListAtCleanup)
{
    EXPECT_EXIT(BootRunAndReportTheVRRegistry(), ::testing::ExitedWithCode(0),
                "vr=1 list=1 registered=0 transport=0\n(.|\n)*after the run: list=0 transport=0");
}
} // namespace
