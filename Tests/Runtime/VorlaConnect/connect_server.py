"""Configuration and event server for the connect client tests: appends one
line per request to LOG, then answers.

POST /config answers with the text of the file CONFIG (an empty body when it
is missing) and, when the file CONFIG.etag exists, its text as "ETag". Any
other path takes the request and answers 200 with an empty body.
Each log line holds, tab-separated: method, path, the "Accept" header, the
"Content-Type" header ("-" when absent), the request body in hex and the
"debug_device" header ("-" when absent).
"""
import os
import sys
import threading

import loopback_http

LOG, CONFIG = sys.argv[1], sys.argv[2]
lock = threading.Lock()


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return None


class Handler(loopback_http.Handler):
    def answer(self, method):
        body = self.read_body()
        with lock:
            with open(LOG, "a") as log:
                log.write("\t".join([method, self.path, self.headers.get("Accept", "-"),
                                     self.headers.get("Content-Type", "-"), body.hex(),
                                     self.headers.get("debug_device", "-")]) + "\n")
        reply = b""
        etag = None
        if self.path == "/config":
            reply = read(CONFIG) or b""
            etag = read(CONFIG + ".etag")
        self.reply(200, reply, [("ETag", etag.decode())] if etag else [])

    def do_GET(self):
        self.answer("GET")

    def do_POST(self):
        self.answer("POST")


loopback_http.serve(Handler)
