#include "Runtime/VorlaAnalytics/AnalyticsConfig.h"

#include "Modules/JSONSerialize/JSONRead.h"
#include "Runtime/VorlaConnect/ConfigHandler.h"

namespace VorlaEngine
{
namespace Analytics
{
    const char AnalyticsConfig::kSectionKey[] = "analytics";

    void AnalyticsConfig::Register(Connect::ConfigHandler* handler)
    {
        if (handler == nullptr || m_Registered)
            return;
        if (handler->GetListeners(kSectionKey).Register(&AnalyticsConfig::ConfigChangedStatic, this))
            m_Registered = true;
    }

    void AnalyticsConfig::Unregister(Connect::ConfigHandler* handler)
    {
        if (handler == nullptr || !m_Registered)
            return;
        handler->GetListeners(kSectionKey).Unregister(&AnalyticsConfig::ConfigChangedStatic, this);
        m_Registered = false;
    }

    void AnalyticsConfig::ConfigChangedStatic(const void* config, const core::string&, JSONRead& reader)
    {
        if (config != nullptr)
            const_cast<AnalyticsConfig*>(static_cast<const AnalyticsConfig*>(config))->ReadSection(reader);
    }

    void AnalyticsConfig::ReadSection(JSONRead& reader)
    {
        reader.Transfer(m_Values, kSectionKey);
    }
}
}
