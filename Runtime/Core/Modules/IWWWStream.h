#pragma once
// A download whose bytes arrive over time, as audio clips read it while it is
// still arriving. Counted references: a reader keeps one while it holds the
// stream. The received bytes are read, from any thread, between
// LockPartialData and UnlockPartialData.

#include <cstddef>
#include <cstdint>

class IWWWStream
{
public:
    virtual ~IWWWStream() = default;

    virtual void Retain() = 0;
    virtual void Release() = 0;
    virtual bool IsDone() const = 0;
    virtual void LockPartialData() = 0;
    virtual void UnlockPartialData() = 0;
    // The size the download will have when complete.
    virtual size_t GetSize() const = 0;
    // The bytes received so far, GetPartialSize() of them.
    virtual const uint8_t* GetPartialData() const = 0;
    virtual size_t GetPartialSize() const = 0;
};
