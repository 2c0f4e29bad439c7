#pragma once
// The reference-counted base of the analytics service. The count is atomic
// because a script handler may drop its reference from the managed runtime's
// finalizer thread.

#include <atomic>
#include <cstdint>

class BaseVorlaAnalytics
{
public:
    BaseVorlaAnalytics(const BaseVorlaAnalytics&) = delete;
    BaseVorlaAnalytics& operator=(const BaseVorlaAnalytics&) = delete;

    void Retain();
    // The Release that reaches 0 destroys the object and frees it under the
    // cloud-service label, which is where every service is allocated.
    void Release();
    int32_t GetReferenceCount() const { return m_ReferenceCount.load(std::memory_order_acquire); }

protected:
    BaseVorlaAnalytics() = default;
    virtual ~BaseVorlaAnalytics() = default;

private:
    std::atomic<int32_t> m_ReferenceCount{1};
};
