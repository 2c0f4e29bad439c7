#!/usr/bin/env python3
"""Compiles every function of the Metal shader sources with glslangValidator,
as the device compiles them: GLSL 4.50 for Vulkan, the function's name
defined. Each function is compiled alone, with each of its keywords on its
own, and (fragment functions) remapped; a warning fails as an error does
(the device logs the whole source with it). Writes the stamp file on success.

Usage: check_metal_sources.py GLSLANGVALIDATOR SOURCE_FOLDER STAMP
"""
import os
import re
import subprocess
import sys

STAGES = {"vertex": "vert", "fragment": "frag", "kernel": "comp"}
ENTRY = re.compile(r"^\s*#pragma\s+entry\s+(\w+)\s+(\w+)\s*$", re.M)
KEYWORD = re.compile(r"#\s*(?:ifdef|ifndef|elif defined|if defined)\s*\(?\s*(\w+)|defined\s*\(\s*(\w+)\s*\)")
REMAP = ["-DXLT_REMAP_I={7,6,5,4,3,2,1,0}", "-DXLT_REMAP_O={1,0,2,3,4,5,6,7}"]


def expand(folder, name, depth=0):
    if depth > 8:
        raise RuntimeError("includes nest too deep at " + name)
    out = []
    with open(os.path.join(folder, name), encoding="ascii") as f:
        for line in f:
            m = re.match(r'#include "([^"]+)"', line)
            out.append(expand(folder, m.group(1), depth + 1) if m else line)
    return "".join(out)


VARYING = re.compile(r"layout\(location = (\d+)\)\s+(in|out)\s+(?:(?:lowp|mediump|highp)\s+)?\w+\s+(\w+);")


def section(text, name):
    """The lines of the top-level #ifdef NAME sections."""
    out, depth, inside = [], 0, False
    for line in text.split("\n"):
        s = line.strip()
        if not inside and s == "#ifdef " + name:
            inside, depth = True, 0
            continue
        if inside:
            if s.startswith("#if"):
                depth += 1
            elif s.startswith("#endif"):
                if depth == 0:
                    inside = False
                    continue
                depth -= 1
            out.append(line)
    return "\n".join(out)


def varyings(text, stage, direction):
    return {m.group(3): int(m.group(1)) for m in VARYING.finditer(section(text, stage)) if m.group(2) == direction}


def compile_one(tool, text, stage, defines):
    command = [tool, "--glsl-version", "450", "-V", "--stdin", "-S", stage, "-o", os.devnull] + defines
    result = subprocess.run(command, input=text.encode(), capture_output=True)
    log = result.stdout.decode(errors="replace") + result.stderr.decode(errors="replace")
    return result.returncode == 0 and "WARNING" not in log, log


def main():
    tool, folder, stamp = sys.argv[1:4]
    failures = []
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".metal") or name.startswith("Include-"):
            continue
        text = expand(folder, name)
        entries = ENTRY.findall(text)
        if not entries:
            failures.append(name + ": no #pragma entry")
        names = {entry for _, entry in entries}
        vertex = [e for s, e in entries if s == "vertex"]
        fragment = [e for s, e in entries if s == "fragment"]
        if vertex and fragment:
            outs, ins = varyings(text, vertex[0], "out"), varyings(text, fragment[0], "in")
            for varying, location in ins.items():
                if outs.get(varying) != location:
                    failures.append("%s: %s at location %d in the fragment function, %s in the vertex function"
                                    % (name, varying, location, outs.get(varying)))
        keywords = sorted({a or b for a, b in KEYWORD.findall(text)} - names - {"XLT_REMAP_O", "XLT_REMAP_I"})
        for stage, entry in entries:
            sets = [[]] + [["-D" + k] for k in keywords]
            if stage == "fragment":
                sets.append(REMAP)
            for extra in sets:
                ok, log = compile_one(tool, text, STAGES[stage], ["-D" + entry] + extra)
                if not ok:
                    failures.append("%s: %s %s %s\n%s" % (name, stage, entry, " ".join(extra), log))
    if failures:
        sys.stderr.write("\n".join(failures) + "\n")
        return 1
    with open(stamp, "w") as f:
        f.write("checked\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
