#pragma once
// The delegate behind each shell URL connection (WWWConnection.h) and the
// provider that builds its request.

#include "Platform/CFNetwork/NSURL.h"
#include "Platform/CFNetwork/NSURLConnection.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace cfnetwork
{
class NSOutputStream;
}
namespace foundation
{
class OperationQueue;
struct PropertyListValue;
}

// One per transfer attempt. The entry points call it from engine workers
// (cancel from any thread); the connection's callbacks come on the shared
// queue, one at a time, and go on to the transport's C entry points.
class VorlaWWWConnectionDelegate : public cfnetwork::NSURLConnectionDelegate,
                                   public std::enable_shared_from_this<VorlaWWWConnectionDelegate>
{
public:
    // Made through newDelegateWithURL; public for the shared allocation only.
    VorlaWWWConnectionDelegate() = default;
    ~VorlaWWWConnectionDelegate() override;

    // A delegate of the class WWWDelegateClassName names, owned by the caller
    // (release it with VorlaDestroyWWWConnection). A text that is no URL
    // leaves the URL empty, and the connection then fails when it starts.
    static VorlaWWWConnectionDelegate* newDelegateWithCStringURL(const char* url, void* udata);
    static VorlaWWWConnectionDelegate* newDelegateWithURL(const std::optional<cfnetwork::NSURL>& url, void* udata);
    // A request of the provider WWWRequestProviderClassName names.
    static cfnetwork::NSMutableURLRequest newRequestForHTTPMethod(const char* method, const std::string& url,
                                                                  const foundation::PropertyListValue* headers);

    void initWithURL(const std::optional<cfnetwork::NSURL>& url, void* udata);
    // The URL text rebuilt without user and password (nor the query); user and
    // password are stored.
    std::string extractUserPassFromUrl(const cfnetwork::NSURL& url);

    // Body, timeout, the shared queue and the start (VorlaSendWWWConnection).
    void send(const void* data, unsigned length, uint64_t timeoutSeconds);
    void startConnection();
    void cancelConnection();
    void abort() { cancelConnection(); }
    // Cancels and drops the connection and the request; no report follows.
    void cleanup();
    // The caller's ownership, handed back once; the connection may keep the
    // delegate a little longer.
    std::shared_ptr<VorlaWWWConnectionDelegate> releaseOwnership();

    void* udata() const { return m_UData; }
    const std::string& url() const { return m_URL; }
    const std::optional<std::string>& user() const { return m_User; }
    const std::optional<std::string>& password() const { return m_Password; }
    std::optional<cfnetwork::NSMutableURLRequest> request() const;
    void setRequest(std::optional<cfnetwork::NSMutableURLRequest> request);
    std::shared_ptr<cfnetwork::NSURLConnection> connection() const;
    void setConnection(std::shared_ptr<cfnetwork::NSURLConnection> connection);
    bool manuallyHandleRedirect() const { return m_ManuallyHandleRedirect; }
    void setManuallyHandleRedirect(bool value) { m_ManuallyHandleRedirect = value; }
    int retryCount() const { return m_RetryCount; }
    // The writing end of a streamed body while some of it is still to be
    // written; null otherwise.
    std::shared_ptr<cfnetwork::NSOutputStream> outputStream() const;

    // The connection's callbacks, on the shared queue.
    std::optional<cfnetwork::NSMutableURLRequest> willSendRequest(cfnetwork::NSURLConnection& connection,
                                                                  const cfnetwork::NSMutableURLRequest& request,
                                                                  const cfnetwork::NSHTTPURLResponse* redirectResponse) override;
    void didReceiveResponse(cfnetwork::NSURLConnection& connection, const cfnetwork::NSHTTPURLResponse& response) override;
    void didReceiveData(cfnetwork::NSURLConnection& connection, const uint8_t* bytes, size_t length) override;
    void didSendBodyData(cfnetwork::NSURLConnection& connection, int64_t bytesWritten, int64_t totalBytesWritten,
                         int64_t totalBytesExpectedToWrite) override;
    void didFailWithError(cfnetwork::NSURLConnection& connection, const cfnetwork::NSError& error) override;
    void connectionDidFinishLoading(cfnetwork::NSURLConnection& connection) override;
    void willSendRequestForAuthenticationChallenge(cfnetwork::NSURLConnection& connection,
                                                   const cfnetwork::NSURLAuthenticationChallenge& challenge) override;

    // Status, headers and expected length to the engine.
    void handleResponse(const cfnetwork::NSHTTPURLResponse& response);
    // Asked first for every challenge but server trust; true when it has
    // answered the challenge. The base answers nothing.
    virtual bool handleAuthenticationChallenge(cfnetwork::NSURLConnection& connection,
                                               const cfnetwork::NSURLAuthenticationChallenge& challenge);

    // The shared web operation queue, made on the first send.
    static foundation::OperationQueue& SharedOperationQueue();

private:
    // Writes the next piece of a streamed body; closes the stream once the
    // piece it was given fitted whole.
    void writeUploadPiece();
    bool reporting() const { return !m_Detached.load() && m_UData != nullptr; }

    void* m_UData = nullptr;
    std::string m_URL;
    std::optional<std::string> m_User;
    std::optional<std::string> m_Password;
    int m_Status = 0;
    int64_t m_EstimatedLength = 0;
    int m_RetryCount = 0;
    bool m_ManuallyHandleRedirect = false;

    // Guards request, connection, the output stream and the started and
    // cancelled marks; never held while the transport is called.
    mutable std::mutex m_StateMutex;
    std::shared_ptr<cfnetwork::NSOutputStream> m_OutputStream;
    std::optional<cfnetwork::NSMutableURLRequest> m_Request;
    std::shared_ptr<cfnetwork::NSURLConnection> m_Connection;
    bool m_ConnectionStarted = false;
    bool m_ConnectionCancelled = false;

    // Set by cleanup: no report begins after it. A report already under way
    // is not waited for, since the transport destroys connections under the
    // lock its reports take.
    std::atomic<bool> m_Detached{false};
    // The caller's ownership, until release.
    std::shared_ptr<VorlaWWWConnectionDelegate> m_Owner;
};

// Server trust keeps the platform's standard evaluation here too; every
// other challenge goes to the base hook.
class VorlaWWWConnectionSelfSignedCertDelegate : public VorlaWWWConnectionDelegate
{
public:
    bool handleAuthenticationChallenge(cfnetwork::NSURLConnection& connection,
                                       const cfnetwork::NSURLAuthenticationChallenge& challenge) override;
};

// The classes the entry points use, named as the settings name them: the
// delegate class must be VorlaWWWConnectionDelegate or a subclass, the
// request provider must implement VorlaWWWRequestProvider. Set before the
// first connection starts.
extern const char* WWWDelegateClassName;
extern const char* WWWRequestProviderClassName;

// Builds the request of a connection.
class VorlaWWWRequestProvider
{
public:
    virtual ~VorlaWWWRequestProvider() = default;
    virtual cfnetwork::NSMutableURLRequest allocRequestForHTTPMethod(const char* method, const std::string& url,
                                                                     const foundation::PropertyListValue* headers) const = 0;
};

// URL, method and every header of the dictionary, as given.
class VorlaWWWRequestDefaultProvider : public VorlaWWWRequestProvider
{
public:
    cfnetwork::NSMutableURLRequest allocRequestForHTTPMethod(const char* method, const std::string& url,
                                                             const foundation::PropertyListValue* headers) const override;
};
