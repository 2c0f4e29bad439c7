/*
 * Answers HTTP requests out of a string held in memory, with one accept loop and a thread per
 * connection running behind the object. The constructor binds, learns its port and starts Serve,
 * which hands each accepted socket to a new thread running Answer. Answer cuts the incoming bytes
 * into request heads, works out the span asked for and writes head and body through SendAll. The
 * stop flag and both counters are atomics because these threads share them with the test's thread;
 * the served bytes are only read.
 */
#pragma once
// Serves one file over HTTP/1.1 on 127.0.0.1 at a free port, with byte
// ranges and keep-alive, each connection on a thread of its own (a reader
// that seeks opens a second one while the first stays open): enough for the
// network reader to open and seek a clip. Counts the requests it answered,
// and apart those that read from the first byte (one per open of the file).

#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

class LoopbackHTTPServer
{
public:
    explicit LoopbackHTTPServer(const std::string& bytes) : m_Bytes(bytes)
    {
        m_Listener = socket(AF_INET, SOCK_STREAM, 0);
        const int yes = 1;
        setsockopt(m_Listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system pick a free one; getsockname below writes the choice back into
        // address.
        address.sin_port = 0;
        socklen_t length = sizeof(address);
        // On failure the port stays 0 and no thread starts, hence the joinable() test in the
        // destructor.
        if (bind(m_Listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(m_Listener, 8) != 0 ||
            getsockname(m_Listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_Port = ntohs(address.sin_port);
        m_Thread = std::thread([this] { Serve(); });
    }
    ~LoopbackHTTPServer()
    {
        // The accept thread is joined first because it alone appends to m_Connections; after that
        // the vector can be walked. The listener closes last, since the accept loop polls it.
        m_Stop = true;
        if (m_Thread.joinable())
            m_Thread.join();
        for (std::thread& connection : m_Connections)
            connection.join();
        close(m_Listener);
    }

    int Port() const { return m_Port; }
    int Requests() const { return m_Requests.load(); }
    int RequestsFromTheStart() const { return m_RequestsFromTheStart.load(); }

private:
    void Serve()
    {
        while (!m_Stop)
        {
            pollfd wait{m_Listener, POLLIN, 0};
            // The 50 ms limit bounds how long a raised stop flag goes unnoticed.
            if (poll(&wait, 1, 50) <= 0)
                continue;
            const int connection = accept(m_Listener, nullptr, nullptr);
            if (connection >= 0)
                m_Connections.emplace_back([this, connection] {
                    Answer(connection);
                    close(connection);
                });
        }
    }

    // Requests on one connection until the peer closes it.
    void Answer(int connection)
    {
        // Bytes received past the end of one head stay here and begin the next request.
        std::string pending;
        while (!m_Stop)
        {
            const size_t end = pending.find("\r\n\r\n");
            if (end == std::string::npos)
            {
                pollfd wait{connection, POLLIN, 0};
                if (poll(&wait, 1, 50) < 0)
                    return;
                // A timeout leaves revents at 0 and loops back to the stop flag. A hangup goes on
                // to recv, whose 0 ends the connection.
                if (!(wait.revents & (POLLIN | POLLHUP)))
                    continue;
                char buffer[4096];
                const ssize_t got = recv(connection, buffer, sizeof(buffer), 0);
                if (got <= 0)
                    return;
                pending.append(buffer, static_cast<size_t>(got));
                continue;
            }
            const std::string request = pending.substr(0, end);
            pending.erase(0, end + 4);
            ++m_Requests;
            // Both ends are inclusive, hence the + 1 in the body length.
            size_t first = 0, last = m_Bytes.empty() ? 0 : m_Bytes.size() - 1;
            bool ranged = false;
            unsigned long long from = 0, to = 0;
            if (const char* range = strcasestr(request.c_str(), "\r\nRange: bytes="))
            {
                // 15 is the length of the matched text. For 1000 bytes, "100-199" sends 100 bytes
                // as 100-199/1000; "100-" fills one field and runs to 999.
                const int fields = std::sscanf(range + 15, "%llu-%llu", &from, &to);
                if (fields >= 1 && from < m_Bytes.size())
                {
                    ranged = true;
                    first = static_cast<size_t>(from);
                    if (fields == 2 && to < last)
                        last = static_cast<size_t>(to);
                }
            }
            // Still 0 without a Range header, so whole-file requests count as well.
            if (from == 0)
                ++m_RequestsFromTheStart;
            std::ostringstream head;
            head << (ranged ? "HTTP/1.1 206 Partial Content\r\n" : "HTTP/1.1 200 OK\r\n") << "Content-Type: video/mp4\r\n"
                 << "Accept-Ranges: bytes\r\n" << "Content-Length: " << (last - first + 1) << "\r\n";
            if (ranged)
                head << "Content-Range: bytes " << first << "-" << last << "/" << m_Bytes.size() << "\r\n";
            head << "\r\n";
            const std::string header = head.str();
            if (!SendAll(connection, header.data(), header.size()) || !SendAll(connection, m_Bytes.data() + first, last - first + 1))
                return;
        }
    }

    static bool SendAll(int connection, const char* data, size_t size)
    {
        while (size > 0)
        {
            // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a peer that
            // has gone into an error return instead of a SIGPIPE that would end the process.
            const ssize_t sent = send(connection, data, size, MSG_NOSIGNAL);
            if (sent <= 0)
                return false;
            data += sent;
            size -= static_cast<size_t>(sent);
        }
        return true;
    }

    std::string m_Bytes;
    int m_Listener = -1;
    int m_Port = 0;
    std::atomic<bool> m_Stop{false};
    std::atomic<int> m_Requests{0};
    std::atomic<int> m_RequestsFromTheStart{0};
    std::thread m_Thread;
    std::vector<std::thread> m_Connections;
};
