// The hash sets the GI runtime keeps equal to a wanted set: lazy sorting
// without duplicates, the combined hash as an independent SpookyHash chain,
// the difference of two sets and the removal of many keys.
#include "Runtime/GI/Enlighten/SortedHashArray.h"

#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// The second word defaults to zero, so H(1) sorts ahead of H(1, 1) and H(1, 5).
Hash128 H(uint64_t a, uint64_t b = 0)
{
    return Hash128(a, b);
}

// Pushes the keys as given, duplicates and disorder included, so the sorting under test is left to
// the array itself.
SortedHashArray<Hash128> Set(std::initializer_list<Hash128> keys)
{
    SortedHashArray<Hash128> set;
    for (const Hash128& key : keys)
        set.push_back(key);
    return set;
}

std::vector<Hash128> Keys(const SortedHashArray<Hash128>& set)
{
    return std::vector<Hash128>(set.begin(), set.end());
}
} // namespace

TEST(SortedHashArray, ReadsSortedByFirstThenSecondWordUnsignedWithoutDuplicates)
{
    // Five keys go in and four come out, as H(2) appears twice. H(~0ull) must come last; compared
    // as a signed word it would be -1 and come first.
    const SortedHashArray<Hash128> set = Set({H(2), H(~0ull), H(1, 5), H(2), H(1, 1)});
    EXPECT_EQ((std::vector<Hash128>{H(1, 1), H(1, 5), H(2), H(~0ull)}), Keys(set));
    EXPECT_EQ(4u, set.size());
    EXPECT_NE(set.end(), set.find(H(1, 5)));
    // H(1, 2) would lie between H(1, 1) and H(1, 5), so the search has to compare for equality and
    // not just return the nearest place.
    EXPECT_EQ(set.end(), set.find(H(1, 2)));
}

TEST(SortedHashArray, CombinedHashChainsSpookyOverTheSortedKeysFromZeroSeeds)
{
    EXPECT_EQ(Hash128(), SortedHashArray<Hash128>().GetCombinedHash());
    uint64_t h1 = 0, h2 = 0;
    // h1 and h2 are both seed and result, so each key's hash seeds the next one and the order of
    // the keys matters. The set below is pushed as 7, 1, 7 and must hash as 1, 7.
    for (const Hash128& key : {H(1), H(7)})
        SpookyHash::Hash128(key.hashData.bytes, 16, &h1, &h2);
    EXPECT_EQ(Hash128(h1, h2), Set({H(7), H(1), H(7)}).GetCombinedHash());
}

TEST(CompareHashes, EqualKeysInAnotherOrderGiveNothing)
{
    SortedHashArray<LoadedSystemData> present;
    present.push_back(LoadedSystemData{H(3), Geo::GeoGuid{30, 0}});
    present.push_back(LoadedSystemData{H(1), Geo::GeoGuid{10, 0}});
    JobArray<Hash128, LoadedSystemData> d;
    // The result counts additions and removals together, so zero means that the sets are equal.
    EXPECT_EQ(0, CompareHashes(present, Set({H(1), H(3)}), d));
    EXPECT_TRUE(d.empty());
}

TEST(CompareHashes, DuplicateWantedHashesCountOnceAndRemovalsKeepTheirGuids)
{
    SortedHashArray<LoadedSystemData> present;
    present.push_back(LoadedSystemData{H(2), Geo::GeoGuid{20, 0}});
    present.push_back(LoadedSystemData{H(4), Geo::GeoGuid{40, 0}});
    JobArray<Hash128, LoadedSystemData> d;
    // Present is {2, 4} and wanted is {1, 4, 5}: 1 and 5 are added, 2 is removed and 4 stays,
    // which makes 3.
    EXPECT_EQ(3, CompareHashes(present, Set({H(5), H(1), H(4), H(1), H(5)}), d));
    EXPECT_EQ((std::vector<Hash128>{H(1), H(5)}), std::vector<Hash128>(d.additions.begin(), d.additions.end()));
    ASSERT_EQ(1u, d.removals.size());
    EXPECT_EQ(H(2), d.removals[0].radiosityHash);
    EXPECT_EQ((Geo::GeoGuid{20, 0}), d.removals[0].guid);
}

TEST(CompareHashes, AnEmptyWantedSetRemovesEverything)
{
    const SortedHashArray<Hash128> present = Set({H(9), H(8), H(7)});
    JobArray<Hash128, Hash128> d;
    EXPECT_EQ(3, CompareHashes(present, SortedHashArray<Hash128>(), d));
    EXPECT_TRUE(d.additions.empty());
    EXPECT_EQ((std::vector<Hash128>{H(7), H(8), H(9)}), std::vector<Hash128>(d.removals.begin(), d.removals.end()));
}

TEST(SortedHashArray, RemovingManyKeysFillsTheirPlacesFromTheEnd)
{
    SortedHashArray<LightData> lights;
    for (uint64_t i = 1; i <= 6; ++i)
        lights.push_back(LightData{H(i), int32_t(i)});
    // The keys to remove are unsorted, name 2 twice and include 42, which is not there. Taking 2,
    // 3 and 6 out of 1 to 6 leaves 1, 4, 5.
    const Hash128 keys[] = {H(6), H(2), H(42), H(2), H(3)};
    lights.remove(keys, 5);
    std::vector<int32_t> left;
    for (const LightData& light : lights)
        left.push_back(light.instanceID);
    EXPECT_EQ((std::vector<int32_t>{1, 4, 5}), left);

    const Hash128 none[] = {H(42)};
    // Removing only an unknown key must leave the content, and so the combined hash, as it was.
    const Hash128 before = lights.GetCombinedHash();
    lights.remove(none, 1);
    EXPECT_EQ(before, lights.GetCombinedHash());
}
