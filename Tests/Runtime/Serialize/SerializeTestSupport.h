#pragma once
// Helpers that run one value through the transfers over memory.

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/TransferFunctions.h"

#include <cstring>
#include <vector>

template<bool kSwap = false, class T>
std::vector<uint8_t> WriteValue(T& value, uint32_t flags = 0)
{
    dynamic_array<uint8_t> data(kMemTempAlloc);
    MemoryCacheWriter writer(data, 64);
    StreamedBinaryWrite<kSwap> transfer;
    CachedWriter& cache = transfer.Init(flags);
    cache.InitWrite(writer);
    value.Transfer(transfer);
    cache.CompleteWriting();
    return std::vector<uint8_t>(data.begin(), data.end());
}

// Returns the number of bytes consumed.
template<bool kSwap = false, class T>
size_t ReadValue(T& value, const std::vector<uint8_t>& bytes, uint32_t flags = 0, size_t blockSize = 64)
{
    MemoryCacheReader reader(bytes.data(), bytes.size(), blockSize);
    StreamedBinaryRead<kSwap> transfer;
    CachedReader& cache = transfer.Init(flags);
    cache.InitRead(reader, 0, bytes.size());
    value.Transfer(transfer);
    return cache.End();
}

template<class T>
void GenerateTree(T& value, TypeTree& tree, uint32_t flags = 0)
{
    GenerateTypeTreeTransfer transfer(tree, flags, &value, sizeof(T));
    transfer.TransferWithTypeString(value, "Base", T::GetTypeString(), 0);
}

template<class T>
size_t SafeReadValue(T& value, const TypeTree& tree, const std::vector<uint8_t>& bytes, uint32_t flags = 0)
{
    MemoryCacheReader reader(bytes.data(), bytes.size(), 64);
    SafeBinaryRead transfer;
    CachedReader& cache = transfer.Init(tree.Root(), 0, bytes.size(), flags);
    cache.InitRead(reader, 0, bytes.size());
    ConversionFunction* converter;
    transfer.BeginTransfer("Base", T::GetTypeString(), &converter, true);
    value.Transfer(transfer);
    transfer.EndTransfer();
    return cache.End();
}

// An engine object's stored form through its virtual transfer.
inline std::vector<uint8_t> WriteStreamed(Object& object, uint32_t flags = 0)
{
    dynamic_array<uint8_t> data(kMemTempAlloc);
    MemoryCacheWriter writer(data, 64);
    StreamedBinaryWrite<false> transfer;
    CachedWriter& cache = transfer.Init(flags);
    cache.InitWrite(writer);
    object.VirtualRedirectTransfer(transfer);
    cache.CompleteWriting();
    return std::vector<uint8_t>(data.begin(), data.end());
}

// Returns the number of bytes consumed.
inline size_t ReadStreamed(Object& object, const std::vector<uint8_t>& bytes, uint32_t flags = 0)
{
    MemoryCacheReader reader(bytes.data(), bytes.size(), 64);
    StreamedBinaryRead<false> transfer;
    CachedReader& cache = transfer.Init(flags);
    cache.InitRead(reader, 0, bytes.size());
    object.VirtualRedirectTransfer(transfer);
    return cache.End();
}

// The tolerant reader over bytes laid out as tree says. With a root type the
// transfer is opened under it, as the loader opens an object it converts.
inline size_t SafeReadObjectAs(Object& object, const TypeTree& tree, const std::vector<uint8_t>& bytes,
                               const char* rootType = nullptr, uint32_t flags = 0)
{
    MemoryCacheReader reader(bytes.data(), bytes.size(), 64);
    SafeBinaryRead transfer;
    CachedReader& cache = transfer.Init(tree.Root(), 0, bytes.size(), flags);
    cache.InitRead(reader, 0, bytes.size());
    ConversionFunction* converter;
    if (rootType != nullptr)
        transfer.BeginTransfer("Base", rootType, &converter, true);
    object.VirtualRedirectTransfer(transfer);
    if (rootType != nullptr)
        transfer.EndTransfer();
    return cache.End();
}

// An older layout's value written under its own tree, then read into object.
template<class Stored>
size_t SafeReadOlderForm(Stored& stored, Object& object)
{
    TypeTree tree;
    GenerateTree(stored, tree);
    return SafeReadObjectAs(object, tree, WriteValue(stored));
}

// A node by its path of field names below the root ("a/Array/data").
inline TypeTreeIterator FindNode(const TypeTree& tree, const char* path)
{
    TypeTreeIterator it = tree.Root();
    const char* at = path;
    while (*at)
    {
        const char* slash = std::strchr(at, '/');
        size_t length = slash ? static_cast<size_t>(slash - at) : std::strlen(at);
        TypeTreeIterator child = it.Children();
        while (!child.IsNull() && (std::strlen(child.Name()) != length || std::strncmp(child.Name(), at, length) != 0))
            child = child.Next();
        if (child.IsNull())
            return child;
        it = child;
        at += length + (slash ? 1 : 0);
    }
    return it;
}
