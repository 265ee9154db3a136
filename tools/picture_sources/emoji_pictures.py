#!/usr/bin/python3
"""Takes level pictures from the Noto Color Emoji font that Debian ships (fonts-noto-color-emoji,
SIL Open Font License 1.1) for the picture importer.

    tools/picture_sources/emoji_pictures.py LIST OUT_DIR

LIST holds one picture a line, "U+1F98A,Fox[,size]"; the glyph's colour bitmap (136 x 128 pixels, as the
font stores it) is written to OUT_DIR/<codepoint>.png and an import list OUT_DIR/import.txt is written
for `cubefill-levelgen import-batch OUT_DIR --list OUT_DIR/import.txt`, each line naming the source and
the licence for the credits. Needs python3-fonttools (Debian) for reading the font's CBDT table.
"""
import os
import sys

from fontTools.ttLib import TTFont

FONT = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf"
SOURCE = "Noto Color Emoji {cp} (Debian fonts-noto-color-emoji)"
LICENCE = "SIL Open Font License 1.1"


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    listing, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    font = TTFont(FONT)
    cmap = font.getBestCmap()
    strike = font["CBDT"].strikeData[0]
    lines = []
    for number, line in enumerate(open(listing, encoding="utf-8"), 1):
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        cells = [c.strip() for c in line.split(",")]
        cp = int(cells[0].removeprefix("U+"), 16)
        glyph = cmap.get(cp)
        if glyph is None or glyph not in strike:
            sys.exit(f"{listing}:{number}: U+{cp:04X} has no colour glyph in {FONT}")
        bitmap = strike[glyph]
        bitmap.decompile()
        name = f"{cp:04x}.png"
        with open(os.path.join(out, name), "wb") as f:
            f.write(bitmap.imageData)
        size = cells[2] if len(cells) > 2 else ""
        lines.append(f"{name},{cells[1]},{size},{SOURCE.format(cp=f'U+{cp:04X}')},{LICENCE}")
    with open(os.path.join(out, "import.txt"), "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    print(f"emoji_pictures: {len(lines)} pictures in {out}")


if __name__ == "__main__":
    main()
