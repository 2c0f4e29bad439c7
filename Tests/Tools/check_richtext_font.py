#!/usr/bin/env python3
"""Checks the built rich-text font assets of a player data folder independently
of the engine: the struct reader of check_player_data decodes "resources.assets";
fontTools gives the faces' advances and 'kern' pairs; the atlas's distances are
compared with a distance transform (scipy) of PIL's rendering of the same face.
Usage: check_richtext_font.py <Data folder>"""
import os
import sys

import numpy as np
from fontTools.ttLib import TTFont
from PIL import Image, ImageDraw, ImageFont
from scipy import ndimage

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_player_data as spf  # noqa: E402

REGULAR = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
SIZE, PADDING, GRADIENT = 48, 8, 9.0
FIELDS = ["m_GameObject", "m_Enabled", "m_Script", "m_Name", "hashCode", "material", "materialHashCode", "fontAssetKind",
          "m_fontInfo", "atlas", "m_glyphInfoList", "m_kerningInfo", "m_kerningPair", "fallbackFontAssets",
          "fontCreationSettings", "fontWeights", "m_characterSet", "normalStyle", "normalSpacingOffset", "boldStyle",
          "boldSpacing", "italicStyle", "tabSize", "m_oldTabSize"]
# Glyphs whose cells are compared with the reference distances.
CELLS = "HAgé@&"
OVERSAMPLE = 8

failures = []


def check(ok, message):
    if not ok:
        failures.append(message)
    return ok


def load(folder):
    f = spf.parse(os.path.join(folder, "resources.assets"))
    objects = {o["path_id"]: o for o in f["objects"]}
    values = {pid: spf.read_object(f, o) for pid, o in objects.items()}
    return objects, values


def font_asset(objects, values, name):
    for pid, o in objects.items():
        if o["type"]["class_id"] == 114 and values[pid].get("m_Name") == name:
            return pid
    return None


def check_metrics(value, ttf, label):
    font = TTFont(ttf)
    upem = font["head"].unitsPerEm
    cmap = font.getBestCmap()
    hmtx = font["hmtx"].metrics
    glyphs = value["m_glyphInfoList"]
    bad = [g["id"] for g in glyphs if abs(g["xAdvance"] - hmtx[cmap[g["id"]]][0] * SIZE / upem) > 1.0 / 64]
    check(not bad, "%s: advances off for %r" % (label, bad[:10]))
    face = value["m_fontInfo"]
    check(face["pointSize"] == SIZE and face["padding"] == PADDING, "%s: face %r" % (label, face))
    return font, upem, cmap


def reference_distances(ttf, glyph, code):
    """Signed distances (pixels at SIZE, positive inside) of PIL's rendering at
    the cell's pixel centres, from an oversampled drawing."""
    big = ImageFont.truetype(ttf, SIZE * OVERSAMPLE)
    w = int(glyph["width"]) + 2 * PADDING
    h = int(glyph["height"]) + 2 * PADDING
    # Cell pixel (px, py) lies at u = px + 0.5 - (PADDING - xOffset'), v = yOffset + PADDING - (py + 0.5)
    # from the pen origin, with xOffset' the glyph's xOffset.
    margin = 4 * OVERSAMPLE
    origin_x = margin - (glyph["xOffset"] - PADDING) * OVERSAMPLE
    origin_y = margin + (glyph["yOffset"] + PADDING) * OVERSAMPLE
    canvas = Image.new("L", (w * OVERSAMPLE + 2 * margin, h * OVERSAMPLE + 2 * margin), 0)
    ImageDraw.Draw(canvas).text((origin_x, origin_y), chr(code), font=big, fill=255, anchor="ls")
    ink = np.asarray(canvas) >= 128
    signed = (ndimage.distance_transform_edt(ink) - ndimage.distance_transform_edt(~ink)) / OVERSAMPLE
    ys = margin + (np.arange(h) + 0.5) * OVERSAMPLE
    xs = margin + (np.arange(w) + 0.5) * OVERSAMPLE
    return signed[np.ix_(ys.astype(int), xs.astype(int))]


