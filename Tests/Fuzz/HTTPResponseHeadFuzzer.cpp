// Raw response heads through the shell URL connection's handling, in
// process: the bytes are split into lines for the platform's head parser, and
// each complete head goes where the connection sends it (a redirect to
// willSendRequest, a Basic challenge to the challenge hook, twice, anything
// else to didReceiveResponse followed by the rest of the bytes as the body).
// The transport's C entry points are this harness's own: they check that the
// engine hears status, then headers in UTF-8, then the expected length once,
// that a redirect names its target in full, that credentials answer only the
// first challenge, and that nothing follows the end.
#include "Classes/Vorla/WWWConnection.h"
#include "Classes/Vorla/WWWConnectionDelegate.h"
#include "Platform/CFNetwork/HTTPResponseHead.h"
#include "Platform/Foundation/StringObject.h"
#include "PlatformDependent/iPhonePlayer/WebRequest/Transports/TransportiPhoneCallbacks.h"
#include "Tests/Fuzz/FuzzResponseHeadLines.h"
#include "Tests/Fuzz/FuzzSupport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <strings.h>
#include <string>
#include <string_view>

namespace
{
const char* const kURL = "https://ann:pw@127.0.0.1:8080/a/b?q=1";
const char* const kRebuiltURL = "https://127.0.0.1:8080/a/b";

struct Sink
{
    enum Phase
    {
        kIdle,
        kHeaders,
        kBody,
        kEnded,
    };
    Phase phase = kIdle;
    int status = 0;
    std::string location;
    unsigned int expectedLength = 0;
    int responses = 0;
};
Sink s_Sink;

void CheckAt(bool condition, int line)
{
    if (!condition)
    {
        std::fprintf(stderr, "HTTPResponseHead: check on line %d failed\n", line);
        std::abort();
    }
}
#define Check(condition) CheckAt((condition), __LINE__)

bool IsUTF8(const char* text)
{
    return foundation::String::FromUTF8(text, std::strlen(text)).has_value();
}

// The engine's challenge answers, recorded.
class RecordingSender : public cfnetwork::NSURLAuthenticationChallengeSender
{
public:
    void useCredential(const cfnetwork::NSURLCredential& credential, const cfnetwork::NSURLAuthenticationChallenge&) override
    {
        Check(credential.user() == "ann" && credential.password() == "pw");
        Check(credential.persistence() == cfnetwork::NSURLCredentialPersistence::kNone);
        ++credentials;
    }
    void continueWithoutCredential(const cfnetwork::NSURLAuthenticationChallenge&) override { std::abort(); }
    void cancelAuthenticationChallenge(const cfnetwork::NSURLAuthenticationChallenge&) override { ++cancels; }
    void performDefaultHandling(const cfnetwork::NSURLAuthenticationChallenge&) override { std::abort(); }
    int credentials = 0;
    int cancels = 0;
};

void HandleHead(VorlaWWWConnectionDelegate& delegate, cfnetwork::NSURLConnection& connection,
                const cfnetwork::HTTPResponseHead& head, std::string_view rest)
{
    const cfnetwork::NSHTTPURLResponse response(kRebuiltURL, head.statusCode(), head.fields());
    std::optional<std::string> redirectURL;
    s_Sink = Sink();
    switch (cfnetwork::ClassifyResponse(response, &redirectURL))
    {
        case cfnetwork::ResponseKind::kRedirect:
        {
            const cfnetwork::NSMutableURLRequest next(*redirectURL);
            Check(!delegate.willSendRequest(connection, next, &response).has_value());
            Check(s_Sink.phase == Sink::kBody && s_Sink.responses == 1);
            // Past the host the target is escaped to plain ASCII, so the next
            // request can be made from it (a host that is not ASCII stays as
            // it is and fails to resolve). A target that is not UTF-8 reaches
            // the engine as its Latin-1 reading.
            Check(s_Sink.expectedLength == 0 && !s_Sink.location.empty());
            const size_t authority = redirectURL->find("://");
            Check(authority != std::string::npos);
            const size_t hostEnd = std::min(redirectURL->find_first_of("/?#", authority + 3), redirectURL->size());
            for (size_t i = hostEnd; i < redirectURL->size(); ++i)
                Check(static_cast<unsigned char>((*redirectURL)[i]) > 0x20 && static_cast<unsigned char>((*redirectURL)[i]) < 0x7F);
            if (IsUTF8(redirectURL->c_str()))
                Check(s_Sink.location == *redirectURL);
            return;
        }
        case cfnetwork::ResponseKind::kBasicChallenge:
        {
            auto sender = std::make_shared<RecordingSender>();
            const std::string realm = cfnetwork::RealmOf(response.valueForHTTPHeaderField("WWW-Authenticate").value_or(""));
            const cfnetwork::NSURLProtectionSpace space{"127.0.0.1", 8080, "https", realm,
                                                        cfnetwork::NSURLAuthenticationMethodHTTPBasic};
            for (int attempt = 0; attempt < 2; ++attempt)
                delegate.willSendRequestForAuthenticationChallenge(
                    connection, cfnetwork::NSURLAuthenticationChallenge(space, attempt, response, sender));
            // A fresh delegate answers with the URL's credentials once only.
            Check(sender->credentials == 1 && sender->cancels == 1 && delegate.retryCount() == 2);
            Check(s_Sink.phase == Sink::kIdle);
            return;
        }
        case cfnetwork::ResponseKind::kPlain:
            break;
    }
    delegate.didReceiveResponse(connection, response);
    Check(s_Sink.phase == Sink::kBody && s_Sink.responses == 1 && s_Sink.status == head.statusCode());
    const int64_t announced = response.expectedContentLength();
    if (head.statusCode() >= 300 && head.statusCode() <= 399)
        Check(s_Sink.expectedLength == 0);
    else if (announced < 1)
        Check(s_Sink.expectedLength == 0);
    else
        Check(s_Sink.expectedLength != 0);
    if (!rest.empty())
        delegate.didReceiveData(connection, reinterpret_cast<const uint8_t*>(rest.data()), rest.size());
    delegate.connectionDidFinishLoading(connection);
    Check(s_Sink.phase == Sink::kEnded);
}
} // namespace

