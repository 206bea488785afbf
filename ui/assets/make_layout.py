#!/usr/bin/python3
"""Writes spec.json, the engine pages' layout, next to this script.

The program reads only the "pages" section; the other top-level members are
notes for whoever edits the design. Every control is written twice, once in
"withKeyboard" and once, at the same index, in "withoutKeyboard": hiding the
on-screen keyboard frees 76 units of height, which go to the displays; every
control lies lower by what the displays above it in its module gained.

Quirks the program relies on and that this file keeps:
- every filter control carries "showWhen" {"envelopeTab": "Amp"}: the loader
  clears it, so the filter modules show on every envelope tab;
- the envelope display carries the same condition and keeps it;
- the ninth knob of the Mod envelope is a placeholder with no id and a null
  label;
- the tempo-synced rate knobs come last in their page, in the place of the
  free-running ones, with opposite conditions.

    ./make_layout.py
"""

import json
import pathlib
from decimal import ROUND_HALF_UP, Decimal as D

HERE = pathlib.Path(__file__).resolve().parent
RADIUS = {"S": 11, "M": 15, "L": 20}
KEYBOARD_HEIGHT = 76


def number(value):
    value = D(value).quantize(D("0.01"), rounding=ROUND_HALF_UP).normalize()
    return int(value) if value == value.to_integral_value() else float(value)


def control(kind, module, rect, id=None, *, display=None, route=None, size=None, label=None,
            show=None, grow=0, lower=0):
    """One control. grow: height the display gains without the keyboard;
    lower: how far it moves down then."""
    x, y, w, h = (D(str(v)) for v in rect)
    c = {"kind": kind, "module": module}
    if id is not None:
        c["id"] = id
    if display is not None:
        c["display"] = display
    if route is not None:
        c["route"] = route
    if size is not None:
        radius = RADIUS[size]
        c["size"] = size
        c["label"] = label
        c["radius"] = radius
        c["centre"] = [x + w / 2, y + radius + 5]
    elif label is not None:
        c["label"] = label
    c["rect"] = [x, y, w, h]
    if show is not None:
        c["showWhen"] = dict([show])
    return c, D(grow), D(lower)


def place(entry, keyboard):
    """The control as written in one of the two lists."""
    c, grow, lower = entry
    c = json.loads(json.dumps(c, default=str))  # deep copy, Decimals as text
    dy = D(0) if keyboard else lower
    dh = D(0) if keyboard else grow
    x, y, w, h = (D(v) for v in c["rect"])
    c["rect"] = [number(x), number(y + dy), number(w), number(h + dh)]
    if "centre" in c:
        cx, cy = (D(v) for v in c["centre"])
        c["centre"] = [number(cx), number(cy + dy)]
    return c


def shifted(entry, dx, rename=lambda s: s):
    c, grow, lower = entry
    c = dict(c)
    c["rect"] = [c["rect"][0] + dx] + c["rect"][1:]
    if "centre" in c:
        c["centre"] = [c["centre"][0] + dx, c["centre"][1]]
    for key in ("id", "display", "route"):
        if c.get(key):
            c[key] = rename(c[key])
    if "showWhen" in c:
        c["showWhen"] = {rename(k): v for k, v in c["showWhen"].items()}
    return c, grow, lower


def oscillator(letter):
    m = "osc" + letter
    p = m + "_"
    k = KEYBOARD_HEIGHT
    return [
        control("menu", m, (24, 322, 246, 22), p + "table"),
        control("display", m, (24, 350, 246, 54), display=f"wavetable {letter}", grow=k),
        control("knob", m, (24, 410, 82, 64), p + "pos", size="L", label="WT Pos", lower=k),
        control("knob", m, (106, 410, 82, 64), p + "warp", size="L", label="Warp Amt", lower=k),
        control("knob", m, (188, 410, 82, 64), p + "level", size="L", label="Level", lower=k),
        control("menu", m, (24, 480, 123, 22), p + "warpMode", lower=k),
        control("menu", m, (147, 480, 123, 22), p + "route", lower=k),
        control("stepper", m, (24, 508, 49.2, 48), p + "oct", lower=k),
        control("stepper", m, (73.2, 508, 49.2, 48), p + "semi", lower=k),
        control("knob", m, (122.4, 508, 49.2, 48), p + "fine", size="S", label="Fine", lower=k),
        control("knob", m, (171.6, 508, 49.2, 48), p + "phase", size="S", label="Phase", lower=k),
        control("knob", m, (220.8, 508, 49.2, 48), p + "phaseRand", size="S", label="Rand", lower=k),
        control("stepper", m, (24, 562, 49.2, 48), p + "uniVoices", lower=k),
        control("knob", m, (73.2, 562, 49.2, 48), p + "uniDetune", size="S", label="Detune", lower=k),
        control("knob", m, (122.4, 562, 49.2, 48), p + "uniBlend", size="S", label="Blend", lower=k),
        control("knob", m, (171.6, 562, 49.2, 48), p + "uniWidth", size="S", label="Width", lower=k),
        control("knob", m, (220.8, 562, 49.2, 48), p + "pan", size="S", label="Pan", lower=k),
    ]


