/*
 * Checks the exact bytes that BlobWrite lays out for structures with offset pointers. Each test
 * transfers a small structure into an empty container and reads the result back at computed
 * positions. A stored pointer is the distance from its own slot to its target, and targets follow
 * the structure that refers to them. The cases vary pointer width, folding of equal arrays, byte
 * order, wide slots and element alignment.
 */
#include "Runtime/Serialize/BlobWrite.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct IntAndPointer
{
    int32_t value = 0;
    OffsetPtr<int32_t> pointer;
    DECLARE_SERIALIZE(IntAndPointer)
};
template<class TransferFunction>
void IntAndPointer::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(value, "value");
    transfer.Transfer(pointer, "pointer");
}

// With 4-byte pointers the members sit at 0, 4, 8 and 12, so the structure takes 16 bytes and
// array data starts at 16.
struct TwoArrays
{
    uint32_t firstCount = 0;
    OffsetPtr<int32_t> first;
    uint32_t secondCount = 0;
    OffsetPtr<int32_t> second;
    DECLARE_SERIALIZE(TwoArrays)
};
template<class TransferFunction>
void TwoArrays::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(firstCount, "firstCount");
    // The count goes first and also tells the array transfer how many elements to write, so it
    // must be set before transferring.
    transfer.Transfer(OffsetPtrArrayTransfer<int32_t>{first, firstCount}, "first");
    transfer.Transfer(secondCount, "secondCount");
    transfer.Transfer(OffsetPtrArrayTransfer<int32_t>{second, secondCount}, "second");
}

// Copies bytes because a position in the blob need not suit the type's alignment. The caller must
// keep the read inside the blob, and values are taken in the host's byte order.
int64_t ReadInt(const BlobWrite::Container& blob, size_t at, size_t width)
{
    if (width == 8)
    {
        int64_t v;
        std::memcpy(&v, blob.data() + at, 8);
        return v;
    }
    int32_t v;
    std::memcpy(&v, blob.data() + at, 4);
    return v;
}
} // namespace

TEST(BlobWrite, PointerWidthFollowsTargetPlatform)
{
    struct Case
    {
        int32_t platform;
        size_t width;
    };
    const Case cases[] = {{9, 4}, {13, 4}, {19, 8}, {24, 8}, {25, 8}, {-2, 8}};
    for (const Case& c : cases)
    {
        int32_t seven = 7;
        IntAndPointer value;
        value.value = 3;
        value.pointer.Set(&seven);
        BlobWrite::Container blob(kMemTempAlloc);
        BlobWrite writer(blob, 0, c.platform);
        EXPECT_EQ(c.width, writer.GetPointerSize());
        writer.Transfer(value, "Base");
        EXPECT_EQ(3, ReadInt(blob, 0, 4));
        // The pointer follows the int at its own alignment; its target follows the structure.
        const size_t location = c.width;
        const size_t target = 2 * c.width;
        ASSERT_EQ(target + 4, blob.size()) << c.platform;
        EXPECT_EQ(static_cast<int64_t>(target - location), ReadInt(blob, location, c.width));
        EXPECT_EQ(7, ReadInt(blob, target, 4));
    }
}

TEST(BlobWrite, NullPointerIsZeroAndAddsNoBlock)
{
    IntAndPointer value;
    value.value = 1;
    BlobWrite::Container blob(kMemTempAlloc);
    BlobWrite writer(blob, 0, 9);
    writer.Transfer(value, "Base");
    // Four bytes of value and four of pointer, with no target block behind them.
    ASSERT_EQ(8u, blob.size());
    EXPECT_EQ(0, ReadInt(blob, 4, 4));
}

TEST(BlobWrite, FoldingSharesIdenticalArrays)
{
    int32_t a[3] = {5, 6, 7};
    int32_t b[3] = {5, 6, 7};
    for (bool fold : {false, true})
    {
        TwoArrays value;
        value.firstCount = 3;
        value.first.Set(a);
        value.secondCount = 3;
        value.second.Set(b);
        BlobWrite::Container blob(kMemTempAlloc);
        BlobWrite writer(blob, 0, 9);
        writer.SetReduceCopy(fold);
        writer.Transfer(value, "Base");
        EXPECT_EQ(fold ? 16u + 12u : 16u + 24u, blob.size());
        // Offsets count from their own slots, at 4 and 12. Unfolded, they hold 12 and 16, leading
        // to 16 and 28; folded, the second holds 4 and both lead to 16.
        const int64_t firstTarget = 4 + ReadInt(blob, 4, 4);
        const int64_t secondTarget = 12 + ReadInt(blob, 12, 4);
        EXPECT_EQ(16, firstTarget);
        EXPECT_EQ(fold ? 16 : 28, secondTarget);
        EXPECT_EQ(7, ReadInt(blob, static_cast<size_t>(secondTarget) + 8, 4));
    }
}

TEST(BlobWrite, SwapWritesBigEndianValuesAndPointers)
{
    int32_t seven = 7;
    IntAndPointer value;
    value.value = 1;
    value.pointer.Set(&seven);
    BlobWrite::Container blob(kMemTempAlloc);
    BlobWrite writer(blob, kSwapEndianess, 9);
    writer.Transfer(value, "Base");
    // The value, the stored offset of 4 and the pointed-to 7 are all swapped, so a writer that
    // skipped any one of them fails.
    const uint8_t expected[] = {0, 0, 0, 1, 0, 0, 0, 4, 0, 0, 0, 7};
    ASSERT_EQ(sizeof(expected), blob.size());
    EXPECT_EQ(0, std::memcmp(expected, blob.data(), sizeof(expected)));
}

TEST(BlobWrite, WidePointerSlotsStart8AlignedAndReserve8Bytes)
{
    for (int32_t platform : {9, 19})
    {
        int32_t seven = 7;
        IntAndPointer value;
        value.value = 3;
        value.pointer.Set(&seven);
        BlobWrite::Container blob(kMemTempAlloc);
        BlobWrite writer(blob, 0, platform);
        writer.SetWidePointerSlots(true);
        writer.Transfer(value, "Base");
        // The block holds 4 + pad + 8 bytes whatever the width; the target follows it.
        ASSERT_EQ(20u, blob.size()) << platform;
        // The slot starts at 8 and the target at 16 for both platforms, so the distance is 8 even
        // when only four bytes of the slot are used.
        EXPECT_EQ(8, ReadInt(blob, 8, writer.GetPointerSize()));
        EXPECT_EQ(7, ReadInt(blob, 16, 4));
    }
}

TEST(BlobWrite, ByteValuesKeepTheirOwnAlignment)
{
    uint8_t flags[3] = {1, 2, 3};
    BlobWrite::Container blob(kMemTempAlloc);
    BlobWrite writer(blob, 0, 19);
    OffsetPtr<uint8_t> pointer;
    pointer.Set(flags);
    // Transferring an array directly has no enclosing structure, so the test opens an 8-byte block
    // for the pointer by hand.
    writer.Push(8, &pointer, 8);
    writer.Transfer(OffsetPtrArrayTransfer<uint8_t>{pointer, 3}, "data");
    // 8 for the pointer plus 3 for the bytes, with no rounding up to 12.
    ASSERT_EQ(11u, blob.size());
    EXPECT_EQ(0, std::memcmp(blob.data() + 8, flags, 3));
}
