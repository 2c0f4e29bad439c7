/*
 * Collects a custom event's parameters and writes it and the two limit reports as JSON. Each Add
 * overload wraps its value with a matching tag and passes it to Insert, which rejects repeated
 * keys, keeps the running size and records the order. That size is there for a caller to compare
 * with a limit; no limit is applied here. Each ToJsonString lets the base class write its members
 * first, then appends its own.
 */
#include "Runtime/VorlaAnalytics/VorlaAnalyticsEvents.h"

#include "Modules/JSONSerialize/JSONWrite.h"

namespace VorlaEngine
{
namespace Analytics
{
    // Counts the binary size, not the JSON length: the int32 1000000000 counts 4 though it is
    // written with ten digits. A string counts its length, so an empty one adds nothing.
    uint64_t UserCustomEvent::CustomValue::GetSize() const
    {
        switch (tag)
        {
            case kInt32:
            case kUInt32:
                return 4;
            case kUInt64:
            case kDouble:
                return 8;
            case kBool:
                return 1;
            case kString:
                return stringValue.size();
        }
        return 0;
    }

    namespace
    {
        // One value of the tagged union, its tag and its member set together.
        using CustomValue = UserCustomEvent::CustomValue;

        // GetSize and ToJsonString choose the member to read by the tag alone, so the tag and the
        // member pointer passed here must belong together.
        template<typename Member, typename Value>
        CustomValue MakeValue(CustomValue::Tag tag, Member CustomValue::* member, const Value& value)
        {
            CustomValue entry;
            entry.tag = tag;
            entry.*member = value;
            return entry;
        }
    }

    UserCustomEvent::CustomParams::CustomParams() : counter(0) {}

    // The event name is not part of the total size, which covers parameter keys and values only.
    UserCustomEvent::UserCustomEvent(const core::string& name)
        : CloudServiceEvent("custom", CloudWebService::kCloudEventFlagsNone)
        , m_EventName(name)
        , m_TotalSize(0)
    {
    }

    bool UserCustomEvent::Insert(const char* key, const CustomValue& value)
    {
        // A null key is taken as the empty key, so after one of them is added the other is refused
        // as a repeat.
        const core::string name(key != nullptr ? key : "");
        if (m_Params.values.find(name) != m_Params.values.end())
            return false;
        // Adding "level" with an int32 counts 5 + 4 = 9 bytes. A repeated key has already returned
        // above, so the first value stays and nothing is counted twice.
        m_TotalSize += name.size() + value.GetSize();
        m_Params.values.emplace(name, value);
        // Both maps must gain the same key, as ToJsonString looks up each ordered key without
        // testing the result.
        m_Params.order.emplace(++m_Params.counter, name);
        return true;
    }

    bool UserCustomEvent::Add(const char* key, int32_t value)
    {
        return Insert(key, MakeValue(CustomValue::kInt32, &CustomValue::int32Value, value));
    }

    bool UserCustomEvent::Add(const char* key, uint32_t value)
    {
        return Insert(key, MakeValue(CustomValue::kUInt32, &CustomValue::uint32Value, value));
    }

    bool UserCustomEvent::Add(const char* key, uint64_t value)
    {
        return Insert(key, MakeValue(CustomValue::kUInt64, &CustomValue::uint64Value, value));
    }

    bool UserCustomEvent::Add(const char* key, double value)
    {
        return Insert(key, MakeValue(CustomValue::kDouble, &CustomValue::doubleValue, value));
    }

    bool UserCustomEvent::Add(const char* key, bool value)
    {
        return Insert(key, MakeValue(CustomValue::kBool, &CustomValue::boolValue, value));
    }

    bool UserCustomEvent::Add(const char* key, const core::string& value)
    {
        return Insert(key, MakeValue(CustomValue::kString, &CustomValue::stringValue, value));
    }

    void UserCustomEvent::ToJsonString(JSONWrite& writer)
    {
        CloudServiceEvent::ToJsonString(writer);
        writer.Transfer(m_EventName, "name");
        // Without parameters the "custom_params" member is left out rather than written as an
        // empty object.
        if (m_Params.order.empty())
            return;
        writer.TransferMember("custom_params", 0, rapidjson::kObjectType, [&] {
            // The value map is sorted by key, so the walk goes by insertion number instead: "zeta"
            // added before "alpha" is also written before it.
            for (const auto& numbered : m_Params.order)
            {
                const core::string& key = numbered.second;
                CustomValue& value = m_Params.values.find(key)->second;
                switch (value.tag)
                {
                    case CustomValue::kInt32:
                        writer.Transfer(value.int32Value, key.c_str());
                        break;
                    case CustomValue::kUInt32:
                        writer.Transfer(value.uint32Value, key.c_str());
                        break;
                    case CustomValue::kUInt64:
                        writer.Transfer(value.uint64Value, key.c_str());
                        break;
                    case CustomValue::kDouble:
                        writer.Transfer(value.doubleValue, key.c_str());
                        break;
                    case CustomValue::kBool:
                        writer.Transfer(value.boolValue, key.c_str());
                        break;
                    case CustomValue::kString:
                        writer.Transfer(value.stringValue, key.c_str());
                        break;
                }
            }
        });
    }

    CustomLimitReachedEvent::CustomLimitReachedEvent(uint32_t limit, uint64_t timeRemaining, uint64_t limitReachedTime)
        : CloudServiceEvent("customLimitReached", CloudWebService::kCloudEventFlagsNone)
        , m_Limit(limit)
        , m_TimeRemaining(timeRemaining)
        , m_LimitReachedTime(limitReachedTime)
    {
    }

    // Both times are durations, not clock times. A limit of 100 reached 3000000 ms into the hour
    // is written with limit_reached_in_msec 3000000 and, as passed by the caller,
    // time_remaining_in_msec 600000.
    void CustomLimitReachedEvent::ToJsonString(JSONWrite& writer)
    {
        CloudServiceEvent::ToJsonString(writer);
        writer.Transfer(m_Limit, "limit");
        writer.Transfer(m_TimeRemaining, "time_remaining_in_msec");
        writer.Transfer(m_LimitReachedTime, "limit_reached_in_msec");
    }

    CustomLimitResumedEvent::CustomLimitResumedEvent(uint32_t droppedEvents)
        : CloudServiceEvent("customLimitResumed", CloudWebService::kCloudEventFlagsNone)
        , m_DroppedEvents(droppedEvents)
    {
    }

    void CustomLimitResumedEvent::ToJsonString(JSONWrite& writer)
    {
        CloudServiceEvent::ToJsonString(writer);
        writer.Transfer(m_DroppedEvents, "dropped_events");
    }
}
}