def oscillators_page():
    controls = oscillator("A")
    for letter, dx in (("B", 270), ("C", 540)):
        controls += [shifted(c, dx) for c in oscillator(letter)]
    m = "subNoise"
    half = KEYBOARD_HEIGHT // 2
    k = KEYBOARD_HEIGHT
    controls += [
        control("section", m, (834, 322, 242, 22), "sub_on", route="sub_route"),
        control("display", m, (834, 350, 242, 51), display="sub", grow=half),
        control("knob", m, (834, 407, 60.5, 56), "sub_shape", size="M", label="Shape", lower=half),
        control("stepper", m, (894.5, 407, 60.5, 56), "sub_oct", lower=half),
        control("knob", m, (955, 407, 60.5, 56), "sub_level", size="M", label="Level", lower=half),
        control("knob", m, (1015.5, 407, 60.5, 56), "sub_pan", size="S", label="Pan", lower=half),
        control("section", m, (834, 469, 242, 22), "noise_on", route="noise_route", lower=half),
        control("display", m, (834, 497, 242, 51), display="noise", grow=half, lower=half),
        control("knob", m, (834, 554, 60.5, 56), "noise_color", size="M", label="Color", lower=k),
        control("knob", m, (894.5, 554, 60.5, 56), "noise_decay", size="M", label="Decay", lower=k),
        control("knob", m, (955, 554, 60.5, 56), "noise_level", size="M", label="Level", lower=k),
        control("knob", m, (1015.5, 554, 60.5, 56), "noise_pan", size="S", label="Pan", lower=k),
    ]
    modules = [
        module("oscA", "Osc A", "oscA_on", ["oscA"], 16, 262),
        module("oscB", "Osc B", "oscB_on", ["oscB"], 286, 262),
        module("oscC", "Osc C", "oscC_on", ["oscC"], 556, 262),
        module("subNoise", "Sub + noise", None, ["subNoise"], 826, 258),
    ]
    return page("Oscillators", modules, controls)


def filter_module(n):
    m = f"filter{n}"
    p = f"flt{n}_"
    amp = ("envelopeTab", "Amp")
    k = KEYBOARD_HEIGHT
    second = (control("menu", m, (166, 322, 142, 22), "flt_routing", show=amp) if n == 1
              else control("note", m, (166, 322, 142, 22), show=amp))
    return [
        control("menu", m, (24, 322, 142, 22), p + "type", show=amp),
        second,
        control("display", m, (24, 350, 284, 134), display=f"filter {n}", show=amp, grow=k),
        control("knob", m, (24, 490, 71, 66), p + "cutoff", size="L", label="Cutoff", show=amp, lower=k),
        control("knob", m, (95, 490, 71, 66), p + "res", size="M", label="Resonance", show=amp, lower=k),
        control("knob", m, (166, 490, 71, 66), p + "morph", size="M", label="Morph", show=amp, lower=k),
        control("knob", m, (237, 490, 71, 66), p + "drive", size="M", label="Drive", show=amp, lower=k),
        control("knob", m, (24, 562, 94.67, 48), p + "key", size="S", label="Keytrack", show=amp, lower=k),
        control("knob", m, (118.67, 562, 94.67, 48), p + "env", size="S", label="Env Amt", show=amp, lower=k),
        control("knob", m, (213.33, 562, 94.67, 48), p + "mix", size="S", label="Mix", show=amp, lower=k),
    ]


def envelope_knobs(n, tab, ninth):
    p = f"env{n}_"
    show = ("envelopeTab", tab)
    k = KEYBOARD_HEIGHT
    medium = [("attack", "Attack"), ("hold", "Hold"), ("decay", "Decay"), ("sustain", "Sustain"),
              ("release", "Release")]
    small = [("attackCurve", "A Curve"), ("decayCurve", "D Curve"), ("releaseCurve", "R Curve")]
    knobs = [control("knob", "env", (640 + D("87.2") * i, 496, 87.2, 60), p + name, size="M", label=label,
                     show=show, lower=k)
             for i, (name, label) in enumerate(medium)]
    knobs += [control("knob", "env", (640 + 109 * i, 562, 109, 48), p + name, size="S", label=label,
                      show=show, lower=k)
              for i, (name, label) in enumerate(small)]
    ninth_id, ninth_label = ninth
    knobs.append(control("knob", "env", (967, 562, 109, 48), ninth_id, size="S", label=ninth_label,
                         show=show, lower=k))
    return knobs


