// A clip's streamed, dense and constant parts built from the input, sampled
// at times taken from it (in its order, then backward), and its output mapped
// through arbitrary bindings. Bytes: streamed curves, dense frames, dense
// curves, constants, stream size (0: the true one), time count; the dense
// rate and begin; the times; the bindings (seven 16-bit curve indices, the
// integer reference flags, the rotation order, the reference stride); the
// dense samples; the rest is the key stream.
#include "Runtime/jorvel/animation/ClipBindings.h"
#include "Runtime/jorvel/memory/JorvelAllocator.h"
#include "Tests/Fuzz/FuzzSupport.h"
#include "Tests/Support/AnimationAssets.h"

#include <cstdlib>
#include <cstring>

using namespace jorvel;
using namespace jorvel::animation;

namespace
{
// A cursor over the input in which each Take consumes the next bytes. A read larger than what is
// left returns zero and moves nothing: with 3 bytes left, Take<float>() gives 0, and a following
// Take<int16_t>() still gets two real bytes.
struct Reader
{
    const uint8_t* data;
    size_t size;
    template<class T>
    T Take()
    {
        T value{};
        if (size >= sizeof(T))
        {
            // Copied rather than cast, because the cursor can stand at any alignment.
            std::memcpy(&value, data, sizeof(T));
            data += sizeof(T);
            size -= sizeof(T);
        }
        return value;
    }
};

// Six count bytes and two floats. Inputs shorter than this are rejected, so only the fields after
// the dense begin can run short and read as zero.
constexpr size_t kHeader = 6 + 8;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static JorvelAllocator allocator(kMemAnimation);
    if (size < kHeader)
        return 0;
    Reader in{data, size};
    jorvel_test::ClipBuilder builder;
    // The remainders keep every clip small: at most 63 streamed curves, and 15 frames of 7 curves,
    // or 105 dense samples.
    builder.streamedCurves = in.Take<uint8_t>() % 64;
    builder.denseFrames = in.Take<uint8_t>() % 16;
    builder.denseCurves = in.Take<uint8_t>() % 8;
    const uint32_t constants = in.Take<uint8_t>() % 8;
    const uint8_t sizeLie = in.Take<uint8_t>();
    const uint32_t timeCount = in.Take<uint8_t>() % 16;
    builder.denseRate = in.Take<float>();
    builder.denseBegin = in.Take<float>();
    // The count is taken modulo 16, so at most 15 of these are filled.
    float times[16];
    for (uint32_t i = 0; i < timeCount; ++i)
        times[i] = in.Take<float>();
    int16_t curves[7];
    for (int16_t& c : curves)
        c = in.Take<int16_t>();
    const uint8_t referenceFlags = in.Take<uint8_t>();
    uint8_t order = in.Take<uint8_t>();
    const uint32_t stride = in.Take<uint8_t>();
    // Stops once fewer than four bytes are left, so the samples can number fewer than frames times
    // curves.
    for (uint32_t i = 0; i < builder.denseFrames * builder.denseCurves && in.size >= 4; ++i)
        builder.denseSamples.push_back(in.Take<float>());
    for (uint32_t i = 0; i < constants; ++i)
        builder.constants.push_back(float(i));
    // The word count is fixed before the first Take shrinks the size, so each word is read whole
    // and up to three trailing bytes are dropped.
    builder.stream.resize(in.size / 4);
    for (uint32_t& word : builder.stream)
        word = in.Take<uint32_t>();
    // A stated size can only shorten the stream. With 21 words, 9 is taken, while 0 or 30 leaves
    // the builder's own size in place.
    if (sizeLie != 0 && sizeLie <= builder.stream.size())
        builder.streamSize = sizeLie;
    const jorvel_test::ClipBlob blob = builder.Build();
    const Clip& clip = blob.clip();

    ClipMemory* memory = CreateClipMemory(clip, GetClipCurveCount(clip), allocator);
    ClipOutput* output = CreateClipOutput(clip, allocator);
    // Values: one position, rotation, scale and float, two integers.
    ValueArrayConstant* bound = CreateValueArrayConstant(kInt32Type, 6, allocator);
    const ValueType boundKinds[6] = {kPositionType, kQuaternionType, kScaleType, kFloatType, kInt32Type, kInt32Type};
    // The last field numbers a value among those of its own type: only the second integer, at 5,
    // gets 1.
    for (uint32_t i = 0; i < 6; ++i)
        bound->m_ValueArray.Get()[i] = {i, boundKinds[i], i == 5 ? 1u : 0u};
    ValueArray* defaults = CreateValueArray(*bound, allocator);
    ValueArray* values = CreateValueArray(*bound, allocator);
    ValueArrayMask* mask = CreateValueArrayMask(*bound, allocator);
    // The second flag keeps its bit's weight, so flags of 3 give {1, 2}, not {1, 1}.
    int16_t intReference[2] = {int16_t(referenceFlags & 1), int16_t(referenceFlags & 2)};
    const int32_t table[3] = {1, 2, 3};
    // The bindings are pointed at locals (the curves, order, flags and table), which must stay in
    // scope for as long as the bindings are used.
    ClipBindings bindings;
    bindings.m_PositionCount = 1;
    bindings.m_PositionIndex.Set(&curves[0]);
    bindings.m_QuaternionCount = 1;
    bindings.m_QuaternionIndex.Set(&curves[1]);
    bindings.m_EulerIndex.Set(&curves[2]);
    bindings.m_EulerRotationOrder.Set(&order);
    bindings.m_ScaleCount = 1;
    bindings.m_ScaleIndex.Set(&curves[3]);
    bindings.m_FloatCount = 1;
    bindings.m_FloatIndex.Set(&curves[4]);
    bindings.m_IntCount = 2;
    // Two integers start here, so curves[5] and curves[6] are both used; this is why seven indices
    // are read.
    bindings.m_IntIndex.Set(&curves[5]);
    bindings.m_IntReference.Set(intReference);
    // The size is in bytes, 12 for the three integers, while the stride comes from the input and
    // can be anything from 0 to 255.
    bindings.m_ReferenceTableSize = sizeof(table);
    bindings.m_ReferenceTable.Set(reinterpret_cast<uint8_t*>(const_cast<int32_t*>(table)));

