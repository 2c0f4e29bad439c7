#pragma once
// One file download of a cloud service: the REST client that fetches it, the
// target file, and what the response said. Owned by the handler's pending list.

#include "Runtime/CloudWebServices/RestFileDownloader.h"
#include "Runtime/Core/String.h"

#include <cstdint>

namespace VorlaEngine
{
namespace CloudWebService
{
template<class TRestClient, class THeaderMap>
class WebFileDownloader : public RestFileDownloader
{
public:
    WebFileDownloader() : RestFileDownloader(nullptr) {}
    // The client goes before the base (members first), so its request is
    // silenced before the file closes.
    ~WebFileDownloader() override = default;

    bool Initialize(const core::string& path) override { return RestFileDownloader::Initialize(path); }

    TRestClient& GetClient() { return m_Client; }
    const core::string& GetEntityTag() const { return m_EntityTag; }
    void SetEntityTag(const core::string& tag) { m_EntityTag = tag; }
    bool IsContentChanged() const { return m_ContentChanged != 0; }
    void SetContentChanged(bool changed) { m_ContentChanged = changed ? 1 : 0; }
    const core::string& GetFileName() const { return m_FileName; }
    void SetFileName(const core::string& name) { m_FileName = name; }
    // Empty means a GET.
    const core::string& GetRequestBody() const { return m_RequestBody; }
    void SetRequestBody(const core::string& body) { m_RequestBody = body; }

private:
    TRestClient m_Client;
    core::string m_EntityTag{kMemCloudService};
    uint8_t m_ContentChanged = 0;
    core::string m_FileName{kMemCloudService};
    core::string m_RequestBody{kMemCloudService};
};
} // namespace CloudWebService
} // namespace VorlaEngine
