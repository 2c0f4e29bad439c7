"""Serves the files of FOLDER over HTTP on 127.0.0.1 (usage: folder_server.py FOLDER)."""
import functools
import http.server
import sys

import loopback_http


class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


loopback_http.serve(functools.partial(Handler, directory=sys.argv[1]))
