#pragma once
// A loopback HTTP/1.1 server in Python's standard library that records every
// request as it arrived (method, target, headers in order, the body with a
// chunked body decoded by the server itself) as one JSON line, and answers by
// path:
//   /challenge  always 401 with a basic challenge;
//   /auth       200 "granted" for "Authorization: Basic ann:s3cret", else 401;
//   /redirect   302 to /landing with a body;
//   /slow       200 announcing 8 MiB, sent in 64 KiB pieces 10 ms apart, for
//               as long as the client stays;
//   /latin      200 with "X-Latin: caf\xE9" (Latin-1) and "X-Utf: caf\xC3\xA9";
//   anything else 200 with the body "hello".
// Tests read the record back with Requests().

#include "Tests/Support/LoopbackProcess.h"
#include "Tests/Support/RunCommand.h"

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

class RecordingServer
{
public:
    struct Request
    {
        std::string method;
        std::string target;
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;
        // The first value of the header, letter case of the name ignored;
        // null when absent.
        const std::string* Header(const std::string& name) const;
    };

    explicit RecordingServer(const std::string& folder)
        : m_Folder(folder), m_Log(folder + "/requests.jsonl"),
          m_Process("Tests/Classes/Vorla/connection_server.py", {folder + "/requests.jsonl"})
    {
        std::ofstream(folder + "/read.py") << kReader;
        if (m_Process.port() != 0)
            port = std::to_string(m_Process.port());
    }
    RecordingServer(const RecordingServer&) = delete;
    RecordingServer& operator=(const RecordingServer&) = delete;

    std::string URL(const std::string& path) const { return "http://127.0.0.1:" + port + path; }
    // Every request recorded so far, in arrival order (Python reads its own
    // record back).
    std::vector<Request> Requests() const;

    std::string port;

private:
    // One line per field, every text in hex: "R" starts a request, then
    // "M method", "T target", "H name value", "B body".
    static constexpr const char* kReader = R"PY(
import base64, json, sys
h = lambda s: s.encode('latin-1').hex() or '-'
for line in open(sys.argv[1]):
    r = json.loads(line)
    print('R'); print('M', h(r['method'])); print('T', h(r['target']))
    for k, v in r['headers']:
        print('H', h(k), h(v))
    print('B', base64.b64decode(r['body']).hex() or '-')
)PY";

    std::string m_Folder;
    std::string m_Log;
    LoopbackProcess m_Process;
};

inline const std::string* RecordingServer::Request::Header(const std::string& name) const
{
    for (const auto& header : headers)
    {
        if (header.first.size() != name.size())
            continue;
        bool same = true;
        for (size_t i = 0; i < name.size() && same; ++i)
            same = std::tolower(static_cast<unsigned char>(header.first[i])) == std::tolower(static_cast<unsigned char>(name[i]));
        if (same)
            return &header.second;
    }
    return nullptr;
}

inline std::vector<RecordingServer::Request> RecordingServer::Requests() const
{
    const std::string out = RunCommand("/usr/bin/python3 '" + m_Folder + "/read.py' '" + m_Log + "' 2>/dev/null");
    const auto unhex = [](const std::string& hex) {
        std::string bytes;
        if (hex == "-")
            return bytes;
        for (size_t i = 0; i + 1 < hex.size(); i += 2)
            bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
        return bytes;
    };
    std::vector<Request> requests;
    size_t at = 0;
    while (at < out.size())
    {
        size_t end = out.find('\n', at);
        if (end == std::string::npos)
            end = out.size();
        const std::string line = out.substr(at, end - at);
        at = end + 1;
        if (line == "R")
        {
            requests.emplace_back();
            continue;
        }
        if (requests.empty() || line.size() < 2)
            continue;
        Request& request = requests.back();
        const std::string rest = line.substr(2);
        switch (line[0])
        {
            case 'M': request.method = unhex(rest); break;
            case 'T': request.target = unhex(rest); break;
            case 'B': request.body = unhex(rest); break;
            case 'H':
            {
                const size_t space = rest.find(' ');
                request.headers.emplace_back(unhex(rest.substr(0, space)), unhex(rest.substr(space + 1)));
                break;
            }
        }
    }
    return requests;
}
