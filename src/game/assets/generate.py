#!/usr/bin/env python3
"""Makes every file the game loads under App/resources: the font, the sprite
sheets, the skeletons, the layouts and the sounds. The output depends only on
this folder's code and the font file given, so two runs write the same bytes.

    generate.py --out BUILD/App --font /usr/share/fonts/opentype/freefont/FreeSansBold.otf
"""

import argparse
import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import art  # noqa: E402

FONT_NAME = "SohoStd-Bold.otf"


def copy_font(app, font):
    folder = os.path.join(app, "resources", "fonts")
    os.makedirs(folder, exist_ok=True)
    shutil.copyfile(font, os.path.join(folder, FONT_NAME))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", required=True, help="the App folder to write into")
    parser.add_argument("--font", required=True, help="the OpenType font the game's labels use")
    args = parser.parse_args()
    art.set_font_path(args.font)

    import characters
    import ingame
    import layouts
    import sounds

    copy_font(args.out, args.font)
    ingame.generate(args.out)
    characters.generate(args.out)
    layouts.generate(args.out, args.font)
    sounds.generate(args.out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
