"""A small builder for skeleton files of the kind the scene-graph library's
skeletal runtime reads: bones, slots, skins keyed by name, region
attachments and animations, plus the same-stem ".atlas" text and its page.

Every coordinate given to the builder is in screen pixels with y pointing
down; the files use y up, as the runtime expects."""

import os

from art import pack, png_bytes, write_bytes, write_json


def _r(value):
    return round(value, 4) + 0.0 if isinstance(value, float) else value


class Skeleton:
    def __init__(self, stem):
        self.stem = stem
        self.bones = []
        self.bone_origin = {}  # bone name -> setup position on screen
        self.slots = []
        self.skins = {}
        self.regions = {}
        self.region_order = []
        self.animations = {}

    # -- structure ----------------------------------------------------------

    def bone(self, name, parent=None, x=0, y=0, scale=None):
        """A bone whose setup position is (x, y) on screen (absolute)."""
        entry = {"name": name}
        if parent:
            entry["parent"] = parent
            px, py = self.bone_origin[parent]
        else:
            px, py = 0, 0
        if x - px:
            entry["x"] = _r(x - px)
        if y - py:
            entry["y"] = _r(-(y - py))
        if scale:
            entry["scaleX"], entry["scaleY"] = scale
        self.bones.append(entry)
        self.bone_origin[name] = (x, y)

    def slot(self, name, bone, attachment, color="ffffffff"):
        self.slots.append({"name": name, "bone": bone, "color": color, "attachment": attachment})

    def region(self, name, image):
        if name in self.regions:
            if self.regions[name].tobytes() != image.tobytes():
                raise ValueError("region %s drawn twice differently" % name)
            return
        self.regions[name] = image
        self.region_order.append(name)

    def attach(self, skin, slot, key, region, image, cx, cy):
        """Puts `image` (region `region`) under `key` in `slot` of `skin`,
        centred at (cx, cy) on screen in the setup pose (absolute)."""
        if region == key:
            # The runtime swaps a slot's sprite only when the region name
            # differs from what it showed, and looks up skins by key.
            raise ValueError("region %s must differ from its key" % region)
        self.region(region, image)
        bone = next(s["bone"] for s in self.slots if s["name"] == slot)
        bx, by = self.bone_origin[bone]
        entry = {"name": region}
        if cx - bx:
            entry["x"] = _r(cx - bx)
        if cy - by:
            entry["y"] = _r(-(cy - by))
        entry["width"] = image.width
        entry["height"] = image.height
        self.skins.setdefault(skin, {}).setdefault(slot, {})[key] = entry

    # -- animations ---------------------------------------------------------

    def animation(self, name, duration, bones=None, slots=None):
        """bones: {bone: {"rotate": [(t, degrees ccw)], "translate": [(t, dx, dy)],
        "scale": [(t, sx, sy)]}}; slots: {slot: {"color": [(t, "rrggbbaa")],
        "attachment": [(t, key or None)]}}. Screen offsets; the last key of
        some timeline must fall on `duration`."""
        out = {}
        last = 0.0
        if bones:
            out["bones"] = {}
            for bone, channels in bones.items():
                entry = {}
                for channel, keys in channels.items():
                    if channel == "rotate":
                        entry[channel] = [{"time": _r(t), "angle": _r(a)} for t, a in keys]
                    elif channel == "translate":
                        entry[channel] = [{"time": _r(t), "x": _r(x), "y": _r(-y + 0.0)} for t, x, y in keys]
                    elif channel == "scale":
                        entry[channel] = [{"time": _r(t), "x": _r(x), "y": _r(y)} for t, x, y in keys]
                    else:
                        raise ValueError(channel)
                    last = max(last, max(k[0] for k in keys))
                out["bones"][bone] = entry
        if slots:
            out["slots"] = {}
            for slot, channels in slots.items():
                entry = {}
                for channel, keys in channels.items():
                    if channel == "color":
                        entry[channel] = [{"time": _r(t), "color": c} for t, c in keys]
                    elif channel == "attachment":
                        entry[channel] = [{"time": _r(t), "name": n} for t, n in keys]
                    else:
                        raise ValueError(channel)
                    last = max(last, max(k[0] for k in keys))
                out["slots"][slot] = entry
        if abs(last - duration) > 1e-6:
            raise ValueError("%s.%s ends at %s, not %s" % (self.stem, name, last, duration))
        self.animations[name] = out

    # -- files --------------------------------------------------------------

    def write(self, folder):
        named = [(name, self.regions[name]) for name in self.region_order]
        page, placed = pack(named, page_width=512)
        lines = ["", self.stem + ".png", "size: %d,%d" % page.size, "format: RGBA8888",
                 "filter: Linear,Linear", "repeat: none"]
        for region in placed:
            lines += [region.name, "  rotate: false", "  xy: %d, %d" % (region.x, region.y),
                      "  size: %d, %d" % (region.width, region.height),
                      "  orig: %d, %d" % (region.width, region.height),
                      "  offset: 0, 0", "  index: -1"]
        write_bytes(os.path.join(folder, self.stem + ".atlas"), ("\n".join(lines) + "\n").encode("ascii"))
        write_bytes(os.path.join(folder, self.stem + ".png"), png_bytes(page))
        document = {
            "skeleton": {"hash": self.stem, "spine": "2.1.27"},
            "bones": self.bones,
            "ik": [],
            "slots": self.slots,
            "skins": self.skins,
            "events": {},
            "animations": self.animations,
        }
        write_json(os.path.join(folder, self.stem + ".json"), document)
