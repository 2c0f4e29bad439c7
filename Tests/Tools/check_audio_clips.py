#!/usr/bin/env python3
"""The built audio clips read back independently: the clip records of
"level0" through the struct reader of check_player_data.py, their ranges of
"level0.resource" parsed as sound banks with struct, and each bank's sound
decoded and compared: the engine folder's "Tone" with numpy's sine, the
product folder's "Shutter" with sox's decode of the source file it was packed
from. In the engine folder a source on "Left" plays the tone on awake in 2D
and a listener sits on "Main". Usage: check_audio_clips.py ENGINE_DATA_FOLDER PRODUCT_DATA_FOLDER
SHUTTER_SOURCE. Prints one line per failed check and exits 1 when any failed."""
import os
import struct
import subprocess
import sys
import tempfile

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_player_data as reader  # noqa: E402

AUDIO_CLIP = 83
RESOURCE = "level0.resource"


def objects_of(folder, class_id):
    """(path ID, value) of the level's objects of the class."""
    level = reader.parse(folder + "/level0")
    return [(o["path_id"], reader.read_object(level, o)) for o in level["objects"] if o["type"]["class_id"] == class_id]


def clips_of(ck, folder):
    return {value["m_Name"]: value for _, value in objects_of(folder, AUDIO_CLIP)}


def check_scene_audio(ck, folder):
    names = {path_id: value["m_Name"] for path_id, value in objects_of(folder, 1)}
    clips = {path_id: value["m_Name"] for path_id, value in objects_of(folder, AUDIO_CLIP)}
    listeners = [value for _, value in objects_of(folder, 81)]
    ck.check([names.get(v["m_GameObject"]["m_PathID"]) for v in listeners] == ["Main"] and
             all(v["m_Enabled"] == 1 for v in listeners), "engine folder: listeners %r" % listeners)
    sources = [value for _, value in objects_of(folder, 82)]
    if not ck.check(len(sources) == 1, "engine folder: %d sources" % len(sources)):
        return
    source = sources[0]
    pan = [k["value"] for k in source["panLevelCustomCurve"]["m_Curve"]]
    ck.check(names.get(source["m_GameObject"]["m_PathID"]) == "Left" and source["m_audioClip"]["m_FileID"] == 0 and
             clips.get(source["m_audioClip"]["m_PathID"]) == "Tone" and source["m_PlayOnAwake"] and
             source["m_Enabled"] == 1 and pan == [0.0] and source["m_Volume"] == 1.0,
             "engine folder: source %r" % {k: source[k] for k in ("m_GameObject", "m_audioClip", "m_PlayOnAwake")})


def bank_of(ck, folder, clip):
    """The one sub-sound of the clip's bank: (format, channels, rate, frames, bytes)."""
    resource = clip["m_Resource"]
    ck.check(resource["m_Source"] == RESOURCE, "resource path %r" % resource["m_Source"])
    data = open(os.path.join(folder, RESOURCE), "rb").read()
    start, size = resource["m_Offset"], resource["m_Size"]
    if not ck.check(start % 16 == 0 and start + size <= len(data), "range %d+%d of %d bytes" % (start, size, len(data))):
        return None
    bank = data[start:start + size]
    magic, version, count, entry_size, data_offset, data_size = struct.unpack_from("<4sIIIQQ", bank, 0)
    ok = ck.check((magic, version, count, entry_size, data_offset) == (b"VSBK", 1, 1, 40, 72) and
                  data_offset + data_size == size, "bank header %r" % ((magic, version, count, entry_size,
                                                                         data_offset, data_size),))
    fmt, channels, rate, zero, frames, offset, length = struct.unpack_from("<IIIIQQQ", bank, 32)
    ok = ok and ck.check(zero == 0 and offset + length <= data_size, "bank entry %r" % ((zero, offset, length),))
    if not ok:
        return None
    return fmt, channels, rate, frames, bank[data_offset + offset:data_offset + offset + length]


def sox_decode(path):
    """sox's decode as float32 frames x channels."""
    channels = int(subprocess.check_output(["soxi", "-c", path]).decode())
    raw = subprocess.check_output(["sox", path, "-t", "f32", "-e", "floating-point", "-"])
    return np.frombuffer(raw, dtype="<f4").reshape(-1, channels), int(subprocess.check_output(["soxi", "-r", path]))


def check_tone(ck, folder):
    clip = clips_of(ck, folder).get("Tone")
    if not ck.check(clip is not None, "engine folder: no clip \"Tone\""):
        return
    ck.check((clip["m_LoadType"], clip["m_Channels"], clip["m_Frequency"], clip["m_BitsPerSample"], clip["m_Length"],
              clip["m_CompressionFormat"], clip["m_SubsoundIndex"], clip["m_PreloadAudioData"]) ==
             (0, 1, 48000, 16, 0.5, 0, 0, True), "Tone record %r" % clip)
    bank = bank_of(ck, folder, clip)
    if bank is None:
        return
    fmt, channels, rate, frames, payload = bank
    ck.check((fmt, channels, rate, frames, len(payload)) == (0, 1, 48000, 24000, 48000),
             "Tone bank entry %r" % ((fmt, channels, rate, frames, len(payload)),))
    samples = np.frombuffer(payload, dtype="<i2").astype(np.float64) / 32768.0
    sine = np.sin(2 * np.pi * 1000 * np.arange(24000) / 48000)
    if samples.shape == sine.shape:
        error = np.max(np.abs(samples - sine))
        ck.check(error < 1e-4, "Tone differs from the sine by %g" % error)


def check_shutter(ck, folder, source):
    clip = clips_of(ck, folder).get("Shutter")
    if not ck.check(clip is not None, "product folder: no clip \"Shutter\""):
        return
    expected, rate = sox_decode(source)
    ck.check((clip["m_LoadType"], clip["m_CompressionFormat"], clip["m_Channels"], clip["m_Frequency"]) ==
             (0, 1, expected.shape[1], rate), "Shutter record %r" % clip)
    ck.check(abs(clip["m_Length"] - expected.shape[0] / rate) < 1e-6,
             "Shutter length %r, sox %r" % (clip["m_Length"], expected.shape[0] / rate))
    bank = bank_of(ck, folder, clip)
    if bank is None:
        return
    fmt, channels, bank_rate, frames, payload = bank
    ck.check((fmt, channels, bank_rate, frames) == (1, expected.shape[1], rate, expected.shape[0]),
             "Shutter bank entry %r" % ((fmt, channels, bank_rate, frames),))
    ck.check(payload == open(source, "rb").read(), "Shutter is not the source file packed as it is")
    with tempfile.TemporaryDirectory() as folder_tmp:
        packed = os.path.join(folder_tmp, "packed.ogg")
        open(packed, "wb").write(payload)
        decoded, _ = sox_decode(packed)
    ck.check(decoded.shape == expected.shape and np.array_equal(decoded, expected), "Shutter decodes unlike its source")


def main():
    ck = reader.Checker()
    check_tone(ck, sys.argv[1])
    check_scene_audio(ck, sys.argv[1])
    check_shutter(ck, sys.argv[2], sys.argv[3])
    for name, folder in (("engine", sys.argv[1]), ("product", sys.argv[2])):
        ck.check(set(clips_of(ck, folder)) == ({"Tone"} if name == "engine" else {"Shutter"}),
                 "%s folder: clips %r" % (name, sorted(clips_of(ck, folder))))
    print("%d checks failed" % ck.failures if ck.failures else "audio clips ok")
    return 1 if ck.failures else 0


if __name__ == "__main__":
    sys.exit(main())
