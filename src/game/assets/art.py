"""Drawing helpers shared by every asset family: the palette, supersampled
flat shapes, text from the game's font, and a deterministic atlas packer."""

import io
import json
import os

from PIL import Image, ImageDraw, ImageFont

# One palette for the whole game, so menus, world and characters match.
PALETTE = {
    "ink": (30, 35, 51),
    "night": (46, 58, 89),
    "night_light": (62, 76, 112),
    "cream": (244, 235, 221),
    "cream_dark": (222, 205, 180),
    "white": (242, 242, 242),
    "orange": (240, 138, 36),
    "orange_dark": (196, 104, 20),
    "green": (76, 175, 106),
    "green_dark": (52, 130, 78),
    "red": (217, 83, 79),
    "red_dark": (168, 58, 55),
    "gold": (242, 201, 76),
    "gold_dark": (204, 160, 40),
    "grey": (150, 155, 165),
    "grey_dark": (105, 110, 120),
    # The wall stays darker than the ladders and characters in front of it.
    "brick": (150, 72, 56),
    "brick_dark": (128, 60, 46),
    "brick_light": (166, 88, 70),
    "mortar": (172, 152, 132),
    "wood": (139, 90, 43),
    "wood_dark": (107, 66, 32),
    "wood_light": (200, 139, 74),
    "skin": (242, 201, 160),
    "police": (44, 62, 115),
    "police_dark": (30, 42, 79),
}

# The hero's four colour skins, in the order the game indexes them.
HERO_SKINS = [
    ("Tiku", (240, 138, 36), (196, 104, 20)),
    ("Meru", (47, 128, 237), (30, 92, 180)),
    ("Vever", (39, 174, 96), (25, 128, 68)),
    ("Vizu", (155, 81, 224), (112, 52, 170)),
]

SUPERSAMPLE = 4


def rgba(colour, alpha=255):
    """A palette name, an RGB triple or an RGBA quadruple as RGBA."""
    if isinstance(colour, str):
        colour = PALETTE[colour]
    if len(colour) == 4:
        return tuple(colour)
    return (colour[0], colour[1], colour[2], alpha)


class Canvas:
    """An RGBA drawing surface in sprite pixels, drawn four times larger and
    box-filtered down so that edges are smooth and edges on whole pixels stay
    exact (the ladder rungs depend on that)."""

    def __init__(self, width, height, background=(0, 0, 0, 0)):
        self.width = width
        self.height = height
        self.image = Image.new("RGBA", (width * SUPERSAMPLE, height * SUPERSAMPLE), background)
        self.draw = ImageDraw.Draw(self.image)

    @staticmethod
    def _box(x0, y0, x1, y1):
        s = SUPERSAMPLE
        return [round(x0 * s), round(y0 * s), round(x1 * s) - 1, round(y1 * s) - 1]

    def rect(self, x0, y0, x1, y1, colour):
        self.draw.rectangle(self._box(x0, y0, x1, y1), fill=rgba(colour))

    def rounded(self, x0, y0, x1, y1, radius, colour):
        fill = rgba(colour)
        self.draw.rounded_rectangle(self._box(x0, y0, x1, y1), radius=round(radius * SUPERSAMPLE), fill=fill)

    def ellipse(self, x0, y0, x1, y1, colour):
        fill = rgba(colour)
        self.draw.ellipse(self._box(x0, y0, x1, y1), fill=fill)

    def ring(self, x0, y0, x1, y1, width, colour):
        fill = rgba(colour)
        self.draw.ellipse(self._box(x0, y0, x1, y1), outline=fill, width=round(width * SUPERSAMPLE))

    def polygon(self, points, colour):
        fill = rgba(colour)
        self.draw.polygon([(round(x * SUPERSAMPLE), round(y * SUPERSAMPLE)) for x, y in points], fill=fill)

    def line(self, points, width, colour):
        fill = rgba(colour)
        self.draw.line([(round(x * SUPERSAMPLE), round(y * SUPERSAMPLE)) for x, y in points],
                       fill=fill, width=round(width * SUPERSAMPLE), joint="curve")

    def text(self, cx, cy, text, size, colour, outline=None, outline_width=0):
        """Centred text in the game's font; size is the em size in sprite pixels."""
        fill = rgba(colour)
        font = game_font(size * SUPERSAMPLE)
        kwargs = {}
        if outline is not None:
            kwargs = {"stroke_width": round(outline_width * SUPERSAMPLE),
                      "stroke_fill": rgba(outline)}
        self.draw.text((round(cx * SUPERSAMPLE), round(cy * SUPERSAMPLE)), text, font=font, fill=fill, anchor="mm", **kwargs)

    def finish(self):
        # Premultiplied resampling, so that transparent edges do not darken.
        small = self.image.convert("RGBa").resize((self.width, self.height), Image.BOX)
        return small.convert("RGBA")


