#!/usr/bin/env python3
"""Decodes the script behaviours (class 114) of a serialized file by their stored
type trees, independently of the engine's readers, and prints one JSON object
per behaviour: its tree as [depth, type, name, size, flags] rows and its values."""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_player_data as spf  # noqa: E402


def main():
    f = spf.parse(sys.argv[1])
    for obj in f["objects"]:
        if obj["type"]["class_id"] != 114:
            continue
        tree = obj["type"]["tree"]
        rows = [[n["depth"], n["type"], n["name"], n["size"], n["flags"]] for n in tree]
        print(json.dumps({"path_id": obj["path_id"], "tree": rows, "value": spf.read_object(f, obj)}, sort_keys=True))


if __name__ == "__main__":
    main()
