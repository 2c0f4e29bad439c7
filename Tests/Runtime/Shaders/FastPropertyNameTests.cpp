/*
 * Checks how a FastPropertyName turns text into a number and back again. The ids come from one
 * shared registry in order of first use, so tests that expect exact numbers start from an emptied
 * registry. The last test is a plain TEST: it shuts the registry down itself, queues names while
 * it is down, and lets the start-up fill in their ids. It then restarts the registry so that its
 * 502 names do not shift the ids in later tests.
 */
#include "Runtime/Shaders/FastPropertyName.h"

#include "Tests/Runtime/Shaders/ShaderTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

using Lumaq::FastPropertyName;

namespace
{
// A registry restarted empty, as the start-up leaves it, for one test.
class FreshPropertyNames : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Lumaq::CommonPropertyNames::StaticCleanup();
        Lumaq::CommonPropertyNames::StaticInitialize();
    }
    void TearDown() override
    {
        // Run again after the test, so the names it registered do not change the numbers a later
        // test gets.
        Lumaq::CommonPropertyNames::StaticCleanup();
        Lumaq::CommonPropertyNames::StaticInitialize();
    }
};

TEST_F(FreshPropertyNames, EmptyTextIsZeroAndNoninitIsMinusOne)
{
    EXPECT_EQ(FastPropertyName("").index, 0);
    EXPECT_EQ(FastPropertyName("<noninit>").index, -1);
    EXPECT_STREQ(FastPropertyName().GetName(), "<noninit>");
    // "<noninit>" registered nothing: the next name is 1.
    EXPECT_EQ(FastPropertyName("_MainTex").index, 1);
    // The same text gives the same id again, while the different case in the next line counts as a
    // new text and takes 2.
    EXPECT_EQ(FastPropertyName("_MainTex").index, 1);
    EXPECT_EQ(FastPropertyName("_maintex").index, 2);
    EXPECT_STREQ(FastPropertyName("_maintex").GetName(), "_maintex");
    FastPropertyName beyond;
    // Ids 1 and 2 have been given out, so 3 is the first index past the end; its name falls back
    // to the text used for -1.
    beyond.index = 3;
    EXPECT_STREQ(beyond.GetName(), "<noninit>");
}

TEST_F(FreshPropertyNames, BuiltinsCarryTheirIndexAndGiveTheirTextBack)
{
    struct Case
    {
        const char* name;
        int32_t id;
    };
    // The top two bits select a built-in group and the low bits give the index within it: "_Time"
    // is 0x40000000 | 74, or 0x4000004A. Ids from 0x80000000 up are negative as int32_t, so a
    // negative index alone does not mean uninitialised.
    const Case cases[] = {
        {"_Time", int32_t(0x40000000 | 74)},
        {"vorla_DeltaTime", int32_t(0x40000000 | 78)},
        {"vorla_LightColor0", int32_t(0x40000000 | 0)},
        {"glstate_matrix_projection", int32_t(0x80000000u | 0)},
        {"vorla_MatrixV", int32_t(0x80000000u | 1)},
        {"white", int32_t(0xC0000000u | 0)},
        {"vorla_ProbeVolumeSH", int32_t(0xC0000000u | 22)},
    };
    for (const Case& c : cases)
    {
        const FastPropertyName name(c.name);
        EXPECT_EQ(name.index, c.id) << c.name;
        EXPECT_STREQ(name.GetName(), c.name);
        EXPECT_TRUE(name.IsBuiltin());
    }
    // Built-ins take no registration number.
    EXPECT_EQ(FastPropertyName("_Color").index, 1);
}

