#!/usr/bin/env python3
"""Writes the screens' templates (content/ui/prefabs/*.prefab) and the settings fold-out clips
(content/ui/anim/*.anim) from the layouts below.

    python3 tools/ui_art/build_prefabs.py

Layouts are on the 1080 x 1920 reference canvas, which matches its width to the screen: a 9:21 phone
gets a taller canvas (2520), a 3:4 tablet a shorter one (1440). So every control is anchored to the edge
it belongs to: the HUD to the top (within the top 500 units, the top third of a tablet), the bottom
150 units are left to the banner, and nothing of the HUD sits in the lower third, where the tray is.
"""
import json
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "content", "ui")
IMG = "Assets_puzzle/UGUI/Img/"
FONT = "Assets_puzzle/Fonts/DejaVuSans.ttf"
ANIM = "Assets_puzzle/UGUI/Anim/"

WHITE = [1, 1, 1, 1]
DARK = [0.23, 0.25, 0.35, 1]
BANNER_ROOM = 150
# The play area's widest shape (width / height), as src/ui/play_area.h has it: on wider screens the
# layers keep to a centred 9:16 column at full height.
PLAY_AREA_ASPECT = 0.5625


def rect(amin=(0.5, 0.5), amax=None, pivot=(0.5, 0.5), size=(100, 100), pos=(0, 0)):
    return {"type": "RectTransform", "fields": {
        "anchorMin": list(amin), "anchorMax": list(amax if amax else amin), "pivot": list(pivot),
        "sizeDelta": list(size), "anchoredPosition": list(pos)}}


def stretch(left=0, right=0, bottom=0, top=0):
    return rect((0, 0), (1, 1), (0.5, 0.5), (-(left + right), -(bottom + top)),
                ((left - right) / 2, (bottom - top) / 2))


def image(sprite=None, color=WHITE, raycast=False, **extra):
    fields = {"color": color, "raycastTarget": raycast}
    if sprite:
        fields["sprite"] = IMG + sprite
    fields.update(extra)
    return {"type": "Image", "fields": fields}


def text(content, size, color=WHITE, align="MiddleCenter", overflow="Overflow"):
    return {"type": "Text", "fields": {"text": content, "font": FONT, "fontSize": size, "color": color,
                                       "alignment": align, "horizontalOverflow": overflow,
                                       "raycastTarget": False}}


def play_area():
    return {"type": "AspectLimitFitter", "fields": {"maxAspect": PLAY_AREA_ASPECT}}


def screen_fill():
    """A backdrop or dimmer that covers the whole screen, not only the play area it lies in."""
    return {"type": "CanvasFillFitter"}


def button():
    return {"type": "Button", "fields": {}}


def node(name, *components, children=(), active=True, **transform):
    n = {"name": name, "components": list(components), "children": list(children)}
    if not active:
        n["active"] = False
    n.update(transform)
    return n


def label(name, content, size, r, color=WHITE, align="MiddleCenter", overflow="Overflow"):
    return node(name, r, text(content, size, color, align, overflow))


def path_of(tree, name, prefix=""):
    """The template path of the node called name (names are unique in these layouts)."""
    for child in tree.get("children", []):
        here = prefix + child["name"]
        if child["name"] == name:
            return here
        found = path_of(child, name, here + "/")
        if found:
            return found
    return None


def panel(name, component, fields, children):
    root = node(name, stretch(), children=children, active=False)
    root["components"] += [{"type": component, "fields": {}}, {"type": "UIOfflineData"}]
    root["components"][1]["fields"] = {key: path_of(root, target) for key, target in fields.items()}
    for key, path in root["components"][1]["fields"].items():
        if path is None:
            raise SystemExit(f"{name}: field {key} names no node")
    return root


def round_btn(name, sprite, r, children=(), active=True):
    return node(name, r, image(sprite, raycast=True), button(), children=children, active=active)


# --- BoardPanel ---

def top(x, y, w, h, ax=0.5):
    return rect((ax, 1), None, (0.5, 0.5), (w, h), (x, y))


