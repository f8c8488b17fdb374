"""The game's skeletons: the maker's logo, the title intro, the hero in the
menu, in the game and on the game-over screen, the police officer, and the
tap hint."""

import os

import art
from art import Canvas, HERO_SKINS, PALETTE
from skeleton import Skeleton

T = 1 / 1.5  # one rung of the climbing animation at time scale 1
CROUCH = 0.5666666666666667  # crouch before a jump, in animation time
AIR = 0.8666666666666667  # the 0.2 s in the air at the climbing time scale 6.5 / 1.5
LANDING = 0.3


# ---- parts -------------------------------------------------------------------

def hero_body(colour, dark):
    c = Canvas(120, 112)
    c.rounded(0, 0, 120, 112, 22, colour)
    for y in (20, 48, 76):
        c.rect(4, y, 116, y + 12, dark)
    c.rect(0, 96, 120, 108, "ink")
    c.rect(52, 96, 68, 108, "gold")
    return c.finish()


def hero_head(colour, dark):
    c = Canvas(88, 96)
    c.ellipse(4, 14, 84, 94, "skin")
    c.rounded(2, 0, 86, 34, 16, colour)
    c.rect(2, 24, 86, 36, dark)
    c.rounded(6, 44, 82, 64, 8, "ink")
    c.ellipse(20, 48, 34, 60, "white")
    c.ellipse(54, 48, 68, 60, "white")
    c.rounded(34, 76, 54, 82, 3, dark)
    return c.finish()


def hero_arm(colour, dark, hand_at_top=True):
    c = Canvas(20, 110)
    c.rounded(0, 8, 20, 102, 9, colour)
    c.rect(0, 40 if hand_at_top else 60, 20, 48 if hand_at_top else 68, dark)
    y = 0 if hand_at_top else 86
    c.ellipse(-1, y, 21, y + 24, "ink")
    return c.finish()


def hero_leg(dark):
    c = Canvas(34, 86)
    c.rounded(3, 0, 31, 76, 8, "night")
    c.rect(3, 0, 31, 10, dark)
    c.rounded(0, 70, 34, 86, 6, "ink")
    return c.finish()


def loot_bag():
    c = Canvas(120, 120)
    c.line([(118, 4), (70, 30)], 6, "wood_dark")
    c.ellipse(4, 26, 116, 120, "cream_dark")
    c.polygon([(42, 36), (78, 36), (70, 16), (50, 16)], "cream_dark")
    c.rect(44, 30, 76, 38, "wood_dark")
    c.text(60, 78, "$", 56, "ink")
    return c.finish()


def cuffs():
    c = Canvas(64, 40)
    for cx in (16, 48):
        c.ring(cx - 14, 8, cx + 14, 36, 6, "grey")
    c.line([(28, 20), (36, 20)], 4, "grey_dark")
    return c.finish()


def police_body():
    c = Canvas(130, 116)
    c.rounded(0, 0, 130, 116, 20, "police")
    c.rect(61, 4, 69, 100, "police_dark")
    for y in (26, 56, 84):
        c.ellipse(58, y, 72, y + 14, "gold")
    c.polygon([(90, 18), (112, 18), (112, 38), (101, 46), (90, 38)], "gold")
    c.rect(0, 100, 130, 112, "ink")
    return c.finish()


def police_head():
    c = Canvas(96, 120)
    c.ellipse(8, 34, 88, 118, "skin")
    c.ellipse(26, 66, 38, 78, "ink")
    c.ellipse(58, 66, 70, 78, "ink")
    c.rounded(24, 92, 72, 100, 4, "ink")
    c.rounded(4, 2, 92, 40, 12, "police_dark")
    c.rect(0, 34, 96, 46, "ink")
    c.polygon([(40, 10), (56, 10), (56, 26), (48, 32), (40, 26)], "gold")
    return c.finish()


def police_arm():
    c = Canvas(22, 110)
    c.rounded(0, 10, 22, 104, 10, "police")
    c.ellipse(0, 0, 22, 24, "white")
    return c.finish()


def police_leg():
    c = Canvas(36, 86)
    c.rounded(3, 0, 33, 76, 8, "police_dark")
    c.rounded(0, 70, 36, 86, 6, "ink")
    return c.finish()


def baton():
    c = Canvas(68, 24)
    c.rounded(0, 6, 68, 18, 6, "ink")
    c.rounded(44, 2, 68, 22, 8, "grey_dark")
    return c.finish()


