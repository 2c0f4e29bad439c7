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

// Counts whose byte size does not fit (count x element size, size + count,
// the terminating character) fail as a size overflow and stop the process,
// never wrap around into a small block that is then overrun.
TEST(OutOfMemoryStopDeathTest, ContainerSizeOverflowEndsTheProcess)
{
    MemoryManager::StaticInitialize();
    // Hidden from the compiler, which would otherwise warn about the sizes
    // the failing paths are never reached with.
    static volatile size_t s_Max = ~size_t(0);
    static size_t g_Max;
    g_Max = s_Max;
    const Case cases[] = {
        {"array reserve", [] {
             dynamic_array<int> a(kMemDynamicArray);
             a.reserve(g_Max / 2);
         }},
        {"array resize wrapping to 4 bytes", [] {
             dynamic_array<int> a(kMemDynamicArray);
             a.resize_uninitialized(g_Max / 4 + 1);
         }},
        {"array beyond its capacity field", [] {
             dynamic_array<char> a(kMemDynamicArray);
             a.reserve(size_t(1) << 63);
         }},
        {"array insert count", [] {
             dynamic_array<char> a(10, 'a', kMemDynamicArray);
             a.insert(a.begin() + 5, g_Max - 2, 'x');
         }},
        {"string append length", [] {
             core::string s("0123456789");
             s.append(g_Text, g_Max - 4);
         }},
        {"string append count", [] {
             core::string s("abc");
             s.append(g_Max - 1, 'c');
         }},
        {"string resize", [] {
             core::string s;
             s.resize(g_Max);
         }},
        {"string reserve", [] {
             core::string s;
             s.reserve(g_Max / 2 + 1);
         }},
        {"string insert", [] {
             core::string s("0123456789abcdefghij");
             s.insert(3, g_Text, g_Max - 8);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        EXPECT_EXIT(RequestAndStop(c.request), testing::KilledBySignal(SIGABRT), "Overflow in memory allocator\\.");
    }
}
