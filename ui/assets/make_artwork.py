#!/usr/bin/python3
"""Draws the header artwork, the 28 icons and the icon sheet as plain SVG.

JUCE 7's SVG reader handles paths but neither <text> nor CSS, so every letter
is outlined from the interface's own Anybody instances (../fonts) with
fontTools, and every drawing is <path> elements with presentation attributes.
All shapes here are drawn for this program.

Needs Debian's python3-fonttools. Writes into the folder of this script:
    ./make_artwork.py
"""

import math
import pathlib

from fontTools.pens.svgPathPen import SVGPathPen
from fontTools.pens.transformPen import TransformPen
from fontTools.ttLib import TTFont

HERE = pathlib.Path(__file__).resolve().parent
FONTS = HERE.parent / "fonts"

GROUND = "#0C0C0B"
TEXT = "#ECEBE6"
MUTED = "#8A8983"
ACCENT = "#FF4B1F"


def n(value):
    """A coordinate with at most two decimals and no trailing zeros."""
    text = f"{value:.2f}".rstrip("0").rstrip(".")
    return "0" if text in ("-0", "") else text


class Outliner:
    """Turns a line of text into one SVG path in one of the font files."""

    def __init__(self, file_name):
        self.font = TTFont(FONTS / file_name)
        self.glyphs = self.font.getGlyphSet()
        self.cmap = self.font.getBestCmap()
        self.units = self.font["head"].unitsPerEm
        self.cap_height = self.font["OS/2"].sCapHeight / self.units

    def width(self, text, em, tracking=0.0):
        advances = sum(self.font["hmtx"][self.cmap[ord(ch)]][0] for ch in text) / self.units * em
        return advances + tracking * (len(text) - 1)

    def path(self, text, em, x, baseline, tracking=0.0):
        pen = SVGPathPen(self.glyphs, ntos=n)
        scale = em / self.units
        for ch in text:
            name = self.cmap[ord(ch)]
            self.glyphs[name].draw(TransformPen(pen, (scale, 0, 0, -scale, x, baseline)))
            x += self.glyphs[name].width * scale + tracking
        return pen.getCommands()


def mark(cx, cy, r):
    """The mark: an accent disc crossed by a ground-coloured wave, one period
    of a sine, the sound the program shapes."""
    disc = (f"M{n(cx - r)} {n(cy)}A{n(r)} {n(r)} 0 1 1 {n(cx + r)} {n(cy)}"
            f"A{n(r)} {n(r)} 0 1 1 {n(cx - r)} {n(cy)}Z")
    amplitude, half_width, steps = r * 0.36, r * 0.13, 48
    top, bottom = [], []
    for i in range(steps + 1):
        x = cx - r + 2 * r * i / steps
        y = cy - amplitude * math.sin(math.pi * (x - cx + r) / r)
        top.append((x, y - half_width))
        bottom.append((x, y + half_width))
    points = top + bottom[::-1]
    wave = "M" + "L".join(f"{n(x)} {n(y)}" for x, y in points) + "Z"
    return (f'<path fill="{ACCENT}" d="{disc}"/>\n'
            f'<path fill="{GROUND}" d="{wave}"/>\n')


