/*
 * Exercises containers that keep their elements sorted and unique inside one contiguous vector,
 * and the allocator adapter used for standard containers. Elements get in by two routes:
 * insert_one finds the place for a single element and reports whether it was new, while
 * push_unsorted just appends and leaves the order to a later sort_clear_duplicates. The bulk route
 * therefore has two phases, and the tests read the contents after the second one. Each test builds
 * its own containers and shares no state with the others.
 */
#include "Runtime/Containers/vector_map.h"
#include "Runtime/Containers/vector_set.h"
#include "Runtime/Core/String.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <vector>

TEST(SortedVector, InsertOneRefusesAnEqualElement)
{
    sorted_vector<int> v;
    for (int x : {5, 1, 9, 3})
        EXPECT_TRUE(v.insert_one(x).second);
    auto again = v.insert_one(3);
    EXPECT_FALSE(again.second);
    EXPECT_EQ(*again.first, 3);
    // A refused insert still returns a usable iterator: it points at the 3 already stored, at
    // index 1 of 1, 3, 5, 9.
    EXPECT_EQ(again.first - v.begin(), 1);
    EXPECT_EQ(v.get_vector(), (std::vector<int, stl_allocator<int>>{1, 3, 5, 9}));
    EXPECT_EQ(v.count_one(9), 1u);
    EXPECT_EQ(v.count_one(4), 0u);
    // 4 falls between two elements and 10 lies past the last, so a search that returned its
    // insertion point without comparing would fail on the first.
    EXPECT_EQ(v.find(4), v.end());
    EXPECT_EQ(v.find(10), v.end());
    EXPECT_EQ(*v.lower_bound(4), 5);
    EXPECT_EQ(v.erase_one(5), 1u);
    EXPECT_EQ(v.erase_one(5), 0u);
    EXPECT_EQ(v.size(), 3u);
}

TEST(VectorMap, BulkFillSortsOnceAndTheFirstPushedWins)
{
    vector_map<int, char> map;
    map.push_unsorted(3, 'a');
    map.push_unsorted(1, 'b');
    map.push_unsorted(3, 'c');
    map.sort_clear_duplicates();
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(map.begin()[0], std::make_pair(1, 'b'));
    EXPECT_EQ(map.begin()[1], std::make_pair(3, 'a'));

    // A longer run: the survivor of every key is its first push.
    vector_map<int, int> big;
    // emplace leaves an existing key alone, so this reference keeps the index of the first push,
    // and it iterates in the same ascending key order as the sorted vector.
    std::map<int, int> firstPushed;
    // The fixed seed repeats the same keys on each run, and 2000 pushes over 300 possible keys
    // guarantee many duplicates.
    std::mt19937 rng(3);
    for (int i = 0; i < 2000; ++i)
    {
        int key = int(rng() % 300);
        big.push_unsorted(key, i);
        firstPushed.emplace(key, i);
    }
    big.sort_clear_duplicates();
    ASSERT_EQ(big.size(), firstPushed.size());
    size_t i = 0;
    for (const auto& kv : firstPushed)
        EXPECT_EQ(big.begin()[i++], (std::pair<int, int>(kv)));
}

TEST(VectorMap, LookupsAndInsertion)
{
    vector_map<core::string, int> map;
    EXPECT_TRUE(map.insert_one(core::string("beta"), 2).second);
    EXPECT_TRUE(map.insert_one(core::string("alpha"), 1).second);
    EXPECT_FALSE(map.insert_one(core::string("beta"), 20).second);
    EXPECT_EQ(map.find(core::string("beta"))->second, 2);
    EXPECT_EQ(map.find(core::string("gamma")), map.end());
    map.find_or_insert(core::string("gamma")) = 3;
    // The key exists with value 1, so the returned reference is to the stored value, which becomes
    // 11.
    map.find_or_insert(core::string("alpha")) += 10;
    EXPECT_EQ(map.size(), 3u);
    EXPECT_EQ(map.begin()[0].first, "alpha");
    EXPECT_EQ(map.begin()[0].second, 11);
    EXPECT_EQ(map.begin()[2].second, 3);
    EXPECT_EQ(map.erase_one(core::string("beta")), 1u);
    map.erase(map.begin());
    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(map.begin()->first, "gamma");
}

TEST(VectorSet, KeepsOrderedUniqueElements)
{
    vector_set<int, std::greater<int>> set;
    for (int x : {4, 8, 1, 8, 4})
        set.push_unsorted(x);
    set.sort_clear_duplicates();
    EXPECT_EQ(set.get_vector(), (std::vector<int, stl_allocator<int>>{8, 4, 1}));
    EXPECT_TRUE(set.insert_one(5).second);
    // With descending order 5 belongs between 8 and 4, so it lands at index 1.
    EXPECT_EQ(set.begin()[1], 5);
}

TEST(StlAllocator, StandardContainersAllocateThroughIt)
{
    typedef stl_allocator<int, kMemUtilityId, 16> Alloc;
    std::vector<int, Alloc> v;
    for (int i = 0; i < 100; ++i)
        v.push_back(i);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(v.data()) % 16, 0u);
    EXPECT_EQ(v.get_allocator().get_memory_label(), kMemUtility);
    // A set allocates tree nodes rather than strings, so this also needs the allocator to rebind
    // to another element type.
    std::set<core::string, std::less<core::string>, stl_allocator<core::string, kMemUtilityId>> names;
    names.insert(core::string("b"));
    names.insert(core::string("a"));
    EXPECT_EQ(*names.begin(), "a");
    // Conversion from the int allocator to a char one must keep them equal, since containers rely
    // on equality to free each other's memory.
    stl_allocator<char, kMemUtilityId, 16> rebound(v.get_allocator());
    EXPECT_TRUE(rebound == v.get_allocator());
}
