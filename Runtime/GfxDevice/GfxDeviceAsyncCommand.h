#pragma once
// The records of work a device runs for its caller on job threads
// (GfxDevice::ExecuteAsync): one argument shared by every job of a call and
// one scratch record per job. Both are reference-counted from 1 and freed
// under their own label through their virtual destructor when the last
// reference goes; counts may drop on any thread.

#include "Runtime/Allocator/MemoryMacros.h"

#include <atomic>
#include <cstdint>

class GfxDevice;

namespace GfxDeviceAsyncCommand
{
struct Arg
{
    explicit Arg(MemLabelId label) : memLabel(label), refCount(1) {}
    virtual ~Arg() {}

    void AddRef() const { refCount.fetch_add(1, std::memory_order_relaxed); }
    void Release() const;

    MemLabelId memLabel;
    mutable std::atomic<int32_t> refCount;
};

struct ArgScratch
{
    explicit ArgScratch(MemLabelId label) : memLabel(label), refCount(1), device(nullptr) {}
    virtual ~ArgScratch() {}
    // Once the job ran: the base forgets the device that ran it.
    virtual void ThreadedCleanup() { device = nullptr; }

    void AddRef() { refCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();

    MemLabelId memLabel;
    std::atomic<int32_t> refCount;
    // The device the job records into, set for the length of the job.
    GfxDevice* device;
};

typedef void (*Function)(ArgScratch* scratch, const Arg* arg);
} // namespace GfxDeviceAsyncCommand
