#!/usr/bin/env python3
"""The meter link as its user sees it: vorla-player --headless --meters FILE
--frames N on the built data folder. For every simulated meter the bridge logs
its raw scan report and the plug-in its reading line; this script decodes each
raw report on its own (single-precision arithmetic emulated with struct) and
requires the plug-in's line to be exactly that, with the values the meters file
sets. Usage: meter_link_product.py PLAYER METERS_FOLDER WORK_FOLDER"""
import math
import os
import struct
import subprocess
import sys

FAILURES = []


def check(condition, message):
    if not condition:
        FAILURES.append(message)


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def sat(t):
    return f32(f32(0.61121) * f32(math.exp(f32(f32(f32(17.502) * t) / f32(t + f32(240.97))))))


def dew_point(t, rh):
    v = f32(f32(f32(sat(t) * rh) / f32(100)) / f32(0.61121))
    x = f32(math.log(v)) if v > 0 else -math.inf
    return f32(f32(240.97) / f32(f32(f32(17.502) / x) - f32(1)))


def wet_bulb(t, rh):
    a = f32(0.6439204)
    e_sat = f32(f32(10) * sat(t))
    e = f32(f32(e_sat * rh) / f32(100))
    tk = f32(t + f32(273.15))
    tdk = f32(dew_point(t, rh) + f32(273.15))
    if rh >= 100 or tk == tdk:
        return t
    s = f32(f32(e_sat - e) / f32(tk - tdk))
    tw = f32(f32(f32(tk * a) + f32(tdk * s)) / f32(s + a))
    for _ in range(20):
        ew = f32(f32(10) * sat(f32(tw - f32(273.15))))
        g = f32(f32(f32(tk - tw) * a) - f32(ew - e))
        if -0.0001 < g < 0.0001:
            break
        tw = f32(tw - f32(g / f32(f32(ew * f32(f32(f32(-6106.396) / f32(tw * tw)) + f32(0.009137902))) - a)))
    return f32(tw - f32(273.15))


def reading_line(data):
    """The 14 fields of the protocol sheet from 26 manufacturer bytes."""
    be = lambda a, b: int.from_bytes(data[a:b], "big")
    flags = data[11]
    fields = [str(be(0, 4)), "".join("?" if c == 0x2C else chr(c) for c in data[4:10]), str(data[10]),
              "HOLD" if flags & 4 else "LIVE", "MAX" if flags & 2 else "CUR", "F" if flags & 1 else "C"]
    v, q = be(12, 16), be(16, 20)
    fields.append("%.2f" % f32(f32(v) * f32(0.01)) if v < 0x7FFF9C else "#%d" % (0x7FFFFF - v))
    fields.append("%.1f" % f32(f32(q) * f32(0.1)) if q < 0x7FFF9C else "#%d" % (0x7FFFFF - q))
    t, h, c = be(20, 22), be(22, 24), be(24, 26)
    tv, hv = f32(f32(t) * f32(0.1)), f32(f32(h) * f32(0.1))
    fields.append("%.1f" % tv if t < 0x7F9C else "#%d" % (0x7FFF - t))
    fields.append("%.1f" % hv if h < 0x7F9C else "#%d" % (0x7FFF - h))
    fields.append(str(c) if c < 0x7F9C else "#%d" % (0x7FFF - c))
    if t < 0x7F9C and h < 0x7F9C:
        if flags & 1:
            tc = f32(f32(tv - f32(32)) * f32(0.5556))
            fields.append("%.2f" % f32(f32(wet_bulb(tc, hv) * f32(1.8)) + f32(32)))
            fields.append("%.2f" % f32(f32(dew_point(tc, hv) * f32(1.8)) + f32(32)))
        else:
            fields.append("%.2f" % wet_bulb(tv, hv))
            fields.append("%.2f" % dew_point(tv, hv))
    else:
        fields += ["#---", "#---"]
    fields.append("CFM" if flags & 8 else "CMH")
    return ",".join(fields)