_FONT_PATH = None


def set_font_path(path):
    global _FONT_PATH
    _FONT_PATH = path


def game_font(pixel_size):
    return ImageFont.truetype(_FONT_PATH, int(pixel_size))


def text_width(text, size):
    """The inked width of `text` as Canvas.text draws it at `size`, in sprite
    pixels."""
    left, _, right, _ = game_font(size * SUPERSAMPLE).getbbox(text, anchor="mm")
    return (right - left) / SUPERSAMPLE


def fitting_text_size(texts, width, largest):
    """The largest whole size up to `largest` at which each of `texts` is at
    most `width` sprite pixels wide, so that texts drawn side by side in one
    design share one size."""
    size = largest
    while size > 1 and any(text_width(text, size) > width for text in texts):
        size -= 1
    return size


def png_bytes(image):
    out = io.BytesIO()
    # No metadata and a fixed compression level: the same pixels give the same bytes.
    image.save(out, format="PNG", optimize=False, compress_level=9)
    return out.getvalue()


def write_bytes(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def json_text(value):
    # ASCII, no byte-order mark, starting with "{" (the layout importer checks).
    return (json.dumps(value, indent=1, ensure_ascii=True) + "\n").encode("ascii")


def write_json(path, value):
    write_bytes(path, json_text(value))


class PackedRegion:
    def __init__(self, name, image, x, y):
        self.name = name
        self.image = image
        self.x = x
        self.y = y

    @property
    def width(self):
        return self.image.width

    @property
    def height(self):
        return self.image.height


def pack(named_images, page_width=1024, padding=2):
    """Shelf packing, tallest first (ties by name), into one page whose height
    is the next power of two. Returns (page image, regions in input order).
    Each region's edge pixels are repeated into the padding around it:
    drawn scaled with linear filtering, a region samples up to half a pixel
    beyond its edge, which would otherwise blend in its neighbour or the
    page's transparent background (grey bands along a stretched sky, seams
    between wall tiles)."""
    if padding < 2:
        raise ValueError("regions need 2 pixels of padding for their repeated edges")
    order = sorted(range(len(named_images)),
                   key=lambda i: (-named_images[i][1].height, named_images[i][0]))
    widest = max(image.width for _, image in named_images)
    while page_width < widest + 2 * padding:
        page_width *= 2
    placed = {}
    x, y, shelf = padding, padding, 0
    for i in order:
        name, image = named_images[i]
        if x + image.width + padding > page_width:
            x, y = padding, y + shelf + padding
            shelf = 0
        placed[i] = PackedRegion(name, image, x, y)
        x += image.width + padding
        shelf = max(shelf, image.height)
    height = 1
    while height < y + shelf + padding:
        height *= 2
    page = Image.new("RGBA", (page_width, height), (0, 0, 0, 0))
    for region in placed.values():
        page.paste(region.image, (region.x, region.y))
        extrude(page, region)
    return page, [placed[i] for i in range(len(named_images))]


def extrude(page, region):
    """Repeats the region's outermost pixels one pixel outwards, corners
    included."""
    x, y, w, h = region.x, region.y, region.width, region.height
    page.paste(region.image.crop((0, 0, 1, h)), (x - 1, y))
    page.paste(region.image.crop((w - 1, 0, w, h)), (x + w, y))
    page.paste(page.crop((x - 1, y, x + w + 1, y + 1)), (x - 1, y - 1))
    page.paste(page.crop((x - 1, y + h - 1, x + w + 1, y + h)), (x - 1, y + h))


def write_sprite_sheet(folder, stem, named_images):
    """A sprite sheet of the scene-graph library's JSON kind: a `frames` object
    (unrotated, untrimmed) and `meta.image` relative to the JSON file."""
    names = [name for name, _ in named_images]
    if len(set(names)) != len(names):
        raise ValueError("duplicate frame in %s" % stem)
    page, regions = pack(named_images)
    frames = {}
    for region in regions:
        frames[region.name] = {
            "frame": {"x": region.x, "y": region.y, "w": region.width, "h": region.height},
            "rotated": False,
            "trimmed": False,
            "spriteSourceSize": {"x": 0, "y": 0, "w": region.width, "h": region.height},
            "sourceSize": {"w": region.width, "h": region.height},
        }
    document = {
        "frames": frames,
        "meta": {
            "app": "tiku asset generator",
            "version": "1.0",
            "image": stem + ".png",
            "format": "RGBA8888",
            "size": {"w": page.width, "h": page.height},
            "scale": "1",
        },
    }
    write_json(os.path.join(folder, stem + ".json"), document)
    write_bytes(os.path.join(folder, stem + ".png"), png_bytes(page))
