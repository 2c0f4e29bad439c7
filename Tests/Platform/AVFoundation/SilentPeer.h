#pragma once
// A peer on 127.0.0.1 that accepts connections and never answers (a Python
// process of the test's own): a network open against it stalls until it is
// cancelled or times out. It gives up by itself after two minutes.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>

class SilentPeer
{
public:
    SilentPeer()
    {
        const std::string command = std::string(VORLA_NUMPY_PYTHON) +
                                    " -u -c '"
                                    "import os, socket, time\n"
                                    "s = socket.socket()\n"
                                    "s.bind((\"127.0.0.1\", 0))\n"
                                    "s.listen(16)\n"
                                    "s.settimeout(1)\n"
                                    "print(os.getpid(), s.getsockname()[1])\n"
                                    "held = []\n"
                                    "end = time.time() + 120\n"
                                    "while time.time() < end:\n"
                                    "    try:\n"
                                    "        held.append(s.accept()[0])\n"
                                    "        print(\"accepted\")\n"
                                    "    except socket.timeout:\n"
                                    "        pass\n"
                                    "'";
        m_Pipe = popen(command.c_str(), "r");
        if (m_Pipe == nullptr || std::fscanf(m_Pipe, "%d %d", &m_Pid, &m_Port) != 2)
            m_Port = 0;
    }
    ~SilentPeer()
    {
        if (m_Pid > 0)
            kill(m_Pid, SIGTERM);
        if (m_Pipe != nullptr)
            pclose(m_Pipe);
    }
    SilentPeer(const SilentPeer&) = delete;
    SilentPeer& operator=(const SilentPeer&) = delete;

    int Port() const { return m_Port; }
    // Blocks until the peer accepted one more connection; false when it gave up.
    bool WaitForConnection()
    {
        char word[32];
        return m_Pipe != nullptr && std::fscanf(m_Pipe, "%31s", word) == 1 && std::string(word) == "accepted";
    }

private:
    FILE* m_Pipe = nullptr;
    int m_Pid = 0;
    int m_Port = 0;
};
