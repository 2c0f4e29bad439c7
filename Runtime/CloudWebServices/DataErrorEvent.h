#pragma once
// The one event the pipeline produces itself: an archive folder that could not
// be deleted. Sent with version 0 and no prefix; its timestamp stays 0.

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/CloudWebServices/CloudServiceEvent.h"
#include "Runtime/Core/String.h"
#include "Runtime/Containers/dynamic_array.h"

#include <cstdint>

namespace VorlaEngine
{
namespace CloudWebService
{
struct FileErrorDetail
{
    FileErrorDetail() : name(kMemCloudService) {}

    core::string name;
    // 1 when the file is gone, 0 when it could not be deleted.
    int32_t result = 0;
    // 1 when the file was locked when its delete first failed.
    int32_t locked = 0;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(result, "result");
        transfer.Transfer(locked, "locked");
    }
};

struct FolderErrorDetail
{
    FolderErrorDetail();

    // The folder that holds the session archives.
    core::string path;
    // The archive folder that could not be deleted.
    core::string folder;
    // Two entries from the start: "e", then "s".
    dynamic_array<FileErrorDetail> files;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(path, "path");
        transfer.Transfer(folder, "folder");
        transfer.Transfer(files, "files");
    }
};

class DataErrorEvent : public CloudServiceEvent
{
public:
    DataErrorEvent();

    using CloudServiceEvent::ToJsonString;
    void ToJsonString(JSONWrite& writer) override;

    FolderErrorDetail& GetDetail() { return m_Detail; }

private:
    FolderErrorDetail m_Detail;
};
} // namespace CloudWebService
} // namespace VorlaEngine
