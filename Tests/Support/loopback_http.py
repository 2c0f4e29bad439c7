"""What the tests' loopback HTTP(S) servers share: a handler base that reads
request bodies (chunked ones decoded), a threaded server that ignores clients
hanging up early, and serve(), which prints "port N" once listening on a free
port of 127.0.0.1 (what LoopbackProcess.h waits for). Each server script keeps
its own answers in a Handler subclass.
"""
import http.server
import ssl


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def is_chunked(self):
        return self.headers.get("Transfer-Encoding", "").lower() == "chunked"

    def read_body(self):
        if self.is_chunked():
            body = b""
            while True:
                size = int(self.rfile.readline().split(b";")[0].strip(), 16)
                if size == 0:
                    # Trailers, up to the blank line.
                    while self.rfile.readline() not in (b"\r\n", b"\n", b""):
                        pass
                    return body
                body += self.rfile.read(size)
                self.rfile.readline()
        length = int(self.headers.get("Content-Length") or "0")
        return self.rfile.read(length) if length else b""

    def reply(self, status, body=b"", headers=()):
        """The status, the headers given and the body; a 304 and a HEAD
        answer carry no body."""
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        if status != 304:
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD" and status != 304:
            self.wfile.write(body)


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    # Clients that hang up early (a redirect never read, a cancel) are expected.
    def handle_error(self, request, client_address):
        pass


def serve(handler, cert=None, key=None):
    """Serves for ever; HTTPS with a certificate and key."""
    server = Server(("127.0.0.1", 0), handler)
    if cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print("port %d" % server.server_address[1], flush=True)
    server.serve_forever()
