#include "Runtime/CloudWebServices/DataErrorEvent.h"

#include "Modules/JSONSerialize/JSONWrite.h"

namespace VorlaEngine
{
namespace CloudWebService
{
FolderErrorDetail::FolderErrorDetail()
    : path(kMemCloudService), folder(kMemCloudService), files(kMemCloudService)
{
    files.resize_initialized(2);
}

DataErrorEvent::DataErrorEvent()
    : CloudServiceEvent("error", kCloudEventFlagsHighPriority)
{
}

void DataErrorEvent::ToJsonString(JSONWrite& writer)
{
    CloudServiceEvent::ToJsonString(writer);
    core::string name("delete_failed", kMemCloudService);
    writer.Transfer(name, "name");
    writer.Transfer(m_Detail, "custom_params");
}
} // namespace CloudWebService
} // namespace VorlaEngine