def board_panel():
    menu_items = [("btn_Sound", "an_yin1.png"), ("btn_Vibration", "an_zhen1.png"), ("btn_Levels", "btn_levels.png"),
                  ("btn_Symbols", "btn_symbols_off.png")]
    menu = node("SettingMenu", rect(size=(128, 128)), {"type": "CanvasGroup", "fields": {}},
                children=[round_btn(n, s, rect(size=(128, 128))) for n, s in menu_items], active=False)
    setting = node("btn_Setting", top(96, -100, 128, 128, 0), image("btn_setting.png", raycast=True), button(),
                   {"type": "Animation", "fields": {"clips": [ANIM + "OpenSettingMenu", ANIM + "CloseSettingMenu"]}},
                   children=[menu])

    progress = node("Progress", top(0, -100, 600, 100), children=[
        node("img_Line", rect(size=(108, 14)), image(color=[1, 1, 1, 0.85])),
        node("trans_StageParent", rect(size=(36, 36)), children=[
            node("Mark", rect(size=(32, 32)), image("jindu3.png"))]),
        # 72 wide: at +-W/2 of the line they leave the marks between them free.
        node("CurrLevel", rect(size=(72, 72), pos=(-54, 0)), image("level_current.png"), children=[
            label("txt_CurrLevelID", "1", 32, rect(size=(72, 72)))]),
        node("NextLevel", rect(size=(72, 72), pos=(54, 0)), image("level_next.png"), children=[
            label("txt_NextLevelID", "2", 32, rect(size=(72, 72)))]),
    ])

    intro = node("Introduction", top(0, -235, 560, 130), children=[
        node("ThumbFrame", rect(size=(130, 130), pos=(-215, 0)), image("thumb_frame.png"), children=[
            node("img_Introduction", rect(size=(104, 104)), image(preserveAspect=True))]),
        node("NamePlate", rect(size=(400, 76), pos=(60, 0)), image("name_plate.png"), children=[
            label("txt_Introduction", "", 40, rect(size=(380, 76)), DARK)]),
    ])

    hint = round_btn("btn_Hint", "btn_hint.png", top(-96, -240, 128, 128, 1), children=[
        node("1", rect(size=(56, 56), pos=(42, 40)), image("icon_ad.png")),
        node("2", rect(size=(56, 56), pos=(42, 40)), image("badge.png"), children=[
            label("Count", "2", 30, rect(size=(56, 56)))]),
    ])

    start = node("btn_Start", rect((0.5, 0.5), None, (0.5, 0.5), (400, 150), (0, 120)), image("btn_start.png", raycast=True),
                 button(), children=[label("StartLabel", "START", 56, rect(size=(360, 110), pos=(0, 4)))], active=False)

    load_failed = node("obj_LoadFailed", stretch(), screen_fill(), image(color=[0.06, 0.08, 0.14, 0.55], raycast=True), children=[
        node("LoadFailedCard", rect(size=(880, 560), pos=(0, 80)), image("card.png"), children=[
            label("LoadFailedTitle", "Level unavailable", 56, rect(size=(800, 90), pos=(0, 170)), DARK),
            label("txt_LoadFailed", "This level could not be loaded.", 34, rect(size=(780, 170), pos=(0, 30)),
                  DARK, overflow="Wrap"),
            node("btn_LoadFailedNext", rect(size=(360, 130), pos=(0, -160)), image("btn_wide.png", raycast=True),
                 button(), children=[label("NextLabel", "NEXT LEVEL", 44, rect(size=(340, 100), pos=(0, 4)))]),
        ]),
    ], active=False)

    save_failed = node("obj_SaveFailed", top(0, -560, 760, 76), image(color=[0.12, 0.14, 0.22, 0.85]), children=[
        label("txt_SaveFailed", "Progress could not be saved", 34, rect(size=(740, 76)))], active=False)

    praise_text = text("GREAT!", 110, [1, 0.85, 0.3, 1])
    # A dark outline keeps the yellow readable on every background.
    praise_text["fields"].update({"outlineColor": [0.12, 0.1, 0.3, 1], "outlineWidth": 7})
    praise = node("txt_Praise", rect((0.5, 0.5), None, (0.5, 0.5), (900, 160), (0, 380)), praise_text,
                  active=False)
    hand = node("img_Hand", rect(size=(140, 190), pivot=(50 / 140, 1 - 12 / 190)), image("guide_hand.png"),
                active=False)

    children = [
        progress, intro, setting,
        round_btn("btn_Retry", "btn_retry.png", top(-96, -100, 128, 128, 1)),
        hint,
        round_btn("btn_Skip", "btn_skip.png", top(-96, -380, 128, 128, 1), children=[
            node("AdMark", rect(size=(56, 56), pos=(42, 40)), image("icon_ad.png"))]),
        start, praise, save_failed, load_failed, hand,
    ]
    fields = {k: k for k in ["btn_Vibration", "btn_Retry", "btn_Hint", "btn_Skip", "btn_Setting", "btn_Sound",
                             "btn_Start", "txt_Praise", "txt_Introduction", "txt_CurrLevelID", "txt_NextLevelID",
                             "img_Hand", "img_Introduction", "img_Line", "trans_StageParent", "btn_Levels", "btn_Symbols",
                             "obj_LoadFailed", "txt_LoadFailed", "btn_LoadFailedNext", "obj_SaveFailed",
                             "txt_SaveFailed"]}
    return panel("BoardPanel", "BoardPanel", fields, children)


