#include "Classes/Vorla/WWWConnection.h"

#include "Classes/Vorla/WWWConnectionDelegate.h"
#include "Platform/CFNetwork/NSURLConnection.h"
#include "Platform/Foundation/URLConnection.h"

namespace
{
VorlaWWWConnectionDelegate* FromHandle(void* connection)
{
    return static_cast<VorlaWWWConnectionDelegate*>(connection);
}
} // namespace

extern "C" {
void* VorlaStartWWWConnectionCustom(void* udata, const char* method, const foundation::PropertyListValue* headers, const char* url)
{
    VorlaWWWConnectionDelegate* delegate = VorlaWWWConnectionDelegate::newDelegateWithCStringURL(url, udata);
    delegate->setRequest(VorlaWWWConnectionDelegate::newRequestForHTTPMethod(method, delegate->url(), headers));
    return delegate;
}

void VorlaSendWWWConnection(void* connection, const void* data, unsigned length, bool, uint64_t timeoutSeconds)
{
    if (connection != nullptr)
        FromHandle(connection)->send(data, length, timeoutSeconds);
}

void VorlaDestroyWWWConnection(void* connection)
{
    if (connection == nullptr)
        return;
    VorlaWWWConnectionDelegate* delegate = FromHandle(connection);
    delegate->cleanup();
    // The last reference may go here, after the delegate's own calls.
    std::shared_ptr<VorlaWWWConnectionDelegate> owner = delegate->releaseOwnership();
}

void VorlaShouldCancelWWW(void* connection)
{
    if (connection != nullptr)
        FromHandle(connection)->cancelConnection();
}
}

void VorlaInstallURLTransport()
{
    foundation::SetURLTransport([](const foundation::URLRequest& request) {
        return cfnetwork::NSURLConnection::sendSynchronousRequest(cfnetwork::NSMutableURLRequest(request.url));
    });
}
