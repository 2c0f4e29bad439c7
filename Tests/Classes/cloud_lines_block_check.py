"""Checks what the collection server of Tests/Runtime/CloudWebServices/dispatch_server.py
logged: exactly one POST to PATH whose body is a JSON lines block, read with
Python's json, of the header line {"common": HEADER} and then the EVENTS in
order, each line ended by a newline; its "event_count" header counts them.

Usage: cloud_lines_block_check.py LOG PATH HEADER EVENT...
Prints "ok", or what differs and exits 1.
"""
import json
import sys


def main():
    log, path, header = sys.argv[1], sys.argv[2], json.loads(sys.argv[3])
    events = [json.loads(text) for text in sys.argv[4:]]
    try:
        with open(log) as f:
            posts = [line.rstrip("\n").split("\t") for line in f if line.strip()]
    except OSError:
        posts = []
    problems = []
    if len(posts) != 1:
        problems.append("%d POSTs logged, not 1" % len(posts))
    for fields in posts[:1]:
        if fields[0] != path:
            problems.append("posted to %r, not %r" % (fields[0], path))
        if fields[1] != str(len(events)):
            problems.append("event_count %r, not %d" % (fields[1], len(events)))
        body = bytes.fromhex(fields[-1]).decode("utf-8")
        if not body.endswith("\n"):
            problems.append("the block does not end with a newline: %r" % body)
        lines = [json.loads(line) for line in body.split("\n") if line]
        if lines != [{"common": header}] + events:
            problems.append("lines %r" % (lines,))
    if problems:
        print("\n".join(problems))
        return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
