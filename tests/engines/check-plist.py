#!/usr/bin/env python3
"""Reads tavrolin-pack's cocos2d property lists as cocos2d's sprite-frame cache reads them.

Packs a sprite folder (with fx/spark.png cut into 16 x 16 frames) into a scratch folder,
trimmed, with frames turned on two sheets, and with a pivot, writing .plist data files; loads each with Python's
plistlib and checks every frame against its sprite file: the untrimmed size, the trimmed size
and the centre offset (y up) of the sprite's visible box, the texture rectangle, and every
pixel of the sheet under it, read the way cocos2d's Sprite maps a turned frame's texture
coordinates (its top-left corner at the stored box's top-right), and with --pivot the anchor.

Usage: check-plist.py TAVROLIN_PACK SPRITES SCRATCH
Exit status: 0 passed, 1 failed (each fault on a FAIL line), 77 skipped (with the reason).
"""
import os
import plistlib
import re
import shutil
import struct
import subprocess
import sys
import zlib

GRIDS = {"fx/spark": (16, 16)}


def fail(message):
    print(f"FAIL: {message}")
    return 1


def read_png(path):
    """(width, height, rows of (r, g, b, a) tuples) of an 8-bit RGBA or RGB PNG."""
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path} is not a PNG")
    at, idat, head = 8, b"", None
    while at < len(data):
        (length,) = struct.unpack(">I", data[at : at + 4])
        kind, body = data[at + 4 : at + 8], data[at + 8 : at + 8 + length]
        at += 12 + length
        if kind == b"IHDR":
            head = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
    width, height, depth, colour, _, _, interlace = head
    if depth != 8 or colour not in (2, 6) or interlace:
        raise ValueError(f"{path}: only 8-bit RGB or RGBA, not interlaced, is read here")
    channels = 4 if colour == 6 else 3
    raw, stride = zlib.decompress(idat), width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1 : (y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        previous = line
        pixels = [tuple(line[x * channels : (x + 1) * channels]) for x in range(width)]
        rows.append([p if channels == 4 else p + (255,) for p in pixels])
    return width, height, rows


def sprite_of(name, sprites, cache):
    """The untrimmed pixels of frame `name`: its sprite file, or its cell of a grid-cut one."""
    stem, cell = name, None
    match = re.fullmatch(r"(.*)_(\d+)", name)
    if match and match.group(1) in GRIDS:
        stem, cell = match.group(1), int(match.group(2))
    if stem not in cache:
        cache[stem] = read_png(os.path.join(sprites, stem + ".png"))
    width, height, rows = cache[stem]
    if cell is None:
        return rows
    w, h = GRIDS[stem]
    x0, y0 = (cell % (width // w)) * w, (cell // (width // w)) * h
    return [row[x0 : x0 + w] for row in rows[y0 : y0 + h]]


def visible_box(rows):
    """(x, y, w, h) of the pixels whose alpha is above 0."""
    points = [(x, y) for y, row in enumerate(rows) for x, p in enumerate(row) if p[3] > 0]
    xs, ys = [p[0] for p in points], [p[1] for p in points]
    return min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1


def numbers(text):
    return [float(n) for n in re.findall(r"-?\d+(?:\.\d+)?", text)]


def check_frame(label, name, frame, sheet, sprite, anchor):
    """The faults of one frame entry, as messages."""
    faults = []
    sw, sh = len(sprite[0]), len(sprite)
    bx, by, bw, bh = visible_box(sprite)
    expected = {
        "spriteSourceSize": [sw, sh],
        "spriteSize": [bw, bh],
        "spriteOffset": [bx + bw / 2 - sw / 2, -(by + bh / 2 - sh / 2)],
    }
    for key, value in expected.items():
        if numbers(frame[key]) != value:
            faults.append(f"{label}: {name}: {key} is {frame[key]}, not {value}")
    if numbers(frame.get("anchor", "")) != anchor:
        faults.append(f"{label}: {name}: anchor is {frame.get('anchor')}, not {anchor}")
    if frame["aliases"] != []:
        faults.append(f"{label}: {name}: aliases is {frame['aliases']}")
    x, y, w, h = (int(n) for n in numbers(frame["textureRect"]))
    if [w, h] != [bw, bh]:
        faults.append(f"{label}: {name}: textureRect {frame['textureRect']} is not {bw}x{bh}")
        return faults
    turned = frame["textureRotated"]
    for j in range(bh):
        for i in range(bw):
            # A turned frame lies h wide and w high; its top-left corner is the box's top-right.
            sx, sy = (x + bh - 1 - j, y + i) if turned else (x + i, y + j)
            if sheet[sy][sx] != sprite[by + j][bx + i]:
                faults.append(f"{label}: {name}: pixel ({i},{j}) is {sheet[sy][sx]} in the sheet, "
                              f"{sprite[by + j][bx + i]} in the sprite")
                return faults
    return faults


def check_plist(path, sprites, cache, anchor):
    """The faults of one property list, and how many frames it has and how many are turned."""
    with open(path, "rb") as f:
        data = plistlib.load(f)
    meta, label = data["metadata"], os.path.basename(path)
    faults = []
    if meta["format"] != 3 or meta["textureFileName"] != meta["realTextureFileName"]:
        faults.append(f"{label}: metadata {meta}")
    image = os.path.join(os.path.dirname(path), meta["textureFileName"])
    width, height, sheet = read_png(image)
    if numbers(meta["size"]) != [width, height]:
        faults.append(f"{label}: size {meta['size']} is not the image's {width}x{height}")
    if meta["premultiplyAlpha"] is not False or meta["pixelFormat"] != "RGBA8888":
        faults.append(f"{label}: pixelFormat/premultiplyAlpha {meta}")
    turned = 0
    for name, frame in data["frames"].items():
        faults += check_frame(label, name, frame, sheet, sprite_of(name, sprites, cache), anchor)
        turned += bool(frame["textureRotated"])
    return faults, len(data["frames"]), turned


def main():
    if len(sys.argv) != 4:
        print("usage: check-plist.py TAVROLIN_PACK SPRITES SCRATCH", file=sys.stderr)
        return 2
    pack, sprites, out = sys.argv[1:]
    if not os.access(pack, os.X_OK):
        print(f"SKIP: {pack} is not built")
        return 77
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    common = [pack, "-q", "--truecolor", "--trim", "--padding", "1", "--grid",
              f"16x16:{sprites}/fx/spark.png"]
    # Each run's options, and the anchor that cocos2d must read of every frame ([] for none):
    # a pivot a quarter from the left and three quarters down is a quarter up from the bottom.
    runs = {
        "trimmed": ([], []),
        # Two sheets of 48 x 64, each with its own property list, some frames turned.
        "turned": (["--rotate", "--max-size", "48x64"], []),
        "pivot": (["--pivot", "0.25,0.75"], [0.25, 0.25]),
    }
    faults, frames, turned = [], 0, 0
    for run, (options, anchor) in runs.items():
        os.makedirs(os.path.join(out, run, "data"))
        subprocess.run(common + options + ["--sheet", f"{out}/{run}/sheet.png", "--data",
                                           f"{out}/{run}/data/sheet.plist", sprites], check=True)
        folder = os.path.join(out, run, "data")
        if run == "turned" and len(os.listdir(folder)) < 2:
            faults.append(f"{run}: one property list for more than one sheet")
        for file in sorted(os.listdir(folder)):
            found, count, turns = check_plist(os.path.join(folder, file), sprites, {}, anchor)
            faults += found
            frames, turned = frames + count, turned + turns
    expected = len(runs) * (len(GRIDS) * 4 + sum(
        1 for _, _, files in os.walk(sprites) for f in files if f.endswith(".png")) - len(GRIDS))
    if frames != expected:
        faults.append(f"{frames} frames in the property lists, not {expected}")
    if turned == 0:
        faults.append("no frame is turned in the --rotate run")
    for fault in faults:
        fail(fault)
    if faults:
        return 1
    print(f"PASS: {frames} frames in {len(runs)} runs ({turned} turned) match their sprites")
    return 0


if __name__ == "__main__":
    sys.exit(main())
