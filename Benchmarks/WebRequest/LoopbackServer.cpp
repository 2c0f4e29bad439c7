/*
 * Serves one fixed body over loopback TCP, using an accepting thread that starts a further thread
 * for each connection. The constructor fills the body before any thread exists, and the threads
 * only read it afterwards, so it needs no lock. The list of open sockets is shared between threads
 * and guarded by a mutex. Shutdown works by breaking the blocking socket calls, then joining the
 * acceptor before the connection threads.
 */
#include "Benchmarks/WebRequest/LoopbackServer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

LoopbackServer::LoopbackServer(size_t bodySize) : m_Body(bodySize)
{
    // Keeps bits 24 to 31 of the product: i = 1 gives 158, i = 2 gives 60.
    for (size_t i = 0; i < bodySize; ++i)
        m_Body[i] = static_cast<uint8_t>((i * 2654435761u) >> 24);
    m_Listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    // The port was left zero, so bind lets the system choose one and getsockname reads it back. On
    // failure m_Port stays 0 and no thread starts.
    if (m_Listener < 0 || bind(m_Listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(m_Listener, 16) != 0 || getsockname(m_Listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return;
    m_Port = ntohs(address.sin_port);
    m_Acceptor = std::thread([this] { Accept(); });
}

LoopbackServer::~LoopbackServer()
{
    m_Stopping.store(true);
    if (m_Listener >= 0)
    {
        shutdown(m_Listener, SHUT_RDWR);
        close(m_Listener);
    }
    if (m_Acceptor.joinable())
        m_Acceptor.join();
    {
        // With the acceptor joined, no connection can be added any more. The lock must be released
        // before the joins below, as each Serve takes it to finish.
        std::lock_guard<std::mutex> lock(m_SocketsLock);
        for (int connection : m_Sockets)
            shutdown(connection, SHUT_RDWR);
    }
    for (std::thread& connection : m_Connections)
        connection.join();
}

void LoopbackServer::Accept()
{
    while (!m_Stopping.load())
    {
        const int connection = accept(m_Listener, nullptr, nullptr);
        if (connection < 0)
            return;
        {
            // Listed before its thread starts, so Serve always finds the entry it erases.
            std::lock_guard<std::mutex> lock(m_SocketsLock);
            m_Sockets.push_back(connection);
        }
        m_Connections.emplace_back([this, connection] { Serve(connection); });
    }
}

void LoopbackServer::Serve(int connection)
{
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                             std::to_string(m_Body.size()) + "\r\n\r\n";
    std::string request;
    char buffer[4096];
    while (!m_Stopping.load())
    {
        const ssize_t n = recv(connection, buffer, sizeof(buffer), 0);
        if (n <= 0)
            break;
        request.append(buffer, static_cast<size_t>(n));
        size_t end;
        // Bodiless GETs only: each complete head gets the whole answer.
        while ((end = request.find("\r\n\r\n")) != std::string::npos)
        {
            request.erase(0, end + 4);
            bool ok = send(connection, head.data(), head.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(head.size());
            // send may take only part of the body, so it resumes at the offset reached.
            for (size_t sent = 0; ok && sent < m_Body.size();)
            {
                const ssize_t written = send(connection, m_Body.data() + sent, m_Body.size() - sent, MSG_NOSIGNAL);
                ok = written > 0;
                sent += ok ? static_cast<size_t>(written) : 0;
            }
            if (!ok)
                request.clear();
        }
    }
    std::lock_guard<std::mutex> lock(m_SocketsLock);
    // Erased and closed under one lock, so the destructor never shuts down a descriptor number
    // already reused.
    m_Sockets.erase(std::find(m_Sockets.begin(), m_Sockets.end(), connection));
    close(connection);
}
