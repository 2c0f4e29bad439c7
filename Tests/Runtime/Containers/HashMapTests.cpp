/*
 * Checks the hash functions against independently computed values, then the hash map's bucket
 * layout, growth and contents. Some tests force collisions with a constant hash, while others
 * compare the map with a second container fed the same operations. Much of the checking rests on
 * free_slots, the number of empty buckets that may still be filled before the table doubles. That
 * budget starts at two thirds of the bucket count, and erasing a key does not refund it.
 */
#include "Runtime/Containers/hash_map.h"

#include <gtest/gtest.h>

#include <xxhash.h>

#include <map>
#include <random>
#include <vector>

namespace
{
// The textbook mix, written out independently of the engine's.
uint32_t ReferenceJenkins(uint32_t a)
{
    // Unsigned arithmetic wraps modulo 2^32, which the mix relies on. The large-table model uses
    // this function too, so a change here also moves the bucket positions it predicts.
    a = (a + 0x7ed55d16) + (a << 12);
    a = (a ^ 0xc761c23c) ^ (a >> 19);
    a = (a + 0x165667b1) + (a << 5);
    a = (a + 0xd3a2646c) ^ (a << 9);
    a = (a + 0xfd7046c5) + (a << 3);
    a = (a ^ 0xb55a4f09) ^ (a >> 16);
    return a;
}

// A hash that sends every key to one value, so probing is all that separates them.
struct CollidingHash
{
    // The low two bits are zero, so masking them off, as the model below does for its tags,
    // changes nothing. In a 64-bucket table the model's formula gives 0x10C & 0xFC = 12, which is
    // bucket 3.
    uint32_t operator()(int) const { return 0x10C; }
};
}

TEST(HashFunctions, StringsHashWithXXH32AndTheStringSeed)
{
    const char* texts[] = {"", "a", "m_Name", "a string long enough to cross several sixteen-byte stripes"};
    for (const char* t : texts)
    {
        core::string s(t);
        EXPECT_EQ(core::hash<core::string>()(s), XXH32(t, std::strlen(t), 0x8F37154B)) << t;
    }
    // The same bytes with seed 0 must give another result, which shows that the seed takes part.
    EXPECT_NE(core::hash<core::string>()(core::string("abc")), XXH32("abc", 3, 0));
}

TEST(HashFunctions, IntegersAndPointers)
{
    const uint32_t values[] = {0, 1, 42, 0x7FFFFFFF, 0xFFFFFFFF, 0xDEADBEEF};
    for (uint32_t v : values)
    {
        EXPECT_EQ(core::hash<uint32_t>()(v), ReferenceJenkins(v)) << v;
        // Signed keys hash by their bit pattern: 0xFFFFFFFF becomes -1 and must hash the same.
        EXPECT_EQ(core::hash<int32_t>()(int32_t(v)), ReferenceJenkins(v)) << v;
    }

    int objects[2];
    for (const void* p : {static_cast<const void*>(&objects[0]), static_cast<const void*>(&objects[1]), static_cast<const void*>(nullptr)})
    {
        // A pointer hashes to the low 32 bits of its address times this constant, so a null
        // pointer gives 0.
        uint64_t product = uint64_t(reinterpret_cast<uintptr_t>(p)) * 0x106689D45497FDB5ull;
        EXPECT_EQ(core::hash<const void*>()(p), uint32_t(product & 0xFFFFFFFFu));
    }
    // Address 1 leaves the multiplier unchanged, so its low half is the expected hash. The pointer
    // is never dereferenced.
    EXPECT_EQ(core::hash<int*>()(reinterpret_cast<int*>(uintptr_t(1))), 0x5497FDB5u);
}

TEST(HashMap, EmptyMapUsesTheStaticBucket)
{
    core::hash_map<int, int> map;
    EXPECT_TRUE(map.uses_static_bucket());
    EXPECT_EQ(map.find(5), map.end());
    EXPECT_EQ(map.erase(5), 0u);
    EXPECT_EQ(map.count(5), 0u);
    EXPECT_EQ(map.begin(), map.end());
    EXPECT_TRUE(map.uses_static_bucket()) << "lookups never allocate";
    EXPECT_EQ(map.get_memory_label(), kMemHashMap);
    // Copying an empty map must not allocate buckets either.
    core::hash_map<int, int> copy(map);
    EXPECT_TRUE(copy.uses_static_bucket());
}

