/*
 * Holds the connect values in two layers: ResetValues puts the built-in ones in at construction,
 * and each configuration document then overwrites the keys it carries. Register hooks
 * ConfigChangedStatic to the handler's section, and a change travels from there through
 * ReadSection into m_Values. The handler is given a plain pointer to the object, so the object
 * must stay alive and in place between Register and Unregister.
 */
#include "Runtime/VorlaConnect/ConnectConfig.h"

#include "Modules/JSONSerialize/JSONRead.h"
#include "Runtime/VorlaConnect/ConfigHandler.h"

#include <algorithm>

namespace VorlaEngine
{
namespace Connect
{
    // Const arrays at namespace scope are private to their source file by default; the extern
    // declarations in the header are what make these two visible elsewhere.
    const int32_t kDefaultAppRunningTimeout[6] = {60, 120, 120, 300, 600, 900};
    const int32_t kDefaultNetworkTimeout[6] = {1, 2, 30, 60, 120, 300};

    const char ConnectConfig::kSectionKey[] = "connect";

    namespace
    {
        // Built in on loopback, so a run without a configuration reaches no other machine.
        const char kDefaultEventsEndPoint[] = "https://127.0.0.1/v1/events";
        const char kDefaultEventsNewEndPoint[] = "https://127.0.0.1:8443/v1/events";
        const char kDefaultConfigEndPoint[] = "https://127.0.0.1";

        template<size_t N>
        void AssignList(dynamic_array<int32_t>& target, const int32_t (&values)[N])
        {
            target.assign(values, values + N);
        }
    }

    // Sets only the list's memory label; the numbers stay unset until ResetValues runs, which
    // ConfigValue's constructor sees to.
    ConnectConfig::SessionConfig::SessionConfig() : dispatchRetryInSec(kMemCloudService) {}

    ConnectConfig::ConfigValue::ConfigValue()
        : eventsEndPoint(kMemCloudService), eventsNewEndPoint(kMemCloudService), configEndPoint(kMemCloudService),
          appRunningTimeoutInSec(kMemCloudService)
    {
        ResetValues();
    }

    void ConnectConfig::ConfigValue::ResetValues()
    {
        enabled = true;
        eventsEndPoint = kDefaultEventsEndPoint;
        eventsNewEndPoint = kDefaultEventsNewEndPoint;
        configEndPoint = kDefaultConfigEndPoint;
        protocolVersion = -1;
        AssignList(appRunningTimeoutInSec, kDefaultAppRunningTimeout);
        session.resumeTimeoutInSec = 1800;
        AssignList(session.dispatchRetryInSec, kDefaultNetworkTimeout);
        GroupingConfig& grouping = session.grouping;
        grouping.maxNumInQueue = 300;
        grouping.maxNumInGroup = 30;
        grouping.minWaitNumInGroup = 1;
        grouping.maxTimeoutInSec = 300;
        // 30 days of 86400 seconds.
        grouping.archivedSessionExpiryTimeInSec = 2592000;
        grouping.maxContinuousRequest = 20;
        grouping.maxContinuousRequestTimeoutInSec = 60;
    }

    ConnectConfig::ConnectConfig() : m_Registered(false) {}

    void ConnectConfig::Register(ConfigHandler* handler)
    {
        if (handler == nullptr || m_Registered)
            return;
        // The flag is set only when the registration succeeds, so a refused one can be tried again
        // with another call.
        if (handler->GetListeners(kSectionKey).Register(&ConnectConfig::ConfigChangedStatic, this))
            m_Registered = true;
    }

    void ConnectConfig::Unregister(ConfigHandler* handler)
    {
        if (handler == nullptr || !m_Registered)
            return;
        // The function and object pointer must be the pair given in Register, since together they
        // name the entry to remove.
        handler->GetListeners(kSectionKey).Unregister(&ConnectConfig::ConfigChangedStatic, this);
        m_Registered = false;
    }

    void ConnectConfig::ConfigChangedStatic(const void* config, const core::string&, JSONRead& reader)
    {
        // The callback carries its object as a const pointer. Register passed a non-const this, so
        // casting the const away again is valid.
        if (config != nullptr)
            const_cast<ConnectConfig*>(static_cast<const ConnectConfig*>(config))->ReadSection(reader);
    }

    bool ConnectConfig::RestoreTimeoutConfig(const dynamic_array<int32_t>& source, size_t maxCount,
                                             dynamic_array<int32_t>& target)
    {
        bool taken = false;
        // The limit counts source entries, zeros included: with maxCount 2, {0, 30, 60} gives
        // {30}.
        const size_t count = std::min(maxCount, source.size());
        for (size_t i = 0; i < count; ++i)
        {
            if (source[i] == 0)
                continue;
            // Clearing waits for the first non-zero entry, so an empty or all-zero source leaves
            // the old list whole: {0, 0} changes nothing, while {0, 30, 60} replaces the list with
            // {30, 60}.
            if (!taken)
            {
                target.clear();
                taken = true;
            }
            target.push_back(source[i]);
        }
        return taken;
    }

    // Keys the section lacks keep their values, whether defaults or an
    // earlier configuration's.
    void ConnectConfig::ReadSection(JSONRead& reader)
    {
        ConfigValue& values = m_Values;
        reader.TransferMember(kSectionKey, 0, "ConnectConfig", [&] {
            reader.Transfer(values.enabled, "enabled");
            reader.Transfer(values.eventsEndPoint, "events_end_point");
            reader.Transfer(values.eventsNewEndPoint, "events_new_end_point");
            reader.Transfer(values.protocolVersion, "protocol_version");
            // Read into a scratch list first: when the key is absent the scratch list stays empty
            // and the current intervals survive.
            dynamic_array<int32_t> intervals(kMemTempAlloc);
            reader.Transfer(intervals, "app_running_timeout_in_sec");
            RestoreTimeoutConfig(intervals, kMaxTimeoutCount, values.appRunningTimeoutInSec);

            SessionConfig& session = values.session;
            reader.TransferMember("session", 0, "SessionConfig", [&] {
                // 0 stands for an absent key, so a document that sends 0 also keeps the current
                // timeout.
                int32_t resumeTimeout = 0;
                reader.Transfer(resumeTimeout, "resume_timeout_in_sec");
                if (resumeTimeout != 0)
                    session.resumeTimeoutInSec = resumeTimeout;
                dynamic_array<int32_t> retries(kMemTempAlloc);
                reader.Transfer(retries, "dispatch_retry_in_sec");
                RestoreTimeoutConfig(retries, kMaxTimeoutCount, session.dispatchRetryInSec);
                reader.Transfer(session.grouping, "grouping");
            });
        });
    }
}
}
