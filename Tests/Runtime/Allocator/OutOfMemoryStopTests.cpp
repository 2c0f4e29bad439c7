#include "Runtime/Allocator/LowLevelAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Containers/hash_map.h"
#include "Runtime/Core/String.h"
#include "Runtime/Logging/LogAssert.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <functional>

namespace
{
constexpr size_t kMiB = 1024 * 1024;
char g_Text[kMiB];

// Its constructor writes the whole block: run on null it would fault.
struct Big
{
    Big() { std::memset(data, 0x5A, sizeof(data)); }
    char data[2 * kMiB];
};

// The next system request of at least minSize bytes fails.
void FailNext(size_t minSize)
{
    LowLevelAllocator::FailNextRequests(1, minSize);
}

struct Case
{
    const char* label;
    std::function<void()> request;
};

// Run in the child: the process must stop through the out-of-memory stop
// (abort) after the report, never fault on a null block or carry on.
void RequestAndStop(const std::function<void()>& request)
{
    SetConsoleFile(stderr);
    request();
    std::fprintf(stderr, "carried on after a failed request\n");
    std::exit(0);
}
} // namespace

TEST(OutOfMemoryStopDeathTest, FailedRequestsEndTheProcessAfterTheReport)
{
    MemoryManager::StaticInitialize();
    const Case cases[] = {
        {"String", [] {
             std::memset(g_Text, 'x', kMiB);
             core::string s;
             FailNext(kMiB);
             s.assign(g_Text, kMiB);
             std::fprintf(stderr, "%c\n", s[kMiB - 1]);
         }},
        {"DynamicArray", [] {
             dynamic_array<int> a(kMemDynamicArray);
             FailNext(kMiB);
             a.reserve(kMiB);
             a.push_back(1);
         }},
        {"HashMap", [] {
             core::hash_map<int, int> m;
             for (int i = 0; i < 42; ++i)
                 m[i] = i;
             ASSERT_EQ(m.free_slots(), 0u);
             FailNext(1000);
             m[42] = 1;
         }},
        {"Default", [] {
             FailNext(kMiB);
             Big* b = VORLA_NEW(Big, kMemDefault)();
             std::fprintf(stderr, "%c\n", b->data[0]);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        EXPECT_EXIT(RequestAndStop(c.request), testing::KilledBySignal(SIGABRT),
                    std::string("Could not allocate memory: System out of memory!.*MemoryLabel: ") + c.label);
    }
}
