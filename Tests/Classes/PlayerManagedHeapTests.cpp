// The booted player in its steady state makes no managed objects: a box or a
// string a frame fills the collected heap between collections, and the
// resident memory rises with it over a long run.
#include "Classes/VorlaAppController.h"
#include "Platform/ManagedRuntime/DravikGC.h"
#include "Tests/Classes/ShellProcessTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace
{
constexpr int kSettleFrames = 60;
constexpr int kCountedFrames = 100;

class AllocationCountingController : public VorlaAppController
{
public:
    void repaintDisplayLink() override
    {
        VorlaAppController::repaintDisplayLink();
        ++ticks;
        if (ticks == kSettleFrames)
            before = dravik_gc_get_allocated_objects();
        if (ticks == kSettleFrames + kCountedFrames)
            std::fprintf(stderr, "managed objects made in %d frames: %llu\n", kCountedFrames,
                         static_cast<unsigned long long>(dravik_gc_get_allocated_objects() - before));
    }
    int ticks = 0;
    uint64_t before = 0;
};

void RunAndCount()
{
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    shellprocesstest::PrepareProcess();
    std::exit(shellprocesstest::RunApplication(*new AllocationCountingController(), kSettleFrames + kCountedFrames + 1));
}
} // namespace

TEST(PlayerManagedHeapDeathTest, FramesAfterStartUpMakeNoManagedObjects)
{
    EXPECT_EXIT(RunAndCount(), ::testing::ExitedWithCode(0), "managed objects made in 100 frames: 0\n");
}
