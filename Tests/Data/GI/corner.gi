# A corner of two 1 x 1 patches in one 8 x 4 system: a floor facing up and a
# wall facing it; a probe set of two probes above the floor. Written by
# vorla-gi-precompute into the build's GITestData/corner folder.
system corner 8 4 0.8 0.6 0.4
quad 0 0 0  0 0 1  1 0 0  0 0 0.5 1
quad 0 0 0  1 0 0  0 1 0  0.5 0 1 1
probeset probes corner
probe 0.5 0.5 0.5
probe 0.25 0.2 0.75
