"""Reads the request log of connect_server.py (file ARG) and prints, for each
POST of events (any path but /config), in arrival order, one line per event:
    PATH FORMAT TYPE
FORMAT is "lines" for a JSON lines block (a {"common": ...} line, then one
event per line) and "array" for a JSON object whose "events" member lists
them. Every text is read with Python's json; a body of neither form prints
"PATH bad".
"""
import json
import sys


def main():
    with open(sys.argv[1]) as f:
        for line in f:
            fields = line.rstrip("\n").split("\t")
            if len(fields) < 5 or fields[0] != "POST" or fields[1] == "/config":
                continue
            path, body = fields[1], bytes.fromhex(fields[4]).decode("utf-8")
            try:
                document = json.loads(body)
                events = [("array", e) for e in document["events"]]
            except (ValueError, KeyError, TypeError):
                try:
                    lines = [json.loads(text) for text in body.split("\n") if text]
                    if not lines or "common" not in lines[0]:
                        raise ValueError
                    events = [("lines", e) for e in lines[1:]]
                except ValueError:
                    print(path, "bad")
                    continue
            for form, event in events:
                print(path, form, event["type"])


if __name__ == "__main__":
    main()
