/*
 * Tests the global keyword registry, the spin lock for shared and exclusive access, and the bit
 * set that holds enabled keywords. The registry tests use a fixture that resets it around each
 * test, because they expect exact indices and counts. The lock tests hold the lock on the main
 * thread and watch whether a second thread gets through. The set tests work on the bits alone and
 * compare the hash with the one Python's xxhash computes.
 */
#include "Runtime/Shaders/ReadWriteSpinLock.h"
#include "Runtime/Shaders/ShaderKeywords.h"

#include "Tests/Runtime/Shaders/ShaderTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Each test starts from the registry as the start-up leaves it.
class ShaderKeywords : public ::testing::Test
{
protected:
    // Cleanup has to come first: names left by an earlier test would shift the indices that the
    // tests expect.
    void SetUp() override
    {
        keywords::Cleanup();
        keywords::Initialize();
    }
    // Resets again so that tests outside this fixture don't inherit, for example, a registry
    // filled to its limit.
    void TearDown() override
    {
        keywords::Cleanup();
        keywords::Initialize();
    }
};

// The built-in names take indices 0 to 32, so the first new name gets 33. Creating a known name
// returns its index and takes no new one, and an index without a name gives an empty text.
TEST_F(ShaderKeywords, BuiltinsHaveFixedIndicesAndNewOnesFollow)
{
    EXPECT_EQ(keywords::Create("SPOT"), 0);
    EXPECT_EQ(keywords::Create("_EMISSION"), 20);
    EXPECT_EQ(keywords::Create("EDITOR_VISUALIZATION"), 32);
    EXPECT_EQ(keywords::Create("MY_FIRST"), 33);
    EXPECT_EQ(keywords::Create("MY_FIRST"), 33);
    EXPECT_EQ(keywords::Create("MY_SECOND"), 34);
    EXPECT_STREQ(keywords::GetKeywordName(33), "MY_FIRST");
    EXPECT_STREQ(keywords::GetKeywordName(0), "SPOT");
    EXPECT_STREQ(keywords::GetKeywordName(200), "");
}

// Names are compared byte by byte: the mixed-case spelling misses the built-in 17 and takes the
// first free index.
TEST_F(ShaderKeywords, CaseMakesTwoKeywords)
{
    const int lower = keywords::Create("Fog_Linear");
    EXPECT_EQ(keywords::Create("FOG_LINEAR"), 17);
    EXPECT_NE(lower, 17);
    EXPECT_EQ(lower, 33);
}

TEST_F(ShaderKeywords, OverflowGives255AndLogsOncePerText)
{
    // Starts at the current count, so each name carries its own index: K33 gets 33 and K255 gets
    // the last one, 255.
    for (int i = keywords::GetKeywordCount(); i < kMaxShaderKeywords; ++i)
        keywords::Create(("K" + std::to_string(i)).c_str());
    ASSERT_EQ(keywords::GetKeywordCount(), 256);
    EXPECT_EQ(keywords::Create("K255"), 255);

    // Capturing starts after the registry is full, so only messages about names that were turned
    // away are counted.
    LogCapture log;
    // 255 is also the valid index of K255, so a caller can't tell from the result alone that its
    // keyword was ignored.
    EXPECT_EQ(keywords::Create("ONE_TOO_MANY"), 255);
    EXPECT_EQ(keywords::Create("ONE_TOO_MANY"), 255);
    EXPECT_EQ(keywords::GetKeywordCount(), 256);
    EXPECT_EQ(log.Count("Maximum number (256) of shader keywords exceeded, keyword ONE_TOO_MANY will be ignored.\n"
                        "You will have to delete some shaders or make them use less keywords.\n"
                        "Keywords used in project now: DIRECTIONAL DIRECTIONAL_COOKIE"),
              1u);
    // The list is in byte order and ends with the last name.
    EXPECT_TRUE(log.Contains(" K99 LIGHTMAP_ON"));
    EXPECT_TRUE(log.Contains("VORLA_SINGLE_PASS_STEREO"));
    // The message is suppressed per text, so a different name is reported once more.
    EXPECT_EQ(keywords::Create("ANOTHER"), 255);
    EXPECT_EQ(log.Count("keyword ANOTHER will be ignored"), 1u);
}

// Runs of spaces, also at the ends, produce no empty keywords. The joined text is sorted by name:
// BBB was registered before AAA but comes second.
TEST_F(ShaderKeywords, StringsAndSets)
{
    ShaderKeywordSet set;
    keywords::StringToKeywordSet(core::string("  BBB   AAA  "), set);
    EXPECT_EQ(set.CountEnabled(), 2);
    EXPECT_TRUE(set.IsEnabled(keywords::Create("AAA")));
    EXPECT_TRUE(set.IsEnabled(keywords::Create("BBB")));
    core::string text;
    keywords::KeywordSetToString(set, text);
    EXPECT_STREQ(text.c_str(), "AAA BBB");

    ShaderKeywordSet empty;
    keywords::KeywordSetToString(empty, text);
    EXPECT_STREQ(text.c_str(), "");

    // Only the space separates.
    keywords::StringToKeywordSet(core::string("A\tB"), set);
    // One and not three: the conversion replaces the content of the set it is given.
    EXPECT_EQ(set.CountEnabled(), 1);
    EXPECT_STREQ(keywords::GetKeywordName(keywords::Create("A\tB")), "A\tB");

    dynamic_array<core::string> names;
    names.push_back(core::string("Z"));
    // The empty name must vanish without leaving a double space in the joined text.
    names.push_back(core::string(""));
    names.push_back(core::string("M"));
    KeywordSetToStringDontSort(names, text);
    EXPECT_STREQ(text.c_str(), "Z M");
    keywords::KeywordNamesToString(names, text);
    EXPECT_STREQ(text.c_str(), "M Z");
}