TEST(HashMap, GrowsAt64Then128BucketsEvenWhenTheKeyExists)
{
    core::hash_map<int, int> map(kMemTempAlloc);
    map.insert(std::make_pair(0, 0));
    EXPECT_EQ(map.bucket_count(), 64u);
    // The first insert allocates 64 buckets with a budget of 64 * 2 / 3 = 42, and this key has
    // used one.
    EXPECT_EQ(map.free_slots(), 41u);
    for (int i = 1; i < 42; ++i)
        EXPECT_TRUE(map.insert(std::make_pair(i, i)).second);
    EXPECT_EQ(map.size(), 42u);
    EXPECT_EQ(map.bucket_count(), 64u);
    EXPECT_EQ(map.free_slots(), 0u);

    // No free slot left: insert grows first, even for a key already present.
    auto again = map.insert(std::make_pair(7, 700));
    EXPECT_FALSE(again.second);
    EXPECT_EQ(again.first->second, 7) << "an existing key keeps its value";
    EXPECT_EQ(map.bucket_count(), 128u);
    // Doubling recomputes the budget as 128 * 2 / 3 = 85, less the 42 keys carried over.
    EXPECT_EQ(map.free_slots(), 85u - 42u);

    EXPECT_TRUE(map.insert(std::make_pair(42, 42)).second);
    EXPECT_EQ(map.bucket_count(), 128u);
    for (int i = 0; i <= 42; ++i)
    {
        auto it = map.find(i);
        ASSERT_NE(it, map.end()) << i;
        EXPECT_EQ(it->second, i);
    }

    // The same threshold reached through operator[]: 42 new keys fill the budget and the next one
    // triggers the growth.
    core::hash_map<int, int> indexed;
    for (int i = 0; i < 43; ++i)
        indexed[i] = i;
    EXPECT_EQ(indexed.bucket_count(), 128u) << "the 43rd new key doubles the table";
    EXPECT_EQ(indexed.free_slots(), 85u - 43u);
}

TEST(HashMap, ErasedBucketsAreReusedWithoutSpendingFreeSlots)
{
    core::hash_map<int, int, CollidingHash> map;
    for (int i = 0; i < 5; ++i)
        map[i] = i * 10;
    size_t free = map.free_slots();
    EXPECT_EQ(map.erase(2), 1u);
    EXPECT_EQ(map.erase(2), 0u);
    EXPECT_EQ(map.size(), 4u);
    // An erased bucket is marked deleted rather than empty, because keys that collided with it are
    // found by probing past it. It therefore still counts as used.
    EXPECT_EQ(map.free_slots(), free);
    EXPECT_EQ(map.find(3)->second, 30) << "lookups pass over deleted buckets";

    // Remembers where a value lives. If the next insert rebuilt the table instead of reusing the
    // deleted bucket, the address could change.
    const int* before = &map.find(4)->second;
    auto reinserted = map.insert(std::make_pair(2, 99));
    EXPECT_TRUE(reinserted.second);
    EXPECT_EQ(map.free_slots(), free);
    EXPECT_EQ(map.size(), 5u);
    EXPECT_EQ(&map.find(4)->second, before);

    map.erase(3);
    map[3] = 33;
    EXPECT_EQ(map.free_slots(), free) << "operator[] reuses the deleted bucket too";
    EXPECT_EQ(map[3], 33);
}

TEST(HashMap, ProbesInTriangularSteps)
{
    // Every key has the same home bucket; the k-th lands k(k+1)/2 buckets further on.
    typedef core::hash_map<int, int, CollidingHash> Map;
    Map map;
    for (int i = 0; i < 5; ++i)
        map[i] = i;
    // Key 0 went in first and took the home bucket. The others probe forward without wrapping in
    // this table, so the first live bucket is the home.
    const Map::node* home = map.begin().get_node();
    EXPECT_EQ(home, map.find(0).get_node());
    std::vector<ptrdiff_t> offsets;
    for (int i = 0; i < 5; ++i)
        offsets.push_back(map.find(i).get_node() - home);
    EXPECT_EQ(offsets, (std::vector<ptrdiff_t>{0, 1, 3, 6, 10}));
}

