"""What a session left in the saved state, for the end-to-end tests.

search_state.py value SETTINGS ID MIN MAX   fails unless the saved parameter ID lies in MIN..MAX
search_state.py no-edit SETTINGS            fails when the saved search holds an edit of the user's
                                            (an entry made from an edit, or an edit pending)
search_state.py entries SETTINGS            prints how many entries the saved search holds
search_state.py rated SETTINGS              prints how many of them hold a rating
"""
import sys
import xml.etree.ElementTree as ElementTree

import saved_state


def saved_root(settings_path):
    value = saved_state.saved_state_of(saved_state.read_settings(settings_path))
    return ElementTree.fromstring(saved_state.xml_of_blob(saved_state.decode_memory_block(value.get("val"))))


def value(settings_path, param_id, low, high):
    root = saved_root(settings_path)
    for param in root.find("QuorvaneState").findall("PARAM"):
        if param.get("id") == param_id:
            saved = float(param.get("value"))
            if not float(low) <= saved <= float(high):
                sys.exit(f"{param_id} was saved as {saved}, expected {low}..{high}")
            print(f"{param_id} = {saved}")
            return
    sys.exit(f"no parameter {param_id} in the saved state")


def no_edit(settings_path):
    engine = saved_root(settings_path).find("Session/Engine")
    edits = [i for i, entry in enumerate(engine.findall("Entry")) if entry.get("fromTweak") in ("1", "true")]
    if edits:
        sys.exit(f"the saved search holds edits the user never made: entries {edits}")
    if engine.get("pendingTweak"):
        sys.exit("the saved search holds a pending edit the user never made")
    print(f"no edit in {len(engine.findall('Entry'))} entries")


def entries(settings_path):
    print(len(saved_root(settings_path).find("Session/Engine").findall("Entry")))


def rated(settings_path):
    engine = saved_root(settings_path).find("Session/Engine")
    print(sum(1 for entry in engine.findall("Entry") if int(entry.get("rating", "-1")) >= 1))


def main():
    commands = {"value": (value, 4), "no-edit": (no_edit, 1), "entries": (entries, 1), "rated": (rated, 1)}
    if len(sys.argv) < 2 or sys.argv[1] not in commands or len(sys.argv) != 2 + commands[sys.argv[1]][1]:
        sys.exit(__doc__)
    commands[sys.argv[1]][0](*sys.argv[2:])


if __name__ == "__main__":
    main()