def flat(colour, width=8, height=8):
    c = Canvas(width, height, background=(0, 0, 0, 0))
    c.rect(0, 0, width, height, colour)
    return c.finish()


def compose(parts, width, height, origin):
    """Flattens parts [(image, cx, cy)] with screen centres relative to
    `origin` into one image of the given size."""
    from PIL import Image
    page = Image.new("RGBA", (width, height), (0, 0, 0, 0))
    for image, cx, cy in parts:
        x = int(round(origin[0] + cx - image.width / 2))
        y = int(round(origin[1] + cy - image.height / 2))
        layer = Image.new("RGBA", (width, height), (0, 0, 0, 0))
        layer.paste(image, (x, y))
        page = Image.alpha_composite(page, layer)
    return page


# ---- rigs ----------------------------------------------------------------------

# Hero, feet centre at the origin. In the climbing pose the loot bag on the
# left makes the bounds 240 wide with the body's centre at 180: 0.75.
HERO_CLIMB = {
    "bag": (-120, -150), "leg_l": (-26, -43), "leg_r": (26, -43), "body": (0, -138),
    "head": (0, -236), "arm_l": (-50, -245), "arm_r": (50, -245),
}
HERO_STAND = dict(HERO_CLIMB, bag=(-96, -150), arm_l=(-70, -140), arm_r=(70, -140))
HERO_CUFFED = dict(HERO_CLIMB, bag=(-96, -150), arm_l=(-26, -126), arm_r=(26, -126))


def hero_rig(sk, pose, arms_up, extra=None):
    sk.bone("root")
    sk.bone("hip", "root", 0, -84)
    sk.bone("leg_l", "root", -26, -84)
    sk.bone("leg_r", "root", 26, -84)
    sk.bone("head", "hip", 0, -194)
    sk.bone("arm_l", "hip", pose["arm_l"][0], -190)
    sk.bone("arm_r", "hip", pose["arm_r"][0], -190)
    sk.bone("bag", "hip", pose["bag"][0] + 56, -190)
    order = ["bag", "leg_l", "leg_r", "body", "head", "arm_l", "arm_r"]
    if not arms_up:
        order = ["bag", "leg_l", "leg_r", "arm_l", "arm_r", "body", "head"]
        if extra == "cuffs":
            order = ["bag", "leg_l", "leg_r", "body", "head", "arm_l", "arm_r"]
    bone_of = {"body": "hip", "bag": "bag"}
    for slot in order:
        sk.slot(slot, bone_of.get(slot, slot), slot)
    sk.attach("default", "bag", "bag", "loot_bag", loot_bag(), *pose["bag"])
    for name, colour, dark in HERO_SKINS:
        sk.attach(name, "body", "body", name + "/body", hero_body(colour, dark), *pose["body"])
        sk.attach(name, "head", "head", name + "/head", hero_head(colour, dark), *pose["head"])
        arm = hero_arm(colour, dark, hand_at_top=arms_up)
        sk.attach(name, "arm_l", "arm_l", name + "/arm", arm, *pose["arm_l"])
        sk.attach(name, "arm_r", "arm_r", name + "/arm", arm, *pose["arm_r"])
        leg = hero_leg(dark)
        sk.attach(name, "leg_l", "leg_l", name + "/leg", leg, *pose["leg_l"])
        sk.attach(name, "leg_r", "leg_r", name + "/leg", leg, *pose["leg_r"])
    if extra == "cuffs":
        sk.bone("cuffs", "hip", 0, -84)
        sk.slot("cuffs", "cuffs", "cuffs")
        sk.attach("default", "cuffs", "cuffs", "handcuffs_small", cuffs(), 0, -84)


# Police, feet centre at the origin. The baton on the left makes the bounds
# 198 wide with the body's centre at 133: 0.67.
POLICE = {
    "baton": (-99, -206), "leg_l": (-28, -43), "leg_r": (28, -43), "body": (0, -140),
    "head": (0, -244), "arm_l": (-52, -246), "arm_r": (52, -246),
}


