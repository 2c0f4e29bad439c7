/*
 * Runs one web request at a time for a REST call. A perform drops the previous request, builds a
 * new one with its handlers in Prepare, sets the method and starts it in Begin; the response then
 * streams to the downloader through the download handler. Status and headers are copied from the
 * request on demand, so they have to be read before Abort or Cleanup lets it go.
 */
#include "Runtime/CloudWebServices/WebRequestRestClient.h"

#include "Modules/VorlaWebRequest/Public/VorlaWebRequest.h"
#include "Runtime/CloudWebServices/WebRequestDownloadHandler.h"
#include "Runtime/CloudWebServices/WebRequestUploadHandler.h"

#include <cstring>

namespace
{
constexpr int32_t kMethodGet = 0;
constexpr int32_t kMethodPost = 1;

bool IsCreated(const VorlaWebRequest& request)
{
    return request.GetState() == VorlaWebRequest::kStateCreated;
}
} // namespace

WebRequestRestClient::~WebRequestRestClient()
{
    Cleanup();
}

void WebRequestRestClient::SetRequestHeader(const core::string& name, const core::string& value)
{
    // Prepare hands m_ContentType to the upload handler, so a type set after a perform only counts
    // for the next one.
    if (std::strcmp(name.c_str(), "Content-Type") == 0)
        m_ContentType = value;
    m_EditableHeaders.SetUnvalidated(name, value, true);
}

bool WebRequestRestClient::Prepare()
{
    // Clears what the last perform left, so its status and headers are not taken for the new
    // request's.
    Cleanup();
    m_ResponseStatus = 0;
    m_ResponseHeaders.GetHeaders().clear();
    m_Request = VorlaWebRequest::Create();
    if (m_Request == nullptr)
        return false;
    if (IsCreated(*m_Request))
        m_Request->SetUrl(m_Url);
    if (m_Data != nullptr && m_DataLength != 0)
    {
        m_UploadHandler = WebRequestUploadHandler::Create(m_Data, m_DataLength);
        m_UploadHandler->SetContentType(m_ContentType);
    }
    if (m_Downloader != nullptr)
        m_DownloadHandler = WebRequestDownloadHandler::Create(*m_Downloader);
    // Either handler may be null here: no body or no downloader was set. The client keeps its own
    // pointers and gives up its references in Cleanup.
    m_Request->SetUploadHandler(m_UploadHandler);
    m_Request->SetDownloadHandler(m_DownloadHandler);
    return true;
}

void WebRequestRestClient::Perform(int32_t method)
{
    if (!Prepare())
        return;
    if (IsCreated(*m_Request))
        m_Request->SetMethod(method);
    Begin();
}

void WebRequestRestClient::PerformGet()
{
    Perform(kMethodGet);
}

void WebRequestRestClient::PerformPost()
{
    Perform(kMethodPost);
}

void WebRequestRestClient::Begin()
{
    if (m_Request == nullptr)
        return;
    for (const HeaderPair& header : m_EditableHeaders.GetHeaders())
    {
        if (!IsCreated(*m_Request))
            break;
        m_Request->GetRequestHeadersForUpdate().Set(header.first, header.second, true);
    }
    m_Request->Begin();
}

bool WebRequestRestClient::IsDone() const
{
    if (m_Request == nullptr)
        return false;
    const VorlaWebRequest::State state = m_Request->GetState();
    return state == VorlaWebRequest::kStateDone || state == VorlaWebRequest::kStateNetworkError ||
           state == VorlaWebRequest::kStateHttpError;
}

// Afterwards IsDone returns false, since no request is held; a status or headers read earlier stay
// until the next perform.
void WebRequestRestClient::Abort()
{
    if (m_Request == nullptr)
        return;
    // Every request held here has begun, but its worker may not have moved it
    // out of the created state yet: anything not ended yet is running.
    if (!IsDone())
        m_Request->Abort();
    Cleanup();
}

void WebRequestRestClient::Cleanup()
{
    // Silenced before the request goes: its last release aborts it, which
    // would report a finished download to the downloader again, as aborted.
    if (m_DownloadHandler != nullptr)
        m_DownloadHandler->Detach();
    if (m_Request != nullptr)
        m_Request->Release();
    if (m_UploadHandler != nullptr)
        m_UploadHandler->Release();
    if (m_DownloadHandler != nullptr)
        m_DownloadHandler->Release();
    // Nulled so that a second Cleanup, as from the destructor after an Abort, finds nothing to
    // release. The editable headers and content type are kept for the next perform.
    m_Request = nullptr;
    m_UploadHandler = nullptr;
    m_DownloadHandler = nullptr;
}

int WebRequestRestClient::GetResponseStatus()
{
    // 0 stands for not known yet, so the request is asked again until it has a nonzero status.
    if (m_ResponseStatus != 0 || m_Request == nullptr)
        return int(m_ResponseStatus);
    const ResponseHelper* response = m_Request->GetResponse();
    m_ResponseStatus = response != nullptr ? uint32_t(response->GetStatusCode()) : 0;
    return int(m_ResponseStatus);
}

WebRequestRestHeaderMap& WebRequestRestClient::GetResponseHeaders()
{
    // The downloader hears of a completed body before the request reads as
    // done; an owner told so by its downloader reads the headers at once.
    const bool ended = IsDone() || (m_DownloadHandler != nullptr && m_DownloadHandler->HasCompleted());
    // Copied only while the map is empty. m_Request is not null when ended is true, because both
    // ways of ending need a request that is still held.
    if (ended && m_ResponseHeaders.GetHeaders().empty() && m_Request->GetResponseCount() != 0)
    {
        for (const HeaderPair& header : m_Request->GetResponse(0)->GetHeaders().GetHeaders())
            m_ResponseHeaders.SetUnvalidated(header.first, header.second, true);
    }
    return m_ResponseHeaders;
}
