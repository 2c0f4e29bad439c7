#pragma once
// Authentication challenges a connection puts to its delegate, and the
// credentials that answer them. A challenge is answered once, through its
// sender, from any thread; later answers are ignored. One whose last copy
// goes unanswered gets the default handling.

#include "Platform/CFNetwork/NSHTTPURLResponse.h"

#include <memory>
#include <optional>
#include <string>

namespace cfnetwork
{
extern const char* const NSURLAuthenticationMethodDefault;
extern const char* const NSURLAuthenticationMethodHTTPBasic;
extern const char* const NSURLAuthenticationMethodServerTrust;

enum class NSURLCredentialPersistence
{
    kNone,
    kForSession,
    kPermanent,
};

class NSURLCredential
{
public:
    NSURLCredential(std::string user, std::string password, NSURLCredentialPersistence persistence)
        : m_User(std::move(user)), m_Password(std::move(password)), m_Persistence(persistence)
    {
    }
    const std::string& user() const { return m_User; }
    const std::string& password() const { return m_Password; }
    NSURLCredentialPersistence persistence() const { return m_Persistence; }

private:
    std::string m_User;
    std::string m_Password;
    NSURLCredentialPersistence m_Persistence;
};

struct NSURLProtectionSpace
{
    std::string host;
    int port = 0;
    // The URL's scheme.
    std::string protocol;
    std::string realm;
    std::string authenticationMethod;
};

class NSURLAuthenticationChallenge;

class NSURLAuthenticationChallengeSender
{
public:
    virtual ~NSURLAuthenticationChallengeSender() = default;
    // The request is sent again with the credential.
    virtual void useCredential(const NSURLCredential& credential, const NSURLAuthenticationChallenge& challenge) = 0;
    // The response that asked is delivered as it is.
    virtual void continueWithoutCredential(const NSURLAuthenticationChallenge& challenge) = 0;
    // The connection fails with kURLErrorUserCancelledAuthentication.
    virtual void cancelAuthenticationChallenge(const NSURLAuthenticationChallenge& challenge) = 0;
    // What the connection does unasked: deliver the response as it is, or
    // for server trust, the platform's own evaluation.
    virtual void performDefaultHandling(const NSURLAuthenticationChallenge& challenge) = 0;
};

class NSURLAuthenticationChallenge
{
public:
    NSURLAuthenticationChallenge(NSURLProtectionSpace protectionSpace, int previousFailureCount,
                                 std::optional<NSHTTPURLResponse> failureResponse,
                                 std::shared_ptr<NSURLAuthenticationChallengeSender> sender)
        : m_Space(std::move(protectionSpace)), m_PreviousFailureCount(previousFailureCount),
          m_FailureResponse(std::move(failureResponse)), m_Sender(std::move(sender))
    {
    }
    const NSURLProtectionSpace& protectionSpace() const { return m_Space; }
    // Challenges of the same connection answered before this one.
    int previousFailureCount() const { return m_PreviousFailureCount; }
    const std::optional<NSHTTPURLResponse>& failureResponse() const { return m_FailureResponse; }
    const std::shared_ptr<NSURLAuthenticationChallengeSender>& sender() const { return m_Sender; }

private:
    NSURLProtectionSpace m_Space;
    int m_PreviousFailureCount;
    std::optional<NSHTTPURLResponse> m_FailureResponse;
    std::shared_ptr<NSURLAuthenticationChallengeSender> m_Sender;
};
} // namespace cfnetwork
