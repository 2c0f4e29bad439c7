#pragma once
// The cloud services' HTTP client: URL, body, headers and a downloader that
// receives the response. Used by one thread at a time (the owner's).

#include "Runtime/CloudWebServices/RestDownloader.h"
#include "Runtime/Core/String.h"

#include <cstddef>

template<class THeaderMap>
class RestClient
{
public:
    RestClient() = default;
    RestClient(const RestClient&) = delete;
    RestClient& operator=(const RestClient&) = delete;

    virtual void SetUrl(const core::string& url) { m_Url = url; }
    // Not copied: the bytes must stay unchanged until the request is prepared.
    virtual void SetData(const unsigned char* data, size_t length)
    {
        m_Data = data;
        m_DataLength = length;
    }
    virtual void Cleanup() = 0;
    virtual void PerformGet() = 0;
    virtual void PerformPost() = 0;
    virtual bool IsDone() const = 0;
    virtual void Abort() = 0;
    virtual bool NeedsPolling() const { return false; }
    virtual void PlayerLoopHandler() {}
    virtual int GetResponseStatus() = 0;
    // Not owned.
    virtual void SetDownloader(RestDownloader& downloader) { m_Downloader = &downloader; }
    // Replaces any value of the name.
    virtual void SetRequestHeader(const core::string& name, const core::string& value)
    {
        GetEditableHeaders().SetUnvalidated(name, value, true);
    }
    virtual const core::string* GetRequestHeader(const core::string& name) { return GetEditableHeaders().Get(name); }
    // The response's value of the name, else that of the name in upper case.
    virtual const core::string* GetResponseHeader(const core::string& name)
    {
        THeaderMap& headers = GetResponseHeaders();
        if (const core::string* value = headers.Get(name))
            return value;
        core::string upper(name);
        for (char& c : upper)
        {
            if (c >= 'a' && c <= 'z')
                c = char(c - 'a' + 'A');
        }
        return headers.Get(upper);
    }
    virtual ~RestClient() = default;
    virtual THeaderMap& GetEditableHeaders() = 0;
    virtual THeaderMap& GetResponseHeaders() = 0;
    // Copies the headers into the prepared request and starts it.
    virtual void Begin() = 0;

    const core::string& GetUrl() const { return m_Url; }

protected:
    core::string m_Url;
    const unsigned char* m_Data = nullptr;
    size_t m_DataLength = 0;
    RestDownloader* m_Downloader = nullptr;
};
