"""Reads the events' JSON lines and prints what a server would take from them.

One output line per event: the envelope type, then each "msg" member in
order as key=value; "frame_bins" is Base64-decoded (it must end in one line
feed) and printed as its length, then its 120 little-endian counts.
"""
import base64
import json
import struct
import sys

with open(sys.argv[1]) as f:
    for line in f:
        event = json.loads(line)
        fields = [event["type"]]
        for key, value in event["msg"].items():
            if key == "frame_bins":
                assert value.endswith("\n") and not value.endswith("\n\n"), repr(value[-3:])
                raw = base64.b64decode(value[:-1], validate=True)
                counts = struct.unpack("<120I", raw)
                fields.append("frame_bins=%d:%s" % (len(value) - 1, ",".join(str(c) for c in counts)))
            else:
                fields.append("%s=%s" % (key, json.dumps(value)))
        print(" ".join(fields))
