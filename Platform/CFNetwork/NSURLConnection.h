#pragma once
// An asynchronous URL connection over libcurl, for "http" and "https" only
// (another scheme fails with kURLErrorUnsupportedURL). Every connection's
// transfer runs on one shared network thread; the delegate is called on the
// connection's delegate queue, one call at a time per connection, in order.
//
// The connection follows no redirect on its own: a 3xx response (other than
// 304) with "Location" goes to willSendRequest with the redirect response
// and its body is never read; the request the delegate answers is sent next
// (a 17th in a row fails with kURLErrorHTTPTooManyRedirects), answering
// nothing cancels. A 401 asking for "Basic" becomes a challenge while its
// body (up to 1 MiB, else it is a plain response) waits; a credential sends
// the request again with it, a cancel fails the connection. Server trust is
// the system store plus the PEM file named by the environment's
// VORLA_TRUST_ANCHORS; it is evaluated here and never reaches the delegate.
// The fields "Content-Length", "Connection", "Host", "Transfer-Encoding" and
// "Expect" of a request are not sent: the connection sets those itself.

#include "Platform/CFNetwork/NSHTTPURLResponse.h"
#include "Platform/CFNetwork/NSURLAuthenticationChallenge.h"
#include "Platform/CFNetwork/NSURLRequest.h"
#include "Platform/Foundation/URLConnection.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace foundation
{
class OperationQueue;
}

namespace cfnetwork
{
typedef foundation::URLError NSError;

class NSURLConnection;

// Every call runs on the connection's delegate queue.
class NSURLConnectionDelegate
{
public:
    virtual ~NSURLConnectionDelegate() = default;

    // Before the first send (no redirect response) and at each redirect: the
    // request to send, or nothing to cancel the connection.
    virtual std::optional<NSMutableURLRequest> willSendRequest(NSURLConnection& connection,
                                                               const NSMutableURLRequest& request,
                                                               const NSHTTPURLResponse* redirectResponse);
    virtual void didReceiveResponse(NSURLConnection& connection, const NSHTTPURLResponse& response);
    virtual void didReceiveData(NSURLConnection& connection, const uint8_t* bytes, size_t length);
    // totalBytesExpectedToWrite is NSHTTPURLResponse::kUnknownLength for a stream body.
    virtual void didSendBodyData(NSURLConnection& connection, int64_t bytesWritten, int64_t totalBytesWritten,
                                 int64_t totalBytesExpectedToWrite);
    virtual void didFailWithError(NSURLConnection& connection, const NSError& error);
    virtual void connectionDidFinishLoading(NSURLConnection& connection);
    // The default performs the default handling.
    virtual void willSendRequestForAuthenticationChallenge(NSURLConnection& connection,
                                                           const NSURLAuthenticationChallenge& challenge);
};

class NSURLConnection : public std::enable_shared_from_this<NSURLConnection>
{
public:
    // The connection keeps itself and its delegate until it has finished,
    // failed or been cancelled.
    static std::shared_ptr<NSURLConnection> connectionWithRequest(const NSMutableURLRequest& request,
                                                                  std::shared_ptr<NSURLConnectionDelegate> delegate,
                                                                  bool startImmediately);
    ~NSURLConnection();
    NSURLConnection(const NSURLConnection&) = delete;
    NSURLConnection& operator=(const NSURLConnection&) = delete;

    // Before start; not owned, and must outlive the connection's work.
    // Without one, a queue of the process's own is used.
    void setDelegateQueue(foundation::OperationQueue* queue);
    // Once; later calls, and calls after cancel, do nothing.
    void start();
    // Any thread. No delegate call begins after it returns.
    void cancel();

    const NSMutableURLRequest& originalRequest() const;

    // Loads on a private queue and waits for the end; redirects are followed
    // (up to 16) and challenges get the default handling.
    static foundation::URLResult sendSynchronousRequest(const NSMutableURLRequest& request);

    struct State;

private:
    NSURLConnection(const NSMutableURLRequest& request, std::shared_ptr<NSURLConnectionDelegate> delegate);
    std::shared_ptr<State> m_State;
};
} // namespace cfnetwork
