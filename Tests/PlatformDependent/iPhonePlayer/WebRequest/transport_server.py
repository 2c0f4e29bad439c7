"""Loopback HTTP(S) server for the web request transport tests.

Usage: transport_server.py FOLDER [CERT KEY]
Prints "port N" once listening on 127.0.0.1. Serves:
  /file/NAME             the bytes of FOLDER/NAME
  /redirect/CODE?to=URL  status CODE, "Location: URL" (none without to) and a body
  /status/CODE           status CODE with a body (none for 1xx, 204, 304, HEAD)
  /slow?delay=S          headers at once, the 5-byte body after S seconds
  /trickle               announces 40 bytes, sends one every 0.2 s
  /cut                   announces 1000 bytes, sends 10 and closes
  /stall                 announces 1000000 bytes, sends 1000 and waits for
                         the client to go away (at most 60 s)
Each request is appended to FOLDER/requests.log as "METHOD PATH" followed by
" LENGTH" when it carried a body (and " chunked" for a chunked one); the body of the last one is kept in
FOLDER/last-body.
"""
import os
import socket
import sys
import threading
import time
import urllib.parse

import loopback_http

FOLDER = sys.argv[1]
LOG_LOCK = threading.Lock()


class Handler(loopback_http.Handler):
    def record(self):
        chunked = self.is_chunked()
        body = self.read_body()
        length = len(body)
        with LOG_LOCK:
            if length:
                with open(os.path.join(FOLDER, "last-body"), "wb") as kept:
                    kept.write(body)
            with open(os.path.join(FOLDER, "requests.log"), "a") as log:
                log.write("%s %s%s%s\n" % (self.command, self.path, " %d" % length if length else "",
                                            " chunked" if chunked else ""))

    def head(self, code, length, extra=()):
        self.send_response(code)
        self.send_header("Content-Length", str(length))
        for name, value in extra:
            self.send_header(name, value)
        self.end_headers()

    def do_GET(self):
        self.record()
        url = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(url.query)
        parts = url.path.split("/")
        if url.path.startswith("/file/"):
            path = os.path.join(FOLDER, os.path.basename(url.path))
            if not os.path.isfile(path):
                self.head(404, 0)
                return
            size = os.path.getsize(path)
            self.head(200, size, [("Content-Type", "application/octet-stream")])
            with open(path, "rb") as body:
                while True:
                    block = body.read(1 << 20)
                    if not block:
                        break
                    self.wfile.write(block)
        elif url.path.startswith("/redirect/"):
            body = b"REDIRECT-BODY"
            self.head(int(parts[2]), len(body), [("Location", query["to"][0])] if "to" in query else [])
            self.wfile.write(body)
        elif url.path.startswith("/status/"):
            code = int(parts[2])
            body = b"" if code in (204, 304) or code < 200 or self.command == "HEAD" else b"STATUS-BODY"
            self.head(code, len(body))
            self.wfile.write(body)
        elif url.path == "/slow":
            self.head(200, 5)
            self.wfile.flush()
            time.sleep(float(query.get("delay", ["3"])[0]))
            self.wfile.write(b"late!")
        elif url.path == "/trickle":
            self.head(200, 40)
            try:
                for _ in range(40):
                    self.wfile.write(b"t")
                    self.wfile.flush()
                    time.sleep(0.2)
            except OSError:
                self.close_connection = True
        elif url.path == "/cut":
            self.head(200, 1000)
            self.wfile.write(b"0123456789")
            self.wfile.flush()
            self.close_connection = True
            self.connection.shutdown(socket.SHUT_RDWR)
        elif url.path == "/stall":
            self.head(200, 1000000)
            self.wfile.write(b"x" * 1000)
            self.wfile.flush()
            self.connection.settimeout(60)
            try:
                self.connection.recv(1)
            except OSError:
                pass
            self.close_connection = True
        else:
            self.head(404, 0)

    do_POST = do_GET
    do_PUT = do_GET
    do_PATCH = do_GET
    do_HEAD = do_GET


loopback_http.serve(Handler, *sys.argv[2:4])
