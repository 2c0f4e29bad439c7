"""The connect client end to end: builds an application folder whose connect
settings are in test mode with URLs of a server on 127.0.0.1, runs the player
on it twice and reads, with Python's json, what the server was sent.

The server answers the configuration POST with a document whose containers
close a second after their first event, and takes the event blocks.

Run 1 must POST the configuration {"common": {...}} with "Accept" "*/*",
then send JSON lines blocks (a header line, then one event per line) holding
"analytics.appStart.v1" and "analytics.appInstall.v1". Run 2, on the same
folders, keeps the session identifier and sends "appStart" but no
"appInstall"; by its end the server holds one "analytics.deviceInfo.v1", and
the app-running events count the one session's foreground seconds.

Events are told apart by the run that made them (their time stamp falls
between its start and the next run's), not by the run they arrived in: an
upload a quit cut off is sent again from the archive by the next run, and
the upload of the last container races the quit itself. So a third run only
takes what run 2 left in the archive; what it makes itself is not checked.

Usage: connect_player_check.py DATABUILDER PLAYER WORK_FOLDER [FRAMES]
(CONNECT_CHECK_DUMP=1 also prints every request received.)
Prints "ok", or what differs and exits 1.
"""
import json
import os
import shutil
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "Support"))
import loopback_http  # noqa: E402

CONFIG = {
    "connect": {
        "session": {
            "grouping": {
                "max_num_in_queue": 300,
                "max_num_in_group": 30,
                "min_wait_num_in_group": 1,
                "max_timeout_in_sec": 1,
                "archived_session_expiry_time_in_sec": 2592000,
                "max_continuous_request": 20,
                "max_continuous_request_timeout_in_sec": 1,
            },
            "dispatch_retry_in_sec": [1, 1, 1],
        }
    }
}

lock = threading.Lock()
received = []  # (run, path, accept, body text)
current_run = [0]


class Handler(loopback_http.Handler):
    def do_GET(self):
        with lock:
            received.append((current_run[0], "GET " + self.path, self.headers.get("Accept"), ""))
        self.send_response(405)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def do_POST(self):
        body = self.read_body().decode("utf-8", "replace")
        with lock:
            received.append((current_run[0], self.path, self.headers.get("Accept"), body))
        answer = json.dumps(CONFIG).encode() if self.path == "/config" else b"ok"
        self.send_response(200)
        if self.path == "/config":
            self.send_header("Content-Type", "application/json")
            self.send_header("ETag", '"e1"')
        self.send_header("Content-Length", str(len(answer)))
        self.end_headers()
        self.wfile.write(answer)


def lines_block(body):
    """The header line and the events of a JSON lines block, or None."""
    try:
        lines = [json.loads(line) for line in body.split("\n") if line]
    except ValueError:
        return None
    if not lines or not isinstance(lines[0], dict) or "common" not in lines[0]:
        return None
    return lines[0]["common"], lines[1:]


class Session:
    """A server on 127.0.0.1 taking what Handler takes, and an application
    folder, built in connect test mode against it, with the player's own
    folders beside it; the other player checks share it."""

    def __init__(self, databuilder, work, *builder_options):
        self.server = loopback_http.Server(("127.0.0.1", 0), Handler)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        base = "http://127.0.0.1:%d" % self.server.server_address[1]
        shutil.rmtree(work, ignore_errors=True)
        self.app, self.persistent = os.path.join(work, "app"), os.path.join(work, "persistent")
        self.library, self.caches = os.path.join(work, "library"), os.path.join(work, "caches")
        for folder in (self.persistent, self.library, self.caches):
            os.makedirs(folder)
        subprocess.run([databuilder, "--connect-test", base + "/config", base + "/v1/events"] +
                       list(builder_options) + [self.app], check=True, stdout=subprocess.DEVNULL)

    def run_player(self, player, run, frames, problems):
        """Runs the headless player once as run RUN; a failed exit goes to PROBLEMS."""
        current_run[0] = run
        result = subprocess.run([player, "--bundle", self.app, "--persistent", self.persistent,
                                 "--library", self.library, "--caches", self.caches, "--headless",
                                 "--frames", str(frames)], capture_output=True, text=True, timeout=600)
        if result.returncode != 0:
            problems.append("run %d: exit status %d\n%s" % (run, result.returncode, result.stdout[-2000:] +
                                                              result.stderr[-2000:]))

    def shutdown(self):
        self.server.shutdown()


