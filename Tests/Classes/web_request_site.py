"""Serves SITE over HTTP on 127.0.0.1, logging each GET with the engine's
version header to LOG; "/slow..." answers with the picture after 2 s.
usage: web_request_site.py SITE LOG
"""
import http.server
import sys
import time

import loopback_http

folder, log = sys.argv[1], sys.argv[2]


class Handler(http.server.SimpleHTTPRequestHandler):
    def __init__(self, *a, **k):
        super().__init__(*a, directory=folder, **k)

    def do_GET(self):
        with open(log, "a") as out:
            out.write("GET %s X-Vorla-Version: %s\n" % (self.path, self.headers.get("X-Vorla-Version")))
        if self.path.startswith("/slow"):
            time.sleep(2)
            self.path = "/a.png"
        super().do_GET()

    def log_message(self, *a):
        pass


loopback_http.serve(Handler)
