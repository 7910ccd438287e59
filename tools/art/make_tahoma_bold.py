#!/usr/bin/python3
# Makes resources/fonts/tahomabd.ttf: Wine's bold Tahoma (fonts-wine,
# /usr/share/wine/fonts/tahomabd.ttf) carries the advance widths and kerning
# of Tahoma Bold but regular-weight outlines. Its strokes are thickened here by
# 120 of 2048 units, every advance width kept, so bold captions get a real bold
# face with the layout Tahoma Bold gives. Needs python3-fontforge (Debian).
#   tools/art/make_tahoma_bold.py /usr/share/wine/fonts/tahomabd.ttf resources/fonts/tahomabd.ttf
import sys

import fontforge

STROKE_GAIN = 120  # font units; the em is 2048

source, target = sys.argv[1], sys.argv[2]
font = fontforge.open(source)
font.is_quadratic = False
# Composites (Cyrillic letters built from Latin ones) become outlines of their
# own first, so that every glyph is thickened exactly once.
for glyph in font.glyphs():
    if glyph.references:
        glyph.unlinkRef()
for glyph in font.glyphs():
    if glyph.foreground.isEmpty():
        continue
    width = glyph.width
    # Wine's outlines overlap as drawn strokes do; merged first, or the
    # weight change loses whole letters.
    glyph.removeOverlap()
    glyph.correctDirection()
    glyph.changeWeight(STROKE_GAIN, "auto", 0, 0, "auto")
    glyph.removeOverlap()
    glyph.width = width
font.generate(target)
