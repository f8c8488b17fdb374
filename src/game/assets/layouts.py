"""The menu, settings and game-over layouts (1080 x 1920 designs that the
layout importer fits to the screen) and the sprite sheet of each."""

import math
import os
import struct

from art import Canvas, HERO_SKINS, game_font, write_json, write_sprite_sheet
import art

EXPORT = (1080, 1920)
FONT_STEM = "SohoStd-Bold"
SKIN_NAMES = [name for name, _, _ in HERO_SKINS]


# ---- label boxes -------------------------------------------------------------

class FontMetrics:
    """What the font labels fit text with: the head table's box width and the
    OS/2 typographic ascender, and the text's advance in font units."""

    def __init__(self, path):
        data = open(path, "rb").read()
        count = struct.unpack(">H", data[4:6])[0]
        tables = {}
        for i in range(count):
            tag, _, offset, _ = struct.unpack(">4sIII", data[12 + 16 * i:28 + 16 * i])
            tables[tag] = offset
        head = tables[b"head"]
        self.units = struct.unpack(">H", data[head + 18:head + 20])[0]
        x_min, _, x_max, _ = struct.unpack(">hhhh", data[head + 36:head + 44])
        self.box_width = x_max - x_min
        self.ascender = struct.unpack(">h", data[tables[b"OS/2"] + 68:tables[b"OS/2"] + 70])[0]
        self.font = game_font(self.units)

    def box_for(self, text, height):
        """The narrowest box of that height in which the label shows the
        text whole (labels fit the font's widest glyph box, not the text)."""
        k = height / (1.025 * self.ascender)
        width = max(self.font.getlength(text), self.box_width) * k
        return int(math.ceil(width)) + 8


METRICS = None


# ---- elements ----------------------------------------------------------------

def rect(x, y, w, h):
    return {"x": x, "y": y, "width": w, "height": h}


def element(cls, name, box, element_id=None, children=None, misc=None, properties=None,
            placement="K4GUI_relative", relative_scale=True, vertical=None, vertical_snap=None):
    """`vertical` (with `vertical_snap` for "K4GUI_snap") overrides the
    vertical placement rule."""
    out = {"class": cls, "name": name}
    if element_id:
        out["id"] = element_id
    out["rect"] = rect(*box)
    out["maintainRelativeScale"] = relative_scale
    out["horizontalPosition"] = placement
    out["verticalPosition"] = vertical or placement
    if vertical_snap:
        out["verticalSnapTo"] = vertical_snap
    if children is not None:
        out["children"] = children
    if misc is not None:
        out["misc"] = misc
    if properties is not None:
        out["properties"] = properties
    return out


def label(cls, name, text, centre_x, top, height, size=None):
    """A font label whose box fits `text`; static labels show their element
    name, so their name is their text."""
    width = METRICS.box_for(text, height)
    properties = {"textKey": {
        "textKey": text,
        "transform": {"xx": "1", "yy": "1"},
        "textStyleRange": [{"textStyle": {"fontPostScriptName": FONT_STEM, "fontTechnology": 0,
                                          "size": size or int(round(height * 0.9))}}],
        "paragraphStyleRange": [{"paragraphStyle": {"align": "center"}}],
    }}
    return element(cls, name, (int(centre_x - width / 2), top, width, height), properties=properties)


def static_label(text, centre_x, top, height):
    return label("K4TTF.Label", text, text, centre_x, top, height)


def sprite(name, box, element_id=None, **placement):
    return element("PIXI.Sprite", name, box, element_id=element_id, **placement)


# Placement over screens of every shape. Horizontally everything follows the
# preferred scale (the width's), so only the vertical rules differ. Titles
# keep their distance from the top, below the ad banner's band (at most 50
# points: 170 design units at 320 points wide); the hero stretches with the
# screen's height between the title and what is below it; panels and
# buttons are placed by their centres, each panel with its content as one
# group so that nothing inside moves against it. On a 4:3 screen the height
# shrinks a third faster than the scale, which the spacing below allows for.
TITLE = {"vertical": "K4GUI_snap", "vertical_snap": "K4GUI_top"}
HERO = {"vertical": "K4GUI_elastic"}

