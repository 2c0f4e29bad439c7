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
import shutil
import subprocess
import sys
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "Support"))
import connect_player_check as connect  # noqa: E402
import loopback_http  # noqa: E402


def main():
    databuilder, player, work = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
    frames = sys.argv[4] if len(sys.argv) > 4 else "600"
    server = loopback_http.Server(("127.0.0.1", 0), connect.Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = "http://127.0.0.1:%d" % server.server_address[1]

    shutil.rmtree(work, ignore_errors=True)
    app, persistent = os.path.join(work, "app"), os.path.join(work, "persistent")
    library, caches = os.path.join(work, "library"), os.path.join(work, "caches")
    for folder in (persistent, library, caches):
        os.makedirs(folder)
    subprocess.run([databuilder, "--connect-test", base + "/config", base + "/v1/events", app],
                   check=True, stdout=subprocess.DEVNULL)

    problems = []
    connect.current_run[0] = 1
    result = subprocess.run([player, "--bundle", app, "--persistent", persistent, "--library", library,
                             "--caches", caches, "--headless", "--frames", frames],
                            capture_output=True, text=True, timeout=600)
    if result.returncode != 0:
        problems.append("exit status %d\n%s" % (result.returncode, result.stdout[-2000:] + result.stderr[-2000:]))
    server.shutdown()

    customs = []
    for _, path, _, body in connect.received:
        if path != "/v1/events":
            continue
        block = connect.lines_block(body)
        if block is not None:
            customs += [event for event in block[1] if event.get("type") == "analytics.custom.v1"]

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

    if problems:
        print("\n".join(problems))
        return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
