"""Independent references for the platform getters.

randomid SEED...   prints the generator's identifier for each clock seed in hex.
"""
import sys

M = 0xFFFFFFFF


def random_id(seed):
    x = seed & M
    y = (1812433253 * x + 1) & M
    z = (1812433253 * y + 1) & M
    w = (1812433253 * z + 1) & M
    t = (x ^ (x << 11)) & M
    r = (w ^ (w >> 19) ^ t ^ (t >> 8)) & M
    return ((r & 0x7FFFFFFF) << 32) | r


if __name__ == "__main__":
    if sys.argv[1] == "randomid":
        for seed in sys.argv[2:]:
            print("0x%016x" % random_id(int(seed, 0)))
