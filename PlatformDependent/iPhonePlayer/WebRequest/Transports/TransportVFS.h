#pragma once
// The transport of local file URLs: reads the file through the engine's file
// system on the request's worker, inside the request lock, and has finished
// the attempt when DoRequest returns. Only GET is served.

#include "PlatformDependent/iPhonePlayer/WebRequest/Transports/TransportProto.h"

#include <atomic>

class TransportVFS : public VorlaWebRequestTransport
{
public:
    // Bytes handed to the download handler at a time.
    static constexpr size_t kBlockSize = 32768;

    // "file:///path", "file://localhost..." and "file://127.0.0.1..." (letter
    // case ignored); not "file:////..." nor any other host.
    static bool CanHandleURI(const core::string& url);
    // The URL without "file://" and a following "localhost" or "127.0.0.1";
    // another URL unchanged. Escapes stay as they are.
    static core::string UriToPath(const core::string& url);

    void Abort() override;
    void Cleanup() override {}
    void Finalize() override {}
    WebError Prepare() override;
    WebError DoRequest(const TransportDoRequestArgs& args) override;
    WebError PostRequest() override;
    int64_t GetStatus() const override { return m_Status; }

private:
    std::atomic<uint8_t> m_Aborted{0};
    int64_t m_Status = 0;
};
