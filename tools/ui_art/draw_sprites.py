#!/usr/bin/env python3
"""Draws the game's UI sprites from shapes into content/ui/img/ (run from anywhere; pure Python).

    python3 tools/ui_art/draw_sprites.py [--only NAME ...]

Every sprite is drawn at the size the screens show it (one pixel per canvas unit), except the progress
marks, which are drawn at twice their size.
"""
import argparse
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from shapes import (Canvas, arc, box, capsule, circle, grow, hex_color, polygon, ring, rotate, subtract,
                    union)

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "content", "ui", "img")

WHITE = hex_color("#FFFFFF")
DARK = hex_color("#3A3F58")
SHADOW = hex_color("#1B2040", 0.18)
FACES = {
    "blue": (hex_color("#5A9BFF"), hex_color("#3C7BE6"), hex_color("#2A5DB8")),
    "orange": (hex_color("#FFB057"), hex_color("#FF8F2E"), hex_color("#D46A12")),
    "green": (hex_color("#5BD98F"), hex_color("#33B86B"), hex_color("#238A4F")),
    "grey": (hex_color("#C3CAD8"), hex_color("#A3ACBF"), hex_color("#7D869C")),
    "purple": (hex_color("#A58BFF"), hex_color("#8266EE"), hex_color("#5E45C2")),
    "red": (hex_color("#FF7A7F"), hex_color("#F2545B"), hex_color("#C23A41")),
}

SPRITES = {}


def sprite(name, width, height):
    def register(fn):
        SPRITES[name] = (width, height, fn)
        return fn
    return register


def round_button(c, colour, size=128):
    """A round candy button: soft shadow, darker rim below, a face with a top-lit gradient."""
    top, bottom, rim = FACES[colour]
    r = size / 2 - 8
    cx = size / 2
    c.fill(circle(cx, cx + 6, r + 2), SHADOW)
    c.fill(circle(cx, cx + 4, r), rim)
    c.fill(circle(cx, cx - 2, r), None, gradient=(top, bottom))
    c.fill(arc(cx, cx - 2, r - 9, 5, 40, 140), hex_color("#FFFFFF", 0.35))
    return cx, cx - 2


def pill_button(c, colour, w, h):
    top, bottom, rim = FACES[colour]
    hh = (h - 16) / 2
    c.fill(box(w / 2, h / 2 + 6, w / 2 - 6, hh + 2, hh + 2), SHADOW)
    c.fill(box(w / 2, h / 2 + 4, w / 2 - 8, hh, hh), rim)
    c.fill(box(w / 2, h / 2 - 2, w / 2 - 8, hh, hh), None, gradient=(top, bottom))
    c.fill(capsule(hh + 10, h / 2 - hh + 12, w - hh - 10, h / 2 - hh + 12, 4), hex_color("#FFFFFF", 0.35))


def speaker(cx, cy):
    body = box(cx - 22, cy, 9, 12, 3)
    cone = polygon([(cx - 18, cy - 12), (cx - 2, cy - 26), (cx - 2, cy + 26), (cx - 18, cy + 12)])
    return union(body, grow(cone, 2))


@sprite("an_yin1.png", 128, 128)
def sound_on(c):
    cx, cy = round_button(c, "blue")
    c.fill(speaker(cx, cy), WHITE)
    c.fill(arc(cx + 2, cy, 14, 6, -50, 50), WHITE)
    c.fill(arc(cx + 2, cy, 27, 6, -50, 50), WHITE)


@sprite("an_yin2.png", 128, 128)
def sound_off(c):
    cx, cy = round_button(c, "grey")
    c.fill(speaker(cx, cy), WHITE)
    c.fill(capsule(cx + 10, cy - 12, cx + 30, cy + 12, 3.5), WHITE)
    c.fill(capsule(cx + 10, cy + 12, cx + 30, cy - 12, 3.5), WHITE)


def phone(cx, cy):
    return subtract(box(cx, cy, 15, 25, 6), box(cx, cy - 2, 9, 17, 2))


def wiggles(cx, cy):
    shapes = []
    for side in (-1, 1):
        x = cx + side * 26
        shapes.append(capsule(x, cy - 14, x + side * 5, cy - 5, 3))
        shapes.append(capsule(x + side * 5, cy - 5, x, cy + 4, 3))
        shapes.append(capsule(x, cy + 4, x + side * 5, cy + 13, 3))
    return union(*shapes)


