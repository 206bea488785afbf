"""Settings files damaged as a hostile or an unlucky one can be, for the end-to-end tests.

damaged_settings.py make SETTINGS KIND OUT    writes a damaged copy of the settings file SETTINGS

KIND is one of
  deep             a value nested 180,000 elements deep
  overlong         a value whose '<' is spelt in two bytes (C0 BC), which a strict UTF-8 reader refuses
  compressed-bomb  JUCE's compressed binary settings format, inflating to 4 GB with no end
  truncated        the first half of the file
"""
import sys
import zlib

DEPTH = 180_000


def before_root_end(settings, value):
    end = settings.rindex(b"</PROPERTIES>")
    return settings[:end] + value + settings[end:]


def compressed_bomb():
    # JUCE's compressed settings: the magic "CPRP", then a zlib stream. Blocks flushed in full stand
    # alone, so one block of 64 MB of 'a' is repeated; a reader that believes it reads one name for
    # ever finds no end.
    deflater = zlib.compressobj(9)
    block = b"a" * (64 << 20)
    first = deflater.compress(block) + deflater.flush(zlib.Z_FULL_FLUSH)
    repeated = deflater.compress(block) + deflater.flush(zlib.Z_FULL_FLUSH)
    return b"CPRP" + first + repeated * 63


def make(settings_path, kind, out_path):
    with open(settings_path, "rb") as file:
        settings = file.read()
    if kind == "deep":
        damaged = before_root_end(settings, b'<VALUE name="deep">' + b"<a>" * DEPTH + b"</a>" * DEPTH + b"</VALUE>\n")
    elif kind == "overlong":
        damaged = before_root_end(settings, b'<VALUE name="overlong">\xc0\xbca/></VALUE>\n')
    elif kind == "compressed-bomb":
        damaged = compressed_bomb()
    elif kind == "truncated":
        damaged = settings[: len(settings) // 2]
    else:
        sys.exit(f"unknown damage {kind}")
    with open(out_path, "wb") as file:
        file.write(damaged)
    print(f"{kind}: {len(damaged)} bytes")


if __name__ == "__main__":
    if len(sys.argv) != 5 or sys.argv[1] != "make":
        sys.exit(__doc__)
    make(*sys.argv[2:])
