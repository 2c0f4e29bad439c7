#include "Classes/Vorla/WWWConnectionDelegate.h"

#include "PlatformDependent/iPhonePlayer/WebRequest/Transports/TransportiPhoneCallbacks.h"
#include "Platform/CFNetwork/BoundStreams.h"
#include "Platform/CFNetwork/NSURL.h"
#include "Platform/Foundation/OperationQueue.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/Foundation/StringObject.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Containers/stl_allocator.h"
#include "Runtime/Logging/LogAssert.h"

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <limits>
#include <strings.h>
#include <thread>

const char* WWWDelegateClassName = "VorlaWWWConnectionDelegate";
const char* WWWRequestProviderClassName = "VorlaWWWRequestDefaultProvider";

namespace
{
// The transport's lengths are 32-bit: a larger one is reported as the
// largest it can hold rather than wrapped to a small number.
unsigned int ReportedLength(int64_t length)
{
    if (length <= 0)
        return 0;
    return static_cast<unsigned int>(std::min<int64_t>(length, std::numeric_limits<unsigned int>::max()));
}

// Header bytes from the wire are not always UTF-8; those that are not are
// read as Latin-1, so the engine always receives UTF-8 text.
std::string UTF8Text(const std::string& bytes)
{
    if (foundation::String::FromUTF8(bytes.data(), bytes.size()))
        return bytes;
    std::string text;
    text.reserve(bytes.size() * 2);
    for (unsigned char c : bytes)
    {
        if (c < 0x80)
            text.push_back(static_cast<char>(c));
        else
        {
            text.push_back(static_cast<char>(0xC0 | (c >> 6)));
            text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return text;
}

std::string DecodedPart(const std::string& part)
{
    std::optional<std::string> decoded = cfnetwork::RemovePercentEncoding(part);
    return decoded ? *decoded : part;
}

template<class T>
std::shared_ptr<VorlaWWWConnectionDelegate> MakeDelegate()
{
    return std::allocate_shared<T>(stl_allocator<T, kMemWebRequestId>());
}

struct DelegateClass
{
    const char* name;
    std::shared_ptr<VorlaWWWConnectionDelegate> (*make)();
};
const DelegateClass kDelegateClasses[] = {
    {"VorlaWWWConnectionDelegate", &MakeDelegate<VorlaWWWConnectionDelegate>},
    {"VorlaWWWConnectionSelfSignedCertDelegate", &MakeDelegate<VorlaWWWConnectionSelfSignedCertDelegate>},
};

const VorlaWWWRequestDefaultProvider s_DefaultProvider;
struct ProviderClass
{
    const char* name;
    const VorlaWWWRequestProvider* provider;
};
const ProviderClass kProviderClasses[] = {
    {"VorlaWWWRequestDefaultProvider", &s_DefaultProvider},
};

template<class T, size_t N>
const T* FindClass(const T (&classes)[N], const char* name)
{
    for (const T& entry : classes)
        if (name != nullptr && std::strcmp(entry.name, name) == 0)
            return &entry;
    return nullptr;
}
} // namespace

cfnetwork::NSMutableURLRequest VorlaWWWRequestDefaultProvider::allocRequestForHTTPMethod(
    const char* method, const std::string& url, const foundation::PropertyListValue* headers) const
{
    cfnetwork::NSMutableURLRequest request;
    request.setURL(url);
    request.setHTTPMethod(method != nullptr ? method : "");
    if (headers != nullptr && headers->kind == foundation::PropertyListValue::kDictionary)
    {
        cfnetwork::HTTPHeaderFields::Fields fields;
        for (const auto& entry : headers->entries)
            if (entry.second.kind == foundation::PropertyListValue::kString)
                fields.emplace_back(entry.first, entry.second.text);
        request.setAllHTTPHeaderFields(fields);
    }
    return request;
}

VorlaWWWConnectionDelegate::~VorlaWWWConnectionDelegate() = default;

VorlaWWWConnectionDelegate* VorlaWWWConnectionDelegate::newDelegateWithCStringURL(const char* url, void* udata)
{
    return newDelegateWithURL(cfnetwork::NSURL::URLWithString(url != nullptr ? url : ""), udata);
}

VorlaWWWConnectionDelegate* VorlaWWWConnectionDelegate::newDelegateWithURL(const std::optional<cfnetwork::NSURL>& url,
                                                                           void* udata)
{
    const DelegateClass* delegateClass = FindClass(kDelegateClasses, WWWDelegateClassName);
    if (delegateClass == nullptr)
    {
        // The connection still has to report its end, so the base class
        // stands in rather than no delegate at all.
        AssertString("You MUST subclass VorlaWWWConnectionDelegate");
        delegateClass = &kDelegateClasses[0];
    }
    std::shared_ptr<VorlaWWWConnectionDelegate> delegate = delegateClass->make();
    delegate->initWithURL(url, udata);
    delegate->m_Owner = delegate;
    return delegate.get();
}

cfnetwork::NSMutableURLRequest VorlaWWWConnectionDelegate::newRequestForHTTPMethod(const char* method, const std::string& url,
                                                                                   const foundation::PropertyListValue* headers)
{
    const ProviderClass* providerClass = FindClass(kProviderClasses, WWWRequestProviderClassName);
    if (providerClass == nullptr)
    {
        AssertString("You MUST implement VorlaWWWRequestProvider protocol");
        providerClass = &kProviderClasses[0];
    }
    return providerClass->provider->allocRequestForHTTPMethod(method, url, headers);
}

void VorlaWWWConnectionDelegate::initWithURL(const std::optional<cfnetwork::NSURL>& url, void* udata)
{
    m_RetryCount = 0;
    if (url && url->hasUser())
        m_URL = extractUserPassFromUrl(*url);
    else if (url)
        m_URL = url->absoluteString();
    m_UData = udata;
    if (url && strcasecmp(url->scheme().c_str(), "http") == 0)
        std::fprintf(stderr, "You are using download over http. Currently Vorla adds NSAllowsArbitraryLoads to Info.plist to "
                             "simplify transition, but it will be removed soon. Please consider updating to https.\n");
}

std::string VorlaWWWConnectionDelegate::extractUserPassFromUrl(const cfnetwork::NSURL& url)
{
    m_User = DecodedPart(url.user());
    if (url.hasPassword())
        m_Password = DecodedPart(url.password());
    // The host comes without the brackets of an IPv6 literal; without them
    // the rebuilt text would read the address's colons as a port.
    const std::string host = url.host().find(':') != std::string::npos ? "[" + url.host() + "]" : url.host();
    std::string text = url.scheme() + "://" + host;
    if (url.port())
        text += ":" + std::to_string(*url.port());
    text += url.path();
    if (url.hasFragment())
        text += "#" + url.fragment();
    return text;
}

std::optional<cfnetwork::NSMutableURLRequest> VorlaWWWConnectionDelegate::request() const
{
    std::lock_guard<std::mutex> lock(m_StateMutex);
    return m_Request;
}

void VorlaWWWConnectionDelegate::setRequest(std::optional<cfnetwork::NSMutableURLRequest> request)
{
    std::lock_guard<std::mutex> lock(m_StateMutex);
    m_Request = std::move(request);
}

std::shared_ptr<cfnetwork::NSURLConnection> VorlaWWWConnectionDelegate::connection() const
{
    std::lock_guard<std::mutex> lock(m_StateMutex);
    return m_Connection;
}

void VorlaWWWConnectionDelegate::setConnection(std::shared_ptr<cfnetwork::NSURLConnection> connection)
{
    std::lock_guard<std::mutex> lock(m_StateMutex);
    m_Connection = std::move(connection);
}

std::shared_ptr<cfnetwork::NSOutputStream> VorlaWWWConnectionDelegate::outputStream() const
{
    std::lock_guard<std::mutex> lock(m_StateMutex);
    return m_OutputStream;
}

foundation::OperationQueue& VorlaWWWConnectionDelegate::SharedOperationQueue()
{
    // Made once and kept for the process: connections may still deliver to
    // it while the process ends.
    static foundation::OperationQueue* s_Queue =
        VORLA_NEW(foundation::OperationQueue, kMemWebRequest)(5 * std::max(1u, std::thread::hardware_concurrency()),
                                                              "com.vorla.player.WebOperationQueue");
    return *s_Queue;
}

void VorlaWWWConnectionDelegate::send(const void* data, unsigned length, uint64_t timeoutSeconds)
{
    std::optional<cfnetwork::NSMutableURLRequest> request = this->request();
    if (!request)
        return;
    if (length != 0)
    {
        if (data != nullptr)
        {
            const uint8_t* bytes = static_cast<const uint8_t*>(data);
            request->setHTTPBody(std::vector<uint8_t>(bytes, bytes + length));
            request->setValue(std::to_string(length), "Content-Length");
        }
        else
        {
            cfnetwork::BoundStreamPair pair = cfnetwork::CreateBoundStreamPair(1024);
            request->setHTTPBodyStream(pair.input);
            request->setValue("chunked", "Transfer-Encoding");
            pair.output->open();
            {
                std::lock_guard<std::mutex> lock(m_StateMutex);
                m_OutputStream = pair.output;
            }
            writeUploadPiece();
        }
    }
    request->setTimeoutInterval(static_cast<double>(timeoutSeconds));
    setRequest(request);

    foundation::OperationQueue& queue = SharedOperationQueue();
    std::shared_ptr<cfnetwork::NSURLConnection> connection =
        cfnetwork::NSURLConnection::connectionWithRequest(*request, shared_from_this(), false);
    m_ManuallyHandleRedirect = true;
    connection->setDelegateQueue(&queue);
    setConnection(connection);
    startConnection();
}

void VorlaWWWConnectionDelegate::startConnection()
{
    std::lock_guard<std::mutex> lock(m_StateMutex);
    if (!m_ConnectionCancelled && m_Connection)
        m_Connection->start();
    m_ConnectionStarted = true;
}

void VorlaWWWConnectionDelegate::cancelConnection()
{
    std::shared_ptr<cfnetwork::NSURLConnection> started;
    {
        std::lock_guard<std::mutex> lock(m_StateMutex);
        if (m_ConnectionStarted)
            started = m_Connection;
        m_ConnectionCancelled = true;
    }
    // Outside the lock: cancelling may wait for the network thread.
    if (started)
        started->cancel();
}

void VorlaWWWConnectionDelegate::cleanup()
{
    cancelConnection();
    m_Detached = true;
    std::shared_ptr<cfnetwork::NSOutputStream> stream;
    {
        std::lock_guard<std::mutex> lock(m_StateMutex);
        stream = std::move(m_OutputStream);
        m_Connection.reset();
        m_Request.reset();
    }
    if (stream)
        stream->close();
}

std::shared_ptr<VorlaWWWConnectionDelegate> VorlaWWWConnectionDelegate::releaseOwnership()
{
    return std::move(m_Owner);
}

void VorlaWWWConnectionDelegate::writeUploadPiece()
{
    std::shared_ptr<cfnetwork::NSOutputStream> stream;
    {
        std::lock_guard<std::mutex> lock(m_StateMutex);
        stream = m_OutputStream;
    }
    if (!stream || !reporting())
        return;
    unsigned int available = 0;
    const void* piece = VorlaWWWGetUploadData(m_UData, &available);
    const int64_t written = piece != nullptr && available != 0 ? stream->write(static_cast<const uint8_t*>(piece), available) : 0;
    if (written > 0 && reporting())
        VorlaWWWConsumeUploadData(m_UData, static_cast<unsigned int>(written));
    // A closed reading end takes nothing more; the rest stays with the
    // upload handler.
    if (written < 0 || static_cast<uint64_t>(written) >= available)
    {
        {
            std::lock_guard<std::mutex> lock(m_StateMutex);
            if (m_OutputStream == stream)
                m_OutputStream.reset();
        }
        stream->close();
    }
}

std::optional<cfnetwork::NSMutableURLRequest> VorlaWWWConnectionDelegate::willSendRequest(
    cfnetwork::NSURLConnection&, const cfnetwork::NSMutableURLRequest& request, const cfnetwork::NSHTTPURLResponse* redirectResponse)
{
    if (redirectResponse == nullptr || !m_ManuallyHandleRedirect)
        return request;
    // Every response of this connection is an HTTP one: the engine gets a
    // copy that names where the redirect goes.
    cfnetwork::HTTPHeaderFields fields;
    for (const auto& field : redirectResponse->allHeaderFields())
        fields.setValue(field.second, field.first);
    fields.setValue(request.URL(), "Location");
    handleResponse(cfnetwork::NSHTTPURLResponse(redirectResponse->URL(), redirectResponse->statusCode(), fields.fields()));
    cancelConnection();
    return std::nullopt;
}

void VorlaWWWConnectionDelegate::didReceiveResponse(cfnetwork::NSURLConnection&, const cfnetwork::NSHTTPURLResponse& response)
{
    handleResponse(response);
}

void VorlaWWWConnectionDelegate::handleResponse(const cfnetwork::NSHTTPURLResponse& response)
{
    if (!reporting())
        return;
    m_Status = response.statusCode();
    VorlaReportWWWStatus(m_UData, m_Status);
    for (const auto& field : response.allHeaderFields())
    {
        if (!reporting())
            return;
        VorlaReportWWWResponseHeader(m_UData, UTF8Text(field.first).c_str(), UTF8Text(field.second).c_str());
    }
    const int64_t expected = response.expectedContentLength();
    m_EstimatedLength = expected < 1 || (m_Status >= 300 && m_Status <= 399) ? 0 : expected;
    if (reporting())
        VorlaReportWWWReceivedResponse(m_UData, ReportedLength(m_EstimatedLength));
}

void VorlaWWWConnectionDelegate::didReceiveData(cfnetwork::NSURLConnection&, const uint8_t* bytes, size_t length)
{
    while (length > 0 && reporting())
    {
        const unsigned int piece = static_cast<unsigned int>(std::min<size_t>(length, std::numeric_limits<unsigned int>::max()));
        VorlaReportWWWReceivedData(m_UData, bytes, piece, ReportedLength(m_EstimatedLength));
        bytes += piece;
        length -= piece;
    }
}

void VorlaWWWConnectionDelegate::didSendBodyData(cfnetwork::NSURLConnection&, int64_t, int64_t totalBytesWritten,
                                                 int64_t totalBytesExpectedToWrite)
{
    if (!reporting())
        return;
    VorlaReportWWWSentData(m_UData, ReportedLength(totalBytesWritten), ReportedLength(totalBytesExpectedToWrite));
    writeUploadPiece();
}

void VorlaWWWConnectionDelegate::didFailWithError(cfnetwork::NSURLConnection&, const cfnetwork::NSError& error)
{
    if (reporting())
        VorlaReportWWWNetworkError(m_UData, error.code);
    if (reporting())
        VorlaReportWWWFinishedLoadingData(m_UData);
}

void VorlaWWWConnectionDelegate::connectionDidFinishLoading(cfnetwork::NSURLConnection&)
{
    if (reporting())
        VorlaReportWWWFinishedLoadingData(m_UData);
}

void VorlaWWWConnectionDelegate::willSendRequestForAuthenticationChallenge(cfnetwork::NSURLConnection& connection,
                                                                           const cfnetwork::NSURLAuthenticationChallenge& challenge)
{
    const std::shared_ptr<cfnetwork::NSURLAuthenticationChallengeSender>& sender = challenge.sender();
    if (!sender)
        return;
    if (challenge.protectionSpace().authenticationMethod == cfnetwork::NSURLAuthenticationMethodServerTrust)
    {
        sender->performDefaultHandling(challenge);
        return;
    }
    if (handleAuthenticationChallenge(connection, challenge))
        return;
    ++m_RetryCount;
    if (m_RetryCount == 1 && m_User && m_Password && !m_User->empty() && !m_Password->empty())
        sender->useCredential(cfnetwork::NSURLCredential(*m_User, *m_Password, cfnetwork::NSURLCredentialPersistence::kNone),
                              challenge);
    else
        sender->cancelAuthenticationChallenge(challenge);
}

bool VorlaWWWConnectionDelegate::handleAuthenticationChallenge(cfnetwork::NSURLConnection&,
                                                               const cfnetwork::NSURLAuthenticationChallenge&)
{
    return false;
}

bool VorlaWWWConnectionSelfSignedCertDelegate::handleAuthenticationChallenge(cfnetwork::NSURLConnection& connection,
                                                                             const cfnetwork::NSURLAuthenticationChallenge& challenge)
{
    if (challenge.protectionSpace().authenticationMethod == cfnetwork::NSURLAuthenticationMethodServerTrust)
    {
        if (challenge.sender())
            challenge.sender()->performDefaultHandling(challenge);
        return true;
    }
    return VorlaWWWConnectionDelegate::handleAuthenticationChallenge(connection, challenge);
}
