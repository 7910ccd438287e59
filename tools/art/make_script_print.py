#!/usr/bin/python3
# Makes resources/fonts/print.ttf, the stand-in for "Segoe Print" on the main
# menu's buttons and the recipe titles: Chancery Uralic (fonts-uralic,
# chanui__.ttf) enlarged by a third about the baseline, so that at the pixel
# size the windows ask for its small calligraphic lower case stands as tall as
# Segoe Print's. Renamed, so that it does not replace the titles' face.
#   tools/art/make_script_print.py /usr/share/fonts/truetype/uralic/chanui__.ttf resources/fonts/print.ttf
import sys

import fontforge
import psMat

SCALE = 1.33

source, target = sys.argv[1], sys.argv[2]
font = fontforge.open(source)
font.selection.all()
font.transform(psMat.scale(SCALE))
font.familyname = "Chancery Uralic Print"
font.fontname = "ChanceryUralicPrint-Italic"
font.fullname = "Chancery Uralic Print Italic"
font.os2_winascent = int(font.os2_winascent * SCALE)
font.os2_windescent = int(font.os2_windescent * SCALE)
font.os2_typoascent = int(font.os2_typoascent * SCALE)
font.os2_typodescent = int(font.os2_typodescent * SCALE)
font.hhea_ascent = int(font.hhea_ascent * SCALE)
font.hhea_descent = int(font.hhea_descent * SCALE)
font.generate(target)