// Tables of several MiB (moved with their targets fetched ahead, on huge
// pages where offered): every key sits where the plain algorithm puts it,
// modelled here on bare arrays, through each growth and in a copy.
TEST(HashMap, LargeTablesPlaceEveryKeyWhereTheModelDoes)
{
    struct Model
    {
        // All bits set marks an empty bucket. Live tags have their low two bits cleared, so none
        // can equal it.
        std::vector<uint32_t> tags = std::vector<uint32_t>(64, 0xFFFFFFFFu);
        std::vector<int> keys = std::vector<int>(64);
        size_t free = 42;

        // Positions in units of 4 bytes (12-byte nodes); a position p is bucket p / 4.
        size_t Slot(uint32_t tag) const
        {
            size_t mask = (tags.size() - 1) * 4, p = tag & mask;
            // The step grows by one bucket each time, giving offsets 1, 3, 6 and so on. With a
            // power-of-two size this sequence reaches every bucket, and a third of the table stays
            // empty, so the loop ends.
            for (size_t step = 4; tags[p / 4] != 0xFFFFFFFFu; step += 4)
                p = (p + step) & mask;
            return p / 4;
        }
        // Does not look for an existing key, so callers must pass distinct ones.
        void Insert(int key)
        {
            if (free == 0)
            {
                Model bigger;
                bigger.tags.assign(tags.size() * 2, 0xFFFFFFFFu);
                bigger.keys.resize(tags.size() * 2);
                size_t live = 0;
                // Old buckets are walked in index order, and that order matters: when two keys
                // compete for a bucket, the one moved first gets it. The stored tags are reused,
                // so no key is hashed again.
                for (size_t i = 0; i < tags.size(); ++i)
                    if (tags[i] != 0xFFFFFFFFu)
                    {
                        size_t p = bigger.Slot(tags[i]);
                        bigger.tags[p] = tags[i];
                        bigger.keys[p] = keys[i];
                        ++live;
                    }
                bigger.free = bigger.tags.size() * 2 / 3 - live;
                *this = std::move(bigger);
            }
            uint32_t tag = ReferenceJenkins(uint32_t(key)) & ~3u;
            size_t p = Slot(tag);
            tags[p] = tag;
            keys[p] = key;
            --free;
        }
    };
    // 400 000 distinct keys: the last tables hold 2^19 and 2^20 buckets of 12 bytes.
    Model model;
    core::hash_map<int, int> map(kMemTempAlloc);
    for (int i = 0; i < 400000; ++i)
    {
        // Multiplying by an odd number is one-to-one modulo 2^32, so the keys are scattered yet
        // distinct, as the model requires.
        int key = int(uint32_t(i) * 2654435761u);
        model.Insert(key);
        map.insert(key, i);
    }
    // 2^19 buckets allow 349525 keys, fewer than 400000, so both tables should end at 2^20 with
    // 699050 - 400000 = 299050 slots free.
    ASSERT_EQ(map.bucket_count(), model.tags.size());
    ASSERT_EQ(map.free_slots(), model.free);
    // The iterator exposes node pointers but no bucket index. The model's first occupied bucket
    // serves as the anchor that turns pointer distances into indices.
    size_t firstLive = 0;
    while (model.tags[firstLive] == 0xFFFFFFFFu)
        ++firstLive;
    core::hash_map<int, int> copy(map);
    for (const core::hash_map<int, int>* m : {&map, &copy})
    {
        // Bucket order: the same keys at the same distances from the first live bucket.
        const core::hash_map<int, int>::node* first = m->begin().get_node();
        size_t seen = 0;
        for (auto it = m->begin(); it != m->end(); ++it, ++seen)
        {
            size_t bucket = firstLive + size_t(it.get_node() - first);
            // Must come before the lookups below, which index the model's arrays with this value.
            ASSERT_LT(bucket, model.tags.size());
            ASSERT_NE(model.tags[bucket], 0xFFFFFFFFu);
            ASSERT_EQ(model.keys[bucket], it->first);
        }
        EXPECT_EQ(seen, 400000u);
    }
}

