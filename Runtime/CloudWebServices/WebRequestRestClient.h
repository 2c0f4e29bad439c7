#pragma once
// The REST client over the engine's web request. Perform, header and abort
// calls on the owner's thread; the handlers are fed on the request's threads.

#include "Runtime/CloudWebServices/RestClient.h"
#include "Runtime/CloudWebServices/WebRequestRestHeaderMap.h"

#include <cstdint>

class VorlaWebRequest;
class WebRequestDownloadHandler;
class WebRequestUploadHandler;

typedef RestClient<WebRequestRestHeaderMap> IRestClient;

class WebRequestRestClient : public IRestClient
{
public:
    WebRequestRestClient() = default;
    ~WebRequestRestClient() override;

    // Releases the request and both handlers; the download handler is silenced
    // first, so a finishing request never reaches the downloader.
    void Cleanup() override;
    void PerformGet() override;
    void PerformPost() override;
    bool IsDone() const override;
    void Abort() override;
    // Cached until the next perform.
    int GetResponseStatus() override;
    // "Content-Type", spelled so, also becomes the body's content type.
    void SetRequestHeader(const core::string& name, const core::string& value) override;
    WebRequestRestHeaderMap& GetEditableHeaders() override { return m_EditableHeaders; }
    // The first response's headers, copied once the request is done.
    WebRequestRestHeaderMap& GetResponseHeaders() override;
    // Nothing without a prepared request.
    void Begin() override;

    VorlaWebRequest* GetRequest() const { return m_Request; }
    WebRequestUploadHandler* GetUploadHandler() const { return m_UploadHandler; }
    WebRequestDownloadHandler* GetDownloadHandler() const { return m_DownloadHandler; }
    const core::string& GetContentType() const { return m_ContentType; }

private:
    bool Prepare();
    void Perform(int32_t method);

    VorlaWebRequest* m_Request = nullptr;
    WebRequestUploadHandler* m_UploadHandler = nullptr;
    WebRequestDownloadHandler* m_DownloadHandler = nullptr;
    uint32_t m_ResponseStatus = 0;
    WebRequestRestHeaderMap m_EditableHeaders;
    WebRequestRestHeaderMap m_ResponseHeaders;
    core::string m_ContentType{kMemWebRequest};
};
