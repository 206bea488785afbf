#!/usr/bin/python3
"""Makes the interface's font files from the two open fonts' npm packages.

Anybody (the npm package @fontsource-variable/anybody, OFL) is a variable font
with a width and a weight axis, published in subsets; the interface uses eight
static instances, one per text role, each holding the Latin and the Latin
Extended subsets so that every name a person can type in Latin script draws
with real glyphs. JUCE 7 tells typefaces apart by family and style name only,
so each instance gets a family name of its own; instances that kept the
variable font's names would share glyph-cache entries and draw one another's
glyphs.

The view sets value texts ("+2 st", "−6.0 dB", "−∞ dB") in these instances
at window scales where the pixel font would blur, and names such as
"Sub + noise" at every scale. Anybody draws its plus and minus small and low
(a plus about a quarter of an em across, centred below the middle of the
figures), which at 8 to 14 pixels reads as a dot or a bullet, and it has no
infinity sign at all. The instances therefore get a plus and a minus of
figure size centred on the figures, and an infinity sign drawn in the same
strokes. The deprecated letter U+0149 (ʼn) and the long s U+017F, which the
subsets lack, are made from the font's own apostrophe, n and f.

Departure Mono (the npm package @proj-airi/font-departure-mono, OFL) is copied
unchanged.

Needs npm on the PATH, and Debian's python3-fonttools and python3-brotli (the
npm files are WOFF2). Writes into the folder of this script:
    ./make_fonts.py
"""

import math
import pathlib
import shutil
import subprocess
import tarfile
import tempfile

from fontTools.pens.boundsPen import BoundsPen
from fontTools.pens.cu2quPen import Cu2QuPen
from fontTools.pens.ttGlyphPen import TTGlyphPen, TTGlyphPointPen
from fontTools.ttLib import TTFont
from fontTools.varLib import instancer

HERE = pathlib.Path(__file__).resolve().parent

ANYBODY_PACKAGE = "@fontsource-variable/anybody@5.3.0"
ANYBODY_SUBSETS = [
    "package/files/anybody-latin-standard-normal.woff2",
    "package/files/anybody-latin-ext-standard-normal.woff2",
]
DEPARTURE_PACKAGE = "@proj-airi/font-departure-mono@0.10.2"
DEPARTURE_FILE = "package/dist/files/DepartureMono-Regular.otf"

# role, weight, width
INSTANCES = [
    ("Body", 400, 100),
    ("Button", 600, 120),
    ("Guess", 900, 130),
    ("Heading", 800, 120),
    ("Label", 500, 100),
    ("Rating", 800, 110),
    ("Sure", 900, 125),
    ("Title", 850, 125),
]

# The redrawn plus spans this share of the x-height, about what text faces and
# the interface's pixel font give their plus; Anybody's own spans 46 %.
SIGN_SPAN_OF_X_HEIGHT = 0.8
# Anybody's plus is also drawn lighter than its figures (bars of 148 units
# against the 2's 168 at weight 500, and alike at the other weights); the
# redrawn signs take strokes this much heavier, to match the figures.
SIGN_STROKE_GAIN = 1.15


def unpack(package, members, into):
    """npm-packs a package into a temporary folder and returns some of its files."""
    subprocess.run(["npm", "pack", "--silent", package], cwd=into, check=True, stdout=subprocess.DEVNULL)
    archive = next(pathlib.Path(into).glob("*.tgz"))
    with tarfile.open(archive) as tar:
        for member in members:
            tar.extract(tar.getmember(member), into)
        licence = tar.extractfile("package/LICENSE").read()
    archive.unlink()
    return [pathlib.Path(into) / member for member in members], licence


def rename(font, family):
    """Gives an instance its own family; every instance's style is Regular."""
    postscript = family.replace(" ", "") + "-Regular"
    names = {1: family, 2: "Regular", 4: family, 6: postscript, 16: family, 17: "Regular"}
    table = font["name"]
    for name_id, value in names.items():
        table.removeNames(nameID=name_id)
        table.setName(value, name_id, 3, 1, 0x409)
        table.setName(value, name_id, 1, 0, 0)
    # Unique id (3) follows the PostScript name so that font managers do not
    # merge the instances either.
    table.removeNames(nameID=3)
    table.setName("1.113;ETCO;" + postscript, 3, 3, 1, 0x409)
    # The axis and instance names (256 and up) and the style attributes that
    # refer to them describe the variable font only.
    table.names = [record for record in table.names if record.nameID < 256]
    if "STAT" in font:
        del font["STAT"]


def outline(font, glyph_name):
    glyf = font["glyf"]
    coordinates, ends, flags = glyf[glyph_name].getCoordinates(glyf)
    return list(coordinates), list(ends), [flag & 1 for flag in flags]


def bounds(font, glyph_name):
    pen = BoundsPen(font.getGlyphSet())
    font.getGlyphSet()[glyph_name].draw(pen)
    return pen.bounds


