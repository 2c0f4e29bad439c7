/*
 * Keeps one on/off switch in step with the "performance" section of the remote configuration. A
 * static callback is registered with the config handler and reads the section into the object it
 * was registered for.
 */
#include "Runtime/PerformanceReporting/PerformanceReportingConfig.h"

#include "Modules/JSONSerialize/JSONRead.h"
#include "Runtime/VorlaConnect/ConfigHandler.h"

namespace VorlaEngine
{
namespace Analytics
{
    const char PerformanceReportingConfig::kSectionKey[] = "performance";

    void PerformanceReportingConfig::Register(Connect::ConfigHandler* handler)
    {
        if (handler == nullptr || m_Registered)
            return;
        // The flag follows the handler's answer, so after a false result a later call tries again.
        if (handler->GetListeners(kSectionKey).Register(&PerformanceReportingConfig::ConfigChangedStatic, this))
            m_Registered = true;
    }

    void PerformanceReportingConfig::Unregister(Connect::ConfigHandler* handler)
    {
        if (handler == nullptr || !m_Registered)
            return;
        handler->GetListeners(kSectionKey).Unregister(&PerformanceReportingConfig::ConfigChangedStatic, this);
        m_Registered = false;
    }

    void PerformanceReportingConfig::ConfigChangedStatic(const void* config, const core::string&, JSONRead& reader)
    {
        // The pointer is the one passed at registration; its const is cast away because reading
        // the section writes m_Enabled.
        if (config != nullptr)
            const_cast<PerformanceReportingConfig*>(static_cast<const PerformanceReportingConfig*>(config))->ReadSection(reader);
    }

    void PerformanceReportingConfig::ReadSection(JSONRead& reader)
    {
        reader.TransferMember(kSectionKey, 0, "PerformanceReportingConfig", [&] {
            reader.Transfer(m_Enabled, "enabled");
        });
    }
}
}
