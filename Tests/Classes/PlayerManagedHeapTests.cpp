// The booted player in its steady state makes no managed objects: a box or a
// string a frame fills the collected heap between collections, and the
// resident memory rises with it over a long run. The product's screens make
// a few boxes a frame, which the collector must take back before they fill
// more than a few MiB of fresh heap.
#include "Classes/VorlaAppController.h"
#include "Platform/ManagedRuntime/DravikGC.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Platform/CoreBluetooth/SimulatedMeters.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/UI/UIGeometryJobs.h"
#include "Runtime/WebScripting/WebScripting.h"
#include "Tests/Classes/ShellProcessTestSupport.h"
#include "Tests/Support/PlayerFrames.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace playerscene;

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

// The product's frames, each with 2048 boxes of 32 bytes more (64 KiB, a
// stand-in for a screen busier than the idle ones), over 400 frames: 25 MiB
// of garbage, many times what a collection waits for and well under the
// room a heap expanded up front would have left.
constexpr int kWatchedFrames = 400;
constexpr int kBoxesPerFrame = 2048;

__attribute__((noinline)) void MakeBoxes(int count)
{
    DravikClass* int32 = dravik_class_from_name(dravik_get_corlib(), "System", "Int32");
    for (int i = 0; i < count; ++i)
        dravik_value_box(int32, &i);
}

class GarbageWatchingController : public VorlaAppController
{
public:
    void repaintDisplayLink() override
    {
        VorlaAppController::repaintDisplayLink();
        ++ticks;
        if (ticks < kSettleFrames)
            return;
        const int64_t used = dravik_gc_get_used_size();
        if (ticks == kSettleFrames)
        {
            usedAtSettle = peakUsed = used;
            heapAtSettle = dravik_gc_get_heap_size();
            objectsAtSettle = dravik_gc_get_allocated_objects();
        }
        peakUsed = std::max(peakUsed, used);
        if (ticks == kSettleFrames + kWatchedFrames)
        {
            const uint64_t made = dravik_gc_get_allocated_objects() - objectsAtSettle;
            std::fprintf(stderr, "product frames: %llu managed objects of their own a frame; in use rose by %lld MiB, the heap by %lld MiB\n",
                         static_cast<unsigned long long>(made / kWatchedFrames - kBoxesPerFrame),
                         static_cast<long long>((peakUsed - usedAtSettle) >> 20),
                         static_cast<long long>((dravik_gc_get_heap_size() - heapAtSettle) >> 20));
            return;
        }
        MakeBoxes(kBoxesPerFrame);
    }
    int ticks = 0;
    int64_t usedAtSettle = 0;
    int64_t heapAtSettle = 0;
    int64_t peakUsed = 0;
    uint64_t objectsAtSettle = 0;
};
// Two meters whose readings never change, advertising every 0.1 s: the home
// screen shows their cards from the first scan at 1 s on. The splash over it
// keeps its colour 5 s and fades for 1 s more (a colour and a wait object
// every 3 frames), gone by frame 370 of the frame clock. In the 120 frames
// from 400 the home manager sets no text (they already say it) and the
// canvas rebuilds no batch, so nothing is uploaded. A frame that delivers no
// meter report makes no managed object at all; the plug-in's handling of a
// report (each logged twice through Debug.Log, with its script stack trace)
// makes its own, which are printed, not checked.
constexpr const char* kIdleMeters = "meter anemometer\n  number 0000D431\n  label AN-200\n  model 2\n"
                                    "  reading 0 velocity 5.25 flow 120.5 temp 25 rh 50\n"
                                    "meter anemometer\n  number 0001E240\n  label AN-300\n  model 3\n  flags 09\n"
                                    "  reading 0 velocity 3.40 flow 80.0 temp 77 rh 40 co2 650\n";
constexpr int kIdleFrom = 400;
constexpr int kIdleFrames = 120;

