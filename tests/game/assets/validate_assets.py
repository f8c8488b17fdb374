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


def check_repeated_edges(where, page, name, x, y, w, h):
    """Scaled with linear filtering a region samples up to half a pixel
    beyond its edge: the pixels around it must repeat its edge pixels, or a
    neighbour or the page's transparent background bleeds in."""
    if not check(x >= 1 and y >= 1 and x + w < page.width and y + h < page.height,
                 "%s: %s has no room around it on its page" % (where, name)):
        return

    def strip(box):
        return page.crop(box).tobytes()

    same = (strip((x - 1, y, x, y + h)) == strip((x, y, x + 1, y + h))
            and strip((x + w, y, x + w + 1, y + h)) == strip((x + w - 1, y, x + w, y + h))
            and strip((x - 1, y - 1, x + w + 1, y)) == strip((x - 1, y, x + w + 1, y + 1))
            and strip((x - 1, y + h, x + w + 1, y + h + 1)) == strip((x - 1, y + h - 1, x + w + 1, y + h)))
    check(same, "%s: the pixels around %s do not repeat its edges" % (where, name))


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
        check_repeated_edges(stem, image, name, rect["x"], rect["y"], rect["w"], rect["h"])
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


# ---- skeletons ---------------------------------------------------------------

def parse_atlas(path):
    """The ".atlas" text as the skeletal runtime reads it: a page line with
    size, format, filter and repeat, then regions with rotate, xy, size,
    orig, offset and index."""
    lines = open(path, "rb").read().decode("ascii").splitlines()
    pages, regions = [], {}
    i, page = 0, None

    def value(line, key):
        name, _, rest = line.strip().partition(":")
        if name.strip() != key:
            raise ValueError("expected %s, found %r" % (key, line))
        return [part.strip() for part in rest.split(",")]

    while i < len(lines):
        line = lines[i].strip()
        i += 1
        if not line:
            page = None
        elif page is None:
            page = {"name": line}
            page["size"] = [int(v) for v in value(lines[i], "size")]
            value(lines[i + 1], "format")
            value(lines[i + 2], "filter")
            value(lines[i + 3], "repeat")
            i += 4
            pages.append(page)
        else:
            region = {"page": page["name"], "rotate": value(lines[i], "rotate")[0]}
            region["xy"] = [int(v) for v in value(lines[i + 1], "xy")]
            region["size"] = [int(v) for v in value(lines[i + 2], "size")]
            region["orig"] = [int(v) for v in value(lines[i + 3], "orig")]
            region["offset"] = [int(v) for v in value(lines[i + 4], "offset")]
            region["index"] = int(value(lines[i + 5], "index")[0])
            i += 6
            regions[line] = region
    return pages, regions