TEST_F(ShaderKeywords, LongTextUsesScratchMemory)
{
    std::string text;
    for (int i = 0; i < 150; ++i)
        text += "  LONG_KEYWORD_NUMBER_" + std::to_string(i % 3) + "   ";
    // Guards the purpose of the test: each of the 150 pieces has 26 characters, 3900 in all, well
    // beyond the length checked here.
    ASSERT_GT(text.size(), 1998u);
    ShaderKeywordSet set;
    keywords::StringToKeywordSet(core::string(text.c_str()), set);
    EXPECT_EQ(set.CountEnabled(), 3);
    core::string joined;
    keywords::KeywordSetToString(set, joined);
    EXPECT_STREQ(joined.c_str(), "LONG_KEYWORD_NUMBER_0 LONG_KEYWORD_NUMBER_1 LONG_KEYWORD_NUMBER_2");
}

// Eight threads race to register the same 50 names. Each thread must see the same index for a
// name, and the registry may grow by 50 only.
TEST_F(ShaderKeywords, ThreadsRegisteringOneNameGetOneIndex)
{
    std::vector<std::thread> threads;
    // Sized up front, with a separate slice of 50 slots per thread, so the threads write without a
    // lock.
    std::vector<int> results(8 * 50);
    for (int t = 0; t < 8; ++t)
    {
        threads.emplace_back([t, &results] {
            for (int i = 0; i < 50; ++i)
                results[size_t(t * 50 + i)] = keywords::Create(("RACE_" + std::to_string(i)).c_str());
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(keywords::GetKeywordCount(), 33 + 50);
    for (int t = 0; t < 8; ++t)
        for (int i = 0; i < 50; ++i)
            EXPECT_EQ(results[size_t(t * 50 + i)], results[size_t(i)]);
    // The slices are equal by now, so the first one is enough to show that no two names share an
    // index.
    std::set<int> distinct(results.begin(), results.begin() + 50);
    EXPECT_EQ(distinct.size(), 50u);
}

// The lock word counts the readers and holds kWriterMark while a writer owns the lock. The writer
// may enter only after the last reader has left.
TEST(ReadWriteSpinLock, ReadersShareAndAWriterWaits)
{
    ReadWriteSpinLock lock;
    lock.ReadLock();
    lock.ReadLock();
    EXPECT_EQ(lock.GetWord(), 2u);

    std::atomic<bool> written{false};
    std::thread writer([&] {
        AutoWriteLockT guard(lock);
        EXPECT_EQ(lock.GetWord(), ReadWriteSpinLock::kWriterMark);
        written = true;
    });
    // Gives the writer time to reach the lock. If it starts late, the check below still passes, so
    // a slow machine causes no false failure.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(written.load());
    // One reader remains, so the writer must go on waiting.
    lock.ReadUnlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(written.load());
    lock.ReadUnlock();
    writer.join();
    EXPECT_TRUE(written.load());
    // The guard gave the lock back when the writer's function ended.
    EXPECT_EQ(lock.GetWord(), 0u);
}

// The reverse case: a single writer on the main thread keeps the reader out until WriteUnlock.
TEST(ReadWriteSpinLock, ReadersWaitWhileAWriterHoldsIt)
{
    ReadWriteSpinLock lock;
    lock.WriteLock();
    std::atomic<bool> read{false};
    std::thread reader([&] {
        AutoReadLockT guard(lock);
        read = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(read.load());
    lock.WriteUnlock();
    reader.join();
    EXPECT_TRUE(read.load());
}

// A keyword's word is its index divided by 64 and its bit is the remainder: 65 is bit 1 of word 1,
// which reads as 2, and 255 is bit 63 of word 3.
TEST(ShaderKeywordSet, BitsInFourWords)
{
    ShaderKeywordSet set;
    set.Enable(0);
    set.Enable(65);
    set.Enable(255);
    EXPECT_EQ(set.m_Bits[0], 1u);
    EXPECT_EQ(set.m_Bits[1], 2u);
    EXPECT_EQ(set.m_Bits[3], uint64_t(1) << 63);
    set.Disable(65);
    EXPECT_FALSE(set.IsEnabled(65));
    EXPECT_EQ(set.CountEnabled(), 2);
}

// The variant cache's hash: XXH32 of the four words in memory order, with the layer's seed.
TEST(ShaderKeywordSet, HashIsXXH32OfTheWords)
{
    // Covers an empty set, one with bits in the first and last words, and one whose words have
    // eight different bytes, so that a wrong byte order changes the hash.
    ShaderKeywordSet sets[3];
    sets[1].Enable(3);
    sets[1].Enable(200);
    for (uint64_t& word : sets[2].m_Bits)
        word = 0x0123456789ABCDEFull;
    std::string words, ours;
    for (const ShaderKeywordSet& set : sets)
    {
        // The words travel as decimal text on the command line. Each set ends with a comma, and
        // the script drops the empty piece after the last one.
        for (uint64_t word : set.m_Bits)
            words += std::to_string(word) + " ";
        words += ",";
        ours += std::to_string(set.Hash()) + " ";
    }
    const std::string script =
        "import struct, sys, xxhash\n"
        "for s in sys.argv[1].split(',')[:-1]:\n"
        "    print(xxhash.xxh32(struct.pack('<4Q', *map(int, s.split())), seed=0x8F37154B).intdigest(), end=' ')\n"
        "print()";
    EXPECT_EQ(RunPython(script, words), ours);
}
} // namespace
