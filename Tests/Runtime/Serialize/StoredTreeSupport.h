#pragma once
// Reading what an independent writer stored with its type tree: the writer's
// output split into tree and bytes, and an object read from them by the
// tolerant reader, as a file whose layout differs from the class's is loaded.

#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/TransferFunctions.h"

#include <cstring>
#include <string>
#include <vector>

// The writer's output is the tree blob's byte count (u32, little endian), the
// blob (format 17) and the object's bytes. False when malformed.
inline bool SplitTreeAndBody(const std::string& out, TypeTree& tree, std::vector<uint8_t>& body)
{
    uint32_t blobSize = 0;
    if (out.size() < 4)
        return false;
    std::memcpy(&blobSize, out.data(), 4);
    if (blobSize > out.size() - 4)
        return false;
    const uint8_t* cursor = reinterpret_cast<const uint8_t*>(out.data()) + 4;
    if (!tree.BlobRead(cursor, cursor + blobSize, 17, false))
        return false;
    body.assign(out.begin() + 4 + blobSize, out.end());
    return true;
}

// Returns the bytes consumed.
template<class TObject>
size_t SafeReadObject(TObject& object, const TypeTree& tree, const std::vector<uint8_t>& bytes, uint32_t flags = 0)
{
    MemoryCacheReader reader(bytes.data(), bytes.size(), 64);
    SafeBinaryRead transfer;
    CachedReader& cache = transfer.Init(tree.Root(), 0, bytes.size(), flags);
    cache.InitRead(reader, 0, bytes.size());
    object.VirtualRedirectTransfer(transfer);
    return cache.End();
}
