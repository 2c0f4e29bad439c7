#pragma once
// An HTTP/1.1 server on 127.0.0.1 inside the benchmark process: every GET is
// answered with the same body, announced by Content-Length, on a kept-alive
// connection. One thread per connection; stopped by the destructor.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class LoopbackServer
{
public:
    explicit LoopbackServer(size_t bodySize);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // 0 when the socket could not be set up.
    int Port() const { return m_Port; }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_Port) + "/body"; }
    const std::vector<uint8_t>& Body() const { return m_Body; }

private:
    void Accept();
    void Serve(int connection);

    std::vector<uint8_t> m_Body;
    int m_Listener = -1;
    int m_Port = 0;
    std::atomic<bool> m_Stopping{false};
    std::thread m_Acceptor;
    std::vector<std::thread> m_Connections;
    // Open connections, shut down by the destructor so their threads end.
    std::mutex m_SocketsLock;
    std::vector<int> m_Sockets;
};
