#!/usr/bin/env python3
"""Checks every file the game loads from App/resources: that it exists and
parses, that every name, size and animation the game scripts rely on is
there, and that a second generator run writes the same bytes."""

import argparse
import filecmp
import json
import os
import struct
import subprocess
import sys
import tempfile

from PIL import Image

FAILURES = []
CHECKS = [0]


def check(condition, message):
    CHECKS[0] += 1
    if not condition:
        FAILURES.append(message)
    return condition


def load_json(path):
    if not check(os.path.isfile(path), "missing file %s" % path):
        return None
    with open(path, "rb") as f:
        raw = f.read()
    check(raw[:1] == b"{", "%s does not start with '{'" % path)
    try:
        raw.decode("ascii")
    except UnicodeDecodeError:
        check(False, "%s is not ASCII" % path)
    try:
        return json.loads(raw)
    except ValueError as error:
        check(False, "%s does not parse: %s" % (path, error))
        return None


# ---- font ------------------------------------------------------------------

def otf_tables(data):
    count = struct.unpack(">H", data[4:6])[0]
    tables = {}
    for i in range(count):
        tag, _, offset, length = struct.unpack(">4sIII", data[12 + 16 * i:28 + 16 * i])
        tables[tag.decode("latin-1")] = (offset, length)
    return tables


def check_font(app):
    path = os.path.join(app, "resources/fonts/SohoStd-Bold.otf")
    if not check(os.path.isfile(path), "missing font %s" % path):
        return
    data = open(path, "rb").read()
    check(data[:4] == b"OTTO", "font is not an OpenType CFF file")
    tables = otf_tables(data)
    for tag in ("head", "OS/2", "cmap", "hmtx", "CFF "):
        check(tag in tables, "font lacks its %s table" % tag)
    head = tables["head"][0]
    units = struct.unpack(">H", data[head + 18:head + 20])[0]
    x_min, _, x_max, _ = struct.unpack(">hhhh", data[head + 36:head + 44])
    ascender = struct.unpack(">h", data[tables["OS/2"][0] + 68:tables["OS/2"][0] + 70])[0]
    # The label fit of a 363 x 107 box (the jump counter) must come out as
    # glyph size 130.49.
    k = min(363 / (x_max - x_min), 107 / (1.025 * ascender))
    check(abs(k * units - 130.49) < 0.01, "label fit of the font is %.2f, not 130.49" % (k * units))
    from PIL import ImageFont
    font = ImageFont.truetype(path, 100)
    for ch in "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ!":
        check(font.getmask(ch).getbbox() is not None, "font has no glyph for %r" % ch)


# ---- sprite sheets ---------------------------------------------------------

ALL_FRAMES = {}


def load_sheet(app, stem):
    path = os.path.join(app, "resources/graphics/atlases", stem + ".json")
    sheet = load_json(path)
    if sheet is None:
        return None, None
    check(isinstance(sheet.get("frames"), dict), "%s has no frames object" % stem)
    image_name = sheet.get("meta", {}).get("image")
    image_path = os.path.join(os.path.dirname(path), image_name or "")
    if not check(image_name and os.path.isfile(image_path), "%s: meta.image missing" % stem):
        return sheet, None
    check("@2x" not in image_name, "%s names an @2x image" % stem)
    image = Image.open(image_path).convert("RGBA")
    for name, frame in sheet["frames"].items():
        rect = frame["frame"]
        check(not frame.get("rotated") and not frame.get("trimmed"), "%s is rotated or trimmed" % name)
        check(rect["x"] >= 0 and rect["y"] >= 0 and rect["x"] + rect["w"] <= image.width
              and rect["y"] + rect["h"] <= image.height, "%s lies outside its page" % name)
        ALL_FRAMES.setdefault(name, []).append((stem, image.crop((rect["x"], rect["y"], rect["x"] + rect["w"], rect["y"] + rect["h"]))))
    return sheet, image


def frame_size(sheet, name):
    frame = sheet["frames"].get(name)
    if not check(frame is not None, "frame %s missing" % name):
        return None
    return frame["frame"]["w"], frame["frame"]["h"]


LADDER_FRAMES = ["inGame_ladder_topPart.png", "inGame_ladder_bottomPart.png"] + \
    ["inGame_ladder_middlePart_%02d.png" % i for i in (1, 2, 3, 4, 6)] + ["inGame_ladder_bottomPart_02.png"]