# The menu hero is fitted by its first pose, and its idle and wave
# animations lift it by up to a fiftieth of its height; nothing moves below
# its feet. Its rectangle leaves room for that on the shortest screens, 4:3,
# where the elastic hero's edges come to three quarters of their design
# places in units of the preferred scale while the title keeps its own: the
# hero's top at 450 against the title's bottom at 430 leaves 20, of which
# the poses take 8; its feet at 810 stand 11 above the score panel, which is
# placed by its centre (926, less half its height, 105). At 768 x 1024 the
# title ends at 304 points, the hero reaches 314.6 in its highest pose and
# its feet stand at 576, 7 points above the panel.
MENU_HERO_BOX = (340, 600, 400, 480)


def group(name, box, children):
    return element("PIXI.DisplayObjectContainer", name, box, children=children)


def post_event(event):
    return {"name": "PostEvent", "eventName": event, "eventContent": None}


def button(cls, name, box, look, action=None, **options):
    misc = dict(options)
    if action:
        misc["action"] = action
    return element(cls, name, box, children=look, misc=misc)


def layout(name, elements):
    return {"export-name": name, "export-rect": {"x": 0, "y": 0, "width": EXPORT[0], "height": EXPORT[1]},
            "layout": elements}


# ---- art -------------------------------------------------------------------------

def brick_tile(base, mortar, variant):
    """A 216 x 216 wall tile of four courses in running bond. The bricks of
    the odd courses that the tile's edges cut in half join the halves of the
    next tile, whichever variant it is: their shade depends on the course
    only, so that no brick shows two tones."""
    c = Canvas(216, 216, background=mortar + (255,))
    shades = [base, tuple(min(255, v + 10) for v in base), tuple(max(0, v - 10) for v in base)]
    for row in range(4):
        offset = 0 if row % 2 == 0 else -54
        for col in range(3):
            x = offset + col * 108
            crosses_edge = row % 2 and col != 1
            shade = shades[row % 3] if crosses_edge else shades[(row + col + variant) % 3]
            c.rounded(x + 2, row * 54 + 2, x + 106, row * 54 + 52, 3, shade)
    return c.finish()


def round_button(size, colour, dark, draw_icon):
    c = Canvas(*size)
    w, h = size
    radius = min(w, h) * 0.28
    c.rounded(0, 8, w, h, radius, dark)
    c.rounded(0, 0, w, h - 8, radius, colour)
    c.rounded(10, 8, w - 10, (h - 8) * 0.45, radius * 0.7, tuple(min(255, v + 30) for v in art.rgba(colour)[:3]) + (90,))
    draw_icon(c, w, h - 8)
    return c.finish()


def play_icon(c, w, h):
    c.polygon([(w * 0.16, h * 0.28), (w * 0.16, h * 0.72), (w * 0.3, h * 0.5)], "white")
    c.text(w * 0.6, h * 0.52, "PLAY", h * 0.48, "white")


def retry_icon(c, w, h):
    r = h * 0.28
    c.ring(w / 2 - r, h / 2 - r, w / 2 + r, h / 2 + r, h * 0.1, "white")
    c.rect(w / 2 - r * 0.2, h / 2 - r * 1.1, w / 2 + r * 1.1, h / 2, "green")
    c.polygon([(w / 2 + r * 0.05, h / 2 - r * 1.25), (w / 2 + r * 0.05, h / 2 - r * 0.35),
               (w / 2 + r * 0.65, h / 2 - r * 0.8)], "white")


def podium_icon(c, w, h):
    for i, (x, top) in enumerate(((0.2, 0.52), (0.4, 0.3), (0.6, 0.44))):
        c.rect(w * x, h * top, w * (x + 0.2), h * 0.78, "white")
    c.text(w * 0.5, h * 0.18, "1", h * 0.22, "white")


def gear_icon(c, w, h):
    cx, cy, r = w / 2, h / 2, min(w, h) * 0.3
    for i in range(8):
        a = i * math.pi / 4
        c.line([(cx, cy), (cx + math.cos(a) * r * 1.15, cy + math.sin(a) * r * 1.15)], r * 0.45, "white")
    c.ellipse(cx - r, cy - r, cx + r, cy + r, "white")
    c.ellipse(cx - r * 0.4, cy - r * 0.4, cx + r * 0.4, cy + r * 0.4, "night")


