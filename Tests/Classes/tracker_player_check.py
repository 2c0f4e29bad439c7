"""The analytics event tracker end to end: an application folder whose connect
settings are in test mode against a server on 127.0.0.1, with performance
reporting on and, in its first scene, a timed event tracker (the trigger's
defaults: 5 s after its start, then every 5 s) whose payload "tracker_tick"
has the fixed parameter "source" = "headless". The player runs on it twice,
900 headless frames (15 s) each; the server's event blocks are read with
Python's json, base64 and struct.

Each run must send "analytics.custom.v1" events named "tracker_tick" with
"custom_params" {"source": "headless"}, one for each 5 s of headless time
the run has lived through (two or three in 15 s: the last one falls in the
closing frames), and exactly one "vorla.sceneLoad" with "level_num" 0 and
"total_levels" 1. By the end of the second run the server holds a
"perf.renderingInfo.v1" made in the first two runs (queued at a closing pause) whose "frame_bins" is
Base64 of 120 little-endian 32-bit counts and a line feed.
A run's events may reach the server only with the next run (the quit
archives what its last upload did not finish), so events go to the run they
were made in by their time stamps, and a short third run carries the second
run's archive out; its own events are not counted. An event posted twice
(its first upload's answer cut off by the quit) counts once.

Usage: tracker_player_check.py DATABUILDER PLAYER WORK_FOLDER [FRAMES]
Prints "ok", or what differs and exits 1.
"""
import base64
import os
import struct
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "Support"))
import connect_player_check as connect  # noqa: E402


def main():
    databuilder, player, work = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
    frames = int(sys.argv[4]) if len(sys.argv) > 4 else 900
    session = connect.Session(databuilder, work, "--performance-reporting", "--analytics-tracker")

    problems = []
    starts = {}
    for run in (1, 2, 3):
        starts[run] = time.time() * 1000
        session.run_player(player, run, frames if run < 3 else 240, problems)
    session.shutdown()

    def made_in(event):
        stamp = event.get("msg", {}).get("ts", 0)
        return max([run for run, start in starts.items() if start <= stamp] or [1])

    events = [(made_in(event), event) for _, event in connect.posted_events()]

    customs = [(run, e["msg"]) for run, e in events if e.get("type") == "analytics.custom.v1"]
    # One send per 5 s of headless time lived through; the closing frames may hold the last one back.
    most = frames // 300
    for run in (1, 2):
        ticks = [msg for r, msg in customs if r == run and msg.get("name") == "tracker_tick"]
        if not most - 1 <= len(ticks) <= most:
            problems.append("run %d: %d tracker_tick events for %d frames" % (run, len(ticks), frames))
        for msg in ticks:
            if list(msg) != ["ts", "name", "custom_params"] or msg["custom_params"] != {"source": "headless"}:
                problems.append("run %d: tracker_tick %r" % (run, msg))
        loads = [msg for r, msg in customs if r == run and msg.get("name") == "vorla.sceneLoad"]
        if len(loads) != 1 or loads[0].get("custom_params", {}).get("level_num") != 0 or \
                loads[0]["custom_params"].get("total_levels") != 1:
            problems.append("run %d: vorla.sceneLoad events %r" % (run, loads))

    rendering = [e["msg"] for run, e in events if run < 3 and e.get("type") == "perf.renderingInfo.v1"]
    if not rendering:
        problems.append("no perf.renderingInfo.v1 by the end of the second run")
    for msg in rendering:
        text = msg.get("frame_bins", "")
        try:
            counts = struct.unpack("<120I", base64.b64decode(text[:-1], validate=True)) if text.endswith("\n") else None
        except (ValueError, struct.error):
            counts = None
        if counts is None:
            problems.append("frame_bins %r is no Base64 of 120 counts and a line feed" % text[:80])

    return connect.report(problems)


if __name__ == "__main__":
    sys.exit(main())
