# Checks when a falling box's collision with the floor began against float32
# semi-implicit Euler: v += g dt; y += v dt per fixed step of 0.02 s from
# y = 10 at rest, the box's bottom 0.5 below its centre, the floor's top at 0.
# The track has a line "frame <fixed time> <height> <contact offset>" per
# frame, then "enter <fixed time> <height>" for each collision begun.
#
# Frames are keyed to Euler steps as physics_euler.py does it: one
# constant offset between the fixed clock's step count and the steps. The
# contact is found at the start of a step, so the collision begins in the step
# after the first one whose height meets the floor (within the contact
# offset): exactly one enter, in that step.
#
# usage: physics_enter_reference.py TRACK
import sys

import numpy as np

import physics_euler

rows = [line.split() for line in open(sys.argv[1]) if line.strip()]
frames = [r for r in rows if r[0] == 'frame']
enters = [r for r in rows if r[0] == 'enter']
times = np.array([float(r[1]) for r in frames])
heights = np.array([float(r[2]) for r in frames])
offset = float(frames[-1][3])

euler = physics_euler.heights()
steps, falling, best = physics_euler.fit(times, heights, euler)
if falling.sum() < 4:
    sys.exit("the box did not fall freely for long: %d frames" % falling.sum())
if best is None or best[1] > 1e-4:
    sys.exit("heights are not the Euler steps: best %s" % (best,))
base = best[0]

meets = int(np.argmax(euler <= 0.5 + offset))
expected = meets + 1
if len(enters) != 1:
    sys.exit("%d collision enters, expected one in step %d: %s" % (len(enters), expected, enters))
step = int(np.rint(float(enters[0][1]) / 0.02)) + base
print("enter in step %d (height %s); Euler meets the floor after step %d (%.5f), the enter due in step %d" %
      (step, enters[0][2], meets, euler[meets], expected))
if step != expected:
    sys.exit("the collision began in step %d, not %d" % (step, expected))
print("ok")