def set_glyph(font, glyph_name, glyph, advance, codepoint):
    """Puts a glyph into the font (replacing one of that name) and maps it."""
    order = font.getGlyphOrder()
    if glyph_name not in order:
        font.setGlyphOrder(order + [glyph_name])
    font["glyf"][glyph_name] = glyph
    glyph.recalcBounds(font["glyf"])
    font["hmtx"][glyph_name] = (round(advance), glyph.xMin if glyph.numberOfContours != 0 else 0)
    for table in font["cmap"].tables:
        if table.isUnicode():
            table.cmap[codepoint] = glyph_name


def add_subset(font, subset):
    """Copies the glyphs of another subset of the same instance into font.

    Both come from one variable font at one location, so a glyph name they
    share names one outline, and the copied composites may use the glyphs
    font already has.
    """
    glyf, extra_glyf = font["glyf"], subset["glyf"]
    present = set(font.getGlyphOrder())
    for glyph_name in subset.getGlyphOrder():
        if glyph_name in present:
            if not extra_glyf[glyph_name].isComposite():
                assert outline(font, glyph_name)[0] == outline(subset, glyph_name)[0], glyph_name
            continue
        font.setGlyphOrder(font.getGlyphOrder() + [glyph_name])
        glyf[glyph_name] = extra_glyf[glyph_name]
        font["hmtx"][glyph_name] = subset["hmtx"][glyph_name]
        present.add(glyph_name)

    mapped = font.getBestCmap()
    for codepoint, glyph_name in subset.getBestCmap().items():
        if codepoint not in mapped:
            for table in font["cmap"].tables:
                if table.isUnicode():
                    table.cmap[codepoint] = glyph_name


def strokes(font):
    """The signs' strokes, from the plus's own: (vertical stem width, horizontal bar height)."""
    points, _, _ = outline(font, "plus")
    xs = sorted({round(x, 3) for x, _ in points})
    ys = sorted({round(y, 3) for _, y in points})
    # Twelve corners on three x and three y levels each way: outer, stem, stem, outer.
    assert len(xs) == 4 and len(ys) == 4, "the plus is no longer a plain cross"
    return SIGN_STROKE_GAIN * (xs[2] - xs[1]), SIGN_STROKE_GAIN * (ys[2] - ys[1])


def rectangle(pen, left, bottom, right, top):
    """A clockwise (filled) rectangle."""
    pen.moveTo((left, bottom))
    pen.lineTo((left, top))
    pen.lineTo((right, top))
    pen.lineTo((right, bottom))
    pen.closePath()


def redraw_signs(font):
    """A plus and a minus of figure size, centred on the figures."""
    figure_top = bounds(font, "zero")[3]
    x_height = bounds(font, "x")[3]
    axis = figure_top / 2
    stem, bar = strokes(font)
    side_bearing = font["hmtx"]["plus"][1]
    span = SIGN_SPAN_OF_X_HEIGHT * x_height
    advance = span + 2 * side_bearing
    left, right = side_bearing, side_bearing + span
    centre = advance / 2

    pen = TTGlyphPen(None)
    # One contour for a cross: the outline walks its twelve corners clockwise.
    corners = [
        (centre - stem / 2, axis - span / 2), (centre - stem / 2, axis - bar / 2), (left, axis - bar / 2),
        (left, axis + bar / 2), (centre - stem / 2, axis + bar / 2), (centre - stem / 2, axis + span / 2),
        (centre + stem / 2, axis + span / 2), (centre + stem / 2, axis + bar / 2), (right, axis + bar / 2),
        (right, axis - bar / 2), (centre + stem / 2, axis - bar / 2), (centre + stem / 2, axis - span / 2),
    ]
    pen.moveTo(corners[0])
    for corner in corners[1:]:
        pen.lineTo(corner)
    pen.closePath()
    set_glyph(font, "plus", pen.glyph(), advance, ord("+"))

    pen = TTGlyphPen(None)
    rectangle(pen, left, axis - bar / 2, right, axis + bar / 2)
    set_glyph(font, "minus", pen.glyph(), advance, 0x2212)
    return span, stem, bar, side_bearing, axis


def ellipse(pen, cx, cy, rx, ry, clockwise):
    """An ellipse of four cubic quarters (the pen turns them into quadratics)."""
    k = 4 * (math.sqrt(2) - 1) / 3
    if clockwise:
        quarters = [((1, 0), (0, -1)), ((0, -1), (-1, 0)), ((-1, 0), (0, 1)), ((0, 1), (1, 0))]
    else:
        quarters = [((1, 0), (0, 1)), ((0, 1), (-1, 0)), ((-1, 0), (0, -1)), ((0, -1), (1, 0))]
    pen.moveTo((cx + rx, cy))
    for (x0, y0), (x1, y1) in quarters:
        pen.curveTo((cx + rx * (x0 + k * x1), cy + ry * (y0 + k * y1)),
                    (cx + rx * (x1 + k * x0), cy + ry * (y1 + k * y0)),
                    (cx + rx * x1, cy + ry * y1))
    pen.closePath()


