/*
 * Exercises the growable array by driving small int arrays through growth, resizing, borrowed
 * storage, insertion and copying, and checking size, capacity, contents and memory label after the
 * steps. Capacity is treated as part of the contract, so several tests call shrink_to_fit first to
 * start from a known value. The last test swaps int for an element type that counts its live
 * instances, which shows whether storage changes construct and destroy elements in matched pairs.
 */
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Core/String.h"

#include <gtest/gtest.h>

#include <vector>

TEST(DynamicArray, PushBackDoublesTheCapacity)
{
    dynamic_array<int> a;
    EXPECT_EQ(a.capacity(), 0u);
    EXPECT_EQ(a.data(), nullptr);
    EXPECT_EQ(a.get_memory_label(), kMemDynamicArray);
    std::vector<size_t> capacities;
    for (int i = 0; i < 5; ++i)
    {
        a.push_back(i);
        capacities.push_back(a.capacity());
    }
    // A full array doubles, except that an empty one starts at 1. The fourth push fits in the
    // existing 4 slots, and the fifth takes the capacity to 8.
    EXPECT_EQ(capacities, (std::vector<size_t>{1, 2, 4, 4, 8}));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(a[i], i);
}

TEST(DynamicArray, ResizePolicies)
{
    struct Case
    {
        size_t start;
        size_t n;
        ResizePolicy policy;
        size_t expected;
    };
    // When n exceeds the capacity, kDoubleOnResize takes the larger of twice the capacity and n: 4
    // to 5 gives 8, but 4 to 9 gives 9 because 8 is too small. Doubling zero gives nothing, so 0
    // to 3 lands on 3. A smaller n leaves the capacity alone.
    const Case cases[] = {
        {4, 5, kDoubleOnResize, 8},
        {4, 9, kDoubleOnResize, 9},
        {4, 8, kDoubleOnResize, 8},
        {4, 5, kExactResize, 5},
        {4, 3, kDoubleOnResize, 4},
        {0, 3, kDoubleOnResize, 3},
    };
    for (const Case& c : cases)
    {
        dynamic_array<int> a(kMemTempAlloc);
        a.reserve(c.start);
        a.resize_uninitialized(c.n, c.policy);
        EXPECT_EQ(a.size(), c.n);
        EXPECT_EQ(a.capacity(), c.expected) << c.start << " -> " << c.n;
    }
    dynamic_array<int> filled(kMemTempAlloc);
    filled.resize_initialized(3, 7);
    // The fill value applies to the added elements only, so the first three keep 7.
    filled.resize_initialized(5, 9);
    EXPECT_EQ(filled, (dynamic_array<int>{7, 7, 7, 9, 9}));
}

TEST(DynamicArray, ExternalStorageIsCopiedOnFirstPushAndNeverFreed)
{
    // Storage on the stack: freeing it through the array would crash.
    int storage[3] = {10, 20, 30};
    {
        dynamic_array<int> view;
        view.assign_external(storage, storage + 3);
        EXPECT_FALSE(view.owns_data());
        EXPECT_EQ(view.size(), 3u);
        EXPECT_EQ(view.capacity(), 3u);
        EXPECT_EQ(view.data(), storage);
        view[1] = 21;
        EXPECT_EQ(storage[1], 21) << "a view writes through";
    }
    dynamic_array<int> view;
    view.assign_external(storage, 3);
    // The view is full at 3 of 3, so this push moves the elements into owned memory of twice the
    // size. The 21 written through the earlier view is carried along.
    view.push_back(40);
    EXPECT_TRUE(view.owns_data());
    EXPECT_NE(view.data(), storage);
    EXPECT_EQ(view.capacity(), 6u);
    EXPECT_EQ(view, (dynamic_array<int>{10, 21, 30, 40}));
    // Once the array owns its elements, writes no longer reach the borrowed storage.
    view[0] = 0;
    EXPECT_EQ(storage[0], 10);

    dynamic_array<int> shrunk;
    shrunk.assign_external(storage, 3);
    shrunk.shrink_to_fit();
    EXPECT_EQ(shrunk.data(), storage) << "a view is not reallocated";
    dynamic_array<int> copy(shrunk);
    EXPECT_TRUE(copy.owns_data());
    EXPECT_NE(copy.data(), storage);
    // The assignment has to drop the borrowed pointer and allocate, otherwise the elements would
    // be written into the stack array.
    shrunk = copy;
    EXPECT_TRUE(shrunk.owns_data()) << "assigning over a view never writes into it";
    shrunk.clear();
    EXPECT_EQ(storage[2], 30);
}

TEST(DynamicArray, ShrinkToFitAndClear)
{
    dynamic_array<int> a(kMemTempAlloc);
    for (int i = 0; i < 5; ++i)
        a.push_back(i);
    // Five pushes left a capacity of 8, so there are three spare slots to give up here.
    a.shrink_to_fit();
    EXPECT_EQ(a.capacity(), 5u);
    EXPECT_EQ(a, (dynamic_array<int>{0, 1, 2, 3, 4}));
    // Unlike std::vector, clear also releases the memory, leaving a null data pointer.
    a.clear();
    EXPECT_EQ(a.capacity(), 0u);
    EXPECT_EQ(a.data(), nullptr);
    a.reserve(10);
    // With no elements, shrinking goes all the way to zero capacity.
    a.shrink_to_fit();
    EXPECT_EQ(a.capacity(), 0u);
}