@sprite("an_zhen1.png", 128, 128)
def vibration_on(c):
    cx, cy = round_button(c, "blue")
    c.fill(phone(cx, cy), WHITE)
    c.fill(wiggles(cx, cy), WHITE)


@sprite("an_zhen2.png", 128, 128)
def vibration_off(c):
    cx, cy = round_button(c, "grey")
    c.fill(phone(cx, cy), WHITE)
    top, bottom, rim = FACES["grey"]
    c.fill(capsule(cx - 26, cy - 26, cx + 26, cy + 26, 7), bottom)
    c.fill(capsule(cx - 26, cy - 26, cx + 26, cy + 26, 3.5), WHITE)


@sprite("btn_setting.png", 128, 128)
def setting(c):
    cx, cy = round_button(c, "purple")
    teeth = [rotate(box(cx, cy - 24, 6, 8, 2), cx, cy, k * 45) for k in range(8)]
    gear = subtract(union(circle(cx, cy, 19), *teeth), circle(cx, cy, 8))
    c.fill(gear, WHITE)


@sprite("btn_levels.png", 128, 128)
def levels(c):
    cx, cy = round_button(c, "green")
    cells = [box(cx + dx * 16, cy + dy * 16, 6, 6, 2) for dx in (-1, 0, 1) for dy in (-1, 0, 1)]
    c.fill(union(*cells), WHITE)


def aid_shapes(cx, cy):
    """A disc, a triangle and a square side by side: the colour-blind aid's symbols."""
    return union(circle(cx - 22, cy + 10, 9),
                 polygon([(cx, cy - 24), (cx + 11, cy - 4), (cx - 11, cy - 4)]),
                 box(cx + 22, cy + 10, 8, 8, 1))


@sprite("btn_symbols_on.png", 128, 128)
def symbols_on(c):
    cx, cy = round_button(c, "orange")
    c.fill(aid_shapes(cx, cy), WHITE)


@sprite("btn_symbols_off.png", 128, 128)
def symbols_off(c):
    cx, cy = round_button(c, "grey")
    c.fill(aid_shapes(cx, cy), WHITE)


@sprite("btn_retry.png", 128, 128)
def retry(c):
    cx, cy = round_button(c, "orange")
    c.fill(arc(cx, cy, 20, 8, 100, 40), WHITE)
    a = math.radians(100)
    hx, hy = cx + 20 * math.cos(a), cy - 20 * math.sin(a)
    c.fill(polygon([(hx - 12, hy - 3), (hx + 7, hy - 14), (hx + 5, hy + 9)]), WHITE)


@sprite("btn_hint.png", 128, 128)
def hint(c):
    cx, cy = round_button(c, "orange")
    bulb = union(circle(cx, cy - 8, 17), polygon([(cx - 12, cy + 2), (cx + 12, cy + 2), (cx + 7, cy + 14),
                                                  (cx - 7, cy + 14)]))
    c.fill(bulb, WHITE)
    c.fill(box(cx, cy + 19, 8, 3, 2), WHITE)
    c.fill(box(cx, cy + 25, 5, 2.5, 2), WHITE)
    c.fill(capsule(cx - 7, cy - 13, cx - 3, cy - 19, 2.5), hex_color("#FF8F2E", 0.6))


@sprite("btn_skip.png", 128, 128)
def skip(c):
    cx, cy = round_button(c, "green")
    for dx in (-12, 8):
        c.fill(grow(polygon([(cx + dx - 10, cy - 16), (cx + dx + 10, cy), (cx + dx - 10, cy + 16)]), 2), WHITE)
    c.fill(box(cx + 22, cy, 3, 16, 2), WHITE)


def chevron(cx, cy, direction):
    return union(capsule(cx + 6 * direction, cy - 16, cx - 8 * direction, cy, 5),
                 capsule(cx - 8 * direction, cy, cx + 6 * direction, cy + 16, 5))


@sprite("btn_left.png", 128, 128)
def page_left(c):
    cx, cy = round_button(c, "blue")
    c.fill(chevron(cx - 2, cy, 1), WHITE)


@sprite("btn_right.png", 128, 128)
def page_right(c):
    cx, cy = round_button(c, "blue")
    c.fill(chevron(cx + 2, cy, -1), WHITE)


@sprite("btn_close.png", 104, 104)
def close(c):
    cx, cy = round_button(c, "red", 104)
    c.fill(capsule(cx - 14, cy - 14, cx + 14, cy + 14, 5), WHITE)
    c.fill(capsule(cx - 14, cy + 14, cx + 14, cy - 14, 5), WHITE)


