/*
 * Holds the process's one physics foundation, routes kit and Bullet memory through its allocator,
 * and runs tasks by counting references. The foundation must exist before the first kit allocation
 * and outlive the last one. A task is submitted when its count drops to zero, and its release then
 * drops the reference it holds on its continuation, so finishing one task can start the next.
 */
#include "Platform/Physics/PxFoundation.h"
#include "Platform/Physics/PxKitMemory.h"
#include "Platform/Physics/PxTask.h"

#include <LinearMath/btAlignedAllocator.h>

#include <cstdarg>
#include <cstdio>

namespace physx
{
namespace
{
PxFoundation* s_Foundation = nullptr;

// The alignment Bullet asks for is ignored; the allocator callback's 16-byte promise has to cover
// it.
void* BulletAlloc(size_t size, int)
{
    return s_Foundation->getAllocatorCallback().allocate(size, "Bullet", __FILE__, __LINE__);
}

void BulletFree(void* block)
{
    if (block)
        s_Foundation->getAllocatorCallback().deallocate(block);
}
} // namespace

void* KitAllocate(size_t size)
{
    return s_Foundation->getAllocatorCallback().allocate(size, "PxKit", __FILE__, __LINE__);
}

void KitDeallocate(void* block)
{
    if (block)
        s_Foundation->getAllocatorCallback().deallocate(block);
}

PxFoundation* PxCreateFoundation(PxU32 version, PxAllocatorCallback& allocator, PxErrorCallback& errors)
{
    if (version != PX_PHYSICS_VERSION)
    {
        errors.reportError(PxErrorCode::eINVALID_PARAMETER, "Wrong version: foundation version does not match the kit",
            __FILE__, __LINE__);
        return nullptr;
    }
    if (s_Foundation)
    {
        errors.reportError(PxErrorCode::eINVALID_OPERATION, "Foundation object exists already. Only one instance per process can be created.",
            __FILE__, __LINE__);
        return nullptr;
    }
    void* memory = allocator.allocate(sizeof(PxFoundation), "PxFoundation", __FILE__, __LINE__);
    if (!memory)
        return nullptr;
    s_Foundation = new (memory) PxFoundation(allocator, errors);
    // Set after s_Foundation, because BulletAlloc reads it without a check.
    btAlignedAllocSetCustomAligned(BulletAlloc, BulletFree);
    return s_Foundation;
}

PxFoundation* PxGetFoundation()
{
    return s_Foundation;
}

void PxFoundation::error(PxErrorCode::Enum code, const char* file, int line, const char* format, ...)
{
    // The codes are single bits, so a level of 4 | 8 passes only invalid parameter and invalid
    // operation messages.
    if (((PxU32)code & m_ErrorLevel) == 0)
        return;
    char text[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    m_Errors->reportError(code, text, file, line);
}

void PxFoundation::release()
{
    // Bullet's own memory goes back to its default allocator: every kit
    // object must be gone by now.
    btAlignedAllocSetCustomAligned(nullptr, nullptr);
    // Copied out because the member is gone once the destructor has run.
    PxAllocatorCallback* allocator = m_Allocator;
    this->~PxFoundation();
    allocator->deallocate(this);
    s_Foundation = nullptr;
}

void PxLightCpuTask::setContinuation(PxTaskManager& tm, PxBaseTask* continuation)
{
    // The creator holds this first reference, so the task cannot start until removeReference is
    // called.
    mRefCount.store(1, std::memory_order_relaxed);
    mCont = continuation;
    mTm = &tm;
    if (mCont)
        mCont->addReference();
}

void PxLightCpuTask::setContinuation(PxBaseTask* continuation)
{
    setContinuation(*continuation->getTaskManager(), continuation);
}

void PxLightCpuTask::addReference()
{
    if (mTm)
        mTm->addReference(*this);
    else
        mRefCount.fetch_add(1, std::memory_order_acq_rel);
}

void PxLightCpuTask::removeReference()
{
    mTm->decrReference(*this);
}

void PxLightCpuTask::release()
{
    if (mCont)
        mCont->removeReference();
}

void PxTaskManager::addReference(PxLightCpuTask& task)
{
    task.mRefCount.fetch_add(1, std::memory_order_acq_rel);
}

void PxTaskManager::decrReference(PxLightCpuTask& task)
{
    // fetch_sub returns the old count: from 2, the first drop sees 2 and the second sees 1 and
    // submits.
    if (task.mRefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        submit(task);
}

void PxTaskManager::submit(PxBaseTask& task)
{
    if (m_Dispatcher)
    {
        m_Dispatcher->submitTask(task);
        return;
    }
    // Without a dispatcher the task runs on the calling thread. release comes after run, so the
    // continuation cannot start before this work is done.
    task.run();
    task.release();
}
} // namespace physx
