#include "Tests/Platform/ManagedRuntime/DravikTestSupport.h"

#include "Platform/ManagedRuntime/DravikMonitor.h"

#include <atomic>
#include <thread>
#include <vector>

namespace
{
using ThreadingTests = DravikTest;

TEST_F(ThreadingTests, MonitorExcludesOtherThreadsAndIsReentrant)
{
    DravikObject* gate = &dravik_string_new("gate")->object;
    uint32_t handle = dravik_gchandle_new(gate, false);
    int counter = 0;
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([&] {
            dravik_thread_attach(dravik_get_root_domain());
            DravikObject* g = dravik_gchandle_get_target(handle);
            for (int i = 0; i < 2000; ++i)
            {
                dravik_monitor_enter(g);
                dravik_monitor_enter(g);
                int seen = counter;
                std::this_thread::yield();
                counter = seen + 1;
                dravik_monitor_exit(g);
                dravik_monitor_exit(g);
            }
        });
    for (std::thread& w : workers)
        w.join();
    EXPECT_EQ(counter, 8000);
    EXPECT_FALSE(dravik_monitor_is_entered(gate));
    EXPECT_TRUE(dravik_monitor_try_enter(gate, 0));
    EXPECT_TRUE(dravik_monitor_is_entered(gate));
    dravik_monitor_exit(gate);
    dravik_gchandle_free(handle);
}

void ExitUnowned(DravikObject* o)
{
    dravik_monitor_exit(o);
}
const DravikMethodDefinition kMethods[] = {
    {"ExitUnowned", "System.Void", "System.Object", kDravikMethodPublic | kDravikMethodStatic,
     DravikThunkFor<&ExitUnowned>},
};
const DravikClassDefinition kClasses[] = {
    {"ThreadingTests", "Locks", nullptr, kDravikClassPublic, sizeof(DravikObject), {}, kMethods},
};

TEST_F(ThreadingTests, ExitWithoutOwnershipRaises)
{
    DravikImage* image = dravik_image_register("ThreadingTests.dll");
    dravik_image_add_classes(image, kClasses);
    DravikMethod* m = dravik_class_get_method_from_name(dravik_class_from_name(image, "ThreadingTests", "Locks"),
                                                        "ExitUnowned", 1);
    void* args[] = {dravik_string_new("never entered")};
    DravikObject* exception = nullptr;
    dravik_runtime_invoke(m, nullptr, args, &exception);
    ASSERT_NE(exception, nullptr);
    EXPECT_STREQ(dravik_class_get_name(exception->klass), "SynchronizationLockException");
}

TEST_F(ThreadingTests, WaitReleasesUntilPulsed)
{
    DravikObject* queue = dravik_object_new(CorlibClass("System", "Object"));
    uint32_t handle = dravik_gchandle_new(queue, false);
    std::atomic<int> stage{0};
    bool pulsed = false;
    std::thread waiter([&] {
        dravik_thread_attach(dravik_get_root_domain());
        DravikObject* q = dravik_gchandle_get_target(handle);
        dravik_monitor_enter(q);
        dravik_monitor_enter(q);
        stage = 1;
        pulsed = dravik_monitor_wait(q, 10000);
        // Back at the same depth.
        dravik_monitor_exit(q);
        EXPECT_TRUE(dravik_monitor_is_entered(q));
        dravik_monitor_exit(q);
    });
    while (stage.load() != 1)
        std::this_thread::yield();
    dravik_monitor_enter(queue);   // only possible once the waiter released it
    dravik_monitor_pulse(queue);
    dravik_monitor_exit(queue);
    waiter.join();
    EXPECT_TRUE(pulsed);

    dravik_monitor_enter(queue);
    EXPECT_FALSE(dravik_monitor_wait(queue, 10));   // nobody pulses: times out, still owned
    EXPECT_TRUE(dravik_monitor_is_entered(queue));
    dravik_monitor_exit(queue);
    dravik_gchandle_free(handle);
}

TEST_F(ThreadingTests, ThreadsThatExitAttachedLeaveTheCollectorWorking)
{
    for (int i = 0; i < 4; ++i)
    {
        std::thread([] {
            EXPECT_EQ(dravik_thread_current(), nullptr);
            ASSERT_NE(dravik_thread_attach(dravik_get_root_domain()), nullptr);
            dravik_array_new(CorlibClass("System", "Byte"), 1024);
        }).join();
    }
    CollectThoroughly();
    EXPECT_NE(dravik_array_new(CorlibClass("System", "Byte"), 16), nullptr);
    EXPECT_STREQ(dravik_domain_get_friendly_name(dravik_domain_get()), "DRAVIK Root Domain");
}
} // namespace
