#pragma once
// The interface of a web request's transport: it carries out one transfer
// attempt at a time and tells the request how it ended. The request makes one
// transport when it first prepares and keeps it for every attempt, redirected
// ones included.

#include "Runtime/Core/String.h"

#include <cstdint>

enum WebError : uint32_t;
class HeaderMap;
class VorlaWebRequest;

// The arguments of one attempt, filled by the request.
template<class HeaderHelperT, class DownloadHandlerT, class UploadHandlerT, class ResponseHelperT>
struct TransportDoRequestArgsProto
{
    core::string url;
    // Milliseconds; 0 means none.
    uint64_t timeout;
    // 0 GET, 1 POST, 2 PUT, 3 HEAD, 4 customMethod.
    uint32_t method;
    core::string customMethod;
    // Streams the body from the upload handler instead of reading it whole first.
    uint8_t chunkedTransfer;
    const HeaderMap* headers;
    // Null when this attempt sends no body.
    UploadHandlerT* uploadHandler;
    // May be null.
    DownloadHandlerT* downloadHandler;
    // This attempt's record: status and response headers.
    ResponseHelperT* response;
    // For FinishDoRequest of an asynchronous transport.
    VorlaWebRequest* request;
};

template<class HeaderHelperT, class DownloadHandlerT, class UploadHandlerT, class ResponseHelperT>
class TransportProto
{
public:
    typedef TransportDoRequestArgsProto<HeaderHelperT, DownloadHandlerT, UploadHandlerT, ResponseHelperT> DoRequestArgs;

    virtual ~TransportProto() = default;
    // Any thread; a transport once aborted stays aborted.
    virtual void Abort() = 0;
    // Always, at the end of the request.
    virtual void Cleanup() = 0;
    // After a successful request.
    virtual void Finalize() = 0;
    // Before the first attempt.
    virtual WebError Prepare() = 0;
    // Starts (or, when synchronous, performs) one attempt.
    virtual WebError DoRequest(const DoRequestArgs& args) = 0;
    // The ended attempt's verdict.
    virtual WebError PostRequest() = 0;
    virtual int64_t GetStatus() const = 0;
    // A synchronous transport has finished the attempt when DoRequest returns;
    // the others report its end through the request's FinishDoRequest.
    virtual bool IsSynchronous() const { return true; }
};

class HeaderHelper;
class DownloadHandler;
class UploadHandler;
class ResponseHelper;
typedef TransportProto<HeaderHelper, DownloadHandler, UploadHandler, ResponseHelper> VorlaWebRequestTransport;
typedef VorlaWebRequestTransport::DoRequestArgs TransportDoRequestArgs;
