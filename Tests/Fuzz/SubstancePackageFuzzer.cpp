// A package of arbitrary bytes pushed twice into one linker (so that its
// identifiers clash), every graph output given a created output, linked, and
// computed by the engine at 16 x 16 with every input set from the bytes.
#include "Platform/Substance/SubstanceKit.h"
#include "Platform/Substance/SubstancePackageWriter.h"
#include "Tests/Fuzz/FuzzSupport.h"

#include <cstdlib>
#include <cstring>

namespace
{
// Paired with Free, and with the std::free in Completed; all three have to change together.
void* Allocate(size_t size, size_t)
{
    return std::malloc(size);
}
void Free(void* buffer)
{
    std::free(buffer);
}
// Takes ownership of the finished texture's buffer and drops it, as the pixels are not looked at.
void Completed(SubstanceHandle_*, uint32_t, const SubstanceTexture_& texture)
{
    std::free(texture.buffer);
}
// Clashes are expected, since the same package is pushed twice, so the report is ignored.
void Collision(SubstanceLinkerHandle_*, int, uint32_t, uint32_t) {}

// Made on first use and kept for the whole process; each input gets only its own handle on it.
SubstanceEngine_* Engine()
{
    static SubstanceEngine_* s_Engine = [] {
        SubstanceEngine_* engine = nullptr;
        substanceContextInit(&engine, SubstanceCallbacks{&Allocate, &Free, &Completed, nullptr});
        return engine;
    }();
    return s_Engine;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SubstanceLinkerContext_* context = nullptr;
    SubstanceLinkerHandle_* linker = nullptr;
    substanceLinkerContextInit(&context, 0x10001, 0x1B);
    substanceLinkerContextSetCallback(context, kSubstanceLinkerCallbackUIDCollision, &Collision);
    substanceLinkerHandleInit(&linker, context);
    if (substanceLinkerHandlePushAssemblyMemory(linker, data, size) == 0)
    {
        // Pushed again only once the first push was accepted; bytes that were refused go straight
        // to the release.
        substanceLinkerHandlePushAssemblyMemory(linker, data, size);
        // Created outputs over identifiers 1 to 8, whichever exist.
        for (uint32_t source = 1; source <= 8; ++source)
        {
            // Component c of the new output names channel c of the same source.
            SubstanceLinkerOutputDesc desc{};
            for (uint32_t c = 0; c < 4; ++c)
                desc.components[c] = {source, c, 0, 1};
            uint32_t uid = 0;
            substanceLinkerHandleCreateOutput(linker, &uid, 0, int(source % 3), 2, &desc);
        }
        const uint8_t* linked = nullptr;
        size_t linkedSize = 0;
        SubstanceHandle_* handle = nullptr;
        // The handle is made only from a successful link, and it is released below while the
        // linker that gave the linked bytes still exists.
        if (substanceLinkerHandleLink(linker, &linked, &linkedSize) == 0
            && substanceHandleInit(&handle, Engine(), linked, linkedSize, nullptr) == 0)
        {
            SubstanceInputDesc desc;
            // There is no input count to ask for; the first index that is refused ends the loop.
            for (unsigned index = 0; substanceHandleGetInputDesc(handle, index, &desc) == 0; ++index)
            {
                // This size hides the function's parameter inside the loop. An output size is
                // given as powers of two, so 4 and 4 mean 16 x 16.
                const bool size = std::strcmp(desc.name, "$outputsize") == 0;
                const int32_t ints[4] = {size ? 4 : int32_t(index), size ? 4 : 1, 2, 3};
                const float floats[4] = {0.25f, 0.5f, 0.75f, 1.0f};
                // Types up to 3 read floats and the others integers: the seed's colours are type
                // 3, its $randomseed type 4. Both arrays hold four values, enough for a
                // four-component input.
                substanceHandlePushSetInput(handle, 0, index, desc.type, desc.type <= 3 ? static_cast<const void*>(floats)
                                                                                        : ints, nullptr);
            }
            std::vector<uint32_t> all;
            for (uint32_t uid = 1; uid < 64; ++uid)
                all.push_back(uid);
            // One identifier is pushed per call, so one that does not exist cannot affect the
            // others. The inputs were pushed first, so that the outputs use their values.
            for (uint32_t uid : all)
                substanceHandlePushOutputs(handle, 2, &uid, 1, nullptr);
            substanceHandleStart(handle, 0);
            substanceHandleFlush(handle);
            substanceHandleRelease(handle);
        }
    }
    // The linker goes before the context it was made from.
    substanceLinkerHandleRelease(linker);
    substanceLinkerContextRelease(context);
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    const std::vector<uint8_t> checker = WriteSubstancePackage(
        {{1, 3, {1, 0, 0, 1}, "colorA"}, {2, 3, {0, 0, 1, 1}, "colorB"}, {3, 8, {4, 4, 0, 0}, "$outputsize"},
         {4, 4, {7, 0, 0, 0}, "$randomseed"}},
        {{5, 1, 1, 2, 4}, {6, 2, 1, 0, 3}, {7, 0, 2, 0, 1}});
    const std::string bytes(checker.begin(), checker.end());
    // The whole package, one cut in half, and its first 12 bytes alone.
    return SaveFuzzSeeds(folder, {bytes, bytes.substr(0, bytes.size() / 2), bytes.substr(0, 12)});
}
