#pragma once
// The Python server of loopback_server.py on 127.0.0.1, started for a test
// and stopped with it; its log holds one record per request it served.

#include "Tests/Support/TempFolder.h"

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

class LoopbackServer
{
public:
    // With a certificate and key, the server speaks TLS.
    explicit LoopbackServer(const std::string& cert = std::string(), const std::string& key = std::string())
    {
        m_Folder = MakeTestFolder("loopback");
        const std::string portFile = m_Folder + "/port";
        m_Log = m_Folder + "/log";
        std::ofstream(m_Log).close();
        const std::string script = std::string(VORLA_SOURCE_DIR) + "/Tests/Platform/CFNetwork/loopback_server.py";
        m_Pid = fork();
        if (m_Pid == 0)
        {
            // The server goes with the test, even one that crashed.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (cert.empty())
                execl(VORLA_NUMPY_PYTHON, VORLA_NUMPY_PYTHON, script.c_str(), portFile.c_str(), m_Log.c_str(), (char*)nullptr);
            else
                execl(VORLA_NUMPY_PYTHON, VORLA_NUMPY_PYTHON, script.c_str(), portFile.c_str(), m_Log.c_str(), cert.c_str(),
                      key.c_str(), (char*)nullptr);
            _exit(127);
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline)
        {
            std::ifstream file(portFile);
            if (file >> m_Port)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    ~LoopbackServer()
    {
        if (m_Pid > 0)
        {
            kill(m_Pid, SIGTERM);
            waitpid(m_Pid, nullptr, 0);
        }
    }

    int port() const { return m_Port; }
    std::string URL(const std::string& path, const char* scheme = "http") const
    {
        return std::string(scheme) + "://127.0.0.1:" + std::to_string(m_Port) + path;
    }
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
    pid_t m_Pid = -1;
    int m_Port = 0;
};

// A port nothing listens on: bound, then closed again.
inline int UnusedLoopbackPort()
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}