@sprite("btn_start.png", 400, 150)
def start(c):
    pill_button(c, "green", 400, 150)


@sprite("btn_next.png", 440, 150)
def next_button(c):
    pill_button(c, "orange", 440, 150)


@sprite("btn_wide.png", 360, 130)
def wide_button(c):
    pill_button(c, "blue", 360, 130)


def level_face(c, colour):
    top, bottom, rim = FACES[colour]
    c.fill(box(54, 56, 48, 44, 18), SHADOW)
    c.fill(box(54, 55, 46, 42, 16), rim)
    c.fill(box(54, 49, 46, 42, 16), None, gradient=(top, bottom))


@sprite("btn_level.png", 108, 104)
def level_button(c):
    level_face(c, "blue")


# The level list's marks differ by shape as well as colour: a finished level carries a check in its
# corner, the current one a white frame, a level not reached yet a lock.
@sprite("btn_level_done.png", 108, 104)
def level_done(c):
    level_face(c, "green")
    c.fill(circle(88, 20, 15), hex_color("#238A4F"))
    c.fill(union(capsule(81, 20, 86, 26, 3), capsule(86, 26, 95, 14, 3)), WHITE)


@sprite("btn_level_current.png", 108, 104)
def level_current_button(c):
    level_face(c, "orange")
    c.fill(subtract(box(54, 49, 44, 40, 15), box(54, 49, 38, 34, 11)), WHITE)


@sprite("btn_level_locked.png", 108, 104)
def level_locked(c):
    level_face(c, "grey")
    shackle = subtract(box(88, 14, 8, 9, 8), box(88, 15, 4, 6, 4))
    c.fill(union(shackle, box(88, 24, 11, 8, 2)), hex_color("#5C6478"))


@sprite("icon_ad.png", 56, 56)
def ad_icon(c):
    c.fill(box(28, 29, 25, 20, 7), FACES["red"][2])
    c.fill(box(28, 27, 25, 20, 7), FACES["red"][1])
    c.fill(grow(polygon([(22, 17), (38, 27), (22, 37)]), 1.5), WHITE)


@sprite("badge.png", 56, 56)
def badge(c):
    c.fill(circle(28, 30, 24), FACES["red"][2])
    c.fill(circle(28, 28, 24), FACES["red"][1])


def mark(c, fill, rim, check=False):
    c.fill(circle(36, 38, 30), SHADOW)
    c.fill(circle(36, 36, 30), rim)
    c.fill(circle(36, 36, 23), fill)
    if check:
        c.fill(union(capsule(24, 37, 32, 45, 4.5), capsule(32, 45, 48, 28, 4.5)), WHITE)


@sprite("jindu2.png", 72, 72)
def mark_to_come(c):
    mark(c, hex_color("#E4E8F0"), hex_color("#FFFFFF"))


@sprite("jindu3.png", 72, 72)
def mark_current(c):
    mark(c, FACES["orange"][1], hex_color("#FFFFFF"))
    c.fill(circle(36, 36, 9), WHITE)


@sprite("jindu4.png", 72, 72)
def mark_done(c):
    mark(c, FACES["green"][1], hex_color("#FFFFFF"), check=True)


@sprite("level_current.png", 92, 92)
def level_current(c):
    c.fill(circle(46, 49, 42), SHADOW)
    c.fill(circle(46, 46, 42), hex_color("#FFFFFF"))
    c.fill(circle(46, 46, 35), FACES["orange"][1])


@sprite("level_next.png", 92, 92)
def level_next(c):
    c.fill(circle(46, 49, 42), SHADOW)
    c.fill(circle(46, 46, 42), hex_color("#FFFFFF"))
    c.fill(circle(46, 46, 35), FACES["grey"][1])


def hand_shape(ox, oy):
    """A pointing hand, the index fingertip at (ox, oy)."""
    finger = capsule(ox, oy + 10, ox, oy + 80, 14)
    palm = box(ox + 22, oy + 112, 40, 44, 22)
    knuckles = union(capsule(ox + 26, oy + 72, ox + 26, oy + 96, 13), capsule(ox + 50, oy + 78, ox + 50, oy + 100, 12))
    thumb = capsule(ox - 26, oy + 96, ox - 8, oy + 124, 12)
    cuff = box(ox + 22, oy + 162, 38, 10, 5)
    return union(finger, palm, knuckles, thumb), cuff