def header():
    width, height = 278.46, 44
    title = Outliner("Anybody-Title-850-w125.ttf")
    label = Outliner("Anybody-Label-500-w100.ttf")
    em, tracking = 21, 0.6
    wordmark_x = 52
    baseline = height / 2 + title.cap_height * em / 2
    wordmark = title.path("QUORVANE", em, wordmark_x, baseline, tracking)
    rule_x = wordmark_x + title.width("QUORVANE", em, tracking) + 8
    # The two tag lines fill the rest of the box, right-aligned to its edge.
    lines = ("WAVETABLE", "BY EAR")
    room = width - (rule_x + 1 + 7)
    tag_em = min(9.0, room / max(label.width(line, 1, 0.08) for line in lines))
    tag_height = label.cap_height * tag_em
    tags = "".join(label.path(line, tag_em, width - label.width(line, tag_em, 0.08 * tag_em),
                              height / 2 - 2.5 + row * (tag_height + 5), 0.08 * tag_em)
                   for row, line in enumerate(lines))
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{n(width)}" height="{height}" '
            f'viewBox="0 0 {n(width)} {height}">\n'
            "<title>Quorvane</title>\n"
            + mark(29, 22, 13)
            + f'<path fill="{TEXT}" d="{wordmark}"/>\n'
            + f'<path fill="{MUTED}" d="M{n(rule_x)} 13h1v18h-{1}Z"/>\n'
            + f'<path fill="{MUTED}" d="{tags}"/>\n'
            + "</svg>\n")


# File name, title, drawing: strokes ("s", d) and fills ("f", d) on a 24 x 24 grid.
ICONS = [
    ("arrow-right", "Arrow right", [("s", "M4 12H20M14 6L20 12L14 18")]),
    ("check", "Check", [("s", "M5 12.5L10 17.5L19 6.5")]),
    ("chevron-down", "Chevron down", [("s", "M6 9L12 15L18 9")]),
    ("chevron-left", "Chevron left", [("s", "M15 6L9 12L15 18")]),
    ("chevron-right", "Chevron right", [("s", "M9 6L15 12L9 18")]),
    ("chevron-up", "Chevron up", [("s", "M6 15L12 9L18 15")]),
    ("close", "Close", [("s", "M6 6L18 18M18 6L6 18")]),
    ("compare", "Compare", [("f", "M3 5H11V19H3Z"), ("s", "M13.75 5.75H20.25V18.25H13.75Z")]),
    ("guess", "Guess", [("f", "M12 2.5C12.9 8.4 15.6 11.1 21.5 12C15.6 12.9 12.9 15.6 12 21.5"
                              "C11.1 15.6 8.4 12.9 2.5 12C8.4 11.1 11.1 8.4 12 2.5Z")]),
    ("hint-bass", "Bass", [("s", "M2.5 12C5.5 4.5 9 4.5 12 12S18.5 19.5 21.5 12"), ("f", "M3 20H21V21.5H3Z")]),
    ("hint-fx", "FX", [("s", "M12 3V7M12 17V21M3 12H7M17 12H21M5.6 5.6L8.5 8.5M15.5 15.5L18.4 18.4"
                             "M18.4 5.6L15.5 8.5M8.5 15.5L5.6 18.4")]),
    ("hint-lead", "Lead", [("s", "M3 17L9 7V17L15 7V17L21 7")]),
    ("hint-pad", "Pad", [("s", "M2.5 18C6.5 18 7.5 7.5 12 7.5S17.5 18 21.5 18"),
                         ("s", "M6.5 13.5C8.5 11 9.5 10 12 10S15.5 11 17.5 13.5")]),
    ("hint-perc", "Perc", [("s", "M3 19H7L8.5 4.5C10 12 13 16.5 21 19")]),
    ("info", "Info", [("s", "M3.75 12A8.25 8.25 0 1 0 20.25 12A8.25 8.25 0 1 0 3.75 12Z"),
                      ("s", "M12 11V17"), ("f", "M11 7H13V9H11Z")]),
    ("keyboard", "Keyboard", [("s", "M2.75 6.75H21.25V17.25H2.75Z"),
                              ("s", "M7.4 6.75V17.25M12 6.75V17.25M16.6 6.75V17.25"),
                              ("f", "M6.4 6.75H8.4V12.5H6.4ZM15.6 6.75H17.6V12.5H15.6Z")]),
    ("lock", "Lock", [("s", "M8 10.5V7.5A4 4 0 0 1 16 7.5V10.5"), ("f", "M5 10.5H19V21H5Z")]),
    ("midi", "MIDI", [("s", "M3.75 12A8.25 8.25 0 1 0 20.25 12A8.25 8.25 0 1 0 3.75 12Z"),
                      ("f", "M7 11H9V13H7ZM15 11H17V13H15ZM8.3 7.3H10.3V9.3H8.3ZM13.7 7.3H15.7V9.3H13.7Z"
                            "M11 6H13V8H11Z"), ("s", "M10 16.5H14")]),
    ("minus", "Minus", [("s", "M5 12H19")]),
    ("more", "More", [("f", "M4 10.5H7V13.5H4ZM10.5 10.5H13.5V13.5H10.5ZM17 10.5H20V13.5H17Z")]),
    ("new-search", "New search", [("s", "M19.5 12A7.5 7.5 0 1 1 16.8 6.2"), ("f", "M14.5 3.5L20 3.5L20 9Z"),
                                  ("s", "M12 9V15M9 12H15")]),
    ("play", "Play", [("f", "M7 4.5L19.5 12L7 19.5Z")]),
    ("plus", "Plus", [("s", "M12 5V19M5 12H19")]),
    ("settings", "Settings", [("s", "M3 7H21M3 12H21M3 17H21"),
                              ("f", "M7 5H10V9H7ZM14 10H17V14H14ZM9 15H12V19H9Z")]),
    ("stop", "Stop", [("f", "M6 6H18V18H6Z")]),
    ("undo", "Undo", [("s", "M8 8.5H14.5A5 5 0 0 1 14.5 18.5H7"), ("s", "M11 5L7.5 8.5L11 12")]),
    ("unlock", "Unlock", [("s", "M8 10.5V7.5A4 4 0 0 1 15.7 5.8"), ("f", "M5 10.5H19V21H5Z")]),
    ("warning", "Warning", [("s", "M12 3.5L21.5 20H2.5Z"), ("s", "M12 9.5V14.5"), ("f", "M11 16.5H13V18.5H11Z")]),
]