class Pose:
    """The runtime's bone and slot transforms (y down on screen) of one
    animation at one time, and the bounds of the drawn regions."""

    def __init__(self, skeleton, regions):
        self.skeleton = skeleton
        self.regions = regions

    @staticmethod
    def sample(keys, time, fields):
        if time <= keys[0]["time"]:
            return [keys[0].get(f, 0) for f in fields]
        for a, b in zip(keys, keys[1:]):
            if a["time"] <= time <= b["time"]:
                u = 0 if b["time"] == a["time"] else (time - a["time"]) / (b["time"] - a["time"])
                return [a.get(f, 0) + (b.get(f, 0) - a.get(f, 0)) * u for f in fields]
        return [keys[-1].get(f, 0) for f in fields]

    def bounds(self, skin, animation=None, time=0.0, slots=None):
        import math
        timelines = (self.skeleton["animations"].get(animation) or {}).get("bones", {}) if animation else {}
        world = {}
        for bone in self.skeleton["bones"]:
            x, y = bone.get("x", 0), bone.get("y", 0)
            rotation = bone.get("rotation", 0)
            sx, sy = bone.get("scaleX", 1), bone.get("scaleY", 1)
            channels = timelines.get(bone["name"], {})
            if "translate" in channels:
                dx, dy = self.sample(channels["translate"], time, ("x", "y"))
                x, y = x + dx, y + dy
            if "rotate" in channels:
                rotation += self.sample(channels["rotate"], time, ("angle",))[0]
            if "scale" in channels:
                kx, ky = self.sample(channels["scale"], time, ("x", "y"))
                sx, sy = sx * kx, sy * ky
            parent = world.get(bone.get("parent"))
            if parent:
                wx = x * parent["m00"] + y * parent["m01"] + parent["x"]
                wy = x * parent["m10"] + y * parent["m11"] + parent["y"]
                rotation += parent["rotation"]
                sx, sy = sx * parent["sx"], sy * parent["sy"]
            else:
                wx, wy = x, -y
            r = math.radians(rotation)
            world[bone["name"]] = {"x": wx, "y": wy, "rotation": rotation, "sx": sx, "sy": sy,
                                   "m00": math.cos(r) * sx, "m01": -math.sin(r) * sy,
                                   "m10": -math.sin(r) * sx, "m11": -math.cos(r) * sy}
        skins = self.skeleton["skins"]
        box = [math.inf, math.inf, -math.inf, -math.inf]
        for slot in self.skeleton["slots"]:
            if slots is not None and slot["name"] not in slots:
                continue
            key = slot.get("attachment")
            entry = (skins.get(skin, {}).get(slot["name"], {}).get(key)
                     or skins.get("default", {}).get(slot["name"], {}).get(key))
            if not entry:
                continue
            region = self.regions[entry.get("name", key)]
            bone = world[slot["bone"]]
            ax, ay = entry.get("x", 0), entry.get("y", 0)
            cx = bone["x"] + ax * bone["m00"] + ay * bone["m01"]
            cy = bone["y"] + ax * bone["m10"] + ay * bone["m11"]
            angle = -math.radians(bone["rotation"])
            w, h = region["size"][0] * bone["sx"], region["size"][1] * bone["sy"]
            for px, py in ((-w / 2, -h / 2), (w / 2, -h / 2), (-w / 2, h / 2), (w / 2, h / 2)):
                qx = cx + px * math.cos(angle) - py * math.sin(angle)
                qy = cy + px * math.sin(angle) + py * math.cos(angle)
                box = [min(box[0], qx), min(box[1], qy), max(box[2], qx), max(box[3], qy)]
        return box


def animation_end(animation):
    end = 0.0
    for group in ("bones", "slots"):
        for channels in animation.get(group, {}).values():
            for keys in channels.values():
                end = max(end, max(key["time"] for key in keys))
    return end


HEROES = ["Tiku", "Meru", "Vever", "Vizu"]
CLIMBER_ANIMATIONS = ["Climbing", "AfterJumpClimb", "Jumping_out_left", "Jumping_out_right",
                      "Jumping_in_left", "Jumping_in_right"]
T = 1 / 1.5