def home_icon(c, w, h):
    c.polygon([(w * 0.5, h * 0.2), (w * 0.8, h * 0.48), (w * 0.2, h * 0.48)], "white")
    c.rect(w * 0.28, h * 0.46, w * 0.72, h * 0.78, "white")
    c.rect(w * 0.44, h * 0.58, w * 0.56, h * 0.78, "red")


def back_icon(c, w, h):
    c.polygon([(w * 0.14, h * 0.5), (w * 0.34, h * 0.26), (w * 0.34, h * 0.74)], "white")
    c.text(w * 0.64, h * 0.52, "BACK", h * 0.34, "white")


def backdrop(size, fill):
    c = Canvas(*size)
    c.rect(0, 0, size[0], size[1], fill)
    return c.finish()


def panel(size, fill, border):
    c = Canvas(*size)
    w, h = size
    c.rounded(0, 0, w, h, 40, border)
    c.rounded(8, 8, w - 8, h - 8, 32, fill)
    return c.finish()


def best_icon():
    c = Canvas(96, 96)
    c.rounded(28, 70, 68, 92, 6, "gold_dark")
    c.rect(42, 54, 54, 72, "gold_dark")
    c.ring(4, 14, 34, 44, 7, "gold")
    c.ring(62, 14, 92, 44, 7, "gold")
    c.rounded(20, 4, 76, 60, 24, "gold")
    c.text(48, 30, "1", 34, "gold_dark")
    return c.finish()


def new_best_icon():
    c = Canvas(96, 96)
    points = []
    for i in range(10):
        a = -math.pi / 2 + i * math.pi / 5
        r = 46 if i % 2 == 0 else 22
        points.append((48 + math.cos(a) * r, 50 + math.sin(a) * r))
    c.polygon(points, "gold")
    c.rounded(8, 60, 88, 88, 8, "red")
    c.text(48, 74, "NEW", 24, "white")
    return c.finish()


def title(text, size, colour):
    w, h = size
    c = Canvas(w, h)
    c.text(w / 2, h / 2, text, h * 0.78, colour, outline="ink", outline_width=h * 0.05)
    return c.finish()


def switch_look(on):
    c = Canvas(200, 120)
    c.rounded(0, 10, 200, 110, 50, "green" if on else "grey")
    c.rounded(6, 16, 194, 104, 44, "green_dark" if on else "grey_dark")
    knob_x = 140 if on else 60
    c.ellipse(knob_x - 50, 10, knob_x + 50, 110, "white")
    c.text(60 if on else 140, 60, "ON" if on else "OFF", 34, "white")
    return c.finish()


# ---- the three layouts -----------------------------------------------------------