def run(player, meters, frames, work):
    home = os.path.join(work, "home")
    os.makedirs(home, exist_ok=True)
    env = dict(os.environ, HOME=home)
    done = subprocess.run([player, "--headless", "--meters", meters, "--frames", str(frames), "--persistent",
                           os.path.join(work, "persistent")], capture_output=True, env=env, timeout=120)
    out, err = done.stdout.decode("utf-8", "replace"), done.stderr.decode("utf-8", "replace")
    check(done.returncode == 0, "%s: exit %d\n%s" % (meters, done.returncode, err[-2000:]))
    check("does not have receiver" not in out + err, "%s: a message found no receiver" % meters)
    raw = [line[len("on iOS Raw Data: "):] for line in out.splitlines() if line.startswith("on iOS Raw Data: ")]
    lines = [line[len("Meter reading: "):] for line in out.splitlines() if line.startswith("Meter reading: ")]
    return raw, lines


def main():
    player, folder, work = sys.argv[1:4]
    two = os.path.join(folder, "two-meters.txt")
    raw, lines = run(player, two, 90, work)
    expected = {"0000D431": ("54321,AN-200,2,LIVE,CUR,C,5.25,120.5,25.0,50.0,0,", ",CMH"),
                "0001E240": ("123456,AN-300,3,LIVE,CUR,F,3.40,80.0,77.0,40.0,650,", ",CFM")}
    for key, (start, end) in expected.items():
        reports = [r for r in raw if r.startswith(key + "-anemometer|02,01,06,1B,FF,")]
        check(len(reports) >= 3, "%s: %d raw reports" % (key, len(reports)))
        for report in reports:
            tokens = report.split("|", 1)[1].split(",")
            check(len(tokens) == 31, "%s: %d tokens" % (key, len(tokens)))
            line = reading_line(bytes(int(t, 16) for t in tokens[5:]))
            check(line.startswith(start) and line.endswith(end), "%s: file values not in %s" % (key, line))
            check(line in lines, "%s: the plug-in did not log %s (it logged %s)" % (key, line, lines[:2]))
    check(len(lines) == len(raw), "%d reading lines for %d reports" % (len(lines), len(raw)))
    # Frame for frame the same on every run; nothing before the scan at 1 s.
    check(run(player, two, 90, work) == (raw, lines), "two runs of 90 frames differ")
    early, _ = run(player, two, 50, work)
    check(early == [], "reports before the first scan: %s" % early[:1])

    raw, lines = run(player, os.path.join(folder, "edge-cases.txt"), 90, work)
    by_key = lambda key: [r for r in raw if r.startswith(key)]
    check(any(r.startswith("00000A02-a-b|c,d<e>|02,01,06,1B,FF,") for r in raw), "the name with separators was not kept")
    check(by_key("00000A03") == [] and by_key("00000A05") == [] and by_key("00000A06") == [],
          "short, empty or unnamed reports were sent")
    check(by_key("00000A04") != [], "the seven-byte report was not sent")
    comma = [l for l in lines if l.startswith("2561,")]
    check(comma != [] and all(len(l.split(",")) == 14 and l.split(",")[1] == "A?B<i>" for l in comma),
          "the ',' in the name bytes: %s" % comma[:1])
    check(all(not l.startswith(("2562,", "2564,")) for l in lines), "a rejected report made a line")
    check(any(l.startswith("2567,AN-100,1,LIVE,CUR,C,0.00,0.0,#-32719,50.0,0,#---,#---,") for l in lines),
          "a sub-zero temperature should read as its error code")
    for l in lines:
        check(len(l.split(",")) == 14, "not 14 fields: %s" % l)
    if FAILURES:
        print("\n".join(FAILURES))
        return 1
    print("meter link: %d reports, %d reading lines checked" % (len(raw), len(lines)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
