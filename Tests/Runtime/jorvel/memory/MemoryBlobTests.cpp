// The animation memory blobs: their bytes against a struct-based layout of
// the records' field tables, and copies used where they lie.
#include "Runtime/jorvel/memory/MemoryBlob.h"

#include "Runtime/Serialize/BlobWrite.h"
#include "Runtime/jorvel/Controller.h"
#include "Runtime/jorvel/animation/Avatar.h"
#include "Runtime/jorvel/statemachine/StateMachineMemory.h"
#include "Tests/Runtime/jorvel/ParameterTestSupport.h"
#include "Tests/Runtime/jorvel/SkeletonTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

using namespace jorvel;
using namespace jorvel::animation;
using jorvel::statemachine::StateMachineMemory;
using jorvel_test::Parameters;

namespace
{
// Two lowercase digits per byte, high half first (31 gives "1f"), the form in which the reference
// prints its blobs, so whole blobs compare as strings.
std::string Hex(const BlobWrite::Container& blob)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < blob.size(); ++i)
    {
        out += digits[blob[i] >> 4];
        out += digits[blob[i] & 15];
    }
    return out;
}

// Platform 19 is compared with the reference's 8-byte pointer layout and platform 9 with its
// 4-byte one. Transfer takes a non-const reference, hence the cast; tests write the same record
// more than once, so the transfer must leave it unchanged.
template<class Record>
BlobWrite::Container Write(const Record& record, int32_t platform, uint32_t flags = 0)
{
    BlobWrite::Container blob(kMemTempAlloc);
    BlobWrite writer(blob, flags, platform);
    writer.SetWidePointerSlots(true);
    writer.Transfer(const_cast<Record&>(record), "Base");
    return blob;
}

// Copies the bytes out because at need not be aligned for T. There is no bounds check, so at +
// sizeof(T) must lie within the blob, and the bytes are taken in native order, which rules out
// swapped blobs.
template<class T>
int64_t Read(const BlobWrite::Container& blob, size_t at)
{
    T value;
    std::memcpy(&value, blob.data() + at, sizeof(T));
    return int64_t(value);
}

// The reference's hex blob for one request per line.
std::vector<std::string> Reference(const std::string& requests)
{
    std::vector<std::string> lines;
    // mkstemp replaces the X's in place, so the path has to be a writable array rather than a
    // string literal.
    char path[] = "/tmp/memory_blob_reference_XXXXXX";
    int fd = mkstemp(path);
    // An empty list makes the caller's ASSERT_EQ on the number of lines fail, so a missing
    // reference cannot pass for a match.
    if (fd < 0)
        return lines;
    // The stream takes over the descriptor: fclose both flushes the requests, which the command is
    // about to read, and closes fd.
    FILE* file = fdopen(fd, "w");
    std::fputs(requests.c_str(), file);
    std::fclose(file);
    std::istringstream out(RunCommand(std::string(VORLA_NUMPY_PYTHON) +
                                      " '" VORLA_SOURCE_DIR "/Tests/Runtime/jorvel/memory/memory_blob_reference.py' < " + path));
    // The command has finished and its output is held in the string stream, so the input file is
    // no longer needed.
    unlink(path);
    std::string line;
    while (std::getline(out, line))
        lines.push_back(line);
    return lines;
}

void Json(std::ostream& out, const math::float4& v) { out << '[' << v.x << ',' << v.y << ',' << v.z << ',' << v.w << ']'; }

// Writes one "name":[...] member without a comma before or after it; callers place those. A count
// of 0 gives [] and never touches items, so a null array is fine then.
template<class T, class Put>
void JsonList(std::ostream& out, const char* name, const T* items, uint32_t count, Put put)
{
    out << '"' << name << "\":[";
    for (uint32_t i = 0; i < count; ++i)
    {
        out << (i ? "," : "");
        put(out, items[i]);
    }
    out << ']';
}

