/*
 * Checks the CRC-32 function against zlib, the behaviour of two allocators, and the memory layout
 * of ClipMuscleConstant. The tests do not depend on each other, but the CRC table is shared by the
 * whole process, so the test of its first use runs in a child process.
 */
#include "Runtime/jorvel/crc32.h"
#include "Runtime/jorvel/memory/JorvelAllocator.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <thread>

TEST(JorvelCrc32, MatchesZlib)
{
    // A literal result pins the function independently of zlib.
    EXPECT_EQ(jorvel::crc32("abc"), 0x352441C2u);
    // The last name holds bytes above 0x7F, which would index the table wrongly if they were
    // sign-extended from char. The empty string and, further down, a null pointer both give 0.
    const char* names[] = {"", "T", "GravityWeight", "Canvas/Panel/Text", "\xff\x80 bytes"};
    for (const char* name : names)
        EXPECT_EQ(jorvel::crc32(name), uint32_t(::crc32(0, reinterpret_cast<const Bytef*>(name), uInt(std::strlen(name))))) << name;
    EXPECT_EQ(jorvel::crc32(nullptr), 0u);
}

TEST(JorvelCrc32, FirstCallersOnTwoThreadsShareOneTable)
{
    // A fresh child process, so the table starts empty whatever ran before.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    // The child exits with 2 if the table is already filled, so the test fails rather than passing
    // without having raced the first calls.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            if (jorvel::crc32_table::initialized)
                std::exit(2);
            uint32_t results[2] = {};
            std::thread a([&] { results[0] = jorvel::crc32("GravityWeight"); });
            std::thread b([&] { results[1] = jorvel::crc32("GravityWeight"); });
            a.join();
            b.join();
            const char* name = "GravityWeight";
            uint32_t ref = uint32_t(::crc32(0, reinterpret_cast<const Bytef*>(name), uInt(std::strlen(name))));
            std::exit(results[0] == ref && results[1] == ref && jorvel::crc32_table::initialized ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // The flag is global to the process, so later death tests would otherwise run in the changed
    // style.
    GTEST_FLAG_SET(death_test_style, style);
}

TEST(InPlaceAllocator, AlignsAndGivesNullPastItsBlock)
{
    alignas(16) uint8_t block[64];
    // The 3 bytes end at offset 3, which rounds up to 16 for the next request, and that one ends
    // at 32. Asking for 33 of the 32 left fails without moving the offset, so the following 32
    // still fit exactly.
    jorvel::memory::InPlaceAllocator allocator(block, sizeof block);
    void* a = allocator.Allocate(3, 1);
    void* b = allocator.Allocate(16, 16);
    EXPECT_EQ(a, block);
    EXPECT_EQ(b, block + 16);
    EXPECT_EQ(allocator.Allocate(33, 4), nullptr);
    void* c = allocator.Allocate(32, 4);
    EXPECT_EQ(c, block + 32);
    EXPECT_EQ(allocator.Allocate(1, 1), nullptr);
    // Zero bytes fit even in a full block and give its end pointer, not null.
    EXPECT_EQ(allocator.Allocate(0, 1), block + 64);
    // Adding SIZE_MAX to the offset 64 would wrap round to 63 and seem to fit, so the size check
    // has to hold without that overflow.
    EXPECT_EQ(allocator.Allocate(SIZE_MAX, 1), nullptr);
}

TEST(JorvelAllocator, AllocatesAlignedUnderItsLabel)
{
    JorvelAllocator allocator(kMemTempJobAlloc);
    void* p = allocator.Allocate(100, 64);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 64, 0u);
    allocator.Deallocate(p);
    // Releasing null has to be accepted, as with free.
    allocator.Deallocate(nullptr);
}

#include "Runtime/jorvel/animation/ClipMuscleConstant.h"

#include <cstddef>

TEST(ClipMuscleConstant, FieldsKeepTheirStoredOrder)
{
    using jorvel::animation::ClipMuscleConstant;
#define FIELD(name) offsetof(ClipMuscleConstant, name)
    // The members are listed in their expected order and neighbours are compared, so moving a
    // member in the struct, or letting two share an offset, fails the test. A new member has to be
    // added here in its place to be covered.
    const size_t offsets[] = {FIELD(m_LoopDeltaPose), FIELD(m_BodyStartX), FIELD(m_BodyStopX), FIELD(m_LeftFootStartX),
                              FIELD(m_RightFootStartX), FIELD(m_Reserved4), FIELD(m_Clip), FIELD(m_StartTime), FIELD(m_StopTime),
                              FIELD(m_OrientationOffsetY), FIELD(m_Level), FIELD(m_CycleOffset), FIELD(m_ReservedF),
                              FIELD(m_CurveIndexArray), FIELD(m_ValueArrayDeltaCount), FIELD(m_StartStopValues), FIELD(m_Mirror),
                              FIELD(m_LoopTime), FIELD(m_LoopBlend), FIELD(m_BakeRootOrientation), FIELD(m_BakeRootPositionY),
                              FIELD(m_BakeRootPositionXZ), FIELD(m_ReservedFlag), FIELD(m_AlignStartOrientation),
                              FIELD(m_AlignStartPositionY), FIELD(m_AlignStartPositionXZ), FIELD(m_HeightFromLowestFoot)};
#undef FIELD
    for (size_t i = 1; i < sizeof offsets / sizeof offsets[0]; ++i)
        EXPECT_LT(offsets[i - 1], offsets[i]) << i;
    // The 200 curve slots, then the 32-bit count; the flags one byte each.
    EXPECT_EQ(offsetof(ClipMuscleConstant, m_ValueArrayDeltaCount) - offsetof(ClipMuscleConstant, m_CurveIndexArray), 800u);
    // Ten flags, from m_Mirror to m_AlignStartPositionXZ, take offsets 0 to 9, and the next member
    // follows directly at 10.
    EXPECT_EQ(offsetof(ClipMuscleConstant, m_HeightFromLowestFoot) - offsetof(ClipMuscleConstant, m_Mirror), 10u);
    // The 16 bytes between the start-stop values and the flags.
    EXPECT_EQ(offsetof(ClipMuscleConstant, m_Mirror) - offsetof(ClipMuscleConstant, m_StartStopValues), 8u + 16u);
    ClipMuscleConstant constant;
    // Looking at the last slot shows that the constructor's fill with -1 reaches the end of the
    // array.
    EXPECT_EQ(constant.m_CurveIndexArray[199], -1);
}