def load_skeleton(app, stem):
    """Loads and checks the generic rules of one skeleton; returns
    (skeleton, Pose) or (None, None)."""
    folder = os.path.join(app, "resources/spine")
    skeleton = load_json(os.path.join(folder, stem + ".json"))
    atlas = os.path.join(folder, stem + ".atlas")
    if skeleton is None or not check(os.path.isfile(atlas), "missing %s.atlas" % stem):
        return None, None
    try:
        pages, regions = parse_atlas(atlas)
    except (ValueError, IndexError) as error:
        check(False, "%s.atlas does not parse: %s" % (stem, error))
        return None, None
    images = {}
    for page in pages:
        path = os.path.join(folder, page["name"])
        if check(os.path.isfile(path), "%s: page %s missing" % (stem, page["name"])):
            images[page["name"]] = Image.open(path).convert("RGBA")
            check(list(images[page["name"]].size) == page["size"], "%s: page size differs from the atlas" % stem)
    for name, region in regions.items():
        if region["page"] in images:
            check_repeated_edges(stem + ".atlas", images[region["page"]], name, region["xy"][0], region["xy"][1],
                                 region["size"][0], region["size"][1])
    for name, region in regions.items():
        check(region["size"] == region["orig"] and region["offset"] == [0, 0] and region["rotate"] == "false",
              "%s: region %s is trimmed or rotated" % (stem, name))
    bones = [bone["name"] for bone in skeleton.get("bones", [])]
    check(bones and "parent" not in skeleton["bones"][0], "%s: the first bone is not a root" % stem)
    for bone in skeleton["bones"][1:]:
        check(bone.get("parent") in bones[:bones.index(bone["name"])], "%s: bone %s has no earlier parent" % (stem, bone["name"]))
    slots = {slot["name"]: slot for slot in skeleton.get("slots", [])}
    for slot in slots.values():
        check(slot["bone"] in bones, "%s: slot %s on a missing bone" % (stem, slot["name"]))
        check(re_colour(slot.get("color", "ffffffff")), "%s: slot %s colour" % (stem, slot["name"]))
    skins = skeleton.get("skins")
    if not check(isinstance(skins, dict) and skins, "%s: skins are not an object keyed by name" % stem):
        return None, None
    for skin, by_slot in skins.items():
        for slot, attachments in by_slot.items():
            check(slot in slots, "%s: skin %s names a missing slot %s" % (stem, skin, slot))
            for key, entry in attachments.items():
                region = regions.get(entry.get("name", key))
                if not check(region is not None, "%s: %s/%s/%s has no region" % (stem, skin, slot, key)):
                    continue
                check(entry.get("type", "region") == "region", "%s: %s is not a region attachment" % (stem, key))
                check(entry.get("scaleX", 1) == 1 and entry.get("scaleY", 1) == 1, "%s: %s is scaled" % (stem, key))
                check([entry.get("width"), entry.get("height")] == region["size"],
                      "%s: %s size differs from its region" % (stem, key))
                check(entry.get("name", key) != key,
                      "%s: %s/%s: the region name equals the key, so skin changes never show" % (stem, skin, key))
    # Each slot's setup attachment exists in every skin (or the default one).
    for slot in slots.values():
        key = slot.get("attachment")
        if not key:
            continue
        for skin in [name for name in skins if name != "default"] or ["default"]:
            found = key in skins[skin].get(slot["name"], {}) or key in skins.get("default", {}).get(slot["name"], {})
            check(found, "%s: skin %s lacks %s of slot %s" % (stem, skin, key, slot["name"]))
    for name, animation in skeleton.get("animations", {}).items():
        for bone, channels in animation.get("bones", {}).items():
            check(bone in bones, "%s.%s keys a missing bone %s" % (stem, name, bone))
            for channel, keys in channels.items():
                check(channel in ("rotate", "translate", "scale", "flipX", "flipY"), "%s.%s: %s" % (stem, name, channel))
                check([k["time"] for k in keys] == sorted(k["time"] for k in keys), "%s.%s: keys out of order" % (stem, name))
        for slot, channels in animation.get("slots", {}).items():
            check(slot in slots, "%s.%s keys a missing slot %s" % (stem, name, slot))
            for channel, keys in channels.items():
                check(channel in ("color", "attachment"), "%s.%s: slot timeline %s" % (stem, name, channel))
                if channel == "color":
                    check(all(re_colour(k["color"]) for k in keys), "%s.%s: colours" % (stem, name))
        check(animation_end(animation) > 0, "%s.%s has no key after 0" % (stem, name))
    return skeleton, Pose(skeleton, regions)


def re_colour(text):
    import re
    return isinstance(text, str) and re.fullmatch(r"[0-9a-fA-F]{8}", text) is not None


def check_durations(stem, skeleton, expected):
    for name, (low, high) in expected.items():
        animation = skeleton["animations"].get(name)
        if check(animation is not None, "%s lacks animation %s" % (stem, name)):
            end = animation_end(animation)
            check(low <= end <= high, "%s.%s lasts %.3f s, not %.3f to %.3f" % (stem, name, end, low, high))


