#include "Classes/VorlaAppController.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/Instancing.h"
#include "Runtime/GfxDevice/IntermediateRendererPools.h"
#include "Runtime/PluginInterface/PluginInterface.h"
#include "Tests/Classes/ShellProcessTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace
{
int Pools()
{
    return (InstancedMeshIntermediateRenderer::s_PoolAllocator != nullptr ? 1 : 0) +
           (IndirectMeshIntermediateRenderer::s_PoolAllocator != nullptr ? 1 : 0);
}

// Looks for the graphics interface as a native plug-in would, mid-run.
class InterfaceReportingController : public VorlaAppController
{
public:
    void repaintDisplayLink() override
    {
        VorlaAppController::repaintDisplayLink();
        if (++ticks != 10)
            return;
        const IVorlaGraphics* graphics =
            static_cast<const IVorlaGraphics*>(GetVorlaInterfaces()->GetInterface(kIVorlaGraphicsGUID));
        std::fprintf(stderr, "graphics=%d renderer=%d pools=%d caps=%d\n", graphics != nullptr ? 1 : 0,
                     graphics != nullptr ? int(graphics->GetRenderer()) : -1, Pools(),
                     GlobalCallbacks::Get().graphicsCapsFinalized.IsRegistered(Instancing::OnGraphicsCapsChanged) ? 1 : 0);
    }
    int ticks = 0;
};

void BootRunAndReportTheInterface()
{
    shellprocesstest::PrepareProcess();
    InterfaceReportingController* controller = new InterfaceReportingController();
    const int status = shellprocesstest::RunApplication(*controller, 20);
    std::fprintf(stderr, "after the run: graphics=%d pools=%d caps=%d\n",
                 GetVorlaInterfaces()->GetInterface(kIVorlaGraphicsGUID) ? 1 : 0, Pools(),
                 GlobalCallbacks::Get().graphicsCapsFinalized.IsRegistered(Instancing::OnGraphicsCapsChanged) ? 1 : 0);
    exit(status);
}

// The OpenGL ES device tells plug-ins its renderer: 11, since the built
// project asks for OpenGL ES 3 first.
TEST(PluginInterfaceStartupDeathTest, PlayerRegistersTheGraphicsInterfaceForItsRun)
{
    EXPECT_EXIT(BootRunAndReportTheInterface(), ::testing::ExitedWithCode(0),
                "graphics=1 renderer=11 pools=2 caps=1\n(.|\n)*after the run: graphics=0 pools=0 caps=0");
}
} // namespace
