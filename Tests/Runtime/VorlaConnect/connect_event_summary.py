"""Reads cloud event envelopes, one JSON text per line of the file ARG (read
with Python's json), and prints one line per event:
    TYPE KIND FORM KEYS [app_ver=.. vorla_ver=..]
KIND is the number the test wrote before a tab, FORM "msg" when the members
sit under "msg" and "flat" when they sit beside "type", KEYS the members'
names in document order, comma-separated, and the two version members'
values when present.
"""
import json
import sys


def main():
    with open(sys.argv[1]) as f:
        for line in f:
            line = line.rstrip("\n")
            if not line:
                continue
            kind, text = line.split("\t", 1)
            envelope = json.loads(text)
            if "msg" in envelope:
                form, members = "msg", envelope["msg"]
            else:
                form = "flat"
                members = {k: v for k, v in envelope.items() if k != "type"}
            words = [envelope["type"], kind, form, ",".join(members)]
            for key in ("app_ver", "vorla_ver"):
                if key in members:
                    words.append("%s=%s" % (key, members[key]))
            print(" ".join(words))


if __name__ == "__main__":
    main()