def menu():
    frames = {
        "Menu_bg_tile_01.png": brick_tile((58, 66, 98), (40, 46, 70), 0),
        "Menu_bg_tile_02.png": brick_tile((58, 66, 98), (40, 46, 70), 1),
        "Menu_bg_tile_03.png": brick_tile((58, 66, 98), (40, 46, 70), 2),
        "Menu_title.png": title("TIKU", (700, 260), "orange"),
        "Menu_score_panel.png": panel((120, 120), "ink", "gold"),
        "Menu_bestScore_icon.png": best_icon(),
        "Menu_new_bestScore_icon.png": new_best_icon(),
        "Menu_play_button.png": round_button((400, 170), "green", "green_dark", play_icon),
        "Menu_leaderboard_button.png": round_button((170, 170), "orange", "orange_dark", podium_icon),
        "Menu_leaderboard_button_off.png": round_button((170, 170), "grey", "grey_dark", podium_icon),
        "Menu_settings_button.png": round_button((170, 170), "night_light", "ink", gear_icon),
    }
    elements = [
        element("K4.TiledSprite", "Menu_background", (0, 0, 1080, 1920), placement="K4GUI_elastic",
                misc={"direction": "horizontal", "tiles": ["Menu_bg_tile_01.png", "Menu_bg_tile_02.png",
                                                           "Menu_bg_tile_03.png"]}),
        sprite("Menu_title", (190, 170, 700, 260), **TITLE),
        element("Tiku.SpineRandom", "Menu_character", MENU_HERO_BOX, element_id="resources/spine/Tiku_menu.json",
                misc={"availableSkins": SKIN_NAMES, "availableAnimations": ["Idle", "Wave"],
                      "defaultAnimation": "Idle", "defaultSkin": SKIN_NAMES[0],
                      "loadSavedSkin": False, "deleteSavedSkin": False}, **HERO),
        group("Menu_score", (290, 1130, 500, 210), [
            element("K4.Scale9", "Menu_score_panel", (290, 1130, 500, 210),
                    misc={"centerRect": {"x": 44, "y": 44, "width": 32, "height": 32}}),
            sprite("Menu_bestScore_icon", (318, 1188, 96, 96)),
            sprite("Menu_new_bestScore_icon", (318, 1188, 96, 96)),
            static_label("BEST", 580, 1150, 60),
            label("Tiku.HighScoreLabel", "BestScoreLabel", "000", 580, 1220, 100),
        ]),
        button("K4.ButtonShrink", "PlayButton", (340, 1420, 400, 170), [sprite("Menu_play_button", (340, 1420, 400, 170))],
               action=post_event("StartGame"), shrinkScale=0.9),
        button("Tiku.LeaderboardButton", "LeaderboardButton", (200, 1660, 170, 170),
               [sprite("Menu_leaderboard_button", (200, 1660, 170, 170)),
                sprite("Menu_leaderboard_button_off", (200, 1660, 170, 170))],
               action=post_event("ShowLeaderboards"),
               activeState="Menu_leaderboard_button", inactiveState="Menu_leaderboard_button_off"),
        button("K4.Button", "SettingsButton", (710, 1660, 170, 170), [sprite("Menu_settings_button", (710, 1660, 170, 170))],
               action={"name": "PushLayoutScene", "filePath": "resources/gui/Tiku_settings.json",
                       "sceneName": "Settings"}),
    ]
    return layout("Tiku_menu", elements), frames


def settings():
    frames = {
        "Settings_background.png": backdrop((64, 64), "night"),
        "Settings_panel.png": panel((128, 128), "ink", "orange"),
        "Settings_switch_on.png": switch_look(True),
        "Settings_switch_off.png": switch_look(False),
        "Settings_back_button.png": round_button((300, 150), "red", "red_dark", back_icon),
    }

    def switch(cls, name, top, stem, tracking):
        box = (660, top, 200, 120)
        return button(cls, name, box, [sprite(stem + "_on", box, "Settings_switch_on"),
                                       sprite(stem + "_off", box, "Settings_switch_off")],
                      onState=stem + "_on", offState=stem + "_off", tracking=tracking)

    rows = [
        static_label("MUSIC", 400, 580, 80),
        switch("K4.SwitchShrink", "MusicSwitch", 560, "Settings_music", "global.shouldPlayMusic"),
        static_label("SOUND", 400, 760, 80),
        switch("K4.Switch", "SFXSwitch", 740, "Settings_sfx", "global.shouldPlaySFX"),
        static_label("ADS", 400, 940, 80),
        switch("K4.Switch", "RemoveAdsButton", 920, "Settings_ads", "global.showAdsDummy"),
    ]
    elements = [
        element("K4.Scale9", "Settings_background", (0, 0, 1080, 1920), placement="K4GUI_elastic",
                misc={"arbitraryScale": True, "arbitraryLook": True,
                      "centerRect": {"x": 24, "y": 24, "width": 16, "height": 16}}),
        group("Settings_content", (140, 340, 800, 1230), [
            element("K4.Scale9", "Settings_panel", (140, 340, 800, 1020),
                    misc={"centerRect": {"x": 48, "y": 48, "width": 32, "height": 32}}),
            static_label("SETTINGS", 540, 380, 110),
            element("K4.Node", "Settings_rows", (200, 540, 680, 520), children=rows),
            element("K4.Spine", "Settings_character", (440, 1080, 200, 260),
                    element_id="resources/spine/Tiku_menu.json",
                    misc={"defaultAnimation": "Wave", "defaultSkin": SKIN_NAMES[0], "timeScale": 1}),
            button("K4.ButtonShrink", "BackButton", (390, 1420, 300, 150),
                   [sprite("Settings_back_button", (390, 1420, 300, 150))], action={"name": "PopLayoutScene"}),
        ]),
    ]
    return layout("Tiku_settings", elements), frames