void Json(std::ostream& out, const ValueArray& v)
{
    // The unary plus promotes bytes to int; without it a uint8_t of 1 would be streamed as a
    // control character and break the JSON.
    auto plain = [](std::ostream& o, auto x) { o << +x; };
    auto vector = [](std::ostream& o, const math::float4& x) { Json(o, x); };
    out << '{';
    JsonList(out, "positions", v.m_PositionValues.Get(), v.m_PositionCount, vector);
    out << ',';
    JsonList(out, "quaternions", v.m_QuaternionValues.Get(), v.m_QuaternionCount, vector);
    out << ',';
    JsonList(out, "scales", v.m_ScaleValues.Get(), v.m_ScaleCount, vector);
    out << ',';
    JsonList(out, "floats", v.m_FloatValues.Get(), v.m_FloatCount, plain);
    out << ',';
    JsonList(out, "ints", v.m_IntValues.Get(), v.m_IntCount, plain);
    out << ',';
    JsonList(out, "bools", v.m_BoolValues.Get(), v.m_BoolCount, plain);
    out << '}';
}

void Json(std::ostream& out, const StateMachineMemory& m)
{
    out << "{\"motionSetCount\":" << m.m_MotionSetCount << ',';
    JsonList(out, "autoWeights", m.m_MotionSetAutoWeightArray.Get(), m.m_MotionSetCount, [](std::ostream& o, float x) { o << x; });
    out << ",\"indices\":[" << m.m_CurrentStateIndex << ',' << m.m_NextStateIndex << ',' << m.m_ExitStateIndex << ','
        << m.m_InterruptedStateIndex << "],\"transition\":[" << m.m_TransitionIndex << ',' << m.m_TransitionSourceStateIndex
        << "],\"transitionType\":" << m.m_TransitionType << ",\"floats\":[";
    // Walks 17 floats from this field on, so those fields must stay adjacent and in the order the
    // reference lists them. A float added to the run needs a new count here and a new entry there.
    const float* floats = &m.m_CurrentStatePreviousTime;
    for (int i = 0; i < 17; ++i)
        out << (i ? "," : "") << floats[i];
    out << "],\"flags\":[";
    // The seven flag bytes are read as a run in the same way.
    const uint8_t* flags = &m.m_InInterruptedTransition;
    for (int i = 0; i < 7; ++i)
        out << (i ? "," : "") << +flags[i];
    out << "]}";
}

// Builds one request as a single line of JSON ending in a newline, since the reference answers
// line by line; requests can therefore be joined with + and their answers indexed in order.
std::string Request(const ControllerMemory& c, int width, bool swap = false)
{
    std::ostringstream out;
    // Nine significant digits bring every float back to the same bits. The default of six could
    // turn a value into a neighbouring one and fail the byte comparison.
    out.precision(9);
    out << "{\"width\":" << width << ",\"swap\":" << (swap ? "true" : "false") << ",\"kind\":\"controller\",\"record\":{";
    out << "\"stateMachines\":[";
    for (uint32_t i = 0; i < c.m_StateMachineCount; ++i)
    {
        out << (i ? "," : "");
        Json(out, *c.m_StateMachineMemory[i]);
    }
    out << "],";
    JsonList(out, "layerWeights", c.m_LayerWeights.Get(), c.m_LayerCount, [](std::ostream& o, float x) { o << x; });
    out << ",\"values\":";
    // A controller without parameters has a null m_Values, which must not be dereferenced; the
    // reference gets a JSON null in its place.
    if (c.m_Values.IsNull())
        out << "null";
    else
        Json(out, *c.m_Values);
    out << ",\"firstEval\":" << c.m_FirstEval << ",\"inPlayback\":" << +c.m_InPlayback << "}}\n";
    return out.str();
}

std::string Request(const ValueArray& v)
{
    std::ostringstream out;
    out.precision(9);
    out << "{\"width\":8,\"kind\":\"values\",\"record\":";
    Json(out, v);
    out << "}\n";
    return out.str();
}

