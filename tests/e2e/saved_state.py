"""The saved state in the standalone shell's settings file, for the end-to-end tests.

saved_state.py check SETTINGS XML_OUT       decodes "filterState", checks the blob's layout, writes its XML
saved_state.py same-search XML_A XML_B      the Engine attributes and every Entry's are equal
saved_state.py same-entries XML_A XML_B     every Entry's attributes are equal: the same answers
saved_state.py craft SETTINGS DAMAGE OUT    a settings file whose saved state carries one kind of damage
saved_state.py embed SETTINGS BLOB OUT      a settings file whose saved state is the bytes of a blob file
saved_state.py cut SETTINGS OUT             a state file of the first half of the saved state's bytes
saved_state.py interface-size XML MOST      the saved Interface holds at most MOST properties and no child
saved_state.py interface XML NAME           prints the saved Interface's property NAME (empty when missing)

The state travels in JUCE's memory-block text form: the byte count, a dot, then the bytes as a
little-endian bit stream six bits per character in the alphabet below (not standard Base64).
"""
import re
import sys
import xml.etree.ElementTree as ElementTree

ALPHABET = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
XML_DECLARATION = '<?xml version="1.0" encoding="UTF-8"?>'


# Both run in time linear in the size: a whole state as one big number, shifted once per character,
# took minutes for the largest states on a loaded machine.
SIX_BITS = {character: value for value, character in enumerate(ALPHABET)}


def decode_memory_block(text):
    size, _, characters = text.partition(".")
    if not size.isdigit() or len(characters) != (int(size) * 8 + 5) // 6 or any(c not in SIX_BITS for c in characters):
        sys.exit(f"not a memory block: {text[:40]}")
    data, held, held_bits = bytearray(), 0, 0
    for character in characters:
        held |= SIX_BITS[character] << held_bits
        held_bits += 6
        while held_bits >= 8:
            data.append(held & 0xFF)
            held >>= 8
            held_bits -= 8
    return bytes(data[:int(size)])


def encode_memory_block(data):
    characters, held, held_bits = [], 0, 0
    for byte in data:
        held |= byte << held_bits
        held_bits += 8
        while held_bits >= 6:
            characters.append(ALPHABET[held & 63])
            held >>= 6
            held_bits -= 6
    if held_bits > 0:
        characters.append(ALPHABET[held & 63])
    return f"{len(data)}." + "".join(characters)


def read_settings(path):
    return ElementTree.parse(path)


def saved_state_of(settings):
    for value in settings.getroot().iter("VALUE"):
        if value.get("name") == "filterState":
            return value
    sys.exit("the settings file holds no saved state")


def xml_of_blob(blob):
    if blob[:4] != b"VC2!":
        sys.exit(f"wrong magic {blob[:4]!r}")
    length = int.from_bytes(blob[4:8], "little")
    if length != len(blob) - 9 or blob[-1] != 0:
        sys.exit(f"length {length} does not match a blob of {len(blob)} bytes with its closing zero")
    text = blob[8:-1].decode("utf-8")
    if not text.startswith(XML_DECLARATION) or "\n" in text:
        sys.exit("the XML is not one line after its declaration")
    return text


def blob_of_xml(text):
    data = text.encode("utf-8")
    return b"VC2!" + len(data).to_bytes(4, "little") + data + b"\0"


def check(settings_path, xml_out):
    text = xml_of_blob(decode_memory_block(saved_state_of(read_settings(settings_path)).get("val")))
    root = ElementTree.fromstring(text)
    children = [child.tag for child in root]
    if root.tag != "Quorvane" or root.get("stateVersion") != "2" or children != ["QuorvaneState", "Session", "Interface"]:
        sys.exit(f"unexpected root {root.tag} with children {children}")
    params = root.find("QuorvaneState").findall("PARAM")
    engine = root.find("Session/Engine")
    if len(params) != 182 or engine is None or engine.get("params") != "182" or not engine.findall("Entry"):
        sys.exit(f"{len(params)} parameters, engine {engine}")
    with open(xml_out, "w", encoding="utf-8") as file:
        file.write(text)
    print(f"saved state: {len(text)} bytes of XML, {len(engine.findall('Entry'))} entries")


