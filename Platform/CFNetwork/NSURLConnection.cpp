#include "Platform/CFNetwork/NSURLConnection.h"

namespace cfnetwork
{
struct NSURLConnection::State
{
    NSMutableURLRequest request;
    std::shared_ptr<NSURLConnectionDelegate> delegate;
};

std::optional<NSMutableURLRequest> NSURLConnectionDelegate::willSendRequest(NSURLConnection&, const NSMutableURLRequest& request,
                                                                            const NSHTTPURLResponse*)
{
    return request;
}
void NSURLConnectionDelegate::didReceiveResponse(NSURLConnection&, const NSHTTPURLResponse&) {}
void NSURLConnectionDelegate::didReceiveData(NSURLConnection&, const uint8_t*, size_t) {}
void NSURLConnectionDelegate::didSendBodyData(NSURLConnection&, int64_t, int64_t, int64_t) {}
void NSURLConnectionDelegate::didFailWithError(NSURLConnection&, const NSError&) {}
void NSURLConnectionDelegate::connectionDidFinishLoading(NSURLConnection&) {}
void NSURLConnectionDelegate::willSendRequestForAuthenticationChallenge(NSURLConnection&, const NSURLAuthenticationChallenge& challenge)
{
    if (challenge.sender())
        challenge.sender()->performDefaultHandling(challenge);
}

NSURLConnection::NSURLConnection(const NSMutableURLRequest& request, std::shared_ptr<NSURLConnectionDelegate> delegate)
    : m_State(std::make_shared<State>())
{
    m_State->request = request;
    m_State->delegate = std::move(delegate);
}

NSURLConnection::~NSURLConnection() = default;

std::shared_ptr<NSURLConnection> NSURLConnection::connectionWithRequest(const NSMutableURLRequest& request,
                                                                        std::shared_ptr<NSURLConnectionDelegate> delegate,
                                                                        bool startImmediately)
{
    std::shared_ptr<NSURLConnection> connection(new NSURLConnection(request, std::move(delegate)));
    if (startImmediately)
        connection->start();
    return connection;
}

void NSURLConnection::setDelegateQueue(foundation::OperationQueue*) {}
void NSURLConnection::start() {}
void NSURLConnection::cancel() {}
const NSMutableURLRequest& NSURLConnection::originalRequest() const { return m_State->request; }

foundation::URLResult NSURLConnection::sendSynchronousRequest(const NSMutableURLRequest&)
{
    foundation::URLResult result;
    result.error = NSError{foundation::kURLErrorDomain, foundation::kURLErrorUnsupportedURL, "unsupported URL"};
    return result;
}
} // namespace cfnetwork
