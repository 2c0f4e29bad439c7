#include "Runtime/GfxDevice/TextureIdMap.h"

#include "Runtime/Misc/EndOfFrameCallbacks.h"

#include <gtest/gtest.h>

namespace
{
class TextureIdMapTest : public ::testing::Test
{
protected:
    void SetUp() override { TextureIdMap::Initialize(); }
    void TearDown() override
    {
        EndOfFrameCallbacks::DequeAll();
        TextureIdMap::Cleanup();
    }
};

TEST_F(TextureIdMapTest, AnIdStoredWithZeroOrNeverStoredAnswersTheDefault)
{
    const intptr_t fallback = 77;
    TextureIdMap::s_Textures->Set(TextureID(11), 0);
    EXPECT_EQ(&fallback, TextureIdMap::s_Textures->Find(TextureID(11), &fallback));
    EXPECT_EQ(&fallback, TextureIdMap::s_Textures->Find(TextureID(12), &fallback));
    EXPECT_EQ(0, TextureIdMap::QueryNativeTexture(TextureID(99)));
}

TEST_F(TextureIdMapTest, SettingAPresentIdKeepsItsValueAndErasingForgetsIt)
{
    TextureIdMap::UpdateTexture(TextureID(11), 1234);
    TextureIdMap::UpdateTexture(TextureID(11), 5678);
    EXPECT_EQ(1234, TextureIdMap::QueryNativeTexture(TextureID(11)));
    TextureIdMap::RemoveTexture(TextureID(11));
    EXPECT_EQ(0, TextureIdMap::QueryNativeTexture(TextureID(11)));
    TextureIdMap::UpdateTexture(TextureID(11), 42);
    EXPECT_EQ(42, TextureIdMap::QueryNativeTexture(TextureID(11)));
}

TEST_F(TextureIdMapTest, TheSeventeenthIdPublishesALargerTableAndTheOldOneStaysReadableUntilFrameEnd)
{
    TextureIdMap::Cache& cache = *TextureIdMap::s_Textures;
    for (uint32_t id = 11; id < 11 + 16; ++id)
        cache.Set(TextureID(id), intptr_t(id) * 10);
    const TextureIdMap::Cache::Table* old = cache.GetCurrentTable();
    ASSERT_NE(nullptr, old);
    EXPECT_EQ(32u, old->bucket_count());
    cache.Set(TextureID(27), 270);
    const TextureIdMap::Cache::Table* current = cache.GetCurrentTable();
    EXPECT_NE(old, current);
    EXPECT_GT(current->bucket_count(), 32u);
    static const intptr_t kNone = 0;
    for (uint32_t id = 11; id < 11 + 16; ++id)
    {
        EXPECT_EQ(intptr_t(id) * 10, *TextureIdMap::Cache::FindIn(old, TextureID(id), &kNone)) << id;
        EXPECT_EQ(intptr_t(id) * 10, TextureIdMap::QueryNativeTexture(TextureID(id))) << id;
    }
    EXPECT_EQ(&kNone, TextureIdMap::Cache::FindIn(old, TextureID(27), &kNone));
    EXPECT_EQ(270, TextureIdMap::QueryNativeTexture(TextureID(27)));
    // The old table goes at the end of the frame, the current one stays.
    EndOfFrameCallbacks::DequeAll();
    EXPECT_EQ(current, cache.GetCurrentTable());
    EXPECT_EQ(270, TextureIdMap::QueryNativeTexture(TextureID(27)));
}

// XXH32 of the id's four bytes with the map's seed, against values from the
// reference implementation's published algorithm written out independently.
uint32_t Rotl(uint32_t x, int r) { return (x << r) | (x >> (32 - r)); }
uint32_t ReferenceXXH32Of4Bytes(uint32_t word, uint32_t seed)
{
    const uint32_t p2 = 2246822519u, p3 = 3266489917u, p4 = 668265263u, p5 = 374761393u;
    uint32_t h = seed + p5 + 4;
    h += word * p3;
    h = Rotl(h, 17) * p4;
    h ^= h >> 15;
    h *= p2;
    h ^= h >> 13;
    h *= p3;
    h ^= h >> 16;
    return h;
}

TEST(GfxGenericHash, IsXXH32OfTheKeyBytesWithTheMapSeed)
{
    GfxGenericHash<TextureID> hash;
    for (uint32_t id : { 0u, 11u, 0xFEFEFEFEu, 0x12345678u })
        EXPECT_EQ(ReferenceXXH32Of4Bytes(id, 0x8F37154B), uint32_t(hash(TextureID(id)))) << id;
}
} // namespace
