// A stored colour gradient: the first byte picks the streamed reader (plain
// field order) or the typed reader with a type tree taken from the input.
// Whatever is read, both key counts end at 2 or more and the value writes
// itself again.
#include "Runtime/Math/Gradient.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/StdConverters.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Fuzz/FuzzSupport.h"

#include <cstdlib>

namespace
{
void Store(Gradient& gradient, dynamic_array<uint8_t>& out)
{
    MemoryCacheWriter writer(out, 64);
    StreamedBinaryWrite<false> transfer;
    CachedWriter& cache = transfer.Init(0);
    cache.InitWrite(writer);
    gradient.Transfer(transfer);
    cache.CompleteWriting();
}

void GenerateTree(Gradient& gradient, TypeTree& tree)
{
    GenerateTypeTreeTransfer transfer(tree, 0, &gradient, sizeof(Gradient));
    transfer.TransferWithTypeString(gradient, "Base", Gradient::GetTypeString(), 0);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QuietFuzzLog();
    static const bool converters = [] {
        InitializeStdConverters();
        return true;
    }();
    (void)converters;
    if (size < 1)
        return 0;
    Gradient gradient;
    if ((data[0] & 1) == 0)
    {
        MemoryCacheReader reader(data + 1, size - 1, 64);
        StreamedBinaryRead<false> transfer;
        CachedReader& cache = transfer.Init(0);
        cache.InitRead(reader, 0, size - 1);
        gradient.Transfer(transfer);
        cache.End();
    }
    else
    {
        const uint8_t* cursor = data + 1;
        TypeTree tree(kMemTempAlloc);
        if (!tree.BlobRead(cursor, data + size, 17, false))
            return 0;
        const size_t length = size_t(data + size - cursor);
        MemoryCacheReader reader(cursor, length, 64);
        SafeBinaryRead transfer;
        CachedReader& cache = transfer.Init(tree.Root(), 0, length, 0, kMemTempAlloc);
        cache.InitRead(reader, 0, length);
        ConversionFunction* converter;
        if (transfer.BeginTransfer("Base", "Gradient", &converter, true) > 0)
        {
            gradient.Transfer(transfer);
            transfer.EndTransfer();
        }
        cache.End();
    }
    if (gradient.m_NumColorKeys < 2 || gradient.m_NumAlphaKeys < 2)
        std::abort();
    dynamic_array<uint8_t> again(kMemTempAlloc);
    Store(gradient, again);
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    InitializeStdConverters();
    Gradient gradient;
    gradient.m_Keys[2] = ColorRGBAf(0.5f, 0.25f, 1, 0.75f);
    gradient.m_ColorTimes[2] = 30000;
    gradient.m_NumColorKeys = 3;
    gradient.m_Mode = 1;
    dynamic_array<uint8_t> stored(kMemTempAlloc);
    Store(gradient, stored);

    dynamic_array<uint8_t> streamed(kMemTempAlloc);
    streamed.push_back(0);
    streamed.insert(streamed.end(), stored.begin(), stored.end());

    TypeTree tree(kMemTempAlloc);
    GenerateTree(gradient, tree);
    dynamic_array<uint8_t> typed(kMemTempAlloc);
    typed.push_back(1);
    tree.BlobWrite(typed, false);
    typed.insert(typed.end(), stored.begin(), stored.end());

    return SaveFuzzSeed(folder, "streamed", streamed.data(), streamed.size()) &&
           SaveFuzzSeed(folder, "typed", typed.data(), typed.size()) &&
           SaveFuzzSeed(folder, "truncated", streamed.data(), streamed.size() / 2) &&
           SaveFuzzSeed(folder, "typed-truncated", typed.data(), typed.size() - 40);
}