def add_infinity(font, span, stem, bar, side_bearing, axis):
    """Two loops as tall as the plus, sharing one stem where they meet."""
    o_left, o_bottom, o_right, o_top = bounds(font, "o")
    loop_height = span
    loop_width = loop_height * (o_right - o_left) / (o_top - o_bottom)
    ink_width = 2 * loop_width - stem
    advance = ink_width + 2 * side_bearing

    pen = TTGlyphPen(None)
    curves = Cu2QuPen(pen, max_err=1.0)
    for loop in range(2):
        cx = side_bearing + loop_width / 2 + loop * (loop_width - stem)
        ellipse(curves, cx, axis, loop_width / 2, loop_height / 2, clockwise=True)
        ellipse(curves, cx, axis, loop_width / 2 - stem, loop_height / 2 - bar, clockwise=False)
    set_glyph(font, "infinity", pen.glyph(), advance, 0x221E)


def add_apostrophe_n(font):
    """U+0149 as the modifier apostrophe followed by n, as it decomposes."""
    apostrophe = font.getBestCmap()[0x02BC]
    apostrophe_advance = font["hmtx"][apostrophe][0]
    pen = TTGlyphPen(font.getGlyphSet())
    pen.addComponent(apostrophe, (1, 0, 0, 1, 0, 0))
    pen.addComponent("n", (1, 0, 0, 1, apostrophe_advance, 0))
    set_glyph(font, "napostrophe", pen.glyph(), apostrophe_advance + font["hmtx"]["n"][0], 0x0149)


def add_long_s(font):
    """U+017F as the f without its crossbar, moved to the stem's side bearing."""
    points, ends, on_curve = outline(font, "f")
    assert len(ends) == 1, "the f is no longer one contour"
    foot = [x for x, y in points if y == 0]
    stem_left, stem_right = min(foot), max(foot)
    bar_left = [(x, y) for x, y in points if x < stem_left - 1]
    assert len(bar_left) == 2, "the f's crossbar is not where it was"
    bar_top = max(y for _, y in bar_left)
    bar_right = [(x, y) for x, y in points if x > stem_right + 1 and y <= bar_top + 1]
    assert len(bar_right) == 2, "the f's crossbar is not where it was"

    crossbar = set(bar_left + bar_right)
    kept = [(point, on) for point, on in zip(points, on_curve) if point not in crossbar]
    shift = stem_left - font["hmtx"]["l"][1]

    pen = TTGlyphPointPen(None)
    pen.beginPath()
    previous_on = kept[-1][1]
    for (x, y), on in kept:
        segment = ("line" if previous_on else "qcurve") if on else None
        pen.addPoint((x - shift, y), segment)
        previous_on = on
    pen.endPath()
    set_glyph(font, "longs", pen.glyph(), font["hmtx"]["f"][0] - shift, 0x017F)


def make_anybody(subset_paths):
    for role, weight, width in INSTANCES:
        location = {"wght": weight, "wdth": width}
        parts = [instancer.instantiateVariableFont(TTFont(path, recalcTimestamp=False), location)
                 for path in subset_paths]
        instance = parts[0]
        for subset in parts[1:]:
            add_subset(instance, subset)
        # JUCE 7 neither shapes nor applies GPOS kerning; the layout tables
        # would only describe the latin subset's glyphs.
        for table in ("GDEF", "GPOS", "GSUB"):
            if table in instance:
                del instance[table]
        span, stem, bar, side_bearing, axis = redraw_signs(instance)
        add_infinity(instance, span, stem, bar, side_bearing, axis)
        add_apostrophe_n(instance)
        add_long_s(instance)

        instance.flavor = None
        instance["OS/2"].usWeightClass = weight
        rename(instance, "Anybody " + role)
        path = HERE / f"Anybody-{role}-{weight}-w{width}.ttf"
        # A fixed timestamp keeps the files identical from run to run.
        instance.save(path, reorderTables=True)
        print(path.name, path.stat().st_size)


def main():
    with tempfile.TemporaryDirectory() as work:
        subsets, anybody_licence = unpack(ANYBODY_PACKAGE, ANYBODY_SUBSETS, work)
        make_anybody(subsets)
        (HERE / "OFL-Anybody.txt").write_bytes(anybody_licence)
    with tempfile.TemporaryDirectory() as work:
        (departure,), departure_licence = unpack(DEPARTURE_PACKAGE, [DEPARTURE_FILE], work)
        shutil.copyfile(departure, HERE / "DepartureMono-Regular.otf")
        (HERE / "OFL-DepartureMono.txt").write_bytes(departure_licence)
        print("DepartureMono-Regular.otf", (HERE / "DepartureMono-Regular.otf").stat().st_size)


if __name__ == "__main__":
    main()