def filters_page():
    f1 = filter_module(1)
    f2 = [shifted(c, 308, lambda s: s.replace("flt1_", "flt2_").replace("filter 1", "filter 2"))
          for c in filter_module(2)]
    envelope = [control("display", "env", (640, 322, 436, 168), display="envelope",
                        show=("envelopeTab", "Amp"), grow=KEYBOARD_HEIGHT)]
    envelope += envelope_knobs(1, "Amp", ("env1_velocity", "Velocity"))
    envelope += envelope_knobs(2, "Mod", (None, None))
    envelope += envelope_knobs(3, "Pitch", ("env3_amount", "Pitch Amt"))
    modules = [
        module("filter1", "Filter 1", "flt1_on", ["filter1"], 16, 300),
        module("filter2", "Filter 2", "flt2_on", ["filter2"], 324, 300),
        module("env", "Envelopes", None, ["ampEnv", "modEnv", "pitchEnv"], 632, 452, tabs=["Amp", "Mod", "Pitch"]),
    ]
    return page("Filters + envelopes", modules, f1 + f2 + envelope)


def lfo(n):
    m = f"lfo{n}"
    p = f"lfo{n}_"
    k = KEYBOARD_HEIGHT
    free = control("knob", m, (24, 544, 76, 66), p + "rateHz", size="L", label="Rate", show=(p + "sync", "Free"), lower=k)
    tempo = control("knob", m, (24, 544, 76, 66), p + "rateSync", size="L", label="Rate", show=(p + "sync", "Tempo"), lower=k)
    main = [
        control("menu", m, (24, 322, 114, 22), p + "shape"),
        control("menu", m, (138, 322, 114, 22), p + "mode"),
        control("display", m, (24, 350, 228, 160), display=f"lfo {n}", grow=k),
        control("segmented", m, (24, 516, 228, 22), p + "sync", lower=k),
        free,
        control("knob", m, (100, 544, 76, 66), p + "rise", size="M", label="Rise", lower=k),
        control("knob", m, (176, 544, 76, 66), p + "phase", size="M", label="Phase", lower=k),
    ]
    dx = 252 * (n - 1)
    return [shifted(c, dx) for c in main], shifted(tempo, dx)


def lfo_page():
    lfo1, rate1 = lfo(1)
    lfo2, rate2 = lfo(2)
    modules = [
        module("lfo1", "LFO 1", None, ["lfo1"], 16, 244),
        module("lfo2", "LFO 2", None, ["lfo2"], 268, 244),
        module("matrix", "Mod matrix", None, ["matrix"], 520, 380),
        module("macros", "Macros", None, [], 908, 176),
    ]
    return page("LFOs + matrix", modules, lfo1 + lfo2 + [rate1, rate2])