def game_over():
    frames = {
        "GameOver_bg_tile_01.png": brick_tile((96, 52, 58), (60, 34, 40), 0),
        "GameOver_bg_tile_02.png": brick_tile((96, 52, 58), (60, 34, 40), 1),
        "GameOver_title.png": title("BUSTED!", (760, 200), "red"),
        "GameOver_panel.png": panel((120, 120), "ink", "gold"),
        "Menu_bestScore_icon.png": best_icon(),
        "Menu_new_bestScore_icon.png": new_best_icon(),
        "GameOver_home_button.png": round_button((200, 200), "night_light", "ink", home_icon),
        "GameOver_retry_button.png": round_button((300, 200), "green", "green_dark", retry_icon),
        "GameOver_leaderboard_button.png": round_button((200, 200), "orange", "orange_dark", podium_icon),
        "GameOver_leaderboard_button_off.png": round_button((200, 200), "grey", "grey_dark", podium_icon),
    }
    buttons = [
        button("K4.ButtonShrink", "HomeButton", (150, 1460, 200, 200), [sprite("GameOver_home_button", (150, 1460, 200, 200))],
               action={"name": "ReplaceLayoutScene", "filePath": "resources/gui/Tiku_menu.json",
                       "sceneName": "MainMenu"}),
        button("K4.ButtonShrink", "RetryButton", (390, 1460, 300, 200), [sprite("GameOver_retry_button", (390, 1460, 300, 200))],
               action=post_event("StartGame")),
        button("Tiku.LeaderboardButton", "LeaderboardButton", (730, 1460, 200, 200),
               [sprite("GameOver_leaderboard_button", (730, 1460, 200, 200)),
                sprite("GameOver_leaderboard_button_off", (730, 1460, 200, 200))],
               action=post_event("ShowLeaderboards"),
               activeState="GameOver_leaderboard_button", inactiveState="GameOver_leaderboard_button_off"),
    ]
    elements = [
        element("K4.TiledSprite", "GameOver_background", (0, 0, 1080, 1920), placement="K4GUI_elastic",
                misc={"direction": "horizontal", "tiles": ["GameOver_bg_tile_01.png", "GameOver_bg_tile_02.png"]}),
        sprite("GameOver_title", (160, 170, 760, 200), **TITLE),
        element("Tiku.SpineRandom", "GameOver_character", (370, 500, 340, 440),
                element_id="resources/spine/GameOver_tiku.json",
                misc={"availableSkins": SKIN_NAMES, "defaultAnimation": "Caught", "defaultSkin": SKIN_NAMES[0],
                      "loadSavedSkin": True, "deleteSavedSkin": True}, **HERO),
        group("GameOver_score", (190, 1000, 700, 340), [
            element("K4.Scale9", "GameOver_panel", (190, 1000, 700, 340),
                    misc={"centerRect": {"x": 44, "y": 44, "width": 32, "height": 32}}),
            static_label("SCORE", 365, 1020, 60),
            label("Tiku.ScoreLabel", "ScoreLabel", "000", 365, 1090, 110),
            static_label("BEST", 715, 1020, 60),
            label("Tiku.HighScoreLabel", "BestScoreLabel", "000", 715, 1090, 110),
            sprite("Menu_bestScore_icon", (667, 1215, 96, 96)),
            sprite("Menu_new_bestScore_icon", (667, 1215, 96, 96)),
        ]),
        element("PIXI.DisplayObjectContainer", "GameOver_buttons", (150, 1450, 780, 220), children=buttons),
    ]
    return layout("Tiku_gameOver", elements), frames


def generate(app, font_path):
    global METRICS
    METRICS = FontMetrics(font_path)
    gui = os.path.join(app, "resources", "gui")
    atlases = os.path.join(app, "resources", "graphics", "atlases")
    for make in (menu, settings, game_over):
        document, frames = make()
        name = document["export-name"]
        write_json(os.path.join(gui, name + ".json"), document)
        write_sprite_sheet(atlases, name, list(frames.items()))
