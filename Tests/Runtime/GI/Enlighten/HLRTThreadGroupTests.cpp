// The GI kit's worker threads: the thread-count rule, one batch run across
// all workers, and a restart after Shutdown.
#include "Runtime/GI/Enlighten/HLRTThreadGroup.h"

#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>


TEST(HLRTThreadGroup, ThreadCountFollowsTheCPUUsageRule)
{
    struct Case
    {
        int usage, processors, threads;
    };
    // The share is rounded down and never falls below one thread: 33% of 8 is 2.64, which gives 2.
    // Usage beyond 0 to 100 counts as the nearer end, so 250% of 6 gives 6, and even 0 processors
    // give 1.
    const Case cases[] = {{0, 4, 1}, {-20, 8, 1}, {100, 6, 6}, {250, 6, 6}, {25, 4, 1},
                          {50, 4, 2}, {75, 4, 3}, {33, 8, 2}, {100, 1, 1}, {100, 0, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(c.threads, ThreadCountForCPUUsage(c.usage, c.processors)) << c.usage << "% of " << c.processors;
}

TEST(HLRTThreadGroup, RunWaitsForEveryWorkerAndShutdownThenInitStartsFreshThreads)
{
    LogCapture log;
    HLRTThreadGroup* group = HLRTThreadGroup::Create(3);
    EXPECT_EQ(3, group->GetNumThreads());
    EXPECT_FALSE(log.Contains("worker threads"));
    group->Init();
    Enlighten::TaskProcessor tasks[3];
    for (int batch = 0; batch < 20; ++batch)
        group->Run(tasks, "batch");
    group->Shutdown();
    group->Init();
    group->Run(tasks, "batch");
    group->Release();
    // Create logs nothing. Each of the two Init calls logs one setup line and three thread lines,
    // hence 2 and 6.
    EXPECT_EQ(2u, log.Count("Setting up 3 worker threads for Enlighten.\n"));
    EXPECT_EQ(6u, log.Count("  Thread -> id: "));
    EXPECT_EQ(6u, log.Count("-> priority: 1 \n"));
}