def effects_page():
    k = KEYBOARD_HEIGHT
    controls = [
        control("menu", "dist", (24, 322, 246, 22), "fxDist_type"),
        control("display", "dist", (24, 350, 246, 188), display="distortion", grow=k),
        control("knob", "dist", (24, 544, 82, 66), "fxDist_drive", size="L", label="Drive", lower=k),
        control("knob", "dist", (106, 544, 82, 66), "fxDist_tone", size="M", label="Tone", lower=k),
        control("knob", "dist", (188, 544, 82, 66), "fxDist_mix", size="M", label="Mix", lower=k),
        control("display", "chorus", (294, 322, 246, 156), display="chorus", grow=k),
        control("knob", "chorus", (294, 484, 123, 60), "fxChorus_rate", size="M", label="Rate", lower=k),
        control("knob", "chorus", (417, 484, 123, 60), "fxChorus_depth", size="M", label="Depth", lower=k),
        control("knob", "chorus", (294, 550, 123, 60), "fxChorus_feedback", size="M", label="Feedback", lower=k),
        control("knob", "chorus", (417, 550, 123, 60), "fxChorus_mix", size="M", label="Mix", lower=k),
        control("segmented", "delay", (564, 322, 123, 22), "fxDelay_sync"),
        control("toggle", "delay", (687, 322, 123, 22), "fxDelay_pingPong"),
        control("display", "delay", (564, 350, 246, 126), display="delay", grow=k),
        control("knob", "delay", (564, 482, 123, 66), "fxDelay_timeMs", size="L", label="Time",
                show=("fxDelay_sync", "Free"), lower=k),
        control("knob", "delay", (687, 482, 123, 66), "fxDelay_feedback", size="M", label="Feedback", lower=k),
        control("knob", "delay", (564, 554, 123, 56), "fxDelay_tone", size="M", label="Tone", lower=k),
        control("knob", "delay", (687, 554, 123, 56), "fxDelay_mix", size="M", label="Mix", lower=k),
        control("display", "reverb", (834, 322, 242, 156), display="reverb", grow=k),
    ]
    reverb = [("size", "Size"), ("decay", "Decay"), ("predelay", "Pre-delay"), ("damping", "Damping"),
              ("width", "Width"), ("mix", "Mix")]
    for i, (name, label) in enumerate(reverb):
        x = (D(834), D("914.67"), D("995.33"))[i % 3]
        y = 484 if i < 3 else 550
        controls.append(control("knob", "reverb", (x, y, 80.67, 60), "fxReverb_" + name, size="M", label=label, lower=k))
    controls.append(control("knob", "delay", (564, 482, 123, 66), "fxDelay_timeSync", size="L", label="Time",
                            show=("fxDelay_sync", "Tempo"), lower=k))
    modules = [
        module("dist", "Distortion", "fxDist_on", ["fx"], 16, 262),
        module("chorus", "Chorus", "fxChorus_on", ["fx"], 286, 262),
        module("delay", "Delay", "fxDelay_on", ["fx"], 556, 262),
        module("reverb", "Reverb", "fxReverb_on", ["fx"], 826, 258),
    ]
    return page("Effects", modules, controls)


def module(id, title, on, lock_groups, x, width, tabs=None):
    return {"id": id, "title": title, "onParam": on, "lockGroups": lock_groups, "x": x, "width": width,
            "tabs": tabs}


def page(name, modules, controls):
    return {
        "name": name,
        "modules": modules,
        "withKeyboard": {"top": 290, "height": 326, "controls": [place(c, True) for c in controls]},
        "withoutKeyboard": {"top": 290, "height": 326 + KEYBOARD_HEIGHT,
                            "controls": [place(c, False) for c in controls]},
    }


NOTES = {
    "version": "1.0.0",
    "$comment": "Design canvas 1100 x 700 units; the window scales it (0.75 to 2). The program reads "
                "\"pages\" only; everything else documents the design for whoever edits it.",
    "window": {"width": 1100, "height": 700, "scales": [0.75, 1, 1.25, 1.5, 2], "minimum": [825, 525],
               "maximum": [2200, 1400]},
    "regions": {"engine": "Module panels from y 290; 326 high with the keyboard, 402 without.",
                "keyboard": "The bottom 76 units while the on-screen keyboard is shown."},
    "header": {"artwork": "header-lockup.svg", "note": "Mark and wordmark, drawn as paths."},
    "guessPanel": {"note": "Painted by code: the guess, its rating or answer area, hints and history."},
    "tabs": {"pages": ["Oscillators", "Filters + envelopes", "LFOs + matrix", "Effects"],
             "envelope": ["Amp", "Mod", "Pitch"]},
    "module": {"gutter": 8, "padding": 8, "header": 28, "rowGap": 6, "firstRow": 322},
    "matrix": {"slots": 8, "note": "Rows painted by code inside the module \"matrix\"."},
    "macros": {"count": 4, "note": "Painted by code inside the module \"macros\"."},
    "keyboard": {"height": 76, "note": "Hidden, it gives its height to the displays above the knobs."},
    "components": {"knob": {"S": 11, "M": 15, "L": 20,
                            "centre": "x + width / 2, y + radius + 5, rounded to hundredths"}},
    "motion": {"tokens": "tokens.cpp.json"},
    "behaviour": {"showWhen": "First member only: \"envelopeTab\" and a tab name, or a parameter id and its "
                              "value text. Filter controls say \"Amp\" and show on every tab."},
    "references": {"tokens": "tokens.cpp.json", "fonts": ["Anybody", "Departure Mono"]},
}


def main():
    document = dict(NOTES)
    document["pages"] = [oscillators_page(), filters_page(), lfo_page(), effects_page()]
    path = HERE / "spec.json"
    path.write_text(json.dumps(document, indent=2, ensure_ascii=False) + "\n", encoding="utf-8")
    for p in document["pages"]:
        print(p["name"], len(p["modules"]), len(p["withKeyboard"]["controls"]))


if __name__ == "__main__":
    main()