def setting_clips():
    """The fold-out: the menu fades in, its buttons slide down below the gear and grow; closing reverses it."""
    items = ["btn_Sound", "btn_Vibration", "btn_Levels", "btn_Symbols"]
    spacing = 140
    length = 0.25

    def clip(opening):
        a, b = (0.0, 1.0) if opening else (1.0, 0.0)
        curves = [
            {"path": "SettingMenu", "property": "active",
             "keys": [{"time": 0, "value": True}, {"time": length, "value": opening}]},
            {"path": "SettingMenu", "property": "alpha",
             "keys": [{"time": 0, "value": a}, {"time": length, "value": b}]},
        ]
        for i, name in enumerate(items):
            y = -spacing * (i + 1)
            p = "SettingMenu/" + name
            curves.append({"path": p, "property": "localPosition.y",
                           "keys": [{"time": 0, "value": y * a}, {"time": length, "value": y * b}]})
            for axis in "xy":
                curves.append({"path": p, "property": "localScale." + axis,
                               "keys": [{"time": 0, "value": 0.3 + 0.7 * a}, {"time": length, "value": 0.3 + 0.7 * b}]})
        return {"length": length, "loop": False, "curves": curves}

    return {"OpenSettingMenu": clip(True), "CloseSettingMenu": clip(False)}


# --- FinishedPanel ---

def finished_panel():
    bottom = BANNER_ROOM + 170
    children = [
        label("CompleteTitle", "PICTURE COMPLETE!", 72, top(0, -190, 1000, 120), [0.93, 0.42, 0.08, 1]),
        node("LevelTitle", top(0, -300, 600, 90), children=[label("txt_LevelId", "LEVEL 1", 56, rect(size=(600, 90)))]),
        round_btn("btn_Left", "btn_left.png", rect((0, 0.5), None, (0.5, 0.5), (128, 128), (96, 60))),
        round_btn("btn_Rigth", "btn_right.png", rect((1, 0.5), None, (0.5, 0.5), (128, 128), (-96, 60))),
        node("btn_Next", rect((0.5, 0), None, (0.5, 0.5), (440, 150), (0, bottom)), image("btn_next.png", raycast=True),
             button(), children=[label("NextLabel", "NEXT LEVEL", 54, rect(size=(400, 110), pos=(0, 4)))],
             active=False),
        node("btn_Tap", rect((0.5, 0), None, (0.5, 0.5), (600, 110), (0, bottom)), image(color=[0, 0, 0, 0], raycast=True),
             button(), children=[label("TapLabel", "TAP TO CONTINUE", 48, rect(size=(600, 110)))], active=False),
    ]
    fields = {k: k for k in ["txt_LevelId", "btn_Next", "btn_Tap", "btn_Left", "btn_Rigth"]}
    return panel("FinishedPanel", "FinishedPanel", fields, children)


# --- LoadingPanel ---

def loading_panel():
    children = [
        node("Background", stretch(), screen_fill(), image(color=[0.36, 0.62, 0.96, 1], raycast=True)),
        node("Logo", rect(size=(360, 300), pos=(0, 260)), image("logo_cubes.png")),
        label("Title", "cubefill", 120, rect(size=(900, 160), pos=(0, 20))),
        label("Subtitle", "fill the picture, block by block", 40, rect(size=(900, 70), pos=(0, -80)),
              [1, 1, 1, 0.85]),
        node("Bar", rect((0.5, 0), None, (0.5, 0.5), (760, 56), (0, BANNER_ROOM + 300)), image("loading_bar_bg.png"),
             children=[node("img_Prg", rect(size=(740, 36), pos=(0, 2)),
                            image("loading_bar_fill.png", type="Filled", fillMethod="Horizontal", fillOrigin=0,
                                  fillAmount=0))]),
        label("LoadingLabel", "Loading...", 36, rect((0.5, 0), None, (0.5, 0.5), (600, 60), (0, BANNER_ROOM + 370)),
              [1, 1, 1, 0.9]),
    ]
    return panel("LoadingPanel", "LoadingPanel", {"img_Prg": "img_Prg"}, children)


# --- SelectLevelPanel ---