TEST(HashMap, StringKeysAgainstAReferenceMap)
{
    core::hash_map<core::string, int> map(kMemTempAlloc);
    std::map<std::string, int> reference;
    // The fixed seed makes each run replay the same sequence of operations.
    std::mt19937 rng(7);
    for (int i = 0; i < 5000; ++i)
    {
        // 1500 numbers with or without the tail give up to 3000 keys, so the 5000 operations often
        // hit keys that were already written or erased.
        std::string key = "key-" + std::to_string(rng() % 1500) + (i % 3 ? "-with-a-long-tail" : "");
        int op = int(rng() % 3);
        if (op == 0)
        {
            map.erase(core::string(key.c_str()));
            reference.erase(key);
        }
        else
        {
            map[core::string(key.c_str())] = i;
            reference[key] = i;
        }
    }
    EXPECT_EQ(map.size(), reference.size());
    // Each visited entry must exist in the reference, and the visit count is compared as well, so
    // a skipped entry would show.
    size_t visited = 0;
    for (const auto& kv : map)
    {
        ++visited;
        auto it = reference.find(std::string(kv.first.c_str()));
        ASSERT_NE(it, reference.end());
        EXPECT_EQ(kv.second, it->second);
    }
    EXPECT_EQ(visited, reference.size());

    core::hash_map<core::string, int> copy(map);
    // Moving hands over the buckets and puts the source back on the static bucket. The copy was
    // made beforehand and must not depend on either.
    core::hash_map<core::string, int> moved(std::move(map));
    EXPECT_TRUE(map.uses_static_bucket());
    EXPECT_EQ(copy.size(), moved.size());
    for (const auto& kv : reference)
        EXPECT_EQ(copy[core::string(kv.first.c_str())], kv.second);
    copy.clear();
    EXPECT_EQ(copy.size(), 0u);
    EXPECT_EQ(copy.begin(), copy.end());
}

namespace
{
const core::string kLongText("a value long enough to live on the heap, not inline");

// 42 heap strings in 64 buckets: no free slot is left.
core::hash_map<int, core::string> FullMapOfStrings()
{
    core::hash_map<int, core::string> m;
    for (int i = 0; i < 42; ++i)
        m[i] = kLongText + char('a' + i);
    return m;
}
} // namespace

// With no free slot left, an argument read from the map itself must be taken
// before the buckets move (the sanitizer build catches a read of the old ones).
TEST(HashMap, FullMapTakesArgumentsReadFromItself)
{
    core::hash_map<int, core::string> m = FullMapOfStrings();
    ASSERT_EQ(m.free_slots(), 0u);
    // The argument refers to a string inside the old buckets, and this 43rd key forces the table
    // to double. The string must reach the new entry intact, and key 7 must keep its own.
    EXPECT_TRUE(m.insert(100, m.lookup(7)->second).second);
    EXPECT_EQ(m.bucket_count(), 128u);
    EXPECT_EQ(m.size(), 43u);
    EXPECT_EQ(m.lookup(100)->second, kLongText + 'h');
    EXPECT_EQ(m.lookup(7)->second, kLongText + 'h');

    // A stored pair whose key is present: the table still grows first, and the pair stays.
    core::hash_map<int, core::string> full = FullMapOfStrings();
    ASSERT_EQ(full.free_slots(), 0u);
    // Here the key and value both come from a stored pair. Nothing is added, yet the full table
    // still doubles to 128 while the size stays 42.
    EXPECT_FALSE(full.insert(*full.lookup(9)).second);
    EXPECT_EQ(full.bucket_count(), 128u);
    EXPECT_EQ(full.size(), 42u);
    EXPECT_EQ(full.lookup(9)->second, kLongText + 'j');

    // A key read from the map itself.
    core::hash_map<int, int> ints;
    for (int i = 0; i < 42; ++i)
        ints[i] = 1000 + i;
    ASSERT_EQ(ints.free_slots(), 0u);
    // The key is the stored value 1005, passed while the table is full. It is new to the map, so
    // the growth happens while the argument still refers to the old buckets.
    ints[ints.lookup(5)->second] = 7;
    EXPECT_EQ(ints.bucket_count(), 128u);
    ASSERT_TRUE(ints.contains(1005));
    EXPECT_EQ(ints.lookup(1005)->second, 7);
    EXPECT_EQ(ints.lookup(5)->second, 1005);
}
