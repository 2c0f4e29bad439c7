// Property lookups in a small sheet against a hash map, keyword lookups
// under the spin lock against an ordered map under a shared mutex, and the
// cached variant match against the same keys in a standard hash map.
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPropertyLookup.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Allocator/MemoryMacros.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
// Starts the property name and keyword registries in its constructor, for the benchmarks below to
// share through one static instance. Each benchmark prepares its keys before the timed loop and
// then cycles through them with a bit mask, so the loop holds little besides the lookup. The
// engine's structures and the standard containers get their keys from the same helpers or name
// table, which keeps the pairs comparable.
struct Registries
{
    Registries()
    {
        Lumaq::CommonPropertyNames::StaticInitialize();
        keywords::Initialize();
    }
};
// A function-local static is built on the first call and reused afterwards, so any benchmark can
// call this first, whichever ones a filter selects. It has to run before a property name or
// keyword is made.
const Registries& EnsureRegistries()
{
    static Registries registries;
    return registries;
}

// Makes "_Vector0" to "_Vector15". The count of 16 is tied to the & 15 mask in the loops that use
// the names.
std::vector<Lumaq::FastPropertyName> VectorNames()
{
    EnsureRegistries();
    std::vector<Lumaq::FastPropertyName> names;
    for (int i = 0; i < 16; ++i)
        names.push_back(Lumaq::FastPropertyName(("_Vector" + std::to_string(i)).c_str()));
    return names;
}

void BM_ShaderProps_GetVector_16(benchmark::State& state)
{
    const std::vector<Lumaq::FastPropertyName> names = VectorNames();
    // All sixteen names are set in the local sheet and none in the global one, so the lookups
    // measured are for properties the local sheet holds.
    ShaderPropertySheet local(kMemShader), global(kMemShader);
    for (size_t i = 0; i < names.size(); ++i)
        local.SetVector(names[i], Vector4f(float(i), 0, 0, 1));
    size_t i = 0;
    for (auto _ : state)
    {
        const PropertyLocation loc = Lumaq::shaderprops::GetVector(&local, &global, names[i++ & 15]);
        benchmark::DoNotOptimize(loc.data);
    }
}
BENCHMARK(BM_ShaderProps_GetVector_16);

void BM_StdUnorderedMap_Find_16(benchmark::State& state)
{
    const std::vector<Lumaq::FastPropertyName> names = VectorNames();
    std::unordered_map<int32_t, Vector4f> map;
    for (size_t i = 0; i < names.size(); ++i)
        map[names[i].index] = Vector4f(float(i), 0, 0, 1);
    size_t i = 0;
    for (auto _ : state)
    {
        // Keyed by the name's integer index, so no string is hashed. The names are the ones
        // inserted above, so the find succeeds and the iterator can be dereferenced.
        auto found = map.find(names[i++ & 15].index);
        benchmark::DoNotOptimize(&found->second);
    }
}
BENCHMARK(BM_StdUnorderedMap_Find_16);

// Eight entries, matching the & 7 mask in both keyword loops.
const char* const kKeywordNames[8] = {"SPOT", "_EMISSION", "FOG_LINEAR", "SHADOWS_SOFT",
                                      "LIGHTMAP_ON", "INSTANCING_ON", "VORLA_HDR_ON", "POINT_COOKIE"};

void BM_Keywords_Create_Existing(benchmark::State& state)
{
    EnsureRegistries();
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(keywords::Create(kKeywordNames[i++ & 7]));
}
BENCHMARK(BM_Keywords_Create_Existing);

// Orders keys by their characters. With the default comparison the map would order the pointers,
// and an equal name at another address would not be found.
struct StrLess
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};

void BM_StdMapSharedMutex_Find(benchmark::State& state)
{
    EnsureRegistries();
    std::map<const char*, int, StrLess> map;
    for (int k = 0; k < keywords::GetKeywordCount(); ++k)
        map.emplace(keywords::GetKeywordName(k), k);
    std::shared_mutex mutex;
    size_t i = 0;
    for (auto _ : state)
    {
        // Taken and released in every iteration, so the figure includes the cost of an uncontended
        // shared lock.
        std::shared_lock lock(mutex);
        benchmark::DoNotOptimize(map.find(kKeywordNames[i++ & 7])->second);
    }
}
BENCHMARK(BM_StdMapSharedMutex_Find);
} // namespace

// Sixteen variants and sixteen wanted sets, each a distinct pair of keywords.
std::vector<ShaderKeywordSet> VariantSets()
{
    EnsureRegistries();
    std::vector<ShaderKeywordSet> sets;
    for (int i = 0; i < 16; ++i)
    {
        // Set 5 holds BM_KEY_A5 and BM_KEY_B1. The A keyword alone makes the sets distinct, while
        // each B keyword is shared by four of them.
        ShaderKeywordSet set;
        set.Enable(keywords::Create(("BM_KEY_A" + std::to_string(i)).c_str()));
        set.Enable(keywords::Create(("BM_KEY_B" + std::to_string(i % 4)).c_str()));
        sets.push_back(set);
    }
    return sets;
}

void BM_GetMatchingSubProgram_Cached(benchmark::State& state)
{
    const std::vector<ShaderKeywordSet> sets = VariantSets();
    Lumaq::Program* program = VORLA_NEW(Lumaq::Program, kMemShader)(kMemShader, sets.size(), kShaderVertex);
    for (const ShaderKeywordSet& set : sets)
        program->AddSubProgram(VORLA_NEW(Lumaq::SubProgram, kMemShader)(core::string("BM"), ShaderGpuProgramType(4),
                                                                       dynamic_array<uint8_t>(), nullptr, set));
    Lumaq::ShaderSnippetResult result;
    // Asking once for each set before timing leaves the matches resolved, so the loop measures
    // repeated requests and not the first search.
    for (const ShaderKeywordSet& set : sets)
        program->GetMatchingSubProgram(nullptr, nullptr, set, 0, nullptr, result);
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(program->GetMatchingSubProgram(nullptr, nullptr, sets[i & 15], 0, nullptr, result));
        ++i;
    }
    program->Release();
}
BENCHMARK(BM_GetMatchingSubProgram_Cached);

// Uses the set's own hash, so the comparison is about the container and not about a different hash
// function.
struct KeywordSetHash
{
    size_t operator()(const ShaderKeywordSet& set) const { return set.Hash(); }
};

void BM_StdUnorderedMap_KeywordSet(benchmark::State& state)
{
    const std::vector<ShaderKeywordSet> sets = VariantSets();
    std::unordered_map<ShaderKeywordSet, const void*, KeywordSetHash> map;
    // The values point into sets, which is const and outlives the map, so the addresses stay
    // valid.
    for (const ShaderKeywordSet& set : sets)
        map[set] = &set;
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(map.find(sets[i & 15])->second);
        ++i;
    }
}
BENCHMARK(BM_StdUnorderedMap_KeywordSet);

// Expands to a main that reads the benchmark flags and runs the benchmarks registered through the
// macros.
BENCHMARK_MAIN();
