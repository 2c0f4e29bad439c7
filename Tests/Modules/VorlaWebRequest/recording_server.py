"""Loopback HTTP server that records every request it is sent.

Usage: recording_server.py FOLDER
Prints "port N" once listening on 127.0.0.1. Serves:
  /status/CODE            status CODE with the body "status CODE"
  /redirect/CODE?to=URL   status CODE and "Location: URL" (none without to)
  /loop/N                 302 to /loop/N+1, for ever
Each request is appended to FOLDER/requests.log as one line of fields
separated by "|": method, path, the values of X-Vorla-Version, Content-Type
and Content-Length ("-" when absent) and the body in hexadecimal.
"""
import os
import sys
import threading
import urllib.parse

import loopback_http

FOLDER = sys.argv[1]
LOG_LOCK = threading.Lock()


class Handler(loopback_http.Handler):
    def reply(self, code, body=b"", extra=()):
        self.send_response(code)
        self.send_header("Content-Length", str(len(body)))
        for name, value in extra:
            self.send_header(name, value)
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def handle_any(self):
        body = self.read_body()
        fields = [self.command, self.path] + [self.headers.get(name, "-") for name in
                                              ("X-Vorla-Version", "Content-Type", "Content-Length")] + [body.hex()]
        with LOG_LOCK, open(os.path.join(FOLDER, "requests.log"), "a") as log:
            log.write("|".join(fields) + "\n")
        url = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(url.query)
        parts = url.path.split("/")
        if url.path.startswith("/status/"):
            self.reply(int(parts[2]), ("status " + parts[2]).encode())
        elif url.path.startswith("/redirect/"):
            extra = [("Location", query["to"][0])] if "to" in query else []
            self.reply(int(parts[2]), b"redirect", extra)
        elif url.path.startswith("/loop/"):
            self.reply(302, b"", [("Location", "/loop/%d" % (int(parts[2]) + 1))])
        else:
            self.reply(404)

    do_GET = do_POST = do_PUT = do_HEAD = do_DELETE = do_PATCH = handle_any


loopback_http.serve(Handler)