class IdleHomeController : public VorlaAppController
{
public:
    void repaintDisplayLink() override
    {
        // Messages queued by now are delivered in this frame's player loop.
        const bool reports = WebScripting::Get().GetQueuedMessageCount() != 0;
        const uint64_t objectsBefore = dravik_gc_get_allocated_objects();
        VorlaAppController::repaintDisplayLink();
        ++ticks;
        const uint64_t made = dravik_gc_get_allocated_objects() - objectsBefore;
        if (ticks > kIdleFrom && ticks <= kIdleFrom + kIdleFrames)
        {
            if (reports)
            {
                ++reportFrames;
                reportObjects += made;
            }
            else
                quietObjects += made;
        }
        if (ticks == kIdleFrom)
        {
            uploads = Mesh::GetUploadCount();
            rebuilds = UI::GetCanvasBatchRebuildCount();
            GameObject* card0 = Named("Card0");
            GameObject* card1 = Named("Card1");
            cardsShown = rebuilds > 0 && card0 != nullptr && card1 != nullptr && card0->IsActive() && card1->IsActive();
        }
        if (ticks == kIdleFrom + kIdleFrames)
            std::fprintf(stderr,
                         "idle home, cards shown %s: %llu managed objects in frames without reports, %llu batch rebuilds in %d frames; "
                         "%llu objects in %d frames with reports\n",
                         cardsShown ? "yes" : "no", static_cast<unsigned long long>(quietObjects),
                         static_cast<unsigned long long>(UI::GetCanvasBatchRebuildCount() - rebuilds), kIdleFrames,
                         static_cast<unsigned long long>(reportObjects), reportFrames);
        if (ticks == kIdleFrom + kIdleFrames)
            std::fprintf(stderr, "idle home: %llu meshes uploaded (%llu before) and %llu managed objects made in %d frames without reports\n",
                         static_cast<unsigned long long>(Mesh::GetUploadCount() - uploads), static_cast<unsigned long long>(uploads),
                         static_cast<unsigned long long>(quietObjects), kIdleFrames - reportFrames);
    }
    int ticks = 0;
    uint64_t uploads = 0;
    uint64_t rebuilds = 0;
    uint64_t quietObjects = 0;
    uint64_t reportObjects = 0;
    int reportFrames = 0;
    bool cardsShown = false;
};

int RunIdleHome()
{
    setenv("HOME", MakeTestFolder("idle-home").c_str(), 1);
    corebluetooth::MetersConfig meters;
    std::string error;
    if (!corebluetooth::ParseMetersFile(kIdleMeters, meters, error))
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    // One display-link frame is 1/60 s for the engine, the timers and the meters.
    UseHeadlessClock(true);
    SetTimeSinceStartupFunction(&ClockSeconds);
    corebluetooth::SimulatedMeters::Install(meters);
    return RunPlayerHere("", shellprocesstest::ProductBundle(), *new IdleHomeController(), kIdleFrom + kIdleFrames + 1);
}
} // namespace

// The cards were drawn before the watched frames (the canvas did build
// batches by then, checked in the same run). Reports come every 6th frame
// from each meter: fewer than half the watched frames. No watched frame
// builds a batch: a canvas marked without a change keeps the batches it
// has. The quiet frames' objects must stay under ten.
TEST(PlayerManagedHeapDeathTest, IdleHomeScreenFramesWithoutReportsMakeAlmostNoObject)
{
    EXPECT_EXIT(std::exit(RunIdleHome()), ::testing::ExitedWithCode(0),
                "idle home, cards shown yes: [0-9] managed objects in frames without reports, 0 batch rebuilds in 120 "
                "frames; [0-9]+ objects in ([1-9]|[1-5][0-9]) frames with reports\n");
}

// The same idle screen, held to none: a frame that delivers no report sets
// no text, so it neither uploads a mesh nor makes a managed object.
TEST(PlayerManagedHeapDeathTest, IdleHomeScreenRebuildsNoBatchAndQuietFramesMakeNoObject)
{
    EXPECT_EXIT(std::exit(RunIdleHome()), ::testing::ExitedWithCode(0),
                "0 batch rebuilds in 120 frames;.*\nidle home: 0 meshes uploaded \\([1-9][0-9]* before\\) and 0 managed "
                "objects made in [0-9]+ frames without reports\n");
}

TEST(PlayerManagedHeapDeathTest, FramesAfterStartUpMakeNoManagedObjects)
{
    EXPECT_EXIT(std::exit(RunBuiltPlayerHere(*new AllocationCountingController(), kSettleFrames + kCountedFrames + 1)),
                ::testing::ExitedWithCode(0), "managed objects made in 100 frames: 0\n");
}

// At most 15 MiB above the settled frame, the heap's part in use and the heap
// itself, while 25 MiB of garbage goes by.
TEST(PlayerManagedHeapDeathTest, ProductFramesGarbageIsTakenBackWithinAFewMiB)
{
#if defined(__SANITIZE_ADDRESS__)
    // Under the address sanitizer the conservative collector takes back
    // almost none of the boxes (24 MiB of 25 stay in use): a figure of that
    // build, like its speed, not of the collector's; the plain build checks it.
    GTEST_SKIP() << "heap figures are not those of the product under the address sanitizer";
#endif
    EXPECT_EXIT(std::exit(RunPlayerHere("", shellprocesstest::ProductBundle(), *new GarbageWatchingController(),
                                        kSettleFrames + kWatchedFrames + 1)),
                ::testing::ExitedWithCode(0),
                "a frame; in use rose by ([0-9]|1[0-5]) MiB, the heap by ([0-9]|1[0-5]) MiB\n");
}
