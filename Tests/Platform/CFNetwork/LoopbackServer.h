#pragma once
// The Python server of loopback_server.py on 127.0.0.1, started for a test
// and stopped with it; its log holds one record per request it served.

#include "Tests/Support/LoopbackProcess.h"
#include "Tests/Support/TempFolder.h"

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

class LoopbackServer
{
public:
    // With a certificate and key, the server speaks TLS.
    explicit LoopbackServer(const std::string& cert = std::string(), const std::string& key = std::string())
    {
        m_Folder = MakeTestFolder("loopback");
        m_Log = m_Folder + "/log";
        std::ofstream(m_Log).close();
        std::vector<std::string> args = {m_Log};
        if (!cert.empty())
            args.insert(args.end(), {cert, key});
        m_Process = std::make_unique<LoopbackProcess>("Tests/Platform/CFNetwork/loopback_server.py", args);
    }

    int port() const { return m_Process->port(); }
    std::string URL(const std::string& path, const char* scheme = "http") const { return m_Process->URL(path, scheme); }
    const std::string& folder() const { return m_Folder; }

    // Every record so far, each "METHOD PATH\nheader lines\nbody-length: N".
    std::vector<std::string> Records() const
    {
        std::ifstream file(m_Log);
        std::stringstream text;
        text << file.rdbuf();
        std::vector<std::string> records;
        std::string all = text.str();
        size_t start = 0;
        for (size_t end; (end = all.find("\n\n", start)) != std::string::npos; start = end + 2)
            records.push_back(all.substr(start, end - start + 1));
        return records;
    }

private:
    std::string m_Folder;
    std::string m_Log;
    std::unique_ptr<LoopbackProcess> m_Process;
};
