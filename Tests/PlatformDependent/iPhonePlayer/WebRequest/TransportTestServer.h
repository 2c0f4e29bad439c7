#pragma once
// The loopback server of transport_server.py, started for a test on a free
// port of 127.0.0.1 and stopped with it. Plain HTTP, or HTTPS with a
// certificate and key.

#include "Tests/Support/LoopbackProcess.h"

#include <string>

class TransportTestServer
{
public:
    // Serves folder (see transport_server.py); port() is 0 when it did not start.
    explicit TransportTestServer(const std::string& folder, const std::string& cert = "", const std::string& key = "")
        : m_Process("Tests/PlatformDependent/iPhonePlayer/WebRequest/transport_server.py",
                    cert.empty() ? std::vector<std::string>{folder} : std::vector<std::string>{folder, cert, key})
    {
    }

    int port() const { return m_Process.port(); }
    std::string Url(const std::string& path, const char* scheme = "http") const { return m_Process.URL(path, scheme); }

private:
    LoopbackProcess m_Process;
};