std::string Request(const AvatarMemory& a)
{
    std::ostringstream out;
    out.precision(9);
    out << "{\"width\":8,\"kind\":\"avatar\",\"record\":{";
    const std::pair<const char*, const math::trsX*> transforms[] = {{"avatarX", &a.m_AvatarX}, {"leftFootX", &a.m_LeftFootX}, {"rightFootX", &a.m_RightFootX}};
    for (const auto& t : transforms)
    {
        out << '"' << t.first << "\":[";
        // Each transform becomes one flat list of 12 numbers, t then q then s; the address
        // comparison leaves out the comma before the first vector.
        for (const math::float4* v : {&t.second->t, &t.second->q, &t.second->s})
            out << (v == &t.second->t ? "" : ",") << v->x << ',' << v->y << ',' << v->z << ',' << v->w;
        out << "],";
    }
    out << "\"pivot\":";
    Json(out, a.m_Pivot);
    out << ",\"pivotWeight\":" << a.m_PivotWeight << ",\"firstEval\":" << +a.m_FirstEval << ",\"poseReady\":" << +a.m_SkeletonPoseOutputReady
        << "}}\n";
    return out.str();
}

// A controller memory of two state machines (the first with two motion
// sets), two layers and the parameters float 2.5, bool, int 7, position.
class FullMemory : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // SetFloat finds its parameter by id, whereas the lines below index the array of each
        // type, so 0 there means the first int, bool or position.
        m_Parameters.SetFloat(10, 2.5f);
        m_Parameters.values->m_IntValues[0] = 7;
        m_Parameters.values->m_BoolValues[0] = 1;
        m_Parameters.values->m_PositionValues[0] = math::float4(1.0f, -2.0f, 3.0f, 0.0f);
        m_Machines[0].m_MotionSetCount = 2;
        m_Machines[0].m_MotionSetAutoWeightArray.Set(m_AutoWeights);
        m_Machines[0].m_NextStateIndex = 3;
        m_Machines[0].m_TransitionDuration = 0.25f;
        m_Machines[0].m_InTransition = 1;
        m_Machines[1].m_ResetPlayableGraph = 1;
        m_Machines[1].m_CurrentStateSpeedModifier = 1.5f;
        // The controller refers to its machines through an array of pointers, which gives the blob
        // two levels to follow: slot, then machine, then the machine's own arrays.
        for (int i = 0; i < 2; ++i)
            m_MachineRefs[i].Set(&m_Machines[i]);
        // The counts are set by hand next to the arrays and must match them, as they decide how
        // many elements are written.
        m_Memory.m_StateMachineCount = 2;
        m_Memory.m_StateMachineMemory.Set(m_MachineRefs);
        m_Memory.m_LayerCount = 2;
        m_Memory.m_LayerWeights.Set(m_Weights);
        m_Memory.m_Values.Set(m_Parameters.values);
        m_Memory.m_FirstEval = 2;
        m_Memory.m_InPlayback = 1;
    }

    // Has to be declared before m_Parameters, which is constructed with it and destroyed before
    // it.
    jorvel_test::CountingAllocator m_Allocator;
    Parameters m_Parameters{{{10, kFloatType}, {11, kBoolType}, {12, kInt32Type}, {13, kPositionType}}, m_Allocator};
    float m_AutoWeights[2] = {0.5f, 0.75f};
    float m_Weights[2] = {1.0f, 0.25f};
    StateMachineMemory m_Machines[2];
    OffsetPtr<StateMachineMemory> m_MachineRefs[2];
    // Points into the members above and owns none of them.
    ControllerMemory m_Memory;
};
} // namespace

