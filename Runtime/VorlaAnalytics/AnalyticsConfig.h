#pragma once
// The "analytics" section of the remote configuration: the switch and the
// limits of custom events. A section only changes the keys it holds.

#include "Runtime/Core/String.h"
#include "Runtime/Serialize/SerializeTraits.h"

#include <cstdint>

class JSONRead;

namespace VorlaEngine
{
namespace Connect
{
    class ConfigHandler;
}
namespace Analytics
{
    class AnalyticsConfig
    {
    public:
        static const char kSectionKey[];

        struct CustomEventConfig
        {
            DECLARE_SERIALIZE(CustomEventConfig)

            // Bytes.
            uint32_t maxNameSize = 100;
            uint32_t maxEventPerHour = 100;
            uint32_t maxNumOfItems = 10;
            // Bytes of keys and values together.
            uint32_t maxTotalItemsSize = 500;
        };

        struct EventsConfig
        {
            DECLARE_SERIALIZE(EventsConfig)

            CustomEventConfig customEvent;
        };

        struct ConfigValue
        {
            DECLARE_SERIALIZE(ConfigValue)

            bool enabled = true;
            EventsConfig events;
        };

        // Listens to the handler's "analytics" section, once.
        void Register(Connect::ConfigHandler* handler);
        void Unregister(Connect::ConfigHandler* handler);
        bool IsRegistered() const { return m_Registered; }

        static void ConfigChangedStatic(const void* config, const core::string& key, JSONRead& reader);
        // With the reader on a configuration document's root.
        void ReadSection(JSONRead& reader);

        const ConfigValue& GetValues() const { return m_Values; }
        ConfigValue& GetValues() { return m_Values; }

    private:
        bool m_Registered = false;
        ConfigValue m_Values;
    };

    template<class TransferFunction>
    void AnalyticsConfig::CustomEventConfig::Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(maxNameSize, "max_name_size");
        transfer.Transfer(maxEventPerHour, "max_event_per_hour");
        transfer.Transfer(maxNumOfItems, "max_num_of_items");
        transfer.Transfer(maxTotalItemsSize, "max_total_items_size");
    }

    template<class TransferFunction>
    void AnalyticsConfig::EventsConfig::Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(customEvent, "custom_event");
    }

    template<class TransferFunction>
    void AnalyticsConfig::ConfigValue::Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(enabled, "enabled");
        transfer.Transfer(events, "events");
    }
}
}