def police_rig(sk):
    sk.bone("root")
    sk.bone("hip", "root", 0, -84)
    sk.bone("leg_l", "root", -28, -84)
    sk.bone("leg_r", "root", 28, -84)
    sk.bone("head", "hip", 0, -198)
    sk.bone("arm_l", "hip", -52, -192)
    sk.bone("arm_r", "hip", 52, -192)
    sk.bone("bag", "hip", -65, -206)
    for slot, bone in (("baton", "bag"), ("leg_l", "leg_l"), ("leg_r", "leg_r"), ("body", "hip"),
                       ("head", "head"), ("arm_l", "arm_l"), ("arm_r", "arm_r")):
        sk.slot(slot, bone, slot)
    parts = {"baton": ("police_baton", baton()), "leg_l": ("police_leg", police_leg()),
             "leg_r": ("police_leg", police_leg()), "body": ("police_body", police_body()),
             "head": ("police_head", police_head()), "arm_l": ("police_arm", police_arm()),
             "arm_r": ("police_arm", police_arm())}
    for slot, (region, image) in parts.items():
        sk.attach("default", slot, slot, region, image, *POLICE[slot])


# ---- climbing animations (shared by the hero and the police) -----------------

BODY_BONES = ["hip", "leg_l", "leg_r", "arm_l", "arm_r", "bag"]


def channels(duration, moves):
    """Every body bone keyed in every channel from 0 to `duration`, so that
    mixing between animations never leaves a bone where another put it."""
    out = {}
    for bone in BODY_BONES:
        given = moves.get(bone, {})
        out[bone] = {
            "translate": given.get("translate", [(0, 0, 0), (duration, 0, 0)]),
            "rotate": given.get("rotate", [(0, 0), (duration, 0)]),
        }
    return out


def climbing(duration):
    """Two rungs' worth of hand-over-hand climbing per 2T; at time 0 every
    bone is in the setup pose (the game measures the bounds there)."""
    keys = []
    for cycle in range(int(round(duration / (2 * T)))):
        keys.append(cycle * 2 * T)
    def alt(first, second):
        track = []
        for start in keys:
            track += [(start, 0, 0), (start + T / 2, 0, first), (start + T, 0, 0), (start + 1.5 * T, 0, second)]
        return track + [(duration, 0, 0)]
    bob = []
    sway = []
    for start in keys:
        bob += [(start, 0, 0), (start + T / 2, 0, -5), (start + T, 0, 0), (start + 1.5 * T, 0, -5)]
        sway += [(start, 0), (start + T / 2, 5), (start + T, 0), (start + 1.5 * T, -5)]
    return channels(duration, {
        "arm_l": {"translate": alt(-18, 6)},
        "arm_r": {"translate": alt(6, -18)},
        "leg_l": {"translate": alt(0, -16)},
        "leg_r": {"translate": alt(-16, 0)},
        "hip": {"translate": bob + [(duration, 0, 0)]},
        "bag": {"rotate": sway + [(duration, 0)]},
    })


def jumping_out(side):
    lean = 12 if side == "left" else -12
    end = CROUCH + AIR
    return channels(end, {
        "hip": {"translate": [(0, 0, 0), (0.4, 0, 22), (CROUCH, 0, 18), (CROUCH + 0.2, 0, -10), (end, 0, -6)],
                "rotate": [(0, 0), (CROUCH, 0), (CROUCH + 0.25, lean), (end, lean * 0.8)]},
        "leg_l": {"translate": [(0, 0, 0), (CROUCH, 0, 0), (CROUCH + 0.25, 0, -20), (end, 0, -16)]},
        "leg_r": {"translate": [(0, 0, 0), (CROUCH, 0, 0), (CROUCH + 0.25, 0, -20), (end, 0, -16)]},
        "arm_l": {"rotate": [(0, 0), (CROUCH, -10), (CROUCH + 0.25, 40 if side == "left" else 15), (end, 30)]},
        "arm_r": {"rotate": [(0, 0), (CROUCH, 10), (CROUCH + 0.25, -15 if side == "left" else -40), (end, -30)]},
        "bag": {"rotate": [(0, 0), (CROUCH, 0), (CROUCH + 0.3, -lean * 2), (end, -lean * 1.5)]},
    })


def jumping_in(side):
    lean = 10 if side == "left" else -10
    return channels(LANDING, {
        "hip": {"translate": [(0, 0, -6), (0.12, 0, 10), (LANDING, 0, 0)],
                "rotate": [(0, lean), (0.12, 0), (LANDING, 0)]},
        "leg_l": {"translate": [(0, 0, -16), (0.12, 0, 0), (LANDING, 0, 0)]},
        "leg_r": {"translate": [(0, 0, -16), (0.12, 0, 0), (LANDING, 0, 0)]},
        "arm_l": {"rotate": [(0, 30), (0.15, 0), (LANDING, 0)]},
        "arm_r": {"rotate": [(0, -30), (0.15, 0), (LANDING, 0)]},
        "bag": {"rotate": [(0, -lean), (0.2, lean * 0.5), (LANDING, 0)]},
    })


