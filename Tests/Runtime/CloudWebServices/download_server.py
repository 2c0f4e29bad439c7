"""File server for the cloud service handler tests: appends one line per
request to LOG when it arrives, then answers as the query asks.

Query: status (default 200), etag (sent as "ETag", or under the name etagname,
when given), body (the reply body), hold (seconds to wait before answering, to
keep a request in flight).
Each log line holds, tab-separated: method, path, the "If-None-Match" header
("-" when absent), the request body in hex and the "debug_device" header.
"""
import sys
import threading
import time
import urllib.parse

import loopback_http

LOG = sys.argv[1]
lock = threading.Lock()


class Handler(loopback_http.Handler):
    def answer(self, method):
        body = self.read_body()
        with lock:
            with open(LOG, "a") as log:
                log.write("\t".join([method, self.path, self.headers.get("If-None-Match", "-"), body.hex(),
                                     self.headers.get("debug_device", "-")]) + "\n")
        query = urllib.parse.parse_qs(urllib.parse.urlparse(self.path).query)
        status = int(query.get("status", ["200"])[0])
        reply = query.get("body", [""])[0].encode()
        if "hold" in query:
            time.sleep(float(query["hold"][0]))
        headers = [(query.get("etagname", ["ETag"])[0], query["etag"][0])] if "etag" in query else []
        self.reply(status, reply, headers)

    def do_GET(self):
        self.answer("GET")

    def do_POST(self):
        self.answer("POST")


loopback_http.serve(Handler)
