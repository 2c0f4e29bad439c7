#!/usr/bin/env python3
"""Runs the player on damaged copies of the built data folder.

For every data file and every kind of damage (bytes flipped, cut short, 4-byte
fields set to extreme values, bytes appended) a fixed, seeded set of copies of
the application folder is made with that one file damaged, and
`vorla-player --headless --frames 5` runs on each. Every run must end by itself
with exit 0, or with exit 1 and the message it logged; a signal, a sanitizer
report or a hang fails the test.

Usage: mutated_data_folders.py PLAYER DATA [--per-kind N] [--seed S] [--jobs J]
"""
import argparse
import concurrent.futures
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile

EXTREMES = [0x00000000, 0xFFFFFFFF, 0x7FFFFFFF, 0x80000000]
KINDS = ["flip", "cut", "extreme", "append"]
LIFE_CYCLE = "-> "
SANITIZER_MARKS = ("runtime error:", "AddressSanitizer", "LeakSanitizer", "UndefinedBehaviorSanitizer")


def mutate(data: bytes, kind: str, rng: random.Random) -> bytes:
    out = bytearray(data)
    if kind == "flip":
        for _ in range(rng.randint(1, 8)):
            if out:
                out[rng.randrange(len(out))] ^= rng.randint(1, 255)
    elif kind == "cut":
        del out[rng.randrange(len(out)) if out else 0:]
    elif kind == "extreme":
        for _ in range(rng.randint(1, 3)):
            if len(out) >= 4:
                at = rng.randrange(len(out) // 4) * 4
                out[at:at + 4] = rng.choice(EXTREMES).to_bytes(4, rng.choice(["little", "big"]))
    else:
        out += bytes(rng.randrange(256) for _ in range(rng.randint(1, 64)))
    return bytes(out)


def data_files(data: str):
    names = []
    for folder, _, files in os.walk(data):
        for name in files:
            if not name.startswith("."):
                names.append(os.path.relpath(os.path.join(folder, name), data))
    return sorted(names)


def run_case(player, data, work, case):
    index, name, kind, damaged = case
    app = os.path.join(work, "app%d" % index)
    shutil.copytree(data, os.path.join(app, "Data"))
    with open(os.path.join(app, "Data", name), "wb") as f:
        f.write(damaged)
    home = os.path.join(app, "home")
    os.mkdir(home)
    env = dict(os.environ, HOME=home, XDG_DATA_HOME=os.path.join(home, ".local/share"))
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    command = [player, "--bundle", app, "--headless", "--frames", "5", "--persistent", os.path.join(home, "persistent")]
    label = "%s %s #%d" % (name, kind, index)
    try:
        done = subprocess.run(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60)
    except subprocess.TimeoutExpired:
        return label, "hung (killed after 60 s)", "", damaged, None
    text = done.stdout.decode("utf-8", "replace")
    shutil.rmtree(app, ignore_errors=True)
    if done.returncode < 0:
        failure = "killed by %s" % signal.Signals(-done.returncode).name
    elif done.returncode not in (0, 1):
        failure = "exit %d" % done.returncode
    elif any(mark in text for mark in SANITIZER_MARKS):
        failure = "sanitizer report"
    elif done.returncode == 1 and not [l for l in text.splitlines() if l.strip() and not l.startswith(LIFE_CYCLE)]:
        failure = "exit 1 without a message"
    else:
        failure = None
    return label, failure, text, damaged, done.returncode


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("player")
    parser.add_argument("data")
    parser.add_argument("--per-kind", type=int, default=2)
    parser.add_argument("--seed", type=int, default=13)
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--keep", help="folder to keep the damaged files of failing runs in")
    args = parser.parse_args()

    cases = []
    for name in data_files(args.data):
        with open(os.path.join(args.data, name), "rb") as f:
            original = f.read()
        for kind in KINDS:
            for copy in range(args.per_kind):
                rng = random.Random("%d/%s/%s/%d" % (args.seed, name, kind, copy))
                cases.append((len(cases), name, kind, mutate(original, kind, rng)))

    failures = []
    exits = {0: 0, 1: 0}
    with tempfile.TemporaryDirectory(prefix="vorla-mutated-") as work:
        with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
            for label, failure, text, damaged, code in pool.map(lambda c: run_case(args.player, args.data, work, c), cases):
                if failure is None:
                    exits[code] += 1
                else:
                    failures.append((label, failure, text, damaged))
    for label, failure, text, damaged in failures:
        print("FAIL %s: %s" % (label, failure))
        print("\n".join("    " + line for line in text.splitlines()[-15:]))
        if args.keep:
            os.makedirs(args.keep, exist_ok=True)
            with open(os.path.join(args.keep, label.replace(" ", "-").replace("#", "")), "wb") as f:
                f.write(damaged)
    print("%d damaged data folders: %d ran to exit 0, %d stopped with exit 1 and a message, %d failed"
          % (len(cases), exits[0], exits[1], len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