def climber_animations(sk, after_jump):
    sk.animation("Climbing", 2 * T, bones=climbing(2 * T))
    sk.animation("AfterJumpClimb", 2 * T, bones=after_jump)
    for side in ("left", "right"):
        sk.animation("Jumping_out_" + side, CROUCH + AIR, bones=jumping_out(side))
        sk.animation("Jumping_in_" + side, LANDING, bones=jumping_in(side))


def police_catch():
    """After a landing the officer climbs on; when he catches the hero the
    game watches this animation's time: rising with the world until 1/3 s,
    lunging up until 2/3 s, then holding on."""
    end = 2 * T
    moves = climbing(end)
    moves["arm_r"] = {"translate": [(0, 0, 0), (1 / 3, 0, 0), (2 / 3, 0, -30), (end, 0, -24)],
                      "rotate": [(0, 0), (1 / 3, 0), (2 / 3, -20), (end, -15)]}
    moves["bag"] = {"translate": [(0, 0, 0), (end, 0, 0)],
                    "rotate": [(0, 0), (1 / 3, 0), (2 / 3, 35), (end, 30)]}
    moves["hip"] = {"translate": [(0, 0, 0), (1 / 3, 0, 4), (2 / 3, 0, -16), (end, 0, -10)],
                    "rotate": [(0, 0), (end, 0)]}
    return moves


# ---- skeletons -----------------------------------------------------------------

def in_game_hero():
    sk = Skeleton("InGame_Tiku")
    hero_rig(sk, HERO_CLIMB, arms_up=True)
    climber_animations(sk, climbing(2 * T))
    return sk


def in_game_police():
    sk = Skeleton("InGame_police")
    police_rig(sk)
    climber_animations(sk, police_catch())
    return sk


def menu_hero():
    sk = Skeleton("Tiku_menu")
    hero_rig(sk, HERO_STAND, arms_up=False)
    idle = channels(2.0, {
        "hip": {"translate": [(0, 0, 0), (1.0, 0, -6), (2.0, 0, 0)]},
        "bag": {"rotate": [(0, 0), (1.0, 6), (2.0, 0)]},
        "arm_l": {"rotate": [(0, 0), (1.0, -4), (2.0, 0)]},
        "arm_r": {"rotate": [(0, 0), (1.0, 4), (2.0, 0)]},
    })
    sk.animation("Idle", 2.0, bones=idle)
    wave = channels(2.0, {
        "hip": {"translate": [(0, 0, 0), (1.0, 0, -4), (2.0, 0, 0)]},
        "arm_r": {"rotate": [(0, 150), (0.5, 120), (1.0, 150), (1.5, 120), (2.0, 150)]},
        "bag": {"rotate": [(0, 0), (1.0, -5), (2.0, 0)]},
    })
    sk.animation("Wave", 2.0, bones=wave)
    return sk


def game_over_hero():
    sk = Skeleton("GameOver_tiku")
    hero_rig(sk, HERO_CUFFED, arms_up=False, extra="cuffs")
    bones = channels(2.0, {
        "hip": {"translate": [(0, 0, 0), (1.0, 0, 6), (2.0, 0, 0)],
                "rotate": [(0, 0), (0.5, 3), (1.5, -3), (2.0, 0)]},
        "bag": {"rotate": [(0, 0), (1.0, -8), (2.0, 0)]},
    })
    bones["head"] = {"rotate": [(0, 0), (0.5, 8), (1.0, 0), (1.5, -8), (2.0, 0)]}
    sk.animation("Caught", 2.0, bones=bones)
    return sk


HINT_TEXTS = (("tapToStart", "TAP TO START"), ("tapToJump", "TAP TO JUMP"))
# The hint bubble's dark inside, from left to right, and the room its words
# leave on each side of them.
BUBBLE_INSIDE = (8, 412)
BUBBLE_TEXT_MARGIN = 16