TEST_F(FreshPropertyNames, HashesMatchPythonAndFindRegisteredNames)
{
    // The standard CRC-32 check value of this text is 0xCBF43926; clearing the top four bits
    // leaves 0x0BF43926.
    EXPECT_EQ(Lumaq::GenerateFastPropertyName28BitHash("123456789"), 0x0BF43926u);
    // The reference: Python's binascii.crc32 of the bytes, masked to 28 bits.
    const std::string python = RunPython(
        "import binascii, sys; print(' '.join(str(binascii.crc32(t.encode()) & 0x0FFFFFFF) for t in sys.argv[1].split(',')))",
        "123456789,_MainTex,_Color,vorla_SpecCube0,");
    std::string ours;
    // The comma at the end of the Python argument makes split() yield a last empty text, which
    // pairs with the "" here.
    for (const char* text : {"123456789", "_MainTex", "_Color", "vorla_SpecCube0", ""})
        ours += (ours.empty() ? "" : " ") + std::to_string(Lumaq::GenerateFastPropertyName28BitHash(text));
    EXPECT_EQ(python, ours);

    const FastPropertyName color("_Color");
    const FastPropertyName time("_Time");
    FastPropertyName found;
    found.InitBy28BitHash(Lumaq::GenerateFastPropertyName28BitHash("_Color"));
    EXPECT_EQ(found, color);
    found.InitBy28BitHash(Lumaq::GenerateFastPropertyName28BitHash("_Time"));
    EXPECT_EQ(found, time);
    // The variable still holds the id of "_Time", so -1 shows that a failed lookup overwrites the
    // old value.
    found.InitBy28BitHash(Lumaq::GenerateFastPropertyName28BitHash("never registered"));
    EXPECT_EQ(found.index, -1);
}

TEST_F(FreshPropertyNames, ThreadsRegisteringOneTextGetOneId)
{
    std::vector<std::thread> threads;
    // Sized before the threads start, so no write reallocates it. Thread t writes slots t * 100 to
    // t * 100 + 99, for example "_Race5" from thread 2 into slot 205, so the vector needs no lock.
    std::vector<int32_t> ids(8 * 100);
    for (int t = 0; t < 8; ++t)
    {
        threads.emplace_back([t, &ids] {
            for (int i = 0; i < 100; ++i)
                ids[size_t(t * 100 + i)] = FastPropertyName(("_Race" + std::to_string(i)).c_str()).index;
        });
    }
    // The ids may be read only after the joins, which also keep the captured vector alive for the
    // threads.
    for (std::thread& thread : threads)
        thread.join();
    std::set<int32_t> distinct;
    for (int t = 0; t < 8; ++t)
        for (int i = 0; i < 100; ++i)
        {
            EXPECT_EQ(ids[size_t(t * 100 + i)], ids[size_t(i)]);
            distinct.insert(ids[size_t(i)]);
        }
    // Dense: ids 1 to 100, and the next name gets 101.
    EXPECT_EQ(distinct.size(), 100u);
    EXPECT_EQ(*distinct.begin(), 1);
    EXPECT_EQ(*distinct.rbegin(), 100);
    EXPECT_EQ(FastPropertyName("_After").index, 101);
}

TEST(PropertyNamesBeforeStartup, QueuedNamesGetIdsInConstructionOrderBeyondTheTable)
{
    Lumaq::CommonPropertyNames::StaticCleanup();
    ASSERT_FALSE(Lumaq::IsPropertyNameRegistryInitialized());
    enum { kCount = 501 };
    // Filled completely before c_str() is taken below, since a later push_back could move the
    // strings and invalidate the pointers.
    std::vector<std::string> texts;
    for (int i = 0; i < kCount; ++i)
        texts.push_back("_Queued" + std::to_string(i));
    // The start-up writes the ids into these same objects later, so they must stay at fixed
    // addresses until then.
    std::unique_ptr<FastPropertyName[]> names(new FastPropertyName[kCount]);
    for (int i = 0; i < kCount; ++i)
        names[size_t(i)].Init(texts[size_t(i)].c_str());
    for (int i = 0; i < kCount; ++i)
        EXPECT_EQ(names[size_t(i)].index, -1);

    Lumaq::CommonPropertyNames::StaticInitialize();
    for (int i = 0; i < kCount; ++i)
    {
        EXPECT_EQ(names[size_t(i)].index, i + 1);
        EXPECT_STREQ(names[size_t(i)].GetName(), texts[size_t(i)].c_str());
    }
    EXPECT_EQ(FastPropertyName("").index, 0);
    EXPECT_EQ(FastPropertyName("_AfterQueue").index, kCount + 1);
    Lumaq::CommonPropertyNames::StaticCleanup();
    Lumaq::CommonPropertyNames::StaticInitialize();
}
} // namespace
