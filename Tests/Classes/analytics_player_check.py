"""The analytics service end to end: an application folder whose connect
settings are in test mode against a server on 127.0.0.1; the player runs on
it once and the server's event blocks are read with Python's json.

The first scene's load must reach the server as exactly one
"analytics.custom.v1" named "vorla.sceneLoad", whose "custom_params" are, in
this order, "level_name" (the scene's name, a non-empty text), "level_num" 0
and "total_levels" 1 (the build lists one scene).

Usage: analytics_player_check.py DATABUILDER PLAYER WORK_FOLDER [FRAMES]
Prints "ok", or what differs and exits 1.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import connect_player_check as connect  # noqa: E402


def main():
    databuilder, player, work = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
    frames = sys.argv[4] if len(sys.argv) > 4 else "600"
    session = connect.Session(databuilder, work)
    problems = []
    session.run_player(player, 1, frames, problems)
    session.shutdown()

    customs = [event for _, event in connect.posted_events() if event.get("type") == "analytics.custom.v1"]

    loads = [event["msg"] for event in customs if event.get("msg", {}).get("name") == "vorla.sceneLoad"]
    if len(loads) != 1:
        problems.append("%d vorla.sceneLoad events: %r" % (len(loads), customs))
    for msg in loads:
        params = msg.get("custom_params", {})
        if list(msg) != ["ts", "name", "custom_params"] or \
                list(params) != ["level_name", "level_num", "total_levels"] or \
                not isinstance(params["level_name"], str) or not params["level_name"] or \
                params["level_num"] != 0 or params["total_levels"] != 1:
            problems.append("vorla.sceneLoad %r" % msg)

    return connect.report(problems)


if __name__ == "__main__":
    sys.exit(main())
