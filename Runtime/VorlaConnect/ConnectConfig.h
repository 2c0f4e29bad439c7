#pragma once
// The "connect" section of the remote configuration: whether the client
// runs, where events go, the event protocol version, the app-running
// intervals and the dispatch and grouping limits. Every value has a built-in
// default, and a section only changes the keys it holds. Main thread.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Core/String.h"
#include "Runtime/Serialize/SerializeTraits.h"

#include <cstddef>
#include <cstdint>

class JSONRead;

namespace VorlaEngine
{
namespace Connect
{
    class ConfigHandler;

    // Seconds.
    extern const int32_t kDefaultAppRunningTimeout[6];
    extern const int32_t kDefaultNetworkTimeout[6];

    class ConnectConfig
    {
    public:
        // The configuration section the values come from.
        static const char kSectionKey[];
        // Interval lists longer than this keep their first entries.
        static const size_t kMaxTimeoutCount = 20;

        struct GroupingConfig
        {
            DECLARE_SERIALIZE(GroupingConfig)

            uint32_t maxNumInQueue;
            uint32_t maxNumInGroup;
            uint32_t minWaitNumInGroup;
            uint32_t maxTimeoutInSec;
            uint32_t archivedSessionExpiryTimeInSec;
            uint32_t maxContinuousRequest;
            uint32_t maxContinuousRequestTimeoutInSec;
        };

        struct SessionConfig
        {
            SessionConfig();
            int32_t resumeTimeoutInSec;
            dynamic_array<int32_t> dispatchRetryInSec;
            GroupingConfig grouping;
        };

        struct ConfigValue
        {
            ConfigValue();
            void ResetValues();

            bool enabled;
            // Data blocks of dispatch format 1 (JSON arrays).
            core::string eventsEndPoint;
            // Data blocks of dispatch format 2 (JSON lines).
            core::string eventsNewEndPoint;
            // Has no key: only the built-in value exists.
            core::string configEndPoint;
            // -1 keeps the client's own version.
            int32_t protocolVersion;
            dynamic_array<int32_t> appRunningTimeoutInSec;
            SessionConfig session;
        };

        ConnectConfig();

        // Listens to the handler's "connect" section, once.
        void Register(ConfigHandler* handler);
        void Unregister(ConfigHandler* handler);
        bool IsRegistered() const { return m_Registered; }

        // With the reader on a configuration document: reads the keys its
        // "connect" object holds over the current values.
        static void ConfigChangedStatic(const void* config, const core::string& key, JSONRead& reader);

        // Takes the non-zero entries among the first maxCount of source into
        // target, replacing it, when there is at least one; otherwise leaves
        // target alone and returns false.
        static bool RestoreTimeoutConfig(const dynamic_array<int32_t>& source, size_t maxCount,
                                         dynamic_array<int32_t>& target);

        const ConfigValue& GetValues() const { return m_Values; }
        ConfigValue& GetValues() { return m_Values; }

    private:
        void ReadSection(JSONRead& reader);

        bool m_Registered;
        ConfigValue m_Values;
    };

    template<class TransferFunction>
    void ConnectConfig::GroupingConfig::Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(maxNumInQueue, "max_num_in_queue");
        transfer.Transfer(maxNumInGroup, "max_num_in_group");
        transfer.Transfer(minWaitNumInGroup, "min_wait_num_in_group");
        transfer.Transfer(maxTimeoutInSec, "max_timeout_in_sec");
        transfer.Transfer(archivedSessionExpiryTimeInSec, "archived_session_expiry_time_in_sec");
        transfer.Transfer(maxContinuousRequest, "max_continuous_request");
        transfer.Transfer(maxContinuousRequestTimeoutInSec, "max_continuous_request_timeout_in_sec");
    }
}
}
