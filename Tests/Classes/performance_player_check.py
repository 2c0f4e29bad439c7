"""Performance reporting end to end: an application folder whose connect
settings are in test mode against a server on 127.0.0.1, with performance
reporting switched on; the player runs on it twice and the server's event
blocks are read with Python's json, base64 and struct.

The server must hold a "perf.sceneLoadingTime.v1" for build index 0 with
whole nanosecond times and at most one "perf.startupTime.v1" per run, at
least one in all, whose members are positive microseconds, "scene_done"
among them. By the end of the second run a "perf.renderingInfo.v1" must have
arrived (the first run's closing pause queues it; the client archives it at
the stop and the second run sends it), each carrying "frame_bins" as Base64 of
480 bytes and one line feed (120 counts).

Usage: performance_player_check.py DATABUILDER PLAYER WORK_FOLDER [FRAMES]
Prints "ok", or what differs and exits 1.
"""
import base64
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import connect_player_check as connect  # noqa: E402


def main():
    databuilder, player, work = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
    frames = sys.argv[4] if len(sys.argv) > 4 else "600"
    session = connect.Session(databuilder, work, "--performance-reporting")
    problems = []
    for run in (1, 2):
        session.run_player(player, run, frames, problems)
    session.shutdown()

    events = [(run, event) for run, event in connect.posted_events()
              if str(event.get("type", "")).startswith("perf.")]

    rendering = [e for _, e in events if e["type"] == "perf.renderingInfo.v1"]
    if not rendering:
        problems.append("no perf.renderingInfo.v1 by the end of the second run")
    for event in rendering:
        msg = event["msg"]
        if list(msg) != ["ts", "frame_bins", "frame_drops", "draw_calls", "batches"]:
            problems.append("renderingInfo members %r" % list(msg))
            continue
        text = msg["frame_bins"]
        if len(text) != 641 or not text.endswith("\n"):
            problems.append("frame_bins of %d characters" % len(text))
            continue
        counts = struct.unpack("<120I", base64.b64decode(text[:-1], validate=True))
        if any(c >= 1 << 31 for c in counts) or (sum(counts) != 0) != (msg["frame_drops"] != 0):
            problems.append("frame bins %r with %r dropped" % (counts, msg["frame_drops"]))

    scenes = [e["msg"] for _, e in events if e["type"] == "perf.sceneLoadingTime.v1"]
    if not any(s.get("scene_index") == 0 for s in scenes):
        problems.append("no sceneLoadingTime for index 0: %r" % scenes)
    for scene in scenes:
        keys = ["ts", "scene_name", "scene_index", "background_time", "integrate_time", "ts_integrate_time",
                "total_time"]
        if list(scene) != keys or not all(isinstance(scene[k], int) and scene[k] >= 0 for k in keys[3:]) or \
                scene["total_time"] <= 0:
            problems.append("sceneLoadingTime %r" % scene)

    startups = [(run, e["msg"]) for run, e in events if e["type"] == "perf.startupTime.v1"]
    # A run's start-up event may reach the server only in the next run, from the archive.
    if not startups:
        problems.append("no startupTime")
    for _, msg in startups:
        times = {k: v for k, v in msg.items() if k != "ts"}
        if "scene_done" not in times or not all(isinstance(v, int) and v > 0 for v in times.values()) or \
                not set(times) <= {"gfx_done", "assemblies_done", "domain_done", "first_scene", "scene_init",
                                   "scene_done"}:
            problems.append("startupTime %r" % msg)
    if len(startups) > 2:
        problems.append("%d startupTime events over two runs" % len(startups))

    return connect.report(problems)


if __name__ == "__main__":
    sys.exit(main())