    // The clip's size counts 32-bit words, while the cache's read offset checked below counts
    // bytes.
    const uint32_t streamBytes = 4 * clip.m_StreamedClip.m_Size;
    // Both passes share one memory, so the backward pass starts from the cache the forward pass
    // left. Three times are sampled as 0, 1, 2, 2, 1, 0.
    for (int pass = 0; pass < 2; ++pass)
        for (uint32_t k = 0; k < timeCount; ++k)
        {
            ClipInput input;
            input.m_Time = times[pass == 0 ? k : timeCount - 1 - k];
            EvaluateClip(clip, input, *memory, *output);
            // The offset may reach the end of the stream but not pass it.
            if (memory->m_StreamedClipCache.m_ReadByteOffset > streamBytes)
                std::abort();
            ValuesFromClip<false>(*defaults, *output, bindings, stride, *values, *mask, (k & 1) != 0, nullptr);
        }

    // Released in the reverse order of creation. The allocator is static, so a block left out here
    // would pile up from one input to the next.
    DestroyValueArrayMask(mask, allocator);
    DestroyValueArray(values, allocator);
    DestroyValueArray(defaults, allocator);
    DestroyValueArrayConstant(bound, allocator);
    DestroyClipOutput(output, allocator);
    DestroyClipMemory(memory, allocator);
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    // Appends the value's raw bytes, so the argument's type sets the width: 10.0 in place of 10.0f
    // would add eight bytes and shift each later field.
    auto word = [](std::string& s, auto value) { s.append(reinterpret_cast<const char*>(&value), sizeof(value)); };
    // Writes the fields in the order the fuzzer takes them; a change to either side has to be made
    // in both.
    auto seed = [&](uint8_t streamed, uint8_t frames, uint8_t denseCurves, uint8_t sizeLie, std::vector<float> times,
                    std::vector<int16_t> curves, uint8_t flags, std::vector<uint32_t> stream) {
        std::string s;
        for (uint8_t b : {streamed, frames, denseCurves, uint8_t(3), sizeLie, uint8_t(times.size())})
            s.push_back(char(b));
        word(s, 10.0f);
        word(s, 0.0f);
        for (float t : times)
            word(s, t);
        // Curves not named become -1, so {0} binds only the position.
        curves.resize(7, -1);
        for (int16_t c : curves)
            word(s, c);
        for (uint8_t b : {flags, uint8_t(4), uint8_t(4)})
            s.push_back(char(b));
        for (uint32_t i = 0; i < uint32_t(frames) * denseCurves; ++i)
            word(s, float(i) * 0.5f);
        for (uint32_t w : stream)
            word(s, w);
        return s;
    };
    auto f = jorvel_test::ClipBuilder::Bits;
    // Each frame is a time, a key count and its keys; a key is a curve index and four floats. The
    // frames at 0, 0.5 and 100 take 12, 7 and 2 words, 21 in all. Dropping the last two therefore
    // removes just the final frame, and a size of 9 ends inside the first frame's second key.
    const std::vector<uint32_t> twoFrames = {f(0.0f), 2, 0, f(1), f(0), f(2), f(3), 1, f(0), f(0), f(1), f(0),
                                             f(0.5f), 1, 1, f(0), f(0), f(0), f(9), f(100.0f), 0};
    // The step from 0.75 back to 0.1 makes even the forward pass go back in time.
    const std::vector<float> times = {0.0f, 0.25f, 0.5f, 0.75f, 0.1f, 2.0f};
    // The first seed gives the quaternion a curve and leaves the Euler index at -1; the second
    // does the reverse.
    const std::vector<std::string> seeds = {
        seed(2, 2, 2, 0, times, {0, 0, -1, 1, 2, 3, 4}, 0, twoFrames),
        seed(2, 0, 0, 0, times, {0, -1, 0, 0, 1, 1, 0}, 3, twoFrames),
        // No final frame, a size cutting the stream, a key count that lies.
        seed(2, 0, 0, 0, times, {0}, 0, std::vector<uint32_t>(twoFrames.begin(), twoFrames.begin() + 19)),
        seed(2, 0, 0, 9, times, {0}, 0, twoFrames),
        seed(2, 0, 0, 0, times, {0}, 0, {f(0.0f), 0xFFFFFFFFu, 0, f(1), f(0), f(0), f(0)}),
        // Keys naming curves past the count; dense frames past their samples.
        seed(1, 0, 0, 0, times, {0}, 0, {f(0.0f), 1, 40, f(1), f(1), f(1), f(1), f(9.0f), 0}),
        seed(0, 15, 7, 0, {-1.0f, 1e30f, -1e30f, NAN, 0.7f}, {5, 12, 3, 30000, -200, 20, 21}, 1, {}),
    };
    return SaveFuzzSeeds(folder, seeds);
}
