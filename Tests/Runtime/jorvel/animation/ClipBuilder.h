/*
 * Lets a test describe a clip in plain vectors and get it back as one block of memory. The test
 * sets the fields of ClipBuilder, appends streamed keys with Frame, and calls Build, which copies
 * the arrays behind a Clip and points the Clip at them. The returned ClipBlob owns the block, so
 * the clip and its arrays last as long as the blob. Build leaves the builder unchanged and
 * allocates anew, so one builder can make several clips.
 */
#pragma once
// Lays out a clip as its stored form: one block holding the clip record and,
// behind it, the key stream, the dense samples and the constants. Sizes may
// be set to lie about the arrays, as a damaged file would.

#include "Runtime/jorvel/animation/Clip.h"

#include <cstring>
#include <new>
#include <memory>
#include <optional>
#include <vector>

namespace jorvel_test
{
// Frame writes a key as five 32-bit words: the curve number, then the bits of the four floats in
// the order declared here.
struct StreamedKey
{
    uint32_t curve;
    float a, b, c, d;
};

class ClipBlob
{
public:
    jorvel::animation::Clip& clip() const { return *reinterpret_cast<jorvel::animation::Clip*>(m_Storage.get()); }
    // Moving a blob hands over the block without moving its bytes, so the pointers inside the clip
    // still hold.
    std::unique_ptr<std::max_align_t[]> m_Storage;
};

struct ClipBuilder
{
    std::vector<uint32_t> stream;
    uint32_t streamedCurves = 0;
    // When set, replaces the recorded word count alone; the words copied are still those in
    // stream.
    std::optional<uint32_t> streamSize;

    uint32_t denseFrames = 0;
    uint32_t denseCurves = 0;
    float denseRate = 0.0f;
    float denseBegin = 0.0f;
    std::vector<float> denseSamples;
    std::optional<uint32_t> denseSampleSize;

    std::vector<float> constants;

    // Keeps the bit pattern, so 1.0f becomes 0x3F800000, where a cast would give 1.
    static uint32_t Bits(float value)
    {
        uint32_t word;
        std::memcpy(&word, &value, sizeof(word));
        return word;
    }

    // Adds a time, a key count and five words for each key, so a frame of two keys takes 12 words.
    // Frames are stored in the order of the calls, with no sorting by time.
    ClipBuilder& Frame(float time, const std::vector<StreamedKey>& keys)
    {
        stream.push_back(Bits(time));
        stream.push_back(static_cast<uint32_t>(keys.size()));
        for (const StreamedKey& k : keys)
            for (uint32_t w : {k.curve, Bits(k.a), Bits(k.b), Bits(k.c), Bits(k.d)})
                stream.push_back(w);
        return *this;
    }

    template<class T>
    static void Put(T* to, const std::vector<T>& from)
    {
        // The data pointer of an empty vector may be null, which memcpy does not accept even for
        // zero bytes.
        if (!from.empty())
            std::memcpy(to, from.data(), sizeof(T) * from.size());
    }

    ClipBlob Build() const
    {
        using jorvel::animation::Clip;
        // Rounds up to a multiple of 16, so a size of 100 would give 112. The arrays after it hold
        // 4-byte items and need no padding between them.
        const size_t header = (sizeof(Clip) + 15) & ~size_t(15);
        const size_t bytes = header + 4 * (stream.size() + denseSamples.size() + constants.size()) + 16;
        ClipBlob blob;
        // Rounds the byte count up to whole elements, and the trailing parentheses zero the block,
        // including the 16 spare bytes at its end.
        blob.m_Storage.reset(new std::max_align_t[(bytes + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t)]());
        char* base = reinterpret_cast<char*>(blob.m_Storage.get());
        Clip* clip = new (base) Clip;
        char* at = base + header;
        uint32_t* words = reinterpret_cast<uint32_t*>(at);
        Put(words, stream);
        at += 4 * stream.size();
        float* dense = reinterpret_cast<float*>(at);
        Put(dense, denseSamples);
        at += 4 * denseSamples.size();
        float* constant = reinterpret_cast<float*>(at);
        Put(constant, constants);

        clip->m_StreamedClip.m_Size = streamSize ? *streamSize : static_cast<uint32_t>(stream.size());
        // An empty array is recorded as null, since its address would otherwise be that of the
        // array behind it.
        clip->m_StreamedClip.m_Data.Set(stream.empty() ? nullptr : words);
        clip->m_StreamedClip.m_CurveCount = streamedCurves;
        clip->m_DenseClip.m_FrameCount = denseFrames;
        clip->m_DenseClip.m_CurveCount = denseCurves;
        clip->m_DenseClip.m_SampleRate = denseRate;
        clip->m_DenseClip.m_BeginTime = denseBegin;
        clip->m_DenseClip.m_SampleArraySize = denseSampleSize ? *denseSampleSize : static_cast<uint32_t>(denseSamples.size());
        clip->m_DenseClip.m_SampleArray.Set(denseSamples.empty() ? nullptr : dense);
        clip->m_ConstantClip.m_CurveCount = static_cast<uint32_t>(constants.size());
        clip->m_ConstantClip.m_Data.Set(constants.empty() ? nullptr : constant);
        return blob;
    }
};
} // namespace jorvel_test
