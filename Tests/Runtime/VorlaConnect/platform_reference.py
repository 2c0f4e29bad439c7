"""Independent references for the platform getters.

randomid SEED...   prints the generator's identifier for each clock seed in hex.
guid W0 W1 W2 W3   prints a build GUID's text: its four 32-bit words in
                   order, each least-significant hex digit first.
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


def guid_text(words):
    digits = "0123456789abcdef"
    return "".join(digits[(w >> (4 * i)) & 0xF] for w in words for i in range(8))


if __name__ == "__main__":
    if sys.argv[1] == "randomid":
        for seed in sys.argv[2:]:
            print("0x%016x" % random_id(int(seed, 0)))
    elif sys.argv[1] == "guid":
        print(guid_text([int(w, 0) & M for w in sys.argv[2:6]]))