def tutorial_hint():
    """The tap hint: a speech bubble with a pointing hand, all of it right of
    and below the origin (the game places the origin) and at most 540 wide."""
    sk = Skeleton("Tiku_tutorial")
    sk.bone("root")
    sk.bone("bubble", "root", 210, 60)
    sk.bone("ring", "root", 318, 146)
    sk.bone("hand", "root", 330, 196)
    sk.slot("ring", "ring", "ring")
    sk.slot("bubble", "bubble", "bubble")
    sk.slot("hand", "hand", "hand")
    # Both hints in one size: the longer must keep clear of the border.
    text_size = art.fitting_text_size([text for _, text in HINT_TEXTS],
                                      BUBBLE_INSIDE[1] - BUBBLE_INSIDE[0] - 2 * BUBBLE_TEXT_MARGIN, 56)
    for name, colour, dark in HERO_SKINS:
        ring = Canvas(120, 120)
        ring.ring(4, 4, 116, 116, 10, colour)
        hand = Canvas(96, 120)
        hand.rounded(30, 0, 54, 70, 12, "white")
        hand.rounded(12, 46, 84, 112, 22, "white")
        hand.rounded(20, 96, 76, 120, 6, colour)
        hand.rounded(34, 4, 50, 18, 6, "cream_dark")
        for kind, text in HINT_TEXTS:
            skin = "%s_%s" % (name, kind)
            bubble = Canvas(420, 120)
            bubble.rounded(0, 0, 420, 104, 30, colour)
            bubble.polygon([(280, 100), (320, 100), (300, 120)], colour)
            bubble.rounded(BUBBLE_INSIDE[0], 8, BUBBLE_INSIDE[1], 96, 24, dark)
            bubble.text(210, 52, text, text_size, "white")
            sk.attach(skin, "bubble", "bubble", skin + "/bubble", bubble.finish(), 210, 60)
            sk.attach(skin, "ring", "ring", name + "/tap_ring", ring.finish(), 318, 146)
            sk.attach(skin, "hand", "hand", name + "/tap_hand", hand.finish(), 330, 196)
    sk.animation("tutorial", 1.2, bones={
        "hand": {"translate": [(0, 0, 0), (0.25, 0, 12), (0.5, 0, 0), (1.2, 0, 0)]},
        "ring": {"scale": [(0, 0.4, 0.4), (0.25, 0.4, 0.4), (0.8, 1.0, 1.0), (1.2, 1.0, 1.0)]},
    }, slots={
        "ring": {"color": [(0, "ffffff00"), (0.25, "ffffffff"), (0.8, "ffffff00"), (1.2, "ffffff00")]},
    })
    return sk


def maker_logo():
    """The maker's logo on a white scene: the icon pops in, the name fades in,
    both fade out. An invisible 560 x 560 frame keeps the bounds still."""
    sk = Skeleton("Vorla_introAnimation")
    sk.bone("root")
    sk.bone("frame", "root", 0, 0, scale=(140, 140))
    sk.bone("icon", "root", 0, -80)
    sk.bone("word", "root", 0, 180)
    sk.slot("frame", "frame", "frame")
    sk.slot("icon", "icon", "icon")
    sk.slot("word", "word", "word")
    sk.attach("default", "frame", "frame", "logo_frame", flat((255, 255, 255, 0), 4, 4), 0, 0)
    icon = Canvas(320, 320)
    icon.rounded(0, 0, 320, 320, 70, "night")
    icon.polygon([(70, 80), (120, 80), (160, 200), (200, 80), (250, 80), (185, 250), (135, 250)], "white")
    icon.ellipse(220, 210, 262, 252, "orange")
    sk.attach("default", "icon", "icon", "logo_icon", icon.finish(), 0, -80)
    word = Canvas(480, 110)
    word.text(240, 55, "VORLA", 100, "night")
    sk.attach("default", "word", "word", "logo_word", word.finish(), 0, 180)
    sk.animation("Vorla_iconAnimation", 2.6, bones={
        "icon": {"scale": [(0, 0.3, 0.3), (0.35, 1.15, 1.15), (0.5, 1, 1), (2.6, 1, 1)],
                 "rotate": [(0, -90), (0.35, 0), (2.6, 0)]},
    }, slots={
        "icon": {"color": [(0, "ffffffff"), (2.2, "ffffffff"), (2.6, "ffffff00")]},
        "word": {"color": [(0, "ffffff00"), (0.5, "ffffff00"), (0.9, "ffffffff"), (2.2, "ffffffff"),
                           (2.6, "ffffff00")]},
    })
    return sk