def posted_events():
    """(run, event) for every event of the lines blocks posted to "/v1/events",
    in arrival order. An event posted again counts once, in the run it first
    arrived in: an upload whose answer a quit cut off is sent again from the
    archive by the next run."""
    events, seen = [], set()
    for run, path, _, body in received:
        if path != "/v1/events":
            continue
        block = lines_block(body)
        if block is None:
            continue
        for event in block[1]:
            key = json.dumps(event, sort_keys=True)
            if key not in seen:
                seen.add(key)
                events.append((run, event))
    return events


def maker_run(event, starts):
    """The run during which the event was made: the last one started at or
    before its time stamp (milliseconds), 0 for none."""
    ts = event.get("msg", {}).get("ts")
    made = 0
    if isinstance(ts, int):
        for run in sorted(starts):
            if starts[run] <= ts:
                made = run
    return made


def report(problems):
    """Prints the problems, or "ok"; the exit status."""
    if problems:
        print("\n".join(problems))
        return 1
    print("ok")
    return 0


def main():
    databuilder, player, work = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
    frames = sys.argv[4] if len(sys.argv) > 4 else "600"
    session = Session(databuilder, work)

    problems = []
    starts = {}
    for run in (1, 2, 3):
        starts[run] = int(time.time() * 1000)
        session.run_player(player, run, frames, problems)
    session.shutdown()
    if os.environ.get("CONNECT_CHECK_DUMP"):
        for entry in received:
            print(entry)

    sessions = {}
    types = {1: [], 2: []}
    running = []  # (ts, duration) of the app-running events
    for run in (1, 2):
        posts = [r for r in received if r[0] == run]
        configs = [r for r in posts if r[1] == "/config"]
        if not configs:
            problems.append("run %d: no configuration POST" % run)
        for _, _, accept, body in configs[:1]:
            if accept != "*/*":
                problems.append("run %d: configuration Accept %r" % (run, accept))
            try:
                document = json.loads(body)
            except ValueError:
                document = None
            if not isinstance(document, dict) or list(document) != ["common"] or \
                    not isinstance(document["common"], dict):
                problems.append("run %d: configuration body %r" % (run, body))
        if posts and posts[0][1] != "/config":
            problems.append("run %d: the first POST went to %r" % (run, posts[0][1]))
        for _, path, _, body in posts:
            if path != "/v1/events":
                continue
            block = lines_block(body)
            if block is None:
                problems.append("run %d: not a lines block: %r" % (run, body))
                continue
            sessions.setdefault(run, set()).add(block[0].get("sessionid"))
    for _, event in posted_events():
        made = maker_run(event, starts)
        if made not in types:
            continue
        types[made].append(event.get("type"))
        if event.get("type") == "analytics.appRunning.v1":
            running.append((event["msg"].get("ts"), event["msg"].get("duration")))

    first, second = types[1], types[2]
    for wanted in ("analytics.appStart.v1", "analytics.appInstall.v1"):
        if wanted not in first:
            problems.append("run 1 sent no %s: %r" % (wanted, first))
    if "analytics.appStart.v1" not in second:
        problems.append("run 2 sent no appStart: %r" % second)
    if "analytics.appInstall.v1" in second:
        problems.append("run 2 sent appInstall: %r" % second)
    device_infos = (first + second).count("analytics.deviceInfo.v1")
    if device_infos != 1:
        problems.append("%d deviceInfo events over both runs" % device_infos)
    # Every block of both runs heads with the one session.
    all_sessions = sessions.get(1, set()) | sessions.get(2, set())
    if 1 not in sessions or 2 not in sessions or len(all_sessions) != 1 or None in all_sessions:
        problems.append("session identifiers: run 1 %r, run 2 %r" % (sessions.get(1), sessions.get(2)))

    # Their duration is the session's foreground time in whole seconds, which
    # the second run continues.
    durations = [duration for _, duration in sorted(running)]
    if len(durations) < 2 or not all(isinstance(d, int) and d > 0 for d in durations) or \
            durations != sorted(durations) or durations[-1] <= durations[0]:
        problems.append("app-running durations %r" % durations)

    return report(problems)


if __name__ == "__main__":
    sys.exit(main())
