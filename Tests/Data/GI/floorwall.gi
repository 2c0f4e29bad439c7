# A 2 x 2 floor facing up and a 2 x 2 wall standing on its far edge, facing
# it, in one 16 x 8 system: the floor on the left half of the system's
# texture space, the wall on the right. The default albedo is grey: the
# runtime's meta pass gives the real one. Written by vorla-gi-precompute into
# the build's GITestData/floorwall folder.
system floorwall 16 8 0.5 0.5 0.5
quad 0 0 0  0 0 2  2 0 0  0 0 0.5 1
quad 0 0 0  2 0 0  0 2 0  0.5 0 1 1
