#pragma once
// A Python server script of the tests' own (built on loopback_http.py) on a
// free port of 127.0.0.1, started for a test and stopped with it, even by a
// test that crashed. Needs VORLA_SOURCE_DIR and VORLA_NUMPY_PYTHON.

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

class LoopbackProcess
{
public:
    // script is relative to the source tree; port() is 0 when it did not start.
    LoopbackProcess(const std::string& script, const std::vector<std::string>& args)
    {
        const std::string path = std::string(VORLA_SOURCE_DIR) + "/" + script;
        std::vector<std::string> words = {VORLA_NUMPY_PYTHON, "-u", path};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        // The environment too is made before the fork: another thread may
        // hold the allocator's lock when it happens, and a child that
        // allocates (setenv does) can then wait on it for ever.
        std::vector<std::string> variables = {"PYTHONPATH=" VORLA_SOURCE_DIR "/Tests/Support"};
        for (char** variable = environ; *variable != nullptr; ++variable)
            if (std::strncmp(*variable, "PYTHONPATH=", 11) != 0)
                variables.push_back(*variable);
        std::vector<char*> envp;
        for (std::string& variable : variables)
            envp.push_back(variable.data());
        envp.push_back(nullptr);
        int out[2];
        if (pipe(out) != 0)
            return;
        m_Pid = fork();
        if (m_Pid == 0)
        {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            execve(VORLA_NUMPY_PYTHON, argv.data(), envp.data());
            _exit(127);
        }
        close(out[1]);
        if (m_Pid < 0)
        {
            close(out[0]);
            return;
        }
        // The first line is "port N"; reading it waits for the server to
        // listen, a generous while at most.
        pollfd ready{out[0], POLLIN, 0};
        int polled;
        do
            polled = poll(&ready, 1, 60000);
        while (polled < 0 && errno == EINTR);
        const bool said = polled == 1;
        FILE* lines = fdopen(out[0], "r");
        char line[64] = {};
        if (said && lines != nullptr && std::fgets(line, sizeof(line), lines) != nullptr)
            std::sscanf(line, "port %d", &m_Port);
        if (lines != nullptr)
            std::fclose(lines);
        else
            close(out[0]);
    }
    ~LoopbackProcess()
    {
        if (m_Pid > 0)
        {
            kill(m_Pid, SIGTERM);
            waitpid(m_Pid, nullptr, 0);
        }
    }
    LoopbackProcess(const LoopbackProcess&) = delete;
    LoopbackProcess& operator=(const LoopbackProcess&) = delete;

    int port() const { return m_Port; }
    std::string URL(const std::string& path, const char* scheme = "http") const
    {
        return std::string(scheme) + "://127.0.0.1:" + std::to_string(m_Port) + path;
    }

private:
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