def icon_paths(parts, colour):
    out = []
    for kind, d in parts:
        if kind == "s":
            out.append(f'<path fill="none" stroke="{colour}" stroke-width="1.5" stroke-linecap="square" '
                       f'stroke-linejoin="miter" d="{d}"/>')
        else:
            out.append(f'<path fill="{colour}" d="{d}"/>')
    return out


def icon(title, parts):
    body = "\n".join(icon_paths(parts, TEXT))
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24">\n'
            f"<title>{title}</title>\n{body}\n</svg>\n")


def sheet():
    """All icons at twice their size with their titles, on the ground colour."""
    width, height, columns = 984, 520, 7
    label = Outliner("Anybody-Label-500-w100.ttf")
    cell_w, cell_h = width / columns, height / 4
    out = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
           f'viewBox="0 0 {width} {height}">', "<title>Icons</title>",
           f'<path fill="{GROUND}" d="M0 0H{width}V{height}H0Z"/>']
    for i, (_, title, parts) in enumerate(ICONS):
        x0, y0 = (i % columns) * cell_w, (i // columns) * cell_h
        ix, iy = x0 + cell_w / 2 - 24, y0 + 26
        out.append(f'<g transform="translate({n(ix)} {n(iy)}) scale(2)">')
        out += icon_paths(parts, TEXT)
        out.append("</g>")
        em = 11
        tx = x0 + cell_w / 2 - label.width(title, em) / 2
        out.append(f'<path fill="{MUTED}" d="{label.path(title, em, tx, y0 + 100)}"/>')
    out.append("</svg>")
    return "\n".join(out) + "\n"


def main():
    (HERE / "header-lockup.svg").write_text(header())
    for file_name, title, parts in ICONS:
        (HERE / f"{file_name}.svg").write_text(icon(title, parts))
    (HERE / "sheet.svg").write_text(sheet())
    print(len(ICONS), "icons")


if __name__ == "__main__":
    main()