TEST(DynamicArray, InsertGrowsToTheLargerOfDoubleAndNeeded)
{
    dynamic_array<int> a{1, 2, 3, 4};
    // Pins the capacity to 4, so the growth checked below does not depend on what the initializer
    // list reserved.
    a.shrink_to_fit();
    // Six elements are needed and doubling gives 8, so 8 wins. The next insert needs 16, which is
    // also twice 8.
    a.insert(a.begin() + 1, 2, 9);
    EXPECT_EQ(a, (dynamic_array<int>{1, 9, 9, 2, 3, 4}));
    EXPECT_EQ(a.capacity(), 8u);
    a.insert(a.end(), 10, 0);
    EXPECT_EQ(a.capacity(), 16u);
    EXPECT_EQ(a.size(), 16u);

    dynamic_array<int> b{5, 6};
    b.shrink_to_fit();
    // The array is full and the argument refers to its own second element. The value 6 must be
    // secured before elements are shifted or the old block is released.
    b.insert(b.begin(), 1, b[1]);
    EXPECT_EQ(b, (dynamic_array<int>{6, 5, 6})) << "the value may live in the array itself";
    b.push_back(b[0]);
    EXPECT_EQ(b.back(), 6);
}

TEST(DynamicArray, CopiesKeepOrTakeLabels)
{
    dynamic_array<int> a{1, 2, 3};
    a.set_memory_label(kMemDefault);
    dynamic_array<int> src(kMemTempAlloc);
    src.push_back(4);
    dynamic_array<int> copy(src);
    EXPECT_EQ(copy.get_memory_label(), kMemTempAlloc);
    // An explicit label overrides the source's label, while the plain copy above inherits it.
    dynamic_array<int> relabelled(src, kMemUtility);
    EXPECT_EQ(relabelled.get_memory_label(), kMemUtility);
    EXPECT_EQ(relabelled, src);
    // Self-assignment must not release the elements before reading them.
    copy = copy;
    EXPECT_EQ(copy, src);
    dynamic_array<int> filled(4, 7, kMemFile);
    EXPECT_EQ(filled.get_memory_label(), kMemFile);
    EXPECT_EQ(filled.capacity(), 4u);
}

namespace
{
// Counts live objects so that leaks and double destructions show.
struct Tracked
{
    static int live;
    int value;
    Tracked(int v = 0) : value(v) { ++live; }
    Tracked(const Tracked& o) : value(o.value) { ++live; }
    // A moved-from object still gets destroyed, so the new object is counted without uncounting
    // the source. The -1 makes a later read of a moved-from element visible in the values.
    Tracked(Tracked&& o) noexcept : value(o.value) { o.value = -1; ++live; }
    // Assignment creates and ends no object, so the defaulted operators leave the count alone.
    Tracked& operator=(const Tracked&) = default;
    Tracked& operator=(Tracked&&) = default;
    ~Tracked() { --live; }
};
int Tracked::live = 0;
}

TEST(DynamicArray, NonTrivialElementsAreConstructedAndDestroyedOnce)
{
    Tracked::live = 0;
    {
        dynamic_array<Tracked> a;
        for (int i = 0; i < 9; ++i)
            a.emplace_back(i);
        // Gives 0, 1, 100, 100, 100, 2 and on to 8. The temporary dies at the end of the statement
        // and so does not show in the later count.
        a.insert(a.begin() + 2, 3, Tracked(100));
        a.erase(a.begin(), a.begin() + 1);
        // The last element fills the hole: after the erase dropped 0, the leading 1 is replaced by
        // 8 and the order is otherwise kept.
        a.erase_swap_back(a.begin());
        a.resize_initialized(20);
        a.resize_initialized(6);
        a.shrink_to_fit();
        dynamic_array<Tracked> b(a);
        // Assigns over six existing elements. They must be reused or destroyed, since the total
        // has to stay at 6 in each array.
        b = a;
        EXPECT_EQ(Tracked::live, 12);
        std::vector<int> values;
        for (const Tracked& t : b)
            values.push_back(t.value);
        EXPECT_EQ(values, (std::vector<int>{8, 100, 100, 100, 2, 3}));
    }
    EXPECT_EQ(Tracked::live, 0);

    dynamic_array<core::string> strings;
    for (int i = 0; i < 20; ++i)
        strings.push_back(core::string(size_t(i + 10), char('a' + i)));
    strings.insert(strings.begin(), 1, core::string("front"));
    EXPECT_EQ(strings[0], "front");
    // The last string pushed has i = 19, hence 29 characters of 't', and the insertion at the
    // front moved it to index 20.
    EXPECT_EQ(strings[20], core::string(29, 't'));
}
