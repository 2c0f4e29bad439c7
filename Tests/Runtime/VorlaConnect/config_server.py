"""Configuration server for the connect tests: appends one line per request
to LOG, then answers with the bytes of the file REPLY and, when TAG is given,
"ETag": TAG. Each log line holds, tab-separated: method, path, the "Accept"
and "Content-Type" headers ("-" when absent), "If-None-Match" ("-" when
absent) and the request body in hex.

Usage: config_server.py LOG REPLY [TAG]
"""
import sys
import threading

import loopback_http

LOG, REPLY = sys.argv[1], sys.argv[2]
TAG = sys.argv[3] if len(sys.argv) > 3 else None
lock = threading.Lock()


class Handler(loopback_http.Handler):
    def answer(self, method):
        body = self.read_body()
        with lock:
            with open(LOG, "a") as log:
                log.write("\t".join([method, self.path] +
                                    [self.headers.get(name, "-") for name in ("Accept", "Content-Type", "If-None-Match")] +
                                    [body.hex()]) + "\n")
        with open(REPLY, "rb") as f:
            reply = f.read()
        self.reply(200, reply, [("ETag", TAG)] if TAG else [])

    def do_GET(self):
        self.answer("GET")

    def do_POST(self):
        self.answer("POST")


loopback_http.serve(Handler)
