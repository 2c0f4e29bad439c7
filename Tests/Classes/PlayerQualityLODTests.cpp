// The whole player on the built data folder: the quality level chosen at
// start-up sets the LOD group manager's bias and maximum level that culling
// reads.
#include "Classes/VorlaAppController.h"
#include "Runtime/Graphics/LODGroupManager.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Tests/Classes/ShellProcessTestSupport.h"
#include "Tests/Support/PlayerFrames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace playerscene;

namespace
{
class LODAskingController : public VorlaAppController
{
public:
    void repaintDisplayLink() override
    {
        // The base class runs first, so the values are compared after the second frame's work is
        // done.
        VorlaAppController::repaintDisplayLink();
        if (++ticks != 2)
            return;
        QualitySettings* quality = GetQualitySettingsPtr();
        LODGroupManager* lod = GetLODGroupManagerPtr();
        // Stays false when either manager is missing; the printed line shows which one it was.
        bool same = false;
        if (quality != nullptr && lod != nullptr)
        {
            const auto& level = quality->GetCurrent();
            // The larger limit wins: a level that allows 0 in a build stripped to 1 gives 1.
            const int maximum = std::max(level.maximumLODLevel, quality->GetStrippedMaximumLODLevel());
            // The bias is compared exactly, so any scaling between the quality level and the
            // manager would show.
            same = lod->lodBias == level.lodBias && lod->maximumLODLevel == static_cast<uint32_t>(maximum);
        }
        std::fprintf(stderr, "quality=%d lod=%d same=%d\n", quality != nullptr ? 1 : 0, lod != nullptr ? 1 : 0, same ? 1 : 0);
    }
    int ticks = 0;
};
} // namespace

// Needs both a clean exit and the printed line, so a run that ends before its second frame fails
// too.
TEST(PlayerQualityLODDeathTest, TheStartUpQualityLevelSetsTheLODManager)
{
    EXPECT_EXIT(std::exit(RunBuiltPlayerHere(*new LODAskingController(), 3)), ::testing::ExitedWithCode(0), "quality=1 lod=1 same=1\n");
}
