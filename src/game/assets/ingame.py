"""The game scene's sprite sheet: ladder pieces, wall bricks and the jump
counter's decorations."""

import os

import art
from art import Canvas, write_sprite_sheet

# Every ladder piece is 214 x 75 with its rung bar on rows 29 to 45: the game
# stands the hero's feet on y + floor(29 s) + k floor(75 s), so the drawn
# rungs must sit exactly there.
LADDER_SIZE = (214, 75)
RUNG_TOP = 29
RUNG_ROWS = 17
RAIL_WIDTH = 34
LEFT_RAIL = (6, 6 + RAIL_WIDTH)
RIGHT_RAIL = (214 - 6 - RAIL_WIDTH, 214 - 6)

BRICK_SIZE = (216, 108)


def _rails(canvas, top, bottom, knots):
    for x0, x1 in (LEFT_RAIL, RIGHT_RAIL):
        canvas.rect(x0, top, x1, bottom, "wood")
        canvas.rect(x0, top, x0 + 7, bottom, "wood_light")
        canvas.rect(x1 - 6, top, x1, bottom, "wood_dark")
    for side, y in knots:
        x0, x1 = LEFT_RAIL if side == 0 else RIGHT_RAIL
        cx = (x0 + x1) / 2
        canvas.ellipse(cx - 6, y - 4, cx + 6, y + 4, "wood_dark")


def _rung(canvas, colour="wood_light", shade="wood", stripes=None):
    top, bottom = RUNG_TOP, RUNG_TOP + RUNG_ROWS
    canvas.rect(LEFT_RAIL[1], top, RIGHT_RAIL[0], bottom, colour)
    canvas.rect(LEFT_RAIL[1], bottom - 4, RIGHT_RAIL[0], bottom, shade)
    if stripes:
        for i in range(LEFT_RAIL[1] + 8, RIGHT_RAIL[0] - 8, 28):
            canvas.polygon([(i, top), (i + 12, top), (i + 4, bottom - 4), (i - 8, bottom - 4)], stripes)
    # Pegs where the rung enters the rails.
    for x in (LEFT_RAIL[1] - 10, RIGHT_RAIL[0] + 4):
        canvas.rect(x, top + 4, x + 6, bottom - 5, "wood_dark")


def ladder_piece(kind, knots=(), marked=False):
    width, height = LADDER_SIZE
    canvas = Canvas(width, height)
    if kind == "top":
        _rails(canvas, 10, height, knots)
        for x0, x1 in (LEFT_RAIL, RIGHT_RAIL):
            canvas.ellipse(x0, 2, x1, 18, "wood")
            canvas.ellipse(x0 + 4, 4, x1 - 8, 14, "wood_light")
    elif kind == "bottom":
        _rails(canvas, 0, height - 8, knots)
        for x0, x1 in (LEFT_RAIL, RIGHT_RAIL):
            canvas.rounded(x0 - 3, height - 14, x1 + 3, height, 4, "wood_dark")
    else:
        _rails(canvas, 0, height, knots)
    if marked:
        _rung(canvas, "gold", "gold_dark", stripes="red")
    else:
        _rung(canvas)
    return canvas.finish()


def brick_tile(variant):
    width, height = BRICK_SIZE
    canvas = Canvas(width, height, background=art.rgba("mortar"))
    shades = ["brick", "brick_light", "brick_dark", "brick", "brick_light"]
    main = shades[variant]
    half = height // 2
    # Running bond: one whole brick above, two half bricks below; tiles meet
    # with a 2-pixel mortar margin each, so joints are 4 pixels everywhere.
    # The half bricks join the halves of the next tile, whichever variant it
    # is, so they have one shade in every variant.
    canvas.rounded(2, 2, width - 2, half - 2, 3, main)
    canvas.rounded(-4, half + 2, width // 2 - 2, height - 2, 3, "brick")
    canvas.rounded(width // 2 + 2, half + 2, width + 4, height - 2, 3, "brick")
    canvas.rect(6, 6, width - 6, 11, "brick_light" if main != "brick_light" else "cream_dark")
    details = {
        1: lambda: canvas.line([(40, 14), (52, 26), (48, 40)], 3, "brick_dark"),
        2: lambda: canvas.ellipse(150, 70, 170, 84, "brick_light"),
        3: lambda: canvas.line([(140, 62), (150, 78), (166, 84), (172, 98)], 3, "brick_dark"),
        4: lambda: canvas.rect(180, 20, 200, 30, "brick_dark"),
    }
    if variant in details:
        details[variant]()
    return canvas.finish()


def underline():
    canvas = Canvas(240, 12)
    canvas.rounded(0, 0, 240, 12, 6, "white")
    return canvas.finish()


def handcuffs():
    canvas = Canvas(120, 100)
    for cx in (32, 88):
        canvas.ring(cx - 26, 30, cx + 26, 86, 9, "grey_dark")
        canvas.ring(cx - 24, 32, cx + 24, 84, 5, "white")
        canvas.rounded(cx - 10, 20, cx + 10, 36, 4, "grey_dark")
    for i, x in enumerate(range(44, 80, 10)):
        canvas.ring(x, 10 + (i % 2) * 4, x + 12, 22 + (i % 2) * 4, 3, "grey")
    return canvas.finish()


def frames():
    yield "inGame_ladder_topPart.png", ladder_piece("top", knots=[(1, 60)])
    yield "inGame_ladder_bottomPart.png", ladder_piece("bottom", knots=[(0, 14)])
    knot_sets = [[(0, 12)], [(1, 58)], [(0, 62), (1, 10)], []]
    for i, knots in enumerate(knot_sets, start=1):
        yield "inGame_ladder_middlePart_%02d.png" % i, ladder_piece("middle", knots=knots)
    yield "inGame_ladder_middlePart_06.png", ladder_piece("middle", marked=True)
    yield "inGame_ladder_bottomPart_02.png", ladder_piece("bottom", marked=True)
    for i in range(5):
        yield "Brick_%02d.png" % (i + 1), brick_tile(i)
    yield "inGame_jumpCounter_underline.png", underline()
    yield "inGame_jumpCounter_handcuffs.png", handcuffs()


def generate(app):
    folder = os.path.join(app, "resources", "graphics", "atlases")
    write_sprite_sheet(folder, "In_game", list(frames()))
