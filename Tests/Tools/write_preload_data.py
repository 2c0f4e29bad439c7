#!/usr/bin/env python3
"""Independent writer of one preload-data object's stored bytes (little
endian, no file header), written with struct alone. Usage:
write_preload_data.py OUT NAME ASSETS DEPENDENCIES, where ASSETS is a comma
list of FILEID:PATHID references and DEPENDENCIES a comma list of bundle
names (either may be empty)."""
import struct
import sys

E = "<"


def object_bytes(name, assets, dependencies):
    b = bytearray()

    def align():
        while len(b) % 4:
            b.append(0)

    def string(text):
        data = text.encode()
        b.extend(struct.pack(E + "i", len(data)) + data)
        align()

    string(name)                                           # m_Name
    b.extend(struct.pack(E + "i", len(assets)))            # m_Assets
    for file_id, path_id in assets:
        b.extend(struct.pack(E + "iq", file_id, path_id))  # m_FileID, m_PathID
    align()
    b.extend(struct.pack(E + "i", len(dependencies)))      # m_Dependencies
    for dependency in dependencies:
        string(dependency)
    align()
    return bytes(b)


def main(argv):
    if len(argv) != 5:
        sys.stderr.write(__doc__)
        return 2
    out, name, assets_text, dependencies_text = argv[1:]
    assets = []
    for item in filter(None, assets_text.split(",")):
        file_id, path_id = item.split(":")
        assets.append((int(file_id), int(path_id)))
    dependencies = [d for d in dependencies_text.split(",") if d]
    with open(out, "wb") as f:
        f.write(object_bytes(name, assets, dependencies))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
