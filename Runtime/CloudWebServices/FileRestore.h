#pragma once
// One asynchronous restore of a service file: what to read and for whom. The
// job that serves it drops the last reference, which frees it.

#include "Runtime/Core/String.h"

#include <atomic>
#include <cstdint>

class CloudServiceHandler;

namespace VorlaEngine
{
namespace CloudWebService
{
class FileRestore
{
public:
    FileRestore(const core::string& fileName, CloudServiceHandler& handler)
        : m_FileName(fileName, kMemCloudService), m_Handler(&handler), m_ReferenceCount(1)
    {
    }

    FileRestore(const FileRestore&) = delete;
    FileRestore& operator=(const FileRestore&) = delete;

    // Any thread.
    void Retain() { m_ReferenceCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();

    const core::string& GetFileName() const { return m_FileName; }
    CloudServiceHandler& GetHandler() const { return *m_Handler; }

    // The job body, on the handler's job thread.
    static void RestoreJob(void* fileRestore);

private:
    core::string m_FileName;
    CloudServiceHandler* m_Handler;
    std::atomic<int32_t> m_ReferenceCount;
};
} // namespace CloudWebService
} // namespace VorlaEngine