TEST(MemoryBlob, EmptyControllerMemoryIs48BytesWithNullPointers)
{
    ControllerMemory memory;
    // A nonzero field, so that the blob is not all zeros and the offset of m_FirstEval is checked
    // too.
    memory.m_FirstEval = 1;
    const BlobWrite::Container blob = Write(memory, 19);
    ASSERT_EQ(blob.size(), 48u);
    // The pointer slots follow the counts at 0 and 16; a null pointer is stored as offset 0.
    EXPECT_EQ(Read<int64_t>(blob, 8), 0);
    EXPECT_EQ(Read<int64_t>(blob, 24), 0);
    EXPECT_EQ(Read<int32_t>(blob, 40), 1);
    const std::vector<std::string> reference = Reference(Request(memory, 8));
    ASSERT_EQ(reference.size(), 1u);
    EXPECT_EQ(Hex(blob), reference[0]);
}

TEST(MemoryBlob, ValueArrayArraysFollowTheRecordAtTheirAlignment)
{
    jorvel_test::CountingAllocator allocator;
    Parameters bools{{{1, kBoolType}, {2, kBoolType}, {3, kTriggerType}}, allocator};
    Parameters mixed{{{1, kBoolType}, {2, kBoolType}, {3, kTriggerType}, {4, kFloatType}}, allocator};
    bools.values->m_BoolValues[0] = 1;
    mixed.values->m_BoolValues[2] = 1;
    mixed.SetFloat(4, -0.5f);
    const BlobWrite::Container onlyBools = Write(*bools.values, 19);
    const BlobWrite::Container withFloat = Write(*mixed.values, 19);
    // The record takes 96 bytes and the trigger shares the bool array, so three bools end at 99
    // with no padding after them.
    ASSERT_EQ(onlyBools.size(), 99u);
    // A slot holds the distance from itself to its array, not a position in the blob: the slot at
    // 88 stores 8 to reach 96.
    EXPECT_EQ(Read<int64_t>(onlyBools, 88), 96 - 88);
    // The float array comes first at 96 to 100, which moves the bools to 100 and the end to 103.
    ASSERT_EQ(withFloat.size(), 103u);
    EXPECT_EQ(Read<int64_t>(withFloat, 56), 96 - 56);
    EXPECT_EQ(Read<int64_t>(withFloat, 88), 100 - 88);
    const std::vector<std::string> reference = Reference(Request(*bools.values) + Request(*mixed.values));
    ASSERT_EQ(reference.size(), 2u);
    EXPECT_EQ(Hex(onlyBools), reference[0]);
    EXPECT_EQ(Hex(withFloat), reference[1]);
}

TEST_F(FullMemory, BytesMatchTheFieldTablesForBothPointerWidthsAndByteOrders)
{
    const BlobWrite::Container narrow = Write(m_Memory, 9);
    // 4-byte pointers still start 8-aligned: the count after the first one
    // sits at 12, the next pointer at 16.
    EXPECT_EQ(Read<uint32_t>(narrow, 12), 2);
    // The stored offset counts from its own slot at 16, so the slot's position is added to get the
    // place of the weights in the blob.
    const size_t weights = size_t(16 + Read<int32_t>(narrow, 16));
    float w[2];
    // Guards the memcpy below, since the position came out of the blob itself.
    ASSERT_LE(weights + sizeof w, narrow.size());
    std::memcpy(w, narrow.data() + weights, sizeof w);
    EXPECT_EQ(w[0], 1.0f);
    EXPECT_EQ(w[1], 0.25f);
    const std::vector<std::string> reference =
        Reference(Request(m_Memory, 8) + Request(m_Memory, 4) + Request(m_Memory, 4, true));
    ASSERT_EQ(reference.size(), 3u);
    EXPECT_EQ(Hex(Write(m_Memory, 19)), reference[0]);
    EXPECT_EQ(Hex(narrow), reference[1]);
    // The swapped blob is compared as hex alone, because Read would take its bytes in the wrong
    // order.
    EXPECT_EQ(Hex(Write(m_Memory, 9, kSwapEndianess)), reference[2]);
}

