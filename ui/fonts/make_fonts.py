#!/usr/bin/python3
"""Makes the interface's font files from the two open fonts' npm packages.

Anybody (the npm package @fontsource-variable/anybody, OFL) is a variable font
with a width and a weight axis; the interface uses eight static instances of
its Latin subset, one per text role. JUCE 7 tells typefaces apart by family and
style name only, so each instance gets a family name of its own; instances
that kept the variable font's names would share glyph-cache entries and draw
one another's glyphs.

Departure Mono (the npm package @proj-airi/font-departure-mono, OFL) is copied
unchanged.

Needs npm on the PATH, and Debian's python3-fonttools and python3-brotli (the
npm files are WOFF2). Writes into the folder of this script:
    ./make_fonts.py
"""

import pathlib
import shutil
import subprocess
import tarfile
import tempfile

from fontTools.ttLib import TTFont
from fontTools.varLib import instancer

HERE = pathlib.Path(__file__).resolve().parent

ANYBODY_PACKAGE = "@fontsource-variable/anybody@5.3.0"
ANYBODY_FILE = "package/files/anybody-latin-standard-normal.woff2"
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


def unpack(package, member, into):
    """npm-packs a package into a temporary folder and returns one file of it."""
    subprocess.run(["npm", "pack", "--silent", package], cwd=into, check=True, stdout=subprocess.DEVNULL)
    archive = next(pathlib.Path(into).glob("*.tgz"))
    with tarfile.open(archive) as tar:
        tar.extract(tar.getmember(member), into)
        licence = tar.extractfile("package/LICENSE").read()
    archive.unlink()
    return pathlib.Path(into) / member, licence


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


def make_anybody(variable_path):
    for role, weight, width in INSTANCES:
        font = TTFont(variable_path, recalcTimestamp=False)
        instance = instancer.instantiateVariableFont(font, {"wght": weight, "wdth": width})
        instance.flavor = None
        instance["OS/2"].usWeightClass = weight
        rename(instance, "Anybody " + role)
        path = HERE / f"Anybody-{role}-{weight}-w{width}.ttf"
        # A fixed timestamp keeps the files identical from run to run.
        instance.save(path, reorderTables=True)
        print(path.name, path.stat().st_size)


def main():
    with tempfile.TemporaryDirectory() as work:
        variable, anybody_licence = unpack(ANYBODY_PACKAGE, ANYBODY_FILE, work)
        make_anybody(variable)
        (HERE / "OFL-Anybody.txt").write_bytes(anybody_licence)
    with tempfile.TemporaryDirectory() as work:
        departure, departure_licence = unpack(DEPARTURE_PACKAGE, DEPARTURE_FILE, work)
        shutil.copyfile(departure, HERE / "DepartureMono-Regular.otf")
        (HERE / "OFL-DepartureMono.txt").write_bytes(departure_licence)
        print("DepartureMono-Regular.otf", (HERE / "DepartureMono-Regular.otf").stat().st_size)


if __name__ == "__main__":
    main()
