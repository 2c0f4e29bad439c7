#pragma once
// A stored reference to out-of-line resource bytes: a range of a file read later by path.

#include "Runtime/Core/String.h"
#include "Runtime/Serialize/SerializeTraits.h"

struct StreamingInfo
{
    uint32_t offset = 0;
    uint32_t size = 0;
    core::string path;

    static const char* GetTypeString() { return "StreamingInfo"; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr bool MightContainPPtr() { return false; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(offset, "offset");
        transfer.Transfer(size, "size");
        transfer.Transfer(path, "path");
    }
};

template<>
struct SerializeTraits<StreamingInfo> : SerializeTraits<StreamingInfo, int>
{
    static constexpr bool AllowTypeMismatch() { return true; }
};
