/*
 * Turns an event into JSON by writing the envelope here and leaving the members to the virtual
 * writer overload.
 */
#include "Runtime/CloudWebServices/CloudServiceEvent.h"

#include "Modules/JSONSerialize/JSONWrite.h"
#include "Runtime/Utilities/Word.h"

namespace VorlaEngine
{
namespace CloudWebService
{
CloudServiceEvent::CloudServiceEvent(const char* name, CloudEventFlags flags)
    : m_Name(name, kMemCloudService), m_Flags(flags)
{
}

CloudServiceEvent::~CloudServiceEvent() = default;

void CloudServiceEvent::ToJsonString(core::string& out, uint32_t version, const char* prefix)
{
    JSONWrite writer;
    if (version != 0)
    {
        // Name "start" with version 2 and prefix "app" gives "app.start.v2", or "start.v2" without
        // a prefix.
        core::string type = prefix != nullptr ? Format("%s.%s.v%u", prefix, m_Name.c_str(), version)
                                              : Format("%s.v%u", m_Name.c_str(), version);
        writer.Transfer(type, "type");
        // The wrapper calls back into the virtual overload, so a derived event's members land
        // inside "msg".
        MsgValue msg(this);
        writer.Transfer(msg, "msg");
    }
    else
    {
        // Version 0 ignores the prefix.
        writer.Transfer(m_Name, "type");
        ToJsonString(writer);
    }
    writer.OutputToString(out, false);
}

void CloudServiceEvent::ToJsonString(JSONWrite& writer)
{
    writer.Transfer(m_Timestamp, "ts");
}
} // namespace CloudWebService
} // namespace VorlaEngine
