"""Reference for the ICMP echo request: writes it from its layout and folds
the RFC 1071 checksum over given bytes.

  ping_reference.py request v4|v6   -> the 64 request bytes as hex
  ping_reference.py checksum HEX    -> the Internet checksum of HEX's bytes
                                       (little-endian 16-bit words, folded,
                                       complemented): 0 over a correct packet
"""
import struct
import sys


def fold(data):
    if len(data) % 2:
        data += b"\0"
    total = sum(struct.unpack("<%dH" % (len(data) // 2), data))
    while total >> 16:
        total = (total & 0xFFFF) + (total >> 16)
    return total


def request(ipv6):
    body = struct.pack("<BBHHH", 128 if ipv6 else 8, 0, 0, 0, 0) + b"X" * 55 + b"\0"
    if not ipv6:
        checksum = ~fold(body) & 0xFFFF
        body = body[:2] + struct.pack("<H", checksum) + body[4:]
    return body


if __name__ == "__main__":
    if sys.argv[1] == "request":
        print(request(sys.argv[2] == "v6").hex())
    elif sys.argv[1] == "checksum":
        print(~fold(bytes.fromhex(sys.argv[2])) & 0xFFFF)
