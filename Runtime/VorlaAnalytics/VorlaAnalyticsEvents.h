#pragma once
// The events the analytics service queues under "analytics": a script's
// custom event with its typed parameters in the order they were added, and
// the two reports of the hourly limit.

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/CloudWebServices/CloudServiceEvent.h"
#include "Runtime/Containers/stl_allocator.h"
#include "Runtime/Core/String.h"

#include <cstdint>
#include <functional>
#include <map>

namespace VorlaEngine
{
namespace Analytics
{
    class UserCustomEvent : public CloudWebService::CloudServiceEvent
    {
    public:
        // One parameter's value; its tag is the kind it was added as.
        struct CustomValue
        {
            enum Tag : uint32_t
            {
                kInt32 = 0,
                kUInt32 = 1,
                kUInt64 = 2,
                kDouble = 3,
                kBool = 4,
                kString = 5,
            };

            Tag tag = kInt32;
            union
            {
                int32_t int32Value;
                uint32_t uint32Value;
                uint64_t uint64Value;
                double doubleValue;
                bool boolValue;
            };
            core::string stringValue;

            CustomValue() : uint64Value(0) {}
            // Bytes the value counts towards the event's total.
            uint64_t GetSize() const;
        };

        // The parameters in insertion order: the counter is incremented
        // before each insertion, so the first has number 1 and the counter
        // is the count.
        struct CustomParams
        {
            CustomParams();

            typedef std::map<core::string, CustomValue, std::less<core::string>,
                             stl_allocator<std::pair<const core::string, CustomValue>, kMemCloudServiceId>>
                ValueMap;
            typedef std::map<uint64_t, core::string, std::less<uint64_t>,
                             stl_allocator<std::pair<const uint64_t, core::string>, kMemCloudServiceId>>
                OrderMap;

            ValueMap values;
            OrderMap order;
            uint64_t counter;
        };

        explicit UserCustomEvent(const core::string& name);

        using CloudServiceEvent::ToJsonString;
        void ToJsonString(JSONWrite& writer) override;

        // False, and nothing changes, when the key is already there; else the
        // key's and the value's sizes go to the total.
        bool Add(const char* key, int32_t value);
        bool Add(const char* key, uint32_t value);
        bool Add(const char* key, uint64_t value);
        bool Add(const char* key, double value);
        bool Add(const char* key, bool value);
        bool Add(const char* key, const core::string& value);
        // A C text would otherwise be taken for a bool.
        bool Add(const char* key, const char* value) = delete;

        const core::string& GetEventName() const { return m_EventName; }
        uint64_t GetParameterCount() const { return m_Params.counter; }
        uint64_t GetTotalSize() const { return m_TotalSize; }
        const CustomParams& GetParams() const { return m_Params; }

    private:
        bool Insert(const char* key, const CustomValue& value);

        core::string m_EventName;
        CustomParams m_Params;
        uint64_t m_TotalSize;
    };

    class CustomLimitReachedEvent : public CloudWebService::CloudServiceEvent
    {
    public:
        // The hourly limit, the milliseconds left in the window and the
        // milliseconds from the window's start to the refusal.
        CustomLimitReachedEvent(uint32_t limit, uint64_t timeRemaining, uint64_t limitReachedTime);

        using CloudServiceEvent::ToJsonString;
        void ToJsonString(JSONWrite& writer) override;

    private:
        uint32_t m_Limit;
        uint64_t m_TimeRemaining;
        uint64_t m_LimitReachedTime;
    };

    class CustomLimitResumedEvent : public CloudWebService::CloudServiceEvent
    {
    public:
        // The custom events dropped in the window that has ended.
        explicit CustomLimitResumedEvent(uint32_t droppedEvents);

        using CloudServiceEvent::ToJsonString;
        void ToJsonString(JSONWrite& writer) override;

    private:
        uint32_t m_DroppedEvents;
    };
}
}