def select_level_panel():
    box = node("LevelBox", rect(size=(1040, 1180), pos=(0, BANNER_ROOM / 2)), image(color=[0.97, 0.96, 0.93, 1], raycast=True),
               children=[
                   label("LevelsTitle", "LEVELS", 64, rect((0.5, 1), None, (0.5, 0.5), (600, 100), (0, -70)), DARK),
                   node("mCloseBtn", rect((1, 1), None, (0.5, 0.5), (104, 104), (-70, -70)),
                        image("btn_close.png", raycast=True), button()),
                   node("mContent", rect((0.5, 1), None, (0.5, 1), (1000, 960), (0, -140))),
               ])
    prefab = node("mButtonPrefab", rect(size=(108, 104)), image("btn_level.png", raycast=True), button(),
                  children=[label("LevelNumber", "1", 40, rect(size=(108, 96), pos=(0, 4)))], active=False)
    children = [node("Dim", stretch(), screen_fill(), image(color=[0.06, 0.08, 0.14, 0.6], raycast=True)), box, prefab]
    return panel("SelectLevelPanel", "SelectLevelPanel",
                 {"mCloseBtn": "mCloseBtn", "mButtonPrefab": "mButtonPrefab", "mContent": "mContent"}, children)


# --- NoticePanel ---

def notice_panel():
    box = node("noticeObj", stretch(), screen_fill(), image(color=[0.06, 0.08, 0.14, 0.55], raycast=True), children=[
        node("NoticeCard", rect(size=(880, 560), pos=(0, 80)), image("card.png"), children=[
            label("NoticeTitle", "About", 56, rect(size=(800, 90), pos=(0, 170)), DARK),
            label("m_NameTxt", "", 48, rect(size=(800, 80), pos=(0, 60)), DARK),
            label("m_VersionTxt", "", 40, rect(size=(800, 70), pos=(0, -20)), [0.4, 0.43, 0.55, 1]),
            node("m_OkBtn", rect(size=(360, 130), pos=(0, -160)), image("btn_wide.png", raycast=True), button(),
                 children=[label("OkLabel", "OK", 48, rect(size=(340, 100), pos=(0, 4)))]),
        ]),
    ], active=False)  # stored hidden, so it never shows for the frame before the panel's first frame
    call = node("m_CallBtn", top(-96, -500, 72, 72, 1), image("btn_info.png", raycast=True), button())
    fields = {k: k for k in ["noticeObj", "m_CallBtn", "m_OkBtn", "m_VersionTxt", "m_NameTxt"]}
    return panel("NoticePanel", "NoticePanel", fields, [call, box])


# --- UIRoot ---

def ui_root():
    canvas = node("UICanvas", {"type": "RectTransform"},
                  {"type": "Canvas", "fields": {"referenceResolution": [1080, 1920],
                                                "screenMatchMode": "Expand", "matchWidthOrHeight": 0}},
                  {"type": "EventSystem"}, tag="UICanvas",
                  children=[
                      node("NormalNode", stretch(), play_area()),
                      node("FixedNode", stretch(), play_area()),
                      node("PopupNode", stretch(), play_area(), children=[
                          node("MaskPanel", stretch(), screen_fill(), image(color=[1, 1, 1, 0], raycast=True),
                               active=False)]),
                  ])
    # The canvas draws as an overlay; the camera is the framework's handle on UI depth and stays off, so it
    # never draws the scene a second time.
    camera = node("UICamera", {"type": "Camera", "enabled": False,
                               "fields": {"orthographic": True, "orthographicSize": 960, "depth": 10,
                                          "clearFlags": "DepthOnly"}}, tag="UICamera")
    return node("UIRoot", children=[canvas, camera])


def write(path, data):
    with open(path, "w") as f:
        json.dump(data, f, indent=1, ensure_ascii=False)
        f.write("\n")
    print("wrote", os.path.relpath(path))


def main():
    os.makedirs(os.path.join(ROOT, "prefabs"), exist_ok=True)
    os.makedirs(os.path.join(ROOT, "anim"), exist_ok=True)
    for name, build in [("UIRoot", ui_root), ("BoardPanel", board_panel), ("FinishedPanel", finished_panel),
                        ("LoadingPanel", loading_panel), ("SelectLevelPanel", select_level_panel),
                        ("NoticePanel", notice_panel)]:
        write(os.path.join(ROOT, "prefabs", name + ".prefab"), build())
    for name, clip in setting_clips().items():
        write(os.path.join(ROOT, "anim", name + ".anim"), clip)


if __name__ == "__main__":
    main()