TEST_F(FullMemory, CopyIsUsableWhereItLies)
{
    size_t size = 0;
    // CopyBlob takes the block from m_Allocator and reports its size in bytes, which equals that
    // of the platform 19 blob. The caller owns the block.
    ControllerMemory* copy = CopyBlob(m_Memory, m_Allocator, size);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(size, Write(m_Memory, 19).size());
    // Nothing of the copy points back into the source.
    m_Parameters.SetFloat(10, 0.0f);
    m_Machines[0].m_NextStateIndex = 0;
    EXPECT_EQ(copy->m_Values->m_FloatValues[0], 2.5f);
    EXPECT_EQ(copy->m_Values->m_IntValues[0], 7);
    EXPECT_EQ(copy->m_Values->m_PositionValues[0].y, -2.0f);
    EXPECT_EQ(copy->m_LayerWeights[1], 0.25f);
    ASSERT_EQ(copy->m_StateMachineCount, 2u);
    // The source was just reset to 0, so a 3 here shows that the machine itself was copied, not
    // merely the pointer to it.
    EXPECT_EQ(copy->m_StateMachineMemory[0]->m_NextStateIndex, 3u);
    EXPECT_EQ(copy->m_StateMachineMemory[0]->m_MotionSetAutoWeightArray[1], 0.75f);
    EXPECT_EQ(copy->m_StateMachineMemory[1]->m_ResetPlayableGraph, 1);
    // SetUp leaves this field alone, so the -1 is the record's initial value carried through the
    // copy.
    EXPECT_EQ(copy->m_StateMachineMemory[1]->m_TransitionIndex, -1);
    EXPECT_EQ(copy->m_FirstEval, 2);
    EXPECT_EQ(copy->m_InPlayback, 1);
    // The nested machines and arrays lie in the same block as the record, so one call releases
    // them all.
    m_Allocator.Deallocate(copy);
}

TEST(MemoryBlob, AvatarMemoryTransformsLie16Aligned)
{
    AvatarMemory memory;
    memory.m_AvatarX.t = math::float4(1.0f, 2.0f, 3.0f, 0.0f);
    memory.m_RightFootX.q = math::float4(0.0f, 0.6f, 0.0f, 0.8f);
    memory.m_Pivot = math::float4(0.1f, 0.0f, -0.2f, 0.0f);
    memory.m_PivotWeight = 0.25f;
    memory.m_SkeletonPoseOutputReady = 1;
    const BlobWrite::Container blob = Write(memory, 19);
    // The last byte read below is at 165.
    ASSERT_GE(blob.size(), 166u);
    float f;
    // A transform takes 48 bytes, so the third one starts at 96; its q follows the 16 bytes of t,
    // and y is 4 bytes further, at 116.
    std::memcpy(&f, blob.data() + 96 + 16 + 4, 4);
    EXPECT_EQ(f, 0.6f);
    // Three transforms end at 144 and the pivot takes 16 bytes more, which puts the weight at 160.
    std::memcpy(&f, blob.data() + 160, 4);
    EXPECT_EQ(f, 0.25f);
    // m_FirstEval is not set above, so a fresh AvatarMemory already starts with 1; the next byte
    // is the ready flag set by the test.
    EXPECT_EQ(blob[164], 1);
    EXPECT_EQ(blob[165], 1);
    const std::vector<std::string> reference = Reference(Request(memory));
    ASSERT_EQ(reference.size(), 1u);
    EXPECT_EQ(Hex(blob), reference[0]);

    jorvel_test::CountingAllocator allocator;
    size_t size = 0;
    AvatarMemory* copy = CopyBlob(memory, allocator, size);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->m_RightFootX.q.y, 0.6f);
    EXPECT_EQ(copy->m_PivotWeight, 0.25f);
    allocator.Deallocate(copy);
}
