/*
 * Feeds command lines through SetupArgv and ParseGfxDeviceArgs and checks the threading mode that
 * results. The switches have a fixed precedence that does not follow their position: with
 * "-force-gfx-mt -force-gfx-direct" the result is 0, the value of the direct switch, not 2. Upper
 * case is accepted, and without a threading switch the mode is 6.
 */
#include "Runtime/Misc/PlayerGfxDevice.h"

#include "Runtime/Utilities/Argv.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
TEST(PlayerGfxDevice, ThreadingSwitchesPickTheFirstPresentInTheirOrder)
{
    struct Case
    {
        std::vector<const char*> arguments;
        int mode;
    };
    const Case cases[] = {
        { {}, 6 },
        { { "-force-gfx-direct" }, 0 },
        { { "-force-gfx-st" }, 1 },
        { { "-FORCE-GFX-MT" }, 2 },
        { { "-force-gfx-mt", "-force-gfx-direct" }, 0 },
        { { "-force-gfx-mt", "-force-gfx-st" }, 1 },
        { { "-batchmode" }, 6 },
    };
    for (const Case& c : cases)
    {
        std::vector<const char*> argv = { "vorla-player" };
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        // Each case replaces the command line with pointers into a local vector, which must stay
        // alive until the parse is done.
        SetupArgv(int(argv.size()), argv.data());
        ParseGfxDeviceArgs();
        EXPECT_EQ(GetRequestedGfxThreadingMode(), c.mode) << c.arguments.size();
    }
    // The command line keeps the pointer: leave one that outlives the test.
    static const char* none[] = { "vorla-player" };
    SetupArgv(1, none);
    ParseGfxDeviceArgs();
}
} // namespace
