#pragma once
// The "performance" section of the remote configuration: one switch.

#include "Runtime/Core/String.h"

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
    class PerformanceReportingConfig
    {
    public:
        static const char kSectionKey[];

        // Listens to the handler's "performance" section, once.
        void Register(Connect::ConfigHandler* handler);
        void Unregister(Connect::ConfigHandler* handler);
        bool IsRegistered() const { return m_Registered; }

        // With the reader on a configuration document: a missing key keeps the value.
        static void ConfigChangedStatic(const void* config, const core::string& key, JSONRead& reader);
        void ReadSection(JSONRead& reader);

        bool IsEnabled() const { return m_Enabled; }
        void SetEnabled(bool enabled) { m_Enabled = enabled; }

    private:
        bool m_Registered = false;
        bool m_Enabled = true;
    };
}
}
