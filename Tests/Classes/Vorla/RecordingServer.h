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

    explicit RecordingServer(const std::string& folder) : m_Folder(folder), m_Log(folder + "/requests.jsonl")
    {
        const std::string portFile = folder + "/port";
        std::ofstream(folder + "/serve.py") << kScript;
        std::ofstream(folder + "/read.py") << kReader;
        m_Pid = std::atoi(RunCommand("/usr/bin/python3 '" + folder + "/serve.py' '" + m_Log + "' '" + portFile +
                                     "' >/dev/null 2>&1 & echo $!")
                              .c_str());
        for (int i = 0; i < 1000 && port.empty(); ++i)
        {
            std::ifstream in(portFile);
            std::getline(in, port);
            if (port.empty())
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ~RecordingServer()
    {
        if (m_Pid > 0)
            RunCommand("kill " + std::to_string(m_Pid));
    }
    RecordingServer(const RecordingServer&) = delete;
    RecordingServer& operator=(const RecordingServer&) = delete;

    std::string URL(const std::string& path) const { return "http://127.0.0.1:" + port + path; }
    // Every request recorded so far, in arrival order (Python reads its own
    // record back).
    std::vector<Request> Requests() const;

    std::string port;

private:
    static constexpr const char* kScript = R"PY(
import base64, http.server, json, sys, threading, time
log_path, port_path = sys.argv[1], sys.argv[2]
lock = threading.Lock()
class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'
    def log_message(self, *a):
        pass
    def read_body(self):
        if self.headers.get('Transfer-Encoding', '').lower() == 'chunked':
            body = b''
            while True:
                size = int(self.rfile.readline().split(b';')[0].strip(), 16)
                if size == 0:
                    while self.rfile.readline() not in (b'\r\n', b'\n', b''):
                        pass
                    return body
                body += self.rfile.read(size)
                self.rfile.readline()
        return self.rfile.read(int(self.headers.get('Content-Length', '0')))
    def answer(self, status, body, extra=()):
        self.send_response(status)
        for name, value in extra:
            self.send_header(name, value)
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def handle_any(self):
        body = self.read_body()
        record = {'method': self.command, 'target': self.path,
                  'headers': [[k, v] for k, v in self.headers.items()],
                  'body': base64.b64encode(body).decode()}
        with lock, open(log_path, 'a') as log:
            log.write(json.dumps(record) + '\n')
        path = self.path.split('?')[0]
        challenge = [('WWW-Authenticate', 'Basic realm="test"')]
        if path == '/challenge':
            self.answer(401, b'denied', challenge)
        elif path == '/auth':
            good = 'Basic ' + base64.b64encode(b'ann:s3cret').decode()
            if self.headers.get('Authorization') == good:
                self.answer(200, b'granted')
            else:
                self.answer(401, b'denied', challenge)
        elif path == '/redirect':
            self.answer(302, b'moved away', [('Location', '/landing')])
        elif path == '/latin':
            self.answer(200, b'hello', [('X-Latin', 'caf\xe9'), ('X-Utf', 'caf\xc3\xa9')])
        elif path == '/slow':
            self.send_response(200)
            self.send_header('Content-Length', str(8 << 20))
            self.end_headers()
            try:
                for _ in range(128):
                    self.wfile.write(b's' * 65536)
                    self.wfile.flush()
                    time.sleep(0.01)
            except OSError:
                pass
        else:
            self.answer(200, b'hello')
    do_GET = do_POST = do_PUT = do_HEAD = do_DELETE = handle_any
server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)
with open(port_path + '.tmp', 'w') as f:
    f.write(str(server.server_address[1]))
import os
os.rename(port_path + '.tmp', port_path)
server.serve_forever()
)PY";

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
    int m_Pid = -1;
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
