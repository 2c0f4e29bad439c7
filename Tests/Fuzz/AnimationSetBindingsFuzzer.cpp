// A clip set built from the input, its slot table made and released. The
// clips' counts and constants may lie about their bindings, as a damaged
// clip's would. Bytes: clip count; per clip: a shape byte (0 missing, 1
// without runtime data), streamed and dense curve counts (16-bit), the
// constant count, the binding count, the muscle table's curve (16-bit
// signed); per binding five bytes: path, attribute, type, custom type,
// flags (1 reference, 2 integer).
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/jorvel/AnimationSet.h"
#include "Runtime/jorvel/memory/JorvelAllocator.h"
#include "Tests/Fuzz/FuzzSupport.h"
#include "Tests/Support/AnimationAssets.h"

#include <cstdlib>
#include <cstring>

using namespace VorlaEngine::Animation;

namespace
{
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
            std::memcpy(&value, data, sizeof(T));
            data += sizeof(T);
            size -= sizeof(T);
        }
        return value;
    }
};

// Counts live blocks so that a leak or a double release stops the run.
class CountingAllocator : public jorvel::memory::Allocator
{
public:
    void* Allocate(size_t size, size_t alignment) override
    {
        void* p = m_Inner.Allocate(size, alignment);
        m_Live += p != nullptr ? 1 : 0;
        return p;
    }
    void Deallocate(void* pointer) override
    {
        --m_Live;
        m_Inner.Deallocate(pointer);
    }
    int m_Live = 0;

private:
    JorvelAllocator m_Inner{kMemAnimation};
};

const int32_t kTypes[] = {kTransformPersistentTypeID, kAnimatorPersistentTypeID, 23, 114, 212, -1};

