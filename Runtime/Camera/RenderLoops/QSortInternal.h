#pragma once
// The render loops' introspective quicksort: ninther or median-of-three
// pivots, a recursion budget that falls back to heap sort, and insertion sort
// for short ranges. Not stable. One job sorts a whole array; consumers wait
// for that job's fence.

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Jobs/JobFence.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace qsort_internal
{
// Ranges of this many records or fewer are insertion-sorted.
constexpr ptrdiff_t kShortRange = 31;

template<class It, class Less>
inline void MedianOfThreeSwap(It a, It b, It c, Less& less)
{
    if (less(*b, *a))
        std::iter_swap(a, b);
    if (less(*c, *b))
        std::iter_swap(b, c);
    if (less(*b, *a))
        std::iter_swap(a, b);
}

// n is count - 1; leaves the pivot at first + n.
template<class It, class Less>
inline void FindAndMovePivotToLastPosition(It first, It last, ptrdiff_t n, Less& less)
{
    It middle = first + n / 2;
    if (n > 64)
    {
        const ptrdiff_t s = n / 8;
        MedianOfThreeSwap(first, first + s, first + 2 * s, less);
        MedianOfThreeSwap(middle - s, middle, middle + s, less);
        MedianOfThreeSwap(last - 2 * s, last - s, last, less);
        MedianOfThreeSwap(first + s, middle, last - s, less);
    }
    else
    {
        MedianOfThreeSwap(first, middle, last, less);
    }
    std::iter_swap(middle, last);
}

template<class It, class Less>
inline void InsertionSort(It first, It end, Less& less)
{
    for (It i = first + 1; i < end; ++i)
    {
        auto value = std::move(*i);
        It j = i;
        while (j > first && less(value, *(j - 1)))
        {
            *j = std::move(*(j - 1));
            --j;
        }
        *j = std::move(value);
    }
}

// Returns the pivot's final place; the pivot sits at end - 1 on entry.
template<class It, class Less>
inline It Partition(It first, It end, Less& less)
{
    It pivot = end - 1;
    It i = first;
    It j = pivot - 1;
    for (;;)
    {
        while (i < pivot && less(*i, *pivot))
            ++i;
        while (j > first && less(*pivot, *j))
            --j;
        if (i >= j)
            break;
        std::iter_swap(i, j);
        ++i;
        --j;
    }
    std::iter_swap(i, pivot);
    return i;
}

template<class It, class Less>
void QSort(It first, It end, ptrdiff_t budget, Less less)
{
    while (budget > 0 && end - first > kShortRange)
    {
        FindAndMovePivotToLastPosition(first, end - 1, (end - first) - 1, less);
        It p = Partition(first, end, less);
        budget = budget / 2 + budget / 4;
        const ptrdiff_t left = p - first;
        const ptrdiff_t right = end - (p + 1);
        if (right < left)
        {
            QSort(p + 1, end, right, less);
            end = p;
        }
        else
        {
            QSort(first, p, left, less);
            first = p + 1;
        }
    }
    if (end - first > kShortRange)
    {
        std::make_heap(first, end, less);
        std::sort_heap(first, end, less);
    }
    else if (end - first > 1)
    {
        InsertionSort(first, end, less);
    }
}

template<class It, class Less>
inline void QSort(It first, It end, Less less)
{
    QSort(first, end, end - first, less);
}

// What one sort job sorts; allocated by the caller under the job-temporary
// label and freed by the job.
template<class T, class Less>
struct QSortSingleJobData
{
    T* first;
    T* end;
    ptrdiff_t count;
    Less less;
    const void* profilerMarker;

    static void SortJob(void* userData)
    {
        QSortSingleJobData* data = static_cast<QSortSingleJobData*>(userData);
        QSort(data->first, data->end, data->count, data->less);
        VORLA_DELETE(data, kMemTempJobAlloc);
    }
};

// Schedules one job sorting [first, end) into the fence; without a job
// queue the range is sorted at once and the fence stays empty.
template<class T, class Less>
void ScheduleSortJob(JobFence& fence, T* first, T* end, Less less)
{
    typedef QSortSingleJobData<T, Less> Data;
    Data* data = VORLA_NEW(Data, kMemTempJobAlloc){first, end, end - first, less, nullptr};
    if (!JobQueueCreated())
    {
        Data::SortJob(data);
        return;
    }
    ScheduleJobInternal(fence, &Data::SortJob, data);
}
} // namespace qsort_internal