def same_search(path_a, path_b):
    engines = [ElementTree.parse(path).getroot().find("Session/Engine") for path in (path_a, path_b)]
    a, b = ([engine.attrib] + [entry.attrib for entry in engine.findall("Entry")] for engine in engines)
    if a != b:
        sys.exit("the second save's Engine or Entry attributes differ from the first's")
    print(f"same search: Engine and {len(a) - 1} entries equal")


def same_entries(path_a, path_b):
    engines = [ElementTree.parse(path).getroot().find("Session/Engine") for path in (path_a, path_b)]
    a, b = ([entry.attrib for entry in engine.findall("Entry")] for engine in engines)
    if a != b:
        sys.exit(f"the second save's entries differ from the first's ({len(a)} and {len(b)} entries)")
    print(f"same entries: {len(a)}")


def damaged(root, damage):
    engine = root.find("Session/Engine")
    entry = engine.find("Entry")
    if damage == "patch":
        entry.set("patch", "-1.A")
    elif damage == "loudness":
        for e in engine.findall("Entry"):
            e.set("loudness", "nan")
    elif damage == "preview-length":
        root.find("Session").set("previewNoteLength", "-1")
        root.find("Session").set("previewChordLength", "-1")
    elif damage == "entries":
        while len(engine.findall("Entry")) < 300:
            engine.append(ElementTree.fromstring(ElementTree.tostring(entry)))
    elif damage == "search-7":  # no damage: shows that a crafted state is read at all
        root.find("Session").set("search", "7")
    elif damage == "param":
        for param in root.find("QuorvaneState").findall("PARAM"):
            if param.get("id") in ("flt1_cutoff", "master_level", "oscA_level"):
                param.set("value", "nan")
    else:
        sys.exit(f"unknown damage {damage}")
    return root


def craft(settings_path, damage, out):
    settings = read_settings(settings_path)
    value = saved_state_of(settings)
    if damage == "text":
        value.set("val", "-1.A")
    else:
        root = ElementTree.fromstring(xml_of_blob(decode_memory_block(value.get("val"))))
        text = XML_DECLARATION + ElementTree.tostring(damaged(root, damage), encoding="unicode")
        value.set("val", encode_memory_block(blob_of_xml(re.sub(r"\n", "", text))))
    settings.write(out, encoding="UTF-8", xml_declaration=True)


def embed(settings_path, blob_path, out):
    settings = read_settings(settings_path)
    with open(blob_path, "rb") as file:
        saved_state_of(settings).set("val", encode_memory_block(file.read()))
    settings.write(out, encoding="UTF-8", xml_declaration=True)


def cut(settings_path, out):
    blob = decode_memory_block(saved_state_of(read_settings(settings_path)).get("val"))
    with open(out, "wb") as file:
        file.write(blob[: len(blob) // 2])


def interface_size(xml_path, most):
    interface = ElementTree.parse(xml_path).getroot().find("Interface")
    if len(interface.attrib) > int(most) or len(interface):
        sys.exit(f"the saved Interface holds {len(interface.attrib)} properties and {len(interface)} children")


def interface_value(xml_path, name):
    print(ElementTree.parse(xml_path).getroot().find("Interface").get(name, ""))


def main():
    commands = {"check": (check, 2), "same-search": (same_search, 2), "same-entries": (same_entries, 2), "craft": (craft, 3),
                "embed": (embed, 3), "cut": (cut, 2), "interface-size": (interface_size, 2), "interface": (interface_value, 2)}
    if len(sys.argv) < 2 or sys.argv[1] not in commands or len(sys.argv) != 2 + commands[sys.argv[1]][1]:
        sys.exit(__doc__)
    commands[sys.argv[1]][0](*sys.argv[2:])


if __name__ == "__main__":
    main()