def title_intro():
    """The title scene, 1080 x 1920 around the origin: night sky, wall,
    ladder, the title, the hero running to the ladder and the officer after
    him. "Safe_frame" is the still pose whose bounds frame the scene."""
    sk = Skeleton("Tiku_introAnimation")
    sk.bone("root")
    sk.bone("sky", "root", 0, 0, scale=(135, 240))
    sk.bone("moon", "root", 300, -700)
    sk.bone("wall", "root", 0, 760, scale=(2, 2))
    sk.bone("ladder", "root", 200, 210)
    sk.bone("title", "root", 0, -420)
    sk.bone("police", "root", -420, 408)
    sk.bone("hero", "root", -200, 410)
    for slot in ("sky", "moon", "wall", "ladder", "title", "police", "hero"):
        sk.slot(slot, slot, slot)
    sk.attach("default", "sky", "sky", "intro_sky", flat(PALETTE["night"]), 0, 0)
    moon = Canvas(160, 160)
    moon.ellipse(0, 0, 160, 160, "cream")
    moon.ellipse(90, 40, 120, 70, "cream_dark")
    sk.attach("default", "moon", "moon", "intro_moon", moon.finish(), 300, -700)
    wall = Canvas(540, 200, background=art.rgba("mortar"))
    for row in range(4):
        offset = 0 if row % 2 == 0 else -54
        for col in range(6):
            x = offset + col * 108
            wall.rounded(x + 2, row * 50 + 2, x + 106, row * 50 + 48, 3, "brick" if (row + col) % 3 else "brick_dark")
    sk.attach("default", "wall", "wall", "intro_wall", wall.finish(), 0, 760)
    ladder = Canvas(214, 700)
    for x0 in (6, 174):
        ladder.rect(x0, 0, x0 + 34, 700, "wood")
        ladder.rect(x0, 0, x0 + 7, 700, "wood_light")
    for y in range(29, 700, 75):
        ladder.rect(40, y, 174, y + 17, "wood_light")
    sk.attach("default", "ladder", "ladder", "intro_ladder", ladder.finish(), 200, 210)
    title = Canvas(760, 280)
    title.text(380, 150, "TIKU", 250, "orange", outline="ink", outline_width=14)
    sk.attach("default", "title", "title", "intro_title", title.finish(), 0, -420)
    name, colour, dark = HERO_SKINS[0]
    hero = compose([(loot_bag(), -96, -150), (hero_leg(dark), -26, -43), (hero_leg(dark), 26, -43),
                    (hero_arm(colour, dark, False), -70, -140), (hero_arm(colour, dark, False), 70, -140),
                    (hero_body(colour, dark), 0, -138), (hero_head(colour, dark), 0, -236)], 260, 300, (160, 300))
    sk.attach("default", "hero", "hero", "intro_hero", hero, -200, 410)
    police = compose([(baton(), -99, -206), (police_leg(), -28, -43), (police_leg(), 28, -43),
                      (police_body(), 0, -140), (police_head(), 0, -244), (police_arm(), -52, -246),
                      (police_arm(), 52, -246)], 200, 304, (134, 304))
    sk.attach("default", "police", "police", "intro_police", police, -420, 408)
    sk.animation("Safe_frame", 0.5, bones={
        "title": {"scale": [(0, 1, 1), (0.5, 1, 1)]},
        "hero": {"translate": [(0, 0, 0), (0.5, 0, 0)]},
        "police": {"translate": [(0, 0, 0), (0.5, 0, 0)]},
    })
    sk.animation("Intro_animation", 4.0, bones={
        "title": {"scale": [(0, 0.2, 0.2), (0.6, 1.1, 1.1), (0.8, 1, 1), (4.0, 1, 1)]},
        "hero": {"translate": [(0, -20, 0), (1.0, -20, 0), (2.2, 320, 0), (2.6, 400, -80), (4.0, 400, -420)]},
        "police": {"translate": [(0, 0, 0), (2.2, 0, 0), (3.4, 380, 0), (4.0, 380, 0)]},
    }, slots={
        "title": {"color": [(0, "ffffff00"), (0.3, "ffffffff"), (4.0, "ffffffff")]},
        "hero": {"color": [(0, "ffffff00"), (0.6, "ffffff00"), (1.0, "ffffffff"), (4.0, "ffffffff")]},
        "police": {"color": [(0, "ffffff00"), (1.8, "ffffff00"), (2.2, "ffffffff"), (4.0, "ffffffff")]},
    })
    return sk


def generate(app):
    folder = os.path.join(app, "resources", "spine")
    for make in (maker_logo, title_intro, menu_hero, in_game_hero, in_game_police, tutorial_hint, game_over_hero):
        make().write(folder)