def check_atlas(objects, values, value, ttf, label):
    texture = values.get(value["atlas"]["m_PathID"])
    if not check(texture is not None and objects[value["atlas"]["m_PathID"]]["type"]["class_id"] == 28,
                 "%s: no atlas texture" % label):
        return
    width, height = texture["m_Width"], texture["m_Height"]
    check(texture["m_TextureFormat"] == 1, "%s: atlas format %r" % (label, texture["m_TextureFormat"]))
    check(value["m_fontInfo"]["atlasWidth"] == width and value["m_fontInfo"]["atlasHeight"] == height,
          "%s: face atlas size differs from the texture" % label)
    data = texture["image data"]
    pixels = np.frombuffer(bytes(data), dtype=np.uint8)[:width * height].reshape(height, width)[::-1]
    glyphs = {g["id"]: g for g in value["m_glyphInfoList"]}
    for ch in CELLS:
        g = glyphs.get(ord(ch))
        if not check(g is not None, "%s: no glyph for %r" % (label, ch)):
            continue
        x0, y0 = int(g["x"]) - PADDING, int(g["y"]) - PADDING
        w, h = int(g["width"]) + 2 * PADDING, int(g["height"]) + 2 * PADDING
        cell = pixels[y0:y0 + h, x0:x0 + w].astype(float) / 255.0
        stored = (cell - 0.5) * 2.0 * GRADIENT
        reference = reference_distances(ttf, g, ord(ch))
        near = np.abs(reference) < PADDING - 1
        error = np.abs(stored - reference)[near]
        within = float(np.mean(error <= 0.5))
        check(within >= 0.95 and float(np.mean(error)) <= 0.2,
              "%s: %r cell distances: %.3f within 0.5 px, mean error %.3f px" % (label, ch, within, float(np.mean(error))))
        # Beyond the spread the field saturates at the padding.
        far = reference < -(PADDING + 1)
        check(np.all(stored[far] <= -(PADDING - 1)), "%s: %r cell not saturated outside" % (label, ch))


def main():
    folder = sys.argv[1]
    objects, values = load(folder)
    regular_id = font_asset(objects, values, "DejaVuSans SDF")
    bold_id = font_asset(objects, values, "DejaVuSans-Bold SDF")
    if not check(regular_id is not None and bold_id is not None, "font assets missing"):
        print("\n".join(failures))
        return 1
    tree = objects[regular_id]["type"]["tree"]
    names = [n["name"] for n in tree if n["depth"] == 1]
    check(names == FIELDS, "font asset fields %r" % names)
    regular = values[regular_id]
    font, upem, cmap = check_metrics(regular, REGULAR, "regular")
    check_metrics(values[bold_id], BOLD, "bold")
    # The input field's end marker: a glyph of no advance and no ink.
    marker = {g["id"]: g for g in regular["m_glyphInfoList"]}.get(0x200B)
    check(marker is not None and marker["xAdvance"] == 0 and marker["width"] == 0, "regular: zero-width space %r" % marker)
    kern = font["kern"].kernTables[0].kernTable[(cmap[ord("A")], cmap[ord("V")])]
    check(kern == -131, "fontTools (A, V) kerning %r" % kern)
    pairs = [p for p in regular["m_kerningInfo"]["kerningPairs"] if (p["m_FirstGlyph"], p["m_SecondGlyph"]) == (65, 86)]
    check(len(pairs) == 1 and abs(pairs[0]["m_FirstGlyphAdjustments"]["xAdvance"] - kern * SIZE / upem) < 1e-4,
          "(A, V) pair %r" % pairs)
    weights = regular["fontWeights"]
    check(len(weights) == 10 and weights[7]["regularTypeface"]["m_PathID"] == bold_id,
          "weight entry 7 %r" % (weights[7] if len(weights) > 7 else weights))
    check_atlas(objects, values, regular, REGULAR, "regular")
    check_atlas(objects, values, values[bold_id], BOLD, "bold")
    print("\n".join(failures) if failures else "rich-text fonts ok")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
