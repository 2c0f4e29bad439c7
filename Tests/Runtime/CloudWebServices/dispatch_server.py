"""Collection server for the data dispatcher tests: appends one line per POST
to LOG and answers with the next of STATUSES (the last repeats).

Each line holds, tab-separated: path, the "event_count", "data_retry_count",
"continuous_request", "expired_session_dropped" and "data_block_id" headers,
the events counted in the body, the SpookyHash V2 of the body computed by
Tests/Runtime/GI/gi_hash_reference.py, and the body in hex.
"""
import json
import os
import struct
import subprocess
import sys
import threading
import time

import loopback_http

LOG = sys.argv[1]
# "200s" answers 200 half a second late, to hold a request in flight.
STATUSES = sys.argv[2].split(",")
REFERENCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "GI", "gi_hash_reference.py")
lock = threading.Lock()
served = [0]


def spooky_hex(body):
    out = subprocess.run([sys.executable, REFERENCE], input="spooky 0 0 %s\n" % (body.hex() or "-"),
                         capture_output=True, text=True, check=True).stdout.split()
    return struct.pack("<QQ", int(out[0], 16), int(out[1], 16)).hex()


def count_events(body):
    text = body.decode("utf-8", "replace")
    try:
        whole = json.loads(text)
        if isinstance(whole, dict) and isinstance(whole.get("events"), list):
            return len(whole["events"])
        return 1
    except ValueError:
        pass
    lines = [json.loads(line) for line in text.split("\n") if line]
    return len([line for line in lines if not (isinstance(line, dict) and "common" in line)])


class Handler(loopback_http.Handler):
    def do_POST(self):
        body = self.read_body()
        fields = [self.path] + [self.headers.get(name, "-") for name in
                                ("event_count", "data_retry_count", "continuous_request",
                                 "expired_session_dropped", "data_block_id")]
        fields += [str(count_events(body)), spooky_hex(body), body.hex()]
        with lock:
            status = STATUSES[min(served[0], len(STATUSES) - 1)]
            served[0] += 1
            with open(LOG, "a") as log:
                log.write("\t".join(fields) + "\n")
        if status.endswith("s"):
            time.sleep(0.5)
        self.reply(int(status.rstrip("s")), b"ok")


loopback_http.serve(Handler)