@sprite("guide_hand.png", 140, 190)
def guide_hand(c):
    ox, oy = 50, 12
    hand, cuff = hand_shape(ox, oy)
    c.fill(grow(hand, 9), hex_color("#1B2040", 0.15))
    c.fill(grow(hand, 5), DARK)
    c.fill(hand, hex_color("#FFFFFF"))
    c.fill(grow(cuff, 5), DARK)
    c.fill(cuff, FACES["blue"][1])
    c.fill(capsule(ox + 12, oy + 118, ox + 32, oy + 118, 2.5), hex_color("#3A3F58", 0.35))
    c.fill(circle(ox, oy + 8, 4), hex_color("#FFB6B9", 0.9))


@sprite("loading_bar_bg.png", 760, 56)
def loading_bar_bg(c):
    c.fill(box(380, 30, 376, 24, 24), SHADOW)
    c.fill(box(380, 28, 376, 24, 24), hex_color("#FFFFFF", 0.95))


@sprite("loading_bar_fill.png", 740, 36)
def loading_bar_fill(c):
    c.fill(box(370, 18, 370, 18, 18), None, gradient=(FACES["orange"][0], FACES["orange"][2]))
    c.fill(capsule(20, 10, 720, 10, 3), hex_color("#FFFFFF", 0.4))


def iso_cube(cx, cy, s):
    """Top, left and right faces of an isometric cube centred on (cx, cy) with edge s."""
    h = s * 0.5
    top = polygon([(cx, cy - s), (cx + s * 0.866, cy - h), (cx, cy), (cx - s * 0.866, cy - h)])
    left = polygon([(cx - s * 0.866, cy - h), (cx, cy), (cx, cy + s), (cx - s * 0.866, cy + h)])
    right = polygon([(cx + s * 0.866, cy - h), (cx, cy), (cx, cy + s), (cx + s * 0.866, cy + h)])
    return top, left, right


@sprite("logo_cubes.png", 360, 300)
def logo(c):
    colours = [("#FF8F2E", "#D46A12", "#B35A10"), ("#5A9BFF", "#3C7BE6", "#2A5DB8"),
               ("#5BD98F", "#33B86B", "#238A4F")]
    c.fill(box(180, 278, 140, 10, 10), SHADOW)
    for (cx, cy), (t, l, r) in zip([(120, 170), (240, 170), (180, 100)], colours):
        top, left, right = iso_cube(cx, cy, 62)
        c.fill(top, hex_color(t))
        c.fill(left, hex_color(l))
        c.fill(right, hex_color(r))
        c.fill(grow(polygon([(cx, cy - 62), (cx + 53.7, cy - 31), (cx, cy), (cx - 53.7, cy - 31)]), -8),
               hex_color("#FFFFFF", 0.25))


@sprite("card.png", 880, 560)
def card(c):
    c.fill(box(440, 290, 430, 264, 48), SHADOW)
    c.fill(box(440, 280, 430, 264, 48), hex_color("#FFFFFF"))


@sprite("thumb_frame.png", 168, 168)
def thumb_frame(c):
    c.fill(box(84, 88, 78, 78, 28), SHADOW)
    c.fill(box(84, 84, 78, 78, 28), hex_color("#FFFFFF"))
    c.fill(box(84, 84, 68, 68, 20), hex_color("#EEF2F8"))


@sprite("name_plate.png", 520, 84)
def name_plate(c):
    c.fill(box(260, 45, 254, 36, 36), SHADOW)
    c.fill(box(260, 42, 254, 36, 36), hex_color("#FFFFFF", 0.92))


@sprite("btn_info.png", 72, 72)
def info(c):
    c.fill(circle(36, 36, 26), hex_color("#FFFFFF", 0.35))
    c.fill(ring(36, 36, 24, 3), hex_color("#FFFFFF", 0.7))
    c.fill(circle(36, 25, 4), hex_color("#FFFFFF", 0.9))
    c.fill(box(36, 42, 3.5, 10, 2), hex_color("#FFFFFF", 0.9))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--only", nargs="*", help="sprite file names to draw (default: all)")
    parser.add_argument("--out", default=OUT)
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    for name, (w, h, draw) in SPRITES.items():
        if args.only and name not in args.only:
            continue
        canvas = Canvas(w, h)
        draw(canvas)
        canvas.save(os.path.join(args.out, name))
        print("drew", name, w, "x", h)


if __name__ == "__main__":
    main()