// Every index a clip map holds names a curve the clip's bindings number.
void CheckIndices(const int16_t* indices, uint32_t count, uint32_t curves)
{
    for (uint32_t i = 0; indices != nullptr && i < count; ++i)
        if (indices[i] != -1 && (indices[i] < 0 || uint32_t(indices[i]) >= curves))
            std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    jorvel_test::EnsureAnimationAssetClasses();
    Reader in{data, size};
    const uint32_t clipCount = in.Take<uint8_t>() % 6;
    std::vector<jorvel_test::TestClip> clips;
    std::vector<AnimationClip*> pointers;
    std::vector<uint32_t> curveTotals;
    for (uint32_t k = 0; k < clipCount; ++k)
    {
        const uint8_t shape = in.Take<uint8_t>();
        jorvel_test::ClipDesc desc;
        desc.curves.streamedCurves = in.Take<uint16_t>();
        desc.curves.denseCurves = in.Take<uint16_t>();
        desc.curves.constants.resize(in.Take<uint8_t>());
        const uint32_t bindingCount = in.Take<uint8_t>() % 48;
        const int16_t muscleCurve = in.Take<int16_t>();
        uint32_t curves = 0;
        for (uint32_t b = 0; b < bindingCount; ++b)
        {
            GenericBinding binding;
            binding.pathHash = in.Take<uint8_t>() % 8;
            const uint8_t attribute = in.Take<uint8_t>();
            binding.attribute = attribute < 8 ? attribute : attribute * 0x01000193u;
            binding.persistentTypeID = kTypes[in.Take<uint8_t>() % 6];
            binding.customBindingType = in.Take<uint8_t>();
            const uint8_t flags = in.Take<uint8_t>();
            binding.pptrCurve = flags & 1;
            binding.intCurve = (flags >> 1) & 1;
            desc.bindings.push_back(binding);
            curves += uint32_t(GetCurveCount(binding));
        }
        for (size_t i = 0; i < desc.curves.constants.size(); ++i)
            desc.curves.constants[i] = float(in.Take<int8_t>()) * 1e-7f;
        desc.muscleSlots.push_back({int(uint16_t(muscleCurve) % 200), muscleCurve});
        if (shape == 0)
        {
            pointers.push_back(nullptr);
            curveTotals.push_back(0);
            continue;
        }
        clips.push_back(jorvel_test::BuildClip(desc));
        if (shape == 1)
            clips.back()->SetJorvelDataValid(false);
        pointers.push_back(clips.back().get());
        curveTotals.push_back(curves);
    }

    CountingAllocator allocator;
    AnimationSetBindings* built = CreateAnimationSetBindings(pointers.data(), pointers.size(), allocator);
    if (built == nullptr)
        std::abort();
    if (built->animatedTransformCount > built->transformBindingsCount)
        std::abort();
    for (uint32_t k = 0; k < clipCount; ++k)
    {
        const jorvel::animation::ClipBindings& c = built->animationSet->m_ClipConstant[k].m_Bindings;
        for (const auto& [indices, count] : {std::make_pair(c.m_PositionIndex.Get(), c.m_PositionCount),
                                             std::make_pair(c.m_QuaternionIndex.Get(), c.m_QuaternionCount),
                                             std::make_pair(c.m_EulerIndex.Get(), c.m_QuaternionCount),
                                             std::make_pair(c.m_ScaleIndex.Get(), c.m_ScaleCount),
                                             std::make_pair(c.m_FloatIndex.Get(), c.m_FloatCount),
                                             std::make_pair(c.m_IntIndex.Get(), c.m_IntCount)})
            CheckIndices(indices, count, curveTotals[k]);
    }
    DestroyAnimationSetBindings(built, allocator);
    if (allocator.m_Live != 0)
        std::abort();
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    auto word = [](std::string& s, auto value) { s.append(reinterpret_cast<const char*>(&value), sizeof(value)); };
    struct Binding
    {
        uint8_t path, attribute, type, custom, flags;
    };
    auto clip = [&](std::string& s, uint8_t shape, uint16_t streamed, uint16_t dense, std::vector<int8_t> constants,
                    std::vector<Binding> bindings, int16_t muscle) {
        s.push_back(char(shape));
        word(s, streamed);
        word(s, dense);
        s.push_back(char(constants.size()));
        s.push_back(char(bindings.size()));
        word(s, muscle);
        for (const Binding& b : bindings)
            for (uint8_t v : {b.path, b.attribute, b.type, b.custom, b.flags})
                s.push_back(char(v));
        for (int8_t c : constants)
            s.push_back(char(c));
    };
    std::vector<std::string> seeds(5);
    // Both rotation forms of one property, constant in one clip.
    seeds[0].push_back(2);
    clip(seeds[0], 2, 3, 0, {}, {{1, 1, 0, 0, 0}, {1, 2, 0, 0, 0}}, -1);
    clip(seeds[0], 2, 0, 0, {0, 0, 0}, {{1, 4, 0, 4, 0}}, -1);
    // Integers, references, muscles, floats, a missing clip and one without data.
    seeds[1].push_back(4);
    clip(seeds[1], 2, 5, 0, {}, {{0, 9, 2, 0, 2}, {0, 10, 3, 0, 1}, {0, 11, 1, 8, 0}, {0, 12, 4, 0, 3}, {2, 13, 2, 21, 0}}, 7);
    clip(seeds[1], 0, 0, 0, {}, {}, -1);
    clip(seeds[1], 1, 1, 0, {}, {{0, 9, 2, 0, 2}}, -1);
    clip(seeds[1], 2, 0, 1, {5, 5}, {{0, 9, 2, 0, 2}, {3, 5, 0, 0, 0}}, 40);
    // Counts that lie: more sampled curves than bindings, too few constants.
    seeds[2].push_back(1);
    clip(seeds[2], 2, 60000, 60000, {}, {{1, 3, 0, 0, 0}, {2, 2, 0, 0, 0}}, 199);
    seeds[3].push_back(2);
    clip(seeds[3], 2, 0, 0, {1}, {{1, 1, 0, 0, 0}, {2, 3, 0, 0, 0}}, -1);
    clip(seeds[3], 2, 0, 0, {1, 2, 3, 4, 5, 6}, {{1, 1, 0, 0, 0}, {2, 3, 0, 0, 0}}, -1);
    seeds[4].push_back(0);
    return SaveFuzzSeeds(folder, seeds);
}