def check_in_game(app):
    sheet, image = load_sheet(app, "In_game")
    if sheet is None or image is None:
        return
    expected = LADDER_FRAMES + ["Brick_%02d.png" % i for i in range(1, 6)] + \
        ["inGame_jumpCounter_underline.png", "inGame_jumpCounter_handcuffs.png"]
    check(sorted(sheet["frames"]) == sorted(expected), "In_game frames are %s" % sorted(sheet["frames"]))
    for name in LADDER_FRAMES:
        if frame_size(sheet, name) != (214, 75):
            check(False, "%s is not 214x75" % name)
            continue
        piece = dict(ALL_FRAMES[name])["In_game"]
        # The rung bar fills rows 29 to 45 across the middle and nothing
        # else does: the hero's feet are placed on exactly those rows.
        column = [piece.getpixel((107, y))[3] for y in range(75)]
        rung = [y for y, alpha in enumerate(column) if alpha > 128]
        check(rung == list(range(29, 46)), "%s: rung rows are %s" % (name, rung))
    brick_sizes = {frame_size(sheet, "Brick_%02d.png" % i) for i in range(1, 6)}
    check(len(brick_sizes) == 1, "bricks differ in size: %s" % brick_sizes)
    width, height = frame_size(sheet, "inGame_jumpCounter_underline.png") or (0, 0)
    check(height <= 16 and width >= 10 * height, "the underline is not a thin bar")
    width, height = frame_size(sheet, "inGame_jumpCounter_handcuffs.png") or (0, 0)
    check(80 <= width <= 160 and 70 <= height <= 130, "the handcuffs are %dx%d" % (width, height))


# ---- sounds ----------------------------------------------------------------

STREAM_THRESHOLD = 524288
EFFECTS = ["tiku_8Bitbutton_sfx_fnl.wav", "tiku_8bitCaught_sfx_fnl.wav", "tiku_counter_sfx_fnl_v2.wav",
           "tiku_counter10_sfx_fnl_v1.wav", "tiku_8Bitfall1_sfx_fnl.wav", "tiku_gameOver_sfx_fnl.wav",
           "tiku_8Bitjump1_sfx_fnl.wav", "tiku_8Bitjump2_sfx_fnl.wav", "tiku_8Bitjump3_sfx_fnl.wav",
           "tiku_8Bitjump4_sfx_fnl.wav", "tiku_8Bitfall2_sfx_fnl.wav"] + \
    ["ClimbingSounds/tiku_8Bitclimb%d_sfx_fnl.wav" % i for i in range(1, 7)]


def check_sounds(app):
    import wave
    folder = os.path.join(app, "resources/audio/SFX")
    for name in EFFECTS:
        path = os.path.join(folder, name)
        if not check(os.path.isfile(path), "missing effect %s" % name):
            continue
        check(os.path.getsize(path) < STREAM_THRESHOLD, "%s is too large to be decoded whole" % name)
        with wave.open(path, "rb") as sound:
            check(sound.getsampwidth() == 2 and sound.getcomptype() == "NONE", "%s is not 16-bit PCM" % name)
            check(sound.getnframes() > 0, "%s is empty" % name)
    # Names are case-sensitive: exactly these files and no others.
    found = sorted(os.path.relpath(os.path.join(d, f), folder) for d, _, fs in os.walk(folder) for f in fs)
    check(found == sorted(EFFECTS), "effects folder holds %s" % found)
    music = os.path.join(app, "resources/audio/music")
    for name, streamed in (("Tiku_Menu_music.mp3", False), ("Tiku_Gameplay_Music.mp3", True)):
        path = os.path.join(music, name)
        if not check(os.path.isfile(path), "missing music %s" % name):
            continue
        check((os.path.getsize(path) > STREAM_THRESHOLD) == streamed, "%s is on the wrong audio path" % name)
        head = open(path, "rb").read(4)
        check(head[:3] == b"ID3" or (head[0] == 0xFF and head[1] & 0xE0 == 0xE0), "%s is not MPEG audio" % name)


# ---- whole tree ------------------------------------------------------------

def check_tree(app):
    for folder, _, files in os.walk(os.path.join(app, "resources")):
        for name in files:
            path = os.path.join(folder, name)
            check("@2x" not in name, "%s: @2x files make the texture loader report points" % path)
            if name.endswith(".json"):
                load_json(path)
    for name, owners in ALL_FRAMES.items():
        if len(owners) > 1:
            first = owners[0][1].tobytes()
            check(all(image.tobytes() == first for _, image in owners[1:]),
                  "frame %s differs between %s" % (name, [stem for stem, _ in owners]))


def check_same_bytes(app, generator, font):
    with tempfile.TemporaryDirectory() as scratch:
        out = os.path.join(scratch, "App")
        subprocess.run([sys.executable, generator, "--out", out, "--font", font], check=True)
        for folder, _, files in os.walk(os.path.join(out, "resources")):
            for name in files:
                fresh = os.path.join(folder, name)
                built = os.path.join(app, os.path.relpath(fresh, out))
                check(os.path.isfile(built) and filecmp.cmp(fresh, built, shallow=False),
                      "a second generator run changed %s" % os.path.relpath(fresh, out))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--app", required=True)
    parser.add_argument("--generator")
    parser.add_argument("--font")
    args = parser.parse_args()
    check_font(args.app)
    check_in_game(args.app)
    check_sounds(args.app)
    check_tree(args.app)
    if args.generator:
        check_same_bytes(args.app, args.generator, args.font)
    for failure in FAILURES:
        print("FAIL:", failure)
    print("%d passed, %d failed" % (CHECKS[0] - len(FAILURES), len(FAILURES)))
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
