/*
 * Plays back a fixed reply to whoever connects, one connection at a time on a single thread. Serve
 * accepts, reads until BodyComplete is satisfied or the client stops sending, stores the request,
 * then sends the reply and closes. The test's thread reads the stored requests through Requests(),
 * so that list is guarded by a mutex, while the stop flag is atomic.
 */
#pragma once
// A server on 127.0.0.1 that answers each connection with the same canned
// bytes and closes it, for replies no well-behaved server would give (lying
// lengths, header spellings). It keeps the request heads it read.

#include <arpa/inet.h>
#include <atomic>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

class CannedHttpServer
{
public:
    explicit CannedHttpServer(std::string reply) : m_Reply(std::move(reply))
    {
        m_Listen = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        bind(m_Listen, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        listen(m_Listen, 8);
        getsockname(m_Listen, reinterpret_cast<sockaddr*>(&address), &length);
        m_Port = ntohs(address.sin_port);
        m_Thread = std::thread([this] { Serve(); });
    }
    ~CannedHttpServer()
    {
        m_Stop.store(true);
        // Joined before the listener closes, because Serve polls that socket.
        m_Thread.join();
        close(m_Listen);
    }

    std::string URL(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_Port) + path; }
    std::vector<std::string> Requests() const
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_Requests;
    }

private:
    void Serve()
    {
        while (!m_Stop.load())
        {
            pollfd waiting{m_Listen, POLLIN, 0};
            if (poll(&waiting, 1, 50) <= 0)
                continue;
            const int connection = accept(m_Listen, nullptr, nullptr);
            if (connection < 0)
                continue;
            std::string request;
            char buffer[4096];
            // The head, and a body when it announces one.
            while (request.find("\r\n\r\n") == std::string::npos || !BodyComplete(request))
            {
                pollfd readable{connection, POLLIN, 0};
                // A client silent for 5 seconds, or one that closes, ends the reading; whatever
                // came so far is stored and still answered.
                if (poll(&readable, 1, 5000) <= 0)
                    break;
                const ssize_t n = recv(connection, buffer, sizeof(buffer), 0);
                if (n <= 0)
                    break;
                request.append(buffer, size_t(n));
            }
            {
                // Stored before the reply goes out, so a client that has its answer finds its
                // request already listed.
                std::lock_guard<std::mutex> lock(m_Lock);
                m_Requests.push_back(request);
            }
            send(connection, m_Reply.data(), m_Reply.size(), MSG_NOSIGNAL);
            shutdown(connection, SHUT_RDWR);
            close(connection);
        }
    }
    // Needs the blank line to be present already; the caller's || tests for it first.
    static bool BodyComplete(const std::string& request)
    {
        const size_t head = request.find("\r\n\r\n");
        std::string lower = request.substr(0, head);
        for (char& c : lower)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        const size_t field = lower.find("\r\ncontent-length:");
        if (field == std::string::npos)
            return true;
        // 17 is the length of the matched field name with its line break; stoul skips the space
        // after it. With the blank line at 50 and a length of 5, the request is complete at 59
        // bytes.
        const size_t length = std::stoul(lower.substr(field + 17));
        return request.size() >= head + 4 + length;
    }

    std::string m_Reply;
    int m_Listen = -1;
    int m_Port = 0;
    std::atomic<bool> m_Stop{false};
    std::thread m_Thread;
    // Mutable so that the const Requests() can lock it.
    mutable std::mutex m_Lock;
    std::vector<std::string> m_Requests;
};