extern "C" {
void VorlaReportWWWStatus(void* transport, int status)
{
    Check(transport == &s_Sink && (s_Sink.phase == Sink::kIdle || s_Sink.phase == Sink::kBody));
    s_Sink.phase = Sink::kHeaders;
    s_Sink.status = status;
}
void VorlaReportWWWNetworkError(void*, int)
{
    std::abort();
}
void VorlaReportWWWResponseHeader(void* transport, const char* name, const char* value)
{
    Check(transport == &s_Sink && s_Sink.phase == Sink::kHeaders && IsUTF8(name) && IsUTF8(value));
    if (strcasecmp(name, "Location") == 0)
        s_Sink.location = value;
}
void VorlaReportWWWReceivedResponse(void* transport, unsigned int expectedLength)
{
    Check(transport == &s_Sink && s_Sink.phase == Sink::kHeaders);
    s_Sink.phase = Sink::kBody;
    s_Sink.expectedLength = expectedLength;
    ++s_Sink.responses;
}
void VorlaReportWWWReceivedData(void* transport, const void* bytes, unsigned int length, unsigned int expectedLength)
{
    Check(transport == &s_Sink && s_Sink.phase == Sink::kBody && bytes != nullptr && length != 0 &&
          expectedLength == s_Sink.expectedLength);
}
void VorlaReportWWWSentData(void*, unsigned int, unsigned int)
{
    std::abort();
}
void VorlaReportWWWFinishedLoadingData(void* transport)
{
    Check(transport == &s_Sink && s_Sink.phase == Sink::kBody);
    s_Sink.phase = Sink::kEnded;
}
const void* VorlaWWWGetUploadData(void*, unsigned int* length)
{
    *length = 0;
    return nullptr;
}
void VorlaWWWConsumeUploadData(void*, unsigned int)
{
    std::abort();
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (QuietFuzzLog(), true);
    (void)quiet;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    cfnetwork::HTTPResponseHead head;
    FeedResponseHeadLines(text, head, [&](cfnetwork::HTTPResponseHead::Result result, std::string_view rest) {
        if (result != cfnetwork::HTTPResponseHead::Result::kComplete)
            return;
        // One delegate per attempt, as the transport makes them.
        void* handle = VorlaStartWWWConnectionCustom(&s_Sink, "GET", nullptr, kURL);
        auto* delegate = static_cast<VorlaWWWConnectionDelegate*>(handle);
        Check(delegate->url() == kRebuiltURL);
        std::shared_ptr<cfnetwork::NSURLConnection> connection =
            cfnetwork::NSURLConnection::connectionWithRequest(*delegate->request(), nullptr, false);
        delegate->setManuallyHandleRedirect(true);
        HandleHead(*delegate, *connection, head, rest);
        VorlaDestroyWWWConnection(handle);
    });
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    return SaveFuzzSeeds(folder, {
                                     "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nX: a\r\nx: b\r\n\r\nhello",
                                     "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 302 Found\r\nLocation: ../c?d#e\r\nContent-Length: 4\r\n\r\nbody",
                                     "HTTP/1.0 301 Moved\nLocation: https://other:8443/x\n\n",
                                     "HTTP/1.1 302 Found\r\nLocation: /caf\xc3\xa9 x\xe9\r\n\r\n",
                                     "HTTP/1.1 302 Found\r\nLocation: http://a%FFz\xe9/p\xe9\r\n\r\n",
                                     "HTTP/1.1 307 Temporary\r\nLocation: //elsewhere/p\r\n\r\n",
                                     "HTTP/1.1 401 No\r\nWWW-Authenticate: Basic realm=\"tests\"\r\n\r\n",
                                     "HTTP/1.1 304 Not Modified\r\nLocation: /x\r\nContent-Length: 10\r\n\r\n",
                                     "HTTP/1.1 200 OK\r\nName: caf\xe9\r\nContent-Length: 99999999999\r\n\r\nabc",
                                     "HTTP/1.1 404 Not Found\r\nContent-Length: -3\r\n\r\nHTTP/1.1 200 OK\r\n\r\n",
                                     // A length a 32-bit count would wrap to 0.
                                     "HTTP/1.1 200 OK\r\nContent-Length: 4294967296\r\n\r\nabc",
                                 });
}