def check_climber(app, stem, skins, centre_range):
    skeleton, pose = load_skeleton(app, stem)
    if skeleton is None:
        return
    check(sorted(set(skeleton["skins"]) - {"default"}) == sorted(skins), "%s skins: %s" % (stem, list(skeleton["skins"])))
    check_durations(stem, skeleton, {
        "Climbing": (2 * T - 1e-3, 4 * T + 1e-3), "AfterJumpClimb": (2 * T - 0.05, 2 * T + 0.05),
        "Jumping_out_left": (1.35, 1.5), "Jumping_out_right": (1.35, 1.5),
        "Jumping_in_left": (0.25, 0.35), "Jumping_in_right": (0.25, 0.35)})
    climbing = skeleton["animations"].get("Climbing")
    if climbing:
        end = animation_end(climbing)
        check(abs(end / T - round(end / T)) < 1e-3, "%s: Climbing is not a whole number of rungs" % stem)
    for skin in skins or ["default"]:
        left, top, right, bottom = pose.bounds(skin, "Climbing", 0.0)
        feet = pose.bounds(skin, "Climbing", 0.0, slots=["leg_l", "leg_r"])
        body = pose.bounds(skin, "Climbing", 0.0, slots=["body"])
        check(abs(feet[3] - bottom) < 0.5, "%s/%s: the feet are not at the bottom of the bounds" % (stem, skin))
        ratio = ((body[0] + body[2]) / 2 - left) / (right - left)
        check(centre_range[0] <= ratio <= centre_range[1],
              "%s/%s: body centre at %.3f of the width" % (stem, skin, ratio))


def check_skeletons(app):
    skeleton, pose = load_skeleton(app, "Vorla_introAnimation")
    if skeleton:
        check_durations("Vorla_introAnimation", skeleton, {"Vorla_iconAnimation": (2.0, 3.0)})
    skeleton, pose = load_skeleton(app, "Tiku_introAnimation")
    if skeleton:
        check_durations("Tiku_introAnimation", skeleton, {"Safe_frame": (0.01, 10), "Intro_animation": (1.0, 10)})
        left, top, right, bottom = pose.bounds("default", "Safe_frame", 0.0)
        check(abs(right - left - 1080) < 1 and abs(bottom - top - 1920) < 1,
              "Safe_frame bounds are %.1f x %.1f" % (right - left, bottom - top))
    for stem in ("Tiku_menu", "GameOver_tiku"):
        skeleton, pose = load_skeleton(app, stem)
        if skeleton:
            check(sorted(set(skeleton["skins"]) - {"default"}) == sorted(HEROES), "%s skins" % stem)
            check(len(skeleton.get("animations", {})) >= 1, "%s has no animation" % stem)
    check_climber(app, "InGame_Tiku", HEROES, (0.74, 0.76))
    check_climber(app, "InGame_police", [], (0.66, 0.68))
    skeleton, pose = load_skeleton(app, "Tiku_tutorial")
    if skeleton:
        skins = ["%s_%s" % (hero, kind) for kind in ("tapToStart", "tapToJump") for hero in HEROES]
        check(sorted(set(skeleton["skins"]) - {"default"}) == sorted(skins), "Tiku_tutorial skins")
        keys = {skin: {slot: sorted(a) for slot, a in skeleton["skins"].get(skin, {}).items()} for skin in skins}
        check(all(k == keys[skins[0]] for k in keys.values()), "Tiku_tutorial skins differ in attachment keys")
        check_durations("Tiku_tutorial", skeleton, {"tutorial": (0.3, 5)})
        end = animation_end(skeleton["animations"].get("tutorial", {}))
        for skin in skins:
            for step in range(0, 21):
                left, top, right, bottom = pose.bounds(skin, "tutorial", end * step / 20)
                check(left >= 0 and top >= 0 and right <= 540,
                      "tap hint %s at %.2f s spans %.0f..%.0f x %.0f.." % (skin, end * step / 20, left, right, top))
        check_hint_words(app, skins)


# The room, in sprite pixels, that a hint's words leave on each side inside
# their bubble's dark inside.
HINT_MARGIN = 12


def ink_columns(image, x0, x1, rows, is_ink):
    """The first and last column of x0..x1 where is_ink holds on any of the
    rows, or None."""
    pixels = image.load()
    found = [x for x in range(x0, x1) if any(is_ink(pixels[x, y]) for y in rows)]
    return (found[0], found[-1]) if found else None


