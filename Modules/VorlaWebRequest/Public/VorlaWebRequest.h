#pragma once
// The engine's HTTP and local-file request: configured on the main thread in
// its created state, then run as a chain of small tasks on background workers
// that hands each transfer attempt to a transport and follows redirects.

#include "Modules/VorlaWebRequest/Public/WebError.h"
#include "Runtime/Scripting/Bindings/Graphics/WebRequestContract.h"

class DownloadHandler;
class UploadHandler;

class VorlaWebRequest : public webcontract::VorlaWebRequest
{
public:
    // A new request (web-request label) with one reference, registered with the manager.
    static VorlaWebRequest* Create();
    static const char* GetWebErrorString(WebError error) { return webcontract::VorlaWebRequest::GetWebErrorString(error); }

    // 35 unless the request is still in its created state.
    virtual WebError Begin();
    // Called by asynchronous transports when an attempt ends, on their thread.
    void FinishDoRequest(WebError error);
    WebError GetError() const;

protected:
    VorlaWebRequest();
    ~VorlaWebRequest() override;
};
