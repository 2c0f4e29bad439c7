#pragma once
// The loopback server of transport_server.py, started for a test on a free
// port of 127.0.0.1 and stopped with it. Plain HTTP, or HTTPS with a
// certificate and key.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

class TransportTestServer
{
public:
    // Serves folder (see transport_server.py); port() is 0 when it did not start.
    explicit TransportTestServer(const std::string& folder, const std::string& cert = "", const std::string& key = "")
    {
        // Everything the child needs is made before the fork: other threads
        // may hold the allocator's lock when it happens, and a child that
        // allocates before exec can then wait on it for ever.
        const char* script = VORLA_SOURCE_DIR "/Tests/PlatformDependent/iPhonePlayer/WebRequest/transport_server.py";
        const char* argv[] = {VORLA_NUMPY_PYTHON, "-u", script, folder.c_str(),
                              cert.empty() ? nullptr : cert.c_str(), key.c_str(), nullptr};
        int out[2];
        if (pipe(out) != 0)
            return;
        m_Pid = fork();
        if (m_Pid == 0)
        {
            // The server goes with the test process, however that ends.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            execv(VORLA_NUMPY_PYTHON, const_cast<char* const*>(argv));
            _exit(127);
        }
        close(out[1]);
        if (m_Pid < 0)
        {
            close(out[0]);
            return;
        }
        // The first line is "port N"; reading it waits for the server to listen.
        FILE* lines = fdopen(out[0], "r");
        char line[64] = {};
        if (lines != nullptr && std::fgets(line, sizeof(line), lines) != nullptr)
            std::sscanf(line, "port %d", &m_Port);
        if (lines != nullptr)
            std::fclose(lines);
    }
    ~TransportTestServer()
    {
        if (m_Pid > 0)
        {
            kill(m_Pid, SIGTERM);
            waitpid(m_Pid, nullptr, 0);
        }
    }
    TransportTestServer(const TransportTestServer&) = delete;
    TransportTestServer& operator=(const TransportTestServer&) = delete;

    int port() const { return m_Port; }
    std::string Url(const std::string& path, const char* scheme = "http") const
    {
        return std::string(scheme) + "://127.0.0.1:" + std::to_string(m_Port) + path;
    }

private:
    pid_t m_Pid = -1;
    int m_Port = 0;
};