def check_hint_words(app, skins):
    """Each hint bubble's words (white) lie inside its dark inside, clear of
    the coloured border by HINT_MARGIN on both sides: read from the pixels
    of the bubble region on its page."""
    folder = os.path.join(app, "resources/spine")
    pages, regions = parse_atlas(os.path.join(folder, "Tiku_tutorial.atlas"))
    images = {page["name"]: Image.open(os.path.join(folder, page["name"])).convert("RGBA") for page in pages}
    for skin in skins:
        region = regions.get(skin + "/bubble")
        if not check(region is not None, "Tiku_tutorial has no region %s/bubble" % skin):
            continue
        x, y = region["xy"]
        w, h = region["size"]
        bubble = images[region["page"]].crop((x, y, x + w, y + h))
        pixels = bubble.load()
        # Below the words, in the middle: the dark inside.
        dark = pixels[w // 2, int(h * 0.75)]

        def is_word(p):
            return p[3] == 255 and min(p[:3]) >= 160

        def is_inside(p):
            return p[3] == 255 and sum(abs(a - b) for a, b in zip(p[:3], dark[:3])) <= 24

        word_rows = [row for row in range(h) if ink_columns(bubble, 0, w, [row], is_word)]
        if not check(word_rows, "hint %s: no words in its bubble" % skin):
            continue
        words = ink_columns(bubble, 0, w, word_rows, is_word)
        inside = ink_columns(bubble, 0, w, word_rows, is_inside)
        if not check(inside is not None, "hint %s: no dark inside beside its words" % skin):
            continue
        check(words[0] - inside[0] >= HINT_MARGIN and inside[1] - words[1] >= HINT_MARGIN,
              "hint %s: its words span columns %d..%d of a bubble whose inside spans %d..%d (%d clear needed)"
              % (skin, words[0], words[1], inside[0], inside[1], HINT_MARGIN))


# ---- layouts -----------------------------------------------------------------

WIDGETS = {"K4.Button", "K4.ButtonShrink", "K4.Switch", "K4.SwitchShrink", "K4.TiledSprite", "K4.Spine", "K4.Scale9"}
BUTTONS = {"K4.Button", "K4.ButtonShrink", "K4.Switch", "K4.SwitchShrink", "Tiku.LeaderboardButton"}
LABELS = {"K4TTF.Label", "Tiku.HighScoreLabel", "Tiku.ScoreLabel"}
GROUPS = {"K4.Node", "PIXI.DisplayObjectContainer"}
CLASSES = WIDGETS | BUTTONS | LABELS | GROUPS | {"PIXI.Sprite", "Tiku.SpineRandom"}
PLACEMENTS = {"K4GUI_absolute", "K4GUI_relative", "K4GUI_snap", "K4GUI_elastic"}


def walk(elements, parent=None):
    for element in elements:
        yield element, parent
        yield from walk(element.get("children", []), element)


class FontFit:
    """The font labels' fit: glyph scale k from the font's box width and
    typographic ascender; a label shows its text whole when the text's
    advance times k fits the box."""

    def __init__(self, app):
        from PIL import ImageFont
        path = os.path.join(app, "resources/fonts/SohoStd-Bold.otf")
        data = open(path, "rb").read()
        tables = otf_tables(data)
        head = tables["head"][0]
        self.units = struct.unpack(">H", data[head + 18:head + 20])[0]
        x_min, _, x_max, _ = struct.unpack(">hhhh", data[head + 36:head + 44])
        self.box_width = x_max - x_min
        self.ascender = struct.unpack(">h", data[tables["OS/2"][0] + 68:tables["OS/2"][0] + 70])[0]
        self.font = ImageFont.truetype(path, self.units)

    def fits(self, text, width, height):
        k = min(width / self.box_width, height / (1.025 * self.ascender))
        return self.font.getlength(text) * k <= width


def check_layout(app, stem, fit, skeletons):
    document = load_json(os.path.join(app, "resources/gui", stem + ".json"))
    sheet, _ = load_sheet(app, stem)
    if document is None or sheet is None:
        return {}
    check(document.get("export-name") == stem, "%s: export-name is %r" % (stem, document.get("export-name")))
    export = document.get("export-rect", {})
    check((export.get("width"), export.get("height")) == (1080, 1920), "%s: export rect is not 1080x1920" % stem)
    elements = list(walk(document.get("layout", [])))
    names = [element["name"] for element, _ in elements]
    check(len(names) == len(set(names)), "%s: element names repeat" % stem)
    by_name = {element["name"]: element for element, _ in elements}
    for element, parent in elements:
        name, cls = element.get("name"), element.get("class")
        where = "%s/%s" % (stem, name)
        check(cls in CLASSES, "%s: unknown class %s" % (where, cls))
        r = element.get("rect", {})
        check(all(isinstance(r.get(k), (int, float)) for k in ("x", "y", "width", "height")), "%s: bad rect" % where)
        check(r["x"] >= 0 and r["y"] >= 0 and r["x"] + r["width"] <= 1080 and r["y"] + r["height"] <= 1920,
              "%s lies outside the design" % where)
        if parent:
            pr = parent["rect"]
            check(pr["x"] <= r["x"] and pr["y"] <= r["y"] and r["x"] + r["width"] <= pr["x"] + pr["width"]
                  and r["y"] + r["height"] <= pr["y"] + pr["height"], "%s lies outside its group" % where)
        check(element.get("horizontalPosition") in PLACEMENTS and element.get("verticalPosition") in PLACEMENTS,
              "%s: placement rules" % where)
        misc = element.get("misc") or {}
        if cls in ("PIXI.Sprite", "K4.Scale9"):
            frame = (element.get("id") or name) + ".png"
            size = frame_size(sheet, frame)
            if size and cls == "PIXI.Sprite":
                check(abs(size[0] / size[1] - r["width"] / r["height"]) < 0.02,
                      "%s: frame %s has another shape than its rect" % (where, frame))
        if cls == "K4.TiledSprite":
            tiles = misc.get("tiles") or []
            check(tiles and all(tile in sheet["frames"] for tile in tiles), "%s: tiles %s" % (where, tiles))
        if cls in LABELS:
            layer = (element.get("properties") or {}).get("textKey")
            if not check(isinstance(layer, dict), "%s: a label without a text layer" % where):
                continue
            style = layer.get("textStyleRange", [{}])[0].get("textStyle", {})
            check(style.get("fontPostScriptName") == "SohoStd-Bold" and style.get("fontTechnology") == 0
                  and style.get("size", 0) > 0, "%s: font style %s" % (where, style))
            if cls == "K4TTF.Label":
                # With the default callbacks a static label shows its name.
                check(layer.get("textKey") == name, "%s shows %r, its text is %r" % (where, name, layer.get("textKey")))
            shown = name if cls == "K4TTF.Label" else "000"
            check(fit.fits(shown, r["width"], r["height"]), "%s: %r does not fit its box" % (where, shown))
        if cls in BUTTONS:
            children = [child["name"] for child in element.get("children", [])]
            check(children, "%s: a button without a look" % where)
            for option in ("activeState", "inactiveState", "onState", "offState"):
                if option in misc:
                    check(misc[option] in children, "%s: %s %s is not one of its children" % (where, option, misc[option]))
            action = misc.get("action")
            if action:
                check(action.get("name") in ("PushLayoutScene", "ReplaceLayoutScene", "PopLayoutScene", "PostEvent"),
                      "%s: action %s" % (where, action))
                if action.get("name") in ("PushLayoutScene", "ReplaceLayoutScene"):
                    check(os.path.isfile(os.path.join(app, action.get("filePath", ""))) and action.get("sceneName"),
                          "%s: action opens %s" % (where, action.get("filePath")))
        if cls in ("K4.Switch", "K4.SwitchShrink"):
            check("onState" in misc and "offState" in misc and misc.get("tracking"), "%s: switch options" % where)
        if cls in ("K4.Spine", "Tiku.SpineRandom"):
            path = element.get("id") or name + ".json"
            skeleton = skeletons.get(path)
            if not check(skeleton is not None, "%s: skeleton %s" % (where, path)):
                continue
            wanted_skins = misc.get("availableSkins", []) + [misc.get("defaultSkin")] if misc.get("defaultSkin") else misc.get("availableSkins", [])
            check(all(skin in skeleton["skins"] for skin in wanted_skins), "%s: skins %s" % (where, wanted_skins))
            # Without a default skin the importer would measure a skeleton
            # whose skinned parts are not attached yet.
            check(misc.get("defaultSkin") or len(skeleton["skins"]) == 1, "%s: no defaultSkin" % where)
            animations = (misc.get("availableAnimations") or []) + [misc.get("defaultAnimation")]
            check(all(a in skeleton["animations"] for a in animations), "%s: animations %s" % (where, animations))
    # Every sprite sheet frame is used by the layout.
    used = {(e.get("id") or e["name"]) + ".png" for e, _ in elements if e["class"] in ("PIXI.Sprite", "K4.Scale9")}
    used |= {tile for e, _ in elements for tile in ((e.get("misc") or {}).get("tiles") or [])}
    check(set(sheet["frames"]) == used, "%s: unused or missing frames %s" % (stem, set(sheet["frames"]) ^ used))
    return by_name


def find(elements, cls=None, **misc):
    for element in elements.values():
        if cls and element["class"] != cls:
            continue
        options = element.get("misc") or {}
        if all(options.get(k) == v for k, v in misc.items()):
            return element
    return None


def check_layouts(app):
    fit = FontFit(app)
    skeletons = {}
    for stem in ("Tiku_menu", "GameOver_tiku"):
        path = os.path.join(app, "resources/spine", stem + ".json")
        if os.path.isfile(path):
            skeletons["resources/spine/%s.json" % stem] = json.load(open(path))
    menu = check_layout(app, "Tiku_menu", fit, skeletons)
    settings = check_layout(app, "Tiku_settings", fit, skeletons)
    game_over = check_layout(app, "Tiku_gameOver", fit, skeletons)
    start = {"name": "PostEvent", "eventName": "StartGame", "eventContent": None}
    leaderboards = {"name": "PostEvent", "eventName": "ShowLeaderboards", "eventContent": None}
    for stem, elements in (("menu", menu), ("game over", game_over)):
        check(find(elements, action=start), "%s: no button posts StartGame" % stem)
        check(find(elements, "Tiku.LeaderboardButton", action=leaderboards), "%s: no leaderboard button" % stem)
        check(find(elements, "Tiku.HighScoreLabel"), "%s: no best-score label" % stem)
        for icon in ("Menu_bestScore_icon", "Menu_new_bestScore_icon"):
            check(icon in elements, "%s: no %s" % (stem, icon))
    spine = find(menu, "Tiku.SpineRandom", availableSkins=HEROES)
    check(spine and spine.get("id") == "resources/spine/Tiku_menu.json", "menu: no random-skin hero")
    check(find(menu, action={"name": "PushLayoutScene", "filePath": "resources/gui/Tiku_settings.json",
                             "sceneName": "Settings"}), "menu: no settings button")
    ads = settings.get("RemoveAdsButton")
    check(ads and ads["class"] in ("K4.Switch", "K4.SwitchShrink")
          and ads["misc"].get("tracking") == "global.showAdsDummy", "settings: RemoveAdsButton")
    for variable in ("global.shouldPlayMusic", "global.shouldPlaySFX"):
        switch = find(settings, tracking=variable)
        check(switch and switch["class"] in ("K4.Switch", "K4.SwitchShrink"), "settings: no switch for %s" % variable)
    check(find(settings, action={"name": "PopLayoutScene"}), "settings: no back button")
    home = game_over.get("HomeButton")
    check(home and (home.get("misc") or {}).get("action", {}).get("filePath") == "resources/gui/Tiku_menu.json",
          "game over: HomeButton does not lead to the menu")
    check(find(game_over, "Tiku.ScoreLabel"), "game over: no score label")
    spine = find(game_over, "Tiku.SpineRandom", availableSkins=HEROES)
    check(spine and spine.get("id") == "resources/spine/GameOver_tiku.json", "game over: no random-skin hero")
    used = {e["class"] for layout in (menu, settings, game_over) for e in layout.values()}
    check(WIDGETS <= used, "layouts never use %s" % (WIDGETS - used))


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
    check_skeletons(args.app)
    check_layouts(args.app)
    check_tree(args.app)
    if args.generator:
        check_same_bytes(args.app, args.generator, args.font)
    for failure in FAILURES:
        print("FAIL:", failure)
    print("%d passed, %d failed" % (CHECKS[0] - len(FAILURES), len(FAILURES)))
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
