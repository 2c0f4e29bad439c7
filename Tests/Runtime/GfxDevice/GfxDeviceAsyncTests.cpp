/*
 * Checks two sides of async commands: how a device runs a set of scratches, and how the threaded
 * client gives up their shared argument. In the first test a slow job stands behind a fence, and
 * each scratch notes what it saw when it was run. The second looks at the command waiting in the
 * ring and then drains it, so the release can be seen before and after.
 */
#include "GfxDeviceClientTestSupport.h"

#include "Runtime/GfxDevice/GfxDeviceAsyncCommand.h"
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Jobs/JobQueue.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace
{
// Counts through a pointer to the test's atomic, because the object itself is gone when the count
// is read.
struct CountedArg : GfxDeviceAsyncCommand::Arg
{
    explicit CountedArg(std::atomic<int>* destroyed) : Arg(kMemGfxDevice), destroyed(destroyed) {}
    ~CountedArg() override { ++*destroyed; }
    std::atomic<int>* destroyed;
};

struct OrderScratch : GfxDeviceAsyncCommand::ArgScratch
{
    OrderScratch() : ArgScratch(kMemGfxDevice) {}
    std::vector<int>* order = nullptr;
    int id = 0;
    GfxDevice* sawDevice = nullptr;
    bool sawFenceDone = false;
    int cleanups = 0;
    void ThreadedCleanup() override
    {
        // Calls the base version as well, so that the override adds a count without replacing the
        // normal clean-up.
        ++cleanups;
        ArgScratch::ThreadedCleanup();
    }
};

std::atomic<bool> g_FenceJobRan{false};
void FenceJob(void*)
{
    // The delay makes a run that did not wait for the fence show up as sawFenceDone being false.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    g_FenceJobRan = true;
}
} // namespace

// The jobs run after the fence, in order, with the device set for each and
// forgotten afterwards; the fence stays for its owner to clear.
TEST(GfxDeviceAsync, ExecuteAsyncWaitsForTheFenceAndRunsEachScratchWithTheDevice)
{
    CreateJobQueue("Test Jobs", "Test Worker", 2);
    GfxDeviceRecording device(kGfxRendererMetal, 64, 32);
    std::vector<int> order;
    OrderScratch scratches[3];
    GfxDeviceAsyncCommand::ArgScratch* pointers[3];
    for (int i = 0; i < 3; ++i)
    {
        scratches[i].order = &order;
        scratches[i].id = i;
        pointers[i] = &scratches[i];
    }
    std::atomic<int> destroyed{0};
    CountedArg arg(&destroyed);
    g_FenceJobRan = false;
    JobFence fence;
    ScheduleJobInternal(fence, &FenceJob, nullptr);
    device.ExecuteAsync(3, [](GfxDeviceAsyncCommand::ArgScratch* s, const GfxDeviceAsyncCommand::Arg*) {
        OrderScratch& scratch = *static_cast<OrderScratch*>(s);
        // The vector has no lock, so this relies on the scratches being run one after another.
        scratch.order->push_back(scratch.id);
        scratch.sawDevice = scratch.device;
        scratch.sawFenceDone = g_FenceJobRan.load();
    }, pointers, &arg, fence);
    // Read straight after the call, so ExecuteAsync must have run the scratches before it
    // returned.
    EXPECT_EQ((std::vector<int>{0, 1, 2}), order);
    for (const OrderScratch& scratch : scratches)
    {
        EXPECT_EQ(&device, scratch.sawDevice);
        EXPECT_TRUE(scratch.sawFenceDone);
        EXPECT_EQ(1, scratch.cleanups);
        EXPECT_EQ(nullptr, scratch.device);
    }
    EXPECT_FALSE(fence.IsEmpty()) << "waited for, not cleared";
    CompleteFenceInternal(fence);
    DestroyJobQueue();
}

// The render thread drops the shared argument's reference once the commands
// before the release have run.
TEST(GfxDeviceAsync, TheThreadedClientReleasesTheArgumentOnTheRenderThread)
{
    std::atomic<int> destroyed{0};
    // On the heap because the release destroys it. The test must not delete it, nor use it after
    // the drain.
    CountedArg* arg = VORLA_NEW(CountedArg, kMemGfxDevice)(&destroyed);
    ClientHarness harness(kGfxThreadingModeThreaded, kGfxCreateDeviceNoWorker, NewRecordingDevice());
    harness.Client().ReleaseAsyncCommandHeader(arg);
    EXPECT_EQ(0, destroyed.load()) << "nothing before the render thread runs the command";
    EXPECT_EQ(10054, harness.RingAt<int32_t>(0));
    // The argument travels as a bare pointer at byte 8 of the ring.
    EXPECT_EQ(static_cast<void*>(arg), harness.RingAt<void*>(8));
    harness.Drain();
    EXPECT_EQ(1, destroyed.load());
}
