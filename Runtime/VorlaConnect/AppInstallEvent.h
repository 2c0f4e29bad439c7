#pragma once
// The first session of an install: the engine and application versions it
// started with. Empty versions are not written.

#include "Runtime/CloudWebServices/CloudServiceEvent.h"
#include "Runtime/Core/String.h"

namespace VorlaEngine
{
namespace Connect
{
    class AppInstallEvent : public CloudWebService::CloudServiceEvent
    {
    public:
        AppInstallEvent();

        using CloudServiceEvent::ToJsonString;
        void ToJsonString(JSONWrite& writer) override;

        const core::string& GetEngineVersion() const { return m_EngineVersion; }
        void SetEngineVersion(const core::string& version) { m_EngineVersion = version; }
        const core::string& GetApplicationVersion() const { return m_ApplicationVersion; }
        void SetApplicationVersion(const core::string& version) { m_ApplicationVersion = version; }

    protected:
        explicit AppInstallEvent(const char* name);

    private:
        core::string m_EngineVersion;
        core::string m_ApplicationVersion;
    };
}
}
