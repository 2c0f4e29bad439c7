"""A small HTTP(S) server on 127.0.0.1 for the URL-loading tests.

usage: loopback_server.py LOGFILE [CERT KEY]
Prints "port N" once listening; appends one record per request to
LOGFILE ("METHOD PATH", the header lines as received, "body-length: N").
"""
import base64
import socket
import sys
import threading
import time

import loopback_http

log_file = sys.argv[1]
log_lock = threading.Lock()


class Handler(loopback_http.Handler):

    def handle_any(self):
        body = self.read_body()
        record = "%s %s\n%sbody-length: %d\n\n" % (self.command, self.path, "".join(
            "%s: %s\n" % (k, v) for k, v in self.headers.items()), len(body))
        with log_lock:
            with open(log_file, "a") as log:
                log.write(record)
        path, _, query = self.path.partition("?")
        parts = path.strip("/").split("/")
        if parts[0] == "echo":
            echo = ("%s %s\n" % (self.command, self.path)).encode()
            echo += "".join("%s: %s\n" % (k, v) for k, v in self.headers.items()).encode()
            self.reply(200, echo + b"\n" + body, [("X-Twice", "a"), ("x-twice", "b")])
        elif parts[0] == "status":
            self.reply(int(parts[1]), ("status %s" % parts[1]).encode())
        elif parts[0] == "redirect":
            headers = [("Location", query)] if query else []
            self.reply(int(parts[1]), b"redirect body", headers)
        elif parts[0] == "loop":
            self.reply(302, b"", [("Location", "/loop")])
        elif parts[0] == "auth-big":
            self.reply(401, b"n" * int(parts[1]), [("WWW-Authenticate", 'Basic realm="tests"')])
        elif parts[0] == "auth":
            expected = "Basic " + base64.b64encode(b"user:secret").decode()
            if self.headers.get("Authorization") == expected:
                self.reply(200, b"welcome")
            else:
                self.reply(401, b"who are you", [("WWW-Authenticate", 'Basic realm="tests"')])
        elif parts[0] == "big":
            count = int(parts[1])
            self.reply(200, bytes(i * 7 % 251 for i in range(count)))
        elif parts[0] == "cut":
            self.send_response(200)
            self.send_header("Content-Length", "100")
            self.end_headers()
            self.wfile.write(b"x" * 50)
            self.wfile.flush()
            self.close_connection = True
            self.connection.shutdown(socket.SHUT_RDWR)
        elif parts[0] == "slow":
            time.sleep(float(parts[1]))
            self.reply(200, b"late")
        elif parts[0] == "trickle":
            # count bytes, one every `gap` seconds
            count, gap = int(parts[1]), float(parts[2])
            self.send_response(200)
            self.send_header("Content-Length", str(count))
            self.end_headers()
            for _ in range(count):
                self.wfile.write(b"t")
                self.wfile.flush()
                time.sleep(gap)
        else:
            self.reply(404, b"no such thing")

    do_GET = do_POST = do_PUT = do_DELETE = do_HEAD = do_PATCH = handle_any


loopback_http.serve(Handler, *sys.argv[2:4])
