#include "Runtime/Camera/RenderLoops/QSortInternal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace
{
// Counts comparisons and the deepest stack the sort reached.
struct CountingLess
{
    size_t* comparisons;
    uintptr_t* lowestStack;
    bool operator()(int a, int b) const
    {
        ++*comparisons;
        int probe = 0;
        const uintptr_t here = reinterpret_cast<uintptr_t>(&probe);
        if (here < *lowestStack)
            *lowestStack = here;
        return a < b;
    }
};

struct Sorted
{
    size_t comparisons = 0;
    size_t stackBytes = 0;
    bool ordered = false;
};

Sorted SortAndMeasure(std::vector<int> values)
{
    Sorted result;
    int top = 0;
    uintptr_t lowest = reinterpret_cast<uintptr_t>(&top);
    const uintptr_t start = lowest;
    qsort_internal::QSort(values.begin(), values.end(), CountingLess{&result.comparisons, &lowest});
    result.stackBytes = start - lowest;
    result.ordered = std::is_sorted(values.begin(), values.end());
    return result;
}

// Depth near log2(n) frames stays under this; recursing into the larger side
// would reach thousands of frames. The address sanitizer pads every frame with
// guard zones, so its frames are several times larger.
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kShallowStackBytes = 64u * 1024u;
#else
constexpr size_t kShallowStackBytes = 16u * 1024u;
#endif

std::vector<int> Ascending(int n)
{
    std::vector<int> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        v[size_t(i)] = i;
    return v;
}
} // namespace

TEST(QSortInternal, EmptyAndSingleRecordsAreNotCompared)
{
    EXPECT_EQ(0u, SortAndMeasure({}).comparisons);
    EXPECT_EQ(0u, SortAndMeasure({7}).comparisons);
}

TEST(QSortInternal, ThirtyOneRecordsAreInsertionSortedAndThirtyTwoPartitionFirst)
{
    // An ordered run costs an insertion sort one comparison per record after the first.
    EXPECT_EQ(30u, SortAndMeasure(Ascending(31)).comparisons);
    const Sorted partitioned = SortAndMeasure(Ascending(32));
    EXPECT_TRUE(partitioned.ordered);
    EXPECT_GT(partitioned.comparisons, 31u);

    std::vector<int> reversed = Ascending(31);
    std::reverse(reversed.begin(), reversed.end());
    const Sorted insertion = SortAndMeasure(reversed);
    EXPECT_TRUE(insertion.ordered);
    EXPECT_EQ(31u * 30u / 2u, insertion.comparisons);
}

TEST(QSortInternal, LargeAdversarialInputsSortWithShallowStack)
{
    const int n = 10000;
    std::vector<int> organPipe(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        organPipe[size_t(i)] = i < n / 2 ? i : n - i;
    std::vector<int> reversed = Ascending(n);
    std::reverse(reversed.begin(), reversed.end());
    std::vector<int> random = Ascending(n);
    std::shuffle(random.begin(), random.end(), std::mt19937(5));
    std::vector<int> equal(size_t(n), 3);
    const std::vector<int> inputs[] = {Ascending(n), reversed, organPipe, random, equal};
    for (const std::vector<int>& input : inputs)
    {
        const Sorted sorted = SortAndMeasure(input);
        EXPECT_TRUE(sorted.ordered);
        // The smaller side recurses, so depth stays near log2(n) frames.
        EXPECT_LT(sorted.stackBytes, kShallowStackBytes);
    }
}

TEST(QSortInternal, SortJobSortsAndFreesItsData)
{
    std::vector<int> values = Ascending(500);
    std::shuffle(values.begin(), values.end(), std::mt19937(9));
    JobFence fence;
    qsort_internal::ScheduleSortJob(fence, values.data(), values.data() + values.size(), std::less<int>());
    CompleteFenceInternal(fence);
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
}
